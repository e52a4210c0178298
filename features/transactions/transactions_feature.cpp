#include "features/transactions/transactions_feature.h"

#include "app/registry/feature_registry.h"

namespace ivrelt {

void registerTransactions(FeatureRegistry& registry) { (void)registry; }

}  // namespace ivrelt
