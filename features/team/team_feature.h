#pragma once
// The team page: members, their roles and the invitations waiting.
namespace ivrelt {

class FeatureRegistry;

void registerTeam(FeatureRegistry& registry);

}  // namespace ivrelt
