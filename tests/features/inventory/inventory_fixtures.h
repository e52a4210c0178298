/*
 * Builds the JSON that the fake service answers with in the inventory tests, and typed stock
 * levels made from that same JSON. A test fills in just the LevelSpec fields it cares about;
 * levelJson turns them into one row, level parses that row into a DTO, and stockPage wraps rows in
 * a page. Parsing instead of filling the DTO by hand keeps both forms in step.
 */
#pragma once
// Stock levels and their answers as the service sends them, for the inventory tests.
#include <string>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/api/json.h"

namespace ivrelt::test {

struct LevelSpec {
  std::string variant = "v-1";
  std::string location = "loc-1";
  int quantity = 10;
  int reserved = 0;
  int threshold = 5;
  bool tracked = true;
  bool low = false;
  std::string productId = "p-1";
  std::string name = "Cotton tee";
  std::string variantName = "Blue / M";
};

// Derives the linked values from the spec: variant tee at loc-2 gets id lvl-tee-loc-2 and SKU-tee.
// Available is quantity less reserved and may go below zero. isLowStock is copied from low, not
// worked out from the threshold, so a test has to set both to agree.
inline Json levelJson(const LevelSpec& s) {
  return Json{{"id", "lvl-" + s.variant + "-" + s.location},
              {"variantId", s.variant},
              {"productId", s.productId},
              {"productName", s.name},
              {"variantName", s.variantName},
              {"sku", "SKU-" + s.variant},
              {"locationId", s.location},
              {"locationName", s.location == "loc-1" ? "Main shop" : "Back store"},
              {"quantity", s.quantity},
              {"reserved", s.reserved},
              {"available", s.quantity - s.reserved},
              {"incoming", 0},
              {"trackInventory", s.tracked},
              {"allowBackorder", false},
              {"trackSerials", false},
              {"lowStockThreshold", s.threshold},
              {"isLowStock", s.low},
              {"price", "450.00"},
              {"currency", "BDT"},
              {"costPrice", "300.00"}};
}

inline api::StockLevelDto level(const LevelSpec& s) { return api::StockLevelDto::fromJson(levelJson(s)); }

// A page of the levels with its meta; a list whatever its length.
inline Json stockPage(const std::vector<Json>& levels, int page = 1, int total = -1, int pages = 1) {
  // A negative total means the number of rows given. Page 2 of 3 has both a next and a previous
  // page.
  return Json{{"data", Json(levels)},
              {"meta",
               {{"page", page},
                {"limit", 50},
                {"total", total < 0 ? int(levels.size()) : total},
                {"totalPages", pages},
                {"hasNextPage", page < pages},
                {"hasPreviousPage", page > 1}}}};
}

inline Json locationJson(const std::string& id, const std::string& name, bool active = true, bool isDefault = false) {
  return Json{{"id", id},           {"name", name},
              {"code", id},         {"isDefault", isDefault},
              {"isActive", active}, {"fulfillsOnlineOrders", true},
              {"variantCount", 3}};
}

inline Json summaryJson() {
  return Json{{"trackedVariants", 40}, {"outOfStock", 3},    {"lowStock", 7},        {"totalOnHand", 812},
              {"totalReserved", 4},    {"totalIncoming", 0}, {"valuedVariants", 30}, {"stockValue", "85000.00"}};
}

}  // namespace ivrelt::test
