// The counter's sale and gadget lookup endpoints over the real HTTP client against the loopback
// fake service, with the idempotency interceptor of the main client in the chain.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_sales.h"
#include "pos_sales_fixtures.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using test::FakeAnswer;
using test_fixtures::receipt;
using test_fixtures::saleDetail;

// Money is text in the service's answers. The customer's due balance is left out on purpose, since
// a test below checks that it then reads as having no value.
Json saleResultJson() {
  return Json::parse(R"({"orderId": "o1", "orderNumber": "S-1", "grandTotal": "1250.00", "paid": "1300.00",
                         "change": "50.00", "due": "0.00"})");
}
// A page with no rows is enough here, as the table is about the request that is sent. The summary
// still has to be there, because the page model fails without it.
Json salePageJson() {
  return Json::parse(R"({"data": [], "summary": {"count": 0, "sales": "0.00", "returned": "0.00", "net": "0.00"},
                         "total": 0, "page": 1, "limit": 20})");
}
// The lists are empty but present: a lookup without its features does not read, even while the job
// is still running and has nothing to show.
Json lookupJson() {
  return Json::parse(R"({"status": "RUNNING", "features": [], "specs": [], "configurations": [], "photos": [],
                         "checked": false, "warnings": [], "jobId": "job-1"})");
}

// Builds the extras that carry an idempotency key with a call. The key is fixed text, so a row can
// expect the same key on the request.
net::RequestExtras withKey(const char* key) {
  net::RequestExtras extras;
  extras.idempotencyKey = QString::fromLatin1(key);
  return extras;
}

// The parse result is dereferenced without a check, so the text must be a valid ISO 8601 time.
Instant posSalesEndpointsAt(const char* iso) { return *Instant::parseIso8601(QString::fromLatin1(iso)); }

SaleLineInputDto line(const char* variantId, int quantity) { return {.variantId = variantId, .quantity = quantity}; }
// The amount is given as text but goes out as a JSON number: "1250" is sent as 1250.0 and "99.5"
// as 99.5.
TenderInputDto cash(const char* amount) { return {.tender = TenderInputDtoTender::cash, .amount = amount}; }

// The time of sale is fixed and not taken from the clock, so the expected body can be written out
// to the last byte.
SaleInputDto cashSale() {
  return {
      .registerId = "r1", .lines = {line("v1", 2)}, .tenders = {cash("1250")}, .soldAt = "2026-12-15T06:00:00.000Z"};
}

// An exchange with every required part filled in, plus three fields that the request leaves out.
// Its row in the table lists the full body, so a quotationId, soldAt or billDate that slipped
// through would fail the comparison.
ExchangeInputDto exchange() {
  ExchangeInputDto body{.registerId = "r1",
                        .lines = {line("v2", 1)},
                        .tenders = {cash("100")},
                        .fromOrderId = "o1",
                        .returns = {{.orderItemId = "i1", .quantity = 1}},
                        .restock = true,
                        .reason = "size",
                        .refundTender = ExchangeInputDtoRefundTender::due};
  // Nothing sets these; even when set they never reach the body.
  body.quotationId = "q1";
  body.soldAt = "2026-12-15T06:00:00.000Z";
  body.billDate = "2026-12-14";
  return body;
}

using test::drop;
using PosSalesEndpointsPosCase = test::EndpointCase<AppPosClient>;

// Each row gives a name, the call, the method, the path, the query, the body, the fake answer and
// last the idempotency key. Rows for calls made without a key of their own end at the answer.
// Queries and bodies are spelled out in full, so the order of their keys counts.
std::vector<PosSalesEndpointsPosCase> cases() {
  // Captured by copy in the first row's lambda, because the rows are run after this function has
  // returned.
  const net::RequestExtras payKey = withKey("pay-key-1");
  // Ids go into the path as one encoded segment: "o/1?x" becomes o%2F1%3Fx. Left as it is, the
  // slash would start a new segment and the question mark a query.
  return {
      {"sell under the pay panel's key", [payKey](AppPosClient& c) { return drop(c.appPosSell(cashSale(), payKey)); },
       "POST", "/api/v1/app/pos/sales", "",
       R"({"registerId":"r1","lines":[{"variantId":"v1","quantity":2}],"tenders":[{"tender":"CASH","amount":1250.0}],)"
       R"("soldAt":"2026-12-15T06:00:00.000Z"})",
       FakeAnswer::json(saleResultJson()), "pay-key-1"},
      {"one sale, its id one segment", [](AppPosClient& c) { return drop(c.appPosSale(QStringLiteral("o/1?x"))); },
       "GET", "/api/v1/app/pos/sales/o%2F1%3Fx", "", "", FakeAnswer::json(saleDetail())},
      {"receipt of a sale", [](AppPosClient& c) { return drop(c.appPosReceipt(QStringLiteral("o/1"))); }, "GET",
       "/api/v1/app/pos/sales/o%2F1/receipt", "", "", FakeAnswer::json(receipt())},
      {"sales with a limit only", [](AppPosClient& c) { return drop(c.appPosSales(1)); }, "GET",
       "/api/v1/app/pos/sales", "page=1&limit=1&sortOrder=desc", "", FakeAnswer::json(salePageJson())},
      {"sales with every filter first",
       [](AppPosClient& c) {
         // A page of 3 replaces the default of 1 seen in the other rows, and the limit and sort
         // order are still added. Times are sent with milliseconds, so 18:00:00Z becomes
         // 18:00:00.000Z, its colons are written as %3A, and the space in "ann b" becomes a plus
         // sign.
         return drop(c.appPosSales(20, {.q = "ann b",
                                        .from = posSalesEndpointsAt("2026-12-14T18:00:00Z"),
                                        .to = posSalesEndpointsAt("2026-12-15T17:59:59.999Z"),
                                        .registerId = "r1",
                                        .tender = PosTenderFilter::bankTransfer,
                                        .page = 3}));
       },
       "GET", "/api/v1/app/pos/sales",
       "q=ann+b&from=2026-12-14T18%3A00%3A00.000Z&to=2026-12-15T17%3A59%3A59.999Z&registerId=r1"
       "&tender=BANK_TRANSFER&page=3&limit=20&sortOrder=desc",
       "", FakeAnswer::json(salePageJson())},
      {"an empty search text is still sent", [](AppPosClient& c) { return drop(c.appPosSales(6, {.q = ""})); }, "GET",
       "/api/v1/app/pos/sales", "q=&page=1&limit=6&sortOrder=desc", "", FakeAnswer::json(salePageJson())},
      {"export asks for the first page of twenty",
       [](AppPosClient& c) { return drop(c.appShopExportSales({.q = "x", .tender = PosTenderFilter::due})); }, "GET",
       "/api/v1/app/pos/sales/export", "q=x&tender=DUE&page=1&limit=20&sortOrder=desc", "",
       FakeAnswer::text("id,total\n")},
      {"return to a card",
       [](AppPosClient& c) {
         // No serials and no register are given, so neither key may appear in the body.
         return drop(c.appPosReturnItems(QStringLiteral("o1"),
                                         {.lines = {{.orderItemId = "i1", .quantity = 2}},
                                          .restock = true,
                                          .refundTender = ReturnInputDtoRefundTender::card,
                                          .reason = "broken"},
                                         withKey("ret-1")));
       },
       "POST", "/api/v1/app/pos/sales/o1/returns", "",
       R"({"lines":[{"orderItemId":"i1","quantity":2}],"restock":true,"refundTender":"CARD","reason":"broken"})",
       FakeAnswer::json(Json::parse(R"({"refunded": "10.00", "fully": false, "paidBack": "10.00", "offDue": "0.00"})")),
       "ret-1"},
      {"return in cash from a register",
       [](AppPosClient& c) {
         // The counterpart of the card return: here the serials and the register are set, and both
         // must be sent, the serials inside their line and the register at the end.
         return drop(c.appPosReturnItems(
             QStringLiteral("o1"),
             {.lines = {{.orderItemId = "i1", .quantity = 1, .serials = std::vector<QString>{"SN1"}}},
              .restock = false,
              .refundTender = ReturnInputDtoRefundTender::cash,
              .reason = "damaged",
              .registerId = "r1"},
             withKey("ret-2")));
       },
       "POST", "/api/v1/app/pos/sales/o1/returns", "",
       R"({"lines":[{"orderItemId":"i1","quantity":1,"serials":["SN1"]}],"restock":false,"refundTender":"CASH",)"
       R"("reason":"damaged","registerId":"r1"})",
       FakeAnswer::json(Json::parse(R"({"refunded": "5.00", "fully": true, "paidBack": "5.00", "offDue": "0.00"})")),
       "ret-2"},
      {"addition without a customer",
       [](AppPosClient& c) {
         // No customer is given, so the body must go without the key and not carry a null. The
         // note is set and must be sent.
         return drop(c.appPosAddToSale(
             QStringLiteral("o1"),
             {.registerId = "r1", .lines = {line("v3", 1)}, .tenders = {cash("99.5")}, .note = "later"},
             withKey("add-1")));
       },
       "POST", "/api/v1/app/pos/sales/o1/additions", "",
       R"({"registerId":"r1","lines":[{"variantId":"v3","quantity":1}],"tenders":[{"tender":"CASH","amount":99.5}],)"
       R"("note":"later"})",
       FakeAnswer::json(
           Json::parse(R"({"orderId": "o1", "orderNumber": "S-1", "added": "99.50", "grandTotal": "1349.50",
                                        "paid": "99.50", "change": "0.00", "due": "0.00"})")),
       "add-1"},
      {"release due posts nothing", [](AppPosClient& c) { return drop(c.appPosReleaseDue(QStringLiteral("o1"))); },
       "POST", "/api/v1/app/pos/sales/o1/release-due", "", "",
       FakeAnswer::json(Json::parse(R"({"released": "300.00"})"))},
      {"exchange sends none of the three unset keys",
       [](AppPosClient& c) { return drop(c.appPosExchange(exchange(), withKey("ex-1"))); }, "POST",
       "/api/v1/app/pos/exchanges", "",
       R"({"registerId":"r1","lines":[{"variantId":"v2","quantity":1}],"tenders":[{"tender":"CASH","amount":100.0}],)"
       R"("fromOrderId":"o1","returns":[{"orderItemId":"i1","quantity":1}],"restock":true,"reason":"size",)"
       R"("refundTender":"DUE"})",
       FakeAnswer::json(Json::parse(R"({"orderId": "o2", "orderNumber": "S-2", "grandTotal": "100.00", "paid": "0.00",
           "change": "0.00", "due": "0.00", "credit": "150.00", "refund": "50.00"})")),
       "ex-1"},
      {"quote of a bill without a discount",
       [](AppPosClient& c) { return drop(c.appPosQuote({.lines = {line("v1", 3)}})); }, "POST", "/api/v1/app/pos/quote",
       "", R"({"lines":[{"variantId":"v1","quantity":3}]})",
       FakeAnswer::json(Json::parse(R"({"subtotal": "30.00", "discountTotal": "0.00", "taxTotal": "0.00",
                                        "taxInclusive": true, "grandTotal": "30.00"})"))},
      {"gadget lookup", [](AppPosClient& c) { return drop(c.appPosGadgetLookup({.brand = "Acme", .model = "X 1"})); },
       "POST", "/api/v1/app/pos/gadget-lookup", "", R"({"brand":"Acme","model":"X 1"})",
       FakeAnswer::json(lookupJson())},
      {"gadget lookup status",
       [](AppPosClient& c) { return drop(c.appPosGadgetLookupStatus(QStringLiteral("job/1"))); }, "GET",
       "/api/v1/app/pos/gadget-lookup/job%2F1", "", "", FakeAnswer::json(lookupJson())},
  };
}

// Adds nothing to the shared table fixture. It fixes the client type and gives the tests their
// suite name, while `client` and `service` come from the base.
class PosSalesEndpointsTest : public test::EndpointTableTest<AppPosClient> {};

TEST_F(PosSalesEndpointsTest, EachEndpointSendsItsRequestAndReadsItsAnswer) { runTable(cases()); }

TEST_F(PosSalesEndpointsTest, ResultsComeBackAsTheServiceSentThem) {
  // The export holds a quoted field with a comma in it, so any parsing or trimming on the way
  // would change the text compared below.
  service.on("GET", "/api/v1/app/pos/sales/export", FakeAnswer::text("id,total\no1,\"1,250.00\"\n", 200, "text/csv"));
  EXPECT_EQ(test::run(client->appShopExportSales()), QStringLiteral("id,total\no1,\"1,250.00\"\n"));

  service.on("POST", "/api/v1/app/pos/sales", FakeAnswer::json(saleResultJson()));
  // The money fields stay as the text that came, so "1250.00" keeps its two decimals.
  const auto result = test::run(client->appPosSell(cashSale(), withKey("k")));
  EXPECT_EQ(result.grandTotal, QStringLiteral("1250.00"));
  EXPECT_FALSE(result.customerDueBalance.has_value());

  Json numbers = saleResultJson();
  // A zero sent as a number is still the wrong type for money and must not be read as "0.00".
  numbers["due"] = 0;
  // Answers the same method and path as above, and has to take the place of the earlier answer for
  // the failure to be seen.
  service.on("POST", "/api/v1/app/pos/sales", FakeAnswer::json(numbers));
  // The request itself succeeds, so the error comes from reading the answer and has to reach the
  // caller through the awaited call.
  EXPECT_THROW(test::run(client->appPosSell(cashSale(), withKey("k"))), ModelReadError);
}

}  // namespace
}  // namespace ivrelt::api
