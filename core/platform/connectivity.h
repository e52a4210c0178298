#pragma once
#include "core/platform/platform_services.h"

namespace ivrelt::platform {

// How far the network reaches, as far as the system can tell.
enum class Reachability { unknown, disconnected, local, site, online };

class Connectivity : public PlatformService {
 public:
  using Interface = Connectivity;
  static constexpr std::string_view kName = "connectivity";

  virtual Reachability reachability() = 0;
};

}  // namespace ivrelt::platform
