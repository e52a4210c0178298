// The discount endpoints over the real HTTP client against the loopback fake service: what goes
// over the wire, the editor's key on a create, and values that must never be sent.
#include <gtest/gtest.h>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/discounts.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using test::drop;
using test::FakeAnswer;

// Checks what the discount calls put on the wire, with table rows for the good calls and a
// separate test for the refused ones. Creating posts to the collection, while pausing, archiving
// and saving settings all post to the path of one discount and differ in the body they send. The
// update and settings models treat an unset field differently from one set to null, and the
// expected bodies pin that down. Unlisted enum values can be held in a model but throw when a
// request is built from them.
class DiscountEndpointsTest : public test::EndpointTableTest<AppClient> {};

// The same discount answers every row that expects one, whatever that row sent, so its fields need
// not match the request body.
Json discountJson() {
  return Json::parse(R"({"id": "d/1", "method": "AUTOMATIC", "title": "Free delivery", "type": "FREE_SHIPPING",
    "value": "0", "appliesTo": "ORDER", "productIds": [], "categoryIds": [], "firstOrderOnly": false,
    "startsAt": "2026-12-01T00:00:00Z", "usedCount": 0, "status": "PAUSED", "phase": "paused", "currency": "BDT",
    "totalDiscounted": "0", "totalShippingDiscounted": "0", "createdAt": "2026-12-01T00:00:00Z",
    "updatedAt": "2026-12-01T00:00:00Z"})");
}

TEST_F(DiscountEndpointsTest, EachOperationSendsItsQueryBodyAndKeyExactly) {
  const Json page = Json{{"data", Json::array({discountJson()})}};
  // A search set to "" is sent as q= while an unset one gives no q at all. The phase goes out by
  // its wire text, so usedUp becomes used_up.
  runTable({
      {"page 3 without filter or search", [](AppClient& c) { return drop(c.appMoreDiscountList(3, 25)); }, "GET",
       "/api/v1/app/discounts", "page=3&limit=25&sortOrder=desc", "", page},
      {"the used-up filter", [](AppClient& c) { return drop(c.appMoreDiscountList(1, 25, {.phase = Phase::usedUp})); },
       "GET", "/api/v1/app/discounts", "phase=used_up&page=1&limit=25&sortOrder=desc", "", page},
      {"an empty search is still sent", [](AppClient& c) { return drop(c.appMoreDiscountList(1, 25, {.q = ""})); },
       "GET", "/api/v1/app/discounts", "q=&page=1&limit=25&sortOrder=desc", "", page},
      {"create with the editor's key",
       [](AppClient& c) {
         // The method is left unset and still goes out as CODE, the model's default. The start of
         // 06:00 at +06:00 is written as midnight UTC with milliseconds.
         const CreateDiscountDto body{.type = CreateDiscountDtoType::freeShipping,
                                      .value = JsonNumber(0),
                                      .appliesTo = CreateDiscountDtoAppliesTo::order,
                                      .firstOrderOnly = false,
                                      .startsAt = *Instant::parseIso8601(u"2026-12-01T06:00:00+06:00")};
         // The key is passed by the caller, and the last column of the row expects that same text.
         return drop(c.appStoreAdminCreateDiscount(body, "editor-key"));
       },
       "POST", "/api/v1/app/discounts", "",
       R"({"method":"CODE","type":"FREE_SHIPPING","value":0,"appliesTo":"ORDER","firstOrderOnly":false,)"
       R"("startsAt":"2026-12-01T00:00:00.000Z"})",
       discountJson(), "editor-key"},
      {"pause",
       [](AppClient& c) {
         // The title is set on purpose: the expected body holds the status alone, so this call
         // must drop the title even when it has a value. The id's slash is escaped to keep it one
         // path segment.
         return drop(
             c.appMoreUpdateDiscount("d/1", {.title = "never sent", .status = UpdateDiscountDtoStatus::paused}));
       },
       "POST", "/api/v1/app/discounts/d%2F1", "", R"({"status":"PAUSED"})", discountJson()},
      {"archive",
       [](AppClient& c) { return drop(c.appMoreUpdateDiscount("d-1", {.status = UpdateDiscountDtoStatus::archived})); },
       "POST", "/api/v1/app/discounts/d-1", "", R"({"status":"ARCHIVED"})", discountJson()},
      {"the editor's settings, blanks as explicit nulls",
       [](AppClient& c) {
         // A field here has three states. One with a value is written, one set to null is written
         // as an explicit null, and one never assigned, such as appliesTo, stays out of the body.
         DiscountSettingsDto settings;
         settings.title = "Eid offer";
         settings.value = JsonNumber(15);
         // Leaving this unassigned would drop the key from the body instead of sending null.
         settings.maxDiscountAmount = null;
         settings.productIds = std::vector<QString>{"p-1"};
         settings.endsAt = null;
         settings.usageLimit = null;
         return drop(c.appMoreUpdateDiscountSettings("d/1", settings));
       },
       "POST", "/api/v1/app/discounts/d%2F1", "",
       R"({"title":"Eid offer","value":15,"maxDiscountAmount":null,"productIds":["p-1"],"endsAt":null,"usageLimit":null})",
       discountJson()},
  });
}

TEST_F(DiscountEndpointsTest, AnUnlistedValueFailsBeforeAnythingIsSent) {
  // Both collection routes get answers that would read well, so a create or list that did go out
  // would not throw and the test would notice. An empty object is a valid page.
  service.on("GET", "/api/v1/app/discounts", FakeAnswer::json(Json::object()));
  service.on("POST", "/api/v1/app/discounts", FakeAnswer::json(discountJson()));
  EXPECT_THROW(test::run(client->appMoreDiscountList(1, 25, {.phase = Phase::fromJson(QStringLiteral("draft"))})),
               std::logic_error);
  // Reading the form accepts "BUNDLE" as an unknown type; the throw comes later, when the call
  // turns the model into a body.
  const auto form = CreateDiscountDto::fromJson(Json{{"type", "BUNDLE"}, {"value", 5}});
  EXPECT_THROW(test::run(client->appStoreAdminCreateDiscount(form, "k")), std::logic_error);
  DiscountSettingsDto settings;
  settings.appliesTo = CreateDiscountDtoAppliesTo::fromJson(QStringLiteral("BRANDS"));
  EXPECT_THROW(test::run(client->appMoreUpdateDiscountSettings("d-1", settings)), std::logic_error);
  // One count covers all three refused calls, since nothing before them in this test sends a
  // request.
  EXPECT_EQ(service.requestCount(), 0u);
}

}  // namespace
}  // namespace ivrelt::api
