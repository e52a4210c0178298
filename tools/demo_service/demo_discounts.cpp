/*
 * Seeds twenty discounts and registers handlers on a fake service that list, create and edit them.
 * Seed rows become JSON objects in one shared store, which the handlers read and change under its
 * mutex. The phase is not kept: discountShown works it out from status, dates and usage and adds
 * it to a copy for the answer. Creates and edits share discountApplySettings, which takes over the
 * body's keys and then brings the dependent fields in line. Edit routes are registered up front
 * for a fixed range of ids, so creating stops at the end of that range.
 */
#include "demo_discounts.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_service.h"

namespace ivrelt::demo {

namespace demo_discounts {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

constexpr std::int64_t kHourMs = 3600LL * 1000;
constexpr std::int64_t kDayMs = 24 * kHourMs;
// Ids the settings and status routes answer: the twenty made here and those created later.
constexpr int kDiscountIds = 80;

struct DiscountStore {
  std::mutex mutex;
  std::vector<Json> discounts;  // newest first
  // Idempotency key to the id of the discount it created. A repeat looks that discount up again,
  // so it shows its present state, not the first answer.
  std::map<std::string, std::string> byKey;
  // The seed rows take dsc-1 to dsc-20, so the first created discount is dsc-21. A change in the
  // number of rows has to be matched here, or ids repeat or leave a gap.
  int next = 21;
  // Set once when the service is scripted. Phases and the created and updated stamps are measured
  // against it, so they do not drift while the service runs.
  std::int64_t nowMs = 0;
};

std::string discountIso(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

std::int64_t discountMsOf(const Json& text) {
  if (!text.is_string()) return 0;
  return QDateTime::fromString(QString::fromStdString(text.get<std::string>()), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Money is kept as text with two decimals: 12.5 becomes "12.50". The value must be a JSON number,
// since get<double> throws on text or null.
std::string discountAmountText(const Json& number) {
  return QString::number(number.get<double>(), 'f', 2).toStdString();
}

// The first test that holds decides, so their order is the precedence: a paused discount past its
// end is still "paused", and one both past its end and used up is "expired". FLASH100 has begun,
// has no end and is used 100 of 100 times, so it falls through to "used_up".
std::string discountPhaseOf(const Json& d, std::int64_t nowMs) {
  const std::string status = d.value("status", "ACTIVE");
  if (status == "ARCHIVED") return "archived";
  if (status == "PAUSED") return "paused";
  if (discountMsOf(d["startsAt"]) > nowMs) return "scheduled";
  if (d.contains("endsAt") && discountMsOf(d["endsAt"]) < nowMs) return "expired";
  if (d.contains("usageLimit") && d["usedCount"].get<int>() >= d["usageLimit"].get<int>()) return "used_up";
  return "live";
}

// Works on its own copy, so the phase reaches the answer without entering the store, where it
// would go stale after an edit.
Json discountShown(Json d, std::int64_t nowMs) {
  d["phase"] = discountPhaseOf(d, nowMs);
  return d;
}

// One row of sample data. Text fields use an empty string for "not set" and must not be null,
// because discountSeeded builds std::string from them.
struct DiscountSeed {
  const char* code;  // empty: automatic
  const char* title;
  const char* type;
  const char* value;
  const char* cap;
  const char* appliesTo;
  std::vector<std::string> ids;
  const char* minSubtotal;
  int minQuantity;
  bool firstOrderOnly;
  int startDays;  // from now
  int endDays;    // from now; 0: no end
  int usageLimit;
  int perCustomer;
  int used;
  const char* status;
};

// Totals follow from the use count: EID10 with 37 uses gets 37 * 42.5, or "1572.50". The creation
// date lies 40 - number days back, so dsc-1 is 39 days old and dsc-20 is 20 days old, and a higher
// number is newer. The row's ids go under productIds or categoryIds by scope; the other list stays
// empty.
Json discountSeeded(const DiscountSeed& s, int number, std::int64_t nowMs) {
  const std::string id = "dsc-" + std::to_string(number);
  Json d = {{"id", id},
            {"method", std::string(s.code).empty() ? "AUTOMATIC" : "CODE"},
            {"title", s.title},
            {"type", s.type},
            {"value", s.value},
            {"appliesTo", s.appliesTo},
            {"productIds", std::string(s.appliesTo) == "PRODUCTS" ? Json(s.ids) : Json::array()},
            {"categoryIds", std::string(s.appliesTo) == "CATEGORIES" ? Json(s.ids) : Json::array()},
            {"firstOrderOnly", s.firstOrderOnly},
            {"startsAt", discountIso(nowMs + s.startDays * kDayMs)},
            {"usedCount", s.used},
            {"status", s.status},
            {"currency", "BDT"},
            {"totalDiscounted", discountAmountText(Json(s.used * 42.5))},
            {"totalShippingDiscounted",
             std::string(s.type) == "FREE_SHIPPING" ? discountAmountText(Json(s.used * 60.0)) : "0.00"},
            {"createdAt", discountIso(nowMs - (40 - number) * kDayMs)},
            {"updatedAt", discountIso(nowMs - (40 - number) * kDayMs)}};
  // From here on, a setting the row lacks is left out instead of written as empty or zero, because
  // discountPhaseOf and discountMatches test with contains.
  if (!std::string(s.code).empty()) d["code"] = s.code;
  if (std::string(s.cap).size() > 0) d["maxDiscountAmount"] = s.cap;
  if (std::string(s.type) == "BUY_X_GET_Y") {
    d["buyQuantity"] = 2;
    d["getQuantity"] = 1;
  }
  if (std::string(s.minSubtotal).size() > 0) d["minSubtotal"] = s.minSubtotal;
  if (s.minQuantity > 0) d["minQuantity"] = s.minQuantity;
  // Compared with zero, not tested for being above it: RAMADAN ends at -60 days and needs its
  // endsAt to come out as "expired".
  if (s.endDays != 0) d["endsAt"] = discountIso(nowMs + s.endDays * kDayMs);
  if (s.usageLimit > 0) d["usageLimit"] = s.usageLimit;
  if (s.perCustomer > 0) d["usageLimitPerCustomer"] = s.perCustomer;
  return d;
}

// Row order matters: the position gives the id, and later rows count as newer. The rows reach each
// phase; for instance PUJA2026 starts in 14 days (scheduled), and VIP has 50 of 50 uses (used_up).
std::vector<DiscountSeed> discountSeeds() {
  const std::vector<std::string> products{"demo-prod-001", "demo-prod-002", "demo-prod-003"};
  const std::vector<std::string> categories{"cat-tea", "cat-snacks"};
  return {
      {"EID10", "Eid — 10% off", "PERCENTAGE", "10.00", "", "ORDER", {}, "", 0, false, -5, 20, 0, 1, 37, "ACTIVE"},
      {"",
       "Free delivery over ৳1,500",
       "FREE_SHIPPING",
       "0.00",
       "",
       "ORDER",
       {},
       "1500.00",
       0,
       false,
       -30,
       0,
       0,
       0,
       212,
       "ACTIVE"},
      {"", "Buy 2, get 1 free", "BUY_X_GET_Y", "100.00", "", "PRODUCTS", products, "", 0, false, -10, 0, 0, 0, 19,
       "ACTIVE"},
      {"WELCOME50",
       "৳50 off your first order",
       "FIXED_AMOUNT",
       "50.00",
       "",
       "ORDER",
       {},
       "500.00",
       0,
       true,
       -60,
       0,
       0,
       1,
       88,
       "ACTIVE"},
      {"TEA15", "15% off tea", "PERCENTAGE", "15.00", "200.00", "CATEGORIES", categories, "", 0, false, -3, 11, 500, 2,
       41, "ACTIVE"},
      {"SNACKS3", "Three snacks, 20% off", "PERCENTAGE", "20.00", "150.00", "PRODUCTS", products, "", 3, false, -2, 0,
       0, 0, 12, "ACTIVE"},
      {"PUJA2026",
       "Puja — 12.5% off",
       "PERCENTAGE",
       "12.50",
       "300.00",
       "ORDER",
       {},
       "",
       0,
       false,
       14,
       24,
       1000,
       1,
       0,
       "ACTIVE"},
      {"BOISHAKH",
       "পহেলা বৈশাখ ছাড়",
       "FIXED_AMOUNT",
       "100.00",
       "",
       "ORDER",
       {},
       "1000.00",
       0,
       false,
       30,
       33,
       0,
       0,
       0,
       "ACTIVE"},
      {"FLASH100",
       "Flash sale, first hundred",
       "PERCENTAGE",
       "25.00",
       "250.00",
       "ORDER",
       {},
       "",
       0,
       false,
       -7,
       0,
       100,
       1,
       100,
       "ACTIVE"},
      {"RAMADAN",
       "Ramadan — 8% off",
       "PERCENTAGE",
       "8.00",
       "",
       "ORDER",
       {},
       "",
       0,
       false,
       -90,
       -60,
       0,
       0,
       310,
       "ACTIVE"},
      {"WINTER20", "Winter 20% off", "PERCENTAGE", "20.00", "500.00", "CATEGORIES", categories, "", 0, false, -50, 0, 0,
       0, 64, "PAUSED"},
      {"",
       "Weekend free delivery",
       "FREE_SHIPPING",
       "0.00",
       "",
       "ORDER",
       {},
       "800.00",
       0,
       false,
       -20,
       0,
       0,
       0,
       57,
       "PAUSED"},
      {"OLD2025",
       "Year-end 2025",
       "PERCENTAGE",
       "10.00",
       "",
       "ORDER",
       {},
       "",
       0,
       false,
       -120,
       -100,
       0,
       0,
       145,
       "ARCHIVED"},
      {"BULK5",
       "৳75 off five items",
       "FIXED_AMOUNT",
       "75.00",
       "",
       "ORDER",
       {},
       "",
       5,
       false,
       -15,
       0,
       0,
       3,
       23,
       "ACTIVE"},
      {"",
       "Rice week",
       "PERCENTAGE",
       "5.00",
       "100.00",
       "CATEGORIES",
       {"cat-rice"},
       "",
       0,
       false,
       -1,
       6,
       0,
       0,
       9,
       "ACTIVE"},
      {"VIP",
       "Members 30% off",
       "PERCENTAGE",
       "30.00",
       "1000.00",
       "ORDER",
       {},
       "2000.00",
       0,
       false,
       -40,
       0,
       50,
       1,
       50,
       "ACTIVE"},
      {"APP5", "App-only ৳5 off", "FIXED_AMOUNT", "5.00", "", "ORDER", {}, "", 0, true, -8, 0, 0, 1, 3, "ACTIVE"},
      {"SUMMER",
       "Summer 15% off",
       "PERCENTAGE",
       "15.00",
       "",
       "ORDER",
       {},
       "",
       0,
       false,
       -200,
       -150,
       0,
       0,
       402,
       "ARCHIVED"},
      {"OILDEAL",
       "Cooking oil ৳30 off",
       "FIXED_AMOUNT",
       "30.00",
       "",
       "CATEGORIES",
       {"cat-oil"},
       "",
       2,
       false,
       -4,
       3,
       0,
       2,
       17,
       "PAUSED"},
      {"NEWYEAR",
       "New year 2027",
       "PERCENTAGE",
       "10.00",
       "250.00",
       "ORDER",
       {},
       "",
       0,
       false,
       60,
       62,
       0,
       1,
       0,
       "ACTIVE"},
  };
}

// Gives nullopt when the key is absent, but an empty string when it is there without a value.
std::optional<std::string> discountQueryValue(const FakeRequest& r, const char* key) {
  const QUrlQuery query(QString::fromStdString(r.query));
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

bool discountMatches(const Json& d, const std::string& q) {
  const QString needle = QString::fromStdString(q);
  for (const char* key : {"code", "title"}) {
    // Automatic discounts have no code key, hence the contains test before the read.
    if (d.contains(key) && QString::fromStdString(d[key].get<std::string>()).contains(needle, Qt::CaseInsensitive))
      return true;
  }
  return false;
}

// A setting given in the body: null clears it, a value replaces it, an absent key keeps it.
void discountApplySetting(Json& d, const Json& body, const char* key, bool amount) {
  if (!body.contains(key)) return;
  if (body[key].is_null()) {
    d.erase(key);
    return;
  }
  // Null has been dealt with above, which matters here because discountAmountText would throw on
  // it.
  d[key] = amount ? Json(discountAmountText(body[key])) : body[key];
}

// Used by create and edit alike. code, method and status are not in these lists: the handlers deal
// with them, and an edit cannot change a code.
void discountApplySettings(Json& d, const Json& body) {
  for (const char* key : {"title", "type", "appliesTo", "firstOrderOnly", "startsAt", "endsAt", "minQuantity",
                          "usageLimit", "usageLimitPerCustomer", "buyQuantity", "getQuantity"}) {
    discountApplySetting(d, body, key, false);
  }
  for (const char* key : {"value", "maxDiscountAmount", "minSubtotal"}) discountApplySetting(d, body, key, true);
  // Read after the loops so that it sees an appliesTo changed by this same body. The list that
  // does not belong to the scope is emptied below, even if the body sent it: moving a discount
  // from PRODUCTS to CATEGORIES drops its productIds.
  const std::string scope = d.value("appliesTo", "ORDER");
  if (body.contains("productIds")) d["productIds"] = body["productIds"];
  if (scope != "PRODUCTS" || !d.contains("productIds"))
    d["productIds"] = scope == "PRODUCTS" ? d.value("productIds", Json::array()) : Json::array();
  if (body.contains("categoryIds")) d["categoryIds"] = body["categoryIds"];
  if (scope != "CATEGORIES" || !d.contains("categoryIds"))
    d["categoryIds"] = scope == "CATEGORIES" ? d.value("categoryIds", Json::array()) : Json::array();
  // A null title or value was erased above; these lines bring the keys back with neutral values.
  if (!d.contains("title")) d["title"] = "";
  if (!d.contains("value")) d["value"] = "0.00";
}

Json discountRefusal(int status, const char* message) {
  return Json{{"statusCode", status}, {"code", "VALIDATION"}, {"message", message}};
}

}  // namespace demo_discounts

void scriptDiscounts(test::FakeService& service, std::int64_t nowMs) {
  using namespace demo_discounts;
  // The handlers capture this pointer by value, which keeps the store alive after the function
  // returns. Seeding needs no lock because no handler is registered yet.
  auto store = std::make_shared<DiscountStore>();
  store->nowMs = nowMs;
  int number = 1;
  for (const DiscountSeed& s : discountSeeds()) store->discounts.push_back(discountSeeded(s, number++, nowMs));
  // Seeds were numbered oldest first. Reversing puts dsc-20 in front, in line with later creates,
  // which insert at the front.
  std::reverse(store->discounts.begin(), store->discounts.end());

  service.on("GET", "/api/v1/app/discounts", [store](const FakeRequest& r) {
    std::lock_guard lock(store->mutex);
    const std::optional<std::string> phase = discountQueryValue(r, "phase");
    const std::string q = discountQueryValue(r, "q").value_or("");
    // atoi gives 0 for text that is not a number, and the lower bound turns that into page 1. A
    // limit of that kind becomes 1 in the same way.
    const int page = std::max(1, std::atoi(discountQueryValue(r, "page").value_or("1").c_str()));
    const int limit = std::clamp(std::atoi(discountQueryValue(r, "limit").value_or("25").c_str()), 1, 100);
    std::vector<Json> found;
    for (const Json& d : store->discounts) {
      Json s = discountShown(d, store->nowMs);
      if (phase && s["phase"] != *phase) continue;
      if (!q.empty() && !discountMatches(s, q)) continue;
      found.push_back(std::move(s));
    }
    const int total = static_cast<int>(found.size());
    // Rounds up: 20 matches at 6 a page give (20 + 5) / 6 = 4 pages. No matches still count as one
    // page.
    const int pages = std::max(1, (total + limit - 1) / limit);
    Json data = Json::array();
    for (int i = (page - 1) * limit; i < std::min(total, page * limit); ++i) data.push_back(found[i]);
    return FakeAnswer::json({{"data", data},
                             {"meta",
                              {{"page", page},
                               {"limit", limit},
                               {"total", total},
                               {"totalPages", pages},
                               {"hasNextPage", page < pages},
                               {"hasPreviousPage", page > 1}}}});
  });

  service.on("POST", "/api/v1/app/discounts", [store](const FakeRequest& r) {
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object, so
    // it meets the same 400 as an array would.
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object()) return FakeAnswer::json(discountRefusal(400, "The body is not JSON."), 400);
    std::lock_guard lock(store->mutex);
    const std::string key = r.header("idempotency-key").value_or("");
    // This has to come before the code check: a repeated create carries the code its first run
    // stored and would otherwise be refused as taken.
    if (!key.empty() && store->byKey.count(key)) {
      for (const Json& d : store->discounts) {
        if (d["id"] == store->byKey[key]) return FakeAnswer::json(discountShown(d, store->nowMs), 201);
      }
    }
    // Paused and archived discounts take part too, so their codes cannot be reused. The comparison
    // is case-sensitive.
    if (body.contains("code")) {
      for (const Json& d : store->discounts) {
        if (body["code"] == d.value("code", ""))
          return FakeAnswer::json(discountRefusal(409, "This code is taken."), 409);
      }
    }
    // Checked before next is advanced. With next starting at 21 and 80 ids routed, 60 creates fit.
    if (store->next > kDiscountIds)
      return FakeAnswer::json(discountRefusal(422, "The demo holds no more discounts."), 422);
    Json d = {{"id", "dsc-" + std::to_string(store->next++)},
              {"method", body.value("method", "CODE")},
              {"usedCount", 0},
              {"status", "ACTIVE"},
              {"currency", "BDT"},
              {"totalDiscounted", "0.00"},
              {"totalShippingDiscounted", "0.00"},
              {"createdAt", discountIso(store->nowMs)},
              {"updatedAt", discountIso(store->nowMs)}};
    if (body.contains("code")) d["code"] = body["code"];
    discountApplySettings(d, body);
    // discountPhaseOf reads startsAt without checking that it exists, so it has to be filled in
    // before discountShown runs.
    if (!d.contains("startsAt")) d["startsAt"] = discountIso(QDateTime::currentMSecsSinceEpoch());
    store->discounts.insert(store->discounts.begin(), d);
    // Reached after the checks, so a refused create leaves its key free for another try.
    if (!key.empty()) store->byKey[key] = d["id"].get<std::string>();
    return FakeAnswer::json(discountShown(d, store->nowMs), 201);
  });

  // Each id has its own route, bound to a copy of the id. Until a create reaches that id, the
  // route answers with the 404 at the end of the handler.
  for (int i = 1; i <= kDiscountIds; ++i) {
    const std::string id = "dsc-" + std::to_string(i);
    service.on("POST", "/api/v1/app/discounts/" + id, [store, id](const FakeRequest& r) {
      const Json body = Json::parse(r.body, nullptr, false);
      if (!body.is_object()) return FakeAnswer::json(discountRefusal(400, "The body is not JSON."), 400);
      std::lock_guard lock(store->mutex);
      for (Json& d : store->discounts) {
        if (d["id"] != id) continue;
        // A body with a status is a status change, and its other keys are ignored. Archived is
        // final here: even sending ARCHIVED again gets the 409.
        if (body.contains("status")) {
          const std::string status = body["status"].get<std::string>();
          if (d["status"] == "ARCHIVED")
            return FakeAnswer::json(discountRefusal(409, "An archived discount stays archived."), 409);
          d["status"] = status;
        } else {
          discountApplySettings(d, body);
        }
        d["updatedAt"] = discountIso(store->nowMs);
        return FakeAnswer::json(discountShown(d, store->nowMs));
      }
      return FakeAnswer::json(discountRefusal(404, "No such discount."), 404);
    });
  }
}

}  // namespace ivrelt::demo
