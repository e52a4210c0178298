#pragma once
// A range of whole shop days, the presets a range chooser offers, the window the service gets
// for it, and the day texts of the accounts endpoints.
#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

#include "core/format/dates.h"

namespace ivrelt {

// Two dates on the shop's clock, both included; `first` is not after `last`.
struct DayRange {
  QDate first;
  QDate last;
  friend bool operator==(const DayRange&, const DayRange&) = default;
};
size_t qHash(const DayRange& range, size_t seed = 0) noexcept;

// The "from" and "to" query values of a range: the start of its first shop day and the start of
// the day after its last, as ISO-8601 UTC texts with milliseconds ("2025-05-31T18:00:00.000Z").
struct RangeParams {
  QString from;
  QString to;
  friend bool operator==(const RangeParams&, const RangeParams&) = default;
};
RangeParams rangeParams(const DayRange& range);

// From the first day of today's shop month to today.
DayRange thisMonth(const QDate& today);
DayRange thisMonth();

// A chooser's fixed ranges, in the order it offers them: today, the last 7 days, this month,
// last month and this year.
struct RangePreset {
  const char* key;  // its text key
  DayRange range;
};
std::vector<RangePreset> rangePresets(const QDate& today);
// The key of the first preset equal to the range, else none.
std::optional<const char*> presetKeyOf(const DayRange& range, const QDate& today);
// "1 Jun 2025 – 30 Jun 2025": both dates, also for a single day.
QString dayRangeText(const DayRange& range);

// The day of the value's own year, month and day fields as "yyyy-MM-dd", with no conversion
// between zones: callers pass a day of the shop's clock. The year has four digits at least.
QString apiDay(const QDate& day);
QString apiDay(const QDateTime& value);
QString apiDay(const ShopDateTime& value);

// The periods of the accounts screen, in the order its chips offer them.
enum class AccountsPeriod { thisMonth, lastMonth, days90 };

// The first and last day of a period as day texts of apiDay.
struct AccountsWindow {
  QString from;
  QString to;
  friend bool operator==(const AccountsWindow&, const AccountsWindow&) = default;
};
// This month: its first day to today; last month: its first to its last day (December of the
// year before in January); 90 days: the 89 days before today and today.
AccountsWindow accountsWindow(AccountsPeriod period, const QDate& today);

}  // namespace ivrelt
