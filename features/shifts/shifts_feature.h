#pragma once

namespace ivrelt {

class FeatureRegistry;

// The registers and shifts pages and a shift's detail.
void registerShifts(FeatureRegistry& registry);

}  // namespace ivrelt
