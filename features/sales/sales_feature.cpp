/*
 * Adds the sales list and the single sale to the registry, each page built when its route is
 * opened and given a function to navigate with.
 */
#include "features/sales/sales_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/sales/ui/sale_screen.h"
#include "features/sales/ui/sales_screen.h"

namespace ivrelt {

namespace {

OpenRoute goVia(ProviderContainer& container) {
  // The returned function keeps this pointer, so the container must outlive every screen that
  // holds the function.
  ProviderContainer* c = &container;
  return [c](const QString& location) { c->read(routerProvider)->go(location); };
}

}  // namespace

void registerSales(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/pos/sales"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new SalesScreen(c, goVia(c)); });
  registry.addPage(QStringLiteral("/pos/sales/:id"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    return new SaleScreen(c, m.param(QStringLiteral("id")), goVia(c));
  });
}

}  // namespace ivrelt
