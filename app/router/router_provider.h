#pragma once
// The app's one router: the route table, the redirect rules over the live session, gate,
// device settings and access, and a refresh whenever one of those inputs changes.
#include <memory>

#include "app/router/redirect_rules.h"
#include "app/router/router.h"
#include "app/router/routes.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// The redirect rules' inputs as they stand now.
RedirectInput readRedirectInput(const Ref& ref);

// The screens the table builds. By default every route shows its placeholder; the entry point
// overrides it with the real screens (they need the container, which a build cannot reach).
extern const Provider<RouteScreens> routeScreensProvider;

// Built once: it reads its inputs and never watches them.
extern const Provider<std::shared_ptr<Router>> routerProvider;

}  // namespace ivrelt
