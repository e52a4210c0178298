/*
 * Builds a quotation in layers: line objects go into a quotation object, which then goes into a
 * page or through QuotationDto::fromJson. The line and quotation builders copy the caller's extra
 * keys over their defaults last, so a test states only what differs.
 */
#pragma once
// Quotations as the service sends them, for the quotation tests.
#include <string>

#include "core/api/generated/models/pos_quotations.h"
#include "core/api/json.h"

namespace ivrelt::test {

// The total defaults to the unit price whatever the quantity, so a line of 2 at "1500.00" has to
// pass its own total of "3000.00".
inline Json quotationLineJson(const std::string& variant, const std::string& name, Json quantity,
                              const std::string& unitPrice, Json extra = Json::object()) {
  Json line{{"variantId", variant},   {"name", name},           {"sku", "SKU-" + variant},  {"quantity", quantity},
            {"unitPrice", unitPrice}, {"listPrice", unitPrice}, {"discountAmount", "0.00"}, {"total", unitPrice}};
  for (auto it = extra.begin(); it != extra.end(); ++it) line[it.key()] = it.value();
  return line;
}

// An open walk-in quotation Q-1001 of two lines, valid until 22 Dec 2026 on the shop clock.
inline Json quotationJson(Json extra = Json::object()) {
  // The validity instant 2026-12-21T18:00Z is midnight at the start of 22 Dec on a shop clock six
  // hours ahead.
  Json quotation{
      {"id", "q-1"},
      {"number", "Q-1001"},
      {"status", "OPEN"},
      {"lines", Json::array({quotationLineJson("v-1", "Cotton panjabi", 2, "1500.00", {{"total", "3000.00"}}),
                             quotationLineJson("v-2", "Silk scarf", 1, "750.00", {{"variantLabel", "Blue"}})})},
      {"subtotal", "3750.00"},
      {"discountTotal", "0.00"},
      {"taxTotal", "0.00"},
      {"taxInclusive", true},
      {"grandTotal", "3750.00"},
      {"currency", "BDT"},
      {"validUntil", "2026-12-21T18:00:00.000Z"},
      {"createdBy", {{"id", "u-1"}, {"name", "Rahim"}}},
      {"createdAt", "2026-12-15T04:30:00.000Z"}};
  // Keys are replaced whole and no amount is worked out again: passing "lines" drops both default
  // lines but leaves the totals at 3750.00.
  for (auto it = extra.begin(); it != extra.end(); ++it) quotation[it.key()] = it.value();
  return quotation;
}

inline api::QuotationDto quotation(Json extra = Json::object()) {
  return api::QuotationDto::fromJson(quotationJson(std::move(extra)));
}

inline Json quotationPageJson(Json data, int total) {
  return Json{{"data", std::move(data)}, {"total", total}, {"page", 1}, {"limit", 20}};
}

}  // namespace ivrelt::test
