// Counter models: what the device stores reads back equal and writes the same bytes, what the
// service sends wrongly fails naming the model and key, and the rules of comparison and text.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/api/generated/models/pos_sales.h"
#include "pos_counter_fixtures.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using namespace ivrelt::api::testing;

using test::expectRoundTrip;

// Rows of different models can share one table because each expectRoundTrip<T> is held behind the
// same function type. The model is chosen where the row is written, so a fixture paired with
// another model's function would still compile.
struct StoredCase {
  const char* name;
  std::function<void(const Json&)> roundTrip;
  Json fixture;
};

// The forms kept on the device: the till's catalogue, favourites and bill customer, printing's
// invoice settings, and the counter snapshot's settings and registers. Unlisted enumeration
// values are kept as read.
TEST(PosCounterStoredModels, WhatIsWrittenReadsBackEqualAndWritesTheSameBytes) {
  Json settingsFullLayout = invoiceSettingsFullJson();
  const StoredCase cases[] = {
      {"item, required keys only", expectRoundTrip<CounterItemDto>, counterItemJson()},
      {"item with a matched serial and stock here", expectRoundTrip<CounterItemDto>, counterItemFullJson()},
      {"item with an unlisted visibility", expectRoundTrip<CounterItemDto>,
       with(counterItemJson(), "onlineVisibility", "ARCHIVED")},
      {"customer, required keys only", expectRoundTrip<CounterCustomerDto>, counterCustomerJson()},
      {"customer in full", expectRoundTrip<CounterCustomerDto>, counterCustomerFullJson()},
      {"customer of an unlisted kind", expectRoundTrip<CounterCustomerDto>,
       with(counterCustomerJson(), "kind", "PARTNER")},
      {"invoice settings without logos", expectRoundTrip<InvoiceSettingsDto>, invoiceSettingsJson()},
      {"invoice settings in full", expectRoundTrip<InvoiceSettingsDto>, invoiceSettingsFullJson()},
      {"invoice settings of an unlisted layout", expectRoundTrip<InvoiceSettingsDto>,
       with(with(invoiceSettingsJson(), "layout", "FOLDED"), "policyPlacement", "MARGIN")},
      {"shop settings, the eight required keys", expectRoundTrip<ShopSettingsDto>, shopSettingsJson()},
      {"shop settings in full", expectRoundTrip<ShopSettingsDto>, shopSettingsFullJson()},
      {"shop settings with no modules", expectRoundTrip<ShopSettingsDto>,
       with(shopSettingsJson(), "modules", Json::array())},
      {"shop settings of unlisted paper, rounding and business", expectRoundTrip<ShopSettingsDto>,
       with(with(with(shopSettingsJson(), "receiptPaper", 76), "priceRoundTo", 5), "businessType", "pharmacy")},
      {"register without a shift", expectRoundTrip<PosRegisterDto>, registerJson()},
      {"register with its open shift", expectRoundTrip<PosRegisterDto>, registerOpenJson()},
      {"register with a closed shift of an unlisted status", expectRoundTrip<PosRegisterDto>,
       with(registerJson(), "openSession", with(sessionSummaryClosedJson(), "status", "SUSPENDED"))},
  };
  // The trace attaches the row's name to every failure raised while the row runs, including those
  // raised inside expectRoundTrip, which has no name of its own for the case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.roundTrip(c.fixture);
  }
}

// One document that must not read. The loop joins `model` and `key` with a dot and compares the
// whole text, so "DueCustomerDto" and "dueBalance" expect exactly "DueCustomerDto.dueBalance".
struct ReadFailure {
  const char* name;
  std::function<void(const Json&)> read;
  Json json;
  const char* model;  // the innermost model that failed
  const char* key;
};

// Gives every model's fromJson the signature the table stores. The value is dropped on purpose, as
// only the failure of the read is of interest.
template <typename T>
void readAs(const Json& j) {
  (void)T::fromJson(j);
}

// Takes the document by value, so the caller's fixture keeps its key. Erasing a key that is not
// there does nothing, so a misspelt key would hand back the fixture whole.
Json without(Json j, const char* key) {
  j.erase(key);
  return j;
}

TEST(PosCounterModels, AMissingOrMistypedKeyFailsNamingTheModelAndKey) {
  // Placed below as a register's openSession, so the failure has to name SessionSummaryDto, where
  // the key is missing, and not PosRegisterDto, which was asked to read.
  Json summaryWithoutOpener = without(sessionSummaryJson(), "openedBy");
  Json pageOfBadCustomer = duePageJson();
  // The change lies inside the first row of the page, so it is made by path. Money travels as text
  // here, which makes the bare number 750 a type error.
  pageOfBadCustomer["data"][0]["dueBalance"] = 750;
  // An object with a bad key is named by its own model, as a store without a name gives
  // InvoiceStoreDto.name. An element that is the wrong type altogether is charged to the list that
  // holds it: the number 1 among the modules gives ShopSettingsDto.modules, and a plain date in
  // byDay gives SalesReportDto.byDay.
  const ReadFailure cases[] = {
      {"item price as a number", readAs<CounterItemDto>, with(counterItemJson(), "price", 120), "CounterItemDto",
       "price"},
      {"item visibility as a number", readAs<CounterItemDto>, with(counterItemJson(), "onlineVisibility", 1),
       "CounterItemDto", "onlineVisibility"},
      {"customer count as text", readAs<CounterCustomerDto>, with(counterCustomerJson(), "ordersCount", "4"),
       "CounterCustomerDto", "ordersCount"},
      {"customer without a kind", readAs<CounterCustomerDto>, without(counterCustomerJson(), "kind"),
       "CounterCustomerDto", "kind"},
      {"brand without its flag", readAs<CounterBrandDto>, Json{{"name", "Acme"}, {"count", 3.5}}, "CounterBrandDto",
       "unbranded"},
      {"invoice settings without logos", readAs<InvoiceSettingsDto>, without(invoiceSettingsJson(), "brandLogos"),
       "InvoiceSettingsDto", "brandLogos"},
      {"invoice margin as text", readAs<InvoiceSettingsDto>, with(invoiceSettingsJson(), "marginTopMm", "12.5"),
       "InvoiceSettingsDto", "marginTopMm"},
      {"invoice store without a name", readAs<InvoiceSettingsDto>, with(invoiceSettingsJson(), "store", Json::object()),
       "InvoiceStoreDto", "name"},
      {"settings paper as text", readAs<ShopSettingsDto>, with(shopSettingsJson(), "receiptPaper", "58"),
       "ShopSettingsDto", "receiptPaper"},
      {"settings without paper", readAs<ShopSettingsDto>, without(shopSettingsJson(), "receiptPaper"),
       "ShopSettingsDto", "receiptPaper"},
      {"settings without the customer rule", readAs<ShopSettingsDto>,
       without(shopSettingsJson(), "requireSaleCustomer"), "ShopSettingsDto", "requireSaleCustomer"},
      {"settings modules holding a number", readAs<ShopSettingsDto>,
       with(shopSettingsJson(), "modules", Json::array({1})), "ShopSettingsDto", "modules"},
      {"register count as text", readAs<PosRegisterDto>, with(registerJson(), "todayCount", "7"), "PosRegisterDto",
       "todayCount"},
      {"open shift without its opener", readAs<PosRegisterDto>,
       with(registerJson(), "openSession", summaryWithoutOpener), "SessionSummaryDto", "openedBy"},
      {"shift without tenders", readAs<SessionDetailDto>, without(sessionDetailJson(), "tenders"), "SessionDetailDto",
       "tenders"},
      {"shift without movements", readAs<SessionDetailDto>, without(sessionDetailJson(), "movements"),
       "SessionDetailDto", "movements"},
      {"shift page without a limit", readAs<SessionPageDto>, without(sessionPageJson(), "limit"), "SessionPageDto",
       "limit"},
      {"dues without the outstanding total", readAs<DuePageDto>, without(duePageJson(), "outstanding"), "DuePageDto",
       "outstanding"},
      {"due customer balance as a number", readAs<DuePageDto>, pageOfBadCustomer, "DueCustomerDto", "dueBalance"},
      {"ledger without open sales", readAs<DueLedgerDto>, without(dueLedgerJson(), "openSales"), "DueLedgerDto",
       "openSales"},
      {"report without registers", readAs<SalesReportDto>, without(salesReportJson(), "byRegister"), "SalesReportDto",
       "byRegister"},
      {"report orders as text", readAs<SalesReportDto>, with(salesReportJson(), "orders", "0"), "SalesReportDto",
       "orders"},
      {"report net as a number", readAs<SalesReportDto>, with(salesReportJson(), "net", 0), "SalesReportDto", "net"},
      {"report without a currency", readAs<SalesReportDto>, without(salesReportJson(), "currency"), "SalesReportDto",
       "currency"},
      {"report with a bucket that is no object", readAs<SalesReportDto>,
       with(salesReportJson(), "byDay", Json::array({"2026-03-01"})), "SalesReportDto", "byDay"},
      {"quotation without its maker", readAs<QuotationDto>, without(quotationJson(), "createdBy"), "QuotationDto",
       "createdBy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The read is passed as a lambda so that it runs inside readFailure, which turns the failure
    // into text. Comparing the full text means that a failure at the wrong depth does not pass.
    EXPECT_EQ(test::readFailure([&] { c.read(c.json); }), std::string(c.model) + "." + c.key);
  }
}

// Covers enumerations whose values are numbers, and one whose values are text. Both accept a value
// they do not list, and the numeric ones compare by value and not by how the number was written.
TEST(PosCounterModels, NumericEnumerationsMatchByValueAndStayApart) {
  struct Case {
    Json paper;
    ShopSettingsDtoReceiptPaper expected;
  };
  // 58 and 58.0 are different kinds of JSON number, an integer and a real, yet both have to give
  // value58. Zero is a listed value too and must not be taken for a missing one.
  const Case cases[] = {{0, ShopSettingsDtoReceiptPaper::value0},
                        {58, ShopSettingsDtoReceiptPaper::value58},
                        {58.0, ShopSettingsDtoReceiptPaper::value58},
                        {80, ShopSettingsDtoReceiptPaper::value80}};
  for (const auto& c : cases) {
    const auto settings = ShopSettingsDto::fromJson(with(shopSettingsJson(), "receiptPaper", c.paper));
    // The dumped paper tells the rows apart on failure, since 58 and 58.0 expect the same member.
    EXPECT_EQ(settings.receiptPaper, c.expected) << c.paper.dump();
  }
  // 76 is not listed, so the read succeeds and flags the value instead of throwing. One unexpected
  // size therefore does not cost the whole settings object.
  const auto unlisted = ShopSettingsDto::fromJson(with(shopSettingsJson(), "receiptPaper", 76));
  EXPECT_TRUE(unlisted.receiptPaper.isUnknown());
  // The text form of an unlisted value is the type's name with $unknown and leaves the 76 out,
  // while a listed value prints as its digits.
  EXPECT_EQ(unlisted.receiptPaper.toString(), QStringLiteral("ShopSettingsDtoReceiptPaper.$unknown"));
  EXPECT_EQ(ShopSettingsDtoReceiptPaper(ShopSettingsDtoReceiptPaper::value58).toString(), QStringLiteral("58"));
  EXPECT_EQ(ShopSettingsDtoPriceRoundTo(ShopSettingsDtoPriceRoundTo::value100).toString(), QStringLiteral("100"));
  EXPECT_EQ(ShopSettingsDto::fromJson(with(shopSettingsJson(), "priceRoundTo", 50.0)).priceRoundTo,
            ShopSettingsDtoPriceRoundTo::value50);
  // A paper made in code carries no value and is never written.
  ShopSettingsDto made = ShopSettingsDto::fromJson(shopSettingsJson());
  made.receiptPaper = ShopSettingsDtoReceiptPaper();
  // The 76 above can be written again because it is kept as read, which the round trip table
  // checks. A default-made value has no such number, so toJson throws instead of sending something
  // invented.
  EXPECT_THROW(made.toJson(), std::logic_error);

  // Reads one business type through the whole settings model, so the result is the optional field
  // itself. That is why the unlisted case below is reached with an arrow.
  const auto business = [](const char* text) {
    return ShopSettingsDto::fromJson(with(shopSettingsJson(), "businessType", text)).businessType;
  };
  EXPECT_EQ(business("PHARMACY"), ShopBusinessType::pharmacy);
  // Matching is exact to the letter case: "PHARMACY" is listed, and "pharmacy" reads as an
  // unlisted value that is still present.
  EXPECT_TRUE(business("pharmacy")->isUnknown());
  EXPECT_EQ(ShopBusinessType(ShopBusinessType::retail).toString(), QStringLiteral("RETAIL"));
  // The settings as read and the change as sent each have their own enumeration types, though both
  // list the 80 paper. Checked at compile time, so merging two of them stops the build.
  static_assert(!std::is_same_v<ShopSettingsDtoReceiptPaper, UpdateShopSettingsDtoReceiptPaper>);
  static_assert(!std::is_same_v<ShopSettingsDtoPriceRoundTo, UpdateShopSettingsDtoPriceRoundTo>);
}

TEST(PosCounterModels, OptionalSettingsStayAbsentAndNullModulesAreNotWritten) {
  // A null is read just like a key left out, and so the field ends up without a value.
  const auto settings = ShopSettingsDto::fromJson(with(shopSettingsJson(), "modules", nullptr));
  EXPECT_FALSE(settings.editItemOnAdd.has_value());
  EXPECT_FALSE(settings.modules.has_value());
  // Compared with the plain fixture and not with the input, because the null that came in has to
  // be gone from what is written.
  EXPECT_EQ(settings.toJson().dump(), shopSettingsJson().dump());
  // An empty list is a value of its own: it reads as a present vector with no elements, not as an
  // absent field.
  EXPECT_EQ(ShopSettingsDto::fromJson(with(shopSettingsJson(), "modules", Json::array())).modules,
            std::vector<QString>{});
}

// The settings change names only what it changes, but can clear the location and texts.
TEST(PosCounterModels, TheSettingsChangeWritesWhatIsSetWithItsExplicitNulls) {
  // A change made with nothing set writes no keys at all, so it asks for no change.
  EXPECT_EQ(UpdateShopSettingsDto{}.toJson().dump(), "{}");
  EXPECT_EQ((UpdateShopSettingsDto{.receiptLogo = true}.toJson().dump()), R"({"receiptLogo":true})");
  // Null and empty text both reach the body: null is written as null and "" as an empty string,
  // while unset fields are left out. Designated initialisers have to follow the declaration order,
  // and the expected keys come out in that same order.
  EXPECT_EQ((UpdateShopSettingsDto{
                .receiptPaper = null, .receiptHeader = QString(""), .priceRoundTo = null, .defaultLocationId = null}
                 .toJson()
                 .dump()),
            R"({"receiptPaper":null,"receiptHeader":"","priceRoundTo":null,"defaultLocationId":null})");

  // The three states read in one document: a value for the paper and the location, null for the
  // rounding, and further below a key left out altogether.
  const auto read = UpdateShopSettingsDto::fromJson(
      Json::parse(R"({"receiptPaper": 80, "receiptFooter": null, "priceRoundTo": null, "defaultLocationId": "l2"})"));
  EXPECT_EQ(read.receiptPaper, Tristate<UpdateShopSettingsDtoReceiptPaper>(UpdateShopSettingsDtoReceiptPaper::value80));
  // The null footer simply has no value, whereas priceRoundTo reports its null as a state apart
  // from absence.
  EXPECT_FALSE(read.receiptFooter.has_value());
  EXPECT_TRUE(read.priceRoundTo.isNull());
  EXPECT_EQ(read.defaultLocationId, Tristate<QString>(QStringLiteral("l2")));
  // Absence must stay distinct from null for the location: null clears it when written, and absent
  // leaves the key out.
  EXPECT_TRUE(UpdateShopSettingsDto::fromJson(Json::object()).defaultLocationId.isAbsent());
  // Text is not converted to a number, even when it holds digits only, so "10" fails the read.
  EXPECT_THROW(UpdateShopSettingsDto::fromJson(Json{{"cashierDiscountCap", "10"}}), ModelReadError);
}

TEST(PosCounterModels, ShiftTimesStayAsReceivedAndAbsentFiguresAreNotWritten) {
  const auto summary = SessionSummaryDto::fromJson(sessionSummaryJson());
  // The time is held as text with its +06:00 offset. Converting it to UTC would give 03:00 and
  // change what is written back.
  EXPECT_EQ(summary.openedAt, QStringLiteral("2026-03-01T09:00:00+06:00"));
  // Equal bytes show that figures missing from an open shift are not added on writing, neither as
  // null nor as zero.
  EXPECT_EQ(summary.toJson().dump(), sessionSummaryJson().dump());
  EXPECT_EQ(SessionSummaryDto::fromJson(sessionSummaryClosedJson()).closedAt, QStringLiteral("2026-03-01T21:00:00Z"));
  // A null openSession is read as a register with no shift, the same as a register that leaves the
  // key out.
  EXPECT_FALSE(PosRegisterDto::fromJson(with(registerJson(), "openSession", nullptr)).openSession.has_value());

  // Pairs a tender text with whether it should be unlisted. The loop unpacks both by structured
  // binding, so the member order matters.
  struct Case {
    const char* json;
    bool unknown;
  };
  // Each pass changes the tender and the movement type together: BANK_TRANSFER goes with
  // DUE_COLLECTED, both listed, and EXCHANGE with SETOFF, both unlisted. EXCHANGE is a listed
  // tender on a sale, but not in a shift's totals.
  for (const auto& [tender, unknown] : {Case{"BANK_TRANSFER", false}, Case{"EXCHANGE", true}}) {
    Json detail = sessionDetailJson();
    detail["tenders"][0]["tender"] = tender;
    detail["movements"][0]["type"] = unknown ? "SETOFF" : "DUE_COLLECTED";
    const auto read = SessionDetailDto::fromJson(detail);
    EXPECT_EQ(read.tenders[0].tender.isUnknown(), unknown) << tender;
    EXPECT_EQ(read.movements[0].type.isUnknown(), unknown) << tender;
    // Only the listed pass has members to compare with, so the unlisted one stops at isUnknown.
    if (!unknown) {
      EXPECT_EQ(read.tenders[0].tender, TenderTotalDtoTender::bankTransfer);
      EXPECT_EQ(read.movements[0].type, CashMovementDtoType::dueCollected);
    }
  }
}

TEST(PosCounterModels, ReportsKeepNumbersAsSentAndLeaveAbsentProfitOut) {
  Json report = salesReportJson();
  // Parsed from text so that the count is really stored as the real 3.0 and the row has the
  // service's key order, both of which the byte comparison below depends on.
  report["byTender"] = Json::parse(R"([{"key": "CASH", "label": "Cash", "count": 3.0, "amount": "900.00"}])");
  report["topProducts"] = Json::parse(R"([{"name": "Tea", "units": 4, "revenue": "480.00"}])");
  report["marginPercent"] = 12.5;
  const auto read = SalesReportDto::fromJson(report);
  // Equality goes by value, so the real 3.0 equals the whole number 3, although the two are
  // written differently.
  EXPECT_EQ(read.byTender[0].count, JsonNumber(3));
  EXPECT_EQ(read.toJson().dump(), report.dump());  // 3.0 stays 3.0, absent profit stays out
  // The row must come back with the name, units and revenue that were sent and with no further key
  // for a figure that did not come.
  EXPECT_EQ(read.toJson()["topProducts"][0].size(), 3u);
  EXPECT_FALSE(read.grossProfit.has_value());
  // The margin may arrive as a whole number as well as the 12.5 used above.
  EXPECT_EQ(SalesReportDto::fromJson(with(salesReportJson(), "marginPercent", 12)).marginPercent, JsonNumber(12));

  Json swapped = report;
  swapped["byDay"] = Json::parse(R"([{"key": "a", "label": "A", "count": 1, "amount": "1.00"},
                                     {"key": "b", "label": "B", "count": 2, "amount": "2.00"}])");
  Json reordered = swapped;
  // Both reports hold the same two days, and only their positions differ. A comparison that
  // ignored order would call them equal.
  std::swap(reordered["byDay"][0], reordered["byDay"][1]);
  EXPECT_NE(SalesReportDto::fromJson(swapped), SalesReportDto::fromJson(reordered));
}

TEST(PosCounterModels, DuesKeepEntryTextsAndUnlistedTypes) {
  Json ledger = dueLedgerJson();
  // OPENING is not among the listed entry types, while the method is plain text, so any wording
  // the service sends is kept there as it stands.
  ledger["data"][0]["type"] = "OPENING";
  ledger["data"][0]["method"] = "bkash-personal";
  const auto read = DueLedgerDto::fromJson(ledger);
  EXPECT_TRUE(read.data[0].type.isUnknown());
  EXPECT_EQ(read.data[0].method, QStringLiteral("bkash-personal"));
  const auto customer = DueCustomerDto::fromJson(dueCustomerJson());
  // Each operand is true when its field holds a value, so one check covers four fields that the
  // fixture leaves out.
  EXPECT_FALSE(customer.partner || customer.net || customer.owingSince || customer.lastPaymentAt);
  EXPECT_EQ(customer.toJson().dump(), dueCustomerJson().dump());
  // The number and the first member are both checked, so adding, removing or moving a defined
  // method shows up here.
  EXPECT_EQ(DuePaymentInputDtoMethod::valuesDefined().size(), 7u);
  EXPECT_EQ(DuePaymentInputDtoMethod::valuesDefined().front(), DuePaymentInputDtoMethod::cash);
}

TEST(PosCounterModels, QuotationsReadWithoutOptionalLineKeysAndKeepAFractionalTotal) {
  const auto page = QuotationPageDto::fromJson(quotationPageJson());
  // The total keeps the form it was sent in: 41.0 is written back as 41.0 and is not shortened to
  // 41.
  EXPECT_EQ(page.toJson()["total"].dump(), "41.0");
  EXPECT_EQ(page.data[0].lines[0].priceChanged, QStringLiteral("120.50"));
  Json plain = quotationJson();
  // Takes out the line's optional key only, so the rest of the line still has to read and the
  // field has to end up empty.
  plain["lines"][0].erase("priceChanged");
  EXPECT_FALSE(QuotationDto::fromJson(plain).lines[0].priceChanged.has_value());
  EXPECT_EQ(QuotationDto::fromJson(with(quotationJson(), "status", "DRAFT")).status.toString(),
            QStringLiteral("QuotationStatus.$unknown"));

  Json discounted = quotationJson();
  // One discount is a whole number on the quotation and the other a fraction on a line, so both
  // places and both number forms are read.
  discounted["discount"] = Json::parse(R"({"type": "PERCENT", "value": 5})");
  discounted["lines"][0]["discount"] = Json::parse(R"({"type": "AMOUNT", "value": 9.5})");
  const auto quotation = QuotationDto::fromJson(discounted);
  EXPECT_EQ(quotation.discount->type, SaleDiscountInputDtoType::percent);
  // Decimals compare by amount: the 9.5 read from JSON equals one made from the text "9.50".
  EXPECT_EQ(quotation.lines[0].discount->value, DecimalNumber("9.50"));
  // The list of lines is written even when empty, while every other field that was not set is left
  // out.
  EXPECT_EQ(QuotationInputDto{}.toJson().dump(), R"({"lines":[]})");

  auto defined = QuotationStatus::valuesDefined();
  EXPECT_EQ(defined, (std::vector<QuotationStatus>{QuotationStatus::open, QuotationStatus::expired,
                                                   QuotationStatus::converted, QuotationStatus::cancelled}));
  // Emptying the list received must not change the four statuses the type declares, so the next
  // call has to give them all again.
  defined.clear();
  EXPECT_EQ(QuotationStatus::valuesDefined().size(), 4u);
}

TEST(PosCounterModels, TextFormsNameEveryDeclaredField) {
  // A field without a value is printed as null and not skipped, so the text shows the same fields
  // whatever was received.
  EXPECT_EQ(CounterCategoryDto::fromJson(Json{{"id", "c1"}, {"name", "Phones"}}).toString(),
            QStringLiteral("CounterCategoryDto(id: c1, name: Phones, parentId: null)"));
  EXPECT_EQ((TenderTotalDto{.tender = TenderTotalDtoTender::cash, .count = 3, .amount = "900.00"}.toString()),
            QStringLiteral("TenderTotalDto(tender: CASH, count: 3, amount: 900.00)"));
  // The text that was received, EXCHANGE, does not appear in the printed form. It is kept for
  // writing only.
  EXPECT_EQ(TenderTotalDto::fromJson(Json::parse(R"({"tender": "EXCHANGE", "count": 1, "amount": "5.00"})")).toString(),
            QStringLiteral("TenderTotalDto(tender: TenderTotalDtoTender.$unknown, count: 1, amount: 5.00)"));
  EXPECT_EQ((DuePaymentInputDto{.amount = "500", .method = DuePaymentInputDtoMethod::bankTransfer}.toString()),
            QStringLiteral("DuePaymentInputDto(amount: 500, method: BANK_TRANSFER, allocations: null, note: null, "
                           "registerId: null)"));
  // Two styles exist: this enumeration prints its type and member name, while the tender above
  // prints the text it is sent as. A model that holds one prints it in the enumeration's own
  // style, as the next check shows.
  EXPECT_EQ(CashMovementInputDtoType(CashMovementInputDtoType::payIn).toString(),
            QStringLiteral("CashMovementInputDtoType.payIn"));
  EXPECT_EQ(
      (CashMovementInputDto{.type = CashMovementInputDtoType::drop, .amount = "250", .reason = "bank"}.toString()),
      QStringLiteral("CashMovementInputDto(type: CashMovementInputDtoType.drop, amount: 250, reason: bank)"));
}

TEST(PosCounterModels, EqualityRunsOverEveryFieldAndListsByElement) {
  const auto detail = SessionDetailDto::fromJson(sessionDetailJson());
  // Parsed again from text, so the two values have separate lists. Equality therefore has to
  // compare the contents.
  const auto copy = SessionDetailDto::fromJson(Json::parse(sessionDetailJson().dump()));
  EXPECT_EQ(detail, copy);
  // Equal values must hash alike in both the Qt and the standard form, or lookups in hashed
  // containers would miss them.
  EXPECT_EQ(qHash(detail, 0), qHash(copy, 0));
  EXPECT_EQ(std::hash<SessionDetailDto>{}(detail), std::hash<SessionDetailDto>{}(copy));

  Json otherMovement = sessionDetailJson();
  // One text inside one list element is the only difference, so equality has to reach down through
  // the movements.
  otherMovement["movements"][0]["reason"] = "bank";
  EXPECT_NE(detail, SessionDetailDto::fromJson(otherMovement));
  // A whole number and the same number written as a real are one value.
  EXPECT_EQ(CounterCustomerDto::fromJson(with(counterCustomerJson(), "ordersCount", 4.0)),
            CounterCustomerDto::fromJson(counterCustomerJson()));

  const auto item = CounterItemDto::fromJson(counterItemFullJson());
  // copyWith replaces only what is named. Setting the stock to 1 breaks equality, and setting it
  // back to 2, the fixture's figure, restores it, which shows that no other field was touched.
  const auto lessStock = item.copyWith({.stockHere = JsonNumber(1)});
  EXPECT_NE(lessStock, item);
  EXPECT_EQ(lessStock.copyWith({.stockHere = JsonNumber(2)}), item);
  // An explicit null clears the field, whereas leaving it out of copyWith would keep the old
  // stock.
  EXPECT_FALSE(item.copyWith({.stockHere = null}).stockHere.has_value());
}

}  // namespace
}  // namespace ivrelt::api
