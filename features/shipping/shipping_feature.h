#pragma once
// The shipments page.
namespace ivrelt {

class FeatureRegistry;

void registerShipping(FeatureRegistry& registry);

}  // namespace ivrelt
