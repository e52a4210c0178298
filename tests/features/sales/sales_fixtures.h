/*
 * Builds JSON bodies from fixed defaults and lets a test override just the keys it cares about.
 * The small builders feed the larger ones: tenders and items go into a sale, list items and a
 * summary go into a page. The result is either served as a fake answer's body or parsed by the
 * generated fromJson into the object the code under test takes. Amounts are strings and no total
 * is worked out from another, so a test that changes one figure must also pass the figures that
 * should agree with it.
 */
#pragma once
// Counter sales as the service sends them, and counter contexts with registers, for the sales
// tests.
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

#include "../today/today_fixtures.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/api/json.h"
#include "core/money/money.h"
#include "features/pos/public/pos_context.h"

namespace ivrelt::test {

inline Json tenderJson(const std::string& tender, const std::string& amount, const std::string& change = "0",
                       std::optional<std::string> reference = std::nullopt) {
  Json out{{"tender", tender}, {"amount", amount}, {"changeGiven", change}};
  // The key is left out when there is no reference, rather than sent as null.
  if (reference) out["reference"] = *reference;
  return out;
}

inline Json serialJson(const std::string& serial, const std::string& status) {
  return Json{{"serial", serial}, {"status", status}};
}

// The line total also fills unitPrice, undivided by the quantity; a test that reads the unit price
// can pass its own in `extra`.
inline Json saleItemJson(const std::string& id, const std::string& name, const std::string& lineTotal, int quantity,
                         int refunded = 0, Json serials = Json::array(), Json extra = Json::object()) {
  Json item{{"id", id},
            {"name", name},
            {"sku", "SKU-" + id},
            {"unitPrice", lineTotal},
            {"quantity", quantity},
            {"discountTotal", "0"},
            {"taxTotal", "0"},
            {"lineTotal", lineTotal},
            {"refundedQuantity", refunded},
            {"serials", serials}};
  // Runs after the defaults so that `extra` wins, and keys the defaults lack are added.
  for (auto it = extra.begin(); it != extra.end(); ++it) item[it.key()] = it.value();
  return item;
}

// A paid walk-in sale of 1000.00 placed at 08:00 UTC of 15 Dec 2026; the rest as given.
inline Json saleJson(Json extra = Json::object()) {
  Json sale{{"id", "o-1"},
            {"orderNumber", "R-1001"},
            {"placedAt", "2026-12-15T08:00:00.000Z"},
            {"status", "DELIVERED"},
            {"paymentStatus", "PAID"},
            {"grandTotal", "1000.00"},
            {"totalPaid", "1000.00"},
            {"totalRefunded", "0.00"},
            {"duePaid", "0.00"},
            {"currency", "BDT"},
            {"itemCount", 3},
            {"tenders", Json::array({tenderJson("CASH", "1000.00")})},
            {"subtotal", "1000.00"},
            {"discountTotal", "0.00"},
            {"taxTotal", "0.00"},
            {"items", Json::array({saleItemJson("i-1", "Cotton panjabi", "1000.00", 3)})},
            {"refunds", Json::array()}};
  // Replaces whole top-level values: passing "tenders" drops the default cash tender instead of
  // adding to it.
  for (auto it = extra.begin(); it != extra.end(); ++it) sale[it.key()] = it.value();
  return sale;
}

inline api::SaleDetailDto sale(Json extra = Json::object()) {
  return api::SaleDetailDto::fromJson(saleJson(std::move(extra)));
}

// The list's shorter form of a sale, without items, refunds or subtotal. The id shows up in the
// receipt number: "o-1" gives "R-o-1".
inline Json saleListItemJson(const std::string& id, Json extra = Json::object()) {
  Json sale{{"id", id},
            {"orderNumber", "R-" + id},
            {"placedAt", "2026-12-15T08:00:00.000Z"},
            {"status", "DELIVERED"},
            {"paymentStatus", "PAID"},
            {"grandTotal", "1000.00"},
            {"totalPaid", "1000.00"},
            {"totalRefunded", "0.00"},
            {"duePaid", "0.00"},
            {"currency", "BDT"},
            {"itemCount", 2},
            {"tenders", Json::array({tenderJson("CASH", "1000.00")})}};
  for (auto it = extra.begin(); it != extra.end(); ++it) sale[it.key()] = it.value();
  return sale;
}

// The amounts agree with each other (5400.00 - 200.00 = 5200.00) but do not follow `count`.
// "collected" and "due" are absent unless passed in `extra`.
inline Json summaryJson(int count, Json extra = Json::object()) {
  Json summary{{"count", count}, {"sales", "5400.00"}, {"returned", "200.00"}, {"net", "5200.00"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) summary[it.key()] = it.value();
  return summary;
}

// Page 1 and limit 20 are fixed whatever was asked, and `total` is independent of the rows in
// `data`, so one row can stand on a list of 41 sales.
inline Json salePageJson(Json data, Json summary, int total) {
  return Json{{"data", std::move(data)}, {"summary", std::move(summary)}, {"total", total}, {"page", 1}, {"limit", 20}};
}

// A register, with an open shift when `open`.
inline api::PosRegisterDto counterRegister(const std::string& id, const std::string& name, bool open,
                                           bool active = true) {
  Json reg{{"id", id},           {"name", name},      {"locationId", "l-1"}, {"locationName", "Front"},
           {"isActive", active}, {"todaySales", "0"}, {"todayCount", 0}};
  // A closed register has no "openSession" key at all.
  if (open) {
    reg["openSession"] = Json{{"id", "sess-" + id},
                              {"registerId", id},
                              {"registerName", name},
                              {"status", "OPEN"},
                              {"openingFloat", "500.00"},
                              {"openedAt", "2026-12-15T03:00:00.000Z"},
                              {"openedBy", {{"id", "u-1"}, {"name", "Rahim"}}}};
  }
  return api::PosRegisterDto::fromJson(reg);
}

inline PosContext counterContext(const QStringList& permissions, std::vector<api::PosRegisterDto> registers = {}) {
  PosContext context = managerContext(permissions);
  // Replaces the registers rather than adding to them, so the default argument leaves the context
  // with none.
  context.registers = std::move(registers);
  return context;
}

}  // namespace ivrelt::test
