#pragma once
// The inbox area: notifications and chat threads.
namespace ivrelt {

class FeatureRegistry;

// Adds the unread count of "/notifications" (the bell and the rail show it).
void registerInbox(FeatureRegistry& registry);

}  // namespace ivrelt
