#pragma once
// Keeping a provider's value in step with the live events of the active shop.
#include "core/sse/live_change.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Called at the start of a build: until that build is replaced or disposed, every new state of
// the live events whose event (also the last one still carried while the stream reloads or has
// failed) is of `kind` invalidates the provider being built.
void onLive(const Ref& ref, LiveChange kind);

}  // namespace ivrelt
