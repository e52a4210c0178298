#include "features/sell/sell_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerSell(FeatureRegistry& registry) { (void)registry; }

}  // namespace ivrelt
