// The counter endpoints over the real HTTP client, with the idempotency interceptor of the main
// chain, against the loopback fake service: what goes over the wire for each call.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "pos_counter_fixtures.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using namespace ivrelt::api::testing;
using test::FakeAnswer;

using test::drop;
using PosCase = test::EndpointCase<AppPosClient>;

// The base fixture supplies what the tests below use: the fake service, the HTTP client, an
// AppPosClient in client, and runTable(), which works through a list of cases.
class PosCounterEndpointsTest : public test::EndpointTableTest<AppPosClient> {};

// Builds the extras that two of the due payments and the new quotation take as their last
// argument. The key travels beside the DTO rather than in it, so the expected JSON bodies never
// show it and a case names it in a column of its own, after the answer.
net::RequestExtras key(const char* k) {
  net::RequestExtras extras;
  extras.idempotencyKey = QString::fromUtf8(k);
  return extras;
}

// Turns an ISO 8601 literal into an Instant for the report cases. The parse result is dereferenced
// directly, so the literal passed in has to be well formed.
Instant posCounterEndpointsAt(const char16_t* iso) { return *Instant::parseIso8601(iso); }

// A row reads in this order: name, call, HTTP method, path, query string, request body, the answer
// to give and, where one is expected, the idempotency key. An empty query or body column stands
// for a call that sends none. Text in a query is form-encoded, so a space becomes a plus: the
// lookup of "8901 23" goes out as code=8901+23. The two customer searches differ on purpose: an
// unset q leaves the query empty, while a q set to an empty string is still sent as "q=".
std::vector<PosCase> settingsAndCatalogueCases() {
  const Json item = counterItemJson();
  // Pairs the minimal item with the full one, so a single list answer covers optional keys both
  // absent and present.
  const Json items = Json::array({counterItemJson(), counterItemFullJson()});
  return {
      {"settings", [](AppPosClient& c) { return drop(c.appPosShopSettings()); }, "GET", "/api/v1/app/pos/settings", "",
       "", shopSettingsJson()},
      // The screen's change: cleared texts as "", the main location as an explicit null.
      {"settings change",
       [](AppPosClient& c) {
         // An update that sets twelve fields, written out in the order the body is expected to
         // have. The enumerators value58 and value100 go out as the bare numbers 58 and 100. The
         // null location must stay in the body as a key with the value null; dropping it would
         // make clearing the location look the same as not touching it.
         return drop(c.appPosUpdateShopSettings({.receiptPaper = UpdateShopSettingsDtoReceiptPaper::value58,
                                                 .receiptHeader = QString(""),
                                                 .receiptFooter = QString(""),
                                                 .receiptLogo = true,
                                                 .receiptBarcode = false,
                                                 .cashierDiscountCap = 10,
                                                 .sellBeyondStock = false,
                                                 .requireSaleCustomer = false,
                                                 .editItemOnAdd = false,
                                                 .targetMarginPct = 22.5,
                                                 .priceRoundTo = UpdateShopSettingsDtoPriceRoundTo::value100,
                                                 .defaultLocationId = null}));
       },
       "PATCH", "/api/v1/app/pos/settings", "",
       R"({"receiptPaper":58,"receiptHeader":"","receiptFooter":"","receiptLogo":true,"receiptBarcode":false,)"
       R"("cashierDiscountCap":10,"sellBeyondStock":false,"requireSaleCustomer":false,"editItemOnAdd":false,)"
       R"("targetMarginPct":22.5,"priceRoundTo":100,"defaultLocationId":null})",
       shopSettingsJson()},
      {"search with nothing typed", [](AppPosClient& c) { return drop(c.appPosProducts("r1", 60)); }, "GET",
       "/api/v1/app/pos/products", "registerId=r1&limit=60", "", items},
      {"search in a category and brand",
       [](AppPosClient& c) {
         // The required registerId and limit come first in the query and the optional filters
         // follow. Here "green tea" becomes q=green+tea.
         return drop(c.appPosProducts(
             "r1", 60, {.q = QString("green tea"), .categoryId = QString("c1"), .brand = QString("Ispahani")}));
       },
       "GET", "/api/v1/app/pos/products", "registerId=r1&limit=60&q=green+tea&categoryId=c1&brand=Ispahani", "", items},
      {"search without a brand",
       [](AppPosClient& c) {
         // Neither q nor brand is set, so neither appears in the query; the flag goes out as the
         // word true.
         return drop(c.appPosProducts("r1", 60, {.categoryId = QString("c1"), .unbranded = true}));
       },
       "GET", "/api/v1/app/pos/products", "registerId=r1&limit=60&categoryId=c1&unbranded=true", "", Json::array()},
      {"lookup", [](AppPosClient& c) { return drop(c.appPosLookup("8901 23", "r1")); }, "GET", "/api/v1/app/pos/lookup",
       "code=8901+23&registerId=r1", "", item},
      {"recent customers", [](AppPosClient& c) { return drop(c.appPosCustomerSearch()); }, "GET",
       "/api/v1/app/pos/customers", "", "", Json::array({counterCustomerJson()})},
      {"customer search with an empty text",
       [](AppPosClient& c) { return drop(c.appPosCustomerSearch({.q = QString("")})); }, "GET",
       "/api/v1/app/pos/customers", "q=", "", Json::array()},
      {"catalogue", [](AppPosClient& c) { return drop(c.appPosCatalogue("r1")); }, "GET", "/api/v1/app/pos/catalog",
       "registerId=r1", "", items},
      {"categories", [](AppPosClient& c) { return drop(c.appPosCategories()); }, "GET", "/api/v1/app/pos/categories",
       "", "", Json::parse(R"([{"id": "c1", "name": "Phones"}])")},
      {"brands", [](AppPosClient& c) { return drop(c.appPosBrands("c1")); }, "GET", "/api/v1/app/pos/brands",
       "categoryId=c1", "", Json::parse(R"([{"name": "", "count": 3, "unbranded": true}])")},
      {"serials", [](AppPosClient& c) { return drop(c.appPosSerials("v1", "r1")); }, "GET", "/api/v1/app/pos/serials",
       "variantId=v1&registerId=r1", "", Json::parse(R"([{"serial": "IMEI-1", "receivedAt": "yesterday"}])")},
      {"quick product",
       [](AppPosClient& c) {
         // The price is held as decimal text but sent as a JSON number, so "120" is expected as
         // 120.0. Optional fields left unset here, such as costPrice and quantity, must be missing
         // from the body.
         return drop(c.appPosQuickProduct({.registerId = "r1", .barcode = "8901", .name = "Tea", .price = "120"}));
       },
       "POST", "/api/v1/app/pos/quick-product", "",
       R"({"registerId":"r1","barcode":"8901","name":"Tea","price":120.0})", item},
      {"quick product from a gadget lookup",
       [](AppPosClient& c) {
         // Decimal text loses its trailing zero on the wire, "25000.50" becoming 25000.5, while
         // the integer quantity stays 3 without a fraction. The configuration of 0 has to be sent:
         // treating zero as unset would lose the chosen value.
         return drop(c.appPosQuickProduct({.registerId = "r1",
                                           .barcode = "8901",
                                           .name = "Phone X",
                                           .price = "25000.50",
                                           .costPrice = "21000",
                                           .quantity = 3,
                                           .lookupId = QString("lk1"),
                                           .configuration = 0}));
       },
       "POST", "/api/v1/app/pos/quick-product", "",
       R"({"registerId":"r1","barcode":"8901","name":"Phone X","price":25000.5,"costPrice":21000.0,"quantity":3,)"
       R"("lookupId":"lk1","configuration":0})",
       item},
  };
}

// Two rows use ids with reserved characters to pin down path escaping: "r/1" must become r%2F1 and
// "s?1" must become s%3F1, otherwise the slash would add a path segment and the question mark
// would start the query. The shift list passes only the page, 2, and the client adds limit=20 and
// sortOrder=desc itself. Opening a shift with a float of "0" still sends 0.0.
std::vector<PosCase> registerAndShiftCases() {
  return {
      {"registers", [](AppPosClient& c) { return drop(c.appPosRegisterList()); }, "GET", "/api/v1/app/pos/registers",
       "", "", Json::array({registerJson(), registerOpenJson()})},
      {"new register",
       [](AppPosClient& c) { return drop(c.appShopCreateRegister({.name = "Front", .locationId = "l1"})); }, "POST",
       "/api/v1/app/pos/registers", "", R"({"name":"Front","locationId":"l1"})", registerJson()},
      {"register switched off",
       [](AppPosClient& c) { return drop(c.appShopUpdateRegister("r/1", {.isActive = false})); }, "PATCH",
       "/api/v1/app/pos/registers/r%2F1", "", R"({"isActive":false})", registerJson()},
      {"register renamed",
       [](AppPosClient& c) {
         // Only the two fields that are set go into the body. With isActive unset there must be no
         // such key, so a rename cannot switch the register on or off as a side effect.
         return drop(c.appShopUpdateRegister("r1", {.name = QString("Back"), .locationId = QString("l2")}));
       },
       "PATCH", "/api/v1/app/pos/registers/r1", "", R"({"name":"Back","locationId":"l2"})", registerJson()},
      {"open shift", [](AppPosClient& c) { return drop(c.appPosOpenShift("r1", {.openingFloat = "0"})); }, "POST",
       "/api/v1/app/pos/registers/r1/open", "", R"({"openingFloat":0.0})", sessionDetailJson()},
      {"open shift with a note",
       [](AppPosClient& c) { return drop(c.appPosOpenShift("r1", {.openingFloat = "500.25", .note = QString("am")})); },
       "POST", "/api/v1/app/pos/registers/r1/open", "", R"({"openingFloat":500.25,"note":"am"})", sessionDetailJson()},
      // The answer of a no-sale is not read, whatever it holds.
      {"no sale", [](AppPosClient& c) { return c.appPosNoSale("r1", {.reason = "change"}); }, "POST",
       "/api/v1/app/pos/registers/r1/no-sale", "", R"({"reason":"change"})", Json::array({1, 2})},
      {"shift", [](AppPosClient& c) { return drop(c.appPosSession("s?1")); }, "GET", "/api/v1/app/pos/sessions/s%3F1",
       "", "", sessionDetailJson()},
      {"cash drop",
       [](AppPosClient& c) {
         // The enumerator drop is the cash movement type, sent as "DROP"; it has nothing to do
         // with the drop() helper wrapped around the call.
         return drop(
             c.appPosMoveCash("s1", {.type = CashMovementInputDtoType::drop, .amount = "250", .reason = "bank"}));
       },
       "POST", "/api/v1/app/pos/sessions/s1/cash", "", R"({"type":"DROP","amount":250.0,"reason":"bank"})",
       sessionDetailJson()},
      {"close shift", [](AppPosClient& c) { return drop(c.appPosCloseShift("s1", {.countedCash = "1250.50"})); },
       "POST", "/api/v1/app/pos/sessions/s1/close", "", R"({"countedCash":1250.5})", sessionDetailJson()},
      {"shift list", [](AppPosClient& c) { return drop(c.appPosSessions(2)); }, "GET", "/api/v1/app/pos/sessions",
       "page=2&limit=20&sortOrder=desc", "", sessionPageJson()},
  };
}

// Paging defaults differ between the lists here: dues send page, limit and sortOrder, quotations
// only page and limit. The dues query also keeps its own order, with q and all ahead of page,
// although the limit is the first argument of the call. The cancel call is a POST with no body at
// all.
std::vector<PosCase> duesQuotationsAndReportCases() {
  return {
      {"dues owed now", [](AppPosClient& c) { return drop(c.appPosDueList(20)); }, "GET", "/api/v1/app/pos/dues",
       "page=1&limit=20&sortOrder=desc", "", duePageJson()},
      {"dues of everyone, searched",
       [](AppPosClient& c) { return drop(c.appPosDueList(20, {.q = QString("karim"), .all = true, .page = 3})); },
       "GET", "/api/v1/app/pos/dues", "q=karim&all=true&page=3&limit=20&sortOrder=desc", "", duePageJson()},
      {"due ledger", [](AppPosClient& c) { return drop(c.appPosDueLedger("c1", "2")); }, "GET",
       "/api/v1/app/pos/dues/c1", "page=2", "", dueLedgerJson()},
      {"due paid in cash",
       [](AppPosClient& c) {
         // The key is handed over apart from the payment and is expected unchanged as
         // "due-dialog-1". The amount "500" goes out as 500.0 and the method enumerator cash as
         // "CASH".
         return drop(c.appPosReceiveDue("c1",
                                        {.amount = "500",
                                         .method = DuePaymentInputDtoMethod::cash,
                                         .allocations = std::vector<AnyJson>{AnyJson(Json{{"orderId", "o1"}})},
                                         .registerId = QString("r1")},
                                        key("due-dialog-1")));
       },
       "POST", "/api/v1/app/pos/dues/c1/payments", "", R"({"amount":500.0,"method":"CASH","registerId":"r1"})",
       Json{{"dueBalance", "250.00"}}, "due-dialog-1"},
      {"due paid by bKash",
       [](AppPosClient& c) {
         // This payment names no register, so registerId is left out of the body rather than sent
         // as null. Its key differs from that of the cash payment, and "99.90" is sent as 99.9.
         return drop(c.appPosReceiveDue(
             "c1", {.amount = "99.90", .method = DuePaymentInputDtoMethod::bkash, .note = QString("TrxID 9")},
             key("due-dialog-2")));
       },
       "POST", "/api/v1/app/pos/dues/c1/payments", "", R"({"amount":99.9,"method":"BKASH","note":"TrxID 9"})",
       Json{{"dueBalance", "0.00"}}, "due-dialog-2"},
      {"new quotation for a typed customer",
       [](AppPosClient& c) {
         // Nested DTOs follow the same rules as flat ones: the line has no unitPrice key because
         // none was set, and the discount value "50" becomes 50.0. The customer is described by
         // phone and name, with no customerId in the body. The closing date is a plain calendar
         // date and is passed on as text.
         return drop(c.appPosCreateQuotation(
             {.lines = {SaleLineInputDto{.variantId = "v1", .quantity = 2}},
              .discount = SaleDiscountInputDto{.type = SaleDiscountInputDtoType::amount, .value = "50"},
              .customer = SaleCustomerInputDto{.phone = QString("+8801711"), .name = QString("Karim")},
              .validUntil = QString("2026-03-31")},
             key("quote-dialog")));
       },
       "POST", "/api/v1/app/pos/quotations", "",
       R"({"lines":[{"variantId":"v1","quantity":2}],"discount":{"type":"AMOUNT","value":50.0},)"
       R"("customer":{"phone":"+8801711","name":"Karim"},"validUntil":"2026-03-31"})",
       quotationJson(), "quote-dialog"},
      {"quotation", [](AppPosClient& c) { return drop(c.appPosQuotation("q/1")); }, "GET",
       "/api/v1/app/pos/quotations/q%2F1", "", "", quotationJson()},
      // From the item editor: a hand-set price goes back as a number, an added product bare.
      {"quotation changed",
       [](AppPosClient& c) {
         // The two lines show both forms within one request: "120.50" is sent as the number 120.5,
         // and the second line, with no price set, has no unitPrice key. No idempotency key is
         // passed with this change.
         return drop(c.appPosUpdateQuotation(
             "q1", {.lines = {SaleLineInputDto{.variantId = "v1", .quantity = 2, .unitPrice = DecimalNumber("120.50")},
                              SaleLineInputDto{.variantId = "v9", .quantity = 1}},
                    .customerId = QString("c1")}));
       },
       "PATCH", "/api/v1/app/pos/quotations/q1", "",
       R"({"lines":[{"variantId":"v1","quantity":2,"unitPrice":120.5},{"variantId":"v9","quantity":1}],)"
       R"("customerId":"c1"})",
       quotationJson()},
      {"quotation cancelled", [](AppPosClient& c) { return drop(c.appPosCancelQuotation("q1")); }, "POST",
       "/api/v1/app/pos/quotations/q1/cancel", "", "", quotationJson()},
      {"quotation list", [](AppPosClient& c) { return drop(c.appPosQuotationList()); }, "GET",
       "/api/v1/app/pos/quotations", "page=1&limit=20", "", quotationPageJson()},
      {"open quotations, searched",
       [](AppPosClient& c) {
         // An explicit page replaces the default of 1 while the limit keeps its default of 20. The
         // filters follow the paging values, and the status is sent in upper case.
         return drop(c.appPosQuotationList({.page = 2, .q = QString("karim"), .status = QuotationStatus::expired}));
       },
       "GET", "/api/v1/app/pos/quotations", "page=2&limit=20&q=karim&status=EXPIRED", "", quotationPageJson()},
      {"sales report",
       [](AppPosClient& c) {
         // Instants go out in UTC with three millisecond digits and escaped colons, whatever
         // offset they were written with. The end, 23:59:59.999 at +06:00, is six hours earlier in
         // UTC and becomes 17:59:59.999Z; the start has no fraction and still gets .000.
         return drop(c.appPosSalesReport(posCounterEndpointsAt(u"2026-02-28T18:00:00Z"),
                                         posCounterEndpointsAt(u"2026-03-01T23:59:59.999+06:00")));
       },
       "GET", "/api/v1/app/pos/reports/sales", "from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-01T17%3A59%3A59.999Z", "",
       salesReportJson()},
      {"sales report of every channel",
       [](AppPosClient& c) {
         // The channel value is sent in lower case, unlike the upper-case statuses and payment
         // methods. The row before sets no channel and expects no such parameter.
         return drop(c.appPosSalesReport(posCounterEndpointsAt(u"2026-02-28T18:00:00Z"),
                                         posCounterEndpointsAt(u"2026-03-01T18:00:00Z"),
                                         {.channel = ShopReportChannel::all}));
       },
       "GET", "/api/v1/app/pos/reports/sales",
       "from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-01T18%3A00%3A00.000Z&channel=all", "", salesReportJson()},
  };
}

TEST_F(PosCounterEndpointsTest, EachCallSendsItsMethodPathQueryBodyAndKey) {
  // The braces form an initializer list, which works only while the three functions return the
  // same type. All three tables are built before the first one runs, and the list outlives the
  // loop, so the reference stays valid.
  for (const auto& group : {settingsAndCatalogueCases(), registerAndShiftCases(), duesQuotationsAndReportCases()}) {
    runTable(group);
  }
}

TEST_F(PosCounterEndpointsTest, ListsReadInOrderAndAnEmptyArrayIsAnEmptyList) {
  // The same path answers twice, in this order: first the two registers, then an empty array. The
  // two calls below therefore have to stay in sequence.
  service.onSequence(
      "GET", "/api/v1/app/pos/registers",
      {FakeAnswer::json(Json::array({registerJson(), registerOpenJson()})), FakeAnswer::json(Json::array())});
  const auto registers = test::run(client->appPosRegisterList());
  // Asserted rather than expected, because the lines below index the list and must not run on a
  // shorter one.
  ASSERT_EQ(registers.size(), 2u);
  // The first fixture has no openSession key, which must read as an empty optional and not as an
  // error.
  EXPECT_FALSE(registers[0].openSession.has_value());
  EXPECT_EQ(registers[1].openSession->id, QStringLiteral("s1"));
  EXPECT_TRUE(test::run(client->appPosRegisterList()).empty());
}

TEST_F(PosCounterEndpointsTest, AnswersOfTheWrongShapeFailTheCall) {
  // An object that wraps the list in "data" is not accepted where a bare array is due, even though
  // other endpoints do page their answers that way.
  service.on("GET", "/api/v1/app/pos/registers", FakeAnswer::json(Json{{"data", Json::array()}}));
  EXPECT_THROW(test::run(client->appPosRegisterList()), ModelReadError);
  // One bad element fails the whole list: the first item is valid, the second is a string, and the
  // call must throw instead of returning the one item it could read.
  service.on("GET", "/api/v1/app/pos/catalog", FakeAnswer::json(Json::array({counterItemJson(), "v2"})));
  EXPECT_THROW(test::run(client->appPosCatalogue("r1")), ModelReadError);
  // Removes a required key from an otherwise complete shift. The fixture returns a new value on
  // each call, so the edit does not reach other tests.
  Json noCash = sessionDetailJson();
  noCash.erase("cash");
  service.on("GET", "/api/v1/app/pos/sessions/s1", FakeAnswer::json(noCash));
  // A try block is used instead of EXPECT_THROW because the error's contents matter too: it has to
  // name both the model and the missing key. FAIL() is reached only if the read succeeds.
  try {
    test::run(client->appPosSession("s1"));
    FAIL() << "a shift without its reckoning read";
  } catch (const ModelReadError& error) {
    EXPECT_EQ(error.model(), QStringLiteral("SessionDetailDto"));
    EXPECT_EQ(error.key(), QStringLiteral("cash"));
  }
}

TEST_F(PosCounterEndpointsTest, InvoiceSettingsComeFromTheGeneralClient) {
  service.on("GET", "/api/v1/app/invoice-settings", FakeAnswer::json(invoiceSettingsFullJson()));
  // Built over the fixture's own HTTP client, so its request reaches the same fake service and can
  // be inspected below.
  AppClient app{http};
  const auto settings = test::run(app.appLotsInvoiceSettings());
  EXPECT_EQ(settings.layout, InvoiceSettingsDtoLayout::preprinted);
  ASSERT_EQ(settings.brandLogos.size(), 2u);
  EXPECT_EQ(settings.brandLogos[1].id, QStringLiteral("m2"));
  const auto sent = service.requests();
  // Exactly one request may have gone out. The check also guards the indexing that follows, which
  // confirms that this GET carries neither a query nor a body.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "");
  EXPECT_EQ(sent[0].body, "");
}

}  // namespace
}  // namespace ivrelt::api
