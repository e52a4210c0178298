#pragma once

namespace ivrelt {

class FeatureRegistry;

// The discounts page at "/discounts".
void registerDiscounts(FeatureRegistry& registry);

}  // namespace ivrelt
