#pragma once
// Every feature area's registration, in the order of the feature folders.
namespace ivrelt {

class FeatureRegistry;

void registerFeatures(FeatureRegistry& registry);

}  // namespace ivrelt
