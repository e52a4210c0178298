/*
 * Registers the quotation list and the single quotation as pages, the latter taking its id from
 * the route, and gives both a callback that navigates through the app's router.
 */
#include "features/quotations/quotations_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/quotations/ui/quotation_screen.h"
#include "features/quotations/ui/quotations_screen.h"

namespace ivrelt {

namespace {

OpenRoute quotationsGoVia(ProviderContainer& container) {
  ProviderContainer* c = &container;
  // Looks the router up at each navigation and holds only a pointer, so the container must outlive
  // the page.
  return [c](const QString& location) { c->read(routerProvider)->go(location); };
}

}  // namespace

void registerQuotations(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/pos/quotations"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    return new QuotationsScreen(c, quotationsGoVia(c));
  });
  registry.addPage(QStringLiteral("/pos/quotations/:id"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    return new QuotationScreen(c, m.param(QStringLiteral("id")), quotationsGoVia(c));
  });
}

}  // namespace ivrelt
