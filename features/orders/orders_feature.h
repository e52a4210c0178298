#pragma once
// The online orders area: the orders page with the open order beside its list.
namespace ivrelt {

class FeatureRegistry;

void registerOrders(FeatureRegistry& registry);

}  // namespace ivrelt
