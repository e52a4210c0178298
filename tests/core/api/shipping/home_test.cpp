// The home dashboard: its one endpoint and the stored copy that must read back equal.
#include <gtest/gtest.h>

#include <functional>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/home.h"
#include "core/api/orders/order_fixtures.h"
#include "support/endpoint_table.h"
#include "support/read_failure.h"
#include "support/round_trip.h"
#include "support/scoped_time_zone.h"

namespace ivrelt::api {
namespace {

// Every optional value present; a status and enumeration values that no screen knows.
Json fullHomeJson() {
  // The tests below pick entries by index, so their order matters: byStatus[1] holds the unknown
  // status, series[0] the day without a zone, and topProducts[1] the line without a productId.
  // Changing or reordering an entry here breaks those checks.
  Json home = Json::parse(R"({
    "period": {"from": "2026-02-01T18:00:00.000Z", "to": "2026-03-02T17:59:59.999Z", "days": 30},
    "currency": "BDT",
    "attention": {"pendingOrders": 4, "heldForFraud": 0, "lowStock": 7, "outOfStock": 1, "pendingPayments": 2,
                  "failedShipments": 1, "unansweredReviews": 3, "unreadNotifications": 12, "urgentNotifications": 2.5},
    "kpis": {"revenue": {"value": "125000.50", "previous": "98000.00"}, "orders": {"value": 120, "previous": 0},
             "averageOrder": {"value": "1041.67", "previous": "980"}, "moneyIn": {"value": "50000.00"},
             "cashWithCouriers": "12500.00", "newCustomers": {"value": 1.5}},
    "series": [{"date": "2026-03-01T00:00:00.000", "count": 5, "revenue": "5000.00"},
               {"date": "2026-03-02T18:00:00.000Z", "count": 0.5, "revenue": "0"}],
    "byStatus": [{"status": "PENDING", "count": 4}, {"status": "ON_HOLD_FOR_REVIEW", "count": 2}],
    "topProducts": [{"productId": "p/1", "name": "T-shirt", "units": 40, "revenue": "16000.00"},
                    {"name": "Custom line", "units": 1, "revenue": "10.00"}],
    "unavailable": ["fraud", "somethingNew"]})");
  home["recentOrders"] = Json::array({testing::minimalRowJson(), testing::fullRowJson()});
  // Keys in the order the writer writes them.
  const Json unavailable = home["unavailable"];
  // Json keeps keys in insertion order, and assigning to an existing key leaves it where it is.
  // Erasing first makes the next assignment append the list after recentOrders. The copy above has
  // to be taken before the erase, which destroys the value.
  home.erase("unavailable");
  home["unavailable"] = unavailable;
  return home;
}

// The blocks and lists are present but empty, which still reads. Leaving out period itself would
// fail, as the failure table shows. The period is one whole day at UTC+6: 18:00Z on 1 March is
// midnight on 2 March there, and 17:59:59.999Z is that day's last millisecond.
Json emptyHomeJson() {
  return Json::parse(R"({"period": {"from": "2026-03-01T18:00:00.000Z", "to": "2026-03-02T17:59:59.999Z",
    "days": 1}, "currency": "BDT", "attention": {}, "kpis": {}, "series": [], "byStatus": [], "topProducts": [],
    "recentOrders": [], "unavailable": []})");
}

TEST(StoredHome, ReadsBackEqualFullOrEmpty) {
  {
    SCOPED_TRACE("every key, unknown values included");
    const Json full = fullHomeJson();
    test::expectRoundTrip<AppHomeDto>(full);
    const auto read = AppHomeDto::fromJson(full);
    EXPECT_TRUE(read.byStatus[1].status.isUnknown());
    EXPECT_TRUE(read.series[0].date.isLocal()) << "a day without a zone stays a civil day";
    EXPECT_FALSE(read.topProducts[1].productId.has_value());
  }
  {
    SCOPED_TRACE("nothing reported");
    test::expectRoundTrip<AppHomeDto>(emptyHomeJson());
    const auto read = AppHomeDto::fromJson(emptyHomeJson());
    EXPECT_EQ(read.attention, AppAttentionDto{}) << "an absent count is not 0";
    // This second comparison is needed beside the first: if the counts were plain numbers starting
    // at 0, the first would still pass, while this one would fail.
    EXPECT_NE(read.attention, AppAttentionDto{.pendingOrders = 0});
  }
}

TEST(StoredHome, ADayWithoutATimeIsStoredAsMidnightAndReadsBackEqual) {
  // Fixing the zone makes the result independent of the machine. Dhaka is six hours ahead of UTC,
  // so a day converted through UTC would be stored as 2026-02-28T18:00:00.000Z, a different date
  // from the one expected below.
  const test::ScopedTimeZone zone("Asia/Dhaka");
  const Json day = Json::parse(R"({"date": "2026-03-01", "count": 3, "revenue": "300.00"})");
  const auto read = DailyOrdersDto::fromJson(day);
  const Json stored = read.toJson();
  EXPECT_EQ(stored["date"], "2026-03-01T00:00:00.000");
  EXPECT_EQ(DailyOrdersDto::fromJson(stored), read);
}

TEST(StoredHome, OnlyTheFiguresPresentAreWritten) {
  // The omission has to work at both levels: AppKpisDto leaves out the other figures, and the
  // nested orders figure leaves out its missing previous value.
  const AppKpisDto kpis{.orders = AppCountKpiDto{.value = 3}};
  EXPECT_EQ(kpis.toJson().dump(), R"({"orders":{"value":3}})");
  // A zero amount counts as present and keeps its two decimals, since money travels as text.
  const auto read = AppKpisDto::fromJson(Json::parse(R"({"cashWithCouriers": "0.00"})"));
  EXPECT_EQ(read.toJson().dump(), R"({"cashWithCouriers":"0.00"})");
}

TEST(StoredHome, AReadFailureAnywhereNamesTheInnermostModelAndKey) {
  // Each call builds a fresh full answer and applies one change, so a case cannot disturb the next
  // and the named key can be the sole cause of the failure.
  auto broken = [](std::function<void(Json&)> change) {
    Json j = fullHomeJson();
    change(j);
    return j;
  };
  struct Case {
    const char* name;
    Json answer;
    const char* model;
    const char* key;
  };
  // A missing key or bad value inside an entry is reported by that entry's model, as with
  // DailyOrdersDto.revenue. An entry that is not an object at all has no model of its own to
  // blame, so the outer one is named with the list's key: AppHomeDto.topProducts.
  const Case cases[] = {
      {"no period", broken([](Json& j) { j.erase("period"); }), "AppHomeDto", "period"},
      {"no unavailable list", broken([](Json& j) { j.erase("unavailable"); }), "AppHomeDto", "unavailable"},
      {"period end that is no time", broken([](Json& j) { j["period"]["to"] = "soon"; }), "AppHomePeriodDto", "to"},
      {"count as text", broken([](Json& j) { j["attention"]["lowStock"] = "7"; }), "AppAttentionDto", "lowStock"},
      {"money figure as a number", broken([](Json& j) { j["kpis"]["revenue"]["value"] = 125000.5; }), "AppMoneyKpiDto",
       "value"},
      {"a day without revenue", broken([](Json& j) { j["series"][1].erase("revenue"); }), "DailyOrdersDto", "revenue"},
      {"a best seller that is not an object", broken([](Json& j) { j["topProducts"][0] = "T-shirt"; }), "AppHomeDto",
       "topProducts"},
      {"a status count without its count", broken([](Json& j) { j["byStatus"][0].erase("count"); }),
       "OrderStatusCountDto", "count"},
      {"a recent order without its number", broken([](Json& j) { j["recentOrders"][0].erase("orderNumber"); }),
       "AppOrderRowDto", "orderNumber"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text is the model and key joined by a dot, for example
    // "AppAttentionDto.lowStock" for the count sent as text.
    EXPECT_EQ(test::readFailure([&] { AppHomeDto::fromJson(c.answer); }), std::string(c.model) + "." + c.key);
  }
}

class HomeEndpointTest : public test::EndpointTableTest<AppClient> {};

TEST_F(HomeEndpointTest, AsksForThePeriodInDays) {
  // Columns run: case name, call, method, path, query, request body, answer. The empty text before
  // the answer says that these GET requests carry no body.
  runTable({
      {"today", [](AppClient& c) { return test::drop(c.appHomeGet(1)); }, "GET", "/api/v1/app/home", "days=1", "",
       emptyHomeJson()},
      {"thirty days", [](AppClient& c) { return test::drop(c.appHomeGet(30)); }, "GET", "/api/v1/app/home", "days=30",
       "", fullHomeJson()},
  });
}

}  // namespace
}  // namespace ivrelt::api
