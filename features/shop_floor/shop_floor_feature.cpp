/*
 * Registers the three shop floor pages by route and gives two of them a way to open other routes.
 */
#include "features/shop_floor/shop_floor_feature.h"

#include "app/registry/feature_registry.h"
#include "app/registry/unsaved_edits_guard.h"
#include "app/router/router_provider.h"
#include "features/shop_floor/ui/reports_screen.h"
#include "features/shop_floor/ui/shop_overview_screen.h"
#include "features/shop_floor/ui/shop_settings_screen.h"

namespace ivrelt {

namespace {

// The returned function keeps a pointer to the container, which must therefore outlive the page.
// The router is read at each call, not when the page is made.
std::function<void(const QString&)> goIn(ProviderContainer& c) {
  ProviderContainer* shared = &c;
  return [shared](const QString& to) { shared->read(routerProvider)->go(to); };
}

}  // namespace

void registerShopFloor(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/shop/reports"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new ReportsScreen(c, goIn(c)); });
  registry.addPage(QStringLiteral("/shop/overview"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    return new ShopOverviewScreen(c, goIn(c));
  });
  registry.addPage(QStringLiteral("/shop/settings"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new ShopSettingsScreen(c); });
  // Only the settings page edits anything, so it alone asks before unsaved changes are left
  // behind.
  registry.addExitGuard(QStringLiteral("/shop/settings"), unsavedEditsGuard());
}

}  // namespace ivrelt
