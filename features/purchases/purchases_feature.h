#pragma once
// Purchase orders to suppliers: the list and one order with its receiving, price review and
// returns.
namespace ivrelt {

class FeatureRegistry;

// Adds the pages of "/shop/purchases" and "/shop/purchases/:id".
void registerPurchases(FeatureRegistry& registry);

}  // namespace ivrelt
