#include "features/pos/pos_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerPos(FeatureRegistry& registry) { (void)registry; }

}  // namespace ivrelt
