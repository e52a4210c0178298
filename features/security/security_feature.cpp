/*
 * Ties the path /settings/security to a factory that builds a new SecurityScreen from the
 * container, ignoring the route match.
 */
#include "features/security/security_feature.h"

#include "app/registry/feature_registry.h"
#include "features/security/ui/security_screen.h"

namespace ivrelt {

void registerSecurity(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/settings/security"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new SecurityScreen(c); });
}

}  // namespace ivrelt
