/*
 * Registers a page builder that gives TodayScreen a navigation callback; the callback holds the
 * container by pointer, so the container must outlive the screen.
 */
#include "features/today/today_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/today/ui/today_screen.h"

namespace ivrelt {

void registerToday(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/pos/today"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    ProviderContainer* container = &c;
    return new TodayScreen(c, [container](const QString& location) { container->read(routerProvider)->go(location); });
  });
}

}  // namespace ivrelt
