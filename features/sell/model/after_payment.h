#pragma once
// What follows a finished payment on this device: the drawer, the receipt, the toasts.
#include <QString>

#include <optional>

#include "features/printing/public/print_output.h"
#include "features/printing/public/print_settings.h"
#include "features/till/public/till_state.h"

namespace ivrelt {

class PosStrings;

// The drawer opens after a payment with cash taken, when it is set up and set to open by itself.
bool drawerOpensAfter(bool cash, const DrawerSettings& drawer);
// The receipt prints by itself only on a chosen printer.
bool printsByItself(const PrintSettings& print);

enum class DonePrint { provisional, sale, nothing };
// A queued sale prints its provisional receipt; a recorded one its receipt from the service.
DonePrint donePrintOf(const DoneInfo& done);

// The toast after a print: only a direct print that went out names its printer.
std::optional<QString> printedToast(const PrintOutcome& outcome, const PosStrings& texts);

}  // namespace ivrelt
