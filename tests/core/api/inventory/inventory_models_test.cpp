// Stock models: a stock level and a serial unit read back as sent, what a reply must hold to
// read, and what an unknown value reads as.
#include <gtest/gtest.h>

#include <string>

#include "core/api/generated/models/inventory.h"
#include "inventory_fixtures.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using test::expectRoundTrip;
using test::expectSpoiledReadFailures;
using test::readFailure;

TEST(InventoryModels, StockLevelsAndSerialUnitsReadBackAsSent) {
  {
    SCOPED_TRACE("stock level with every key");
    // This level holds the optional keys too, so a field lost on reading or writing would show.
    expectRoundTrip<StockLevelDto>(fullStockLevelJson());
  }
  {
    SCOPED_TRACE("stock level with the required keys only");
    // The absent optional keys must stay absent when written back, not turn into nulls.
    expectRoundTrip<StockLevelDto>(minimalStockLevelJson());
  }
  {
    // Its times are kept as the text sent, also text that is no time at all.
    SCOPED_TRACE("serial unit");
    expectRoundTrip<SerialLookupDto>(serialLookupJson());
    const auto unit = SerialLookupDto::fromJson(serialLookupJson());
    EXPECT_EQ(unit.receivedAt, QStringLiteral("2026-01-05T10:00:00+06:00"));
    EXPECT_EQ(unit.soldAt, QStringLiteral("not a time"));
    // The field is optional and can be dereferenced here because the fixture sets it. A negative
    // number must keep its sign.
    EXPECT_EQ(unit.warrantyDaysLeft->toInt64(), -12);
  }
}

TEST(InventoryModels, ACopyWithANewThresholdKeepsEveryOtherField) {
  const auto level = StockLevelDto::fromJson(fullStockLevelJson());
  // Passing the current values back in must change nothing, which gives the base line for the
  // changed copy below.
  EXPECT_EQ(level.copyWith({.lowStockThreshold = level.lowStockThreshold, .isLowStock = level.isLowStock}), level);
  // The caller passes the low-stock flag together with the threshold, here 5 raised to 10 with the
  // flag switched on.
  const auto raised = level.copyWith({.lowStockThreshold = JsonNumber(10), .isLowStock = true});
  EXPECT_NE(raised, level);
  EXPECT_EQ(raised.lowStockThreshold.toInt64(), 10);
  EXPECT_TRUE(raised.isLowStock);
  // Setting just these two back gives a level equal to the first one, so no other field was
  // altered by the copy.
  EXPECT_EQ(raised.copyWith({.lowStockThreshold = level.lowStockThreshold, .isLowStock = false}), level);
}

TEST(InventoryModels, OptionalKeysAbsentOrNullReadAsEmptyAndPagesMayLackTheirList) {
  Json level = minimalStockLevelJson();
  // One optional key is null while the others are absent. Both forms read as empty, and the null
  // is not written back, so the text equals that of the minimal level.
  level["costPrice"] = nullptr;
  const auto read = StockLevelDto::fromJson(level);
  EXPECT_FALSE(read.costPrice || read.imageUrl || read.reorderPoint);
  EXPECT_EQ(read.toJson().dump(), minimalStockLevelJson().dump());

  // The list is null and meta is absent; the page reads in both cases, so callers must check data
  // before using it.
  const auto page = GetApiV1AppInventoryResponse::fromJson(Json{{"data", nullptr}});
  EXPECT_FALSE(page.data || page.meta);
  const auto movements = GetApiV1AppInventoryMovementsResponse::fromJson(Json::object());
  EXPECT_FALSE(movements.data);

  // The movement's type is kept as plain text rather than as an enum, so whatever kind the service
  // names comes through unchanged.
  const auto movement = MovementDto::fromJson(Json::parse(R"({"id": "mv-1", "type": "STOCK_TAKE", "quantity": -3,
      "quantityAfter": 9, "variantId": "v-1", "sku": "PJ-M", "createdAt": "2026-12-01T04:00:00Z"})"));
  EXPECT_EQ(movement.type, QStringLiteral("STOCK_TAKE"));

  Json location = locationJson("loc-1");
  // A null phone reads as empty and the key is then left out on writing, as for the cost price
  // above.
  location["phone"] = nullptr;
  EXPECT_FALSE(LocationDto::fromJson(location).phone);
  EXPECT_FALSE(LocationDto::fromJson(location).toJson().contains("phone"));
  // The number remembers that it came as 3.0, yet it compares equal to the integer 3, so two
  // locations that differ only in this way are still equal.
  location["variantCount"] = 3.0;
  EXPECT_TRUE(LocationDto::fromJson(location).variantCount.isReal());
  EXPECT_EQ(LocationDto::fromJson(location), LocationDto::fromJson(locationJson("loc-1")));
}

TEST(InventoryModels, ASerialCheckWithUnknownValuesOrEmptyListsStillReads) {
  const auto check = SerialCountCheckResultDto::fromJson(checkResultJson());
  EXPECT_EQ(check.restorable[0].status, SerialCountRestorableDtoStatus::rma);
  // LOST is not a status this enum knows; it reads as unknown instead of failing the whole check.
  EXPECT_TRUE(check.restorable[1].status.isUnknown());
  EXPECT_EQ(check.blocked[0].reason, SerialCountBlockReason::otherLocation);
  EXPECT_FALSE(check.blocked[0].locationName);
  // The same holds for the reason STOLEN, so a new reason from the service does not stop the rest
  // from being read.
  EXPECT_TRUE(check.blocked[1].reason.isUnknown());

  // Every list is present but empty, which reads; leaving one out does not, as the failure test
  // below shows. With nothing numbered, all 2 units on hand are unnumbered.
  const auto empty = SerialCountCheckResultDto::fromJson(Json::parse(R"({"onHand": 2, "reserved": 0,
      "unnumbered": 2, "found": [], "notScanned": [], "newSerials": [], "restorable": [], "blocked": []})"));
  EXPECT_EQ(empty.onHand, empty.unnumbered);

  const auto all = CountManyResultDto::fromJson(Json{{"counted", 3}, {"changed", 1}, {"skipped", Json::array()}});
  EXPECT_TRUE(all.skipped.empty());

  // The same unit is read first with a status the lookup knows and then with LOST, which it does
  // not. The days left are erased along with the second change, to show that they are optional.
  Json unit = serialLookupJson();
  unit["status"] = "RETURNED_TO_SUPPLIER";
  EXPECT_EQ(SerialLookupDto::fromJson(unit).status, SerialLookupDtoStatus::returnedToSupplier);
  unit["status"] = "LOST";
  unit.erase("warrantyDaysLeft");
  const auto lost = SerialLookupDto::fromJson(unit);
  EXPECT_TRUE(lost.status.isUnknown());
  EXPECT_FALSE(lost.warrantyDaysLeft);
}

TEST(InventoryModels, AReplyFailsWholeNamingTheInnermostModelAndKey) {
  // Each row spoils one key of a good answer and names the model and key that the failure must
  // report. The stock value may be absent, but once present it must have the right type.
  expectSpoiledReadFailures<StockLevelDto>(
      fullStockLevelJson(),
      {{"price as a number", [](Json& s) { s["price"] = 1250; }, "StockLevelDto", "price"},
       {"quantity as text", [](Json& s) { s["quantity"] = "12"; }, "StockLevelDto", "quantity"},
       {"no serial flag", [](Json& s) { s.erase("trackSerials"); }, "StockLevelDto", "trackSerials"},
       {"stock value as a number", [](Json& s) { s["stockValue"] = 1; }, "StockLevelDto", "stockValue"}});
  // A fault inside a movement is reported on MovementDto. An entry that is no object has no keys
  // to blame, so the page's own data key is named. A movement's time must parse, unlike the times
  // of a serial unit, which are kept as text.
  expectSpoiledReadFailures<GetApiV1AppInventoryMovementsResponse>(
      Json{{"data", Json::array({Json::parse(R"({"id": "mv-1", "type": "SALE", "quantity": -1, "quantityAfter": 9,
                                                 "variantId": "v-1", "sku": "PJ-M", "createdAt": "2026-12-01T04:00:00Z"})")})}},
      {{"movement without time", [](Json& p) { p["data"][0].erase("createdAt"); }, "MovementDto", "createdAt"},
       {"movement time that does not parse", [](Json& p) { p["data"][0]["createdAt"] = "today"; }, "MovementDto",
        "createdAt"},
       {"a movement that is no object", [](Json& p) { p["data"][0] = 1; }, "GetApiV1AppInventoryMovementsResponse",
        "data"}});
  // Several counts are missing, but the failure names a single one, written as model and key with
  // a dot between.
  EXPECT_EQ(readFailure([] {
              InventorySummaryDto::fromJson(Json{{"trackedVariants", 1}});
            }),
            "InventorySummaryDto.outOfStock");
  // When the nested stock is at fault the failure names StockLevelDto, not the count result around
  // it.
  expectSpoiledReadFailures<CountResultDto>(
      Json{{"before", 3}, {"after", 5}, {"delta", 2}, {"stock", fullStockLevelJson()}},
      {{"no delta", [](Json& r) { r.erase("delta"); }, "CountResultDto", "delta"},
       {"stock without location", [](Json& r) { r["stock"].erase("locationId"); }, "StockLevelDto", "locationId"}});
  // The list holds one skipped line so that there is a reason to take away.
  expectSpoiledReadFailures<CountManyResultDto>(
      Json{{"counted", 2},
           {"changed", 1},
           {"skipped", Json::array({Json{{"variantId", "v-1"}, {"reason", "serials"}}})}},
      {{"no skipped list", [](Json& r) { r.erase("skipped"); }, "CountManyResultDto", "skipped"},
       {"skip without reason", [](Json& r) { r["skipped"][0].erase("reason"); }, "CountManySkippedDto", "reason"}});
  // These lists are required, so null fails just like a missing key, unlike the data of a page.
  // Spoiling the second unit in notScanned shows that entries after the first are checked too.
  expectSpoiledReadFailures<SerialCountCheckResultDto>(
      checkResultJson(),
      {{"no found list", [](Json& r) { r.erase("found"); }, "SerialCountCheckResultDto", "found"},
       {"blocked null", [](Json& r) { r["blocked"] = nullptr; }, "SerialCountCheckResultDto", "blocked"},
       {"no new serials", [](Json& r) { r.erase("newSerials"); }, "SerialCountCheckResultDto", "newSerials"},
       {"unit without serial", [](Json& r) { r["notScanned"][1].erase("serial"); }, "SerialCountUnitDto", "serial"},
       {"restorable without status", [](Json& r) { r["restorable"][0].erase("status"); }, "SerialCountRestorableDto",
        "status"},
       {"blocked without reason", [](Json& r) { r["blocked"][0].erase("reason"); }, "SerialCountBlockedDto",
        "reason"}});
  // The count given as the text "3" fails, although the real number 3.0 reads.
  expectSpoiledReadFailures<LocationDto>(
      locationJson("loc-1"),
      {{"variant count as text", [](Json& l) { l["variantCount"] = "3"; }, "LocationDto", "variantCount"},
       {"no active flag", [](Json& l) { l.erase("isActive"); }, "LocationDto", "isActive"}});
  // receivedAt accepts any text but not a number. The days left may be missing, yet "-12" as text
  // still fails the reply.
  expectSpoiledReadFailures<SerialLookupDto>(
      serialLookupJson(),
      {{"received time as a number", [](Json& u) { u["receivedAt"] = 20260105; }, "SerialLookupDto", "receivedAt"},
       {"no status", [](Json& u) { u.erase("status"); }, "SerialLookupDto", "status"},
       {"days left as text", [](Json& u) { u["warrantyDaysLeft"] = "-12"; }, "SerialLookupDto", "warrantyDaysLeft"}});
}

}  // namespace
}  // namespace ivrelt::api
