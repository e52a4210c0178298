/*
 * Turns the chosen period, the member's access and the server's answers into values that are ready
 * to show, without keeping any state. A period becomes a window and then a day count, from which
 * the fixed fraud window is picked; access becomes a list of tabs, from which the shown one is
 * picked. The other functions map one server answer to cards, rows, statement lines or chart data.
 * Amounts stay text on their way to money() and become a double only for comparisons, change
 * ratios and chart values.
 */
#include "features/analytics/model/analytics_rules.h"

#include <algorithm>
#include <cmath>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "features/analytics/public/analytics_access.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

const QString kAnalyticsDash = QStringLiteral("\u2014");
const QString kAnalyticsDot = QStringLiteral(" \u00b7 ");
// U+2212 and a space before an amount the statement takes off.
const QString kMinusPrefix = QStringLiteral("\u2212 ");

constexpr std::int64_t kMicrosPerMinute = 60'000'000;
constexpr std::int64_t kMinutesPerDay = 1440;

QString countText(const api::JsonNumber& n) { return QString::number(n.toInt64()); }

// For ratios, comparisons and chart values, where a double is exact enough; shown amounts go
// through money() from the original text instead.
double amountValue(const QString& amount) { return parseMoney(amount.trimmed()).toString().toDouble(); }

// A classification the generated type does not know keeps the server's own text, or is empty when
// there is none. The check comes first because only a defined value is read back as its JSON
// string.
QString enumText(const api::FraudOutcomeDtoClassification& c) {
  if (c.isUnknown()) return c.unknownValue().value_or(QString());
  return QString::fromStdString(c.toJson().get<std::string>());
}

}  // namespace

// Access that is not there counts as no permission. Profit and loss needs analytics.read, while
// the other two tabs need orders.read.
bool canSeePnl(const std::optional<ShopAccess>& access) {
  return access.has_value() && access->can(QStringLiteral("analytics.read"));
}
bool canSeeOrderStats(const std::optional<ShopAccess>& access) {
  return access.has_value() && access->can(QStringLiteral("orders.read"));
}
// The same permission as the order figures, so the orders and fraud tabs come and go together.
bool canSeeFraud(const std::optional<ShopAccess>& access) {
  return access.has_value() && access->can(QStringLiteral("orders.read"));
}
// canSeeFraud is not asked because it tests the same permission as canSeeOrderStats. The result is
// therefore true exactly when allowedTabs has something to return; should the fraud permission
// ever differ, this line has to change with it.
bool canOpenReports(const std::optional<ShopAccess>& access) { return canSeePnl(access) || canSeeOrderStats(access); }

// The switch has no default, so a compiler that checks enum switches can point out a range without
// a case. The empty text after it is reached only by a value outside the enum.
QString analyticsRangeName(AnalyticsRange range) {
  switch (range) {
    case AnalyticsRange::days7:
      return QStringLiteral("AnalyticsRange.days7");
    case AnalyticsRange::days30:
      return QStringLiteral("AnalyticsRange.days30");
    case AnalyticsRange::days90:
      return QStringLiteral("AnalyticsRange.days90");
    case AnalyticsRange::thisMonth:
      return QStringLiteral("AnalyticsRange.thisMonth");
    case AnalyticsRange::lastMonth:
      return QStringLiteral("AnalyticsRange.lastMonth");
  }
  return {};
}

// Returns string literals, so the pointer stays valid for the whole run and the caller frees
// nothing.
const char* analyticsRangeKey(AnalyticsRange range) {
  switch (range) {
    case AnalyticsRange::days7:
      return "m.period7";
    case AnalyticsRange::days30:
      return "m.period30";
    case AnalyticsRange::days90:
      return "m.period90";
    case AnalyticsRange::thisMonth:
      return "m.thisMonth";
    case AnalyticsRange::lastMonth:
      return "m.lastMonth";
  }
  return "";
}

// The day is taken from the shop's clock, not from UTC. At 20:30 UTC on the 9th it is already
// 02:30 on the 10th in Dhaka, so days7 starts at the midnight that opens the 4th and ends at now.
AnalyticsWindow analyticsWindow(AnalyticsRange range, const Instant& now) {
  const Instant at = now.toUtc();
  const QDate today = inDhaka(at).date;
  const QDate monthStart(today.year(), today.month(), 1);
  switch (range) {
    // Today is one of the days counted, so seven days go back six, and 30 and 90 go back 29 and
    // 89.
    case AnalyticsRange::days7:
      return {dhakaDayStart(today.addDays(-6)), at};
    case AnalyticsRange::days30:
      return {dhakaDayStart(today.addDays(-29)), at};
    case AnalyticsRange::days90:
      return {dhakaDayStart(today.addDays(-89)), at};
    case AnalyticsRange::thisMonth:
      return {dhakaDayStart(monthStart), at};
    // Ends at the midnight where thisMonth begins, so the two periods meet without a gap and now
    // plays no part in the end. Stepping back from the 1st lands on the 1st for months of any
    // length, and from January on the 1st of December.
    case AnalyticsRange::lastMonth:
      return {dhakaDayStart(monthStart.addMonths(-1)), dhakaDayStart(monthStart)};
  }
  // Reached only by a value outside the enum; windowDays counts this empty window as one day.
  return {at, at};
}

// For days7 at 02:30 the window is six full days and 150 minutes, or 8790 minutes; adding 1439
// gives 10229, and dividing by 1440 gives 7.
int windowDays(const AnalyticsWindow& window) {
  const std::int64_t minutes = (window.to.utcMicros() - window.from.utcMicros()) / kMicrosPerMinute;
  // Rounded up: a day begun counts; the remainder of seconds was dropped above.
  const std::int64_t days = minutes <= 0 ? 0 : (minutes + kMinutesPerDay - 1) / kMinutesPerDay;
  // An empty or reversed window still counts as one day. Clamping before the cast also keeps a
  // very long window within the range of int.
  return static_cast<int>(std::clamp<std::int64_t>(days, 1, 366));
}

int analyticsDays(AnalyticsRange range, const Instant& now) { return windowDays(analyticsWindow(range, now)); }

// The catch-all has no day count to read, so it is sorted out before the JSON value is taken as an
// int.
std::optional<int> fraudWindowDays(const api::Days& window) {
  if (window.isUnknown()) return std::nullopt;
  return window.toJson().get<int>();
}

// Takes the first window that is long enough, which is the smallest one only while valuesDefined()
// lists them in ascending order. A count of zero or less takes the first window that has days.
api::Days fraudWindow(int count) {
  for (const api::Days& d : api::Days::valuesDefined()) {
    const std::optional<int> days = fraudWindowDays(d);
    if (days && *days >= count) return d;
  }
  return api::Days::value180;
}

// The order of the pushes matters twice: it is the order of the tabs, and shownTab falls back to
// the first entry.
std::vector<AnalyticsTab> allowedTabs(const std::optional<ShopAccess>& access) {
  std::vector<AnalyticsTab> out;
  if (canSeePnl(access)) out.push_back(AnalyticsTab::pnl);
  if (canSeeOrderStats(access)) out.push_back(AnalyticsTab::orders);
  if (canSeeFraud(access)) out.push_back(AnalyticsTab::fraud);
  return out;
}

// A choice that is not allowed is passed over, not cleared, so the caller's chosen tab shows again
// once access allows it. The empty check has to come first, because front() on an empty vector is
// undefined.
std::optional<AnalyticsTab> shownTab(const std::vector<AnalyticsTab>& allowed, std::optional<AnalyticsTab> chosen) {
  if (allowed.empty()) return std::nullopt;
  if (chosen && std::find(allowed.begin(), allowed.end(), *chosen) != allowed.end()) return chosen;
  return allowed.front();
}

const char* analyticsTabKey(AnalyticsTab tab) {
  switch (tab) {
    case AnalyticsTab::pnl:
      return "m.statementTitle";
    case AnalyticsTab::orders:
      return "m.kpiOrders";
    case AnalyticsTab::fraud:
      return "m.fraudReport";
  }
  return "";
}

// wide counts only from 1100 px and is raised to at least 1, so a caller's zero cannot leave a row
// without columns.
int cardRowColumns(int width, int wide) {
  if (width >= 1100) return std::max(1, wide);
  if (width >= 700) return 3;
  return 2;
}

// The gaps lie between cards, one fewer than the columns. For 1100 px and 4 columns that is 1100 -
// 42 = 1058, and 1058 / 4 gives 264, the two pixels left over staying unused. At 30 px the same
// four columns come out negative and give 0.
int cardRowCardWidth(int width, int columns) {
  const int n = std::max(1, columns);
  return std::max(0, (width - (n - 1) * kCardGap) / n);
}

bool pairSideBySide(int width) { return width >= 1000; }

// ---- orders

std::vector<AnalyticsCard> orderCards(const PosStrings& strings, const api::OrderStatsDto& s) {
  // The values follow AnalyticsCard's field order: label, value, hint, change. These cards have
  // neither a hint nor a change.
  return {
      {strings("m.kpiOrders"), countText(s.count), std::nullopt, std::nullopt},
      {strings("m.kpiRevenue"), money(s.revenue, s.currency), std::nullopt, std::nullopt},
      {strings("m.kpiAverageOrder"), money(s.averageOrderValue, s.currency), std::nullopt, std::nullopt},
      {strings("m.statusPENDING"), countText(s.pending), std::nullopt, std::nullopt},
      {strings("desk.analytics.cancelledReturned"), countText(s.cancelled), std::nullopt, std::nullopt},
      {strings("m.payUNPAID"), countText(s.unpaid), std::nullopt, std::nullopt},
  };
}

// Each part is an amount in its own currency with its order count in brackets; nothing is added up
// across currencies. With a single currency there is no line.
std::optional<QString> currencyLine(const PosStrings& strings, const api::OrderStatsDto& stats) {
  if (stats.revenueByCurrency.size() < 2) return std::nullopt;
  QStringList parts;
  for (const api::RevenueByCurrencyDto& r : stats.revenueByCurrency) {
    parts.push_back(money(r.amount, r.currency) + QStringLiteral(" (") +
                    strings("m.ordersCount", {{QStringLiteral("count"), qint64(r.orders.toInt64())}}) +
                    QStringLiteral(")"));
  }
  return parts.join(kAnalyticsDot);
}

std::vector<RevenuePoint> orderRevenuePoints(const api::OrderStatsDto& stats) {
  std::vector<RevenuePoint> out;
  out.reserve(stats.series.size());
  // One point per entry in the server's order; days missing from the series are not filled in.
  for (const auto& day : stats.series) out.push_back({day.date, day.count.toInt64(), day.revenue});
  return out;
}

std::vector<DonutSlice> orderStatusSlices(const api::OrderStatsDto& stats) {
  std::vector<DonutSlice> out;
  for (const auto& c : stats.byStatus) {
    // A status the generated type does not know keeps the server's text, so its orders still get a
    // slice. The text is the raw status and is not translated here.
    const QString status = c.status.isUnknown() ? c.status.unknownValue().value_or(QString())
                                                : QString::fromStdString(c.status.toJson().get<std::string>());
    out.push_back({status, c.count.toInt64()});
  }
  return out;
}

// The list is taken by value, so sorting it leaves the caller's own untouched.
std::vector<SourceRow> sourceRows(const PosStrings& strings, std::vector<api::OrderSourceDto> sources) {
  // The stable sort keeps sources with equal orders in the server's order, so rows do not change
  // places between two equal answers.
  std::stable_sort(sources.begin(), sources.end(), [](const api::OrderSourceDto& a, const api::OrderSourceDto& b) {
    return a.orders.toDouble() > b.orders.toDouble();
  });
  std::vector<SourceRow> out;
  out.reserve(sources.size());
  for (const api::OrderSourceDto& s : sources) {
    // The last field keeps the orders as a number beside the text, for the bar. After the sort the
    // first row holds the greatest one.
    out.push_back(
        {attributionLabel(strings, s.source),
         strings("desk.analytics.sourceOrders", {{QStringLiteral("orders"), qint64(s.orders.toInt64())},
                                                 {QStringLiteral("first"), qint64(s.firstTouchOrders.toInt64())}}),
         money(s.revenue, s.currency), s.orders.toDouble()});
  }
  return out;
}

// With 200 px of room and 12 orders at the top, 3 orders give 50 px and none give 2. The tests are
// written negated so that a NaN also ends in 0. The lower bound is min(2, room) because std::clamp
// must not get a lower bound above the upper one, as 2 would be in 1 px of room.
double sourceBarWidth(double room, double orders, double top) {
  if (!(top > 0) || !(room > 0)) return 0;
  return std::clamp(room * orders / top, std::min(2.0, room), room);
}

// ---- profit and loss

std::vector<AnalyticsCard> pnlHeadCards(const PosStrings& strings, const api::ReportsOverviewDto& o) {
  const api::ProfitAndLossDto& pnl = o.pnl;
  const double previous = amountValue(o.previous.revenue);
  std::optional<double> change;
  // With no revenue in the previous period there is nothing to compare with, so the card goes
  // without a change.
  if (previous != 0) change = changeRatio(amountValue(pnl.revenue), previous);
  QString margin = kAnalyticsDash;
  // The margin is already in per cent. It is rounded to one decimal before it is formatted: 41.26
  // becomes 412.6, then 413, and shows as 41.3%. Without a margin the dash stays.
  if (pnl.grossMargin)
    margin = QString::number(std::round(pnl.grossMargin->toDouble() * 10) / 10, 'f', 1) + QStringLiteral("%");
  return {
      {strings("m.revenue"), money(pnl.revenue, o.currency), std::nullopt, change},
      {strings("m.netRevenue"), money(pnl.netRevenue, o.currency), std::nullopt, std::nullopt},
      {strings("m.grossProfit"), money(pnl.grossProfit, o.currency), std::nullopt, std::nullopt},
      {strings("m.grossMargin"), margin, std::nullopt, std::nullopt},
  };
}

int coveragePercent(double coverage) { return static_cast<int>(std::lround(coverage)); }

std::optional<QString> costCoverageNote(const PosStrings& strings, const api::ProfitAndLossDto& pnl) {
  const double coverage = pnl.costCoverage.toDouble();
  // No note when every sale has its cost or when net sales are zero or negative. Both tests are
  // negated, so a NaN gives no note either.
  if (!(coverage < 100) || !(amountValue(pnl.netSales) > 0)) return std::nullopt;
  return strings("m.costCoverageWarning", {{QStringLiteral("percent"), qint64(coveragePercent(coverage))}});
}

// The count is of orders in other currencies, while the currency named is the report's own.
std::optional<QString> otherCurrencyLine(const PosStrings& strings, const api::ReportsOverviewDto& overview) {
  if (overview.otherCurrencyOrders.toInt64() <= 0) return std::nullopt;
  return strings("desk.analytics.otherCurrency",
                 {{QStringLiteral("count"), qint64(overview.otherCurrencyOrders.toInt64())},
                  {QStringLiteral("currency"), overview.currency}});
}

// The amounts are the server's and none is worked out here; the order of the lines and the minus
// marks only show how they belong together.
std::vector<PnlLine> statementLines(const PosStrings& strings, const api::ReportsOverviewDto& o) {
  const api::ProfitAndLossDto& p = o.pnl;
  std::vector<PnlLine> out;
  // The minus is put before the formatted text and the amount itself is not negated, so a line
  // taken off expects its amount without a sign of its own.
  const auto line = [&](const char* key, const QString& amount, bool minus = false, bool strong = false) {
    out.push_back({strings(key), (minus ? kMinusPrefix : QString()) + money(amount, o.currency), strong, false});
  };
  // Zero is read from the parsed amount, so "0", "0.0" and "0.00" all leave their line out.
  const auto nonZero = [](const QString& amount) { return !parseMoney(amount.trimmed()).isZero(); };
  line("m.grossSales", p.grossSales);
  line("m.discounts", p.discounts, true);
  line("m.netSales", p.netSales, false, true);
  line("m.shipping", p.shipping);
  // Only these two lines depend on their amount; discounts, shipping and refunds stay in the
  // statement at zero too.
  if (nonZero(p.codFees)) line("m.codFees", p.codFees);
  if (nonZero(p.tax)) line("m.tax", p.tax);
  line("m.revenue", p.revenue, false, true);
  line("m.refunds", p.refunds, true);
  line("m.netRevenue", p.netRevenue, false, true);
  // A divider has no text. Below it the statement starts again from costed sales instead of
  // carrying on from net revenue.
  out.push_back({{}, {}, false, true});
  line("m.costedSales", p.costedSales);
  line("m.costOfGoods", p.costOfGoods, true);
  line("m.grossProfit", p.grossProfit, false, true);
  return out;
}

std::vector<AnalyticsCard> pnlCountCards(const PosStrings& strings, const api::ReportsOverviewDto& o) {
  // The change compares placed orders with the previous period's orders, and is left out when that
  // period had none.
  const double previousOrders = o.previous.orders.toDouble();
  std::optional<double> change;
  if (previousOrders != 0) change = changeRatio(o.orderCounts.placed.toDouble(), previousOrders);
  return {
      {strings("m.kpiAverageOrder"), money(o.pnl.averageOrderValue, o.currency), std::nullopt, std::nullopt},
      {strings("m.kpiOrders"), countText(o.orderCounts.placed), std::nullopt, change},
      {strings("m.delivered"), countText(o.orderCounts.delivered), std::nullopt, std::nullopt},
      {strings("m.cancelled"), countText(o.orderCounts.cancelled), std::nullopt, std::nullopt},
      {strings("m.returned"), countText(o.orderCounts.returned), std::nullopt, std::nullopt},
      {strings("m.customers"), countText(o.customers.customers),
       strings("m.returningCustomers") + QStringLiteral(": ") + countText(o.customers.returningCustomers),
       std::nullopt},
  };
}

std::vector<QStringList> productRows(const api::ReportsOverviewDto& o) {
  std::vector<QStringList> out;
  for (const api::ReportsProductDto& p : o.products) {
    // Tested before a row is added, so the list stops at the limit. The server's order is kept;
    // the rows are the first products it sent, not sorted here.
    if (out.size() == kTopProductRows) break;
    QString profit = kAnalyticsDash;
    // Without a gross profit the whole cell is a dash. With one, the margin is rounded to whole
    // per cent, so 41.6 shows as 42%.
    if (p.grossProfit) {
      const QString margin = p.grossMargin ? QString::number(std::lround(p.grossMargin->toDouble())) : kAnalyticsDash;
      profit = money(*p.grossProfit, o.currency) + kAnalyticsDot + margin + QStringLiteral("%");
    }
    // Four cells in a fixed order: name, units, net sales, profit.
    out.push_back({p.name, countText(p.units), money(p.netSales, o.currency), profit});
  }
  return out;
}

// Dates and both value lists grow together, one entry per point, so one index means the same day
// in each.
LineChartData trendChart(const api::ReportsOverviewDto& o) {
  LineChartData data;
  data.count = static_cast<int>(o.series.size());
  std::vector<Instant> dates;
  LineSeries revenue{&AppColors::brand, {}};
  LineSeries profit{&AppColors::good, {}};
  for (const api::ReportsSeriesPointDto& point : o.series) {
    dates.push_back(point.date);
    revenue.values.push_back(amountValue(point.revenue));
    profit.values.push_back(amountValue(point.grossProfit));
  }
  data.series = {std::move(revenue), std::move(profit)};
  // The label function owns its dates, so the chart data can outlive the report. The test for a
  // negative index comes before the cast, which would turn it into a huge unsigned number; an
  // index outside the list gives an empty label.
  data.xLabel = [dates = std::move(dates)](int i) {
    return i >= 0 && static_cast<std::size_t>(i) < dates.size() ? shortDate(dates[static_cast<std::size_t>(i)])
                                                                : QString();
  };
  // The currency is copied into the function for the same reason; a reference to the report could
  // dangle by the time the axis is drawn.
  data.yLabel = [currency = o.currency](double value) { return axisMoneyLabel(value, currency); };
  return data;
}

// ---- fraud

int fraudShownDays(int count) { return fraudWindowDays(fraudWindow(count)).value_or(count); }

QString fraudNote(const PosStrings& strings, int days) {
  return strings("desk.analytics.fraudWindow", {{QStringLiteral("days"), qint64(days)}});
}

std::vector<AnalyticsCard> fraudCards(const PosStrings& strings, const api::FraudAnalyticsDto& r) {
  return {
      {strings("m.fraudReal"), countText(r.counts.real), std::nullopt, std::nullopt},
      {strings("m.fraudReview"), countText(r.counts.review), std::nullopt, std::nullopt},
      {strings("m.fraudFraud"), countText(r.counts.fraud), std::nullopt, std::nullopt},
      {strings("m.markedFraud"), countText(r.markedFraud), std::nullopt, std::nullopt},
      {strings("m.markedLegit"), countText(r.markedLegitimate), std::nullopt, std::nullopt},
  };
}

std::vector<CountRow> reasonRows(const PosStrings& strings, const api::FraudAnalyticsDto& report) {
  const MobileStrings m(strings);
  std::vector<CountRow> out;
  for (const api::FraudReasonCountDto& r : report.reasons) {
    // Keeps the first ten in the server's order; nothing is sorted here.
    if (out.size() == kFraudListRows) break;
    out.push_back({fraudReasonLabel(m, r.code), r.count.toInt64()});
  }
  return out;
}

std::vector<CountRow> ruleRows(const PosStrings& strings, const api::FraudAnalyticsDto& report) {
  std::vector<CountRow> out;
  for (const api::FraudRuleHitCountDto& r : report.ruleHits) {
    if (out.size() == kFraudListRows) break;
    // A hit that comes without a rule name is still listed, under the deleted-rule text, so its
    // count is not lost.
    out.push_back({r.name.value_or(strings("m.deletedRule")), r.count.toInt64()});
  }
  return out;
}

std::vector<OutcomeRow> outcomeRows(const PosStrings& strings, const api::FraudAnalyticsDto& report) {
  std::vector<OutcomeRow> out;
  for (const api::FraudOutcomeDto& o : report.outcomes) {
    const QString value = enumText(o.classification);
    // Only REVIEW and FRAUD are matched; any other text takes the real label.
    const char* key = value == u"REVIEW" ? "m.fraudReview" : value == u"FRAUD" ? "m.fraudFraud" : "m.fraudReal";
    out.push_back({strings(key) + kAnalyticsDot + countText(o.total),
                   strings("m.outcomeLine", {{QStringLiteral("delivered"), qint64(o.delivered.toInt64())},
                                             {QStringLiteral("returned"), qint64(o.returned.toInt64())},
                                             {QStringLiteral("cancelled"), qint64(o.cancelled.toInt64())},
                                             {QStringLiteral("open"), qint64(o.open.toInt64())}}),
                   money(o.value, report.currency)});
  }
  return out;
}

// The three series are filled in step with the dates, so an index stands for the same day in all
// of them. They are handed over in the order real, review, fraud.
LineChartData fraudChart(const api::FraudAnalyticsDto& report) {
  LineChartData data;
  data.count = static_cast<int>(report.series.size());
  std::vector<Instant> dates;
  LineSeries real{&AppColors::good, {}};
  LineSeries review{&AppColors::warn, {}};
  LineSeries fraud{&AppColors::bad, {}};
  for (const api::FraudSeriesPointDto& point : report.series) {
    dates.push_back(point.date);
    real.values.push_back(point.real.toDouble());
    review.values.push_back(point.review.toDouble());
    fraud.values.push_back(point.fraud.toDouble());
  }
  data.series = {std::move(real), std::move(review), std::move(fraud)};
  // Owns its dates and checks the index as in trendChart.
  data.xLabel = [dates = std::move(dates)](int i) {
    return i >= 0 && static_cast<std::size_t>(i) < dates.size() ? shortDate(dates[static_cast<std::size_t>(i)])
                                                                : QString();
  };
  // The axis counts orders, so a tick between whole numbers is rounded: 2.5 shows as 3.
  data.yLabel = [](double value) { return QString::number(std::llround(value)); };
  return data;
}

}  // namespace ivrelt
