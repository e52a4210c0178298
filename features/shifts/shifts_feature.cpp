/*
 * Registers three routes whose builders each create a page widget and hand it a callback that
 * navigates through the router.
 */
#include "features/shifts/shifts_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/shifts/ui/session_screen.h"
#include "features/shifts/ui/shift_screen.h"

namespace ivrelt {

namespace {

OpenRoute routerOf(ProviderContainer& c) {
  // Held as a pointer and read again on each navigation, so the container must outlive every page
  // holding the callback.
  ProviderContainer* container = &c;
  return [container](const QString& location) { container->read(routerProvider)->go(location); };
}

}  // namespace

void registerShifts(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/pos/shift"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    return new ShiftScreen(c, false, routerOf(c));
  });
  registry.addPage(QStringLiteral("/shop/registers"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    return new ShiftScreen(c, true, routerOf(c));
  });
  // For "/pos/shift/42" the page gets "42" as its session id.
  registry.addPage(QStringLiteral("/pos/shift/:id"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    return new SessionScreen(c, m.params.value(QStringLiteral("id")), routerOf(c));
  });
}

}  // namespace ivrelt
