// The Home dashboard's rules as pure functions: the stored period, the attention tiles, the part
// names, the KPI cards and their changes, the layout by width and the view state of the stream.
#include "features/home/model/home_figures.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/analytics/public/analytics_access.h"
#include "features/home/model/home_data.h"
#include "features/home/model/home_period.h"
#include "home_fixtures.h"

namespace ivrelt {
namespace {

const PosStrings kHomeEnglish(QStringLiteral("en"));

// Builds the access of a shop member from permission codes. The role and the other fields are the
// same for every caller, so two results differ in their permissions alone. Starting from
// Json::array() keeps an empty list an array instead of null.
ShopAccess accessWith(const std::vector<const char*>& permissions) {
  Json list = Json::array();
  for (const char* p : permissions) list.push_back(p);
  return ShopAccess(api::AppAccessDto::fromJson(
      Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", list}}));
}

// The text has to be one of the offered numbers as a whole: "7d" is refused although it starts
// with a valid 7, and "14" is refused although it is a number. An empty string and a missing value
// both give nullopt.
TEST(HomePeriodPreference, OnlyTheFourOfferedPeriodsCount) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    std::optional<int> days;
  };
  const Case cases[] = {
      {"today", QStringLiteral("1"), 1},
      {"a week", QStringLiteral("7"), 7},
      {"a month", QStringLiteral("30"), 30},
      {"a quarter", QStringLiteral("90"), 90},
      {"a fortnight is not offered", QStringLiteral("14"), std::nullopt},
      {"letters", QStringLiteral("seven"), std::nullopt},
      {"a number and letters", QStringLiteral("7d"), std::nullopt},
      {"empty", QString(), std::nullopt},
      {"never stored", std::nullopt, std::nullopt},
      {"zero", QStringLiteral("0"), std::nullopt},
      {"negative", QStringLiteral("-7"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseHomePeriod(c.stored), c.days);
  }
}

// The counts are given in a different order from the one expected back: pendingOrders comes first
// in the JSON, yet heldForFraud leads the result. A lowStock of 0 and a failedShipments of -1 give
// no tile, and neither does unreadNotifications, although it is 12.
TEST(AttentionItems, PresentCountsAboveZeroInTheFixedOrderWithTheirRoutes) {
  const auto attention = api::AppAttentionDto::fromJson(Json{{"pendingOrders", 4},
                                                             {"heldForFraud", 1},
                                                             {"lowStock", 0},
                                                             {"outOfStock", 2},
                                                             {"unansweredReviews", 3},
                                                             {"unreadNotifications", 12},
                                                             {"urgentNotifications", 5},
                                                             {"failedShipments", -1}});
  using K = AttentionKind;
  // Each item is a kind, its count and the route a tap opens. Unanswered reviews have a count but
  // no route, so a caller must cope with a tile that leads nowhere.
  const std::vector<AttentionItem> want = {
      {K::heldForFraud, 1, QStringLiteral("/orders?view=held")},
      {K::pendingOrders, 4, QStringLiteral("/orders?status=PENDING")},
      {K::urgentNotifications, 5, QStringLiteral("/notifications")},
      {K::outOfStock, 2, QStringLiteral("/products?stock=out")},
      {K::unansweredReviews, 3, std::nullopt},
  };
  EXPECT_EQ(attentionItems(attention), want);
  EXPECT_EQ(want[1].label(kHomeEnglish), QStringLiteral("Orders to confirm"));
  EXPECT_EQ(want[1].tone(), Tone::warn);
  EXPECT_EQ(want[0].tone(), Tone::bad);
  EXPECT_EQ(want[4].tone(), Tone::info);

  // This second input covers the kinds that gave no tile above. Again the JSON order differs from
  // the result, in which failed shipments come before low stock and pending payments come last.
  const auto rest =
      api::AppAttentionDto::fromJson(Json{{"failedShipments", 2}, {"lowStock", 6}, {"pendingPayments", 1}});
  EXPECT_EQ(attentionItems(rest),
            (std::vector<AttentionItem>{{K::failedShipments, 2, QStringLiteral("/orders?shipment=FAILED")},
                                        {K::lowStock, 6, QStringLiteral("/products?stock=low")},
                                        {K::pendingPayments, 1, QStringLiteral("/transactions")}}));
}

TEST(AttentionItems, AnEmptyGridIsAllCaughtUpOnlyWhenSomethingWasCountedAndNothingIsMissing) {
  struct Case {
    const char* name;
    Json attention;
    std::vector<QString> unavailable;
    bool known;
  };
  // An empty grid can mean that all is done or that nothing is known. Zeros count as known, but a
  // missing part or the lack of any tile count makes it unknown. An unread count of 3 does not
  // help, because no tile is made from it.
  const Case cases[] = {
      {"all zero", Json{{"pendingOrders", 0}, {"lowStock", 0}}, {}, true},
      {"all zero but a part missing", Json{{"pendingOrders", 0}}, {QStringLiteral("inventory")}, false},
      {"nothing reported to this member", Json::object(), {}, false},
      {"only the unread count, which is not a tile", Json{{"unreadNotifications", 3}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto attention = api::AppAttentionDto::fromJson(c.attention);
    // The grid is empty in all four cases, so the tiles alone cannot tell them apart;
    // attentionKnown has to.
    EXPECT_TRUE(attentionItems(attention).empty());
    EXPECT_EQ(attentionKnown(attention, c.unavailable), c.known);
  }
}

// The second "orders" is dropped while the first keeps its place. "loyalty" has no name of its own
// and appears as it was sent, and "inventory" reads as Stock.
TEST(UnavailableParts, NamedOnceEachInOrderAndUnknownCodesAsSent) {
  EXPECT_EQ(unavailableText(kHomeEnglish, {QStringLiteral("orders"), QStringLiteral("loyalty"),
                                           QStringLiteral("orders"), QStringLiteral("inventory")}),
            QStringLiteral("Could not load: Orders, loyalty, Stock"));
  EXPECT_EQ(partName(kHomeEnglish, QStringLiteral("topProducts")), QStringLiteral("Best sellers"));
  // Compared with the string table and not with a literal, so this part name must share its
  // wording with that entry.
  EXPECT_EQ(partName(kHomeEnglish, QStringLiteral("notifications")), kHomeEnglish("m.notificationSettings"));
}

TEST(KpiCards, EachPresentKpiInOrderWithItsChangeAndGuardedRoute) {
  // Amounts arrive as decimal strings and counts as numbers. cashWithCouriers is a bare amount
  // with no object around it, so it has no previous value to compare with.
  const auto kpis = api::AppKpisDto::fromJson(Json{{"revenue", {{"value", "1500"}, {"previous", "1200"}}},
                                                   {"orders", {{"value", 30}, {"previous", 40}}},
                                                   {"averageOrder", {{"value", "50"}, {"previous", "0"}}},
                                                   {"moneyIn", {{"value", "900"}}},
                                                   {"cashWithCouriers", "4200"},
                                                   {"newCustomers", {{"value", 6}, {"previous", 0}}}});
  struct Case {
    const char* name;
    std::optional<ShopAccess> access;
    std::vector<std::optional<QString>> routes;
  };
  // Routes are listed by card position: revenue, orders, average order, money in, cash with
  // couriers, new customers. Orders has its route even before the access is loaded, the last three
  // need payments.read, shipments.read and customers.read in turn, and revenue and average order
  // have none in any case.
  const Case cases[] = {
      {"access not loaded",
       std::nullopt,
       {std::nullopt, QStringLiteral("/orders"), std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"every permission",
       accessWith({"payments.read", "shipments.read", "customers.read"}),
       {std::nullopt, QStringLiteral("/orders"), std::nullopt, QStringLiteral("/transactions"),
        QStringLiteral("/shipments"), QStringLiteral("/customers")}},
      {"only shipments",
       accessWith({"shipments.read"}),
       {std::nullopt, QStringLiteral("/orders"), std::nullopt, std::nullopt, QStringLiteral("/shipments"),
        std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<KpiCard> cards = kpiCards(kHomeEnglish, kpis, QStringLiteral("BDT"), c.access);
    // The size is asserted first because the loop below uses the card index on the six expected
    // routes as well.
    ASSERT_EQ(cards.size(), 6u);
    for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i].route, c.routes[i]) << i;
  }
  const std::vector<KpiCard> cards = kpiCards(kHomeEnglish, kpis, QStringLiteral("BDT"), std::nullopt);
  EXPECT_EQ(cards[0].label, QStringLiteral("Revenue"));
  EXPECT_EQ(cards[0].value, QString::fromUtf8("৳1,500.00"));
  // The change is the difference divided by the previous value: (1500 - 1200) / 1200 = 0.25. For
  // the orders below it is (30 - 40) / 40 = -0.25, so a fall is negative and the result is a
  // fraction, not a percentage.
  EXPECT_DOUBLE_EQ(*cards[0].change, 0.25);
  EXPECT_EQ(cards[1].value, QStringLiteral("30"));
  EXPECT_DOUBLE_EQ(*cards[1].change, -0.25);
  EXPECT_EQ(cards[2].change, std::nullopt) << "a previous amount of 0 has no change";
  EXPECT_EQ(cards[3].change, std::nullopt) << "no previous amount";
  EXPECT_EQ(cards[4].label, QStringLiteral("Cash with couriers"));
  EXPECT_EQ(cards[4].change, std::nullopt);
  EXPECT_EQ(cards[5].change, std::nullopt) << "a previous count of 0 has no change";

  EXPECT_TRUE(
      kpiCards(kHomeEnglish, api::AppKpisDto::fromJson(Json::object()), QStringLiteral("BDT"), std::nullopt).empty());
}

TEST(HomeLayout, TheBodyTurnsWideAtAThousandPixels) {
  struct Case {
    int width;
    int columns;
    int cardWidth;
    PairLayout both;
  };
  // The card widths fit a gap of 14 pixels between columns, rounded down: (999 - 14) / 2 gives
  // 492, (1000 - 28) / 3 gives 324 and (1366 - 28) / 3 gives 446. At 999 and 1000 the columns and
  // the pairs change together.
  const Case cases[] = {
      {999, 2, 492, PairLayout::stacked},
      {1000, 3, 324, PairLayout::sideBySide},
      {1366, 3, 446, PairLayout::sideBySide},
      {700, 2, 343, PairLayout::stacked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(kpiColumns(c.width), c.columns);
    EXPECT_EQ(kpiCardWidth(c.width), c.cardWidth);
    EXPECT_EQ(pairLayout(c.width, true, true), c.both);
    // With one half missing the width no longer matters, so these three results are the same on
    // both sides of the limit.
    EXPECT_EQ(pairLayout(c.width, false, true), PairLayout::secondOnly);
    EXPECT_EQ(pairLayout(c.width, true, false), PairLayout::firstOnly);
    EXPECT_EQ(pairLayout(c.width, false, false), PairLayout::none);
  }
}

TEST(HomeAccessCards, ReportsForAnalyticsOrOrdersReadersAndTwoStepWhenBothKindsAreOff) {
  EXPECT_FALSE(canOpenReports(std::nullopt));
  EXPECT_FALSE(canOpenReports(accessWith({"products.read"})));
  EXPECT_TRUE(canOpenReports(accessWith({"orders.read"})));
  EXPECT_TRUE(canOpenReports(accessWith({"analytics.read"})));

  EXPECT_FALSE(twoStepOff(SessionState(SignedOut{})));
  // The e-mail flag is optional, and the cases below treat a missing value like false. A single
  // kind switched on, by app or by e-mail, is enough to make twoStepOff false.
  const auto user = [](bool app, std::optional<bool> email) {
    SignedIn in;
    in.user.id = QStringLiteral("u-1");
    in.user.twoFactorEnabled = app;
    in.user.emailTwoFactorEnabled = email;
    return SessionState(in);
  };
  EXPECT_TRUE(twoStepOff(user(false, std::nullopt)));
  EXPECT_TRUE(twoStepOff(user(false, false)));
  EXPECT_FALSE(twoStepOff(user(true, std::nullopt)));
  EXPECT_FALSE(twoStepOff(user(false, true)));
}

TEST(HomeViewState, ShownBusyAndStaleFromTheStreamAndTheLastValueShown) {
  // The three values carry different saving times, 1, 2 and 3 microseconds, so the savedAt of the
  // shown value tells which one was picked.
  const HomeValue cached{test::homeDto(30), Instant::fromUtcMicros(1), false};
  const HomeValue fresh{test::homeDto(30), Instant::fromUtcMicros(2), true};
  const HomeValue otherPeriod{test::homeDto(7), Instant::fromUtcMicros(3), true};
  const auto failure = std::make_exception_ptr(std::runtime_error("offline"));
  using V = AsyncValue<HomeValue>;
  struct Case {
    const char* name;
    V stream;
    std::optional<HomeValue> last;
    std::optional<Instant> shownAt;
    bool busy;
    bool stale;
    bool error;
  };
  // A cached copy counts as busy even when the stream is not loading, since the fetch is still to
  // come; it turns stale only when that fetch fails. The last value shown stands in while a new
  // period loads, but not after a failure with no data, where the error is given and nothing is
  // shown.
  const Case cases[] = {
      {"first load", V::loading(), std::nullopt, std::nullopt, true, false, false},
      {"a new period keeps the old figures while it loads", V::loading(), otherPeriod, otherPeriod.savedAt, true, false,
       false},
      {"the cached copy, fetch still out", V::data(cached), std::nullopt, cached.savedAt, true, false, false},
      {"the fresh copy", V::data(fresh), cached, fresh.savedAt, false, false, false},
      {"a reload keeps the figures", V::data(fresh).toLoading(), std::nullopt, fresh.savedAt, true, false, false},
      {"the fetch failed after the cached copy", V::data(cached).toError(failure), std::nullopt, cached.savedAt, false,
       true, false},
      {"the fetch failed with nothing to show", V::failure(failure), otherPeriod, std::nullopt, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HomeViewState view = homeViewState(c.stream, c.last);
    // Presence has to match before the time is compared, because the expected time is read from an
    // optional that may be empty.
    ASSERT_EQ(view.shown.has_value(), c.shownAt.has_value());
    if (view.shown) {
      EXPECT_EQ(view.shown->savedAt, *c.shownAt);
    }
    EXPECT_EQ(view.busy, c.busy);
    EXPECT_EQ(view.stale, c.stale);
    EXPECT_EQ(view.error != nullptr, c.error);
  }
}

}  // namespace
}  // namespace ivrelt
