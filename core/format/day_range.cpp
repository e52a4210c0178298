/*
 * Builds day ranges from a given "today" and turns them into what the service takes: instants with
 * an excluded end for range queries, or day texts with both ends included for the accounts
 * endpoints. Mixing the two up would gain or lose a day at the end.
 */
#include "core/format/day_range.h"

#include <array>

namespace ivrelt {

size_t qHash(const DayRange& range, size_t seed) noexcept { return qHashMulti(seed, range.first, range.last); }

RangeParams rangeParams(const DayRange& range) {
  const InstantWindow window = shopWindow(range.first, range.last);
  return {window.start.toIso8601(), window.end.toIso8601()};
}

DayRange thisMonth(const QDate& today) { return {QDate(today.year(), today.month(), 1), today}; }

DayRange thisMonth() { return thisMonth(dhakaToday().date); }

std::vector<RangePreset> rangePresets(const QDate& today) {
  const QDate monthStart(today.year(), today.month(), 1);
  // With today at 15 March 2025, the week is 9 to 15 March, as both ends count, and last month is
  // 1 to 28 February.
  return {
      {"sf.range.today", {today, today}},
      {"sf.range.week", {today.addDays(-6), today}},
      {"sf.range.month", {monthStart, today}},
      {"sf.range.lastMonth", {monthStart.addMonths(-1), monthStart.addDays(-1)}},
      {"sf.range.year", {QDate(today.year(), 1, 1), today}},
  };
}

std::optional<const char*> presetKeyOf(const DayRange& range, const QDate& today) {
  for (const RangePreset& preset : rangePresets(today)) {
    // Presets can coincide: on the 1st of a month, today and this month are the same range, and
    // the earlier one, today, wins.
    if (preset.range == range) return preset.key;
  }
  return std::nullopt;
}

QString dayRangeText(const DayRange& range) {
  return calendarDate(range.first) + QStringLiteral(" \u2013 ") + calendarDate(range.last);
}

QString apiDay(const QDate& day) {
  // QDate's own "yyyy" pads only to the digits it has; the service wants four at least.
  return QStringLiteral("%1-%2-%3")
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString apiDay(const QDateTime& value) { return apiDay(value.date()); }

QString apiDay(const ShopDateTime& value) { return apiDay(value.date); }

AccountsWindow accountsWindow(AccountsPeriod period, const QDate& today) {
  const QDate monthStart(today.year(), today.month(), 1);
  switch (period) {
    case AccountsPeriod::lastMonth:
      return {apiDay(monthStart.addMonths(-1)), apiDay(monthStart.addDays(-1))};
    case AccountsPeriod::days90:
      // Going back 89 days gives 90 with today counted: 16 December 2024 to 15 March 2025.
      return {apiDay(today.addDays(-89)), apiDay(today)};
    case AccountsPeriod::thisMonth:
      // Leaves the switch for the shared return below, which also serves as the fallback.
      break;
  }
  return {apiDay(monthStart), apiDay(today)};
}

}  // namespace ivrelt
