#pragma once

namespace ivrelt {

class FeatureRegistry;

void registerTransactions(FeatureRegistry& registry);

}  // namespace ivrelt
