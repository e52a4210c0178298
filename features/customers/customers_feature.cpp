#include "features/customers/customers_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/customers/ui/customer_pane.h"
#include "features/customers/ui/customers_screen.h"

namespace ivrelt {

void registerCustomers(FeatureRegistry& registry) {
  // The list is the frame of its child: opening another customer keeps the list, its search and
  // its scroll, and only the pane is made anew.
  registry.addFrame(QStringLiteral("/customers"),
                    [](ProviderContainer& c, const RouteMatch& match, QWidget* childArea) -> QWidget* {
                      ProviderContainer* container = &c;
                      CustomersScreenSetup setup;
                      setup.open = [container](const QString& to) { container->read(routerProvider)->go(to); };
                      setup.childArea = childArea;
                      return new CustomersScreen(c, match, std::move(setup));
                    });
  registry.addPage(QStringLiteral("/customers/:id"), [](ProviderContainer& c, const RouteMatch& match) -> QWidget* {
    ProviderContainer* container = &c;
    return new CustomerPane(
        c, match.param(QStringLiteral("id")),
        [container](const QString& to) { container->read(routerProvider)->go(to); }, nullptr);
  });
}

}  // namespace ivrelt
