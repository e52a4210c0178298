#include "features/team/team_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerTeam(FeatureRegistry&) {}

}  // namespace ivrelt
