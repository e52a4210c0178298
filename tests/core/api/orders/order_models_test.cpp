// Order models: the stored forms read back equal, the failures name model and key, and the
// request bodies carry exactly the keys the service is meant to see.
#include <gtest/gtest.h>

#include <functional>

#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/api/model_read_error.h"
#include "order_fixtures.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using namespace testing;

using test::expectRoundTrip;

// Turns JSON fixtures into order models with fromJson, checks chosen fields, and writes them back
// with toJson to compare with what went in. The failure tables spoil a good document in one place
// and expect the error to name the model and key at fault. Request bodies run the other way: a
// model is filled in code and its dumped text is compared exactly, so key order counts as well as
// content. The tests share no changing state, since the documents are built anew by the fixture
// functions or from literals in the test.
TEST(StoredOrders, OrderDetailReadsBackEqualWithEveryFieldOrOnlyTheRequiredOnes) {
  {
    // The trace lasts only as long as its block, so a failed round trip reports which of the two
    // documents was being read.
    SCOPED_TRACE("required keys only");
    expectRoundTrip<AppOrderDetailDto>(minimalOrderJson());
  }
  {
    SCOPED_TRACE("every key");
    expectRoundTrip<AppOrderDetailDto>(fullOrderJson());
  }
}

TEST(StoredOrders, OrderPageReadsBackEqual) { expectRoundTrip<AppOrderPageDto>(orderPageJson()); }

// An enum value the client does not list turns into the unknown state instead of failing the read.
// The order's own status is compared directly with text. The second half shows that the freely
// shaped addresses belong to the comparison of two orders.
TEST(StoredOrders, WhatTheDetailKeepsOfUnlistedValuesAndFreeJson) {
  const auto order = AppOrderDetailDto::fromJson(fullOrderJson());
  // Stops the test on a wrong size, because the indexed reads below would run past the end of a
  // shorter list.
  ASSERT_EQ(order.nextStatuses.size(), 3u);
  EXPECT_EQ(order.nextStatuses[0], AppOrderDetailDtoNextStatuses::shipped);
  EXPECT_TRUE(order.nextStatuses[1].isUnknown());
  // The shipment is dereferenced in the next lines, so an absent one has to end the test here.
  ASSERT_TRUE(order.shipment);
  EXPECT_TRUE(order.shipment->provider.isUnknown());
  EXPECT_EQ(order.shipment->status, OrderShipmentSummaryDtoStatus::inTransit);
  EXPECT_EQ(order.shipment->codCollectedAt, QStringLiteral(""));
  EXPECT_EQ(order.status, QStringLiteral("AWAITING_PICKUP"));
  // The original and the current classification are separate fields with separate enum types. The
  // fixture gives them different values, so a reader that took both from the same key would fail
  // one of these two checks.
  EXPECT_EQ(order.fraud->classification, FraudDecisionDtoClassification::fraud);
  EXPECT_EQ(order.fraud->currentClassification, FraudDecisionDtoCurrentClassification::review);
  EXPECT_TRUE(order.fraud->feedback.at(0).source.isUnknown());
  EXPECT_EQ(order.reviewRequired, false);
  EXPECT_TRUE(order.refunds && order.refunds->size() == 1);

  const auto minimal = AppOrderDetailDto::fromJson(minimalOrderJson());
  // None of these four keys is required: the minimal order reads without them, and each field then
  // tests false.
  EXPECT_FALSE(minimal.payments || minimal.refunds || minimal.history || minimal.reviewRequired);

  // The free addresses take part in equality, deeply.
  Json moved = fullOrderJson();
  // Changes one number deep inside the address: landmark, then floors, then its second entry. A
  // comparison that stopped at the top level would still call the two orders equal.
  moved["shippingAddress"]["landmark"]["floors"][1] = 5;
  EXPECT_NE(AppOrderDetailDto::fromJson(moved), order);
  // Starts again from the fixture so that the billing address is the only difference. On the copy
  // changed above, the inequality would already hold because of the shipping address.
  Json relabelled = fullOrderJson();
  relabelled["billingAddress"] = Json::object({{"line1", "same as shipping"}});
  EXPECT_NE(AppOrderDetailDto::fromJson(relabelled), order);
}

// A list that was sent empty and a value that was not sent are different states. The empty
// payments array must stay a present, empty list, while null for the shipment or the address
// counts as absent.
TEST(StoredOrders, AbsentNestedValuesAndEmptyListsStayApart) {
  Json order = minimalOrderJson();
  order["payments"] = Json::array();
  order["shipment"] = nullptr;
  order["shippingAddress"] = nullptr;
  const auto read = AppOrderDetailDto::fromJson(order);
  // Guards the dereference in the next line; an absent list must not be mistaken for an empty one.
  ASSERT_TRUE(read.payments);
  EXPECT_TRUE(read.payments->empty());
  EXPECT_FALSE(read.shipment);
  EXPECT_FALSE(read.shippingAddress);
  const Json written = read.toJson();
  EXPECT_EQ(written["payments"], Json::array());
  // Absent values are left out when written, so a null that came in does not go back as null: the
  // key disappears.
  EXPECT_FALSE(written.contains("shipment") || written.contains("shippingAddress"));
}

// One row of a failure table, used for whole orders and for pages. After spoil has changed a good
// document, reading it must fail with the text "model.key".
struct ReadFailure {
  const char* name;
  // Edits the document in place. The expected text names a single spot, so a row should bring in a
  // single fault; with two, the result would depend on which key is read first.
  std::function<void(Json&)> spoil;
  // The model in which the read breaks, which may lie several levels below the one being read. An
  // option without its value is expected under OrderItemOptionDto, not under the order.
  const char* model;
  const char* key;
};

// Which model gets named depends on where the fault sits. A line that is an object but lacks sku
// is reported as OrderItemDto.sku, while a line replaced by the text "li-2" is reported by its
// holder, as AppOrderDetailDto.items. A required key fails when it is erased, like the refund
// time, and also when it is null, like the timeline time. The review flag may be absent, as the
// minimal order shows, but text in its place still fails.
TEST(StoredOrders, AnOrderFailsWholeNamingTheInnermostModelAndKey) {
  const ReadFailure cases[] = {
      {"money as a number", [](Json& o) { o["grandTotal"] = 1285.5; }, "AppOrderDetailDto", "grandTotal"},
      {"payment money as a number", [](Json& o) { o["payments"][1]["amount"] = 0; }, "PaymentDto", "amount"},
      {"parcel money as a number", [](Json& o) { o["shipment"]["codAmount"] = 0; }, "OrderShipmentSummaryDto",
       "codAmount"},
      {"line without sku", [](Json& o) { o["items"][1].erase("sku"); }, "OrderItemDto", "sku"},
      {"quantity as text", [](Json& o) { o["items"][0]["quantity"] = "2"; }, "OrderItemDto", "quantity"},
      {"option without value", [](Json& o) { o["items"][0]["options"][1].erase("value"); }, "OrderItemOptionDto",
       "value"},
      {"bundle part without quantity", [](Json& o) { o["items"][0]["bundleParts"][0].erase("quantity"); },
       "OrderItemBundlePartDto", "quantity"},
      {"a line that is no object", [](Json& o) { o["items"][1] = "li-2"; }, "AppOrderDetailDto", "items"},
      {"refund without time", [](Json& o) { o["refunds"][0].erase("createdAt"); }, "OrderRefundDto", "createdAt"},
      {"timeline entry without time", [](Json& o) { o["history"][0]["createdAt"] = nullptr; }, "OrderStatusHistoryDto",
       "createdAt"},
      {"parcel without courier", [](Json& o) { o["shipment"].erase("provider"); }, "OrderShipmentSummaryDto",
       "provider"},
      {"decision without verdicts", [](Json& o) { o["fraud"].erase("feedback"); }, "FraudDecisionDto", "feedback"},
      {"rule hit without counted", [](Json& o) { o["fraud"]["rules"][0].erase("counted"); }, "FraudRuleHitDto",
       "counted"},
      {"band missing", [](Json& o) { o["fraud"]["bands"].erase("ip"); }, "FraudBandsDto", "ip"},
      {"touch without time", [](Json& o) { o["attribution"]["last"].erase("at"); }, "OrderTouchDto", "at"},
      {"phone history without parcels", [](Json& o) { o["phoneHistory"].erase("totalParcels"); }, "AppPhoneHistoryDto",
       "totalParcels"},
      {"next statuses null", [](Json& o) { o["nextStatuses"] = nullptr; }, "AppOrderDetailDto", "nextStatuses"},
      {"placed time that does not parse", [](Json& o) { o["placedAt"] = "yesterday"; }, "AppOrderDetailDto",
       "placedAt"},
      {"review flag as text", [](Json& o) { o["reviewRequired"] = "false"; }, "AppOrderDetailDto", "reviewRequired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row spoils a fresh copy. With a shared one the faults would pile up, and the read could
    // stop at an earlier row's fault and name the wrong key.
    Json order = fullOrderJson();
    c.spoil(order);
    // The lambda runs the read, and the failure comes back as text to compare. The first row, with
    // grandTotal set to 1285.5, must give "AppOrderDetailDto.grandTotal".
    EXPECT_EQ(test::readFailure([&] { AppOrderDetailDto::fromJson(order); }), std::string(c.model) + "." + c.key);
  }
}

// One bad row fails the whole page instead of being dropped from it. The failure names the row's
// model and key but not its position: the fault in data[1] is expected as plain
// "AppOrderRowDto.placedAt".
TEST(StoredOrders, APageFailsWholeNamingTheRowAndKey) {
  const ReadFailure cases[] = {
      {"row without placedAt", [](Json& p) { p["data"][1].erase("placedAt"); }, "AppOrderRowDto", "placedAt"},
      {"row money as a number", [](Json& p) { p["data"][0]["grandTotal"] = 960; }, "AppOrderRowDto", "grandTotal"},
      {"row next statuses null", [](Json& p) { p["data"][0]["nextStatuses"] = nullptr; }, "AppOrderRowDto",
       "nextStatuses"},
      {"item count as text", [](Json& p) { p["data"][0]["itemCount"] = "2"; }, "AppOrderRowDto", "itemCount"},
      {"page without meta", [](Json& p) { p.erase("meta"); }, "AppOrderPageDto", "meta"},
      {"meta without total", [](Json& p) { p["meta"].erase("total"); }, "PaginationMetaDto", "total"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json page = orderPageJson();
    c.spoil(page);
    EXPECT_EQ(test::readFailure([&] { AppOrderPageDto::fromJson(page); }), std::string(c.model) + "." + c.key);
  }
}

// The address of an unfinished checkout has no fixed shape, so an object, a bare text and an array
// must all come back as they were. Both top-level keys of the reply are optional.
TEST(OrderAnswers, IncompleteCheckoutsKeepTheAddressAsEnteredAndMayBeEmpty) {
  const auto empty = GetApiV1AppOrdersIncompleteResponse::fromJson(Json::object());
  EXPECT_FALSE(empty.data || empty.meta);
  // Writes neither key, not even as null, when nothing was read.
  EXPECT_EQ(empty.toJson().dump(), "{}");

  // Each entry is JSON source, not a value. The second one keeps its inner quotes, which make it a
  // JSON string; without them the parse would fail.
  const char* const addresses[] = {R"({"line1": "Road 3", "geo": {"lat": 23.7}})", R"("Mirpur 10")", "[1, 2.5]"};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    // The keys are added in the order in which the model writes them, because the replies are
    // compared as dumped text. Moving one of the assignments below would break the test although
    // the content stayed the same.
    Json checkout = Json::parse(R"({"id": "ic/1", "contactName": "Karim", "phone": "+8801911000000"})");
    checkout["address"] = Json::parse(address);
    checkout["items"] = Json::parse(R"([{"name": "Saree", "quantity": 1, "unitPrice": "2500.00"}])");
    checkout["subtotal"] = "2500.00";
    checkout["currency"] = "BDT";
    // The time must already stand in the form the model writes, here with milliseconds, for the
    // text comparison to hold.
    checkout["lastSeenAt"] = "2026-03-01T10:00:00.000Z";
    checkout["createdAt"] = "2026-03-01T09:50:00.000Z";
    const Json reply{{"data", Json::array({checkout})}};
    EXPECT_EQ(GetApiV1AppOrdersIncompleteResponse::fromJson(reply).toJson().dump(), reply.dump());
  }

  Json badTime = Json::parse(R"({"data": [{"id": "i", "contactName": "K", "phone": "1", "items": [],
      "subtotal": "0.00", "currency": "BDT", "lastSeenAt": "soon", "createdAt": "2026-03-01T09:50:00Z"}]})");
  // Checks only the type of the error; "soon" is the value here that is no time, while createdAt
  // parses.
  EXPECT_THROW(GetApiV1AppOrdersIncompleteResponse::fromJson(badTime), ModelReadError);
}

// Reading is lenient about enum values and strict about structure: "guess" and "SUBURB" become
// unknown, but a reply without items fails even when its phone is good.
TEST(OrderAnswers, ExtractedOrderToleratesUnlistedValuesButNotMissingLines) {
  // Money has two forms in this document. The candidate's price is text, "150.00", while
  // statedAmount is a plain number, 1250.5, and both are accepted. No phone key is given, which
  // the last check of this read relies on.
  const auto read = ExtractedOrderDto::fromJson(Json::parse(R"({
      "items": [{"text": "blue panjabi M", "quantity": 2, "options": ["M"], "status": "choose", "candidates": []},
                {"text": "cap", "quantity": 1, "options": [], "status": "guess",
                 "candidates": [{"variantId": "v", "productId": "p", "productName": "Cap", "sku": "C",
                                 "price": "150.00", "currency": "BDT", "available": 0}]}],
      "phoneUnreadable": "01711-xx-xx", "deliveryArea": "SUBURB", "statedAmount": 1250.5})"));
  EXPECT_EQ(read.items[0].status, ExtractedItemStatus::choose);
  EXPECT_TRUE(read.items[1].status.isUnknown());
  EXPECT_TRUE(read.deliveryArea->isUnknown());
  EXPECT_EQ(read.phoneUnreadable, QStringLiteral("01711-xx-xx"));
  EXPECT_FALSE(read.phone);

  EXPECT_THROW(ExtractedOrderDto::fromJson(Json::parse(R"({"phone": "+8801711000000"})")), ModelReadError);
  EXPECT_THROW(ExtractedOrderDto::fromJson(Json::parse(
                   R"({"items": [{"text": "cap", "quantity": 1, "options": [], "status": "matched",
                                  "candidates": [{"variantId": "v", "productId": "p", "productName": "Cap",
                                                  "sku": "C", "price": 150, "currency": "BDT"}]}]})")),
               ModelReadError);
}

// Three answers are covered in turn: the serials of an order, the result of a bulk status change,
// and the counts by status.
TEST(OrderAnswers, SerialStateKeepsWarrantyTextBulkResultNeedsItsFailuresCountsMayBeFractional) {
  const Json serials = Json::parse(R"({"units": [
      {"serial": "SN1", "status": "SOLD", "orderItemId": "li-1", "warrantyEndsAt": "2027-03-01T00:00:00Z"},
      {"serial": "SN2", "status": "LOANED", "warrantyEndsAt": "lifetime"},
      {"serial": "SN3", "status": "IN_STOCK"}],
    "missing": [{"orderItemId": "li-2", "name": "Phone", "missing": 1.5}]})");
  const auto state = OrderSerialsDto::fromJson(serials);
  EXPECT_EQ(state.units[0].warrantyEndsAt, QStringLiteral("2027-03-01T00:00:00Z"));
  EXPECT_TRUE(state.units[1].status.isUnknown());
  // Equal text settles several points at once: the unlisted status LOANED is written back as it
  // came, "lifetime" passes because the warranty end is not parsed as a time, 1.5 keeps its
  // fraction, and keys absent from SN3 stay out.
  EXPECT_EQ(state.toJson().dump(), serials.dump());
  // Both lists may be empty, but neither may be missing, as the next check shows for the second
  // one.
  EXPECT_NO_THROW(OrderSerialsDto::fromJson(Json::parse(R"({"units": [], "missing": []})")));
  EXPECT_THROW(OrderSerialsDto::fromJson(Json::parse(R"({"units": []})")), ModelReadError);
  EXPECT_THROW(OrderSerialsDto::fromJson(Json::parse(R"({"units": [{"serial": "S"}], "missing": []})")),
               ModelReadError);

  const auto bulk = BulkOrderStatusResultDto::fromJson(Json::parse(
      R"({"updated": 3, "skipped": 1, "failed": [{"id": "o-7", "reason": "shipped"}, {"id": "o-8", "reason": "paid"}]})"));
  EXPECT_EQ(bulk.failed.size(), 2u);
  for (const char* key : {"id", "reason"}) {
    // Built again for each key, so that the second pass lacks only reason and not id as well.
    Json failure = Json::parse(R"({"updated": 0, "skipped": 0, "failed": [{"id": "o-7", "reason": "shipped"}]})");
    failure["failed"][0].erase(key);
    EXPECT_EQ(test::readFailure([&] { BulkOrderStatusResultDto::fromJson(failure); }),
              std::string("BulkOrderFailureDto.") + key);
  }

  // The fractional count 2.5 only has to be read without an error; its value is not compared.
  // PENDING is a listed status and PARKED is not.
  const auto counts = OrderStatusCountsDto::fromJson(
      Json::parse(R"({"byStatus": [{"status": "PENDING", "count": 2.5}, {"status": "PARKED", "count": 1}],
                      "held": 0})"));
  EXPECT_EQ(counts.byStatus[0].status, OrderStatusCountDtoStatus::pending);
  EXPECT_TRUE(counts.byStatus[1].status.isUnknown());
}

// One request body. The loop calls write, which fills a model and serialises it, and body holds
// the exact compact text expected, key order included.
struct BodyCase {
  const char* name;
  std::function<Json()> write;
  const char* body;
};

// The cases show three rules. Optional fields left unset stay out of the body. Some fields stay
// out even when set, such as the note of a status move or the reason of a fraud verdict. Fixed
// values appear without being set: country "BD", source "PHONE" and the bulk status "CONFIRMED".
TEST(OrderRequests, BodiesCarryOnlyWhatIsSetAndTheFixedValues) {
  const BodyCase cases[] = {
      {"address with blank area and city and every unwritten field set",
       [] {
         // The six fields from altPhone to region are filled in and must still not show up in the
         // body. Area and city are left unset and are missing for that other reason.
         return ShippingAddressDto{.contactName = "Rahim",
                                   .phone = "+8801711000000",
                                   .line1 = "Road 3",
                                   .altPhone = "017",
                                   .line2 = "Flat 2",
                                   .district = "Dhaka",
                                   .division = "Dhaka",
                                   .postalCode = "1205",
                                   .region = "BD-13"}
             .toJson();
       },
       R"({"contactName":"Rahim","phone":"+8801711000000","line1":"Road 3","country":"BD"})"},
      {"address with zone",
       [] {
         // The counterpart with area, city and zone set. They follow country in the text, and the
         // enum value goes out in its wire spelling, INSIDE_DHAKA.
         return ShippingAddressDto{.contactName = "R",
                                   .phone = "+88017",
                                   .line1 = "L",
                                   .area = "Mirpur",
                                   .city = "Dhaka",
                                   .deliveryArea = ShippingAddressDtoDeliveryArea::insideDhaka}
             .toJson();
       },
       R"({"contactName":"R","phone":"+88017","line1":"L","country":"BD","area":"Mirpur","city":"Dhaka","deliveryArea":"INSIDE_DHAKA"})"},
      {"manual order without e-mail, note and coupon",
       [] {
         return CreateManualOrderDto{.lines = {{.variantId = "v-1", .quantity = 2}},
                                     .shippingAddress = {.contactName = "R", .phone = "p", .line1 = "L"}}
             .toJson();
       },
       R"({"lines":[{"variantId":"v-1","quantity":2}],"shippingAddress":{"contactName":"R","phone":"p","line1":"L","country":"BD"},"source":"PHONE"})"},
      {"quote of a whole subtotal and nothing else", [] { return AppPhoneQuoteDto{.subtotal = "1250"}.toJson(); },
       R"({"subtotal":"1250.00"})"},
      {"quote with zone, city and area",
       [] {
         // The quote pads its amount to two decimals and keeps it as text, so "99.5" becomes
         // "99.50". The refund and payment bodies below send a JSON number instead: "99.50"
         // becomes 99.5 and "1250.00" becomes 1250.
         return AppPhoneQuoteDto{.subtotal = "99.5",
                                 .deliveryArea = PhoneQuoteDeliveryArea::outsideDhaka,
                                 .city = "Sylhet",
                                 .area = "Zindabazar"}
             .toJson();
       },
       R"({"subtotal":"99.50","deliveryArea":"OUTSIDE_DHAKA","city":"Sylhet","area":"Zindabazar"})"},
      {"extraction from screenshots only",
       [] { return ExtractOrderDto{.images = std::vector<QString>{"data:image/jpeg;base64,AAAA"}}.toJson(); },
       R"({"images":["data:image/jpeg;base64,AAAA"]})"},
      {"status move never writes its note",
       [] { return UpdateOrderStatusDto{.status = UpdateOrderStatusDtoStatus::shipped, .note = "x"}.toJson(); },
       R"({"status":"SHIPPED"})"},
      {"cancel without reason", [] { return CancelOrderDto{}.toJson(); }, "{}"},
      {"whole refund without reason", [] { return RefundOrderDto{.amount = "1250.00"}.toJson(); },
       R"({"amount":1250})"},
      {"refund of one decimal with reason", [] { return RefundOrderDto{.amount = "99.50", .reason = "torn"}.toJson(); },
       R"({"amount":99.5,"reason":"torn"})"},
      {"payment of two decimals without note", [] { return RecordPaymentDto{.amount = "0.05"}.toJson(); },
       R"({"amount":0.05})"},
      {"emptied note", [] { return UpdateOrderNoteDto{.internalNote = ""}.toJson(); }, R"({"internalNote":""})"},
      {"bulk of one order", [] { return BulkOrderStatusDto{.ids = {"o-1"}, .note = "x"}.toJson(); },
       R"({"ids":["o-1"],"status":"CONFIRMED"})"},
      {"fraud verdict never writes a reason",
       [] {
         return FraudFeedbackInputDto{.label = FraudFeedbackInputDtoLabel::legitimateConfirmed, .reason = "x"}.toJson();
       },
       R"({"label":"LEGITIMATE_CONFIRMED"})"},
      {"serial assignment",
       [] {
         // The outer braces make the list of lines, the next pair its single line, and the
         // innermost the serials of that line.
         return AssignSerialsDto{.lines = {{.orderItemId = "li-1", .serials = {"A", "B"}}}}.toJson();
       },
       R"({"lines":[{"orderItemId":"li-1","serials":["A","B"]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares text, not parsed values: 1250.0 in place of 1250, or two keys swapped, would pass
    // as equal JSON but fails here.
    EXPECT_EQ(c.write().dump(), c.body);
  }
}

// The status move reads its target from text; a target this client does not list fails before
// anything is sent.
TEST(OrderRequests, AnUnlistedTargetStatusAndAnAmountThatIsNoDecimalAreNeverWritten) {
  // Taking in an unlisted text does not throw; it gives an unknown value, and the refusal comes
  // only when the body is written.
  const auto target = UpdateOrderStatusDtoStatus::fromJson(QStringLiteral("ON_HOLD"));
  EXPECT_TRUE(target.isUnknown());
  // An unknown value in this request is refused, unlike in the serials answer above, where it is
  // written back as it came.
  EXPECT_THROW(UpdateOrderStatusDto{.status = target}.toJson(), std::logic_error);
  // A listed status taken from text in the same way is written normally, so the refusal above is
  // due to the value and not to where it came from.
  EXPECT_EQ(UpdateOrderStatusDto{.status = UpdateOrderStatusDtoStatus::fromJson(QStringLiteral("RETURN_REQUESTED"))}
                .toJson()
                .dump(),
            R"({"status":"RETURN_REQUESTED"})");
  // The comma is no decimal point, so the amount is rejected instead of being cut to 12 or read as
  // 1250.
  EXPECT_THROW(RefundOrderDto{.amount = "12,50"}.toJson(), std::invalid_argument);
}

}  // namespace
}  // namespace ivrelt::api
