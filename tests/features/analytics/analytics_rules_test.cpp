// The analytics rules by table: the period's window on the shop's clock, the fraud windows, the
// tabs by access, the layout of card rows and panel pairs, and what each tab makes of an answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/access/shop_access.h"
#include "core/money/money.h"
#include "demo_analytics.h"
#include "features/analytics/model/analytics_rules.h"
#include "features/analytics/public/analytics_access.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// Checks the analytics page's rules without widgets: which period and fraud window a range means,
// which tabs a member gets, how wide the cards are, and what text and chart data each tab makes of
// its answer. The tab tests take a demo answer, change only the fields a case is about, parse it
// and pass the result to the rule. Windows are computed from an explicit moment instead of the
// system clock, so the cases at month and year ends give the same result on any day.
Instant rulesAt(const char* text) { return *Instant::parseIso8601(QString::fromLatin1(text)); }

// Returned as an optional so that std::nullopt can stand in the same table for access that is
// still loading.
std::optional<ShopAccess> rulesAccess(std::vector<const char*> permissions) {
  Json perms = Json::array();
  for (const char* p : permissions) perms.push_back(p);
  return ShopAccess(api::AppAccessDto::fromJson(
      Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", perms}}));
}

// One set of English strings, built on first use and shared by the tests that compare wording.
const PosStrings& english() {
  static const PosStrings strings(QStringLiteral("en"));
  return strings;
}

// Starts from the complete demo answer for the 30 days ending 2025-03-15 and lets the caller edit
// it before parsing, so a case can also remove a field and check how its absence is read.
api::ReportsOverviewDto overviewWith(const std::function<void(Json&)>& change) {
  Json json = demo::demoPnlJson(30, "2025-03-15");
  change(json);
  return api::ReportsOverviewDto::fromJson(json);
}

api::FraudAnalyticsDto fraudWith(const std::function<void(Json&)>& change) {
  Json json = demo::demoFraudJson(30, "2025-03-15");
  change(json);
  return api::FraudAnalyticsDto::fromJson(json);
}

TEST(AnalyticsWindow, PeriodsOnTheShopClockWithTheirDayCountsAndFraudWindows) {
  struct Case {
    const char* name;
    AnalyticsRange range;
    const char* now;
    const char* from;
    const char* to;  // none: now
    int days;
    int fraudDays;
  };
  // Days start at midnight at +06:00, which is 18:00 UTC the day before. The counts fit the
  // elapsed time in whole minutes, rounded up to days, with a minimum of one. Thirty seconds into
  // 1 March the 7-day window has run 6 days and 0 whole minutes, so it counts 6; 90 seconds into
  // the 31st adds a minute to 30 days and gives 31.
  const Case cases[] = {
      {"7 days in the first minute of 1 March", AnalyticsRange::days7, "2025-03-01T00:00:30+06:00",
       "2025-02-22T18:00:00.000Z", nullptr, 6, 7},
      {"30 days", AnalyticsRange::days30, "2025-03-15T10:00:00+06:00", "2025-02-13T18:00:00.000Z", nullptr, 30, 30},
      {"90 days across a year end", AnalyticsRange::days90, "2026-01-10T10:00:00+06:00", "2025-10-12T18:00:00.000Z",
       nullptr, 90, 90},
      {"last month in January", AnalyticsRange::lastMonth, "2026-01-15T12:00:00+06:00", "2025-11-30T18:00:00.000Z",
       "2025-12-31T18:00:00.000Z", 31, 90},
      {"last month after February", AnalyticsRange::lastMonth, "2025-03-10T12:00:00+06:00", "2025-01-31T18:00:00.000Z",
       "2025-02-28T18:00:00.000Z", 28, 30},
      {"this month on the 20th at noon", AnalyticsRange::thisMonth, "2025-03-20T12:00:00+06:00",
       "2025-02-28T18:00:00.000Z", nullptr, 20, 30},
      {"this month on the 5th", AnalyticsRange::thisMonth, "2025-03-05T12:00:00+06:00", "2025-02-28T18:00:00.000Z",
       nullptr, 5, 7},
      {"this month in its first seconds", AnalyticsRange::thisMonth, "2025-03-01T00:00:05+06:00",
       "2025-02-28T18:00:00.000Z", nullptr, 1, 7},
      {"this month on the 31st after the first minute", AnalyticsRange::thisMonth, "2025-03-31T00:01:30+06:00",
       "2025-02-28T18:00:00.000Z", nullptr, 31, 90},
      {"the shop day, not the UTC one", AnalyticsRange::thisMonth, "2025-03-31T19:00:00Z", "2025-03-31T18:00:00.000Z",
       nullptr, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Instant now = rulesAt(c.now);
    const AnalyticsWindow window = analyticsWindow(c.range, now);
    EXPECT_EQ(window.from.toIso8601(), QString::fromLatin1(c.from));
    // Without an expected end the window runs up to now, written in UTC. Last month instead ends
    // at the midnight that starts the current month.
    EXPECT_EQ(window.to.toIso8601(), c.to ? QString::fromLatin1(c.to) : now.toUtc().toIso8601());
    EXPECT_EQ(analyticsDays(c.range, now), c.days);
    // The day count picks the fraud window, so a last month of 31 days asks for 90 days while one
    // of 28 asks for 30.
    EXPECT_EQ(fraudWindowDays(fraudWindow(analyticsDays(c.range, now))), c.fraudDays);
  }
  EXPECT_EQ(analyticsRangeName(AnalyticsRange::lastMonth), QStringLiteral("AnalyticsRange.lastMonth"));
}

TEST(AnalyticsWindow, FraudWindowIsTheSmallestFixedOneCoveringTheCount) {
  // Both sides of each limit are listed: 7 still fits 7 days, while 8 needs 30. Beyond the largest
  // window the result stays at 180, so 366 days are not fully covered.
  const std::pair<int, int> cases[] = {{1, 7},   {7, 7},    {8, 30},    {30, 30},  {31, 90},
                                       {90, 90}, {91, 180}, {180, 180}, {366, 180}};
  for (const auto& [count, days] : cases) {
    SCOPED_TRACE(count);
    EXPECT_EQ(fraudWindowDays(fraudWindow(count)), days);
    EXPECT_EQ(fraudShownDays(count), days);
  }
  // A default-made value names no known window and gives no day count, rather than a made-up one.
  EXPECT_EQ(fraudWindowDays(api::Days()), std::nullopt);
}

TEST(AnalyticsAccess, TabsFollowTheMembersRights) {
  using T = AnalyticsTab;
  struct Case {
    const char* name;
    std::optional<ShopAccess> access;
    bool pnl, orders, fraud, open;
    std::vector<AnalyticsTab> tabs;
  };
  // The analytics.read right opens profit and loss only; orders.read opens both the orders and the
  // fraud tab. Either one is enough to open the page, and while access is loading nothing is open.
  const Case cases[] = {
      {"loading", std::nullopt, false, false, false, false, {}},
      {"analytics only", rulesAccess({"analytics.read"}), true, false, false, true, {T::pnl}},
      {"orders only", rulesAccess({"orders.read"}), false, true, true, true, {T::orders, T::fraud}},
      {"both", rulesAccess({"orders.read", "analytics.read"}), true, true, true, true, {T::pnl, T::orders, T::fraud}},
      {"neither", rulesAccess({"store.read", "products.read"}), false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canSeePnl(c.access), c.pnl);
    EXPECT_EQ(canSeeOrderStats(c.access), c.orders);
    EXPECT_EQ(canSeeFraud(c.access), c.fraud);
    EXPECT_EQ(canOpenReports(c.access), c.open);
    EXPECT_EQ(allowedTabs(c.access), c.tabs);
  }
  // The last chosen tab while allowed, else the first.
  EXPECT_EQ(shownTab({T::pnl, T::orders, T::fraud}, std::nullopt), T::pnl);
  EXPECT_EQ(shownTab({T::pnl, T::orders, T::fraud}, T::fraud), T::fraud);
  // A remembered tab that is no longer allowed falls back to the first allowed one; with no tabs
  // at all there is nothing to show.
  EXPECT_EQ(shownTab({T::orders, T::fraud}, T::pnl), T::orders);
  EXPECT_EQ(shownTab({}, T::pnl), std::nullopt);
}

TEST(AnalyticsLayout, CardColumnsAndWidthsAndPairsByWidth) {
  struct Case {
    int width;
    int wide;
    int columns;
    int cardWidth;
    bool side;
  };
  // Below 700 there are two columns, from 700 three, and from 1100 the number given as wide.
  // Widths fit a gap of 14 with the remainder dropped: 1200 with five columns gives (1200 - 4 *
  // 14) / 5 = 228. Panels pair up from 1000, a separate limit, so at 1000 they stand side by side
  // over three card columns.
  const Case cases[] = {
      {699, 6, 2, 342, false}, {700, 6, 3, 224, false}, {999, 5, 3, 323, false}, {1000, 5, 3, 324, true},
      {1099, 4, 3, 357, true}, {1100, 6, 6, 171, true}, {1200, 5, 5, 228, true}, {1200, 4, 4, 289, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(cardRowColumns(c.width, c.wide), c.columns);
    EXPECT_EQ(cardRowCardWidth(c.width, c.columns), c.cardWidth);
    EXPECT_EQ(pairSideBySide(c.width), c.side);
  }
}

TEST(AnalyticsStates, ALastValueStaysWhileReloadingAndAfterAFailedReload) {
  const auto failure = std::make_exception_ptr(std::runtime_error("down"));
  // A default-made AsyncValue counts as loading.
  const AsyncValue<int> loading;
  EXPECT_EQ(analyticsStateOf(loading).state, PageState::loading);
  const AsyncValue<int> failed = AsyncValue<int>::failure(failure);
  EXPECT_EQ(analyticsStateOf(failed).state, PageState::failed);
  const AsyncValue<int> shown = AsyncValue<int>::data(4);
  const AsyncValue<int> reloading = shown.toLoading(true);
  // Built from the reloading value, following the order of a real reload: value, loading, error.
  // The 4 must survive both steps.
  const AsyncValue<int> reloadFailed = reloading.toError(failure);
  for (const AsyncValue<int>* v : {&shown, &reloading, &reloadFailed}) {
    const PageStateOf<int> s = analyticsStateOf(*v);
    EXPECT_EQ(s.state, PageState::content);
    ASSERT_NE(s.value, nullptr);
    EXPECT_EQ(*s.value, 4);
  }
}

TEST(AnalyticsOrders, CardsCurrenciesAndSources) {
  const PosStrings& s = english();
  Json json = demo::demoOrderStatsJson(3, "2025-03-15");
  api::OrderStatsDto stats = api::OrderStatsDto::fromJson(json);
  const std::vector<AnalyticsCard> cards = orderCards(s, stats);
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_EQ(cards[0].value, stats.count.toString());
  EXPECT_EQ(cards[4].label, s("desk.analytics.cancelledReturned"));
  // The first currency is compared with the parsed answer, the second with fixed demo figures,
  // which also checks how the parts are joined.
  EXPECT_EQ(currencyLine(s, stats),
            money(stats.revenueByCurrency[0].amount, u"BDT") + QStringLiteral(" (") +
                s("m.ordersCount", {{QStringLiteral("count"), qint64(stats.revenueByCurrency[0].orders.toInt64())}}) +
                QStringLiteral(") · ") + money(QStringLiteral("412.80"), u"USD") + QStringLiteral(" (6 orders)"));
  // Removes the second currency. With one left the line would only repeat the revenue, so it is
  // dropped.
  json["revenueByCurrency"].erase(1);
  EXPECT_EQ(currencyLine(s, api::OrderStatsDto::fromJson(json)), std::nullopt) << "one currency: no line";
  EXPECT_EQ(orderStatusSlices(stats).size(), 9u);

  std::vector<api::OrderSourceDto> sources;
  for (const Json& row : demo::demoOrderSourcesJson()) sources.push_back(api::OrderSourceDto::fromJson(row));
  const std::vector<SourceRow> rows = sourceRows(s, sources);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].label, QStringLiteral("Facebook")) << "most orders first";
  EXPECT_EQ(rows[0].orders, QStringLiteral("118 orders · 71 first touch"));
  EXPECT_EQ(rows[1].label, s("desk.analytics.sourceDirect"));
  EXPECT_EQ(rows.back().label, s("desk.analytics.sourceUnknown"));
  // A source without a name of its own is shown as sent, with just the first letter raised and the
  // underscore kept.
  EXPECT_EQ(rows[4].label, QStringLiteral("Tiktok_ads"));

  struct Bar {
    double room, orders, top, want;
  };
  // The width is room * orders / top: 300 * 59 / 118 = 150. A source with no orders still gets a
  // bar of 2, and more orders than the top are held at the full 300. With a top of 0 or no room
  // the width is 0, so nothing is divided by zero and the minimum does not apply.
  const Bar bars[] = {{300, 59, 118, 150}, {300, 0, 118, 2},     {300, 1, 118, 2.54237288135593},
                      {300, 5, 0, 0},      {300, 200, 118, 300}, {0, 5, 10, 0}};
  for (const Bar& b : bars) EXPECT_NEAR(sourceBarWidth(b.room, b.orders, b.top), b.want, 1e-9) << b.orders;
}

TEST(AnalyticsPnl, StatementLinesLeaveOutZeroFeesAndTaxAndMarkWhatIsTakenOff) {
  const PosStrings& s = english();
  const QString minus = QStringLiteral("\u2212 ");
  struct Case {
    const char* name;
    const char* codFees;
    const char* tax;
    std::vector<const char*> labels;
  };
  // Fees and tax are left out by value, not by spelling, so "0.0" and "0" both count as zero. An
  // empty label in the expected list stands for the divider.
  const Case cases[] = {
      {"both zero, written differently",
       "0.0",
       "0",
       {"m.grossSales", "m.discounts", "m.netSales", "m.shipping", "m.revenue", "m.refunds", "m.netRevenue", "",
        "m.costedSales", "m.costOfGoods", "m.grossProfit"}},
      {"a tax",
       "0.00",
       "12.50",
       {"m.grossSales", "m.discounts", "m.netSales", "m.shipping", "m.tax", "m.revenue", "m.refunds", "m.netRevenue",
        "", "m.costedSales", "m.costOfGoods", "m.grossProfit"}},
      {"both",
       "40",
       "12.50",
       {"m.grossSales", "m.discounts", "m.netSales", "m.shipping", "m.codFees", "m.tax", "m.revenue", "m.refunds",
        "m.netRevenue", "", "m.costedSales", "m.costOfGoods", "m.grossProfit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::ReportsOverviewDto o = overviewWith([&](Json& j) {
      j["pnl"]["codFees"] = c.codFees;
      j["pnl"]["tax"] = c.tax;
    });
    const std::vector<PnlLine> lines = statementLines(s, o);
    ASSERT_EQ(lines.size(), c.labels.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool divider = std::string(c.labels[i]).empty();
      EXPECT_EQ(lines[i].divider, divider) << i;
      if (!divider) EXPECT_EQ(lines[i].label, s(c.labels[i])) << i;
    }
    // These indices hold in all three cases because the optional lines come after shipping, at
    // index 3.
    EXPECT_EQ(lines[1].amount, minus + money(o.pnl.discounts, u"BDT"));
    EXPECT_TRUE(lines[2].strong);
    EXPECT_FALSE(lines[3].strong);
    EXPECT_EQ(lines.back().amount, money(o.pnl.grossProfit, u"BDT"));
    EXPECT_TRUE(lines.back().strong);
  }
}

TEST(AnalyticsPnl, CardsNotesAndProducts) {
  const PosStrings& s = english();
  struct Coverage {
    const char* name;
    double coverage;
    const char* netSales;
    std::optional<int> percent;
  };
  // The note depends on the unrounded coverage: 99.6 is shown as 100 percent yet still warns,
  // while exactly 100 does not. Without net sales there is nothing to cover, so there is no note
  // either.
  const Coverage coverages[] = {
      {"a half rounds up", 62.5, "100.00", 63},
      {"full", 100, "100.00", std::nullopt},
      {"no sales", 40, "0.00", std::nullopt},
      {"just below full", 99.6, "100.00", 100},
  };
  for (const Coverage& c : coverages) {
    SCOPED_TRACE(c.name);
    const api::ReportsOverviewDto o = overviewWith([&](Json& j) {
      j["pnl"]["costCoverage"] = c.coverage;
      j["pnl"]["netSales"] = c.netSales;
    });
    const std::optional<QString> note = costCoverageNote(s, o.pnl);
    if (!c.percent) {
      EXPECT_EQ(note, std::nullopt);
      continue;
    }
    EXPECT_EQ(note, s("m.costCoverageWarning", {{QStringLiteral("percent"), qint64(*c.percent)}}));
  }

  // Each field that a change, a margin or an extra line is worked out from is zeroed or removed
  // here, to show that the result is then left out or shown as a dash.
  const api::ReportsOverviewDto plain = overviewWith([](Json& j) {
    j["previous"]["revenue"] = "0.00";
    j["previous"]["orders"] = 0;
    j["otherCurrencyOrders"] = 0;
    j["pnl"].erase("grossMargin");
  });
  const std::vector<AnalyticsCard> head = pnlHeadCards(s, plain);
  ASSERT_EQ(head.size(), 4u);
  // A change against zero has no percentage, so it is absent instead of zero or infinite.
  EXPECT_EQ(head[0].change, std::nullopt) << "no previous revenue";
  EXPECT_EQ(head[3].value, QStringLiteral("\u2014"));
  EXPECT_EQ(pnlCountCards(s, plain)[1].change, std::nullopt) << "no previous orders";
  EXPECT_EQ(otherCurrencyLine(s, plain), std::nullopt);

  const api::ReportsOverviewDto rising = overviewWith([](Json& j) {
    j["pnl"]["revenue"] = "1250.00";
    j["previous"]["revenue"] = "1000.00";
    j["pnl"]["grossMargin"] = 23.45;
  });
  // The change is a fraction, (1250 - 1000) / 1000 = 0.25. A missing change reads as 0 here and
  // fails the comparison instead of being dereferenced.
  EXPECT_DOUBLE_EQ(pnlHeadCards(s, rising)[0].change.value_or(0), 0.25);
  // The head card keeps one decimal and takes a half upwards, so 23.45 becomes 23.5%.
  EXPECT_EQ(pnlHeadCards(s, rising)[3].value, QStringLiteral("23.5%"));
  EXPECT_EQ(otherCurrencyLine(s, rising), s("desk.analytics.otherCurrency", {{QStringLiteral("count"), qint64(6)},
                                                                             {QStringLiteral("currency"), "BDT"}}));
  EXPECT_EQ(pnlCountCards(s, rising)[5].hint,
            s("m.returningCustomers") + QStringLiteral(": ") + rising.customers.returningCustomers.toString());

  // Twenty products: fifteen rows; a missing profit, a profit without a margin.
  const api::ReportsOverviewDto many = overviewWith([](Json& j) {
    Json products = Json::array();
    for (int i = 0; i < 20; ++i)
      products.push_back({{"name", "P" + std::to_string(i)}, {"units", i}, {"netSales", "10.00"}});
    // Product 0 keeps no profit and shows a single dash. Product 1 has a profit but no margin, so
    // the dash stands in for the percentage. Product 2 has both, and its 40.4 is cut to a whole
    // 40% in the table.
    products[1]["grossProfit"] = "3.00";
    products[2]["grossProfit"] = "4.00";
    products[2]["grossMargin"] = 40.4;
    j["products"] = products;
  });
  const std::vector<QStringList> rows = productRows(many);
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0], (QStringList{"P0", "0", money(QStringLiteral("10.00"), u"BDT"), QStringLiteral("\u2014")}));
  EXPECT_EQ(rows[1][3], money(QStringLiteral("3.00"), u"BDT") + QStringLiteral(" · \u2014%"));
  EXPECT_EQ(rows[2][3], money(QStringLiteral("4.00"), u"BDT") + QStringLiteral(" · 40%"));

  const LineChartData trend = trendChart(plain);
  EXPECT_EQ(trend.count, 30);
  ASSERT_EQ(trend.series.size(), 2u);
  // Thirty daily points ending on 15 March start 29 days earlier, on 14 February.
  EXPECT_EQ(trend.xLabel(0), QStringLiteral("14 Feb"));
  EXPECT_EQ(trend.yLabel(1234.4), axisMoneyLabel(1234.4, u"BDT"));
  // Writes zero in two ways, so the chart has to judge the series by number and not by text.
  const api::ReportsOverviewDto flat = overviewWith([](Json& j) {
    for (Json& p : j["series"]) {
      p["revenue"] = "0.00";
      p["grossProfit"] = "0";
    }
  });
  const LineChartData flatTrend = trendChart(flat);
  std::vector<std::vector<double>> values;
  for (const LineSeries& line : flatTrend.series) values.push_back(line.values);
  EXPECT_TRUE(lineScale(static_cast<std::size_t>(flatTrend.count), values).empty) << "all zero: the placeholder";
}

TEST(AnalyticsFraud, CardsListsAndOutcomes) {
  const PosStrings& s = english();
  const api::FraudAnalyticsDto r = fraudWith([](Json& j) {
    // Appended after the three demo outcomes, so it is read back below at index 3.
    j["outcomes"].push_back({{"classification", "LATER"},
                             {"total", 2},
                             {"delivered", 1},
                             {"returned", 0},
                             {"cancelled", 0},
                             {"open", 1},
                             {"value", "10.00"}});
    j["reasons"][0]["code"] = "<b>NEW</b>";
  });
  EXPECT_EQ(fraudNote(s, 30), s("desk.analytics.fraudWindow", {{QStringLiteral("days"), qint64(30)}}));
  const std::vector<AnalyticsCard> cards = fraudCards(s, r);
  ASSERT_EQ(cards.size(), 5u);
  EXPECT_EQ(cards[2].value, r.counts.fraud.toString());
  EXPECT_EQ(cards[4].label, s("m.markedLegit"));
  const std::vector<CountRow> reasons = reasonRows(s, r);
  // The list is cut to ten rows, which keeps the panel's length bounded however many reasons the
  // service sends.
  ASSERT_EQ(reasons.size(), 10u) << "twelve reasons, ten rows";
  EXPECT_EQ(reasons[1].count, 37);
  EXPECT_EQ(reasons[0].label.contains(QStringLiteral("<b>")), true) << "service text kept as sent";
  const std::vector<CountRow> rules = ruleRows(s, r);
  ASSERT_EQ(rules.size(), 3u);
  // The third demo rule is shown under the label for deleted rules, so its count stays in the
  // list.
  EXPECT_EQ(rules[2].label, s("m.deletedRule"));
  const std::vector<OutcomeRow> outcomes = outcomeRows(s, r);
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[1].title, s("m.fraudReview") + QStringLiteral(" · ") + r.outcomes[1].total.toString());
  EXPECT_TRUE(outcomes[3].title.startsWith(s("m.fraudReal"))) << "an unknown classification reads as genuine";
  EXPECT_EQ(outcomes[3].subtitle, QStringLiteral("1 delivered · 0 returned · 0 cancelled · 1 open"));
  EXPECT_EQ(outcomes[3].value, money(QStringLiteral("10.00"), u"BDT"));
  const LineChartData chart = fraudChart(r);
  EXPECT_EQ(chart.series.size(), 3u);
  // Axis values are counts, so they are shown whole, with a half rounded up: 2.5 reads 3.
  EXPECT_EQ(chart.yLabel(2.5), QStringLiteral("3"));
}

}  // namespace
}  // namespace ivrelt
