#include "features/ledgers/ledgers_feature.h"

namespace ivrelt {

void registerLedgers(FeatureRegistry&) {}

}  // namespace ivrelt
