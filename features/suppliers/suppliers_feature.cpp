#include "features/suppliers/suppliers_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/suppliers/ui/suppliers_screen.h"

namespace ivrelt {

void registerSuppliers(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/shop/suppliers"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    ProviderContainer* shared = &c;
    return new SuppliersScreen(c, [shared](const QString& to) { shared->read(routerProvider)->go(to); });
  });
}

}  // namespace ivrelt
