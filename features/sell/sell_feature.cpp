/*
 * Registers the page at /pos/sell. Its factory builds a till screen from the container and hands
 * it a callback that navigates by asking the container's router to go to a location.
 */
#include "features/sell/sell_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/sell/ui/till_screen.h"

namespace ivrelt {

void registerSell(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/pos/sell"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    ProviderContainer* container = &c;
    return new TillScreen(c, [container](const QString& location) { container->read(routerProvider)->go(location); });
  });
}

}  // namespace ivrelt
