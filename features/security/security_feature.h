#pragma once
// The signed-in user's own account: name, password, two-factor, devices and deletion.
namespace ivrelt {

class FeatureRegistry;

void registerSecurity(FeatureRegistry& registry);

}  // namespace ivrelt
