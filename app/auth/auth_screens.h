#pragma once
// The pages outside the shell for the route table: splash, sign-in, forced password change and
// the shop picker.
#include "app/router/routes.h"
#include "core/state/provider_container.h"

namespace ivrelt {

void addAuthScreens(RouteScreens& screens, ProviderContainer& container);

}  // namespace ivrelt
