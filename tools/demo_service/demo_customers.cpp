/*
 * Fills the demo service with customers and answers the requests about them: the list, the
 * figures, the CSV export, single records and message histories. Customers come from two sources:
 * those tallied from the shared order store, and 64 generated ones without orders. They gather in
 * one vector, which the list, figures and export handlers share and read per request, while single
 * records are turned into JSON once, at setup. List and export pass through the same filter and
 * sort. The order store must be filled before the setup runs, since the tally is taken once and
 * later orders do not change a customer's count or spending.
 */
#include "demo_customers.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_orders.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace demo_customers {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// One row of the demo data. An unset optional means the shop does not know that detail, and the
// JSON then leaves the key out. An unset lastOrderMs marks a customer who never ordered, which
// sorting and the segments rely on.
struct Customer {
  std::string id;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> city;
  std::optional<std::string> source;
  bool guest = false;
  std::int64_t createdAtMs = 0;
  int orders = 0;
  Paisa spent = 0;
  std::optional<std::int64_t> lastOrderMs;
};

std::string isoAt(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Decodes the query string into a map; when a key is repeated, the last value wins.
std::map<std::string, std::string> paramsIn(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  // QUrlQuery does not read "+" as a space, so it is rewritten before decoding: "q=abul+k"
  // searches for "abul k". A real plus sign sent as %2B survives, because the replacement runs on
  // the still encoded text.
  QUrlQuery query(QString::fromStdString(request.query).replace(QLatin1Char('+'), QStringLiteral("%20")));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

Json customerJson(const Customer& c) {
  Json out{{"id", c.id},
           {"status", "ACTIVE"},
           {"ordersCount", c.orders},
           {"totalSpent", moneyText(c.spent)},
           {"guest", c.guest},
           {"createdAt", isoAt(c.createdAtMs)}};
  if (c.firstName) out["firstName"] = *c.firstName;
  if (c.lastName) out["lastName"] = *c.lastName;
  if (c.phone) out["phone"] = *c.phone;
  if (c.email) out["email"] = *c.email;
  if (c.city) out["city"] = *c.city;
  if (c.source) out["acquisitionSource"] = *c.source;
  if (c.lastOrderMs) out["lastOrderAt"] = isoAt(*c.lastOrderMs);
  return out;
}

// Goes through QString because the text is UTF-8: lowering byte by byte would miss letters outside
// ASCII.
std::string customerLower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Case-blind substring search over name, phone and e-mail. Phones are compared as written,
// separators included, so "8801999" does not find "+880-1999-111222", while "1999" does.
bool matches(const Customer& c, const std::string& q) {
  if (q.empty()) return true;
  const std::string needle = customerLower(q);
  // Joining both names with a space lets a search span them, as in "jannatul f".
  const std::string name = customerLower(c.firstName.value_or("") + " " + c.lastName.value_or(""));
  const auto has = [&](const std::optional<std::string>& field) {
    return field && customerLower(*field).find(needle) != std::string::npos;
  };
  return name.find(needle) != std::string::npos || has(c.phone) || has(c.email);
}

// The segments overlap, so one customer can be both guest and new. An unknown segment name filters
// nothing out. A customer without orders does not count as lapsed, however old the record is.
bool inSegment(const Customer& c, const std::string& segment, std::int64_t nowMs) {
  if (segment.empty()) return true;
  if (segment == "guest") return c.guest;
  if (segment == "new") return nowMs - c.createdAtMs <= 30 * kDayMs;
  if (segment == "repeat") return c.orders >= 2;
  if (segment == "lapsed") return c.lastOrderMs && nowMs - *c.lastOrderMs > 10 * kDayMs;
  return true;
}

// Selects and sorts for both the list and the export. The result points into the given vector,
// which therefore has to outlive it and must not grow meanwhile.
std::vector<const Customer*> filtered(const std::vector<Customer>& all, const std::map<std::string, std::string>& p,
                                      std::int64_t nowMs) {
  const auto value = [&](const char* key) {
    const auto it = p.find(key);
    return it == p.end() ? std::string() : it->second;
  };
  std::vector<const Customer*> rows;
  for (const Customer& c : all) {
    if (matches(c, value("q")) && inSegment(c, value("segment"), nowMs)) rows.push_back(&c);
  }
  const std::string by = value("sortBy").empty() ? "lastOrderAt" : value("sortBy");
  // Every order is descending, and an unknown sortBy falls back to the last order. The stable sort
  // leaves ties, such as the many customers with zero orders, in their stored order, so rows do
  // not shift between one page request and the next.
  std::stable_sort(rows.begin(), rows.end(), [&](const Customer* a, const Customer* b) {
    if (by == "createdAt") return a->createdAtMs > b->createdAtMs;
    if (by == "totalSpent") return a->spent > b->spent;
    if (by == "ordersCount") return a->orders > b->orders;
    // Customers who never ordered come last.
    return a->lastOrderMs.value_or(-1) > b->lastOrderMs.value_or(-1);
  });
  return rows;
}

// Quotes a cell when it holds a comma, a quote or a line feed, and doubles the quotes inside: 5"
// pipe becomes "5"" pipe".
std::string customerCsvCell(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

Json messageJson(const std::string& id, const char* channel, const char* direction, const char* kind,
                 const char* status, std::int64_t atMs, Json extra = Json::object()) {
  Json out{{"id", id},          {"channel", channel},      {"direction", direction},
           {"kind", kind},      {"images", Json::array()}, {"status", status},
           {"at", isoAt(atMs)}, {"canResend", false}};
  // Extras are written last and replace a default of the same key; msg-8 puts its photo in place
  // of the empty images list this way.
  for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
  return out;
}

// Two pages for the first customer over every channel, a bounced e-mail and a failed SMS.
std::vector<Json> firstHistory(std::int64_t nowMs, const std::string& orderId) {
  const std::int64_t h = 3600 * 1000;
  // Position decides the page, not the time: the history route serves the first six entries, then
  // the rest. Moving or adding an entry shifts that split.
  return {
      messageJson("msg-1", "MESSENGER", "INBOUND", "CONVERSATION", "RECEIVED", nowMs - 2 * h,
                  {{"text", "আমার অর্ডারটা কবে পৌঁছাবে?"}, {"threadId", "thr-1"}}),
      messageJson("msg-2", "MESSENGER", "OUTBOUND", "DIRECT", "READ", nowMs - 1 * h - 30 * 60 * 1000,
                  {{"text", "Your parcel is with the courier and should reach you tomorrow."}, {"threadId", "thr-1"}}),
      messageJson("msg-3", "SMS", "OUTBOUND", "AUTOMATIC", "DELIVERED", nowMs - 26 * h,
                  {{"label", "Order shipped"},
                   {"text", "Corner Store: your order #10478 is on its way with Pathao."},
                   {"orderId", orderId}}),
      messageJson("msg-4", "EMAIL", "OUTBOUND", "AUTOMATIC", "BOUNCED", nowMs - 27 * h,
                  {{"label", "Order confirmed"}, {"subject", "We have your order #10478"}, {"orderId", orderId}}),
      messageJson("msg-5", "SMS", "OUTBOUND", "DIRECT", "FAILED", nowMs - 50 * h,
                  {{"text", "Eid offer: 10% off everything this week."}, {"error", "The number could not be reached"}}),
      messageJson("msg-6", "EMAIL", "INBOUND", "CONVERSATION", "RECEIVED", nowMs - 75 * h,
                  {{"subject", "Size exchange"}, {"text", "Can I exchange the M for an L?"}}),
      messageJson("msg-7", "EMAIL", "OUTBOUND", "AUTOMATIC", "OPENED", nowMs - 8 * 24 * h,
                  {{"label", "Receipt"},
                   {"subject", "Your receipt from Corner Store"},
                   {"openedAt", isoAt(nowMs - 8 * 24 * h + h)}}),
      messageJson("msg-8", "MESSENGER", "INBOUND", "CONVERSATION", "RECEIVED", nowMs - 9 * 24 * h,
                  {{"images", Json::array({"https://demo.ivrelt.test/photos/shirt.jpg"})}, {"threadId", "thr-0"}}),
      messageJson("msg-9", "SMS", "OUTBOUND", "AUTOMATIC", "DELIVERED", nowMs - 12 * 24 * h,
                  {{"label", "Welcome"}, {"text", "Welcome to Corner Store! Show this SMS for 5% off."}}),
  };
}

}  // namespace demo_customers

void scriptCustomers(test::FakeService& service, std::shared_ptr<DemoOrderStore> orders) {
  using namespace demo_customers;
  // Taken once and captured by the handlers, so ages and segments stay the same for as long as the
  // service runs.
  const std::int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
  // Shared ownership keeps the customers alive in the handlers after this function returns.
  // Nothing is added once the routes are registered.
  auto all = std::make_shared<std::vector<Customer>>();
  std::string firstOrderId;
  {
    // Held through both the reassignment and the tally, so the counts match the orders as they
    // were just changed.
    std::lock_guard lock(orders->mutex);
    // The eleven oldest orders go to one customer, so that her orders fill one page and one more.
    const std::size_t n = orders->orders.size();
    // With 40 orders this covers indexes 29 to 39. The check on n keeps the unsigned subtraction
    // from wrapping; a store with fewer than eleven orders hands over all of them. It has to run
    // before the tally, or these orders would be counted for their former customers.
    for (std::size_t i = n >= 11 ? n - 11 : 0; i < n; ++i) {
      orders->orders[i].customerId = "cus-17";
      orders->orders[i].customerName = "Jannatul Ferdous";
      orders->orders[i].phone = "+880-1999-111222";
    }
    // Keyed by id as text, so "cus-17" comes before "cus-2". That order sets k below, and with it
    // the city, source and e-mail a customer gets.
    std::map<std::string, Customer> known;
    for (const DemoOrder& o : orders->orders) {
      Customer& c = known[o.customerId];
      // An empty id shows that operator[] has just created the entry; name and phone are taken
      // from the first order seen.
      if (c.id.empty()) {
        c.id = o.customerId;
        const QStringList name = QString::fromStdString(o.customerName).split(QLatin1Char(' '));
        c.firstName = name.value(0).toStdString();
        // What follows the first word becomes the last name; a one-word name leaves it unset.
        if (name.size() > 1) c.lastName = name.mid(1).join(QLatin1Char(' ')).toStdString();
        c.phone = o.phone;
      }
      ++c.orders;
      c.spent += o.grandTotal();
      c.lastOrderMs = std::max(c.lastOrderMs.value_or(0), o.placedAtMs);
      // Zero stands for "not set yet"; afterwards the earliest order date is kept.
      c.createdAtMs = c.createdAtMs == 0 ? o.placedAtMs : std::min(c.createdAtMs, o.placedAtMs);
      // Lets the shipping messages in the history link to a real order of this customer; it stays
      // empty if there is none.
      if (o.customerId == "cus-1" && firstOrderId.empty()) firstOrderId = o.id;
    }
    const char* cities[] = {"Dhaka", "চট্টগ্রাম", "Sylhet", "Khulna", "রাজশাহী", "Cumilla"};
    const char* sources[] = {"WEB", "MANUAL", "FACEBOOK", "tiktok_ads", "GOOGLE", "direct"};
    int k = 0;
    for (auto& [id, c] : known) {
      // Moves the record 40 days or more before the first order (61 days for k = 3), so customers
      // with past orders stay out of the 30-day "new" segment.
      c.createdAtMs -= static_cast<std::int64_t>(40 + 7 * k) * kDayMs;
      c.city = cities[k % 6];
      c.source = sources[k % 6];
      if (k % 4 == 1) c.email = "customer" + std::to_string(k + 1) + "@mail.test";
      all->push_back(c);
      ++k;
    }
  }
  // Customers without online orders: new ones, guests from the counter, some known only by a
  // phone or an e-mail, one by nothing at all.
  const char* firsts[] = {"Shakil", "তাসলিমা", "Mitu",   "রফিক",  "Parvez", "সুমাইয়া", "Lamia",  "হাবিব",
                          "Riyad",  "ফারজানা", "Sabbir", "নাজমা", "Tahmid", "মিজান",  "Ishrat", "রাশেদ"};
  const char* lasts[] = {"Ahmed", "বেগম", "Saha", "মিয়া", "Hossain", "আক্তার", "Karim", "খান"};
  for (int i = 0; i < 64; ++i) {
    Customer c;
    c.id = "cus-" + std::to_string(100 + i);
    // Ages spread from one day to over six months: i = 5 gives 26 days and 5 hours, still "new",
    // and i = 6 gives 31 days and 6 hours, no longer so.
    c.createdAtMs = nowMs - static_cast<std::int64_t>(1 + (i * 5) % 200) * kDayMs - i * 3600 * 1000LL;
    c.guest = i % 5 == 0;
    // Out of each sixteen, one has just a phone, one just an e-mail, one neither, and the other
    // thirteen have a name and phone.
    const int shape = i % 16;
    if (shape == 3) {
      c.phone = "+880 13" + std::to_string(10000000 + i * 7919);
    } else if (shape == 7) {
      c.email = "shopper" + std::to_string(i) + "@mail.test";
    } else if (shape == 11) {
      // Nothing known but the visit.
    } else {
      c.firstName = firsts[i % 16];
      if (i % 3 != 0) c.lastName = lasts[i % 8];
      // The large bases keep the digit count fixed while the forms differ: i = 2 gives
      // "01711002474", i = 1 gives "+880-18-1000331".
      c.phone =
          i % 2 == 0 ? "017" + std::to_string(11000000 + i * 1237) : "+880-18-" + std::to_string(1000000 + i * 331);
      if (i % 6 == 1) c.email = customerLower(std::string(firsts[i % 16])) + std::to_string(i) + "@mail.test";
    }
    if (i % 4 == 0) c.city = i % 8 == 0 ? "Dhaka" : "নারায়ণগঞ্জ";
    c.source = i % 3 == 0
                   ? std::optional<std::string>("WEB")
                   : (i % 3 == 1 ? std::optional<std::string>("MANUAL") : std::optional<std::string>("instagram"));
    all->push_back(c);
  }

  service.on("GET", "/api/v1/app/customers", [all, nowMs](const FakeRequest& r) {
    const std::map<std::string, std::string> p = paramsIn(r);
    const std::vector<const Customer*> rows = filtered(*all, p, nowMs);
    // atoi yields 0 for text that is no number, and max lifts that to 1, so the page division
    // below cannot divide by zero.
    const int limit = std::max(1, p.count("limit") ? std::atoi(p.at("limit").c_str()) : 40);
    const int page = std::max(1, p.count("page") ? std::atoi(p.at("page").c_str()) : 1);
    Json data = Json::array();
    // Page 2 with a limit of 40 covers rows 40 to 79. A page past the end gives an empty list with
    // the totals intact.
    for (std::size_t i = static_cast<std::size_t>((page - 1) * limit);
         i < rows.size() && i < static_cast<std::size_t>(page * limit); ++i) {
      data.push_back(customerJson(*rows[i]));
    }
    const int total = static_cast<int>(rows.size());
    // Rounds up: 85 rows at 40 a page make (85 + 39) / 40 = 3. An empty result still counts as one
    // page.
    const int pages = std::max(1, (total + limit - 1) / limit);
    return FakeAnswer::json({{"data", data},
                             {"meta",
                              {{"page", page},
                               {"limit", limit},
                               {"total", total},
                               {"totalPages", pages},
                               {"hasNextPage", page < pages},
                               {"hasPreviousPage", page > 1}}}});
  });
  // Dates in the request are echoed back; the figures do not depend on them. New and active look
  // at the 30 days before setup, the others at the whole record.
  service.on("GET", "/api/v1/app/customers/stats", [all, nowMs](const FakeRequest& r) {
    const std::map<std::string, std::string> p = paramsIn(r);
    int fresh = 0;
    int active = 0;
    int returning = 0;
    int buyers = 0;
    Paisa spent = 0;
    for (const Customer& c : *all) {
      if (nowMs - c.createdAtMs <= 30 * kDayMs) ++fresh;
      if (c.lastOrderMs && nowMs - *c.lastOrderMs <= 30 * kDayMs) ++active;
      if (c.orders >= 2) ++returning;
      if (c.orders > 0) ++buyers;
      spent += c.spent;
    }
    // Returning customers are a subset of buyers, so the rate stays between 0 and 1: 3 of 12 gives
    // 0.25. Without buyers, rate and average are zero instead of a division by zero.
    return FakeAnswer::json({{"from", p.count("from") ? p.at("from") : isoAt(nowMs - 30 * kDayMs)},
                             {"to", p.count("to") ? p.at("to") : isoAt(nowMs)},
                             {"newCustomers", fresh},
                             {"active", active},
                             {"returning", returning},
                             {"repeatRate", buyers > 0 ? static_cast<double>(returning) / buyers : 0.0},
                             {"totalSpent", moneyText(spent)},
                             {"averageSpend", moneyText(buyers > 0 ? spent / buyers : 0)},
                             {"currency", "BDT"},
                             {"series", Json::array()}});
  });
  service.on("GET", "/api/v1/app/exports/customers", [all, nowMs](const FakeRequest& r) {
    std::string csv = "id,name,phone,email,orders,spent\n";
    const std::vector<const Customer*> rows = filtered(*all, paramsIn(r), nowMs);
    // The export stops at 20 rows, taken after filtering and sorting.
    for (std::size_t i = 0; i < rows.size() && i < 20; ++i) {
      const Customer& c = *rows[i];
      const std::string name = c.firstName.value_or("") + (c.lastName ? " " + *c.lastName : "");
      csv += customerCsvCell(c.id) + ',' + customerCsvCell(name) + ',' + customerCsvCell(c.phone.value_or("")) + ',' +
             customerCsvCell(c.email.value_or("")) + ',' + std::to_string(c.orders) + ',' + moneyText(c.spent) + '\n';
    }
    return FakeAnswer::text(csv, 200, "text/csv; charset=utf-8");
  });
  auto history = std::make_shared<std::vector<Json>>(firstHistory(nowMs, firstOrderId));
  for (const Customer& c : *all) {
    service.on("GET", "/api/v1/app/customers/" + c.id, FakeAnswer::json(customerJson(c)));
    const std::string path = "/api/v1/app/customers/" + c.id + "/messages";
    if (c.id == "cus-1") {
      // Six now, the older three behind the cursor.
      service.on("GET", path, [history](const FakeRequest& r) {
        // The presence of "before" is enough to get the older part; its value is not compared.
        const bool older = paramsIn(r).count("before") > 0;
        Json data = Json::array();
        // Indexes 0 to 5 first, then 6 to the end. The first branch does not check the size, so
        // the history must keep at least six entries. Leaving nextBefore out of the second answer
        // ends the paging.
        for (std::size_t i = older ? 6 : 0; i < (older ? history->size() : 6); ++i) data.push_back((*history)[i]);
        Json out{{"data", data}};
        if (!older) out["nextBefore"] = "cursor-msg-6";
        return FakeAnswer::json(out);
      });
    } else if (c.id == "cus-17") {
      service.on(
          "GET", path,
          FakeAnswer::json(
              {{"data", Json::array({messageJson(
                            "msg-17-1", "SMS", "OUTBOUND", "AUTOMATIC", "DELIVERED", nowMs - 3 * kDayMs,
                            {{"label", "Order delivered"}, {"text", "Corner Store: delivered. Thank you!"}})})}}));
    } else {
      service.on("GET", path, FakeAnswer::json({{"data", Json::array()}}));
    }
  }
}

}  // namespace ivrelt::demo
