#include "features/quotations/quotations_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerQuotations(FeatureRegistry& registry) { (void)registry; }

}  // namespace ivrelt
