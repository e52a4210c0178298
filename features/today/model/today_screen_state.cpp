/*
 * Reduces the counter context and the summary's load to one screen state; the error is tested
 * before the value, so a failed reload wins over figures still held.
 */
#include "features/today/model/today_screen_state.h"

#include <QStringLiteral>

namespace ivrelt {

TodayShows todayShows(const AsyncValue<PosContext>& context, const AsyncValue<TodaySummary>* summary) {
  const PosContext* pos = context.valueOrPrevious();
  if (pos == nullptr) return TodayShows::nothing;
  if (!pos->can(QStringLiteral("shop.manage"))) return TodayShows::forbidden;
  if (summary == nullptr) return TodayShows::loading;
  if (summary->hasError()) return TodayShows::failed;
  if (summary->hasValue()) return TodayShows::figures;
  return TodayShows::loading;
}

}  // namespace ivrelt
