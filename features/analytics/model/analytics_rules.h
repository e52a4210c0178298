#pragma once
// The analytics screen's rules apart from any widget: the period and its window on the shop's
// clock, the fraud report's fixed windows, the tabs a member sees, the layout of card rows and
// panel pairs, and what each tab shows of its answer.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/analytics.h"
#include "core/state/async_value.h"
#include "core/time/instant.h"
#include "core/ui/charts/chart_geometry.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/page_state.h"
#include "l10n/strings.h"

namespace ivrelt {

enum class AnalyticsRange { days7, days30, days90, thisMonth, lastMonth };
inline constexpr AnalyticsRange kAnalyticsRanges[] = {AnalyticsRange::days7, AnalyticsRange::days30,
                                                      AnalyticsRange::days90, AnalyticsRange::thisMonth,
                                                      AnalyticsRange::lastMonth};
// "AnalyticsRange.days7".
QString analyticsRangeName(AnalyticsRange range);
// The chip's text key ("m.period7").
const char* analyticsRangeKey(AnalyticsRange range);

struct AnalyticsWindow {
  Instant from;
  Instant to;
  friend bool operator==(const AnalyticsWindow&, const AnalyticsWindow&) = default;
};
// The window of a period at `now`: the last 7, 30 or 90 shop days counting today so far, this
// month so far, or the whole of last month; days start at midnight on the shop's clock.
AnalyticsWindow analyticsWindow(AnalyticsRange range, const Instant& now);
// The days a window covers: whole minutes divided by a day's, rounded up, within 1..366.
int windowDays(const AnalyticsWindow& window);
int analyticsDays(AnalyticsRange range, const Instant& now);
// The smallest fixed fraud window of at least `count` days; 180 above that.
api::Days fraudWindow(int count);
// The days of a window; none for the catch-all.
std::optional<int> fraudWindowDays(const api::Days& window);

// The screen's tabs in their order, and those the member may see.
enum class AnalyticsTab { pnl, orders, fraud };
std::vector<AnalyticsTab> allowedTabs(const std::optional<ShopAccess>& access);
// The tab last chosen while it is allowed, else the first allowed; none when none is.
std::optional<AnalyticsTab> shownTab(const std::vector<AnalyticsTab>& allowed, std::optional<AnalyticsTab> chosen);
const char* analyticsTabKey(AnalyticsTab tab);

// A tab's part by its provider: a value, also the last one while it reloads and after a failed
// reload; else the failure; else loading.
template <class T>
PageStateOf<T> analyticsStateOf(const AsyncValue<T>& value) {
  if (const T* shown = value.valueOrPrevious()) return {PageState::content, nullptr, shown};
  return pageStateOf(value);
}

// Card rows: `wide` columns from 1100 px, 3 from 700, else 2; cards 14 apart.
inline constexpr int kCardGap = 14;
int cardRowColumns(int width, int wide);
// floor((width - (columns - 1) x 14) / columns), never below 0.
int cardRowCardWidth(int width, int columns);
// Two panels stand side by side from 1000 px, 19 apart; stacked below that.
inline constexpr int kPairGap = 19;
bool pairSideBySide(int width);

struct AnalyticsCard {
  QString label;
  QString value;
  std::optional<QString> hint;
  std::optional<double> change;
  friend bool operator==(const AnalyticsCard&, const AnalyticsCard&) = default;
};

// ---- orders
std::vector<AnalyticsCard> orderCards(const PosStrings& strings, const api::OrderStatsDto& stats);
// The revenue of each currency joined by " · ", only with two or more currencies.
std::optional<QString> currencyLine(const PosStrings& strings, const api::OrderStatsDto& stats);
std::vector<RevenuePoint> orderRevenuePoints(const api::OrderStatsDto& stats);
std::vector<DonutSlice> orderStatusSlices(const api::OrderStatsDto& stats);
struct SourceRow {
  QString label;
  QString orders;  // "12 orders · 3 first touch"
  QString revenue;
  double count = 0;
  friend bool operator==(const SourceRow&, const SourceRow&) = default;
};
// Most orders first; service text kept as it came.
std::vector<SourceRow> sourceRows(const PosStrings& strings, std::vector<api::OrderSourceDto> sources);
// The bar of a row in `room` px: its share of the top row's orders, at least 2 and at most room;
// 0 when the top row has none.
double sourceBarWidth(double room, double orders, double top);

// ---- profit and loss
std::vector<AnalyticsCard> pnlHeadCards(const PosStrings& strings, const api::ReportsOverviewDto& overview);
// Whole per cent, halves away from zero (62.5 gives 63).
int coveragePercent(double coverage);
std::optional<QString> costCoverageNote(const PosStrings& strings, const api::ProfitAndLossDto& pnl);
std::optional<QString> otherCurrencyLine(const PosStrings& strings, const api::ReportsOverviewDto& overview);
struct PnlLine {
  QString label;
  QString amount;  // "− ৳120.00" for a line taken off
  bool strong = false;
  bool divider = false;
  friend bool operator==(const PnlLine&, const PnlLine&) = default;
};
// The statement top to bottom; the COD fees and tax lines only when not zero.
std::vector<PnlLine> statementLines(const PosStrings& strings, const api::ReportsOverviewDto& overview);
std::vector<AnalyticsCard> pnlCountCards(const PosStrings& strings, const api::ReportsOverviewDto& overview);
inline constexpr std::size_t kTopProductRows = 15;
// Name, units, net sales and "profit · margin%" of the first fifteen products.
std::vector<QStringList> productRows(const api::ReportsOverviewDto& overview);
LineChartData trendChart(const api::ReportsOverviewDto& overview);

// ---- fraud
// The days the tab names: the window's, or the count itself for a window without days.
int fraudShownDays(int count);
QString fraudNote(const PosStrings& strings, int days);
std::vector<AnalyticsCard> fraudCards(const PosStrings& strings, const api::FraudAnalyticsDto& report);
inline constexpr std::size_t kFraudListRows = 10;
struct CountRow {
  QString label;
  std::int64_t count = 0;
  friend bool operator==(const CountRow&, const CountRow&) = default;
};
std::vector<CountRow> reasonRows(const PosStrings& strings, const api::FraudAnalyticsDto& report);
std::vector<CountRow> ruleRows(const PosStrings& strings, const api::FraudAnalyticsDto& report);
struct OutcomeRow {
  QString title;
  QString subtitle;
  QString value;
  friend bool operator==(const OutcomeRow&, const OutcomeRow&) = default;
};
std::vector<OutcomeRow> outcomeRows(const PosStrings& strings, const api::FraudAnalyticsDto& report);
LineChartData fraudChart(const api::FraudAnalyticsDto& report);

}  // namespace ivrelt
