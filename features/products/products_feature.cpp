#include "features/products/products_feature.h"

#include <QPointer>

#include "app/registry/feature_registry.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "features/products/ui/products_screen.h"

namespace ivrelt {

namespace {

QMap<QString, QString> queryMap(const QueryParams& query) {
  QMap<QString, QString> out;
  for (const auto& [key, value] : query.items()) out.insert(key, value);
  return out;
}

}  // namespace

void registerProducts(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/products"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    const std::shared_ptr<Router> router = c.read(routerProvider);
    Router* raw = router.get();
    auto* screen = new ProductsScreen(c, queryMap(m.query), [raw](const QString& location) { raw->go(location); });
    // A link to "/products?stock=out" while the list is shown changes its filters in place.
    QObject::connect(raw, &Router::stateChanged, screen, [raw, screen = QPointer<ProductsScreen>(screen)] {
      if (!screen) return;
      const RouterState& state = raw->state();
      if (state.kind == RouterState::Kind::page && state.location.path == u"/products") {
        screen->followRoute(queryMap(state.location.query));
      }
    });
    return screen;
  });
}

}  // namespace ivrelt
