/*
 * Builds JSON bodies for registers, shifts and cash movements, and turns some of them into DTOs
 * through the DTOs' own fromJson. A register nests a shift summary while it is open, and a shift's
 * detail is that same summary with the closing blocks added on top. Builders that take `extra`
 * apply it last, so a test names just the keys that differ for its case. The figures agree with
 * one another and tests compare screens and printed reports with them, so changing one means
 * changing the sums and expected texts that depend on it.
 */
#pragma once
// Registers and shifts as the service sends them, for the shift tests.
#include <QString>

#include <string>
#include <utility>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/json.h"
#include "today/today_fixtures.h"

namespace ivrelt::test {

inline Json personJson(const std::string& name) { return Json{{"id", "p-" + name}, {"name", name}}; }

inline Json summaryJson(const std::string& id, Json extra = Json::object()) {
  Json s{{"id", id},
         {"registerId", "r1"},
         {"registerName", "Front till"},
         {"status", "OPEN"},
         {"openingFloat", "2000"},
         {"openedAt", "2026-03-05T03:15:00.000Z"},
         {"openedBy", personJson("Rahim")}};
  // The merge works on top-level keys: a nested object in `extra` replaces the default one whole,
  // and a null value leaves the key present but holding null.
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

inline Json registerJson(const std::string& id, bool active, bool open, Json extra = Json::object()) {
  Json r{{"id", id},           {"name", "Till " + id},    {"locationId", "l1"}, {"locationName", "Main shop"},
         {"isActive", active}, {"todaySales", "15250.5"}, {"todayCount", 12}};
  // A register that is not open has no openSession key at all, rather than a null one. For r3 the
  // nested shift gets the id s-r3, and its registerId and registerName are replaced to match the
  // outer register.
  if (open) r["openSession"] = summaryJson("s-" + id, {{"registerId", id}, {"registerName", "Till " + id}});
  for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
  return r;
}

inline api::PosRegisterDto registerDto(const std::string& id, bool active, bool open) {
  return api::PosRegisterDto::fromJson(registerJson(id, active, open));
}

inline Json movementJson(const std::string& type, const std::string& amount, Json extra = Json::object()) {
  Json m{{"id", "m-" + type},
         {"type", type},
         {"amount", amount},
         {"by", personJson("Karim")},
         {"createdAt", "2026-03-05T05:40:00.000Z"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
  return m;
}

// A closed shift with every block filled; `extra` replaces keys.
inline Json detailJson(Json extra = Json::object()) {
  Json d = summaryJson("s-1");
  d["status"] = "CLOSED";
  // The expected cash adds up: 2000 + 18450.5 + 1000 + 750 comes in, 350 + 10000 + 400 + 120 goes
  // out, which leaves 11330.5.
  d["cash"] = Json{{"openingFloat", "2000"}, {"cashSales", "18450.5"}, {"payIns", "1000"},
                   {"duesCollected", "750"}, {"payOuts", "350"},       {"drops", "10000"},
                   {"refunds", "400"},       {"expenses", "120"},      {"expected", "11330.5"}};
  // Counts and amounts add up to the totals below: 21 + 6 + 1 = 28 sales, and 18450.5 + 7200 + 500
  // = 26150.5.
  d["tenders"] = Json::array({Json{{"tender", "CASH"}, {"count", 21}, {"amount", "18450.5"}},
                              Json{{"tender", "BKASH"}, {"count", 6}, {"amount", "7200"}},
                              Json{{"tender", "GIFT_CARD"}, {"count", 1}, {"amount", "500"}}});
  d["salesCount"] = 28;
  d["salesTotal"] = "26150.5";
  d["discountTotal"] = "830";
  d["returnsCount"] = 1;
  d["movements"] =
      Json::array({movementJson("PAY_IN", "1000", {{"reason", "Change from the bank"}}),
                   movementJson("PAY_OUT", "350", {{"reason", "Tea and snacks"}}),
                   movementJson("DROP", "10000", {{"reason", "To the safe"}}), movementJson("DUE_COLLECTED", "750"),
                   movementJson("REFUND", "400"), movementJson("EXPENSE", "120", {{"reason", "Courier"}})});
  d["locationId"] = "l1";
  // Must equal the expected figure in the cash block. The variance is counted less expected:
  // 11180.5 - 11330.5 = -150, so a negative value means the drawer is short.
  d["expectedCash"] = "11330.5";
  d["countedCash"] = "11180.5";
  d["variance"] = "-150";
  d["closedAt"] = "2026-03-05T15:05:00.000Z";
  d["closedBy"] = personJson("Salma");
  d["note"] = "Short by 150: a note given as change twice.";
  for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
  return d;
}

inline api::SessionDetailDto detailDto(Json extra = Json::object()) {
  return api::SessionDetailDto::fromJson(detailJson(std::move(extra)));
}

// The shop's one stock location, the default.
inline Json locationsJson() {
  return Json::array({Json{{"id", "l1"},
                           {"name", "Main shop"},
                           {"code", "MAIN"},
                           {"isDefault", true},
                           {"isActive", true},
                           {"fulfillsOnlineOrders", true},
                           {"variantCount", 10}}});
}

// A counter context whose settings can be written to the offline snapshot, as a reload of the
// registers does.
inline PosContext shiftContext(const QStringList& permissions) {
  PosContext context = managerContext(permissions);
  context.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::value80;
  context.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  return context;
}

}  // namespace ivrelt::test
