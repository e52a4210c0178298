#include "features/printing/printing_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerPrinting(FeatureRegistry& registry) { (void)registry; }

}  // namespace ivrelt
