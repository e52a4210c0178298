// Courier models: what the request bodies hold, how parcels and figures read, and what fails.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/api/generated/models/shipping.h"
#include "support/read_failure.h"

namespace ivrelt::api {
namespace {

// Optional fields are left out when unset, but autoDetectLocation is written in each case, false
// unless the caller sets it.
TEST(CourierRequests, BookingBodiesWriteOnlyWhatTheDialogSets) {
  struct Case {
    const char* name;
    BookShipmentDto body;
    const char* json;
  };
  // Amounts are brought to two decimals as they are written: "0.5" gives "0.50", and "99.995"
  // rounds up and carries into the whole part to give "100.00". A prepaid order still sends
  // "0.00", which differs from leaving the amount out. In the last case nine of the twelve fields
  // set do not reach the body.
  const Case cases[] = {
      {"nothing chosen", {}, R"({"autoDetectLocation":false})"},
      {"whole amount", {.codAmount = QStringLiteral("1250")}, R"({"codAmount":"1250.00","autoDetectLocation":false})"},
      {"prepaid", {.codAmount = QStringLiteral("0")}, R"({"codAmount":"0.00","autoDetectLocation":false})"},
      {"one decimal", {.codAmount = QStringLiteral("0.5")}, R"({"codAmount":"0.50","autoDetectLocation":false})"},
      {"third decimal rounds half up",
       {.codAmount = QStringLiteral("99.995")},
       R"({"codAmount":"100.00","autoDetectLocation":false})"},
      {"fields the program never sets stay out",
       {.connectionId = "c1",
        .provider = "PATHAO",
        .pickupStoreRef = "p1",
        .deliveryType = 48,
        .itemType = 2,
        .weightGrams = 500,
        .cityId = 1,
        .zoneId = 2,
        .areaId = 3,
        .areaName = "Mirpur",
        .note = "Fragile",
        .autoDetectLocation = true},
       R"({"connectionId":"c1","note":"Fragile","autoDetectLocation":true})"},
  };
  for (const auto& c : cases) {
    // Comparing the dumped text, not the Json values, makes the key order and the absence of extra
    // keys part of the check.
    EXPECT_EQ(c.body.toJson().dump(), c.json) << c.name;
  }
  // A grouping comma is refused with an exception instead of being dropped or read as 1, so text
  // typed with separators must be cleaned before it gets here.
  EXPECT_THROW((BookShipmentDto{.codAmount = QStringLiteral("1,250")}.toJson()), std::invalid_argument);
}

TEST(CourierRequests, ParcelActionBodies) {
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma between the initializers. The next check has no such comma and does
  // without them.
  EXPECT_EQ((BulkBookShipmentsDto{.ids = {"o1"}, .connectionId = "c1"}.toJson().dump()), R"({"ids":["o1"]})");
  // An empty id list is still written as [], since ids is a required part of the body and not an
  // optional one.
  EXPECT_EQ(BulkBookShipmentsDto{}.toJson().dump(), R"({"ids":[]})");
  // Three fields are set and none is written. The return pickup below behaves the same way for its
  // weight but does send its note.
  EXPECT_EQ((ExchangeShipmentDto{.weightGrams = 200, .itemDescription = "Shoes", .codAmount = DecimalNumber("10")}
                 .toJson()
                 .dump()),
            "{}");
  EXPECT_EQ((ReversePickupDto{.weightGrams = 200, .note = "Ring"}.toJson().dump()), R"({"note":"Ring"})");
  // A default request already says that the cash was collected, so sending one untouched has an
  // effect.
  EXPECT_EQ(MarkCodCollectedDto{}.toJson().dump(), R"({"collected":true})");
}

TEST(CourierModels, ParcelsWithUnknownValuesAndAnyHistoryRead) {
  Json parcel = Json::parse(R"({"id": "s1", "orderId": "o1", "provider": "FLYING_CARPET", "status": "LOST_AT_SEA",
      "kind": "SIDEWAYS", "currency": "BDT", "createdAt": "2026-03-01T10:00:00Z", "codAmount": "1250.00",
      "codCollectedAt": "2026-03-02T04:30:00.250+06:00", "weightGrams": 500.5})");
  const auto read = ShipmentDto::fromJson(parcel);
  EXPECT_TRUE(read.provider.isUnknown());
  EXPECT_TRUE(read.status.isUnknown());
  EXPECT_TRUE(read.kind.isUnknown());
  ASSERT_TRUE(read.codCollectedAt.has_value());
  // The offset is applied and the result given in UTC: 04:30 on 2 March at +06:00 is 22:30 on 1
  // March. The date changes and the milliseconds stay.
  EXPECT_EQ(read.codCollectedAt->toIso8601(), QStringLiteral("2026-03-01T22:30:00.250Z"));
  // The wire text of an unknown value has to be kept when it is read. Writing a placeholder
  // instead would lose what the server sent.
  const Json back = read.toJson();
  EXPECT_EQ(back["provider"], "FLYING_CARPET") << "a value read goes back as it came";
  EXPECT_EQ(back["kind"], "SIDEWAYS");

  // From here the same parcel carries known values, so the checks can compare with the enumeration
  // constants while the history varies.
  parcel["provider"] = "OWN_FLEET";
  parcel["status"] = "OUT_FOR_DELIVERY";
  parcel["kind"] = "EXCHANGE";
  // The history is kept as raw JSON, so an object, a number or a list with odd entries must not
  // fail the parcel. Null is the special case: it reads as no history.
  for (const Json& events : {Json::object({{"at", "x"}}), Json(3), Json(nullptr),
                             Json::parse(R"([{"status": "BOOKED", "at": "2026-03-01T10:00:00Z"}, "odd", 1])")}) {
    SCOPED_TRACE(events.dump());
    parcel["events"] = events;
    const auto withEvents = ShipmentDto::fromJson(parcel);
    EXPECT_EQ(withEvents.provider, ShipmentDtoProvider::ownFleet);
    EXPECT_EQ(withEvents.status, ShipmentDtoStatus::outForDelivery);
    EXPECT_EQ(withEvents.kind, ShipmentDtoKind::exchange);
    EXPECT_EQ(withEvents.events.has_value(), !events.is_null());
    const Json written = withEvents.toJson();
    // When the key is missing, value() returns the default null Json. The null case therefore
    // passes whether the writer leaves events out or writes null.
    EXPECT_EQ(written.value("events", Json()), events) << "the history goes back as it came";
    EXPECT_EQ(ShipmentDto::fromJson(written), withEvents);
  }
}

TEST(CourierModels, PagesFiguresAndAnswersThatAreValid) {
  // A page without data is accepted and stays distinct from a page with an empty list, so callers
  // must check has_value() first.
  EXPECT_FALSE(GetApiV1AppShipmentsResponse::fromJson(Json::object()).data.has_value());
  const auto bulk = BulkBookShipmentsResultDto::fromJson(Json::parse(R"({"queued": 0, "skipped": []})"));
  EXPECT_TRUE(bulk.skipped.empty());

  const auto stats = ShippingStatsDto::fromJson(Json::parse(R"({"since": "2026-02-01T00:00:00Z", "days": 7,
      "byProvider": [{"provider": "UNHEARD_OF", "booked": 1, "delivered": 1, "returned": 0, "failed": 0,
                      "total": 1, "deliveryRate": 0.857}],
      "open": {"BOOKED": 2, "IN_TRANSIT": 5}, "failed": 1,
      "cod": {"pendingAmount": "300.00", "pendingCount": 1, "collectedAmount": "0", "collectedCount": 0}})"));
  ASSERT_EQ(stats.byProvider.size(), 1u);
  EXPECT_TRUE(stats.byProvider[0].provider.isUnknown());
  EXPECT_FALSE(stats.byProvider[0].returnRate.has_value());
  // find() gives a pointer that is null when the status is missing. ASSERT guards the dereference
  // on the next line.
  ASSERT_NE(stats.open.find(QStringLiteral("IN_TRANSIT")), nullptr);
  EXPECT_EQ(*stats.open.find(QStringLiteral("IN_TRANSIT")), 5);

  const auto booked = AppBookedShipmentDto::fromJson(Json::parse(R"({"id": "s1", "status": "QUEUED_AT_HUB"})"));
  EXPECT_EQ(booked.status, QStringLiteral("QUEUED_AT_HUB"));
  // Provider names are matched with case: "pathao" is unknown although "PATHAO" is a known value.
  // An empty label is accepted.
  EXPECT_TRUE(
      AppCourierDto::fromJson(Json::parse(R"({"id": "c", "provider": "pathao", "label": ""})")).provider.isUnknown());
}

TEST(CourierModels, ConnectionsKeepTheirStatusTextAndSettingsAsTheyCame) {
  // Keys stand out of alphabetical order at both levels, zeta before defaultDeliveryType and b
  // before a, so sorting them would show. The number 1, the fraction 2.5, the null and the text
  // "48" must each keep their type.
  const Json settings = Json::parse(
      R"({"defaultWeightGrams": 500, "zeta": {"b": [1, 2.5, null], "a": "x"}, "defaultDeliveryType": "48"})");
  Json connection = Json::parse(R"({"id": "cc1", "provider": "CARRYBEE", "label": "", "status": "SUSPENDED",
      "sandbox": true, "credentialHint": "", "hasWebhookSecret": true, "createdAt": "2026-01-01T00:00:00Z",
      "lastTestOk": false})");
  connection["settings"] = settings;
  const auto read = CourierConnectionDto::fromJson(connection);
  EXPECT_EQ(read.status, QStringLiteral("SUSPENDED"));
  const Json written = read.toJson();
  // Two Json values could be equal yet print differently, so the texts are compared.
  EXPECT_EQ(written["settings"].dump(), settings.dump());
  EXPECT_EQ(CourierConnectionDto::fromJson(written), read);

  const Json store = Json::parse(R"({"id": "p1", "name": "Depot"})");
  // An entry with just its required keys must write just those back, with no nulls added for the
  // missing ones.
  EXPECT_EQ(PickupStoreDto::fromJson(store).toJson().dump(), store.dump());
  const Json entry = Json::parse(R"({"provider": "REDX", "label": "RedX"})");
  EXPECT_EQ(CourierCatalogueDto::fromJson(entry).toJson().dump(), entry.dump());
  // The schema list holds a plain string beside an object; it is passed through without being
  // checked entry by entry.
  const Json described = Json::parse(R"({"provider": "REDX", "label": "RedX", "capabilities": {"quote": true},
      "credentialSchema": [{"key": "token", "secret": true}, "odd"]})");
  EXPECT_EQ(CourierCatalogueDto::fromJson(described).toJson().dump(), described.dump());

  const Json test = Json::parse(R"({"ok": false, "detail": "Key expired"})");
  EXPECT_EQ(CourierConnectionTestResultDto::fromJson(test).toJson().dump(), test.dump());
}

TEST(CourierModels, SecretsNeverShowInTheTextForm) {
  // Each secret contains the upper-case word SECRET, so one case-sensitive search covers all
  // three. Key or type names such as "secret" do not trigger it.
  const QString texts[] = {
      CreateCourierConnectionDto{.provider = CreateCourierConnectionDtoProvider::redx,
                                 .credentials = {{"apiKey", "KEY-SECRET"}}}
          .toString(),
      UpdateCourierConnectionDto{.credentials = JsonMap<QString>{{"apiKey", "KEY-SECRET"}}}.toString(),
      CourierWebhookSecretDto::fromJson(
          Json::parse(R"({"secret": "HOOK-SECRET", "url": "https://x.test/h", "instructions": ""})"))
          .toString(),
  };
  for (const auto& text : texts) {
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("***"))) << text.toStdString();
  }
  // A mask for credentials that were not given would wrongly suggest that some had been set.
  EXPECT_EQ(UpdateCourierConnectionDto{}.toString().count(QStringLiteral("***")), 0)
      << "absent credentials show as null";
  // The JSON form must carry the real key, or the courier could not be connected. So toJson()
  // output of these models does not belong in a log; toString() does.
  EXPECT_EQ((CreateCourierConnectionDto{.provider = CreateCourierConnectionDtoProvider::redx,
                                        .credentials = {{"apiKey", "KEY-SECRET"}}}
                 .toJson()
                 .dump()),
            R"({"provider":"REDX","credentials":{"apiKey":"KEY-SECRET"}})")
      << "masking is for the text form only";
}

TEST(CourierModels, ReadFailuresNameTheModelAndKey) {
  const Json parcel = Json::parse(R"({"id": "s1", "orderId": "o1", "provider": "REDX", "status": "BOOKED",
      "kind": "FORWARD", "currency": "BDT", "createdAt": "2026-03-01T10:00:00Z"})");
  const Json stats = Json::parse(R"({"since": "2026-02-01T00:00:00Z", "days": 7, "byProvider": [], "open": {},
      "failed": 0, "cod": {"pendingAmount": "0", "pendingCount": 0, "collectedAmount": "0", "collectedCount": 0}})");
  // The Json is taken by value, so the shared parcel and stats stay intact and each case starts
  // from a valid answer.
  auto with = [](Json j, const char* key, Json value) {
    j[key] = std::move(value);
    return j;
  };
  // The lambdas that capture by reference use the locals above, so the table has to be run inside
  // this test, as its last line does.
  const test::ReadFailureCase cases[] = {
      {"quote amount as a number",
       [] { AppQuoteDto::fromJson(Json::parse(R"({"amount": 120, "currency": "BDT", "estimated": true})")); },
       "AppQuoteDto", "amount"},
      {"parcel without createdAt",
       [&] {
         Json j = parcel;
         j.erase("createdAt");
         ShipmentDto::fromJson(j);
       },
       "ShipmentDto", "createdAt"},
      {"cash collected at a time that does not parse",
       [&] { ShipmentDto::fromJson(with(parcel, "codCollectedAt", "yesterday")); }, "ShipmentDto", "codCollectedAt"},
      {"cash amount as a number", [&] { ShipmentDto::fromJson(with(parcel, "codAmount", 1250)); }, "ShipmentDto",
       "codAmount"},
      {"a page holding a parcel that is not an object",
       [&] {
         // The list entry is text, so no ShipmentDto is ever begun and the page is named with its
         // data key. The next case has a real object lacking its kind, and there ShipmentDto is
         // named instead.
         GetApiV1AppShipmentsResponse::fromJson(Json{{"data", Json::array({"s1"})}});
       },
       "GetApiV1AppShipmentsResponse", "data"},
      {"a parcel inside a page without its kind",
       [&] {
         Json j = parcel;
         j.erase("kind");
         GetApiV1AppShipmentsResponse::fromJson(Json{{"data", Json::array({j})}});
       },
       "ShipmentDto", "kind"},
      {"a count in flight that is not whole",
       [&] {
         // Map values have no model of their own, so the failure names the map's key, open, and
         // not the status BOOKED inside it. Counts here must be whole, unlike a parcel's weight,
         // which may be 500.5.
         ShippingStatsDto::fromJson(with(stats, "open", {{"BOOKED", 1.5}}));
       },
       "ShippingStatsDto", "open"},
      {"cash figures without the amount handed over",
       [&] {
         // The whole cod block is replaced, so the new one has to list the other three keys for
         // collectedAmount to be the one missing.
         ShippingStatsDto::fromJson(
             with(stats, "cod", {{"pendingAmount", "0"}, {"pendingCount", 0}, {"collectedCount", 0}}));
       },
       "ShippingCodStatsDto", "collectedAmount"},
      {"a skipped order without its reason",
       [] { BulkBookShipmentsResultDto::fromJson(Json::parse(R"({"queued": 1, "skipped": [{"id": "o1"}]})")); },
       "BulkOrderFailureDto", "reason"},
      {"a connection whose hint is null",
       [] {
         // Null does not stand in for a required text. The failure names the hint even though
         // label and status are empty, as empty text is a valid value.
         CourierConnectionDto::fromJson(Json::parse(R"({"id": "cc1", "provider": "REDX", "label": "", "status": "",
             "sandbox": false, "credentialHint": null, "hasWebhookSecret": false, "createdAt": "2026-01-01T00:00:00Z"})"));
       },
       "CourierConnectionDto", "credentialHint"},
      {"a webhook secret without its URL",
       [] { CourierWebhookSecretDto::fromJson(Json::parse(R"({"secret": "s", "instructions": ""})")); },
       "CourierWebhookSecretDto", "url"},
  };
  test::expectReadFailures(cases);
}

}  // namespace
}  // namespace ivrelt::api
