// The stock endpoints over the real HTTP client against the loopback fake service: what goes
// over the wire, which writes carry the caller's key, and answers that must not read.
#include <gtest/gtest.h>

#include <string>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/inventory.h"
#include "inventory_fixtures.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using test::drop;
using test::FakeAnswer;

// A table row holds, in order, a name, the call, the method, path, query and body expected on the
// wire, the answer to give and, for writes that take one, the caller's key. Rows check the
// request; the fields of the answer are the model tests' concern.
class InventoryEndpointsTest : public test::EndpointTableTest<AppClient> {};

// A page may lack its list, so an empty object is enough for rows that are about the query.
const Json kEmptyPage = Json::object();

TEST_F(InventoryEndpointsTest, StockReadsSendTheirQueryInOrderAndNeverTheUndeclaredKeys) {
  // Unlike a page, the summary has required counts: an answer holding only trackedVariants does
  // not read, so this one is filled in.
  const Json summary = Json::parse(R"({"trackedVariants": 9, "outOfStock": 1, "lowStock": 2, "totalOnHand": 120,
      "totalReserved": 4, "totalIncoming": 0, "valuedVariants": 8})");
  // page=1 and sortOrder=desc go out even when the caller names neither. The list and the
  // movements take their limit as an argument, while the export falls back to limit=20. Filters
  // that are not set are left out. The export rows answer with a plain string because the export
  // is CSV text, not JSON.
  runTable({
      {"a stock page without filters", [](AppClient& c) { return drop(c.appInventoryList(50)); }, "GET",
       "/api/v1/app/inventory", "page=1&limit=50&sortOrder=desc", "", kEmptyPage},
      {"low stock only at one location, page 2",
       [](AppClient& c) {
         // Shows the query encoding: the space in "PJ M" becomes a plus sign and the slash in
         // "loc/1" becomes %2F. Page 2 replaces the default of 1 in its usual place before the
         // limit.
         return drop(c.appInventoryList(50, {.q = "PJ M", .locationId = "loc/1", .lowStockOnly = true, .page = 2}));
       },
       "GET", "/api/v1/app/inventory", "q=PJ+M&locationId=loc%2F1&lowStockOnly=true&page=2&limit=50&sortOrder=desc", "",
       kEmptyPage},
      {"out of stock only", [](AppClient& c) { return drop(c.appInventoryList(5, {.outOfStockOnly = true})); }, "GET",
       "/api/v1/app/inventory", "outOfStockOnly=true&page=1&limit=5&sortOrder=desc", "", kEmptyPage},
      {"figures", [](AppClient& c) { return drop(c.appInventorySummary()); }, "GET", "/api/v1/app/inventory/summary",
       "", "", summary},
      {"the stock panel's recent changes",
       [](AppClient& c) { return drop(c.appInventoryMovements(25, {.variantId = "v-1", .locationId = "loc-1"})); },
       "GET", "/api/v1/app/inventory/movements", "variantId=v-1&locationId=loc-1&page=1&limit=25&sortOrder=desc", "",
       kEmptyPage},
      {"export without filters", [](AppClient& c) { return drop(c.appExportsExportInventory()); }, "GET",
       "/api/v1/app/exports/inventory", "page=1&limit=20&sortOrder=desc", "", std::string("SKU\r\n")},
      {"export of the list's filters",
       [](AppClient& c) { return drop(c.appExportsExportInventory({.locationId = "loc-1", .outOfStockOnly = true})); },
       "GET", "/api/v1/app/exports/inventory", "locationId=loc-1&outOfStockOnly=true&page=1&limit=20&sortOrder=desc",
       "", std::string("SKU\r\n")},
  });
}

TEST_F(InventoryEndpointsTest, StockChangesSendExactlyTheirBodiesAndAdjustAndTransferTakeTheCallersKey) {
  // Adjust and settings answer with one level, a transfer with a list of levels.
  const Json level = fullStockLevelJson();
  runTable({
      {"damaged units taken off",
       [](AppClient& c) {
         // unitCost and serials are filled in on purpose: the expected body has neither, so
         // setting them must not put them on the wire. The quantity is signed, with -3 taking
         // units off, and the key is a separate argument that never enters the body.
         return drop(c.appInventoryAdjust({.variantId = "v-1",
                                           .quantity = -3,
                                           .type = AdjustStockDtoType::damage,
                                           .locationId = "loc-1",
                                           .reason = "wet box",
                                           .unitCost = AnyJson(Json(5)),
                                           .serials = AnyJson(Json::array({"S1"}))},
                                          "adjust-dialog"));
       },
       "POST", "/api/v1/app/inventory/adjust", "",
       R"({"variantId":"v-1","quantity":-3,"type":"DAMAGE","locationId":"loc-1","reason":"wet box"})", level,
       "adjust-dialog"},
      {"opening stock without a location or note",
       [](AppClient& c) {
         // "return" is a reserved word in C++, so the enumerator is valueReturn while the body
         // says RETURN. The unset location and reason are left out rather than sent as null.
         return drop(c.appInventoryAdjust({.variantId = "v-1", .quantity = 4, .type = AdjustStockDtoType::valueReturn},
                                          "editor-stock"));
       },
       "POST", "/api/v1/app/inventory/adjust", "", R"({"variantId":"v-1","quantity":4,"type":"RETURN"})", level,
       "editor-stock"},
      {"transfer without a note",
       [](AppClient& c) {
         // The direction lies in the two location fields, so the quantity is a positive 2, unlike
         // the signed quantity of an adjustment.
         return drop(c.appInventoryTransfer(
             {.variantId = "v-1", .fromLocationId = "loc-1", .toLocationId = "loc-2", .quantity = 2},
             "transfer-dialog"));
       },
       "POST", "/api/v1/app/inventory/transfer", "",
       R"({"variantId":"v-1","fromLocationId":"loc-1","toLocationId":"loc-2","quantity":2})", Json::array({level}),
       "transfer-dialog"},
      {"transfer with a note",
       [](AppClient& c) {
         // The note takes the last place in the body. The empty list in the answer also reads, so
         // a transfer does not depend on getting levels back.
         return drop(c.appInventoryTransfer(
             {.variantId = "v-1", .fromLocationId = "a", .toLocationId = "b", .quantity = 1, .reason = "shelf"}, "k"));
       },
       "POST", "/api/v1/app/inventory/transfer", "",
       R"({"variantId":"v-1","fromLocationId":"a","toLocationId":"b","quantity":1,"reason":"shelf"})", Json::array(),
       "k"},
      {"the alert level alone",
       [](AppClient& c) {
         // trackInventory is set but must not appear in the body, which holds the threshold alone.
         // The slash in "v/1" is encoded as %2F, so the id stays one path segment. This write
         // takes no key.
         return drop(c.appInventorySettings("v/1", {.trackInventory = AnyJson(Json(true)), .lowStockThreshold = 7}));
       },
       "POST", "/api/v1/app/inventory/v%2F1/settings", "", R"({"lowStockThreshold":7})", level},
  });
}

TEST_F(InventoryEndpointsTest, CountsSendEveryListAndTheCheckOnlyReports) {
  // The skipped list is required even when nothing was skipped; without it the answer would not
  // read.
  const Json counted = Json::parse(R"({"counted": 2, "changed": 1, "skipped": []})");
  // The figures agree with each other: 5 after less 3 before is a delta of 2. The stock inside
  // must be a complete level, as it is read by the same model.
  const Json one = Json{{"before", 3}, {"after", 5}, {"delta", 2}, {"stock", fullStockLevelJson()}};
  runTable({
      {"a count of many lines",
       [](AppClient& c) {
         // A count of 0 is a real result and must be sent, not dropped as if it were unset. The
         // lines keep the order in which the caller gave them.
         return drop(
             c.appInventoryCount({.locationId = "loc-1",
                                  .lines = {{.variantId = "v-1", .counted = 0}, {.variantId = "v-2", .counted = 7}},
                                  .reason = "Stock count"}));
       },
       "POST", "/api/v1/app/inventory/count", "",
       R"({"locationId":"loc-1","lines":[{"variantId":"v-1","counted":0},{"variantId":"v-2","counted":7}],"reason":"Stock count"})",
       counted},
      {"a serial count without a note, nothing marked",
       [](AppClient& c) {
         // An empty serials value still sends all three lists as empty arrays, whereas the unset
         // reason leaves no key at all.
         return drop(c.appInventoryCountOne({.variantId = "v-1", .counted = 5, .locationId = "loc-1", .serials = {}}));
       },
       "POST", "/api/v1/app/inventory/count/one", "",
       R"({"variantId":"v-1","counted":5,"locationId":"loc-1","serials":{"add":[],"remove":[],"restore":[]}})", one},
      {"a serial count with a note",
       [](AppClient& c) {
         // One serial in each list shows that add, remove and restore are not mixed up. The
         // expected body is written as two adjacent literals, which the language joins into one
         // string.
         return drop(c.appInventoryCountOne({.variantId = "v-1",
                                             .counted = 6,
                                             .locationId = "loc-1",
                                             .reason = "shelf check",
                                             .serials = {.add = {"N1"}, .remove = {"A2"}, .restore = {"R1"}}}));
       },
       "POST", "/api/v1/app/inventory/count/one", "",
       R"({"variantId":"v-1","counted":6,"locationId":"loc-1","reason":"shelf check",)"
       R"("serials":{"add":["N1"],"remove":["A2"],"restore":["R1"]}})",
       one},
      {"the serial check",
       [](AppClient& c) {
         // The check sends the scanned serials and the location but no counted figure, and its
         // answer sorts the serials into groups instead of returning a new stock level.
         return drop(
             c.appInventoryCheckSerialCount({.variantId = "v-1", .serials = {"A1", "N1"}, .locationId = "loc-1"}));
       },
       "POST", "/api/v1/app/inventory/count/serials/check", "",
       R"({"variantId":"v-1","serials":["A1","N1"],"locationId":"loc-1"})", checkResultJson()},
  });
}

TEST_F(InventoryEndpointsTest, LocationsAndTheSerialLookup) {
  // The locations and the serial lookup answer with a bare array, not with a page object around a
  // list.
  runTable({
      {"every location", [](AppClient& c) { return drop(c.appInventoryLocations()); }, "GET",
       "/api/v1/app/inventory/locations", "", "", Json::array({locationJson("loc-1")})},
      {"create with an empty phone left out",
       [](AppClient& c) {
         // The phone is never set, so its key is missing from the body, while the flag is sent
         // although it is false.
         return drop(
             c.appCatalogAdminCreateLocation({.name = "Shelf", .code = "SHELF", .fulfillsOnlineOrders = false}));
       },
       "POST", "/api/v1/app/inventory/locations", "", R"({"name":"Shelf","code":"SHELF","fulfillsOnlineOrders":false})",
       locationJson("loc-2")},
      {"create with a phone",
       [](AppClient& c) {
         // Once set, the phone stands between the code and the flag, its declared place.
         return drop(c.appCatalogAdminCreateLocation(
             {.name = "Shelf", .code = "SHELF", .phone = "017", .fulfillsOnlineOrders = true}));
       },
       "POST", "/api/v1/app/inventory/locations", "",
       R"({"name":"Shelf","code":"SHELF","phone":"017","fulfillsOnlineOrders":true})", locationJson("loc-2")},
      {"update sends an empty phone as text",
       [](AppClient& c) {
         // An empty phone is a value here and goes out as "", unlike the unset phone of the first
         // create row. The slash in the id is encoded, so "loc/2" stays one segment of the path.
         return drop(c.appCatalogAdminUpdateLocation(
             "loc/2", {.name = "Shelf", .phone = "", .isActive = false, .fulfillsOnlineOrders = false}));
       },
       "POST", "/api/v1/app/inventory/locations/loc%2F2", "",
       R"({"name":"Shelf","phone":"","isActive":false,"fulfillsOnlineOrders":false})", locationJson("loc/2")},
      {"serial lookup", [](AppClient& c) { return drop(c.appLotsSerialLookup("SN 001/A")); }, "GET",
       "/api/v1/app/inventory/serials/lookup", "serial=SN+001%2FA", "", Json::array({serialLookupJson()})},
  });
  // Set after the table has run, so these answers take over from the ones in the rows. An empty
  // array is a good answer and must give an empty list, not a failure.
  service.on("GET", "/api/v1/app/inventory/serials/lookup", FakeAnswer::json(Json::array()));
  EXPECT_TRUE(test::run(client->appLotsSerialLookup("none")).empty());
  service.on("GET", "/api/v1/app/inventory/locations", FakeAnswer::json(Json::array()));
  EXPECT_TRUE(test::run(client->appInventoryLocations()).empty());
}

TEST_F(InventoryEndpointsTest, TheExportGivesTheTextAsSent) {
  // The carriage returns and the final line break are part of the check: the text must come
  // through unchanged, without trimming or line-end conversion.
  const std::string csv = "SKU,On hand\r\nPJ-M,12\r\n";
  service.on("GET", "/api/v1/app/exports/inventory", FakeAnswer::text(csv, 200, "text/csv"));
  EXPECT_EQ(test::run(client->appExportsExportInventory()).toStdString(), csv);
}

TEST_F(InventoryEndpointsTest, AnAnswerThatDoesNotReadEndsAsTheUnknownProblem) {
  // Only the second location is spoiled, which shows that one bad entry fails the whole list
  // instead of being skipped.
  Json badList = Json::array({locationJson("loc-1"), locationJson("loc-2")});
  badList[1].erase("isActive");
  // Money travels as text such as "1250.00"; the same amount as a JSON number must not read.
  Json badLevel = fullStockLevelJson();
  badLevel["price"] = 1250;
  // The service answers each of these calls with a success status, so the failure comes from
  // reading the body: a missing key, a wrong type, an object where an array is due, or no body at
  // all.
  expectUnreadable({
      {"one location of the list without its active flag", "GET", "/api/v1/app/inventory/locations",
       FakeAnswer::json(badList), [](AppClient& c) { return drop(c.appInventoryLocations()); }},
      {"an adjustment answered with a money number", "POST", "/api/v1/app/inventory/adjust", FakeAnswer::json(badLevel),
       [](AppClient& c) {
         // The request itself is an ordinary one, so only the answer can make the call fail.
         return drop(
             c.appInventoryAdjust({.variantId = "v", .quantity = 1, .type = AdjustStockDtoType::purchase}, "k"));
       }},
      {"a lookup answered with an object", "GET", "/api/v1/app/inventory/serials/lookup",
       FakeAnswer::json(serialLookupJson()), [](AppClient& c) { return drop(c.appLotsSerialLookup("SN")); }},
      {"a location without a body", "POST", "/api/v1/app/inventory/locations", FakeAnswer::empty(200),
       [](AppClient& c) { return drop(c.appCatalogAdminCreateLocation({.name = "A", .code = "A"})); }},
  });
}

}  // namespace
}  // namespace ivrelt::api
