#include "features/orders/orders_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/orders/ui/orders_screen.h"

namespace ivrelt {

void registerOrders(FeatureRegistry& registry) {
  // The list is the frame of its child: moving between orders keeps the list, its selection
  // and its search, and only the detail pane is made anew.
  registry.addFrame(
      QStringLiteral("/orders"), [](ProviderContainer& c, const RouteMatch& match, QWidget* childArea) -> QWidget* {
        ProviderContainer* container = &c;
        OrdersScreenSetup setup;
        setup.open = [container](const QString& location) { container->read(routerProvider)->go(location); };
        setup.childArea = childArea;
        return new OrdersScreen(c, match, std::move(setup));
      });
  registry.addPage(QStringLiteral("/orders/:id"), [](ProviderContainer& c, const RouteMatch& match) -> QWidget* {
    return makeOrderDetail(c, match.param(QStringLiteral("id")), nullptr);
  });
}

}  // namespace ivrelt
