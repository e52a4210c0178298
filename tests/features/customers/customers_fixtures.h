/*
 * Builds the JSON bodies that the tests' service answers with, and reads back the queries it was
 * sent. Each builder starts from a complete default object, and where it takes extra fields it
 * lays them over the defaults, so a test names just what matters to it. The page builders assemble
 * single items, and the query helpers turn a recorded request into decoded keys and values.
 */
#pragma once
// Customers, their pages, figures and messages as the service sends them, for the customers
// tests.
#include <QString>
#include <QUrlQuery>

#include <map>
#include <string>
#include <vector>

#include "core/api/generated/models/customers.h"
#include "core/api/json.h"
#include "support/fake_service.h"

namespace ivrelt::test {

// The merge is shallow: a nested object or array in extra replaces the one in base whole. A null
// is copied as null.
inline Json merged(Json base, const Json& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) base[it.key()] = it.value();
  return base;
}

// A named customer with a phone and two orders; the rest as given (null removes a key).
inline Json customerJson(const std::string& id, Json extra = Json::object()) {
  Json out = merged(Json{{"id", id},
                         {"status", "ACTIVE"},
                         {"ordersCount", 2},
                         {"totalSpent", "2450.00"},
                         {"guest", false},
                         {"createdAt", "2024-03-05T10:00:00.000Z"},
                         {"firstName", "Rahim"},
                         {"lastName", "Uddin"},
                         {"phone", "01711-000001"}},
                    extra);
  // Walks extra and erases from out, so the iterator stays valid. The merge has already written
  // the nulls, so {"phone": null} ends with no phone key at all.
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null()) out.erase(it.key());
  }
  return out;
}

inline api::CustomerDto customer(Json extra = Json::object()) {
  return api::CustomerDto::fromJson(customerJson("c-1", std::move(extra)));
}

// Ids count upward: customerIds(41, 3) gives c-41, c-42 and c-43. A count of 0 gives an empty
// array, not null.
inline Json customerIds(int first, int count) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) out.push_back(customerJson("c-" + std::to_string(first + i)));
  return out;
}

// hasNext is taken as given and not checked against total, so a page may claim 57 customers and
// still end the list. totalPages rounds up: 90 gives 129 / 40 = 3, and 0 gives 0.
inline Json customersPageJson(Json data, int page, int total, bool hasNext) {
  return Json{{"data", std::move(data)},
              {"meta",
               {{"page", page},
                {"limit", 40},
                {"total", total},
                {"totalPages", (total + 39) / 40},
                {"hasNextPage", hasNext},
                {"hasPreviousPage", page > 1}}}};
}

inline Json messageJson(const std::string& id, Json extra = Json::object()) {
  Json out = merged(Json{{"id", id},
                         {"channel", "SMS"},
                         {"direction", "OUTBOUND"},
                         {"kind", "AUTOMATIC"},
                         {"images", Json::array()},
                         {"status", "DELIVERED"},
                         {"at", "2026-12-10T08:00:00.000Z"},
                         {"canResend", false},
                         {"text", "Your order is on its way"}},
                    extra);
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null()) out.erase(it.key());
  }
  return out;
}

inline api::MessageHistoryItemDto message(Json extra = Json::object()) {
  return api::MessageHistoryItemDto::fromJson(messageJson("m-1", std::move(extra)));
}

inline Json historyJson(std::vector<std::string> ids, std::optional<std::string> nextBefore) {
  Json data = Json::array();
  for (const std::string& id : ids) data.push_back(messageJson(id));
  Json out{{"data", data}};
  // With no cursor the key is left out altogether rather than sent as null.
  if (nextBefore) out["nextBefore"] = *nextBefore;
  return out;
}

inline Json customerStatsJson() {
  return Json{{"from", "2026-11-15T18:00:00.000Z"},
              {"to", "2026-12-15T08:00:00.000Z"},
              {"newCustomers", 12},
              {"active", 40},
              {"returning", 9},
              {"repeatRate", 0.125},
              {"totalSpent", "98000.00"},
              {"averageSpend", "2450.00"},
              {"currency", "BDT"},
              {"series", Json::array()}};
}

// The order number is "10" plus what follows the first dash: o-11 gives 1011. An id without a dash
// is used whole, because npos + 1 wraps to 0.
inline Json customerOrderRowJson(const std::string& id) {
  return Json{{"id", id},
              {"orderNumber", "10" + id.substr(id.find('-') + 1)},
              {"grandTotal", "1250.00"},
              {"currency", "BDT"},
              {"status", "PENDING"},
              {"paymentStatus", "UNPAID"},
              {"itemCount", 2},
              {"placedAt", "2026-12-14T08:00:00.000Z"},
              {"source", "WEB"},
              {"nextStatuses", Json::array()},
              {"customerName", "Rahim Uddin"}};
}

// Page `page` of `count` orders, 10 a page.
inline Json customerOrdersJson(int count, int page) {
  Json data = Json::array();
  // Pages count from 1. With 11 orders, page 2 covers index 10 alone and yields o-11; a page past
  // the end yields no rows.
  for (int i = (page - 1) * 10; i < std::min(count, page * 10); ++i) {
    data.push_back(customerOrderRowJson("o-" + std::to_string(i + 1)));
  }
  // Never below one page, even with no orders, unlike customersPageJson.
  const int pages = std::max(1, (count + 9) / 10);
  return Json{{"data", data},
              {"meta",
               {{"page", page},
                {"limit", 10},
                {"total", count},
                {"totalPages", pages},
                {"hasNextPage", page < pages},
                {"hasPreviousPage", page > 1}}}};
}

// QUrlQuery does not read a plus as a space, so pluses become %20 before parsing. A plus sent as
// %2B is untouched and decodes to a real plus.
inline QUrlQuery customersSentQuery(const FakeRequest& r) {
  return QUrlQuery(QString::fromStdString(r.query).replace(QLatin1Char('+'), QStringLiteral("%20")));
}

// A key sent twice keeps its last value. Use customersQueryList where repeats or order matter.
inline std::map<std::string, std::string> customersQueryMap(const FakeRequest& r) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : customersSentQuery(r).queryItems(QUrl::FullyDecoded)) {
    out[key.toStdString()] = value.toStdString();
  }
  return out;
}

// "key=value" in the order sent.
inline std::vector<std::string> customersQueryList(const FakeRequest& r) {
  std::vector<std::string> out;
  for (const auto& [key, value] : customersSentQuery(r).queryItems(QUrl::FullyDecoded)) {
    out.push_back((key + QLatin1Char('=') + value).toStdString());
  }
  return out;
}

}  // namespace ivrelt::test
