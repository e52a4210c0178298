#pragma once
// The back office's Home dashboard.
namespace ivrelt {

class FeatureRegistry;

// Adds the page of "/home".
void registerHome(FeatureRegistry& registry);

}  // namespace ivrelt
