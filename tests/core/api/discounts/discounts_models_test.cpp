// Discount models: a discount reads back as sent, the editor's form map read into a create,
// and what a reply must hold to read.
#include <gtest/gtest.h>

#include <string>

#include "core/api/generated/models/discounts.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using test::readFailure;

// Every key, its date-times as sent: one with an offset, one that is no time at all.
Json fullDiscountJson() {
  // The 1.5 is there to show that a fraction survives where a whole number would be usual. Money
  // and the discount's value are text, while quantities and limits are numbers.
  return Json::parse(R"({"id": "d-1", "method": "CODE", "code": "EID10", "title": "Eid offer", "type": "PERCENTAGE",
    "value": "10", "maxDiscountAmount": "500.00", "buyQuantity": 2, "getQuantity": 1, "appliesTo": "PRODUCTS",
    "productIds": ["p-1"], "categoryIds": [], "minSubtotal": "1000.00", "minQuantity": 2, "firstOrderOnly": false,
    "startsAt": "2026-12-01T00:00:00+06:00", "endsAt": "soon", "usageLimit": 100, "usageLimitPerCustomer": 1.5,
    "usedCount": 7, "status": "ACTIVE", "phase": "used_up", "currency": "BDT", "totalDiscounted": "3500.00",
    "totalShippingDiscounted": "120.00", "createdAt": "2026-11-30T10:00:00Z", "updatedAt": "2026-12-01T10:00:00Z"})");
}

TEST(DiscountModels, ADiscountReadsBackAsSentWithItsTimesAsText) {
  test::expectRoundTrip<DiscountDto>(fullDiscountJson());
  const auto discount = DiscountDto::fromJson(fullDiscountJson());
  EXPECT_EQ(discount.phase, DiscountDtoPhase::usedUp);
  // A discount's times are kept as text, so "soon" reads without error. The create model is
  // stricter and rejects a start of "tomorrow".
  EXPECT_EQ(discount.endsAt, QStringLiteral("soon"));
  // The number keeps its kind: 1.5 stays real and is not cut to 1.
  EXPECT_TRUE(discount.usageLimitPerCustomer->isReal());
}

TEST(DiscountModels, AnAutomaticOfferWithoutCodeAndUnlistedValuesStillRead) {
  // Null and missing must read alike, so the whole body runs once for each.
  for (const bool asNull : {false, true}) {
    SCOPED_TRACE(asNull ? "code null" : "code missing");
    Json offer = fullDiscountJson();
    offer["method"] = "AUTOMATIC";
    if (asNull) {
      offer["code"] = nullptr;
    } else {
      offer.erase("code");
    }
    // Unlisted texts for type and phase read as unknown values and do not fail the reply.
    offer["type"] = "BUNDLE";
    offer["phase"] = "draft";
    // An empty list is a value of its own and reads; leaving the key out fails the reply, as the
    // last test here shows.
    offer["productIds"] = Json::array();
    const auto read = DiscountDto::fromJson(offer);
    EXPECT_FALSE(read.code);
    EXPECT_TRUE(read.type.isUnknown());
    EXPECT_TRUE(read.phase.isUnknown());
    EXPECT_TRUE(read.productIds.empty());
  }
  // Neither key of the response is required, so an empty object reads as a page without data or
  // meta.
  const auto page = GetApiV1AppDiscountsResponse::fromJson(Json::object());
  EXPECT_FALSE(page.data || page.meta);
  EXPECT_EQ(Phase::fromJson(QStringLiteral("used_up")), Phase::usedUp);
  // Matching goes by the wire text "used_up"; the enumerator's own spelling is just another
  // unknown value.
  EXPECT_TRUE(Phase::fromJson(QStringLiteral("usedUp")).isUnknown());
}

TEST(DiscountModels, TheEditorsFormMapReadsIntoACreateThatLeavesItsNullsOut) {
  const Json form = Json::parse(R"({"method": "CODE", "code": "EID10", "title": "Eid offer", "type": "PERCENTAGE",
    "value": 10, "maxDiscountAmount": null, "appliesTo": "CATEGORIES", "categoryIds": ["cat-1"], "minSubtotal": 999.5,
    "minQuantity": null, "firstOrderOnly": true, "endsAt": "2026-12-31T17:59:59.999Z", "usageLimit": null,
    "usageLimitPerCustomer": 1})");
  const auto create = CreateDiscountDto::fromJson(form);
  // One of these is null in the form and the other is missing from it; both end up unset.
  EXPECT_FALSE(create.maxDiscountAmount || create.startsAt);
  // Of the form's 14 keys, the three nulls are gone and 11 remain. The order is the one toJson
  // writes, not the form's: code comes second in the form and last here. Numbers keep their form,
  // 10 without a fraction and 999.5 with one.
  EXPECT_EQ(create.toJson().dump(),
            R"({"method":"CODE","title":"Eid offer","type":"PERCENTAGE","value":10,"appliesTo":"CATEGORIES",)"
            R"("categoryIds":["cat-1"],"minSubtotal":999.5,"firstOrderOnly":true,)"
            R"("endsAt":"2026-12-31T17:59:59.999Z","usageLimitPerCustomer":1,"code":"EID10"})");

  // Without a method, or with a null one, the create falls back to CODE, so an automatic discount
  // must name its method explicitly.
  for (const bool nullKey : {false, true}) {
    SCOPED_TRACE(nullKey ? "method null" : "method missing");
    Json automatic = Json{{"title", "Free delivery"}, {"type", "FREE_SHIPPING"}, {"value", 0}};
    if (nullKey) automatic["method"] = nullptr;
    EXPECT_EQ(CreateDiscountDto::fromJson(automatic).method, CreateDiscountDtoMethod::code);
  }
  // Keys no caller sets stay out even when the map has them.
  EXPECT_FALSE(CreateDiscountDto::fromJson(Json{{"buyQuantity", 2}}).toJson().contains("buyQuantity"));
}

TEST(DiscountModels, AFormMapOfTheWrongShapeFailsAndAnUnlistedValueIsNeverSent) {
  // Every form holds a single key, so the failure can come from no other, and reading does not
  // insist on the keys left out.
  const struct {
    const char* name;
    Json form;
    const char* key;
  } shapes[] = {
      {"value as text", Json{{"value", "10"}}, "value"},
      {"a product id that is a number", Json{{"productIds", Json::array({1})}}, "productIds"},
      {"a start that is no time", Json{{"startsAt", "tomorrow"}}, "startsAt"},
      {"first order only as text", Json{{"firstOrderOnly", "true"}}, "firstOrderOnly"},
  };
  for (const auto& c : shapes) {
    SCOPED_TRACE(c.name);
    // The expected text joins model and key with a dot, for example "CreateDiscountDto.value".
    EXPECT_EQ(readFailure([&] { CreateDiscountDto::fromJson(c.form); }), std::string("CreateDiscountDto.") + c.key);
  }
  for (const char* key : {"method", "type", "appliesTo"}) {
    SCOPED_TRACE(key);
    // The unlisted text must survive reading and throw on writing. The other keys may be missing
    // without harm, as the buyQuantity check above writes a form with just one key, so the throw
    // comes from the unlisted value.
    const auto create = CreateDiscountDto::fromJson(Json{{key, "SOMETHING_NEW"}});
    EXPECT_THROW(create.toJson(), std::logic_error);
  }
}

TEST(DiscountModels, AReplyFailsWholeNamingTheModelAndKey) {
  // Types are strict in both directions: the value must be text, so 10 fails, and the used count
  // must be a number, so "7" fails. The start accepts odd text but not the number 0. As with
  // customers, a fault inside a row names DiscountDto, and a row that is no object names the
  // response's data.
  test::expectSpoiledReadFailures<GetApiV1AppDiscountsResponse>(
      Json{{"data", Json::array({fullDiscountJson()})}},
      {{"no product ids", [](Json& p) { p["data"][0].erase("productIds"); }, "DiscountDto", "productIds"},
       {"value as a number", [](Json& p) { p["data"][0]["value"] = 10; }, "DiscountDto", "value"},
       {"used count as text", [](Json& p) { p["data"][0]["usedCount"] = "7"; }, "DiscountDto", "usedCount"},
       {"no phase", [](Json& p) { p["data"][0].erase("phase"); }, "DiscountDto", "phase"},
       {"start as a number", [](Json& p) { p["data"][0]["startsAt"] = 0; }, "DiscountDto", "startsAt"},
       {"no shipping total", [](Json& p) { p["data"][0].erase("totalShippingDiscounted"); }, "DiscountDto",
        "totalShippingDiscounted"},
       {"a row that is no object", [](Json& p) { p["data"][0] = "d-1"; }, "GetApiV1AppDiscountsResponse", "data"}});
}

}  // namespace
}  // namespace ivrelt::api
