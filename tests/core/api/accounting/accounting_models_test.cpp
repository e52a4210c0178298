// Accounting models: every answer round-trips, money stays the text it came as, requests write
// only what they send, and failures name the model and key.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "core/api/courier_dues.h"
#include "core/api/generated/models/accounting.h"
#include "fixtures.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

// Checks the accounting models on JSON alone, without a client or service. Tests start from a
// complete fixture, change or drop one key in a copy, and then read it, write it back or expect a
// failure. Reading keeps amounts as text, while writing a request turns a typed amount into a JSON
// number. The last two tests cover the arithmetic on top of the models: decimal sums of courier
// dues and whole counts that stop at the limits of int.
Json changed(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}
// Takes its JSON by value, so the caller's fixture stays whole, and calls can be nested to drop
// several keys.
Json dropped(Json j, const char* key) {
  j.erase(key);
  return j;
}

// The full fixture shows that no key is lost on the way through the model; the copies with keys
// dropped show that an absent optional stays absent and is not written back as null or as a
// default.
TEST(AccountingModels, EveryAnswerRoundTripsWholeAndBare) {
  test::expectRoundTrip<AccountingOverviewDto>(test::overviewJson());
  test::expectRoundTrip<AccountingOverviewDto>(dropped(dropped(test::overviewJson(), "booksCheck"), "booksUpdatedAt"));
  test::expectRoundTrip<BooksCheckDto>(test::overviewJson()["booksCheck"]);
  test::expectRoundTrip<MonthlyProfitDto>(test::overviewJson()["months"][0]);
  test::expectRoundTrip<MoneyPositionDto>(test::overviewJson()["money"][0]);
  test::expectRoundTrip<AccountingSetupDto>(test::setupJson());
  // The smallest set-up answer, for books that are off: it has no back-fill and only the keys
  // given here.
  test::expectRoundTrip<AccountingSetupDto>(Json::parse(R"({"status": "OFF", "fiscalYearStartMonth": 1,
      "wouldStartOn": "2025-01-01"})"));
  test::expectRoundTrip<BackfillProgressDto>(test::setupJson()["backfill"]);
  test::expectRoundTrip<MoneyAccountDto>(test::moneyAccountJson());
  test::expectRoundTrip<MoneyAccountDto>(dropped(dropped(test::moneyAccountJson(), "bankName"), "accountLast4"));
  test::expectRoundTrip<MoneyTransferDto>(test::transferJson());
  test::expectRoundTrip<CourierCashDto>(test::courierCashJson());
  test::expectRoundTrip<CourierParcelDto>(test::courierCashJson()["unsettled"][0]);
  test::expectRoundTrip<CourierSettlementDto>(test::settlementJson());
  test::expectRoundTrip<AgingDto>(test::agingJson());
  // A balance may come without a party id, so the row has to read and write without one.
  test::expectRoundTrip<PartyBalanceDto>(dropped(test::agingJson()["rows"][0], "partyId"));
  test::expectRoundTrip<VatSummaryDto>(test::vatJson());
  test::expectRoundTrip<VatSummaryDto>(dropped(test::vatJson(), "bin"));
  test::expectRoundTrip<VatRateDto>(test::vatJson()["byRate"][0]);
  test::expectRoundTrip<AccountsProfitAndLossDto>(test::profitAndLossJson());
  test::expectRoundTrip<AccountsProfitAndLossDto>(
      Json{{"from", "2025-02-01"}, {"to", "2025-02-28"}, {"current", test::figuresJson()}});
  test::expectRoundTrip<AccountsProfitAndLossFiguresDto>(dropped(test::figuresJson(), "grossMargin"));
  test::expectRoundTrip<ReportLineDto>(test::balanceSheetJson()["assets"][0]);
  test::expectRoundTrip<BalanceSheetDto>(test::balanceSheetJson());
  test::expectRoundTrip<ReportJobDto>(test::reportJobJson());
  Json bareJob = test::reportJobJson();
  // These seven keys are the ones a job may lack. The creation and expiry times are left in place,
  // as a job without a creation time or with a null expiry does not read.
  for (const char* key : {"from", "to", "asOf", "error", "pages", "byteSize", "finishedAt"}) bareJob.erase(key);
  test::expectRoundTrip<ReportJobDto>(bareJob);
}

TEST(AccountingModels, MoneyIsTheTextAsSent) {
  const auto line = ReportLineDto::fromJson(Json::parse(R"({"accountId": "a", "code": "1", "name": "n",
      "amount": "12.5"})"));
  EXPECT_EQ(line.amount, QStringLiteral("12.5"));
  // 12.5 and 12.50 are the same amount but different texts, so the two lines are unequal. Code
  // that needs to compare amounts by value has to parse them first.
  EXPECT_NE(line, ReportLineDto::fromJson(changed(line.toJson(), "amount", "12.50"))) << "compared as text";
  const auto check = BooksCheckDto::fromJson(test::overviewJson()["booksCheck"]);
  EXPECT_EQ(check.recordedCustomerDues, QStringLiteral("300.5"));
  EXPECT_EQ(check.ledgerSupplierPayables, QStringLiteral("0"));

  const auto overview = AccountingOverviewDto::fromJson(dropped(test::overviewJson(), "booksCheck"));
  EXPECT_FALSE(overview.booksCheck.has_value());
  // An optional that was absent is left out when written, key and all.
  EXPECT_FALSE(overview.toJson().contains("booksCheck"));
  EXPECT_EQ(overview.monthProfit, QStringLiteral("-45.10"));
  // An empty list is a valid answer and reads as an empty vector; it is not treated like a missing
  // or wrongly typed one.
  const auto emptyLists = AccountingOverviewDto::fromJson(
      changed(changed(test::overviewJson(), "money", Json::array()), "months", Json::array()));
  EXPECT_TRUE(emptyLists.money.empty() && emptyLists.months.empty());
}

TEST(AccountingModels, StatusTextsMatchExactlyAndACatchAllNeverWrites) {
  struct Row {
    const char* text;
    bool known;
  };
  // Matching respects case, so "off" and "Active" are unknown although they resemble real states.
  // Such a text does not fail the read; it lands in the catch-all.
  for (const Row& row : {Row{"ACTIVE", true}, Row{"PAUSED", true}, Row{"off", false}, Row{"Active", false}}) {
    SCOPED_TRACE(row.text);
    const auto read = AccountingOverviewDto::fromJson(changed(test::overviewJson(), "status", row.text));
    EXPECT_EQ(!read.status.isUnknown(), row.known);
  }
  AccountingOverviewDto overview = AccountingOverviewDto::fromJson(test::overviewJson());
  // Reading tolerates an unknown status, writing does not: the catch-all has no text of its own,
  // so toJson throws instead of inventing one.
  overview.status = AccountingOverviewDtoStatus::Unknown;
  EXPECT_THROW(overview.toJson(), std::logic_error);

  EXPECT_TRUE(MoneyAccountDto::fromJson(changed(test::moneyAccountJson(), "kind", "bank")).kind.isUnknown());
  EXPECT_EQ(MoneyAccountDto::fromJson(changed(test::moneyAccountJson(), "kind", "MOBILE_WALLET")).kind,
            MoneyAccountDtoKind::mobileWallet);
  // Both spellings fall into the catch-all, so the status texts of a job are matched as strictly
  // as those of the overview.
  for (const char* status : {"Running", "running"}) {
    EXPECT_TRUE(ReportJobDto::fromJson(changed(test::reportJobJson(), "status", status)).status.isUnknown());
  }
  EXPECT_FALSE(MoneyTransferDto::fromJson(dropped(test::transferJson(), "reversedAt")).reversedAt.has_value());
}

TEST(AccountingRequests, WriteOnlyWhatTheySend) {
  // The note is filled although it must not be sent, and the reference is left unset until later
  // in the test.
  CreateSettlementDto payout{.provider = "PATHAO",
                             .intoMoneyAccountId = "ma-2",
                             .settledOn = "2025-03-01",
                             .shipmentIds = {"sh-1"},
                             .netReceived = "1500",
                             .note = "kept, never sent"};
  // The dumped text is compared, so the order of keys and the form of the number count as well as
  // the values: 1500 must appear without quotes or a fraction.
  EXPECT_EQ(payout.toJson().dump(), R"({"provider":"PATHAO","intoMoneyAccountId":"ma-2","settledOn":"2025-03-01",)"
                                    R"("shipmentIds":["sh-1"],"netReceived":1500})");
  // The same object is changed step by step, so the later checks include the earlier changes.
  payout.netReceived = "1500.25";
  payout.reference = "PAY-1";
  EXPECT_EQ(payout.toJson()["netReceived"].dump(), "1500.25");
  EXPECT_EQ(payout.toJson()["reference"], "PAY-1");
  // A comma is not accepted as part of a number, and toJson throws instead of sending 15 or 1500.
  payout.netReceived = "15,00";
  EXPECT_THROW(payout.toJson(), std::invalid_argument) << "a typed amount that is no number never goes out";

  struct Row {
    const char* name;
    ReportJobInputDto job;
    const char* json;
  };
  // Each kind of report picks the fields it sends. The last row sets compare to false and fills
  // two further fields, yet only report and asOf come out.
  const Row rows[] = {
      {"profit and loss",
       {.report = ReportJobInputDtoReport::profitAndLoss, .from = "2025-02-01", .to = "2025-02-28"},
       R"({"report":"profit-and-loss","from":"2025-02-01","to":"2025-02-28"})"},
      {"trial balance",
       {.report = ReportJobInputDtoReport::trialBalance, .asOf = "2025-03-01"},
       R"({"report":"trial-balance","asOf":"2025-03-01"})"},
      {"receivables, the fields no caller sets left out",
       {.report = ReportJobInputDtoReport::receivables,
        .asOf = "2025-03-01",
        .moneyAccountId = "ma-1",
        .compare = false,
        .notifyUserIds = std::vector<QString>{"u-1"}},
       R"({"report":"receivables","asOf":"2025-03-01"})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.job.toJson().dump(), row.json);
  }
  // Pins the number of report kinds, so adding one fails here as a reminder to decide which fields
  // it sends.
  EXPECT_EQ(ReportJobInputDtoReport::valuesDefined().size(), 6u);
}

TEST(AccountingModels, ReadFailuresNameTheModelAndKey) {
  // A row gives a label, the damage done to the fixture, and the model and key the failure must
  // name. The model is the innermost one that holds the key: a bad balance inside money names
  // MoneyPositionDto, not the overview around it.
  test::expectSpoiledReadFailures<AccountingOverviewDto>(
      test::overviewJson(),
      {
          {"a total as a number", [](Json& j) { j["cashTotal"] = 1250.0; }, "AccountingOverviewDto", "cashTotal"},
          {"a position's balance as a number", [](Json& j) { j["money"][0]["balance"] = 5; }, "MoneyPositionDto",
           "balance"},
          {"a month without its profit", [](Json& j) { j["months"][0].erase("profit"); }, "MonthlyProfitDto", "profit"},
          {"a books check whose flag is text", [](Json& j) { j["booksCheck"]["matches"] = "no"; }, "BooksCheckDto",
           "matches"},
          {"money that is not a list", [](Json& j) { j["money"] = Json::object(); }, "AccountingOverviewDto", "money"},
          {"an update time that is no date", [](Json& j) { j["booksUpdatedAt"] = "today"; }, "AccountingOverviewDto",
           "booksUpdatedAt"},
      });
  // The text "7" is not converted to the month 7; a number has to arrive as a number.
  test::expectSpoiledReadFailures<AccountingSetupDto>(
      test::setupJson(), {
                             {"a month as text", [](Json& j) { j["fiscalYearStartMonth"] = "7"; }, "AccountingSetupDto",
                              "fiscalYearStartMonth"},
                             {"a back-fill without its queue time", [](Json& j) { j["backfill"].erase("queuedAt"); },
                              "BackfillProgressDto", "queuedAt"},
                         });
  // A field wrong inside a parcel names the parcel's model. A parcel that is not an object at all
  // has no fields to blame, so the failure names the list that holds it.
  test::expectSpoiledReadFailures<CourierCashDto>(
      test::courierCashJson(),
      {
          {"a parcel's due as a number", [](Json& j) { j["unsettled"][0]["due"] = 540; }, "CourierParcelDto", "due"},
          {"a parcel that is text", [](Json& j) { j["unsettled"][1] = "sh-2"; }, "CourierCashDto", "unsettled"},
          {"no parcel count", [](Json& j) { j.erase("parcels"); }, "CourierCashDto", "parcels"},
      });
  // Even a zero has to come as text where an amount is expected, so the number 0 in a bucket fails
  // the read.
  test::expectSpoiledReadFailures<AgingDto>(
      test::agingJson(),
      {
          {"a bucket as a number", [](Json& j) { j["rows"][0]["d61"] = 0; }, "PartyBalanceDto", "d61"},
          {"rows missing", [](Json& j) { j.erase("rows"); }, "AgingDto", "rows"},
      });
  test::expectSpoiledReadFailures<AccountsProfitAndLossDto>(
      test::profitAndLossJson(),
      {
          {"figures without expenses", [](Json& j) { j["current"].erase("expenses"); },
           "AccountsProfitAndLossFiguresDto", "expenses"},
          {"a line amount as the number 12.5", [](Json& j) { j["current"]["expenses"][0]["amount"] = 12.5; },
           "ReportLineDto", "amount"},
          {"an update time that is no date", [](Json& j) { j["booksUpdatedAt"] = "x"; }, "AccountsProfitAndLossDto",
           "booksUpdatedAt"},
      });
  // A null is not the same as a usable value: the expiry key is present here and the read still
  // fails. The page count may be absent, but when it is there it must be a number.
  test::expectSpoiledReadFailures<ReportJobDto>(
      test::reportJobJson(),
      {
          {"no creation time", [](Json& j) { j.erase("createdAt"); }, "ReportJobDto", "createdAt"},
          {"a null expiry", [](Json& j) { j["expiresAt"] = nullptr; }, "ReportJobDto", "expiresAt"},
          {"pages as text", [](Json& j) { j["pages"] = "3"; }, "ReportJobDto", "pages"},
      });
  // An empty object is not taken for an empty list, and a difference of zero is still refused when
  // it comes as a number.
  test::expectSpoiledReadFailures<BalanceSheetDto>(
      test::balanceSheetJson(),
      {
          {"equity that is an object", [](Json& j) { j["equity"] = Json::object(); }, "BalanceSheetDto", "equity"},
          {"the difference as a number", [](Json& j) { j["difference"] = 0; }, "BalanceSheetDto", "difference"},
      });
}

TEST(CourierDues, AreSummedAsDecimals) {
  const auto cash = CourierCashDto::fromJson(test::courierCashJson());
  EXPECT_EQ(sumOfDues(cash.unsettled), Decimal::parse("980.00"));
  // The sum of no dues is a present zero, which callers can tell from the empty result given for
  // an unreadable due.
  EXPECT_EQ(sumOfDues({}), Decimal());

  // A copy of a real parcel, so only the due differs between the entries built from it.
  auto parcel = cash.unsettled[0];
  std::vector<CourierParcelDto> tenths;
  for (const char* due : {"0.1", "0.2"}) {
    parcel.due = QString::fromLatin1(due);
    tenths.push_back(parcel);
  }
  // Added as doubles, 0.1 and 0.2 give 0.30000000000000004, which would not equal 0.3.
  EXPECT_EQ(sumOfDues(tenths), Decimal::parse("0.3")) << "no binary fraction creeps in";
  parcel.due = QStringLiteral("a lot");
  // The two good dues stay in the list, so the check shows that one bad text voids the whole sum
  // and is not counted as zero.
  tenths.push_back(parcel);
  EXPECT_FALSE(sumOfDues(tenths).has_value()) << "a due that is no amount gives no sum";
}

TEST(WholeCounts, SaturateInsteadOfOverflowing) {
  struct Row {
    const char* name;
    Json json;
    int whole;
  };
  // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, where rounding down would
  // give -3. Values past either end of int stop at that end. The unsigned row is too large for a
  // signed 64-bit integer, so a plain cast could turn it negative and end at the wrong limit.
  const Row rows[] = {
      {"integer", 12, 12},
      {"a real that is whole", 12.0, 12},
      {"a fraction drops toward zero", 2.9, 2},
      {"a negative fraction too", -2.9, -2},
      {"beyond the int range", 1e12, std::numeric_limits<int>::max()},
      {"below it", -1e12, std::numeric_limits<int>::min()},
      {"a large integer", std::int64_t{5'000'000'000}, std::numeric_limits<int>::max()},
      {"beyond int64", 1e300, std::numeric_limits<int>::max()},
      {"an unsigned beyond int64", std::uint64_t{18'000'000'000'000'000'000u}, std::numeric_limits<int>::max()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(JsonNumber::fromJson(row.json)->toInt(), row.whole);
  }
  // The same conversion reached through a model: the parcel keeps its age as a JsonNumber, and the
  // caller asks for the int.
  const auto parcel = CourierParcelDto::fromJson(test::courierCashJson()["unsettled"][1]);
  EXPECT_EQ(parcel.ageDays.toInt(), 1);
}

}  // namespace
}  // namespace ivrelt::api
