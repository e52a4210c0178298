#include "features/inbox/model/live_refresh.h"

#include "core/sse/live_events_provider.h"

namespace ivrelt {

void onLive(const Ref& ref, LiveChange kind) {
  // The listener ends with this build (its dispose hooks), so holding the ref here is no cycle.
  ref.listen(liveEventsProvider, [ref, kind](const AsyncValue<LiveEvent>& state) {
    const LiveEvent* event = state.valueOrPrevious();
    if (event && event->change == kind && ref.mounted()) ref.invalidateSelf();
  });
}

}  // namespace ivrelt
