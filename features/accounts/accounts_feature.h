#pragma once

namespace ivrelt {

class FeatureRegistry;

// The accounts screen on "/accounts".
void registerAccounts(FeatureRegistry& registry);

}  // namespace ivrelt
