#pragma once
// What the Today screen shows for the counter context and the load as they stand.
#include <exception>

#include "core/state/async_value.h"
#include "features/pos/public/pos_context.h"
#include "features/today/model/today_figures.h"

namespace ivrelt {

enum class TodayShows {
  nothing,    // no counter context yet: the counter guard shows its own states
  forbidden,  // the member may not manage the shop; nothing is loaded
  loading,    // the first load
  failed,     // the last load failed: its problem and a retry
  figures,
};

// The figures stay while a reload runs; a failed reload replaces them until one succeeds.
TodayShows todayShows(const AsyncValue<PosContext>& context, const AsyncValue<TodaySummary>* summary);

}  // namespace ivrelt
