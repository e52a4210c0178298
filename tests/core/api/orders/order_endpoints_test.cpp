// The order endpoints over the real HTTP client against the loopback fake service: what goes
// over the wire and how the answer comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/net/interceptor.h"
#include "order_fixtures.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using namespace testing;
using test::FakeAnswer;

using test::drop;
using EndpointCase = test::EndpointCase<AppClient>;

// The body is empty because the client, http and service members used below come from the base,
// which is set up here for AppClient.
class OrderEndpointsTest : public test::EndpointTableTest<AppClient> {};

// Dereferences the parse result unchecked, so pass only literals that are valid ISO 8601 instants.
Instant at(const char16_t* iso) { return *Instant::parseIso8601(iso); }

// Replaces the "o-1" of the minimal order, so that the answer carries the id the request was made
// for. The key already exists and therefore keeps its place in the key order.
Json detailWithId(const char* id) {
  Json order = minimalOrderJson();
  order["id"] = id;
  return order;
}

// A row gives, by position, a name, the call, the method, the path, the query, the body and the
// service's answer. Ids with a slash or question mark show the path encoding: "o/2?x" must arrive
// as o%2F2%3Fx. The first row shows the defaults: only a customer, page and limit are given, yet
// sortBy=placedAt and sortOrder=desc are sent as well. A search text set to "" is still sent as
// "q=", whereas one left unset is omitted.
std::vector<EndpointCase> listCases() {
  Json counts = Json::parse(R"({"byStatus": [{"status": "PENDING", "count": 3}], "held": 1})");
  Json incomplete = Json::parse(R"({"data": [], "meta": {"page": 1, "limit": 30, "total": 0, "totalPages": 0,
                                    "hasNextPage": false, "hasPreviousPage": false}})");
  return {
      {"one customer's orders", [](AppClient& c) { return drop(c.appOrdersList(2, 10, {.customerId = "c/9"})); }, "GET",
       "/api/v1/app/orders", "customerId=c%2F9&page=2&limit=10&sortBy=placedAt&sortOrder=desc", "", orderPageJson()},
      {"every filter",
       [](AppClient& c) {
         // Page and limit come first in the call but go out after the filters, followed by the two
         // sort keys. Instants are sent in UTC with milliseconds, so midnight at +06:00 on 1 March
         // becomes 18:00 on 28 February. A space in the search text becomes a plus in the query,
         // unlike the %20 of a path segment.
         return drop(c.appOrdersList(1, 20,
                                     {.status = Status::returnRequested,
                                      .paymentStatus = PaymentStatus::partiallyRefunded,
                                      .fraudClassification = FraudClassification::review,
                                      .flagged = true,
                                      .held = true,
                                      .duplicate = true,
                                      .shipmentStatus = ShipmentStatusFilter::outForDelivery,
                                      .q = "rahim 017",
                                      .customerId = "c-1",
                                      .from = at(u"2026-03-01T00:00:00+06:00"),
                                      .to = at(u"2026-03-31T23:59:59.999Z"),
                                      .sortBy = SortBy::grandTotal,
                                      .sortOrder = SortOrder::asc}));
       },
       "GET", "/api/v1/app/orders",
       "status=RETURN_REQUESTED&paymentStatus=PARTIALLY_REFUNDED&fraudClassification=REVIEW&flagged=true&held=true"
       "&duplicate=true&shipmentStatus=OUT_FOR_DELIVERY&q=rahim+017&customerId=c-1"
       "&from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T23%3A59%3A59.999Z&page=1&limit=20&sortBy=grandTotal"
       "&sortOrder=asc",
       "", orderPageJson()},
      {"an empty search text stays", [](AppClient& c) { return drop(c.appOrdersList(1, 20, {.q = ""})); }, "GET",
       "/api/v1/app/orders", "q=&page=1&limit=20&sortBy=placedAt&sortOrder=desc", "", orderPageJson()},
      {"counts", [](AppClient& c) { return drop(c.appOrdersCounts()); }, "GET", "/api/v1/app/orders/counts", "", "",
       counts},
      {"incomplete checkouts without search", [](AppClient& c) { return drop(c.appOrdersIncomplete(30)); }, "GET",
       "/api/v1/app/orders/incomplete", "page=1&limit=30&sortOrder=desc", "", incomplete},
      {"incomplete checkouts with search", [](AppClient& c) { return drop(c.appOrdersIncomplete(60, {.q = "karim"})); },
       "GET", "/api/v1/app/orders/incomplete", "q=karim&page=1&limit=60&sortOrder=desc", "", Json::object()},
      {"variants without search", [](AppClient& c) { return drop(c.appOrdersVariants()); }, "GET",
       "/api/v1/app/orders/variants", "", "", Json::array()},
      {"variants", [](AppClient& c) { return drop(c.appOrdersVariants({.q = "panjabi"})); }, "GET",
       "/api/v1/app/orders/variants", "q=panjabi", "",
       Json::parse(R"([{"variantId": "v", "productId": "p", "productName": "Panjabi", "sku": "P-1",
                        "price": "600.00", "currency": "BDT"}])")},
      {"order serials", [](AppClient& c) { return drop(c.appLotsListOrderSerials("o/2")); }, "GET",
       "/api/v1/app/orders/o%2F2/serials", "", "", Json::parse(R"({"units": [], "missing": []})")},
      {"order detail", [](AppClient& c) { return drop(c.appOrdersDetail("o/2?x")); }, "GET",
       "/api/v1/app/orders/o%2F2%3Fx", "", "", fullOrderJson()},
  };
}

// Rows are laid out as in listCases, with one more field at the end for the three calls that pass
// a key: the manual order, the refund and the payment. Money does not travel in one form: the
// quote sends its subtotal as text with two decimals, "1200" becoming "1200.00", while refund and
// payment amounts are sent as JSON numbers, "100.00" becoming 100 and "960.5" becoming 960.5.
std::vector<EndpointCase> writeCases() {
  Json quote = Json::parse(R"({"subtotal": "1200.00", "shipping": "0.00", "codFee": "12.00", "total": "1212.00",
                               "free": true, "deliveryAreaRequired": false})");
  Json extracted = Json::parse(R"({"items": []})");
  // This endpoint answers with the decision alone, not the whole order. The initialisation copies
  // it out of the temporary order, which is gone at the end of the statement.
  Json decision = fullOrderJson()["fraud"];
  Json serials = Json::parse(R"({"units": [{"serial": "A", "status": "SOLD", "orderItemId": "li-1"}],
                                 "missing": []})");
  return {
      {"phone quote",
       [](AppClient& c) {
         return drop(c.appOrdersPhoneQuote({.subtotal = "1200", .deliveryArea = PhoneQuoteDeliveryArea::insideDhaka}));
       },
       "POST", "/api/v1/app/orders/phone-quote", "", R"({"subtotal":"1200.00","deliveryArea":"INSIDE_DHAKA"})", quote},
      {"manual order under the form's key",
       [](AppClient& c) {
         // The expected body holds more than is set here: country "BD" and source "PHONE" are
         // filled in by default, and the fields left unset are omitted. The last argument is the
         // caller's key, which is no part of the body.
         return drop(c.appOrdersCreateManual(
             {.lines = {{.variantId = "v-1", .quantity = 1}},
              .shippingAddress = {.contactName = "R", .phone = "+8801711000000", .line1 = "L", .city = "Dhaka"},
              .couponCode = "EID10"},
             "form-1"));
       },
       "POST", "/api/v1/app/orders", "",
       R"({"lines":[{"variantId":"v-1","quantity":1}],"shippingAddress":{"contactName":"R","phone":"+8801711000000","line1":"L","country":"BD","city":"Dhaka"},"couponCode":"EID10","source":"PHONE"})",
       Json{{"orderId", "o-3"}, {"orderNumber", "1003"}}, "form-1"},
      {"extraction", [](AppClient& c) { return drop(c.appOrdersExtractOrder({.text = "2 panjabi M"})); }, "POST",
       "/api/v1/app/orders/ai-extract", "", R"({"text":"2 panjabi M"})", extracted},
      {"discard checkout", [](AppClient& c) { return drop(c.appOrdersDiscardIncomplete("ic/1")); }, "POST",
       "/api/v1/app/orders/incomplete/ic%2F1/discard", "", "", Json{{"message", "ok"}}},
      {"status move",
       [](AppClient& c) {
         // The DTO has its own status type, built here from the text the service uses. "CONFIRMED"
         // is sent unchanged; a text that the type does not list is covered by its own test below.
         return drop(c.appOrdersUpdateStatus("o/2", {.status = UpdateOrderStatusDtoStatus::fromJson("CONFIRMED")}));
       },
       "POST", "/api/v1/app/orders/o%2F2/status", "", R"({"status":"CONFIRMED"})", detailWithId("o/2")},
      {"cancel", [](AppClient& c) { return drop(c.appOrdersCancel("o/2", {.reason = "no answer"})); }, "POST",
       "/api/v1/app/orders/o%2F2/cancel", "", R"({"reason":"no answer"})", detailWithId("o/2")},
      {"refund under the dialog's key",
       [](AppClient& c) { return drop(c.appOrdersRefund("o/2", {.amount = "100.00", .reason = "late"}, "refund-1")); },
       "POST", "/api/v1/app/orders/o%2F2/refunds", "", R"({"amount":100,"reason":"late"})", fullOrderJson(),
       "refund-1"},
      {"payment under the dialog's key",
       [](AppClient& c) { return drop(c.appOrdersRecordPayment("o/2", {.amount = "960.5"}, "pay-1")); }, "POST",
       "/api/v1/app/orders/o%2F2/payments", "", R"({"amount":960.5})", fullOrderJson(), "pay-1"},
      {"note", [](AppClient& c) { return drop(c.appOrdersUpdateNote("o/2", {.internalNote = "gift wrap"})); }, "POST",
       "/api/v1/app/orders/o%2F2/note", "", R"({"internalNote":"gift wrap"})", detailWithId("o/2")},
      {"bulk confirm",
       [](AppClient& c) {
         // Only the ids are given, yet the body also carries the status "CONFIRMED", the default
         // of this DTO. Ids in a body stay as they are, so "o/2" keeps its slash. The answer mixes
         // updated, skipped and failed orders, so the list of failures is read with an entry in
         // it.
         return drop(c.appOrdersBulkStatus({.ids = {"o-1", "o/2"}}));
       },
       "POST", "/api/v1/app/orders/bulk/status", "", R"({"ids":["o-1","o/2"],"status":"CONFIRMED"})",
       Json::parse(R"({"updated": 1, "skipped": 1, "failed": [{"id": "o/2", "reason": "already shipped"}]})")},
      {"assign serials",
       [](AppClient& c) {
         // One line pairs an order item with its list of serials, and the order id itself goes
         // only into the path.
         return drop(c.appLotsAssignOrderSerials("o/2", {.lines = {{.orderItemId = "li-1", .serials = {"A"}}}}));
       },
       "POST", "/api/v1/app/orders/o%2F2/serials", "", R"({"lines":[{"orderItemId":"li-1","serials":["A"]}]})",
       serials},
      {"phone history", [](AppClient& c) { return drop(c.appCouriersPhoneHistory({.phone = "+8801711000000"})); },
       "POST", "/api/v1/app/phone-history", "", R"({"phone":"+8801711000000"})",
       Json::parse(R"({"provider": "PATHAO", "totalParcels": 4, "totalDelivered": 3, "totalCancelled": 1,
                       "deliveryRate": 0.75})")},
      {"fraud verdict",
       [](AppClient& c) {
         return drop(c.appOrdersFraudFeedback("o/2", {.label = FraudFeedbackInputDtoLabel::fraudConfirmed}));
       },
       "POST", "/api/v1/app/orders/o%2F2/fraud-feedback", "", R"({"label":"FRAUD_CONFIRMED"})", decision},
  };
}

TEST_F(OrderEndpointsTest, ReadsSendTheirPathAndQueryInTheFixedOrder) { runTable(listCases()); }

TEST_F(OrderEndpointsTest, WritesSendTheirBodyAndTheCallersKeyWhereOneIsGiven) { runTable(writeCases()); }

TEST_F(OrderEndpointsTest, ExportAlwaysAsksForTheFirstPageOfTwentyAndGivesTheTextAsSent) {
  // The quoted comma and the CRLF line ends would show it if the text were parsed, trimmed or had
  // its line ends converted on the way.
  const std::string csv = "Order,Total\r\n#1001,\"1,250.00\"\r\n";
  service.on("GET", "/api/v1/app/exports/orders", FakeAnswer::text(csv, 200, "text/csv; charset=utf-8"));
  const QString text = test::run(client->appExportsExportOrders({.status = Status::pending, .held = true}));
  EXPECT_EQ(text.toStdString(), csv);
  // Without any filter the query must still hold the page, limit and sort keys.
  test::run(client->appExportsExportOrders());
  const auto sent = service.requests();
  // Has to be an ASSERT: with fewer than two requests the indexing below would run past the end.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].query, "status=PENDING&held=true&page=1&limit=20&sortBy=placedAt&sortOrder=desc");
  EXPECT_EQ(sent[1].query, "page=1&limit=20&sortBy=placedAt&sortOrder=desc");
}

TEST_F(OrderEndpointsTest, AnUnlistedTargetStatusFailsBeforeAnythingIsSent) {
  // The route is answered on purpose, so that a request slipping through would succeed and be
  // counted instead of failing for some other reason.
  service.on("POST", "/api/v1/app/orders/o-1/status", FakeAnswer::json(minimalOrderJson()));
  // Building the value from an unlisted text does not throw. That lets a status the client does
  // not know be read from an answer; the refusal comes only when it is about to be sent.
  const UpdateOrderStatusDto move{.status = UpdateOrderStatusDtoStatus::fromJson("ON_HOLD")};
  // The DTO is made outside the macro, so the exception has to come from the call itself.
  EXPECT_THROW(test::run(client->appOrdersUpdateStatus("o-1", move)), std::logic_error);
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(OrderEndpointsTest, AnAnswerThatDoesNotReadEndsAsTheUnknownProblem) {
  // Each answer is well-formed JSON of the wrong shape: an object where a list is expected, a
  // number where money is expected as text, and a result without its "failed" list. The failure
  // therefore comes from reading the model and not from parsing the text.
  expectUnreadable({
      {"variants as an object", "GET", "/api/v1/app/orders/variants", Json{{"data", Json::array()}},
       [](AppClient& c) { return drop(c.appOrdersVariants({.q = "ab"})); }},
      {"order with a money number", "GET", "/api/v1/app/orders/o-1",
       [] {
         Json o = minimalOrderJson();
         // Starting from an order that reads correctly and changing one key leaves the number 0 as
         // the only possible cause; the fixture has the text "0.00" here.
         o["totalPaid"] = 0;
         return o;
       }(),
       [](AppClient& c) { return drop(c.appOrdersDetail("o-1")); }},
      {"bulk result without failures", "POST", "/api/v1/app/orders/bulk/status", Json{{"updated", 3}, {"skipped", 1}},
       [](AppClient& c) { return drop(c.appOrdersBulkStatus({.ids = {"o-1"}})); }},
  });
}

// Keeps the receive time-out each order request leaves with.
class OrderTimeoutRecorder : public net::Interceptor {
 public:
  // Keeps a reference to the caller's vector, which must outlive every request sent through the
  // client this is added to.
  explicit OrderTimeoutRecorder(std::vector<std::optional<std::chrono::milliseconds>>& seen) : seen_(seen) {}
  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override {
    // An empty optional is recorded as well: it means the request sets no receive time-out of its
    // own.
    seen_.push_back(options.extras.receiveTimeout);
    // Hands the request on unchanged, so the table still checks the same traffic as it would
    // without the recorder.
    co_return net::StepResult::next();
  }

 private:
  std::vector<std::optional<std::chrono::milliseconds>>& seen_;
};

TEST_F(OrderEndpointsTest, ReadingAConversationWaitsNinetySecondsTheQuoteItsUsualTime) {
  std::vector<std::optional<std::chrono::milliseconds>> timeouts;
  // Has to be added before the table runs, or the requests would leave unrecorded.
  http->addInterceptor(std::make_unique<OrderTimeoutRecorder>(timeouts));
  // The order of the rows matters here, because the recorded time-outs are compared by position.
  runTable({
      {"extraction with screenshots",
       [](AppClient& c) {
         return drop(c.appOrdersExtractOrder({.images = std::vector<QString>{"data:image/jpeg;base64,AA=="}}));
       },
       "POST", "/api/v1/app/orders/ai-extract", "", R"({"images":["data:image/jpeg;base64,AA=="]})",
       Json::parse(R"({"items": []})")},
      {"phone quote", [](AppClient& c) { return drop(c.appOrdersPhoneQuote({.subtotal = "10"})); }, "POST",
       "/api/v1/app/orders/phone-quote", "", R"({"subtotal":"10.00"})",
       Json::parse(
           R"({"subtotal":"10.00","shipping":"0.00","codFee":"0.00","total":"10.00","free":true,"deliveryAreaRequired":false})")},
  });
  const std::optional<std::chrono::milliseconds> ninety = std::chrono::seconds(90);
  // Comparing the whole vector also holds the number of requests to two, so a repeated extraction
  // would fail here. The 90 seconds are stored as 90,000 milliseconds.
  EXPECT_EQ(timeouts, (std::vector<std::optional<std::chrono::milliseconds>>{ninety, std::nullopt}));
}

}  // namespace
}  // namespace ivrelt::api
