#pragma once
#include <QUrl>

#include "core/platform/platform_services.h"

namespace ivrelt::platform {

class UrlLauncher : public PlatformService {
 public:
  using Interface = UrlLauncher;
  static constexpr std::string_view kName = "urlLauncher";

  // Opens the address in the default browser or the application registered for its scheme;
  // false when nothing could open it.
  virtual bool openUrl(const QUrl& url) = 0;
};

}  // namespace ivrelt::platform
