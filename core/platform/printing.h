#pragma once
#include <QStringList>

#include "core/platform/platform_services.h"

namespace ivrelt::platform {

class Printing : public PlatformService {
 public:
  using Interface = Printing;
  static constexpr std::string_view kName = "printing";

  // The names of the printers the system knows, in its order.
  virtual QStringList printerNames() = 0;
};

}  // namespace ivrelt::platform
