#pragma once
// Online orders as the service sends them: list rows, pages with their meta, tab counts and
// unfinished checkouts, for the orders tests.
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/api/generated/models/orders.h"
#include "core/api/json.h"
#include "support/fake_service.h"

namespace ivrelt::test {

// A pending, unpaid order of 1 item placed at 08:00 UTC of 15 Dec 2026; the rest as given.
inline Json orderRowJson(const std::string& id, Json extra = Json::object()) {
  Json row{{"id", id},
           {"orderNumber", "N-" + id},
           {"grandTotal", "1250.00"},
           {"currency", "BDT"},
           {"status", "PENDING"},
           {"paymentStatus", "UNPAID"},
           {"itemCount", 1},
           {"placedAt", "2026-12-15T08:00:00.000Z"},
           {"source", "WEB"},
           {"nextStatuses", Json::array({"CONFIRMED", "CANCELLED"})},
           {"customerName", "Rupa " + id}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
  return row;
}

inline api::AppOrderRowDto orderRow(const std::string& id, Json extra = Json::object()) {
  return api::AppOrderRowDto::fromJson(orderRowJson(id, std::move(extra)));
}

// A page of those ids; 20 a page, `total` in all.
inline Json orderPageJson(const std::vector<std::string>& ids, int page, int total, int limit = 20) {
  Json data = Json::array();
  for (const std::string& id : ids) data.push_back(orderRowJson(id));
  const int pages = (total + limit - 1) / limit;
  return Json{{"data", data},
              {"meta",
               {{"page", page},
                {"limit", limit},
                {"total", total},
                {"totalPages", pages},
                {"hasNextPage", page < pages},
                {"hasPreviousPage", page > 1}}}};
}

// "id-1" ... "id-n" from `first`.
inline std::vector<std::string> orderIds(int first, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back("o" + std::to_string(first + i));
  return out;
}

inline Json countsJson(std::vector<std::pair<std::string, int>> byStatus, int held) {
  Json list = Json::array();
  for (const auto& [status, count] : byStatus) list.push_back({{"status", status}, {"count", count}});
  return Json{{"byStatus", list}, {"held", held}};
}

inline Json checkoutJson(const std::string& id, const std::string& name, const std::string& phone) {
  return Json{{"id", id},
              {"contactName", name},
              {"phone", phone},
              {"items", Json::array({{{"name", "Mustard oil"}, {"quantity", 2}, {"unitPrice", "220.00"}}})},
              {"subtotal", "440.00"},
              {"currency", "BDT"},
              {"lastSeenAt", "2026-12-15T09:30:00.000Z"},
              {"createdAt", "2026-12-15T09:10:00.000Z"}};
}

inline Json checkoutPageJson(Json data, bool hasNext, int limit = 30) {
  return Json{{"data", std::move(data)},
              {"meta",
               {{"page", 1},
                {"limit", limit},
                {"total", 0},
                {"totalPages", 1},
                {"hasNextPage", hasNext},
                {"hasPreviousPage", false}}}};
}

// The query as sent, "+" read as a blank.
inline QUrlQuery sentQuery(const FakeRequest& r) {
  return QUrlQuery(QString::fromStdString(r.query).replace(QLatin1Char('+'), QStringLiteral("%20")));
}

// The decoded query of a request, by key.
inline std::map<std::string, std::string> queryMap(const FakeRequest& r) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : sentQuery(r).queryItems(QUrl::FullyDecoded)) {
    out[key.toStdString()] = value.toStdString();
  }
  return out;
}

// "key=value" in the order sent.
inline std::vector<std::string> queryList(const FakeRequest& r) {
  std::vector<std::string> out;
  for (const auto& [key, value] : sentQuery(r).queryItems(QUrl::FullyDecoded)) {
    out.push_back((key + QLatin1Char('=') + value).toStdString());
  }
  return out;
}

}  // namespace ivrelt::test
