/*
 * Registers the list and detail pages of suppliers and partners. Each path gets a factory that
 * builds its screen when called and hands it a callback for moving to another path, which goes
 * through the router.
 */
#include "features/suppliers/suppliers_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/suppliers/ui/partner_screen.h"
#include "features/suppliers/ui/partners_screen.h"
#include "features/suppliers/ui/supplier_screen.h"
#include "features/suppliers/ui/suppliers_screen.h"

namespace ivrelt {

void registerSuppliers(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/shop/suppliers"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    // The callback outlives this factory call, so it keeps the container's address; the container
    // must therefore outlive the screen. The router is read when the callback runs, not when the
    // page is built.
    ProviderContainer* shared = &c;
    return new SuppliersScreen(c, [shared](const QString& to) { shared->read(routerProvider)->go(to); });
  });
  // The name after the colon must stay the same as the one given to param() below.
  registry.addPage(QStringLiteral("/shop/suppliers/:id"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    ProviderContainer* shared = &c;
    return new SupplierScreen(c, m.param(QStringLiteral("id")),
                              {.open = [shared](const QString& to) { shared->read(routerProvider)->go(to); }});
  });
  registry.addPage(QStringLiteral("/shop/partners"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    ProviderContainer* shared = &c;
    // Going replaces the location: the router keeps no stack.
    return new PartnersScreen(c, [shared](const QString& to) { shared->read(routerProvider)->go(to); });
  });
  registry.addPage(QStringLiteral("/shop/partners/:id"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    ProviderContainer* shared = &c;
    return new PartnerScreen(c, m.param(QStringLiteral("id")),
                             {.open = [shared](const QString& to) { shared->read(routerProvider)->go(to); }});
  });
}

}  // namespace ivrelt
