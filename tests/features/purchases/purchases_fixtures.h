/*
 * Builds the service's JSON for orders, their lines, payments and returns, with defaults that a
 * test overrides by passing only the fields it cares about. The overrides are laid over the
 * defaults last, so they win, and a nested array is replaced whole. The figures are fixed text and
 * are never worked out from the lines, so a test that needs them to agree has to pass them all.
 * Two of the helpers run the same JSON through the generated models, for tests that need the
 * parsed order or return.
 */
#pragma once
// Purchase orders as the service sends them, for the purchases tests: a row of the list, lines,
// an order in full and a return.
#include <string>
#include <utility>

#include "core/api/generated/models/purchases.h"
#include "core/api/json.h"

namespace ivrelt::test {

// Merges the top level only: an extra "items" replaces the default lines and does not add to them.
// The base is taken by value, so the caller's JSON stays as it was.
inline Json poMerge(Json base, const Json& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) base[it.key()] = it.value();
  return base;
}

inline Json poRefJson(const std::string& id, const std::string& name) { return Json{{"id", id}, {"name", name}}; }

// The number is made from the id, so "po-1" gives "PO-po-1", which is what the questions and
// launcher records show. There is no orderedAt by default.
inline Json poRowJson(const std::string& id, Json extra = Json::object()) {
  return poMerge(Json{{"id", id},
                      {"number", "PO-" + id},
                      {"status", "ORDERED"},
                      {"supplier", poRefJson("sup-1", "Rahim Traders")},
                      {"locationId", "loc-1"},
                      {"orderedTotal", "1250.00"},
                      {"receivedTotal", "0.00"},
                      {"paidTotal", "0.00"},
                      {"returnedTotal", "0.00"},
                      {"settledBefore", false},
                      {"itemCount", 2},
                      {"createdAt", "2026-12-10T04:00:00.000Z"}},
                 extra);
}

// The total is independent of the rows passed, so a test can claim 41 orders while sending 20.
inline Json poPageJson(Json rows, int total, int page = 1) {
  return Json{{"data", std::move(rows)}, {"total", total}, {"page", page}, {"limit", 20}};
}

inline Json poItemJson(const std::string& id, int ordered, int received, int returned = 0,
                       const std::string& unitCost = "100.00", bool serials = false, Json extra = Json::object()) {
  return poMerge(Json{{"id", id},
                      {"variantId", "v-" + id},
                      {"productId", "p-" + id},
                      {"name", "Item " + id},
                      {"sku", "SKU-" + id},
                      {"qtyOrdered", ordered},
                      {"qtyReceived", received},
                      {"qtyReturned", returned},
                      {"unitCost", unitCost},
                      {"trackSerials", serials}},
                 extra);
}

// The default lines have 4 of 10 and 0 of 2 received, yet receivedTotal stays "0.00" unless a test
// sets it.
inline Json poDetailJson(Json extra = Json::object()) {
  Json row = poRowJson("po-1");
  row.erase("itemCount");
  return poMerge(poMerge(row, Json{{"itemCount", 2},
                                   {"locationName", "Main shop"},
                                   {"items", Json::array({poItemJson("it-1", 10, 4), poItemJson("it-2", 2, 0)})},
                                   {"payments", Json::array()},
                                   {"createdBy", poRefJson("u-1", "Karim")},
                                   {"receivedVat", "0.00"}}),
                 extra);
}

inline api::PurchaseOrderDetailDto poDetail(Json extra = Json::object()) {
  return api::PurchaseOrderDetailDto::fromJson(poDetailJson(std::move(extra)));
}

inline Json poReturnJson(const std::string& id, const std::string& value, const std::string& vat) {
  return Json{{"id", id},
              {"number", "RT-" + id},
              {"supplierId", "sup-1"},
              {"value", value},
              {"vatAmount", vat},
              {"lines", Json::array()},
              {"by", poRefJson("u-1", "Karim")},
              {"createdAt", "2026-12-12T04:00:00.000Z"}};
}

inline api::PurchaseReturnDto poReturn(const std::string& id, const std::string& value, const std::string& vat) {
  return api::PurchaseReturnDto::fromJson(poReturnJson(id, value, vat));
}

inline Json poPaymentJson(const std::string& id, const std::string& amount, const std::string& method) {
  return Json{{"id", id},
              {"amount", amount},
              {"method", method},
              {"by", poRefJson("u-1", "Karim")},
              {"createdAt", "2026-12-11T06:00:00.000Z"}};
}

}  // namespace ivrelt::test
