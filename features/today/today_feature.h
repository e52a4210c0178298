#pragma once
// The counter's Today page.
namespace ivrelt {

class FeatureRegistry;

// Adds the page of "/pos/today".
void registerToday(FeatureRegistry& registry);

}  // namespace ivrelt
