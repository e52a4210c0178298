/*
 * Builds the JSON answers that the endpoint tests and the model tests share. Every call returns a
 * fresh value, so a test may change or erase keys without touching another test. The minimal level
 * is cut from the full one and therefore follows changes made there.
 */
#pragma once
// Stock answers as the service sends them, keys in declared order.
#include "core/api/json.h"

namespace ivrelt::api {

inline Json fullStockLevelJson() {
  return Json::parse(R"({"id": "s-1", "variantId": "v-1", "productId": "p-1", "productName": "Panjabi",
    "sku": "PJ-M", "locationId": "loc-1", "locationName": "Main", "quantity": 12, "reserved": 2, "available": 10,
    "incoming": 0.5, "trackInventory": true, "allowBackorder": false, "trackSerials": false,
    "lowStockThreshold": 5, "isLowStock": false, "price": "1250.00", "currency": "BDT",
    "imageUrl": "https://cdn.test/v-1.jpg", "variantName": "M", "reorderPoint": 4, "binLocation": "A-3",
    "costPrice": "700.00", "stockValue": "8400.00"})");
}

inline Json minimalStockLevelJson() {
  Json level = fullStockLevelJson();
  // These six keys are the optional ones; erasing any other key would make the level unreadable.
  for (const char* k : {"imageUrl", "variantName", "reorderPoint", "binLocation", "costPrice", "stockValue"}) {
    level.erase(k);
  }
  return level;
}

// soldAt is deliberately no time and the days left are negative; both must survive reading.
inline Json serialLookupJson() {
  return Json::parse(R"({"id": "u-1", "serial": "SN-001", "status": "SOLD", "productName": "Phone", "sku": "PH-1",
    "locationName": "Main", "receivedAt": "2026-01-05T10:00:00+06:00", "statusEditable": false,
    "unitCost": "18000.00", "supplierName": "Import Co", "orderId": "o-1", "orderNumber": "#1001",
    "customerName": "Rahim", "customerPhone": "+8801711000000", "soldAt": "not a time",
    "warrantyEndsAt": "2027-01-05", "warrantyDaysLeft": -12, "note": "box opened"})");
}

inline Json locationJson(const char* id) {
  return Json{{"id", id},          {"name", "Main"},   {"code", "MAIN"},
              {"isDefault", true}, {"isActive", true}, {"fulfillsOnlineOrders", true},
              {"variantCount", 3}};
}

// The second entries of restorable and blocked carry LOST and STOLEN, values their enums do not
// know.
inline Json checkResultJson() {
  return Json::parse(R"({"onHand": 5, "reserved": 1, "unnumbered": 1,
    "found": [{"unitId": "u-1", "serial": "A1"}],
    "notScanned": [{"unitId": "u-2", "serial": "A2"}, {"unitId": "u-3", "serial": "A3"}],
    "newSerials": ["N1", "N2"],
    "restorable": [{"unitId": "u-4", "serial": "R1", "status": "RMA"}, {"unitId": "u-5", "serial": "R2", "status": "LOST"}],
    "blocked": [{"serial": "B1", "reason": "OTHER_LOCATION"}, {"serial": "B2", "reason": "STOLEN", "orderNumber": "#9"}]})");
}

}  // namespace ivrelt::api
