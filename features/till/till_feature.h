#pragma once
// The till: the bill, its arithmetic, payment and the offline queue of sales.
namespace ivrelt {

class FeatureRegistry;

void registerTill(FeatureRegistry& registry);

}  // namespace ivrelt
