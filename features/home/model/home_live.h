#pragma once
// While the Home screen is shown, a new notification reloads the period on screen.
#include "core/state/provider_container.h"

namespace ivrelt {

class HomeLiveReload {
 public:
  explicit HomeLiveReload(ProviderContainer& container);

 private:
  Subscription events_;
};

}  // namespace ivrelt
