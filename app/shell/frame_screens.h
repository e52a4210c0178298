#pragma once
// The frame's own screens for the route table: the gate page, the start page and the shell.
#include "app/router/routes.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Adds them to `screens`; they navigate through routerProvider. The entry point calls this in
// its override of routeScreensProvider, beside the other screens.
void addFrameScreens(RouteScreens& screens, ProviderContainer& container);

}  // namespace ivrelt
