#pragma once
// The live events of the active shop as a stream provider over the main HTTP client. It is
// rebuilt, closing the old stream, whenever the shop id or the client changes; it never
// delivers an error.
#include <QString>

#include <memory>
#include <optional>

#include "core/net/http_client.h"
#include "core/sse/live_change.h"
#include "core/sse/scheduler.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Qt timers; tests put a fake clock here.
extern const Provider<std::shared_ptr<Scheduler>> liveEventsSchedulerProvider;

extern const StreamProvider<LiveEvent> liveEventsProvider;

}  // namespace ivrelt
