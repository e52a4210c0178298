#pragma once
// Loads the Today figures of the active shop: today's counter sales so far, the same hours of
// yesterday, and the totals of the dues list.
#include <functional>

#include "core/state/provider_container.h"
#include "core/time/instant.h"
#include "features/today/model/today_figures.h"

namespace ivrelt {

// The current UTC instant; tests fix it.
extern const Provider<std::function<Instant()>> todayClockProvider;

// Dropped when the screen closes, so the next visit loads afresh; a new shop loads it again. A
// failed report of today fails the load; yesterday's report and the dues only leave gaps.
extern const FutureProvider<TodaySummary> todaySummaryProvider;

}  // namespace ivrelt
