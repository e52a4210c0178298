#pragma once
// Ledger report answers as the service sends them: customers with and without a name or phone,
// suppliers, aging rows with and without amounts over 90 days, and cash days with a negative,
// a positive and a zero net.
#include <QDate>

#include <string>

#include "core/api/json.h"

namespace ivrelt::test {

inline QDate reportToday() { return QDate(2025, 3, 20); }

// `rows` rows of a report of `total` at `limit`: the first of each three has a name and a phone,
// the second a phone only, the third neither.
inline Json customersReportJson(int page, int total, int limit, int rows = 3) {
  Json data = Json::array();
  for (int i = 1; i <= rows; ++i) {
    const std::string n = std::to_string((page - 1) * limit + i);
    Json row{{"id", "c-" + n},
             {"opening", "0.00"},
             {"bought", "1500.00"},
             {"returned", "0.00"},
             {"paid", "300.00"},
             {"closing", "1200.00"},
             {"lastPurchaseAt", "2025-03-01T04:00:00Z"}};
    if (i % 3 == 1) {
      row["name"] = "Customer " + n;
      row["phone"] = "01711" + std::string(6 - std::min<std::size_t>(6, n.size()), '0') + n;
      row["lastPaymentAt"] = "2025-03-02T04:00:00Z";
    } else if (i % 3 == 2) {
      row["phone"] = "01711" + std::string(6 - std::min<std::size_t>(6, n.size()), '0') + n;
    }
    data.push_back(row);
  }
  return Json{{"from", "2024-12-20T18:00:00.000Z"},
              {"to", "2025-03-20T06:00:00.000Z"},
              {"data", data},
              {"totals",
               {{"opening", "0.00"},
                {"bought", "180000.00"},
                {"returned", "0.00"},
                {"paid", "36000.00"},
                {"closing", "144000.00"}}},
              {"total", total},
              {"page", page},
              {"limit", limit}};
}

inline Json suppliersReportJson(int total) {
  Json data = Json::array();
  data.push_back({{"id", "s-1"},
                  {"name", "Rahim Traders"},
                  {"phone", "01819000001"},
                  {"opening", "1000.00"},
                  {"purchased", "42000.00"},
                  {"returned", "500.00"},
                  {"paid", "30000.00"},
                  {"moneyBack", "0.00"},
                  {"closing", "12500.00"},
                  {"lastDeliveryAt", "2025-03-10T05:00:00Z"}});
  return Json{{"from", "2024-12-20T18:00:00.000Z"},
              {"to", "2025-03-20T06:00:00.000Z"},
              {"data", data},
              {"totals",
               {{"opening", "1000.00"},
                {"purchased", "42000.00"},
                {"returned", "500.00"},
                {"paid", "30000.00"},
                {"moneyBack", "0.00"},
                {"closing", "12500.00"}}},
              {"total", total},
              {"page", 1},
              {"limit", 50}};
}

// The first row owes 300 over 90 days, the second nothing over 90.
inline Json agingReportJson(const std::string& kind, int rows, int total) {
  Json data = Json::array();
  for (int i = 1; i <= rows; ++i) {
    const std::string n = std::to_string(i);
    data.push_back({{"id", kind.substr(0, 1) + "-" + n},
                    {"name", "Party " + n},
                    {"phone", "0171100000" + n},
                    {"balance", i == 1 ? "1000.00" : "500.00"},
                    {"d0", "200.00"},
                    {"d31", i == 1 ? "300.00" : "300.00"},
                    {"d61", i == 1 ? "200.00" : "0.00"},
                    {"d91", i == 1 ? "300.00" : "0.00"}});
  }
  return Json{
      {"kind", kind},
      {"asOf", "2025-03-20T06:00:00.000Z"},
      {"data", data},
      {"totals", {{"balance", "1500.00"}, {"d0", "400.00"}, {"d31", "600.00"}, {"d61", "200.00"}, {"d91", "300.00"}}},
      {"total", total},
      {"page", 1},
      {"limit", 50}};
}

inline Json cashDayJson(const std::string& day, const char* net) {
  return Json{{"day", day},
              {"salesIn", "500.00"},
              {"duesIn", "200.00"},
              {"refundsOut", "0.00"},
              {"suppliersOut", "300.00"},
              {"suppliersIn", "0.00"},
              {"net", net}};
}

// Nets of −200, 300 and 0, totals of 100; a known tender and one this program does not know.
inline Json cashReportJson() {
  Json totals = cashDayJson("", "100.00");
  totals["salesIn"] = "1500.00";
  totals["duesIn"] = "600.00";
  totals["suppliersOut"] = "900.00";
  return Json{{"from", "2025-02-28T18:00:00.000Z"},
              {"to", "2025-03-20T06:00:00.000Z"},
              {"days", Json::array({cashDayJson("2025-03-03", "-200.00"), cashDayJson("2025-03-04", "300.00"),
                                    cashDayJson("2025-03-05", "0.00")})},
              {"methods", Json::array({{{"method", "CASH"}, {"moneyIn", "2100.00"}, {"moneyOut", "900.00"}},
                                       {{"method", "SOMETHING_NEW"}, {"moneyIn", "0.00"}, {"moneyOut", "0.00"}}})},
              {"totals", totals}};
}

}  // namespace ivrelt::test
