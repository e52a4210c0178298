/*
 * Registers the inventory page and the three shop pages, each as a factory that builds its screen
 * when called with a container and a route match. The inventory and serials screens also get a
 * callback for navigating through the router. The inventory screen additionally listens to the
 * router, so a new query reaches the screen already shown.
 */
#include "features/inventory/inventory_feature.h"

#include <QPointer>

#include "app/registry/feature_registry.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "features/inventory/ui/barcodes_screen.h"
#include "features/inventory/ui/inventory_screen.h"
#include "features/inventory/ui/online_screen.h"
#include "features/inventory/ui/serial_count_dialog.h"
#include "features/inventory/ui/serials_screen.h"

namespace ivrelt {

namespace {

// A map holds one value per key, so if a key comes twice, the later value replaces the earlier.
QMap<QString, QString> inventoryRouteQuery(const QueryParams& query) {
  QMap<QString, QString> out;
  for (const auto& [key, value] : query.items()) out.insert(key, value);
  return out;
}

}  // namespace

void registerInventory(FeatureRegistry& registry) {
  // The counter's stock screen counts serial-numbered rows with this area's dialog.
  inventory::installSerialCountLauncher();
  registry.addPage(QStringLiteral("/inventory"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    const std::shared_ptr<Router> router = c.read(routerProvider);
    // The callbacks capture the plain pointer and do not keep the router alive, so it must outlive
    // the screen.
    Router* raw = router.get();
    auto* screen =
        new inventory::InventoryScreen(c, inventoryRouteQuery(m.query), [raw](const QString& to) { raw->go(to); });
    // A link to "/inventory?stock=low" while the list is shown changes its filters in place.
    QObject::connect(raw, &Router::stateChanged, screen, [raw, screen = QPointer<inventory::InventoryScreen>(screen)] {
      if (!screen) return;
      const RouterState& state = raw->state();
      // The router reports changes for other pages too; without this check their queries would be
      // applied as inventory filters.
      if (state.kind == RouterState::Kind::page && state.location.path == u"/inventory") {
        // Reads the query from the current state, since the match given to the factory only
        // describes the route the screen was built for.
        screen->followRoute(inventoryRouteQuery(state.location.query));
      }
    });
    return screen;
  });
  registry.addPage(QStringLiteral("/shop/barcodes"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    return new inventory::BarcodesScreen(c);
  });
  registry.addPage(QStringLiteral("/shop/serials"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    const std::shared_ptr<Router> router = c.read(routerProvider);
    Router* raw = router.get();
    return new inventory::SerialsScreen(c, [raw](const QString& to) { raw->go(to); });
  });
  registry.addPage(QStringLiteral("/shop/online"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new inventory::OnlineScreen(c); });
}

}  // namespace ivrelt
