/*
 * Builds the demo shop's orders and unfinished checkouts from a seed, and answers the list,
 * counts, export, bulk and checkout endpoints from them. makeOrderStore fills a store;
 * scriptOrders then registers handlers that share it and take its mutex before touching orders or
 * checkouts. A list request goes through paramsOf, matches, sorted and orderRowJson, and the
 * export uses the same filter. A request for another shop gets no rows from the reads here and a
 * 403 from the writes. The store must be filled before scriptOrders runs, because the discard
 * routes are made from the checkouts it holds then.
 */
#include "demo_orders.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <random>

#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

struct Person {
  const char* name;
  const char* phone;
};

// An entry's position gives the customer id (index 0 is "cus-1"), so reordering the list moves ids
// between people. Phones keep their different spellings and are searched as written: "01711234567"
// does not find "01711-234567".
const std::vector<Person> kPeople{
    {"রহিম উদ্দিন", "01711-234567"},   {"Farhana Akter", "+880 1812 345678"}, {"সাবরিনা ইসলাম", "01911223344"},
    {"Tanvir Hasan", "01555 667788"}, {"মাহমুদা খাতুন", "01678-901234"},       {"Arif Chowdhury", "01722334455"},
    {"নুসরাত জাহান", "01833445566"},   {"Sohel Rana", "01944556677"},         {"শারমিন সুলতানা", "01355667788"},
    {"Imran Kabir", "01466778899"},   {"জাকির হোসেন", "01577889900"},        {"Nadia Rahman", "01688990011"},
    {"মোস্তফা কামাল", "01799001122"},  {"Rupa Das", "01800112233"},           {"আয়েশা সিদ্দিকা", "01911334455"},
    {"Kamrul Islam", "01322446688"},
};

// Order matters: makeOrderStore draws the 40 newest orders from the first three entries, so those
// must stay the open statuses.
const std::vector<std::string> kStatuses{"PENDING",   "CONFIRMED", "PROCESSING",       "SHIPPED", "DELIVERED",
                                         "CANCELLED", "RETURNED",  "RETURN_REQUESTED", "REFUNDED"};
// shipmentFor picks a shipped order's parcel state by position, from indexes 1 to 3, so PICKED_UP,
// IN_TRANSIT and OUT_FOR_DELIVERY must keep their places.
const std::vector<std::string> kShipments{"BOOKED",    "PICKED_UP", "IN_TRANSIT", "OUT_FOR_DELIVERY",
                                          "DELIVERED", "RETURNED",  "CANCELLED",  "FAILED"};
const std::vector<std::string> kCouriers{"PATHAO", "REDX", "STEADFAST", "CARRYBEE", "PAPERFLY", "OWN_FLEET"};
const std::vector<std::string> kPlacedOn{"landing_page", "product_page", "checkout", "home", "other"};

// UTC text with milliseconds, the same format that msOf reads, so a placedAt value sent back as a
// "from" or "to" filter gives the same instant.
std::string isoOf(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Keeps payment plausible for the status: one delivered order in five is partly refunded on
// average, and a cancelled one is never paid. The number of draws depends on the status (REFUNDED
// takes none), so a change here shifts all the random values that follow for the same seed.
std::string paymentFor(const std::string& status, std::mt19937& rng) {
  if (status == "REFUNDED") return "REFUNDED";
  if (status == "DELIVERED") return rng() % 5 == 0 ? "PARTIALLY_REFUNDED" : "PAID";
  if (status == "CANCELLED") return rng() % 3 == 0 ? "FAILED" : "UNPAID";
  if (status == "PENDING") return rng() % 4 == 0 ? "PENDING" : "UNPAID";
  return rng() % 2 == 0 ? "PAID" : "UNPAID";
}

// The status is tested before rng() in each condition, so a draw is used only when the status
// matches. Nullopt means no parcel exists; the caller then picks no courier either.
std::optional<std::string> shipmentFor(const std::string& status, std::mt19937& rng) {
  if (status == "SHIPPED") return kShipments[1 + rng() % 3];
  if (status == "DELIVERED") return std::string("DELIVERED");
  if (status == "RETURNED") return std::string("RETURNED");
  if (status == "PROCESSING" && rng() % 2 == 0) return std::string("BOOKED");
  if (status == "CONFIRMED" && rng() % 6 == 0) return std::string("FAILED");
  if (status == "CANCELLED" && rng() % 5 == 0) return std::string("CANCELLED");
  return std::nullopt;
}

std::map<std::string, std::string> paramsOf(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
    // Assignment lets the last value win when a key is repeated in the query.
    out[key.toStdString()] = value.toStdString();
  }
  return out;
}

std::optional<std::string> at(const std::map<std::string, std::string>& params, const char* key) {
  const auto it = params.find(key);
  if (it == params.end()) return std::nullopt;
  return it->second;
}

std::int64_t msOf(const std::string& iso) {
  return QDateTime::fromString(QString::fromStdString(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Goes through QString because the names are UTF-8 and the case-insensitive comparison has to work
// on characters, not bytes.
bool contains(const std::string& haystack, const std::string& needle) {
  return QString::fromStdString(haystack).contains(QString::fromStdString(needle), Qt::CaseInsensitive);
}

// The list filters as the service applies them.
bool matches(const DemoOrder& o, const std::map<std::string, std::string>& p) {
  // An absent parameter filters nothing, while a present one must match exactly. An empty
  // "status=" therefore matches no seeded order; only "q" treats empty text as no filter.
  if (auto v = at(p, "status"); v && o.status != *v) return false;
  if (auto v = at(p, "paymentStatus"); v && o.paymentStatus != *v) return false;
  if (auto v = at(p, "fraudClassification"); v && o.fraudClass != *v) return false;
  // The three flags filter only on the exact text "true". Any other value, "false" included,
  // leaves all orders in rather than selecting the unflagged ones.
  if (at(p, "flagged") == "true" && !o.flagged) return false;
  if (at(p, "held") == "true" && !o.held) return false;
  if (at(p, "duplicate") == "true" && !o.duplicateOf) return false;
  // An order without a parcel holds an empty optional, which is unequal to any text, so it drops
  // out as soon as this filter is given. The fraud filter above treats unclassified orders the
  // same way.
  if (auto v = at(p, "shipmentStatus"); v && o.shipmentStatus != *v) return false;
  if (auto v = at(p, "customerId"); v && o.customerId != *v) return false;
  // Both ends of the period are inclusive: an order placed exactly at "from" or "to" stays.
  if (auto v = at(p, "from"); v && o.placedAtMs < msOf(*v)) return false;
  if (auto v = at(p, "to"); v && o.placedAtMs > msOf(*v)) return false;
  if (auto v = at(p, "q"); v && !v->empty()) {
    if (!contains(o.orderNumber, *v) && !contains(o.customerName, *v) && !contains(o.phone, *v)) return false;
  }
  return true;
}

// Sorts pointers into the store's vector, so the caller must keep the lock until the rows are
// turned into JSON. An unknown sortBy falls back to the placing time, and any sortOrder but "asc"
// means descending.
std::vector<const DemoOrder*> sorted(std::vector<const DemoOrder*> rows, const std::map<std::string, std::string>& p) {
  const std::string by = at(p, "sortBy").value_or("placedAt");
  const bool asc = at(p, "sortOrder") == "asc";
  // A stable sort keeps orders with equal totals in store order, so they do not change places
  // between one page request and the next.
  std::stable_sort(rows.begin(), rows.end(), [&](const DemoOrder* a, const DemoOrder* b) {
    if (by == "grandTotal") return asc ? a->grandTotal() < b->grandTotal() : a->grandTotal() > b->grandTotal();
    // Compares as text, which agrees with numeric order as long as the numbers have the same count
    // of digits.
    if (by == "orderNumber") return asc ? a->orderNumber < b->orderNumber : a->orderNumber > b->orderNumber;
    return asc ? a->placedAtMs < b->placedAtMs : a->placedAtMs > b->placedAtMs;
  });
  return rows;
}

Json meta(std::int64_t page, std::int64_t limit, std::int64_t total) {
  // Rounds up: 45 rows at 30 a page give (45 + 29) / 30 = 2 pages. No rows give 0 pages, and then
  // there is no next page either.
  const std::int64_t pages = limit > 0 ? (total + limit - 1) / limit : 0;
  return {{"page", page},
          {"limit", limit},
          {"total", total},
          {"totalPages", pages},
          {"hasNextPage", page < pages},
          {"hasPreviousPage", page > 1}};
}

// Reads a paging value and raises it to at least 1, so "0" and "-3" both become 1 and the first
// index of a page cannot go negative. Text that stoll refuses, or a number too large for it, gives
// the fallback.
std::int64_t number(const std::map<std::string, std::string>& p, const char* key, std::int64_t fallback) {
  const std::optional<std::string> v = at(p, key);
  if (!v) return fallback;
  try {
    return std::max<std::int64_t>(1, std::stoll(*v));
  } catch (...) {
    return fallback;
  }
}

// Quotes a field only when it holds a comma, a quote or a line feed, and doubles the quotes
// inside: a "b" becomes "a ""b""".
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

Json ordersBody(const FakeRequest& request) {
  // With exceptions off, malformed JSON comes back as a discarded value. That and any other
  // non-object turn into {}, because value() in the bulk handlers throws on anything but an
  // object.
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

FakeAnswer ordersRefused(int status, const char* code, const char* message) {
  return FakeAnswer::json({{"code", code}, {"message", message}, {"statusCode", status}}, status);
}

// A request without the header is not ours. The tenant is read without the lock; makeOrderStore
// sets it before handing the store out.
bool ours(const DemoOrderStore& store, const FakeRequest& r) { return r.header("x-tenant-id") == store.tenant; }

Json checkoutJson(const DemoCheckout& c) {
  Json items = Json::array();
  // Goods only: an unfinished checkout has no shipping charge yet.
  Paisa subtotal = 0;
  for (const DemoOrderLine& line : c.lines) {
    items.push_back({{"name", line.name},
                     {"quantity", line.quantity},
                     {"unitPrice", moneyText(line.unitPrice)},
                     {"sku", line.sku}});
    subtotal += line.unitPrice * line.quantity;
  }
  return {{"id", c.id},
          {"contactName", c.contactName},
          {"phone", c.phone},
          {"items", items},
          {"subtotal", moneyText(subtotal)},
          {"currency", "BDT"},
          {"lastSeenAt", c.lastSeenAt},
          {"createdAt", c.createdAt}};
}

// Registers one route for one checkout. The handler keeps its own copy of the id and a share of
// the store, so both outlive this call.
void routeDiscard(test::FakeService& service, const std::shared_ptr<DemoOrderStore>& store, const std::string& id) {
  service.on("POST", "/api/v1/app/orders/incomplete/" + id + "/discard", [store, id](const FakeRequest& r) {
    if (!ours(*store, r)) return ordersRefused(403, "FORBIDDEN", "Not your shop.");
    std::lock_guard lock(store->mutex);
    auto& list = store->checkouts;
    // Searched again on each request, because an earlier discard may have removed the entry and
    // shifted the others. A second discard of the same checkout gets the 404.
    const auto it = std::find_if(list.begin(), list.end(), [&id](const DemoCheckout& c) { return c.id == id; });
    if (it == list.end()) return ordersRefused(404, "NOT_FOUND", "That checkout is gone.");
    list.erase(it);
    return FakeAnswer::json({{"message", "Discarded"}});
  });
}

}  // namespace

// Summed from the lines on each call, so there is no stored total that could fall out of step. Two
// units at 5000 paisa and 6000 shipping give 16000.
Paisa DemoOrder::grandTotal() const {
  Paisa total = shipping;
  for (const DemoOrderLine& line : lines) total += line.unitPrice * line.quantity;
  return total;
}

int DemoOrder::itemCount() const {
  int count = 0;
  for (const DemoOrderLine& line : lines) count += line.quantity;
  return count;
}

// The pointer leads into the orders vector, so it holds only while the lock is kept and nothing is
// added to or removed from that vector.
DemoOrder* DemoOrderStore::find(const std::string& id) {
  const auto it = std::find_if(orders.begin(), orders.end(), [&id](const DemoOrder& o) { return o.id == id; });
  return it == orders.end() ? nullptr : &*it;
}

// An order can be cancelled only before it ships; after that it goes back through RETURNED, then
// REFUNDED. CANCELLED, REFUNDED and unknown statuses are final and give an empty list.
std::vector<std::string> nextStatusesOf(const std::string& status) {
  if (status == "PENDING") return {"CONFIRMED", "CANCELLED"};
  if (status == "CONFIRMED") return {"PROCESSING", "CANCELLED"};
  if (status == "PROCESSING") return {"SHIPPED", "CANCELLED"};
  if (status == "SHIPPED") return {"DELIVERED", "RETURNED"};
  if (status == "DELIVERED") return {"RETURN_REQUESTED"};
  if (status == "RETURN_REQUESTED") return {"RETURNED"};
  if (status == "RETURNED") return {"REFUNDED"};
  return {};
}

// The same catalogue, tenant, time, seed and count give the same store: mt19937's sequence is
// fixed by the C++ standard, and its values are reduced with % rather than with a library
// distribution. Adding, removing or reordering a draw changes the data after it.
std::shared_ptr<DemoOrderStore> makeOrderStore(const DemoCatalogue& catalogue, const std::string& tenant,
                                               std::int64_t nowMs, std::uint32_t seed, int count) {
  auto store = std::make_shared<DemoOrderStore>();
  store->tenant = tenant;
  std::mt19937 rng(seed);
  std::int64_t placed = nowMs - 20 * 60 * 1000;
  for (int i = 0; i < count; ++i) {
    DemoOrder o;
    // Numbers fall as i grows, and so does the placing time, which keeps the vector newest first
    // as the store promises. With 320 orders they run from 10480 down to 10161.
    const int number = 10480 - i;
    o.id = "ord-" + std::to_string(number);
    o.orderNumber = std::to_string(number);
    // Newer orders are mostly still open; the older ones have run their course.
    o.status = i < 40 ? kStatuses[rng() % 3] : kStatuses[rng() % kStatuses.size()];
    o.paymentStatus = paymentFor(o.status, rng);
    // Out of twelve outcomes, one is FRAUD, two (1 and 2) are REVIEW, six (3 to 8) are REAL, and 9
    // to 11 leave the order unclassified.
    const unsigned risk = rng() % 12;
    if (risk == 0)
      o.fraudClass = "FRAUD";
    else if (risk < 3)
      o.fraudClass = "REVIEW";
    else if (risk < 9)
      o.fraudClass = "REAL";
    // Only a pending order under review is held; the bulk confirmation clears the mark when it
    // moves the order on.
    o.held = o.fraudClass == "REVIEW" && o.status == "PENDING";
    o.flagged = o.fraudClass == "FRAUD" || (o.fraudClass == "REVIEW" && rng() % 2 == 0);
    // Points one to three numbers higher, which means at a newer order. The first order has none
    // above it and is left out.
    if (i > 0 && rng() % 14 == 0) o.duplicateOf = std::to_string(number + 1 + static_cast<int>(rng() % 3));
    o.shipmentStatus = shipmentFor(o.status, rng);
    if (o.shipmentStatus) o.courier = kCouriers[rng() % kCouriers.size()];
    const std::size_t who = rng() % kPeople.size();
    o.customerId = "cus-" + std::to_string(who + 1);
    o.customerName = kPeople[who].name;
    o.phone = kPeople[who].phone;
    o.source = rng() % 5 == 0 ? "PHONE" : (rng() % 4 == 0 ? "FACEBOOK" : "WEB");
    o.placedOn = kPlacedOn[rng() % kPlacedOn.size()];
    // The third outcome, 2, leaves traffic unset, and the row then has no such key.
    if (const unsigned t = rng() % 3; t == 0)
      o.traffic = "paid";
    else if (t == 1)
      o.traffic = "organic";
    o.placedAtMs = placed;
    o.placedAt = isoOf(placed);
    // Steps back 20 to 259 minutes, never zero, so no two orders share a placing time.
    placed -= static_cast<std::int64_t>(20 + rng() % 240) * 60 * 1000;
    const int lines = 1 + static_cast<int>(rng() % 3);
    // An empty catalogue gives orders without lines, whose total is the shipping alone; the test
    // also keeps the % below from dividing by zero.
    for (int l = 0; l < lines && !catalogue.items.empty(); ++l) {
      const DemoItem& item = catalogue.items[rng() % catalogue.items.size()];
      DemoOrderLine line;
      line.itemId = o.id + "-" + std::to_string(l + 1);
      line.variantId = item.variantId;
      line.name = item.label ? item.name + " (" + *item.label + ")" : item.name;
      line.sku = item.sku;
      line.unitPrice = item.price;
      line.quantity = 1 + static_cast<int>(rng() % 3);
      line.serialTracked = item.trackSerials;
      o.lines.push_back(std::move(line));
    }
    o.shipping = rng() % 2 == 0 ? 6000 : 12000;
    store->orders.push_back(std::move(o));
  }
  for (int i = 0; i < 45; ++i) {
    DemoCheckout c;
    c.id = "chk-" + std::to_string(900 + i);
    // No random draws here. 7 has no common factor with the 16 people, so the steps 0, 7, 14, 5
    // and so on reach everyone before a name comes again.
    const Person& p = kPeople[(i * 7) % kPeople.size()];
    c.contactName = p.name;
    c.phone = p.phone;
    const DemoItem& item = catalogue.items[(i * 13) % catalogue.items.size()];
    // Filled by position, so the field order of DemoOrderLine matters. serialTracked is not given
    // and stays false.
    c.lines.push_back({c.id + "-1", item.variantId, item.name, item.sku, item.price, 1 + i % 2});
    // The first checkout was last seen 5 minutes before nowMs and each later one 95 minutes
    // earlier still, so this list is newest first too.
    const std::int64_t seen = nowMs - static_cast<std::int64_t>(i) * 95 * 60 * 1000 - 5 * 60 * 1000;
    c.lastSeenAt = isoOf(seen);
    c.createdAt = isoOf(seen - 8 * 60 * 1000);
    store->checkouts.push_back(std::move(c));
  }
  return store;
}

// Optional values are left out when unset, not sent as null. Held and flagged are not in the row
// at all; a client sees them only through the list filters and the held count.
Json orderRowJson(const DemoOrder& o) {
  Json next = Json::array();
  for (const std::string& s : nextStatusesOf(o.status)) next.push_back(s);
  Json row{{"id", o.id},
           {"orderNumber", o.orderNumber},
           {"grandTotal", moneyText(o.grandTotal())},
           {"currency", "BDT"},
           {"status", o.status},
           {"paymentStatus", o.paymentStatus},
           {"itemCount", o.itemCount()},
           {"placedAt", o.placedAt},
           {"source", o.source},
           {"nextStatuses", next},
           {"customerName", o.customerName},
           {"placedOn", o.placedOn}};
  if (o.fraudClass) row["fraudClassification"] = *o.fraudClass;
  if (o.shipmentStatus) row["shipmentStatus"] = *o.shipmentStatus;
  if (o.courier) row["courier"] = *o.courier;
  if (o.traffic) row["traffic"] = *o.traffic;
  if (o.duplicateOf) row["duplicateOfNumber"] = *o.duplicateOf;
  return row;
}

void scriptOrders(test::FakeService& service, std::shared_ptr<DemoOrderStore> store) {
  service.on("GET", "/api/v1/app/orders", [store](const FakeRequest& r) {
    // Reads answer another shop with an empty page rather than a refusal.
    if (!ours(*store, r)) return FakeAnswer::json({{"data", Json::array()}, {"meta", meta(1, 20, 0)}});
    const auto p = paramsOf(r);
    const std::int64_t page = number(p, "page", 1);
    const std::int64_t limit = number(p, "limit", 20);
    // Held until the answer is built, since rows points into the store's orders.
    std::lock_guard lock(store->mutex);
    std::vector<const DemoOrder*> rows;
    for (const DemoOrder& o : store->orders) {
      if (matches(o, p)) rows.push_back(&o);
    }
    rows = sorted(std::move(rows), p);
    Json data = Json::array();
    // Page 2 at 20 a page covers indexes 20 to 39. A page past the end gives no rows but still the
    // true total.
    for (std::size_t i = static_cast<std::size_t>((page - 1) * limit);
         i < rows.size() && i < static_cast<std::size_t>(page * limit); ++i) {
      data.push_back(orderRowJson(*rows[i]));
    }
    return FakeAnswer::json({{"data", data}, {"meta", meta(page, limit, static_cast<std::int64_t>(rows.size()))}});
  });

  service.on("GET", "/api/v1/app/orders/counts", [store](const FakeRequest& r) {
    std::map<std::string, int> byStatus;
    int held = 0;
    if (ours(*store, r)) {
      std::lock_guard lock(store->mutex);
      for (const DemoOrder& o : store->orders) {
        // A status that no order has is missing from the answer, not listed with 0.
        ++byStatus[o.status];
        if (o.held) ++held;
      }
    }
    Json list = Json::array();
    for (const auto& [status, n] : byStatus) list.push_back({{"status", status}, {"count", n}});
    return FakeAnswer::json({{"byStatus", list}, {"held", held}});
  });

  // Applies the list's filters but neither its paging nor its sorting: all matching orders come
  // out in store order. With none, the header line is still sent.
  service.on("GET", "/api/v1/app/exports/orders", [store](const FakeRequest& r) {
    const auto p = paramsOf(r);
    std::string csv = "Order,Placed,Customer,Phone,Status,Payment,Total\n";
    if (ours(*store, r)) {
      std::lock_guard lock(store->mutex);
      for (const DemoOrder& o : store->orders) {
        if (!matches(o, p)) continue;
        csv += csvField(o.orderNumber) + ',' + o.placedAt + ',' + csvField(o.customerName) + ',' + csvField(o.phone) +
               ',' + o.status + ',' + o.paymentStatus + ',' + moneyText(o.grandTotal()) + '\n';
      }
    }
    return FakeAnswer::text(csv, 200, "text/csv; charset=utf-8");
  });

  service.on("POST", "/api/v1/app/orders/bulk/status", [store](const FakeRequest& r) {
    if (!ours(*store, r)) return ordersRefused(403, "FORBIDDEN", "Not your shop.");
    const Json body = ordersBody(r);
    int updated = 0;
    int skipped = 0;
    Json failed = Json::array();
    // One lock over the whole batch, so no list request sees it half done.
    std::lock_guard lock(store->mutex);
    for (const Json& id : body.value("ids", Json::array())) {
      // An entry that is not text is passed over and appears in none of the three results.
      if (!id.is_string()) continue;
      auto it = std::find_if(store->orders.begin(), store->orders.end(),
                             [&id](const DemoOrder& o) { return o.id == id.get<std::string>(); });
      if (it == store->orders.end()) {
        failed.push_back({{"id", id}, {"reason", "Order not found"}});
      } else if (it->status == "CONFIRMED") {
        ++skipped;
      } else if (it->status != "PENDING") {
        failed.push_back({{"id", id}, {"reason", "Only pending orders can be confirmed"}});
      } else {
        it->status = "CONFIRMED";
        it->held = false;
        ++updated;
      }
    }
    return FakeAnswer::json({{"updated", updated}, {"skipped", skipped}, {"failed", failed}});
  });

  service.on("POST", "/api/v1/app/orders/bulk/courier", [store](const FakeRequest& r) {
    if (!ours(*store, r)) return ordersRefused(403, "FORBIDDEN", "Not your shop.");
    const Json body = ordersBody(r);
    int queued = 0;
    Json skipped = Json::array();
    std::lock_guard lock(store->mutex);
    for (const Json& id : body.value("ids", Json::array())) {
      if (!id.is_string()) continue;
      auto it = std::find_if(store->orders.begin(), store->orders.end(),
                             [&id](const DemoOrder& o) { return o.id == id.get<std::string>(); });
      if (it == store->orders.end()) {
        skipped.push_back({{"id", id}, {"reason", "Order not found"}});
      } else if (it->status != "CONFIRMED" && it->status != "PROCESSING") {
        skipped.push_back({{"id", id}, {"reason", "Confirm the order before booking a courier"}});
      } else if (it->shipmentStatus && it->shipmentStatus != "FAILED" && it->shipmentStatus != "CANCELLED") {
        skipped.push_back({{"id", id}, {"reason", "A parcel is already booked"}});
      } else {
        it->shipmentStatus = "BOOKED";
        it->courier = "PATHAO";
        ++queued;
      }
    }
    return FakeAnswer::json({{"queued", queued}, {"skipped", skipped}});
  });

  service.on("GET", "/api/v1/app/orders/incomplete", [store](const FakeRequest& r) {
    const auto p = paramsOf(r);
    const std::int64_t limit = number(p, "limit", 30);
    Json data = Json::array();
    std::int64_t total = 0;
    if (ours(*store, r)) {
      std::lock_guard lock(store->mutex);
      const std::string q = at(p, "q").value_or("");
      for (const DemoCheckout& c : store->checkouts) {
        if (!q.empty() && !contains(c.contactName, q) && !contains(c.phone, q)) continue;
        // Rows stop at the limit while the count goes on, so total is the number of matches: 45
        // matches at limit 30 send 30 rows with total 45.
        if (total < limit) data.push_back(checkoutJson(c));
        ++total;
      }
    }
    return FakeAnswer::json({{"data", data}, {"meta", meta(1, limit, total)}});
  });

  // The ids are copied under the lock and the routes registered after it is released. Only
  // checkouts present now get a discard route.
  std::vector<std::string> ids;
  {
    std::lock_guard lock(store->mutex);
    for (const DemoCheckout& c : store->checkouts) ids.push_back(c.id);
  }
  for (const std::string& id : ids) routeDiscard(service, store, id);
}

}  // namespace ivrelt::demo
