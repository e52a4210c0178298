#include "features/settings/settings_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerSettings(FeatureRegistry&) {}

}  // namespace ivrelt
