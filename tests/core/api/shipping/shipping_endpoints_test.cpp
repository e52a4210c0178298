// Courier booking, parcels, courier figures and courier connections over real HTTP.
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/shipping.h"
#include "support/endpoint_table.h"

namespace ivrelt::api {
namespace {

using test::drop;

// These seven keys are enough for a parcel to read; optional ones such as codAmount and events are
// absent. The id is a parameter so that a list can hold two distinct parcels.
Json shipmentJson(const char* id = "s1") {
  return Json{{"id", id},
              {"orderId", "o1"},
              {"provider", "REDX"},
              {"status", "DELIVERED"},
              {"kind", "FORWARD"},
              {"currency", "BDT"},
              {"createdAt", "2026-03-01T10:00:00Z"}};
}
Json metaJson() {
  return Json::parse(R"({"page": 1, "limit": 25, "total": 1, "totalPages": 1, "hasNextPage": false,
                         "hasPreviousPage": false})");
}
Json connectionJson() {
  return Json::parse(R"({"id": "cc1", "provider": "PATHAO", "label": "Main", "status": "ACTIVE", "sandbox": false,
                         "credentialHint": "client ****42", "hasWebhookSecret": false,
                         "createdAt": "2026-01-01T00:00:00Z"})");
}

class ShippingEndpointsTest : public test::EndpointTableTest<AppClient> {};

// Rows that book also give an idempotency key in a last column, which must match the key passed to
// the call. Ids are percent-encoded in the path: "o/1" becomes "o%2F1", so its slash cannot split
// the segment. The quote row passes an empty request, yet autoDetectLocation is still written as
// false.
TEST_F(ShippingEndpointsTest, BookingEndpoints) {
  const Json courier = Json::parse(R"([{"id": "c1", "provider": "PATHAO", "label": "Main"}])");
  const Json quote = Json::parse(R"({"amount": "120.00", "currency": "BDT", "estimated": true})");
  const Json booked = Json::parse(R"({"id": "s1", "status": "BOOKED", "consignmentId": "DX-1"})");
  const Json bulk = Json::parse(R"({"queued": 2, "skipped": [{"id": "o3", "reason": "no address"}]})");
  runTable({
      {"couriers", [](AppClient& c) { return drop(c.appCouriersCouriers()); }, "GET", "/api/v1/app/couriers", "", "",
       Json::array()},
      {"couriers listed", [](AppClient& c) { return drop(c.appCouriersCouriers()); }, "GET", "/api/v1/app/couriers", "",
       "", courier},
      {"quote before a connection is picked",
       [](AppClient& c) { return drop(c.appCouriersQuote(QStringLiteral("o/1"), {})); }, "POST",
       "/api/v1/app/orders/o%2F1/courier/quote", "", R"({"autoDetectLocation":false})", quote},
      {"book",
       [](AppClient& c) {
         // The amount is given as "1250" and must be sent as "1250.00". Body keys are compared in
         // the order the writer emits them, with autoDetectLocation last.
         return drop(c.appCouriersBook(QStringLiteral("o1"),
                                       {.connectionId = "c1",
                                        .codAmount = QStringLiteral("1250"),
                                        .note = "Call first",
                                        .autoDetectLocation = true},
                                       QStringLiteral("dialog-key")));
       },
       "POST", "/api/v1/app/orders/o1/courier", "",
       R"({"connectionId":"c1","codAmount":"1250.00","note":"Call first","autoDetectLocation":true})", booked,
       "dialog-key"},
      {"bulk book",
       [](AppClient& c) {
         // The connectionId set here is missing from the expected body, because the bulk request
         // writes just the ids. Their order is kept as given, "o2" before "o1", rather than
         // sorted.
         return drop(c.appCouriersBulkBook({.ids = {"o2", "o1"}, .connectionId = "c1"}, QStringLiteral("bulk-key")));
       },
       "POST", "/api/v1/app/orders/bulk/courier", "", R"({"ids":["o2","o1"]})", bulk, "bulk-key"},
  });
}

TEST_F(ShippingEndpointsTest, ParcelEndpoints) {
  // One answer serves the plain list row; the filter row below answers with meta alone, which must
  // read too because data is optional.
  Json page = Json{{"data", Json::array({shipmentJson()})}, {"meta", metaJson()}};
  // A few rows pin down small differences. "s/1?x" must be sent as "s%2F1%3Fx", or its question
  // mark would start a query. An empty exchange request sends "{}", while the status refresh takes
  // no request and sends no body at all. The cash call is given {} but sends collected as true,
  // which is that model's default.
  runTable({
      {"first page without filters", [](AppClient& c) { return drop(c.appCouriersShipments(1)); }, "GET",
       "/api/v1/app/shipments", "page=1&limit=25", "", page},
      {"every filter, in the fixed order",
       [](AppClient& c) {
         // Page and limit come first, then the filters in a fixed order; limit=25 appears although
         // the call does not pass it. In the values a colon becomes %3A and a space becomes a plus
         // sign, so "01711 222" is sent as "01711+222".
         return drop(c.appCouriersShipments(3, {.status = Status2::outForDelivery,
                                                .provider = Provider::ownFleet,
                                                .from = QStringLiteral("2026-02-28T18:00:00.000Z"),
                                                .to = QStringLiteral("2026-03-01T17:59:59.999Z"),
                                                .q = QStringLiteral("01711 222")}));
       },
       "GET", "/api/v1/app/shipments",
       "page=3&limit=25&status=OUT_FOR_DELIVERY&provider=OWN_FLEET&from=2026-02-28T18%3A00%3A00.000Z"
       "&to=2026-03-01T17%3A59%3A59.999Z&q=01711+222",
       "", Json{{"meta", metaJson()}}},
      {"one parcel", [](AppClient& c) { return drop(c.appCouriersShipment(QStringLiteral("s/1?x"))); }, "GET",
       "/api/v1/app/shipments/s%2F1%3Fx", "", "", shipmentJson()},
      {"an order's parcels", [](AppClient& c) { return drop(c.appShippingOrderShipments(QStringLiteral("o1"))); },
       "GET", "/api/v1/app/orders/o1/shipments", "", "", Json::array({shipmentJson("s1"), shipmentJson("s2")})},
      {"exchange without a note",
       [](AppClient& c) { return drop(c.appCouriersExchangeShipment(QStringLiteral("s1"), {})); }, "POST",
       "/api/v1/app/shipments/s1/exchange", "", "{}", shipmentJson()},
      {"return pickup with a note",
       [](AppClient& c) { return drop(c.appCouriersReversePickup(QStringLiteral("s1"), {.note = "Gate 2"})); }, "POST",
       "/api/v1/app/shipments/s1/reverse-pickup", "", R"({"note":"Gate 2"})", shipmentJson()},
      {"cash received", [](AppClient& c) { return drop(c.appCouriersMarkCodCollected(QStringLiteral("s1"), {})); },
       "POST", "/api/v1/app/shipments/s1/cod-collected", "", R"({"collected":true})", shipmentJson()},
      {"cancel",
       [](AppClient& c) { return drop(c.appCouriersCancelShipment(QStringLiteral("s1"), {.reason = "Wrong item"})); },
       "POST", "/api/v1/app/shipments/s1/cancel", "", R"({"reason":"Wrong item"})", shipmentJson()},
      {"refresh status", [](AppClient& c) { return drop(c.appCouriersSyncShipment(QStringLiteral("s1"))); }, "POST",
       "/api/v1/app/shipments/s1/sync", "", "", shipmentJson()},
  });
}

TEST_F(ShippingEndpointsTest, FiguresAndExport) {
  // An empty provider list and an empty open map are valid, but the cod block is filled in, since
  // a missing amount inside it fails the read.
  const Json stats = Json::parse(R"({"since": "2026-02-01T00:00:00Z", "days": 30, "byProvider": [], "open": {},
      "failed": 0, "cod": {"pendingAmount": "0.00", "pendingCount": 0, "collectedAmount": "0.00",
      "collectedCount": 0}})");
  // The export rows answer with a std::string instead of Json, because that endpoint returns CSV
  // text. Without filters the export still sends page=1 and limit=25, the same as the list.
  runTable({
      {"figures", [](AppClient& c) { return drop(c.appShippingStats(QStringLiteral("30"))); }, "GET",
       "/api/v1/app/shipping/stats", "days=30", "", stats},
      {"export without filters", [](AppClient& c) { return drop(c.appExportsExportShipments()); }, "GET",
       "/api/v1/app/exports/shipments", "page=1&limit=25", "", std::string("id\n")},
      {"export with the list's filters",
       [](AppClient& c) {
         // A filter set to empty text is not the same as an unset one: q is sent as "q=", while
         // provider, from and to, which are unset, do not appear.
         return drop(c.appExportsExportShipments({.status = Status2::failed, .q = QStringLiteral("")}));
       },
       "GET", "/api/v1/app/exports/shipments", "page=1&limit=25&status=FAILED&q=", "", std::string("id\n")},
  });
}

TEST_F(ShippingEndpointsTest, ConnectionEndpoints) {
  const Json catalogue = Json::parse(R"([{"provider": "STEADFAST", "label": "Steadfast"}])");
  // Turning booking off posts a DISABLED status, while disconnecting sends DELETE to the
  // connection's own path; the two are separate calls. The test row answers with ok false, which
  // is an ordinary result to read and not an error.
  runTable({
      {"list", [](AppClient& c) { return drop(c.appShippingListConnections()); }, "GET",
       "/api/v1/app/shipping/connections", "", "", Json::array({connectionJson()})},
      {"connect, the smallest request",
       [](AppClient& c) {
         // The settings given here are absent from the expected body, so they are not sent on
         // creation. Credential values go out untouched: the spaces around " s " must survive,
         // since trimming would change the secret.
         return drop(c.appShippingCreateConnection({.provider = CreateCourierConnectionDtoProvider::pathao,
                                                    .credentials = {{"clientId", "id-1"}, {"clientSecret", " s "}},
                                                    .settings = AnyJson(Json{{"defaultWeightGrams", 500}})}));
       },
       "POST", "/api/v1/app/shipping/connections", "",
       R"({"provider":"PATHAO","credentials":{"clientId":"id-1","clientSecret":" s "}})", connectionJson()},
      {"turn booking off",
       [](AppClient& c) {
         // An update writes just the fields that are set, so the body holds the status and nothing
         // about credentials. The row after this one sets none and sends "{}".
         return drop(c.appShippingUpdateConnection(QStringLiteral("cc/1"),
                                                   {.status = UpdateCourierConnectionDtoStatus::disabled}));
       },
       "POST", "/api/v1/app/shipping/connections/cc%2F1", "", R"({"status":"DISABLED"})", connectionJson()},
      {"edit with nothing changed",
       [](AppClient& c) { return drop(c.appShippingUpdateConnection(QStringLiteral("cc1"), {})); }, "POST",
       "/api/v1/app/shipping/connections/cc1", "", "{}", connectionJson()},
      {"disconnect", [](AppClient& c) { return drop(c.appShippingDisableConnection(QStringLiteral("cc1"))); }, "DELETE",
       "/api/v1/app/shipping/connections/cc1", "", "", connectionJson()},
      {"test", [](AppClient& c) { return drop(c.appShippingTest(QStringLiteral("cc1"))); }, "POST",
       "/api/v1/app/shipping/connections/cc1/test", "", "", Json{{"ok", false}, {"detail", "Invalid key"}}},
      {"webhook secret", [](AppClient& c) { return drop(c.appShippingRotateSecret(QStringLiteral("cc1"))); }, "POST",
       "/api/v1/app/shipping/connections/cc1/webhook-secret", "", "",
       Json{{"secret", "whsec"}, {"url", "https://x.test/hook"}, {"instructions", ""}}},
      {"pickup points", [](AppClient& c) { return drop(c.appShippingPickupStores(QStringLiteral("cc1"))); }, "GET",
       "/api/v1/app/shipping/connections/cc1/pickup-stores", "", "",
       Json::array({Json{{"id", "p1"}, {"name", "Depot"}}})},
      {"catalogue", [](AppClient& c) { return drop(c.appShippingProviders()); }, "GET",
       "/api/v1/app/shipping/providers", "", "", catalogue},
  });
}

// The key lets a repeated booking be recognised as the same one. After a failed press the caller
// must pass the same dialog key again; a fresh key would make the retry look like a second
// booking.
TEST_F(ShippingEndpointsTest, EveryPressOfOneBookingDialogCarriesItsKeyAndQuotesNever) {
  service.on("POST", "/api/v1/app/orders/o1/courier/quote",
             test::FakeAnswer::json(Json::parse(R"({"amount": "80", "currency": "BDT", "estimated": false})")));
  // The first booking is answered with 503 and the second with success, so the two presses below
  // see different results from the same path. The quote above has one answer for both of its
  // calls.
  service.onSequence("POST", "/api/v1/app/orders/o1/courier",
                     {test::FakeAnswer::json(Json{{"message", "busy"}}, 503),
                      test::FakeAnswer::json(Json{{"id", "s1"}, {"status", "SOMETHING_NEW"}})});
  const QString dialogKey = QStringLiteral("b1d4c7e0-0000-4000-8000-000000000001");
  // The same choices go to the quote and the booking, so the keys differ because of the call and
  // not because of the request's content.
  const BookShipmentDto choices{.connectionId = "c1", .codAmount = QStringLiteral("0")};

  test::run(drop(client->appCouriersQuote(QStringLiteral("o1"), choices)));
  // The failed press must surface as an exception. Were the 503 retried inside the client, the
  // second answer would be used up here and this check would fail.
  EXPECT_ANY_THROW(test::run(client->appCouriersBook(QStringLiteral("o1"), choices, dialogKey)));
  test::run(drop(client->appCouriersQuote(QStringLiteral("o1"), choices)));
  const auto booked = test::run(client->appCouriersBook(QStringLiteral("o1"), choices, dialogKey));
  // The booking result keeps its status as plain text, so a value the program does not know reads
  // without an error.
  EXPECT_EQ(booked.status, QStringLiteral("SOMETHING_NEW"));

  const auto keys = sentKeys();
  // Four requests in order: quote, booking, quote, booking. That puts the quotes at 0 and 2 and
  // the bookings at 1 and 3. ASSERT stops the test here on a wrong count, because the lines below
  // index into the list.
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1], dialogKey.toStdString());
  EXPECT_EQ(keys[3], dialogKey.toStdString());
  EXPECT_NE(keys[0], keys[2]) << "each quote has a fresh key of its own";
  // Comparing each quote with a booking as well rules out a quote that borrows the dialog's key.
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_NE(keys[2], keys[1]);
}

TEST_F(ShippingEndpointsTest, TheCsvExportComesBackAsSent) {
  // The text holds what a careless reader would alter: CRLF line ends, quoted commas and one
  // non-ASCII character written as three UTF-8 bytes.
  const std::string csv = "id,order,cod\r\ns1,\"#10, rush\",\"1,250.00\"\r\ns2,#11,\xE0\xA7\xAB\r\n";
  service.on("GET", "/api/v1/app/exports/shipments", test::FakeAnswer::text(csv, 200, "text/csv; charset=utf-8"));
  const QString text = test::run(client->appExportsExportShipments());
  // Converting back to UTF-8 compares the bytes. Decoding the answer as Latin-1 would turn the
  // three bytes into three characters, which would encode to more bytes than were sent.
  EXPECT_EQ(text.toUtf8().toStdString(), csv);
}

}  // namespace
}  // namespace ivrelt::api
