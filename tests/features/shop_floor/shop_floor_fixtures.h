/*
 * Builds the JSON bodies that tests decode into DTOs, so expected texts and numbers can be traced
 * back to one place. Small builders make a point, a stock row or a shift, and the report builders
 * nest them into whole answers. Every call returns a fresh value and nothing is shared, so a test
 * may change its copy freely. Where a builder takes `extra`, its top-level keys are laid over the
 * defaults last, replacing a nested array whole rather than merging into it. A null in `extra`
 * removes the key in the settings builder, but is stored as a null by the others.
 */
#pragma once
// The shop floor's answers as the service sends them: a sales report with every breakdown, the
// stock and stock-age reports, the overview with two open shifts, and the counter settings.
#include <string>

#include "core/api/json.h"

namespace ivrelt::test {

inline Json reportPointJson(const std::string& key, const std::string& label, const std::string& amount,
                            int count = 1) {
  return Json{{"key", key}, {"label", label}, {"count", count}, {"amount", amount}};
}

// `days` daily points (the amount of day i is 100 * (i + 1)), the rest of the breakdowns small.
inline Json shopSalesReportJson(int days = 3, Json extra = Json::object()) {
  // With the default of 3 days the keys run d0 to d2, the labels "1 Dec" to "3 Dec" and the
  // amounts 100.00 to 300.00. Labels are not real dates, so day 32 would read "32 Dec". Zero days
  // leaves an empty array.
  Json byDay = Json::array();
  for (int i = 0; i < days; ++i) {
    byDay.push_back(reportPointJson("d" + std::to_string(i), std::to_string(i + 1) + " Dec",
                                    std::to_string(100 * (i + 1)) + ".00", i + 1));
  }
  // The totals agree with one another: 15000 - 500 - 250 gives the net 14250, 4000 of 14250 is the
  // 28.07 margin, and 4000 - 1200 gives the net profit 2800. The tenders also add up to 14250 over
  // 12 sales. The daily points stand apart from this; three of them total 600. "Loose tea" leaves
  // out its product id and profit so that both gaps can be tested.
  Json report{
      {"orders", 12},
      {"gross", "15000.00"},
      {"discounts", "500.00"},
      {"refunded", "250.00"},
      {"tax", "0.00"},
      {"net", "14250.00"},
      {"uncostedLines", 0},
      {"expenses", "1200.00"},
      {"byDay", byDay},
      {"byHour",
       Json::array({reportPointJson("10", "10:00", "4000.00", 4), reportPointJson("11", "11:00", "6000.00", 6)})},
      {"byCashier", Json::array({reportPointJson("u-1", "Rahim", "14250.00", 12)})},
      {"byTender",
       Json::array({reportPointJson("CASH", "CASH", "10000.00", 9), reportPointJson("ZAP", "ZAP", "4250.00", 3)})},
      {"expensesByCategory", Json::array({reportPointJson("rent", "Rent", "1200.00", 1)})},
      {"byRegister", Json::array({reportPointJson("r-1", "Front till", "14250.00", 12)})},
      {"byCategory", Json::array()},
      {"topProducts",
       Json::array(
           {Json{{"name", "Kurta"}, {"units", 5}, {"revenue", "7500.00"}, {"productId", "p-1"}, {"profit", "2500.00"}},
            Json{{"name", "Loose tea"}, {"units", 20}, {"revenue", "2000.00"}}})},
      {"currency", "BDT"},
      {"grossProfit", "4000.00"},
      {"marginPercent", 28.07},
      {"netProfit", "2800.00"}};
  // Runs last so that a caller's value wins over the default. A null is written as a null here, so
  // a test that needs the key absent has to erase it itself.
  for (auto it = extra.begin(); it != extra.end(); ++it) report[it.key()] = it.value();
  return report;
}

// The id and SKU are derived from the name, so rows differ only as long as their names do. Label,
// reorder point, last sale and cost value are absent unless `extra` brings them.
inline Json stockRowJson(const std::string& name, Json extra = Json::object()) {
  Json row{{"variantId", "v-" + name}, {"name", name}, {"sku", "SKU-" + name}, {"onHand", 3},
           {"available", 2},           {"incoming", 0}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
  return row;
}

inline Json stockReportJson() {
  // Each list pairs a row that has the optional fields with one that lacks them: Kurta has a label
  // and a reorder point, Soap neither; Umbrella has a last sale and a cost, Raincoat neither.
  return Json{
      {"skus", 120},
      {"units", 940},
      {"costValue", "250000.00"},
      {"retailValue", "390000.00"},
      {"uncosted", 4},
      {"reorder",
       Json::array({stockRowJson("Kurta", {{"label", "Red / M"}, {"reorderPoint", 5}}), stockRowJson("Soap")})},
      {"deadStock",
       Json::array({stockRowJson("Umbrella", {{"lastSoldAt", "2026-09-01T06:00:00.000Z"}, {"costValue", "1800.00"}}),
                    stockRowJson("Raincoat")})},
      {"currency", "BDT"}};
}

inline Json stockAgeJson() {
  // The buckets add up to the totals: 600 + 300 + 40 units make 940, and 150000 + 80000 + 20000
  // make 250000. Variant and product ids differ (v-9 and p-9), so a route built from the wrong one
  // shows up in a test.
  return Json{
      {"stockValue", "250000.00"},
      {"units", 940},
      {"aging", Json::array({Json{{"bucket", "0-30"}, {"units", 600}, {"value", "150000.00"}},
                             Json{{"bucket", "31-90"}, {"units", 300}, {"value", "80000.00"}},
                             Json{{"bucket", "90+"}, {"units", 40}, {"value", "20000.00"}}})},
      {"oldest", Json::array({Json{{"variantId", "v-9"},
                                   {"productId", "p-9"},
                                   {"name", "Winter shawl"},
                                   {"sku", "SH-1"},
                                   {"units", 12},
                                   {"value", "9600.00"},
                                   {"days", 210}}})},
      {"uncosted",
       Json::array(
           {Json{{"variantId", "v-7"}, {"productId", "p-7"}, {"name", "Gift box"}, {"sku", "GB-1"}, {"units", 30}}})}};
}

inline Json sessionSummaryJson(const std::string& id, const std::string& reg, bool expected) {
  Json s{{"id", id},
         {"registerId", "r-" + id},
         {"registerName", reg},
         {"status", "OPEN"},
         {"openingFloat", "2000.00"},
         {"openedAt", "2026-12-14T03:00:00.000Z"},
         {"openedBy", {{"id", "u-1"}, {"name", "Rahim"}}}};
  // Without `expected` the key is left out altogether, not set to null, which leaves the opening
  // float as the only amount on the shift.
  if (expected) s["expectedCash"] = "8450.00";
  return s;
}

inline Json shopOverviewJson(Json extra = Json::object()) {
  // The drawers' 10450 is the first shift's expected 8450 plus the second's opening float of 2000.
  // The second sale has no customer name and is in USD while the overview is in BDT, so it covers
  // both the missing name and the per-sale currency.
  Json o{{"todaySales", 14},
         {"todayNet", "18250.00"},
         {"cashInDrawers", "10450.00"},
         {"openSessions",
          Json::array({sessionSummaryJson("s-1", "Front till", true), sessionSummaryJson("s-2", "Back till", false)})},
         {"registers", 3},
         {"lowStock", 7},
         {"duesOutstanding", "23400.00"},
         {"customersOwing", 9},
         {"supplierPayable", "61000.00"},
         {"purchasesOpen", 2},
         {"recent", Json::array({Json{{"id", "sale-1"},
                                      {"orderNumber", "C-1042"},
                                      {"placedAt", "2026-12-14T05:30:00.000Z"},
                                      {"grandTotal", "1250.00"},
                                      {"totalRefunded", "0.00"},
                                      {"paymentStatus", "PAID"},
                                      {"currency", "BDT"},
                                      {"customerName", "Fatema Begum"}},
                                 Json{{"id", "sale-2"},
                                      {"orderNumber", "C-1043"},
                                      {"placedAt", "2026-12-14T06:00:00.000Z"},
                                      {"grandTotal", "40.00"},
                                      {"totalRefunded", "0.00"},
                                      {"paymentStatus", "PAID"},
                                      {"currency", "USD"}}})},
         {"currency", "BDT"},
         {"todayProfit", "5200.00"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
  return o;
}

inline Json shopSettingsJson(Json extra = Json::object()) {
  // The footer and editItemOnAdd are left out on purpose for the tests of their defaults, while
  // businessType and serviceChargePercent are present although the change body does not carry
  // them.
  Json s{{"receiptPaper", 80},           {"receiptLogo", false},     {"receiptBarcode", true},
         {"cashierDiscountCap", 10},     {"sellBeyondStock", false}, {"requireSaleCustomer", false},
         {"targetMarginPct", 20},        {"priceRoundTo", 10},       {"receiptHeader", "Trade licence 1234"},
         {"defaultLocationId", "loc-2"}, {"businessType", "RETAIL"}, {"serviceChargePercent", 5}};
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    // A null means "the service did not send this key", so {"defaultLocationId", nullptr} yields
    // settings without a location. Storing the null instead would test a different answer.
    if (it.value().is_null())
      s.erase(it.key());
    else
      s[it.key()] = it.value();
  }
  return s;
}

inline Json locationsJson() {
  // The code repeats the id, and only loc-1 is the default. The third location is the inactive
  // one, there to be filtered out of choices.
  const auto location = [](const std::string& id, const std::string& name, bool active) {
    return Json{{"id", id},           {"name", name},
                {"code", id},         {"isDefault", id == "loc-1"},
                {"isActive", active}, {"fulfillsOnlineOrders", false},
                {"variantCount", 10}};
  };
  return Json::array({location("loc-1", "Shop floor", true), location("loc-2", "Store room", true),
                      location("loc-3", "Old godown", false)});
}

}  // namespace ivrelt::test
