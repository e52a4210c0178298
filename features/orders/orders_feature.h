#pragma once
// The online orders area.
namespace ivrelt {

class FeatureRegistry;

void registerOrders(FeatureRegistry& registry);

}  // namespace ivrelt
