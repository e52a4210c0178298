/*
 * Builds the dashboard JSON that the Home tests serve or cache, and the value parsed from it.
 * homeDto goes through homeJson, so both forms have the same defaults and accept the same
 * overrides.
 */
#pragma once
// Dashboard values as the Home tests need them.
#include <string>

#include "core/api/generated/models/home.h"
#include "core/api/json.h"

namespace ivrelt::test {

// An empty dashboard with every required key; the rest as given.
inline Json homeJson(int days = 30, Json extra = Json::object()) {
  Json home{{"period", {{"from", "2025-02-09T18:00:00.000Z"}, {"to", "2025-03-10T18:00:00.000Z"}, {"days", days}}},
            {"currency", "BDT"},
            {"attention", Json::object()},
            {"kpis", Json::object()},
            {"series", Json::array()},
            {"byStatus", Json::array()},
            {"topProducts", Json::array()},
            {"recentOrders", Json::array()},
            {"unavailable", Json::array()}};
  // Each given key replaces the whole top-level value and is not merged into it: passing
  // "attention" with one count leaves an attention object with that count alone.
  for (auto it = extra.begin(); it != extra.end(); ++it) home[it.key()] = it.value();
  return home;
}

inline api::AppHomeDto homeDto(int days = 30, Json extra = Json::object()) {
  return api::AppHomeDto::fromJson(homeJson(days, std::move(extra)));
}

inline Json orderRowJson(const std::string& id, const std::string& number, const std::string& status,
                         const std::string& placedAt, const std::string& customer = "") {
  Json row{{"id", id},
           {"orderNumber", number},
           {"grandTotal", "1850"},
           {"currency", "BDT"},
           {"status", status},
           {"paymentStatus", "PAID"},
           {"itemCount", 2},
           {"placedAt", placedAt},
           {"source", "STOREFRONT"},
           {"nextStatuses", Json::array()}};
  // Without a customer the key is left out altogether, which is not the same as sending an empty
  // name.
  if (!customer.empty()) row["customerName"] = customer;
  return row;
}

}  // namespace ivrelt::test
