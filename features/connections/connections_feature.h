#pragma once

namespace ivrelt {

class FeatureRegistry;

// The connections the shop makes with outside services: the payment methods page at
// "/settings/payments".
void registerConnections(FeatureRegistry& registry);

}  // namespace ivrelt
