/*
 * Registers the home page and lets it navigate through the router, which is read from the
 * container at each call, so the container must outlive the page.
 */
#include "features/home/home_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/home/ui/home_screen.h"

namespace ivrelt {

void registerHome(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/home"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    ProviderContainer* container = &c;
    return new HomeScreen(c, [container](const QString& location) { container->read(routerProvider)->go(location); });
  });
}

}  // namespace ivrelt
