/*
 * Ties the "/settings/team" path to a factory that builds a new team screen and ignores the route
 * match.
 */
#include "features/team/team_feature.h"

#include "app/registry/feature_registry.h"
#include "features/team/ui/team_screen.h"

namespace ivrelt {

void registerTeam(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/settings/team"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new TeamScreen(c); });
}

}  // namespace ivrelt
