#pragma once
// The gateway payments: the payments page with a payment's panel, and the refund dialog the
// order screens open.
namespace ivrelt {

class FeatureRegistry;

// Adds the page of "/transactions".
void registerTransactions(FeatureRegistry& registry);

}  // namespace ivrelt
