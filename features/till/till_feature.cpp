/*
 * Gives the till a registration function that leaves the registry untouched.
 */
#include "features/till/till_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerTill(FeatureRegistry& registry) { (void)registry; }

}  // namespace ivrelt
