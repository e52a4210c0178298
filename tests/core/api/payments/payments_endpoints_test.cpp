// Gateway connections, payments, figures and refunds over real HTTP.
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/payments.h"
#include "support/endpoint_table.h"

namespace ivrelt::api {
namespace {

using test::drop;

// Calls the payment methods of the generated client against a fake service and checks what arrives
// there: verb, path, query, body and, for refunds, the idempotency key. Most calls are rows of a
// table given to runTable, each with its call, the request expected and the answer to send back.
// Calls with different result types go through drop so that they fit one table. The helper
// functions supply those answers, which must be readable by the models. Two tests work on the
// service and client directly, for a sequence of answers and for a call that must send nothing.
Json paymentsEndpointsMetaJson() {
  return Json::parse(R"({"page": 1, "limit": 25, "total": 0, "totalPages": 0, "hasNextPage": false,
                         "hasPreviousPage": false})");
}
// Answers the connect, edit, move and disconnect rows alike. It does not mirror the request:
// connecting SSLCOMMERZ is answered with a BKASH connection, so the rows say nothing about
// returned values.
Json paymentsEndpointsConnectionJson() {
  return Json::parse(R"({"id": "pc1", "provider": "BKASH", "label": "bKash", "displayName": "", "status": "ACTIVE",
      "enabled": false, "sandbox": true, "position": 0, "credentialHint": "", "setupNotes": "", "egressIp": "",
      "createdAt": "2026-01-01T00:00:00Z"})");
}
// Events and refunds are sent as empty lists because the detail model requires both keys; without
// them the read of the answer would fail.
Json detailJson() {
  return Json::parse(R"({"id": "pay1", "provider": "NAGAD", "status": "CAPTURED", "sandbox": false, "attempt": 1,
      "amount": "1250.00", "currency": "BDT", "createdAt": "2026-03-01T10:00:00Z", "events": [], "refunds": []})");
}
// The status PROCESSING is the value that the refund dialog test looks for after its repeated
// send.
Json refundJson() {
  return Json::parse(R"({"id": "r1", "amount": "99.50", "currency": "BDT", "status": "PROCESSING"})");
}

// Ties the shared endpoint fixture to this client; runTable, service, client and sentKeys are
// inherited from it.
class PaymentsEndpointsTest : public test::EndpointTableTest<AppClient> {};

// A row lists its name, call, verb, path, query, body and answer. Edits go out as POST on the
// connection's own path. An id is escaped as one path segment: "pc/1" becomes pc%2F1, since a bare
// slash would address a different path.
TEST_F(PaymentsEndpointsTest, ConnectionAndCatalogueEndpoints) {
  runTable({
      {"list", [](AppClient& c) { return drop(c.appPaymentsListConnections()); }, "GET",
       "/api/v1/app/payments/connections", "", "", Json::array()},
      {"connect with nothing optional",
       [](AppClient& c) {
         // The spaces around the store password must survive, as trimming would change the secret.
         // The body also carries "enabled":false, which is not set here, and writes the empty
         // settings object instead of leaving it out.
         return drop(c.appPaymentsCreateConnection({.provider = CreatePaymentConnectionDtoProvider::sslcommerz,
                                                    .credentials = {{"storeId", "s1"}, {"storePassword", " p w "}},
                                                    .sandbox = false,
                                                    .settings = AnyJson(Json::object())}));
       },
       "POST", "/api/v1/app/payments/connections", "",
       R"({"provider":"SSLCOMMERZ","credentials":{"storeId":"s1","storePassword":" p w "},"sandbox":false,)"
       R"("enabled":false,"settings":{}})",
       paymentsEndpointsConnectionJson()},
      {"edit with nothing changed",
       [](AppClient& c) { return drop(c.appPaymentsUpdateConnection(QStringLiteral("pc/1"), {})); }, "POST",
       "/api/v1/app/payments/connections/pc%2F1", "", "{}", paymentsEndpointsConnectionJson()},
      {"move to the front",
       [](AppClient& c) {
         // Position 0 is a real value and must be sent, not taken for an unset field. The status
         // is set as well, yet the body holds only the position.
         return drop(c.appPaymentsUpdateConnection(QStringLiteral("pc1"), {.position = 0, .status = "ERROR"}));
       },
       "POST", "/api/v1/app/payments/connections/pc1", "", R"({"position":0})", paymentsEndpointsConnectionJson()},
      {"disconnect", [](AppClient& c) { return drop(c.appPaymentsDisableConnection(QStringLiteral("pc1"))); }, "DELETE",
       "/api/v1/app/payments/connections/pc1", "", "", paymentsEndpointsConnectionJson()},
      {"test", [](AppClient& c) { return drop(c.appPaymentsTestConnection(QStringLiteral("pc1"))); }, "POST",
       "/api/v1/app/payments/connections/pc1/test", "", "", Json{{"ok", true}, {"detail", "Fine"}}},
      {"catalogue", [](AppClient& c) { return drop(c.appPaymentsCatalogue()); }, "GET",
       "/api/v1/app/payments/providers", "", "", Json::array()},
  });
}

TEST_F(PaymentsEndpointsTest, PaymentEndpoints) {
  const Json page = Json{{"data", Json::array()}, {"meta", paymentsEndpointsMetaJson()}};
  // The two bounds span March 2024 in a zone six hours ahead of UTC: 18:00 on 29 February is
  // midnight on 1 March there, and the upper bound is the last millisecond of 31 March.
  const auto from = *Instant::parseIso8601(u"2024-02-29T18:00:00.000Z");
  const auto to = *Instant::parseIso8601(u"2024-03-31T17:59:59.999Z");
  runTable({
      {"second page without filters", [](AppClient& c) { return drop(c.appPaymentsList({.page = 2, .limit = 25})); },
       "GET", "/api/v1/app/payments", "page=2&limit=25", "", page},
      {"every filter, in the fixed order",
       [=](AppClient& c) {
         // The query has a fixed key order, from page and limit to q. Colons in the times are
         // escaped as %3A, and milliseconds are written even when they are zero.
         return drop(c.appPaymentsList({.page = 1,
                                        .limit = 25,
                                        .status = PaymentStatusFilter::failed,
                                        .provider = PaymentProviderFilter::bankTransfer,
                                        .from = from,
                                        .to = to,
                                        .q = QStringLiteral("ORD-10")}));
       },
       "GET", "/api/v1/app/payments",
       "page=1&limit=25&status=FAILED&provider=BANK_TRANSFER&from=2024-02-29T18%3A00%3A00.000Z"
       "&to=2024-03-31T17%3A59%3A59.999Z&q=ORD-10",
       "", page},
      {"one payment", [](AppClient& c) { return drop(c.appPaymentsGet(QStringLiteral("pay/1"))); }, "GET",
       "/api/v1/app/payments/pay%2F1", "", "", detailJson()},
      {"ask the gateway again", [](AppClient& c) { return drop(c.appPaymentsRequery(QStringLiteral("pay1"))); }, "POST",
       "/api/v1/app/payments/pay1/query", "", "", Json{{"status", "PAID"}}},
      {"export", [](AppClient& c) { return drop(c.appExportsExportPayments(30)); }, "GET",
       "/api/v1/app/exports/payments", "page=1&limit=25&days=30", "", std::string("id,amount\n")},
      {"export with filters",
       [](AppClient& c) {
         // The number of days is an argument of its own and comes before the filters in the query.
         // Page 1 and limit 25 are sent although the call sets neither, and the space in "x y"
         // becomes a plus sign. The answer is plain text, not JSON.
         return drop(c.appExportsExportPayments(7, {.provider = PaymentProviderFilter::sendMoney, .q = "x y"}));
       },
       "GET", "/api/v1/app/exports/payments", "page=1&limit=25&days=7&provider=SEND_MONEY&q=x+y", "",
       std::string("id,amount\n")},
  });
}

// The days of the figures and the page of the refund list are passed as text, while the export
// above takes its days as a number; in the query they look alike.
TEST_F(PaymentsEndpointsTest, FiguresAndRefundEndpoints) {
  const Json stats = Json::parse(R"({"days": 30, "byProvider": [], "series": [],
      "totals": {"attempts": 0, "captured": 0, "grossCaptured": "0", "fees": "0", "refunded": "0", "net": "0"},
      "pending": {"count": 0, "oldestSeconds": 0}})");
  const Json refunds = Json{{"data", Json::array()}, {"meta", paymentsEndpointsMetaJson()}};
  runTable({
      {"figures", [](AppClient& c) { return drop(c.appPaymentsStats({.days = QStringLiteral("30")})); }, "GET",
       "/api/v1/app/payments/stats", "days=30", "", stats},
      {"refunds, first page", [](AppClient& c) { return drop(c.appPaymentsListRefunds({.page = "1"})); }, "GET",
       "/api/v1/app/payments/refunds", "page=1", "", refunds},
      {"refunds that failed",
       [](AppClient& c) { return drop(c.appPaymentsListRefunds({.page = "2", .status = "FAILED"})); }, "GET",
       "/api/v1/app/payments/refunds", "page=2&status=FAILED", "", refunds},
      {"refund",
       [](AppClient& c) {
         // The key travels in the extras, outside the body, and the last entry of the row is the
         // key expected to arrive. The amount "1250" goes out as the text "1250.00".
         net::RequestExtras extras;
         extras.idempotencyKey = QStringLiteral("refund-dialog");
         return drop(c.appPaymentsRefund(QStringLiteral("o/1"), {.amount = QStringLiteral("1250"), .reason = "Damaged"},
                                         extras));
       },
       "POST", "/api/v1/app/payments/orders/o%2F1/refund", "", R"({"amount":"1250.00","reason":"Damaged"})",
       refundJson(), "refund-dialog"},
  });
}

// A gateway error does not tell whether the money has moved. Sending the same key again lets the
// service recognise a repeat, while a new dialog needs a new key or its refund could be taken for
// the old one.
TEST_F(PaymentsEndpointsTest, EverySendOfOneRefundDialogCarriesItsKeyAndAnotherDialogItsOwn) {
  // One answer for each send, in this order: a 502, then two good ones for the three sends below.
  service.onSequence("POST", "/api/v1/app/payments/orders/o1/refund",
                     {test::FakeAnswer::json(Json{{"message", "gateway busy"}}, 502),
                      test::FakeAnswer::json(refundJson()), test::FakeAnswer::json(refundJson())});
  // Builds the same refund each time, with only the key differing; test::run then carries the call
  // through.
  auto send = [this](const char* key) {
    net::RequestExtras extras;
    extras.idempotencyKey = QString::fromUtf8(key);
    return client->appPaymentsRefund(QStringLiteral("o1"), {.amount = QStringLiteral("99.5"), .reason = "Late"},
                                     extras);
  };
  // The 502 has to reach the caller. If the client quietly tried again, it would get the second,
  // good answer and nothing would be thrown.
  EXPECT_ANY_THROW(test::run(send("first-dialog")));
  const auto refund = test::run(send("first-dialog"));
  EXPECT_EQ(refund.status, RefundResponseDtoStatus::processing);
  test::run(drop(send("second-dialog")));
  // The failed send counts too, so the first key is listed twice.
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"first-dialog", "first-dialog", "second-dialog"}));
  // All three bodies are the same, which leaves the key as the only thing that tells the second
  // dialog's refund from a repeat of the first.
  for (const auto& r : service.requests()) EXPECT_EQ(r.body, R"({"amount":"99.50","reason":"Late"})");
}

// A default-constructed filter holds the unknown value, which has no text to send. The call
// throws, and the empty request list shows that this happens before anything leaves the client.
TEST_F(PaymentsEndpointsTest, AFilterAtTheCatchAllIsNeverSent) {
  EXPECT_THROW(test::run(client->appPaymentsList({.page = 1, .status = PaymentStatusFilter()})), std::logic_error);
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace ivrelt::api
