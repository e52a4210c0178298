#include "features/home/model/home_live.h"

#include "core/sse/live_events_provider.h"
#include "features/home/model/home_data.h"
#include "features/home/model/home_period.h"

namespace ivrelt {

HomeLiveReload::HomeLiveReload(ProviderContainer& container) {
  ProviderContainer* c = &container;
  events_ = container.listen(liveEventsProvider, [c](const AsyncValue<LiveEvent>& state) {
    // Only an event that just arrived: a stream that reconnects still carries its last event,
    // which must not reload the dashboard again.
    if (state.isLoading() || state.hasError() || !state.hasValue()) return;
    if (state.valueOrPrevious()->change != LiveChange::notifications) return;
    c->invalidate(homeProvider(c->read(homePeriodProvider)));
  });
}

}  // namespace ivrelt
