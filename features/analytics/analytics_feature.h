#pragma once

namespace ivrelt {

class FeatureRegistry;

// The analytics screen on "/analytics".
void registerAnalytics(FeatureRegistry& registry);

}  // namespace ivrelt
