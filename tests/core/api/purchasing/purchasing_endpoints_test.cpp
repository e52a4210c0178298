// The purchasing, supplier and trade partner endpoints over the real HTTP client, with the
// idempotency interceptor of the main chain, against the loopback fake service: what goes over
// the wire for each call, which writes carry the caller's key, and answers that must not read.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/partners.h"
#include "core/api/generated/models/purchases.h"
#include "core/api/generated/models/supplier_money.h"
#include "core/api/generated/models/suppliers.h"
#include "purchasing_fixtures.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using namespace ivrelt::api::testing;
using test::drop;
using test::FakeAnswer;
using PurchasingCase = test::EndpointCase<AppPosClient>;

// The class adds nothing of its own; it exists because TEST_F takes the suite's name from the
// fixture class. GoogleTest builds a new fixture object for each test below. A table row is filled
// by position: title, call, method, path, query, body and answer, then the idempotency key for
// those writes that take one. A row that stops at the answer names no key, so a value put in the
// wrong place changes what the row checks.
class PurchasingEndpointsTest : public test::EndpointTableTest<AppPosClient> {};

// Each call is a lambda without captures that gets the client as its argument, so the table can be
// returned and run after this function's locals are gone. Ids with a slash or a question mark are
// used on purpose: po/1?x has to arrive as po%2F1%3Fx, or the id would split the path and start a
// query.
std::vector<PurchasingCase> purchaseOrderCases() {
  const Json detail = purchaseDetailJson();
  const Json page = purchasePageJson();
  return {
      {"the list's first page, nothing chosen", [](AppPosClient& c) { return drop(c.appShopPurchasesList(1, 20)); },
       "GET", "/api/v1/app/pos/purchases", "page=1&limit=20&sortOrder=desc", "", page},
      {"partly received orders",
       [](AppPosClient& c) { return drop(c.appShopPurchasesList(1, 20, {.status = PurchaseStatusFilter::partial})); },
       "GET", "/api/v1/app/pos/purchases", "status=PARTIAL&page=1&limit=20&sortOrder=desc", "", page},
      {"a search with + and & for one supplier, page 3",
       [](AppPosClient& c) {
         // The filters come before the paging in the expected query, although the page and limit
         // are the first arguments here. The text is form encoded: the plus becomes %2B, the space
         // a plus and the ampersand %26, so PO+7 & co goes out as PO%2B7+%26+co. A bare plus would
         // read back as a space, and a bare ampersand would end the parameter early.
         return drop(c.appShopPurchasesList(
             3, 20, {.q = "PO+7 & co", .status = PurchaseStatusFilter::cancelled, .supplierId = "s/1"}));
       },
       "GET", "/api/v1/app/pos/purchases",
       "q=PO%2B7+%26+co&status=CANCELLED&supplierId=s%2F1&page=3&limit=20&sortOrder=desc", "", page},
      {"one order, its id one segment", [](AppPosClient& c) { return drop(c.appShopPurchase("po/1?x")); }, "GET",
       "/api/v1/app/pos/purchases/po%2F1%3Fx", "", "", detail},
      {"a draft without note or day; the unsent flag stays out",
       [](AppPosClient& c) {
         // settledBefore is set to true here and is still absent from the expected body, while
         // placeNow is written even when it is false. Costs are held as decimal text but go out as
         // JSON numbers, so "12.5" becomes 12.5 without quotes. The last argument is the caller's
         // key; it is repeated as the row's last field and is no part of the body.
         return drop(c.appShopCreatePurchase({.supplierId = "s-1",
                                              .locationId = "loc-1",
                                              .items = {{.variantId = "v-1", .quantity = 10, .unitCost = "12.5"},
                                                        {.variantId = "v-2", .quantity = 1, .unitCost = "21000"}},
                                              .settledBefore = true,
                                              .placeNow = false},
                                             "po-new-1741000000000001"));
       },
       "POST", "/api/v1/app/pos/purchases", "",
       R"({"supplierId":"s-1","locationId":"loc-1","items":[{"variantId":"v-1","quantity":10,"unitCost":12.5},)"
       R"({"variantId":"v-2","quantity":1,"unitCost":21000}],"placeNow":false})",
       detail, "po-new-1741000000000001"},
      {"created and placed at once, with note and day",
       [](AppPosClient& c) {
         // A cost of zero is a real value and has to be written as 0, not left out as if it were
         // unset. This row also sets the note and the expected day, which the draft above leaves
         // out of its body by not setting them.
         return drop(c.appShopCreatePurchase({.supplierId = "s-1",
                                              .locationId = "loc-1",
                                              .items = {{.variantId = "v-1", .quantity = 4, .unitCost = "0"}},
                                              .note = "Call before",
                                              .expectedAt = "2026-03-04T18:00:00.000Z",
                                              .placeNow = true},
                                             "po-new-2"));
       },
       "POST", "/api/v1/app/pos/purchases", "",
       R"({"supplierId":"s-1","locationId":"loc-1","items":[{"variantId":"v-1","quantity":4,"unitCost":0}],)"
       R"("note":"Call before","expectedAt":"2026-03-04T18:00:00.000Z","placeNow":true})",
       detail, "po-new-2"},
      {"an update with the note emptied clears it",
       [](AppPosClient& c) {
         // An empty note is still a set note: it goes out as "", which differs from leaving the
         // key out. The supplier, the location and the expected day are not set, so the body
         // doesn't name them. settledBefore stays out here too, this time with the value false.
         return drop(
             c.appShopUpdatePurchase("po/1", {.items = {{.variantId = "v-1", .quantity = 3, .unitCost = "99.95"}},
                                              .note = "",
                                              .settledBefore = false}));
       },
       "PATCH", "/api/v1/app/pos/purchases/po%2F1", "",
       R"({"items":[{"variantId":"v-1","quantity":3,"unitCost":99.95}],"note":""})", detail},
      {"an update clearing the expected day sends null",
       [](AppPosClient& c) {
         // The expected day has three states on an update. Unset, as in the row above, it is left
         // out; api::null writes an explicit null; a text, as in the row below, writes that text.
         // Treating null like unset would lose the request to clear the day. An empty item list is
         // written as [], not dropped.
         return drop(c.appShopUpdatePurchase("po-1", {.items = {}, .note = "", .expectedAt = api::null}));
       },
       "PATCH", "/api/v1/app/pos/purchases/po-1", "", R"({"items":[],"note":"","expectedAt":null})", detail},
      {"an update of every header field and no lines",
       [](AppPosClient& c) {
         // Even when just the header changes, the items go out as an empty array, so the key is
         // part of the body in each of the three update rows. An update takes no key argument,
         // which is why the row ends at the answer.
         return drop(c.appShopUpdatePurchase("po-1", {.supplierId = "s-2",
                                                      .locationId = "loc-2",
                                                      .items = {},
                                                      .note = "Second floor",
                                                      .expectedAt = "2026-03-09T18:00:00.000Z"}));
       },
       "PATCH", "/api/v1/app/pos/purchases/po-1", "",
       R"({"supplierId":"s-2","locationId":"loc-2","items":[],"note":"Second floor","expectedAt":"2026-03-09T18:00:00.000Z"})",
       detail},
      {"place", [](AppPosClient& c) { return drop(c.appShopPlacePurchase("po/1")); }, "POST",
       "/api/v1/app/pos/purchases/po%2F1/place", "", "", detail},
      {"cancel", [](AppPosClient& c) { return drop(c.appShopCancelPurchase("po/1")); }, "POST",
       "/api/v1/app/pos/purchases/po%2F1/cancel", "", "", detail},
      {"a delivery with VAT and serials",
       [](AppPosClient& c) {
         // Serials are optional for each line: the first line sets none and has no serials key at
         // all, while the second lists two serials for its two units. The VAT is built from
         // decimal text and is written as the bare number 62.5 after the lines.
         return drop(c.appShopReceivePurchase(
             "po/1",
             {.lines = {{.itemId = "it-1", .quantity = 4},
                        {.itemId = "it-2", .quantity = 2, .serials = std::vector<QString>{"IMEI-1", "IMEI-2"}}},
              .vatAmount = DecimalNumber("62.5")},
             "po-receive-1741000000000002"));
       },
       "POST", "/api/v1/app/pos/purchases/po%2F1/receive", "",
       R"({"lines":[{"itemId":"it-1","quantity":4},{"itemId":"it-2","quantity":2,"serials":["IMEI-1","IMEI-2"]}],)"
       R"("vatAmount":62.5})",
       detail, "po-receive-1741000000000002"},
      {"a delivery of which one line brought nothing, no VAT",
       [](AppPosClient& c) {
         // The line with quantity 0 has to stay in the body beside the one with 5, so a zero is
         // not filtered out as an empty line. With the VAT unset there is no vatAmount key, rather
         // than a 0.
         return drop(c.appShopReceivePurchase(
             "po-1", {.lines = {{.itemId = "it-1", .quantity = 0}, {.itemId = "it-3", .quantity = 5}}},
             "po-receive-3"));
       },
       "POST", "/api/v1/app/pos/purchases/po-1/receive", "",
       R"({"lines":[{"itemId":"it-1","quantity":0},{"itemId":"it-3","quantity":5}]})", detail, "po-receive-3"},
  };
}

// In this table the creates and the deliveries name a key; the updates, place and cancel don't.
TEST_F(PurchasingEndpointsTest, PurchaseOrdersSendTheirQueryInOrderAndExactlyTheirBodies) {
  runTable(purchaseOrderCases());
}

// The prices are applied with a POST that names no key, so the return of goods is the single row
// here with one. Both kinds of return answer, the short and the full fixture, are read in one list
// by the row for an order's returns.
TEST_F(PurchasingEndpointsTest, PriceReviewAndReturnsSendExactlyTheirBodiesAndTheReturnTakesTheCallersKey) {
  const Json returned = purchaseReturnJson();
  runTable({
      {"the review", [](AppPosClient& c) { return drop(c.appShopPriceReview("po/1")); }, "GET",
       "/api/v1/app/pos/purchases/po%2F1/price-review", "", "", priceReviewJson()},
      {"applying two prices",
       [](AppPosClient& c) {
         // Prices follow the same rule as costs: "160" is written as 160 and "24999.99" as
         // 24999.99, both without quotes.
         return drop(c.appShopApplyPriceReview(
             "po/1", {.lines = {{.variantId = "v-1", .price = "160"}, {.variantId = "v-2", .price = "24999.99"}}}));
       },
       "POST", "/api/v1/app/pos/purchases/po%2F1/price-review", "",
       R"({"lines":[{"variantId":"v-1","price":160},{"variantId":"v-2","price":24999.99}]})", Json{{"updated", 2}}},
      {"an order's returns", [](AppPosClient& c) { return drop(c.appPartnersPurchaseReturns("po/1")); }, "GET",
       "/api/v1/app/pos/purchases/po%2F1/returns", "", "", Json::array({returned, purchaseReturnFullJson()})},
      {"goods back, serials only for the tracked line, never VAT or note",
       [](AppPosClient& c) {
         // VAT and note are filled in so that the row can show them staying out: the expected body
         // ends after the lines. If the client began to write either one, this row would catch it.
         // The serials go with the second line and leave no empty list on the first.
         return drop(c.appPartnersReturnGoods(
             "po/1",
             {.lines = {{.purchaseOrderItemId = "it-1", .quantity = 2},
                        {.purchaseOrderItemId = "it-2", .quantity = 1, .serials = std::vector<QString>{"IMEI-1"}}},
              .vatAmount = DecimalNumber("10"),
              .note = "broken seal"},
             "po-return-1741000000000003"));
       },
       "POST", "/api/v1/app/pos/purchases/po%2F1/returns", "",
       R"({"lines":[{"purchaseOrderItemId":"it-1","quantity":2},)"
       R"({"purchaseOrderItemId":"it-2","quantity":1,"serials":["IMEI-1"]}]})",
       returned, "po-return-1741000000000003"},
  });
  // An order without returns is answered with an empty array, which has to read as an empty list
  // and not as a problem. It stands outside the table because the returned value itself is
  // checked, and it uses po-2 to stay clear of the path the table answers for po/1.
  service.on("GET", "/api/v1/app/pos/purchases/po-2/returns", FakeAnswer::json(Json::array()));
  EXPECT_TRUE(test::run(client->appPartnersPurchaseReturns("po-2")).empty());
}

// Here the limit is the one positional argument and the page sits among the options, unlike in the
// purchase list. Left unset, the page goes out as 1, so asking for 100 suppliers gives
// page=1&limit=100&sortOrder=desc. includeInactive appears in the query in the row that sets it
// and nowhere else.
TEST_F(PurchasingEndpointsTest, SuppliersSendTheirQueryInOrderAndOnlyTheFieldsSet) {
  const Json supplier = supplierJson();
  runTable({
      {"the order editor's picker", [](AppPosClient& c) { return drop(c.appShopSuppliers(100)); }, "GET",
       "/api/v1/app/pos/suppliers", "page=1&limit=100&sortOrder=desc", "", supplierPageJson()},
      {"the list searched on page 2 with switched off ones",
       [](AppPosClient& c) { return drop(c.appShopSuppliers(20, {.q = "ab", .includeInactive = true, .page = 2})); },
       "GET", "/api/v1/app/pos/suppliers", "q=ab&includeInactive=true&page=2&limit=20&sortOrder=desc", "",
       supplierPageJson()},
      {"a search of a phone with +", [](AppPosClient& c) { return drop(c.appShopSuppliers(20, {.q = "+880 17"})); },
       "GET", "/api/v1/app/pos/suppliers", "q=%2B880+17&page=1&limit=20&sortOrder=desc", "", supplierPageJson()},
      {"one supplier", [](AppPosClient& c) { return drop(c.appShopSupplier("s/1")); }, "GET",
       "/api/v1/app/pos/suppliers/s%2F1", "", "", supplierDetailFullJson()},
      {"a new supplier with a name alone",
       [](AppPosClient& c) { return drop(c.appShopCreateSupplier({.name = "Rahim Traders"})); }, "POST",
       "/api/v1/app/pos/suppliers", "", R"({"name":"Rahim Traders"})", supplier},
      {"a new supplier in full",
       [](AppPosClient& c) {
         // With the row above, this covers both ends of a create: a name alone gives a body with
         // one key, and all five fields give five keys in the order shown.
         return drop(c.appShopCreateSupplier(
             {.name = "Rahim", .phone = "017", .email = "r@x.com", .address = "Mirpur", .note = "Tuesdays"}));
       },
       "POST", "/api/v1/app/pos/suppliers", "",
       R"({"name":"Rahim","phone":"017","email":"r@x.com","address":"Mirpur","note":"Tuesdays"})", supplier},
      {"the form with the phone emptied",
       [](AppPosClient& c) {
         // The form passes its texts even when they are empty, so the phone, email and note go out
         // as "" and can clear stored values. isActive is not set and stays out. The switch row
         // below is the reverse: it sends isActive alone, so flipping it names no text field.
         return drop(c.appShopUpdateSupplier(
             "s/1", {.name = "Rahim", .phone = "", .email = "", .address = "Mirpur", .note = ""}));
       },
       "PATCH", "/api/v1/app/pos/suppliers/s%2F1", "",
       R"({"name":"Rahim","phone":"","email":"","address":"Mirpur","note":""})", supplier},
      {"the switch alone", [](AppPosClient& c) { return drop(c.appShopUpdateSupplier("s-1", {.isActive = false})); },
       "PATCH", "/api/v1/app/pos/suppliers/s-1", "", R"({"isActive":false})", supplier},
      {"linked as a new customer",
       [](AppPosClient& c) { return drop(c.appPartnersLink("s/1", {.createCustomer = true})); }, "POST",
       "/api/v1/app/pos/suppliers/s%2F1/link", "", R"({"createCustomer":true})", tradePartnerJson()},
      {"linked to the customer with the phone",
       [](AppPosClient& c) { return drop(c.appPartnersLink("s/1", {.customerId = "c-7"})); }, "POST",
       "/api/v1/app/pos/suppliers/s%2F1/link", "", R"({"customerId":"c-7"})", tradePartnerFullJson()},
      {"unlinked, answered without a body", [](AppPosClient& c) { return c.appPartnersUnlink("s/1"); }, "DELETE",
       "/api/v1/app/pos/suppliers/s%2F1/link", "", "", FakeAnswer::empty(204)},
  });
}

// Amounts enter as decimal text and leave as JSON numbers without needless digits: "500" becomes
// 500, "1250.50" becomes 1250.5 and "0.5" stays 0.5. Payments, refunds and new old dues name a
// key; correcting or voiding an old due doesn't.
TEST_F(PurchasingEndpointsTest, SupplierMoneyWritesSendWholeAmountsAsIntegersAndTheDialogsKeys) {
  const Json detail = supplierDetailJson();
  const Json due = supplierOldDueJson();
  runTable({
      {"cash not from a drawer",
       [](AppPosClient& c) {
         // Without a registerId the body has no such key, and that alone separates this cash
         // payment from the next row's cash out of a drawer. The enumerator cash is written as
         // CASH.
         return drop(c.appShopPaySupplier("s/1", {.amount = "500", .method = SupplierPaymentInputDtoMethod::cash},
                                          "supplier-pay-1741000000000004"));
       },
       "POST", "/api/v1/app/pos/suppliers/s%2F1/payments", "", R"({"amount":500,"method":"CASH"})", detail,
       "supplier-pay-1741000000000004"},
      {"cash from a drawer against an order, allocations never sent",
       [](AppPosClient& c) {
         // allocations holds a value here, yet the expected body has none, so setting it has no
         // effect on what is sent. The note, the order and the register are written in that order
         // after the method, and the amount loses its trailing zero.
         return drop(c.appShopPaySupplier("s-1",
                                          {.amount = "1250.50",
                                           .method = SupplierPaymentInputDtoMethod::cash,
                                           .note = "first half",
                                           .purchaseOrderId = "po-1",
                                           .allocations = std::vector<AnyJson>{AnyJson(Json(1))},
                                           .registerId = "r-1"},
                                          "supplier-pay-5"));
       },
       "POST", "/api/v1/app/pos/suppliers/s-1/payments", "",
       R"({"amount":1250.5,"method":"CASH","note":"first half","purchaseOrderId":"po-1","registerId":"r-1"})", detail,
       "supplier-pay-5"},
      {"settled in the old software",
       [](AppPosClient& c) {
         // The method previous goes through the same payments endpoint as cash and takes a key in
         // the same way; just the word PREVIOUS in the body tells the two apart.
         return drop(c.appShopPaySupplier("s-1", {.amount = "750", .method = SupplierPaymentInputDtoMethod::previous},
                                          "supplier-pay-6"));
       },
       "POST", "/api/v1/app/pos/suppliers/s-1/payments", "", R"({"amount":750,"method":"PREVIOUS"})", detail,
       "supplier-pay-6"},
      {"money back into a drawer, the note never sent",
       [](AppPosClient& c) {
         // The note is set but left out of the body, although a payment sends its note. The
         // register is written, so a refund can still name the drawer.
         return drop(c.appPartnersRefund("s/1",
                                         {.amount = "300",
                                          .method = SupplierRefundInputDtoMethod::cash,
                                          .note = "overcharged",
                                          .registerId = "r-1"},
                                         "supplier-refund-7"));
       },
       "POST", "/api/v1/app/pos/suppliers/s%2F1/refunds", "", R"({"amount":300,"method":"CASH","registerId":"r-1"})",
       supplierRefundJson(), "supplier-refund-7"},
      {"money back by bank transfer",
       [](AppPosClient& c) {
         // The enumerator's spelling and the word sent differ here: bankTransfer has to be written
         // as BANK_TRANSFER, with the underscore.
         return drop(c.appPartnersRefund("s-1", {.amount = "0.5", .method = SupplierRefundInputDtoMethod::bankTransfer},
                                         "supplier-refund-8"));
       },
       "POST", "/api/v1/app/pos/suppliers/s-1/refunds", "", R"({"amount":0.5,"method":"BANK_TRANSFER"})",
       supplierRefundJson(), "supplier-refund-8"},
      {"an old due with a note; its day never sent",
       [](AppPosClient& c) {
         // The day is passed as raw JSON in the field at and does not reach the body, which
         // carries the amount and the note alone.
         return drop(c.appPartnersAddOldDue(
             "s/1", {.amount = "4000", .note = "Old ledger balance on 31 Oct", .at = AnyJson(Json("2025-10-31"))},
             "supplier-old-due-9"));
       },
       "POST", "/api/v1/app/pos/suppliers/s%2F1/old-dues", "",
       R"({"amount":4000,"note":"Old ledger balance on 31 Oct"})", due, "supplier-old-due-9"},
      {"an old due without a note",
       [](AppPosClient& c) { return drop(c.appPartnersAddOldDue("s-1", {.amount = "10"}, "supplier-old-due-10")); },
       "POST", "/api/v1/app/pos/suppliers/s-1/old-dues", "", R"({"amount":10})", due, "supplier-old-due-10"},
      {"an old due corrected, both ids one segment each",
       [](AppPosClient& c) {
         // Each id is encoded by itself before it joins the path: s/1 and od/1 become s%2F1 and
         // od%2F1, and the slashes between the segments stay as they are. Encoding the finished
         // path as a whole would break those separators.
         return drop(
             c.appPartnersEditOldDue("s/1", "od/1", {.amount = "3500", .reason = "typo", .note = "Old ledger"}));
       },
       "PATCH", "/api/v1/app/pos/suppliers/s%2F1/old-dues/od%2F1", "",
       R"({"amount":3500,"reason":"typo","note":"Old ledger"})", due},
      {"an old due corrected with the note emptied",
       [](AppPosClient& c) {
         // The emptied note is passed as an unset field, not as "" as in the supplier form, so the
         // body has no note key and holds just the amount and the reason.
         return drop(c.appPartnersEditOldDue("s-1", "od-1", {.amount = "3500.75", .reason = "typo"}));
       },
       "PATCH", "/api/v1/app/pos/suppliers/s-1/old-dues/od-1", "", R"({"amount":3500.75,"reason":"typo"})", due},
      {"an old due voided",
       [](AppPosClient& c) { return drop(c.appPartnersVoidOldDue("s/1", "od/1", {.reason = "entered twice"})); },
       "POST", "/api/v1/app/pos/suppliers/s%2F1/old-dues/od%2F1/void", "", R"({"reason":"entered twice"})", due},
  });
}

// The set-off names a key; its reversal, also a POST, goes without one and is addressed by the
// set-off's own id, with no partner in the path.
TEST_F(PurchasingEndpointsTest, PartnersSendTheirQueryInOrderAndTheSetoffTakesTheCallersKey) {
  const Json result = setoffResultJson();
  // The list answer is built by hand from one partner fixture in a page envelope, with a total of
  // 1 to match its single row. Both list rows share it, including the one that asks for page 2.
  const Json page = Json{{"data", Json::array({tradePartnerJson()})}, {"total", 1}, {"page", 1}, {"limit", 20}};
  runTable({
      {"the first page", [](AppPosClient& c) { return drop(c.appPartnersList(1, 20)); }, "GET",
       "/api/v1/app/pos/partners", "page=1&limit=20&sortOrder=desc", "", page},
      {"searched with &", [](AppPosClient& c) { return drop(c.appPartnersList(2, 20, {.q = "Rahim & Sons"})); }, "GET",
       "/api/v1/app/pos/partners", "q=Rahim+%26+Sons&page=2&limit=20&sortOrder=desc", "", page},
      {"the partner page's statement", [](AppPosClient& c) { return drop(c.appPartnersStatement("s/1", 200)); }, "GET",
       "/api/v1/app/pos/partners/s%2F1/statement", "limit=200", "", partnerStatementJson()},
      {"a set-off without a note",
       [](AppPosClient& c) { return drop(c.appPartnersSetoff("s/1", {.amount = "750"}, "setoff-1741000000000011")); },
       "POST", "/api/v1/app/pos/partners/s%2F1/setoffs", "", R"({"amount":750})", result, "setoff-1741000000000011"},
      {"a set-off with a note",
       [](AppPosClient& c) {
         return drop(c.appPartnersSetoff("s-1", {.amount = "120.25", .note = "month end"}, "setoff-12"));
       },
       "POST", "/api/v1/app/pos/partners/s-1/setoffs", "", R"({"amount":120.25,"note":"month end"})", result,
       "setoff-12"},
      {"a reversal", [](AppPosClient& c) { return drop(c.appPartnersReverse("so/1", {.note = "wrong partner"})); },
       "POST", "/api/v1/app/pos/setoffs/so%2F1/reverse", "", R"({"note":"wrong partner"})", result},
  });
}

// A time-out after the service made the order must not make a second one: every attempt of one
// editor goes out under that editor's key, whatever key the extras carry.
TEST_F(PurchasingEndpointsTest, ARetriedCreateCarriesTheEditorsKeyAndANewEditorANewOne) {
  // The same body is used for all three attempts, so the keys are what tells a retry from a new
  // order.
  const CreatePurchaseOrderDto body{.supplierId = "s-1",
                                    .locationId = "loc-1",
                                    .items = {{.variantId = "v-1", .quantity = 2, .unitCost = "10"}},
                                    .placeNow = true};
  // The service first refuses with 503, which has to reach the caller as an ApiProblem.
  // Registering the same method and path again below replaces that answer for the attempts that
  // follow.
  service.on("POST", "/api/v1/app/pos/purchases", FakeAnswer::json(Json{{"message", "busy"}}, 503));
  EXPECT_THROW(test::run(apiCall(client->appShopCreatePurchase(body, "po-editor-1"))), ApiProblem);
  service.on("POST", "/api/v1/app/pos/purchases", FakeAnswer::json(purchaseDetailJson()));
  // The extras carry a key of their own, and the one passed as an argument has to win over it:
  // "stale" must not turn up among the keys sent.
  net::RequestExtras extras;
  extras.idempotencyKey = QStringLiteral("stale");
  EXPECT_EQ(test::run(client->appShopCreatePurchase(body, "po-editor-1", extras)).id, QStringLiteral("po-1"));
  test::run(client->appShopCreatePurchase(body, "po-editor-2"));
  // The refused first attempt counts as well, so the list has one entry for each of the three
  // calls: the first two share an editor's key and the third has its own. A hidden retry of the
  // 503 would add a fourth entry.
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"po-editor-1", "po-editor-1", "po-editor-2"}));
  EXPECT_EQ(freshKeys, 0);
}

TEST_F(PurchasingEndpointsTest, ALinkRefusedForAnExistingCustomerNamesThatCustomer) {
  service.on("POST", "/api/v1/app/pos/suppliers/s-1/link",
             FakeAnswer::json(Json::parse(R"({"code": "CUSTOMER_EXISTS", "message": "Karim has this phone.",
                                              "details": {"customerId": "c-7"}})"),
                              409));
  // The exception is caught by hand because its fields are checked, which EXPECT_THROW alone can't
  // do. Without the ADD_FAILURE, a link that went through would skip the catch block and let the
  // test pass having checked nothing.
  try {
    test::run(apiCall(client->appPartnersLink("s-1", {.createCustomer = true})));
    ADD_FAILURE() << "linked";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.kind(), ApiProblemKind::conflict);
    EXPECT_EQ(problem.code().value_or(QString()), QStringLiteral("CUSTOMER_EXISTS"));
    // The customer's id comes from the details of the refusal. It is the same kind of id that the
    // link call accepts as customerId, so a caller can go on from here to link the existing
    // customer. The empty default makes an absent id fail the comparison.
    EXPECT_EQ(problem.details().value("customerId", ""), "c-7");
    EXPECT_EQ(problem.message().value_or(QString()), QStringLiteral("Karim has this phone."));
  }
}

// A body that cannot be written stops before anything goes out.
TEST_F(PurchasingEndpointsTest, ABodyThatCannotBeWrittenSendsNothing) {
  // The amount has a comma, so it is not a decimal that could be written as a JSON number. The
  // call is not wrapped in apiCall, and the test sees the std exception itself instead of an
  // ApiProblem.
  EXPECT_THROW(test::run(client->appShopPaySupplier(
                   "s-1", {.amount = "12,5", .method = SupplierPaymentInputDtoMethod::card}, "supplier-pay-13")),
               std::invalid_argument);
  // Linking takes either an existing customer or the wish for a new one; setting both is refused
  // as a std::logic_error. std::invalid_argument derives from that type, so this check would
  // accept it too, while the check above is the narrower one.
  EXPECT_THROW(test::run(client->appPartnersLink("s-1", {.customerId = "c-7", .createCustomer = true})),
               std::logic_error);
  // No answer is registered in this test, and an empty request list shows that both calls threw
  // while the body was being built, before the service was reached.
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(PurchasingEndpointsTest, AnAnswerThatDoesNotReadEndsAsTheUnknownProblem) {
  Json detailWithoutDueTotal = supplierDetailJson();
  // The detail is otherwise the normal fixture, so the one erased key is what makes it unreadable.
  // A default of zero for it would hide a wrong total behind a payment that seems to have gone
  // through.
  detailWithoutDueTotal.erase("oldDueTotal");
  Json returnsOfBadLine = Json::array({purchaseReturnFullJson()});
  // The quantity is changed from a number to the text "2". It must not be converted silently, and
  // one bad line has to fail the whole list instead of being skipped.
  returnsOfBadLine[0]["lines"][0]["quantity"] = "2";
  // These rows have a different order from the tables above: title, method, path, answer and then
  // the call. The three returns rows use po-1, po-2 and po-3, so each bad answer has its own path.
  expectUnreadable({
      {"an order without a body", "GET", "/api/v1/app/pos/purchases/po-1", FakeAnswer::empty(200),
       [](AppPosClient& c) { return drop(c.appShopPurchase("po-1")); }},
      {"the returns as an object", "GET", "/api/v1/app/pos/purchases/po-1/returns",
       FakeAnswer::json(purchaseReturnJson()),
       [](AppPosClient& c) { return drop(c.appPartnersPurchaseReturns("po-1")); }},
      {"a return that is no object", "GET", "/api/v1/app/pos/purchases/po-2/returns",
       FakeAnswer::json(Json::array({"ret-1"})),
       [](AppPosClient& c) { return drop(c.appPartnersPurchaseReturns("po-2")); }},
      {"a return line's units as text", "GET", "/api/v1/app/pos/purchases/po-3/returns",
       FakeAnswer::json(returnsOfBadLine), [](AppPosClient& c) { return drop(c.appPartnersPurchaseReturns("po-3")); }},
      {"a payment answered by a detail without its old due total", "POST", "/api/v1/app/pos/suppliers/s-1/payments",
       FakeAnswer::json(detailWithoutDueTotal),
       [](AppPosClient& c) {
         // The key "k" just fills the argument, since these rows are about the answer. A 204 fails
         // the set-off below because its call has a result to read, whereas the unlink in the
         // supplier table expects exactly that empty answer.
         return drop(c.appShopPaySupplier("s-1", {.amount = "1", .method = SupplierPaymentInputDtoMethod::cash}, "k"));
       }},
      {"a link answered as text", "POST", "/api/v1/app/pos/suppliers/s-1/link",
       FakeAnswer::text("linked", 200, "text/plain"),
       [](AppPosClient& c) { return drop(c.appPartnersLink("s-1", {.createCustomer = true})); }},
      {"a set-off answered without a body", "POST", "/api/v1/app/pos/partners/s-1/setoffs", FakeAnswer::empty(204),
       [](AppPosClient& c) { return drop(c.appPartnersSetoff("s-1", {.amount = "1"}, "k")); }},
  });
}

}  // namespace
}  // namespace ivrelt::api
