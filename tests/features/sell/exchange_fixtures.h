/*
 * Builds the service's JSON from the inside out: serials go into an item, items into a sale, and
 * exchangeSale parses that sale into the typed DTO the form takes. List rows follow a separate
 * path into exchangePage and stay JSON. The sale's totals and itemCount are fixed and do not
 * follow the items given, so a test of amounts has to rest on each item's lineTotal.
 */
#pragma once
// Earlier counter sales as the service sends them, for the exchange's tests.
#include <string>

#include "core/api/generated/models/pos_sales.h"
#include "core/api/json.h"

namespace ivrelt::test {

// lineTotal covers the whole quantity sold, refunded units included, so 3 units for 3000.00 with 1
// refunded still carry 3000.00. unitPrice stays 0, so a unit's worth can only come from lineTotal
// divided by quantity.
inline Json exchangeItem(const std::string& id, const std::string& name, const std::string& lineTotal, int quantity,
                         int refunded, Json serials = Json::array()) {
  return Json{{"id", id},          {"name", name},           {"sku", "SKU-" + id},
              {"unitPrice", "0"},  {"quantity", quantity},   {"discountTotal", "0"},
              {"taxTotal", "0"},   {"lineTotal", lineTotal}, {"refundedQuantity", refunded},
              {"serials", serials}};
}

inline Json exchangeSerial(const std::string& serial, const std::string& status) {
  return Json{{"serial", serial}, {"status", status}};
}

// Returned as JSON, not as a DTO, so a caller can add a field such as customerId before parsing.
inline Json exchangeSaleJson(const std::string& id, const std::string& number, Json items,
                             const std::string& status = "DELIVERED") {
  return Json{{"id", id},
              {"orderNumber", number},
              {"placedAt", "2026-12-15T08:05:00.000Z"},
              {"status", status},
              {"paymentStatus", "PAID"},
              {"grandTotal", "2450.00"},
              {"totalPaid", "2450.00"},
              {"totalRefunded", "0"},
              {"duePaid", "0"},
              {"currency", "BDT"},
              {"itemCount", 1},
              {"tenders", Json::array()},
              {"subtotal", "2450.00"},
              {"discountTotal", "0"},
              {"taxTotal", "0"},
              {"items", items},
              {"refunds", Json::array()}};
}

inline api::SaleDetailDto exchangeSale(Json items) {
  return api::SaleDetailDto::fromJson(exchangeSaleJson("o-1", "R-1001", std::move(items)));
}

// One row of a sales page.
inline Json exchangeListItem(const std::string& id, const std::string& number, const std::string& status) {
  return Json{{"id", id},
              {"orderNumber", number},
              {"placedAt", "2026-12-15T08:05:00.000Z"},
              {"status", status},
              {"paymentStatus", "PAID"},
              {"grandTotal", "2450.00"},
              {"totalPaid", "2450.00"},
              {"totalRefunded", status == "REFUNDED" ? "2450.00" : "0"},
              {"duePaid", "0"},
              {"currency", "BDT"},
              {"itemCount", 1},
              {"tenders", Json::array()},
              {"customerName", "Rahima Khatun"}};
}

// total is the row count, so the answer reads as one complete page.
inline Json exchangePage(Json rows) {
  const auto count = static_cast<int>(rows.size());
  return Json{{"data", rows},
              {"summary", Json{{"count", count}, {"sales", "0"}, {"returned", "0"}, {"net", "0"}}},
              {"total", count},
              {"page", 1},
              {"limit", 6}};
}

}  // namespace ivrelt::test
