/*
 * Registers a page builder for "/analytics" that makes a new AnalyticsScreen on the container it
 * is handed and ignores the route match.
 */
#include "features/analytics/analytics_feature.h"

#include "app/registry/feature_registry.h"
#include "features/analytics/ui/analytics_screen.h"

namespace ivrelt {

void registerAnalytics(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/analytics"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new AnalyticsScreen(c); });
}

}  // namespace ivrelt
