#pragma once
// The inbox area: notifications and chat threads.
namespace ivrelt {

class FeatureRegistry;

// Adds the notifications page and its unread count (the bell and the rail show it).
void registerInbox(FeatureRegistry& registry);

}  // namespace ivrelt
