#pragma once
// The printing module's one entry point: a new printing service over `parent` (may be null),
// owned by the caller.
#include <QWidget>

#include "core/platform/printing.h"

namespace ivrelt::platform {

using PrintingModuleEntry = Printing* (*)(QWidget* parent);
inline constexpr char kPrintingModuleEntry[] = "ivrelt_printing_create";

}  // namespace ivrelt::platform
