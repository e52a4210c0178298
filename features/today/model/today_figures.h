#pragma once
// The counter's Today figures: the shop day so far against the same hours of yesterday, the five
// cards, and the rows of the hours chart, the tenders and the best sellers.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/money/decimal.h"
#include "core/time/instant.h"
#include "core/ui/charts/chart_inputs.h"
#include "l10n/strings.h"

namespace ivrelt {

struct TodayWindow {
  Instant from;
  Instant to;
  friend bool operator==(const TodayWindow&, const TodayWindow&) = default;
};

// Today from the start of the shop day (on the shop's UTC+6 clock) to now; yesterday the same
// span a day earlier, so that a morning is never set against a whole day.
struct TodayWindows {
  TodayWindow today;
  TodayWindow yesterday;
  friend bool operator==(const TodayWindows&, const TodayWindows&) = default;
};
TodayWindows todayWindows(const Instant& nowUtc);

struct TodaySummary {
  std::optional<QString> outstanding;  // none when the dues could not be read
  std::int64_t owing = 0;
  api::SalesReportDto today;
  std::optional<api::SalesReportDto> yesterday;  // none when that report failed
};

// "+12% vs this time yesterday", only when yesterday sold more than 0.
std::optional<QString> changeLine(const PosStrings& strings, const Decimal& sales, const Decimal& yesterdayNet);

// sales / bills: exact when the quotient ends, else cut (not rounded) to 2 places; 0 without bills.
Decimal averageBill(const Decimal& sales, std::int64_t bills);

struct TodayCard {
  QString label;
  QString value;
  std::optional<QString> hint;
  std::optional<QString> route;  // where a tap goes
  friend bool operator==(const TodayCard&, const TodayCard&) = default;
};

struct TodayView {
  std::vector<TodayCard> cards;
  // No bill yet: a single "No sales yet today" card replaces the chart and the lists.
  bool noSales = false;
  std::vector<ChartBar> hours;
  std::vector<ShareBarData> tenders;
  std::vector<ShareBarData> bestSellers;
};
TodayView todayView(const PosStrings& strings, const TodaySummary& summary, const QString& currency);

}  // namespace ivrelt
