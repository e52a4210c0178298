#pragma once
// The counter's stock area: what is low or out at the counter's locations, and its counts.
namespace ivrelt {

class FeatureRegistry;

// Shows the stock screen at "/pos/stock".
void registerCounterStock(FeatureRegistry& registry);

}  // namespace ivrelt
