// Ledger, expense, shop report, barcode and online listing answers: every model reads and
// writes back the same bytes with only its required keys and with every key, a missing or
// mistyped key fails naming the innermost model and key (the upper-case key where the JSON key
// differs from the field), unlisted kinds read without failing, and request forms read from a
// map never send a catch-all.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "back_office_fixtures.h"
#include "core/api/generated/models/barcodes.h"
#include "core/api/generated/models/expenses.h"
#include "core/api/generated/models/ledgers.h"
#include "core/api/generated/models/online_listing.h"
#include "core/api/generated/models/shop_reports.h"
#include "core/format/page_count.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using namespace ivrelt::api::testing;

using test::expectRoundTrip;

// One row of the round-trip table. The model type is hidden behind a std::function, so instances
// of the expectRoundTrip template for different models can sit in one array and run in one loop.
struct BackOfficeRoundTrip {
  const char* name;
  std::function<void(const Json&)> roundTrip;
  // Handed to roundTrip as the JSON to read, so it has to fit the model that function was
  // instantiated for; the compiler cannot check the pairing.
  Json fixture;
};

TEST(BackOfficeModels, EveryAnswerWritesBackTheBytesItWasReadFrom) {
  // Several models appear twice, with the required keys and in full, because an optional key can
  // go wrong in two ways: lost when it was sent, or written when it was absent. The rows that
  // empty a list through with() check that [] comes back as [] and is not left out.
  const BackOfficeRoundTrip cases[] = {
      {"statement of no lines", expectRoundTrip<PartyLedgerDto>, partyLedgerJson()},
      {"statement in full, with drift", expectRoundTrip<PartyLedgerDto>, partyLedgerFullJson()},
      {"party in full", expectRoundTrip<LedgerPartyDto>, ledgerPartyFullJson()},
      {"line, required keys", expectRoundTrip<LedgerLineDto>, ledgerLineJson()},
      {"line in full", expectRoundTrip<LedgerLineDto>, ledgerLineFullJson()},
      {"customers report", expectRoundTrip<CustomerSummaryDto>, customerSummaryJson()},
      {"suppliers report", expectRoundTrip<SupplierSummaryDto>, supplierSummaryJson()},
      {"aging report", expectRoundTrip<PartyAgingDto>, partyAgingJson()},
      {"cash report", expectRoundTrip<PartyCashFlowDto>, partyCashFlowJson()},
      {"cash report of no days", expectRoundTrip<PartyCashFlowDto>,
       with(with(partyCashFlowJson(), "days", Json::array()), "methods", Json::array())},
      {"expense, required keys", expectRoundTrip<ExpenseDto>, expenseJson()},
      {"expense in full", expectRoundTrip<ExpenseDto>, expenseFullJson()},
      {"expense page", expectRoundTrip<ExpensePageDto>, expensePageJson()},
      {"category", expectRoundTrip<ExpenseCategoryDto>, expenseCategoryJson()},
      {"overview of a quiet day", expectRoundTrip<ShopOverviewDto>, overviewJson()},
      {"overview in full", expectRoundTrip<ShopOverviewDto>, overviewFullJson()},
      {"stock row, the six required keys", expectRoundTrip<StockRowDto>, stockRowJson()},
      {"stock report", expectRoundTrip<StockReportDto>, stockReportJson()},
      {"stock report with nothing to reorder or not selling", expectRoundTrip<StockReportDto>,
       with(with(stockReportJson(), "reorder", Json::array()), "deadStock", Json::array())},
      {"stock-age report", expectRoundTrip<LotsReportDto>, lotsReportJson()},
      {"stock-age report with nothing old or uncosted", expectRoundTrip<LotsReportDto>,
       with(with(lotsReportJson(), "oldest", Json::array()), "uncosted", Json::array())},
      {"barcode row, the five required keys", expectRoundTrip<BarcodeRowDto>, barcodeRowJson()},
      {"barcode page", expectRoundTrip<BarcodePageDto>, barcodePageJson()},
      {"barcodes made", expectRoundTrip<GeneratedCountDto>, Json{{"generated", 17}}},
      {"label, required keys", expectRoundTrip<LabelDto>, labelJson()},
      {"label in full", expectRoundTrip<LabelDto>, labelFullJson()},
      {"online page", expectRoundTrip<OnlinePageDto>, onlinePageJson()},
      {"online counts under their upper-case keys", expectRoundTrip<OnlineCountsDto>, onlineCountsJson()},
      {"bulk answer", expectRoundTrip<UpdatedCountDto>, Json{{"updated", 3}}},
  };
  for (const auto& c : cases) {
    // The rows share one call site, so without the trace a failure would not say which model or
    // fixture it came from.
    SCOPED_TRACE(c.name);
    c.roundTrip(c.fixture);
  }
}

TEST(BackOfficeModels, AStatementFailsWholeNamingTheInnermostModelAndKey) {
  // The full statement is needed because drift, link and remark can be absent, and a row cannot
  // spoil what is not there. Each row expects an unspoiled fixture: the first removes stats, a
  // later one reaches inside it. Amounts travel as text, so closing fails as the number 1000,
  // while a quantity is a number and fails as the text "2". The expected model is the one that
  // owns the key: a nameless writer under data[1].remark.by is reported as PersonRefDto, not
  // LedgerLineDto.
  test::expectSpoiledReadFailures<PartyLedgerDto>(
      partyLedgerFullJson(),
      {
          {"no stats", [](Json& j) { j.erase("stats"); }, "PartyLedgerDto", "stats"},
          {"the closing balance as a number", [](Json& j) { j["closing"] = 1000; }, "PartyLedgerDto", "closing"},
          {"drift as a number", [](Json& j) { j["drift"] = 0; }, "PartyLedgerDto", "drift"},
          {"the party without its balance", [](Json& j) { j["party"].erase("balance"); }, "LedgerPartyDto", "balance"},
          {"the stats without money back", [](Json& j) { j["stats"].erase("moneyBack"); }, "LedgerStatsDto",
           "moneyBack"},
          {"a line without its voided flag", [](Json& j) { j["data"][0].erase("voided"); }, "LedgerLineDto", "voided"},
          {"a line without goods", [](Json& j) { j["data"][0].erase("items"); }, "LedgerLineDto", "items"},
          {"a good's quantity as text", [](Json& j) { j["data"][1]["items"][0]["quantity"] = "2"; }, "LedgerItemDto",
           "quantity"},
          {"a link without its label", [](Json& j) { j["data"][1]["link"].erase("label"); }, "LedgerLinkDto", "label"},
          {"a remark's writer without a name", [](Json& j) { j["data"][1]["remark"]["by"].erase("name"); },
           "PersonRefDto", "name"},
      });
}

TEST(BackOfficeModels, ReportsFailWholeNamingTheInnermostModelAndKey) {
  // A supplier row must have a name, so erasing it fails the read; the customer row below may go
  // without one.
  test::expectSpoiledReadFailures<SupplierSummaryDto>(
      supplierSummaryJson(),
      {
          {"a supplier without a name", [](Json& j) { j["data"][0].erase("name"); }, "SupplierSummaryRowDto", "name"},
          {"totals without money back", [](Json& j) { j["totals"].erase("moneyBack"); }, "SupplierSummaryTotalsDto",
           "moneyBack"},
      });
  // Optional means the key may be missing or null, not that its type is ignored: a name of 7 fails
  // just as a required key of the wrong type would.
  test::expectSpoiledReadFailures<CustomerSummaryDto>(
      customerSummaryJson(), {
                                 {"an optional name that is a number", [](Json& j) { j["data"][1]["name"] = 7; },
                                  "CustomerSummaryRowDto", "name"},
                                 {"no totals", [](Json& j) { j.erase("totals"); }, "CustomerSummaryDto", "totals"},
                             });
  // A kind that is text but unlisted reads as the catch-all, so only a value that is not text,
  // here 1, makes the read fail on kind.
  test::expectSpoiledReadFailures<PartyAgingDto>(
      partyAgingJson(),
      {
          {"a row without its oldest part", [](Json& j) { j["data"][0].erase("d91"); }, "PartyAgingRowDto", "d91"},
          {"the kind as a number", [](Json& j) { j["kind"] = 1; }, "PartyAgingDto", "kind"},
      });
  // The totals are read with the same model as a day, so a missing net is reported under
  // CashDayDto. The failure names the model type, not the place in the answer, which is why
  // "totals" does not appear in the expectation.
  test::expectSpoiledReadFailures<PartyCashFlowDto>(
      partyCashFlowJson(),
      {
          {"totals without the net", [](Json& j) { j["totals"].erase("net"); }, "CashDayDto", "net"},
          {"a method without money out", [](Json& j) { j["methods"][0].erase("moneyOut"); }, "CashMethodDto",
           "moneyOut"},
      });
  // The full overview is used because the rows index openSessions[0] and recent[0]. The last row
  // spoils todayProfit, which may be absent or null but has to be text when it is sent.
  test::expectSpoiledReadFailures<ShopOverviewDto>(
      overviewFullJson(),
      {
          {"an open shift without its opener", [](Json& j) { j["openSessions"][0].erase("openedBy"); },
           "SessionSummaryDto", "openedBy"},
          {"a recent sale's total as a number", [](Json& j) { j["recent"][0]["grandTotal"] = 1500; }, "RecentSaleDto",
           "grandTotal"},
          {"profit as a number", [](Json& j) { j["todayProfit"] = 3100.5; }, "ShopOverviewDto", "todayProfit"},
      });
  // Rows under deadStock are read as StockRowDto, so a key missing there is reported under the
  // stock row's name and not under the report's.
  test::expectSpoiledReadFailures<StockReportDto>(
      stockReportJson(), {
                             {"a dead-stock row without what is incoming",
                              [](Json& j) { j["deadStock"][0].erase("incoming"); }, "StockRowDto", "incoming"},
                             {"no currency", [](Json& j) { j.erase("currency"); }, "StockReportDto", "currency"},
                         });
  // The last row spoils aging[1] and leaves aging[0] whole, so the read has to check bands beyond
  // the first.
  test::expectSpoiledReadFailures<LotsReportDto>(
      lotsReportJson(),
      {
          {"an old item without its days", [](Json& j) { j["oldest"][0].erase("days"); }, "OldStockDto", "days"},
          {"an uncosted item without its product", [](Json& j) { j["uncosted"][0].erase("productId"); },
           "UncostedLotDto", "productId"},
          {"a band's value as a number", [](Json& j) { j["aging"][1]["value"] = 5000; }, "AgingBucketDto", "value"},
      });
}

TEST(BackOfficeModels, ListingsFailWholeNamingTheInnermostModelAndKey) {
  // An expense's category is read as PersonRefDto, the same model as the writer of a ledger
  // remark, so that is the name to expect when the category has no name.
  test::expectSpoiledReadFailures<ExpensePageDto>(
      expensePageJson(),
      {
          {"no sum", [](Json& j) { j.erase("sum"); }, "ExpensePageDto", "sum"},
          {"an expense's category without a name", [](Json& j) { j["data"][1]["category"].erase("name"); },
           "PersonRefDto", "name"},
          {"an expense's day missing", [](Json& j) { j["data"][0].erase("spentOn"); }, "ExpenseDto", "spentOn"},
      });
  test::expectSpoiledReadFailures<BarcodePageDto>(
      barcodePageJson(),
      {
          {"no count of the missing", [](Json& j) { j.erase("missing"); }, "BarcodePageDto", "missing"},
          {"a row's price as a number", [](Json& j) { j["data"][0]["price"] = 140; }, "BarcodeRowDto", "price"},
      });
  // Keys match by exact case. In the first row four good counts under lower-case keys still leave
  // the upper-case ones missing, and the failure names HIDDEN, the key as sent, so a reader can
  // find it in the answer.
  test::expectSpoiledReadFailures<OnlinePageDto>(
      onlinePageJson(),
      {
          {"counts under lower-case keys",
           [](Json& j) { j["counts"] = Json::parse(R"({"hidden": 4, "showcase": 2, "inquiry": 1, "sellable": 30})"); },
           "OnlineCountsDto", "HIDDEN"},
          {"a count as text", [](Json& j) { j["counts"]["SELLABLE"] = "30"; }, "OnlineCountsDto", "SELLABLE"},
          {"a variant without what the website may sell",
           [](Json& j) { j["data"][1]["variants"][1].erase("onlineAvailable"); }, "OnlineVariantDto",
           "onlineAvailable"},
          {"a product without a slug", [](Json& j) { j["data"][0].erase("slug"); }, "OnlineProductDto", "slug"},
      });
}

// An unlisted kind, type or visibility reads as the catch-all and keeps the rest of its record.
TEST(BackOfficeModels, UnlistedKindsReadAsTheCatchAll) {
  // Three kinds at different depths are spoiled in one answer, so a single read shows that none of
  // them stops the others or the fields around them.
  Json statement = partyLedgerFullJson();
  statement["party"]["type"] = "PARTNER";
  statement["data"][0]["kind"] = "GIFT";
  statement["data"][1]["link"]["type"] = "INVOICE";
  const auto read = PartyLedgerDto::fromJson(statement);
  EXPECT_TRUE(read.party.type.isUnknown());
  EXPECT_TRUE(read.data[0].kind.isUnknown());
  // As text, the catch-all gives a marker that carries the type's name, not the unlisted value:
  // "GIFT" is not kept.
  EXPECT_EQ(read.data[0].kind.toString(), QStringLiteral("LedgerLineKind.$unknown"));
  EXPECT_EQ(read.data[0].particulars, QStringLiteral("Sale INV-0001"));
  EXPECT_TRUE(read.data[1].link->type.isUnknown());
  // The same line's link type is unknown, yet its own kind still reads: a catch-all stays with the
  // field it was read for.
  EXPECT_EQ(read.data[1].kind, LedgerLineKind::duePayment);
  // The constant cannot be spelled like the others because return is a C++ keyword; the value on
  // the wire is still "RETURN".
  EXPECT_EQ(LedgerLineDto::fromJson(with(ledgerLineJson(), "kind", "RETURN")).kind, LedgerLineKind::valueReturn);

  EXPECT_TRUE(PartyAgingDto::fromJson(with(partyAgingJson(), "kind", "partners")).kind.isUnknown());
  // The untouched fixture has to give a listed kind; otherwise the check above would also pass if
  // nothing were ever recognised.
  EXPECT_EQ(PartyAgingDto::fromJson(partyAgingJson()).kind, PartyAgingDtoKind::suppliers);
  EXPECT_TRUE(ExpenseDto::fromJson(with(expenseJson(), "paidFrom", "CARD")).paidFrom.isUnknown());
  EXPECT_EQ(ExpenseDto::fromJson(expenseFullJson()).paidFrom, ExpenseDtoPaidFrom::cashDrawer);

  Json page = onlinePageJson();
  page["data"][0]["onlineVisibility"] = "ARCHIVED";
  // Takes the list out of the temporary page into its own variable, so the products stay valid
  // after the page is gone.
  const auto products = OnlinePageDto::fromJson(page).data;
  EXPECT_TRUE(products[0].onlineVisibility.isUnknown());
  EXPECT_EQ(products[1].onlineVisibility, OnlineProductDtoOnlineVisibility::inquiry);
  EXPECT_EQ(products[1].onlineVisibility.toString(), QStringLiteral("INQUIRY"));
}

TEST(BackOfficeModels, AbsentOptionalsReadAsNullAndAreNotWrittenBack) {
  const auto line = LedgerLineDto::fromJson(ledgerLineJson());
  // Each optional counts as true when it holds a value, so this one check fails if any of the four
  // was filled.
  EXPECT_FALSE(line.link || line.method || line.note || line.remark);
  EXPECT_EQ(line.toJson().dump(), ledgerLineJson().dump());  // "items": [] stays, the four stay out

  // A key sent as null has to read the same as a missing key, so the line built from four nulls
  // equals the one built without them.
  Json nulls = ledgerLineJson();
  for (const char* key : {"link", "method", "note", "remark"}) nulls[key] = nullptr;
  EXPECT_EQ(LedgerLineDto::fromJson(nulls), line);
  EXPECT_FALSE(PartyLedgerDto::fromJson(with(partyLedgerJson(), "drift", nullptr)).drift.has_value());
  // A drift of "0.00" is a value and stays distinct from no drift at all; folding zero into absent
  // would lose that difference.
  EXPECT_EQ(PartyLedgerDto::fromJson(with(partyLedgerJson(), "drift", "0.00")).drift, QStringLiteral("0.00"));

  const auto quiet = ShopOverviewDto::fromJson(with(overviewJson(), "todayProfit", nullptr));
  EXPECT_FALSE(quiet.todayProfit.has_value());
  // The null that was read is not echoed: the output matches the fixture without todayProfit.
  // Comparing the dumped text also checks the order of the keys.
  EXPECT_EQ(quiet.toJson().dump(), overviewJson().dump());
  EXPECT_FALSE(ShopOverviewDto::fromJson(overviewFullJson()).recent[0].customerName.has_value());

  const auto variant = OnlineVariantDto::fromJson(onlineVariantJson());
  EXPECT_FALSE(variant.onlineStock.has_value());
  EXPECT_FALSE(variant.toJson().contains("onlineStock"));

  const auto row = CustomerSummaryDto::fromJson(customerSummaryJson()).data[0];
  EXPECT_FALSE(row.name || row.phone);
  EXPECT_FALSE(row.toJson().contains("name"));
}

// The row menu builds its change from a map; what it cannot name is never sent.
TEST(BackOfficeModels, AnOnlineChangeReadFromAMapSendsOnlyWhatItNames) {
  EXPECT_EQ(SetOnlineDto::fromJson(Json{{"visibility", "SHOWCASE"}}).toJson().dump(), R"({"visibility":"SHOWCASE"})");
  // A null visibility counts as not named, so the body is an empty object and not
  // {"visibility":null}.
  EXPECT_EQ(SetOnlineDto::fromJson(Json{{"visibility", nullptr}}).toJson().dump(), "{}");
  // The rule holds inside the list too: v-1 keeps its quota of 4, while v-2 is written without
  // onlineStock and not with a null or a zero.
  const auto quotas = SetOnlineDto::fromJson(
      Json::parse(R"({"variants": [{"variantId": "v-1", "onlineStock": 4}, {"variantId": "v-2"}]})"));
  EXPECT_EQ(quotas.toJson().dump(), R"({"variants":[{"variantId":"v-1","onlineStock":4},{"variantId":"v-2"}]})");
  // The variants list may be left out, but an entry in it must have a variantId. The failure is
  // compared as the model and key joined by a dot.
  EXPECT_EQ(test::readFailure([] { SetOnlineDto::fromJson(Json::parse(R"({"variants": [{"onlineStock": 4}]})")); }),
            "OnlineQuotaInputDto.variantId");

  // Reading an unlisted visibility succeeds and the field counts as set; the refusal comes only
  // when the form is written. The ASSERT stops the test before the next line dereferences an empty
  // optional.
  const auto unlisted = SetOnlineDto::fromJson(Json{{"visibility", "PUBLIC"}});
  ASSERT_TRUE(unlisted.visibility.has_value());
  EXPECT_TRUE(unlisted.visibility->isUnknown());
  EXPECT_THROW(unlisted.toJson(), std::logic_error);
  // A visibility built without a value cannot be written either, so a form that forgot to choose
  // one throws. The extra parentheses keep the macro from splitting the braced initialiser at its
  // commas.
  EXPECT_THROW((BulkOnlineDto{.ids = {"p-1"}, .visibility = BulkOnlineDtoVisibility()}.toJson()), std::logic_error);
  EXPECT_THROW((CreateExpenseDto{.categoryId = "ec-1",
                                 .amount = "10",
                                 .paidFrom = CreateExpenseDtoPaidFrom::fromJson(QStringLiteral("CARD")),
                                 .spentOn = "2026-03-01"}
                    .toJson()),
               std::logic_error);
}

// Screens count pages of these answers through the kit's one rule: a zero or missing limit is
// one page, never a division by zero.
TEST(BackOfficeModels, PagesOfTheseAnswersCountThroughTheKitsRule) {
  struct Case {
    const char* name;
    Json total;
    Json limit;
    int pages;
  };
  // 41 by 20 is two full pages and one of a single item, so 3; no items still make 1 page. Reals
  // are included because JSON may carry a whole number as 40.0, which has to count like 40 and
  // give 2 pages of 20.
  const Case cases[] = {
      {"41 items by 20", 41, 20, 3},
      {"none", 0, 20, 1},
      {"a zero limit", 37, 0, 1},
      {"counts sent as reals", 40.0, 20.0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json barcodes = barcodePageJson();
    barcodes["total"] = c.total;
    barcodes["limit"] = c.limit;
    const auto page = BarcodePageDto::fromJson(barcodes);
    EXPECT_EQ(listPageCount(page.total.toInt64(), page.limit.toInt64()), c.pages);
    // The same total and limit go through a second model, so both answers have to feed the rule
    // with the same numbers.
    const auto ledger = PartyLedgerDto::fromJson(with(with(partyLedgerJson(), "total", c.total), "limit", c.limit));
    EXPECT_EQ(listPageCount(ledger.total.toInt64(), ledger.limit.toInt64()), c.pages);
  }
}

}  // namespace
}  // namespace ivrelt::api
