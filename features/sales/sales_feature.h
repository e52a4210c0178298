#pragma once
// The counter's past sales: the list, one sale, and its returns.
namespace ivrelt {

class FeatureRegistry;

// Adds the pages of "/pos/sales" and "/pos/sales/:id".
void registerSales(FeatureRegistry& registry);

}  // namespace ivrelt
