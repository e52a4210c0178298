// Analytics models: the fraud report with its upper-case keys, order statistics and sources, the
// overview, and the fraud window that is only ever sent.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/api/generated/models/analytics.h"
#include "fixtures.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

// Takes the object by value, so the caller's fixture stays as it was and calls can be nested, each
// one working on the result of the inner one. A key that exists is overwritten and a missing one
// is added.
Json setKey(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}

TEST(AnalyticsModels, EveryAnswerRoundTrips) {
  // The parts below are read with [] on a const value, which can't insert a key. A key or first
  // element dropped from the fixture therefore breaks the lookup here before any model is tested.
  const Json fraud = test::fraudJson();
  test::expectRoundTrip<FraudAnalyticsDto>(fraud);
  test::expectRoundTrip<FraudCountsDto>(fraud["counts"]);
  test::expectRoundTrip<FraudSeriesPointDto>(fraud["series"][0]);
  test::expectRoundTrip<FraudReasonCountDto>(fraud["reasons"][0]);
  test::expectRoundTrip<FraudOutcomeDto>(fraud["outcomes"][0]);
  test::expectRoundTrip<FraudRuleHitCountDto>(fraud["ruleHits"][0]);
  // The fixture's rule hit has a name; this one leaves it out, so both states of the optional key
  // are covered.
  test::expectRoundTrip<FraudRuleHitCountDto>(Json{{"ruleId", "r-9"}, {"count", 1}});
  // Empties all four lists. The innermost call runs first, but the keys differ, so the order
  // doesn't matter. An empty list has to come back as [] and not vanish.
  test::expectRoundTrip<FraudAnalyticsDto>(setKey(
      setKey(setKey(setKey(fraud, "series", Json::array()), "reasons", Json::array()), "outcomes", Json::array()),
      "ruleHits", Json::array()));

  const Json stats = test::orderStatsJson();
  test::expectRoundTrip<OrderStatsDto>(stats);
  test::expectRoundTrip<RevenueByCurrencyDto>(stats["revenueByCurrency"][0]);
  test::expectRoundTrip<OrderSourceDto>(test::orderSourceJson());
  // A period without orders: counts are 0, money is still the text "0.00", and the three lists are
  // empty but present.
  test::expectRoundTrip<OrderStatsDto>(Json::parse(R"({"from": "2024-05-31T18:00:00.000Z",
      "to": "2024-06-30T18:00:00.000Z", "count": 0, "revenue": "0.00", "averageOrderValue": "0.00", "currency": "BDT",
      "revenueByCurrency": [], "byStatus": [], "pending": 0, "cancelled": 0, "unpaid": 0, "series": []})"));

  const Json overview = test::reportsOverviewJson();
  test::expectRoundTrip<ReportsOverviewDto>(overview);
  test::expectRoundTrip<ProfitAndLossDto>(overview["pnl"]);
  test::expectRoundTrip<ReportsPreviousDto>(overview["previous"]);
  test::expectRoundTrip<ReportsOrderCountsDto>(overview["orderCounts"]);
  test::expectRoundTrip<ReportsSeriesPointDto>(overview["series"][0]);
  test::expectRoundTrip<ReportsProductDto>(overview["products"][0]);
  // Only the three required keys. The fixture's product also has productId, costOfGoods,
  // grossProfit and grossMargin, so leaving them out must not add them on writing.
  test::expectRoundTrip<ReportsProductDto>(Json{{"name", "Tea"}, {"units", 1}, {"netSales", "300.00"}});
  test::expectRoundTrip<ReportsCustomersDto>(overview["customers"]);
  // The top customer inside the fixture has customerId and name; here both are absent.
  test::expectRoundTrip<ReportsCustomerDto>(Json{{"phone", "01700000000"}, {"orders", 1}, {"spend", "10.00"}});
}

TEST(AnalyticsModels, CountsCompareByValueAndMoneyByText) {
  Json whole = test::fraudJson();
  // The fixture holds FRAUD as 2.0, a floating-point number, and this stores the integer 2. The
  // two must still compare equal after reading.
  whole["counts"]["FRAUD"] = 2;
  EXPECT_EQ(FraudAnalyticsDto::fromJson(whole), FraudAnalyticsDto::fromJson(test::fraudJson())) << "2.0 equals 2";
  // The fixture's count is 42; the replacement 12.0 has to equal the integer 12 and convert to it
  // without loss.
  const auto stats = OrderStatsDto::fromJson(setKey(test::orderStatsJson(), "count", 12.0));
  EXPECT_EQ(stats.count, JsonNumber(12));
  EXPECT_EQ(stats.count.toInt(), 12);

  Json pnl = test::reportsOverviewJson()["pnl"];
  const auto covered = ProfitAndLossDto::fromJson(setKey(pnl, "costCoverage", 100));
  EXPECT_EQ(covered, ProfitAndLossDto::fromJson(setKey(pnl, "costCoverage", 100.0)));
  // Coverage is 100 on one side and in `covered`, so only revenue differs: "54000.0" against
  // "54000.00". The amount is the same, yet the texts make the models unequal.
  EXPECT_NE(covered, ProfitAndLossDto::fromJson(setKey(setKey(pnl, "costCoverage", 100), "revenue", "54000.0")));
  // Erased only now because the comparisons above work on copies of the full object. An absent
  // margin reads as no value and is left out on writing, not written as null.
  pnl.erase("grossMargin");
  EXPECT_FALSE(ProfitAndLossDto::fromJson(pnl).grossMargin.has_value());
  EXPECT_FALSE(ProfitAndLossDto::fromJson(pnl).toJson().contains("grossMargin"));

  const FraudCountsDto counts{.real = 1, .review = 2, .fraud = 3};
  // Comparing the dumped text fixes the order of the keys as well as their upper case, which the
  // lower-case field names don't show.
  EXPECT_EQ(counts.toJson().dump(), R"({"REAL":1,"REVIEW":2,"FRAUD":3})");
  // The fixture's classification is "REVIEW". The lower-case "real" matches no value, but reading
  // doesn't throw: it yields the unknown value.
  const auto outcome = FraudOutcomeDto::fromJson(setKey(test::fraudJson()["outcomes"][0], "classification", "real"));
  EXPECT_TRUE(outcome.classification.isUnknown()) << "matched exactly, case included";
  EXPECT_EQ(outcome.classification.toString(), QStringLiteral("FraudOutcomeDtoClassification.$unknown"));
  EXPECT_EQ(FraudOutcomeDtoClassification(FraudOutcomeDtoClassification::review).toString(), QStringLiteral("REVIEW"));
  FraudOutcomeDto unwritable = outcome;
  // A bare Unknown has no JSON form, so writing the whole outcome must throw instead of sending a
  // made-up value.
  unwritable.classification = FraudOutcomeDtoClassification::Unknown;
  EXPECT_THROW(unwritable.toJson(), std::logic_error);
}

TEST(FraudWindow, IsOnlySentAndItsCatchAllNeverGoesOut) {
  // valuesDefined() lists just the values that can be sent, in this order; values() also has the
  // catch-all, at its end.
  EXPECT_EQ(Days::valuesDefined(), (std::vector<Days>{Days::value7, Days::value30, Days::value90, Days::value180}));
  EXPECT_EQ(Days::values().back(), Days::Unknown);
  struct Row {
    Days days;
    const char* json;
  };
  for (const Row& row :
       {Row{Days::value7, "7"}, Row{Days::value30, "30"}, Row{Days::value90, "90"}, Row{Days::value180, "180"}}) {
    SCOPED_TRACE(row.json);
    // The dump is 7 and not "7" in quotes, so the window goes out as a JSON number, while
    // toString() gives the same digits as text.
    EXPECT_EQ(row.days.toJson().dump(), row.json);
    EXPECT_EQ(row.days.toString(), QString::fromLatin1(row.json));
  }
  EXPECT_EQ(Days(Days::Unknown).toString(), QStringLiteral("Days.$unknown"));
  // Written as try and catch, not EXPECT_THROW, because the message is checked too. FAIL() catches
  // the case where nothing is thrown.
  try {
    Days().toJson();
    FAIL();
  } catch (const std::logic_error& e) {
    // rfind with position 0 can only match at the start, so this is a prefix check and the rest of
    // the message may vary.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot convert enum value with null JSON representation", 0), 0u);
  }
}

TEST(AnalyticsModels, ReadFailuresNameTheModelAndKey) {
  // Each row gives a label, the change, and the model and key the failure must name. The model is
  // the innermost one that can't be read, not the one the reading began with. The rows need an
  // unspoiled fixture each: after the first change, the second row would already fail at REAL.
  test::expectSpoiledReadFailures<FraudAnalyticsDto>(
      test::fraudJson(),
      {
          {"counts in lower case",
           [](Json& j) {
             // All three upper-case keys are missing now; the failure names REAL, the first of
             // them.
             j["counts"] = Json{{"real", 1}, {"review", 0}, {"fraud", 0}};
           },
           "FraudCountsDto", "REAL"},
          {"a review count as text", [](Json& j) { j["counts"]["REVIEW"] = "8"; }, "FraudCountsDto", "REVIEW"},
          {"a series point without its date", [](Json& j) { j["series"][0].erase("date"); }, "FraudSeriesPointDto",
           "date"},
          {"a reason count as text", [](Json& j) { j["reasons"][0]["count"] = "5"; }, "FraudReasonCountDto", "count"},
          {"an outcome without its value", [](Json& j) { j["outcomes"][0].erase("value"); }, "FraudOutcomeDto",
           "value"},
          {"an outcome value as a number", [](Json& j) { j["outcomes"][0]["value"] = 9200; }, "FraudOutcomeDto",
           "value"},
          {"no rule hits", [](Json& j) { j.erase("ruleHits"); }, "FraudAnalyticsDto", "ruleHits"},
      });
  // Money must be text, so 52000 is refused where "52000.00" is read.
  test::expectSpoiledReadFailures<OrderStatsDto>(
      test::orderStatsJson(),
      {
          {"revenue as a number", [](Json& j) { j["revenue"] = 52000; }, "OrderStatsDto", "revenue"},
          {"a currency's revenue without orders", [](Json& j) { j["revenueByCurrency"][0].erase("orders"); },
           "RevenueByCurrencyDto", "orders"},
          {"a status count without its count", [](Json& j) { j["byStatus"][0].erase("count"); }, "OrderStatusCountDto",
           "count"},
          {"a day's revenue as a number", [](Json& j) { j["series"][0]["revenue"] = 2400; }, "DailyOrdersDto",
           "revenue"},
      });
  test::expectSpoiledReadFailures<OrderSourceDto>(
      test::orderSourceJson(),
      {{"no first-touch orders", [](Json& j) { j.erase("firstTouchOrders"); }, "OrderSourceDto", "firstTouchOrders"}});
  // An optional key is still checked when present: grossMargin may be absent, but the text "41.2"
  // fails. A null list is refused at the parent, since there is no element to blame.
  test::expectSpoiledReadFailures<ReportsOverviewDto>(
      test::reportsOverviewJson(),
      {
          {"a margin as text", [](Json& j) { j["pnl"]["grossMargin"] = "41.2"; }, "ProfitAndLossDto", "grossMargin"},
          {"a series point without its date", [](Json& j) { j["series"][0].erase("date"); }, "ReportsSeriesPointDto",
           "date"},
          {"units as text", [](Json& j) { j["products"][0]["units"] = "30"; }, "ReportsProductDto", "units"},
          {"a top customer without a phone", [](Json& j) { j["customers"]["top"][0].erase("phone"); },
           "ReportsCustomerDto", "phone"},
          {"no previous period", [](Json& j) { j.erase("previous"); }, "ReportsOverviewDto", "previous"},
          {"products missing", [](Json& j) { j["products"] = nullptr; }, "ReportsOverviewDto", "products"},
      });
}

}  // namespace
}  // namespace ivrelt::api
