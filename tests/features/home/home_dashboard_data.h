/*
 * Builds one complete dashboard answer whose figures fit together, so that a screen shows
 * believable totals. The daily series comes from a loop over a revenue table, the recent orders
 * from orderRowJson, and both go into homeJson with the fixed totals. Callers may pass other order
 * times, but at least four, since they are read by index without a check.
 */
#pragma once
// A month of a busy shop's dashboard, for the screen tests and the screenshots.
#include <cstdio>
#include <string>
#include <vector>

#include "core/api/json.h"
#include "home_fixtures.h"

namespace ivrelt::test {

// The four orders of today were placed at those times.
inline Json busyHomeJson(const std::vector<std::string>& placed = {
                             "2025-03-10T08:00:00.000Z", "2025-03-10T06:40:00.000Z", "2025-03-10T04:05:00.000Z",
                             "2025-03-10T02:30:00.000Z"}) {
  Json series = Json::array();
  // Thirty values, one for each turn of the loop below; the two have to keep the same length.
  const int revenue[] = {18500, 22100, 9800,  31200, 27400, 15800, 12900, 35800, 41200, 28700,
                         19900, 23400, 30100, 26600, 14200, 11800, 38900, 44100, 29300, 21700,
                         25800, 33400, 36100, 17400, 13300, 27900, 31800, 40500, 37200, 24600};
  for (int i = 0; i < 30; ++i) {
    char date[40];
    std::snprintf(date, sizeof date, "2025-%02d-%02dT18:00:00.000Z", i < 19 ? 2 : 3, i < 19 ? 9 + i : i - 18);
    // The order count is derived by whole division, so 18500 gives 12 and 9800 gives 6. Revenue is
    // sent as a string and the count as a number, as in the totals below.
    series.push_back({{"date", date}, {"count", revenue[i] / 1500}, {"revenue", std::to_string(revenue[i])}});
  }
  // The third order has no customer name, so the list also has a row without one.
  Json orders = Json::array({orderRowJson("o-1", "10428", "PENDING", placed[0], "Nusrat Jahan"),
                             orderRowJson("o-2", "10427", "CONFIRMED", placed[1], "Tanvir Hasan"),
                             orderRowJson("o-3", "10426", "SHIPPED", placed[2]),
                             orderRowJson("o-4", "10425", "DELIVERED", placed[3], "Farhana Akter")});
  // The totals agree with each other: the counts by status add up to the 541 orders, and 812400 /
  // 541 is the average of 1501.66. The 7 pending orders appear under attention and by status
  // alike. Gift wrapping has no productId, so the top products include a line that has no product
  // to point to.
  return homeJson(
      30,
      {{"attention",
        {{"pendingOrders", 7}, {"heldForFraud", 2}, {"lowStock", 11}, {"outOfStock", 3}, {"urgentNotifications", 1}}},
       {"kpis",
        {{"revenue", {{"value", "812400"}, {"previous", "705300"}}},
         {"orders", {{"value", 541}, {"previous", 563}}},
         {"averageOrder", {{"value", "1501.66"}, {"previous", "1252.75"}}},
         {"moneyIn", {{"value", "402150"}, {"previous", "380000"}}},
         {"cashWithCouriers", "96300"},
         {"newCustomers", {{"value", 88}, {"previous", 71}}}}},
       {"series", series},
       {"byStatus", Json::array({{{"status", "DELIVERED"}, {"count", 388}},
                                 {{"status", "PENDING"}, {"count", 7}},
                                 {{"status", "SHIPPED"}, {"count", 64}},
                                 {{"status", "CANCELLED"}, {"count", 41}},
                                 {{"status", "CONFIRMED"}, {"count", 29}},
                                 {{"status", "RETURNED"}, {"count", 12}}})},
       {"topProducts",
        Json::array(
            {{{"productId", "p-1"}, {"name", "Jamdani saree, red and gold"}, {"units", 42}, {"revenue", "189000"}},
             {{"productId", "p-2"}, {"name", "Cotton panjabi (L)"}, {"units", 77}, {"revenue", "107800"}},
             {{"name", "Gift wrapping"}, {"units", 120}, {"revenue", "6000"}},
             {{"productId", "p-4"}, {"name", "Nakshi kantha cushion cover"}, {"units", 31}, {"revenue", "40300"}},
             {{"productId", "p-5"}, {"name", "Leather sandals"}, {"units", 19}, {"revenue", "36100"}}})},
       {"recentOrders", orders},
       {"unavailable", Json::array({"fraud"})}});
}

}  // namespace ivrelt::test
