/*
 * Builds the JSON answers that the discounts tests give to the program, along with a reader for
 * the queries it sends. The row builders return one object each, and the page builders wrap an
 * array of them in data and meta. Each call returns a fresh value and nothing is shared, so a test
 * may change or erase keys before parsing the result or serving it.
 */
#pragma once
// Stored discounts, pages of them, product rows and category trees as the service sends them.
#include <QUrlQuery>

#include <map>
#include <string>
#include <vector>

#include "core/api/json.h"
#include "support/fake_service.h"

namespace ivrelt::test {

// A live 10% code discount on the whole order, from 10:00 on 1 March 2026 in the shop.
inline Json discountJson(const std::string& id, const std::string& code = "EID10") {
  // The cap, minimums, end, usage limits and buy and get quantities are left out, so a test that
  // needs one adds it. Amounts are text with two decimals, while usedCount is a number.
  Json d = {{"id", id},
            {"method", "CODE"},
            {"code", code},
            {"title", "Eid offer"},
            {"type", "PERCENTAGE"},
            {"value", "10.00"},
            {"appliesTo", "ORDER"},
            {"productIds", Json::array()},
            {"categoryIds", Json::array()},
            {"firstOrderOnly", false},
            {"startsAt", "2026-03-01T04:00:00.000Z"},
            {"usedCount", 4},
            {"status", "ACTIVE"},
            {"phase", "live"},
            {"currency", "BDT"},
            {"totalDiscounted", "350.00"},
            {"totalShippingDiscounted", "0.00"},
            {"createdAt", "2026-02-20T08:00:00.000Z"},
            {"updatedAt", "2026-02-20T08:00:00.000Z"}};
  // An empty code asks for an automatic discount. The key is removed, not left empty, and the
  // method is changed with it so that the two agree.
  if (code.empty()) {
    d.erase("code");
    d["method"] = "AUTOMATIC";
  }
  return d;
}

// The total counts the rows passed in, not those of all pages. The page flags follow from the
// numbers: page 1 of 2 has a next page and no previous one.
inline Json discountsPageJson(const Json& rows, int page = 1, int totalPages = 1) {
  return Json{{"data", rows},
              {"meta",
               {{"page", page},
                {"limit", 25},
                {"total", rows.size()},
                {"totalPages", totalPages},
                {"hasNextPage", page < totalPages},
                {"hasPreviousPage", page > 1}}}};
}

inline Json productRowJson(const std::string& id, const std::string& name, const std::string& status = "ACTIVE") {
  return Json{
      {"id", id},          {"name", name},     {"status", status}, {"priceMin", "100.00"}, {"priceMax", "100.00"},
      {"currency", "BDT"}, {"variantCount", 1}};
}

inline Json productPageJson(const Json& rows) {
  return Json{{"data", rows},
              {"meta",
               {{"page", 1},
                {"limit", 30},
                {"total", rows.size()},
                {"totalPages", 1},
                {"hasNextPage", false},
                {"hasPreviousPage", false}}}};
}

// Children are nested as given and keep their own level of 0, so a test that depends on depth has
// to set it.
inline Json categoryJson(const std::string& id, const std::string& name, Json children = Json::array()) {
  return Json{{"id", id},
              {"name", name},
              {"slug", id},
              {"position", 0},
              {"isActive", true},
              {"level", 0},
              {"productCount", 0},
              {"source", "OWN"},
              {"seoKeywords", Json::array()},
              {"isRenamed", false},
              {"isRetiredCentrally", false},
              {"children", std::move(children)}};
}

// Names and values are fully decoded, so tests compare plain text. A repeated name keeps its last
// value.
inline std::map<std::string, std::string> discountsQueryMap(const FakeRequest& r) {
  std::map<std::string, std::string> out;
  const QUrlQuery query(QString::fromStdString(r.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

inline Json discountsAccessOf(const std::vector<std::string>& permissions) {
  return Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}};
}

}  // namespace ivrelt::test
