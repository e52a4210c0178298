/*
 * Registers the product pages: the list at "/products", and one editor page for a new product and
 * a stored one. Each page factory reads the shared router and gives its screen a callback that
 * navigates through it. The list also listens for later router changes, while the two editor paths
 * get the exit guard for unsaved edits.
 */
#include "features/products/products_feature.h"

#include <QPointer>

#include "app/registry/feature_registry.h"
#include "app/registry/unsaved_edits_guard.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "features/products/ui/product_editor_screen.h"
#include "features/products/ui/products_screen.h"

namespace ivrelt {

namespace {

// insert() replaces, so should a key come twice the later value wins.
QMap<QString, QString> queryMap(const QueryParams& query) {
  QMap<QString, QString> out;
  for (const auto& [key, value] : query.items()) out.insert(key, value);
  return out;
}

}  // namespace

void registerProducts(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/products"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    const std::shared_ptr<Router> router = c.read(routerProvider);
    // The callbacks hold a plain pointer without a share in ownership, so the router has to
    // outlive the screen.
    Router* raw = router.get();
    auto* screen = new ProductsScreen(c, queryMap(m.query), [raw](const QString& location) { raw->go(location); });
    // A link to "/products?stock=out" while the list is shown changes its filters in place.
    QObject::connect(raw, &Router::stateChanged, screen, [raw, screen = QPointer<ProductsScreen>(screen)] {
      if (!screen) return;
      const RouterState& state = raw->state();
      // The router also reports moves to other pages while the list exists; their queries must not
      // become its filters.
      if (state.kind == RouterState::Kind::page && state.location.path == u"/products") {
        screen->followRoute(queryMap(state.location.query));
      }
    });
    return screen;
  });
  // One page for both: a new product, and a stored one by its id.
  const auto editor = [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    const std::shared_ptr<Router> router = c.read(routerProvider);
    Router* raw = router.get();
    std::optional<QString> id;
    // "/products/new" has no id parameter, so the id stays empty there.
    if (m.params.contains(QStringLiteral("id"))) id = m.params.value(QStringLiteral("id"));
    return new ProductEditorScreen(c, id, [raw](const QString& location) { raw->go(location); });
  };
  registry.addPage(QStringLiteral("/products/new"), editor);
  registry.addPage(QStringLiteral("/products/:id"), editor);
  registry.addExitGuard(QStringLiteral("/products/new"), unsavedEditsGuard());
  registry.addExitGuard(QStringLiteral("/products/:id"), unsavedEditsGuard());
}

}  // namespace ivrelt
