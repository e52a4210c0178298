/*
 * Plays a shop's purchase orders from memory: listing, writing, placing, cancelling, receiving,
 * returning goods and reviewing prices. scriptPurchases seeds one PurchaseBook and registers
 * handlers that share it and lock its mutex before touching it. Orders are kept as the JSON that
 * is sent out, so a handler changes the stored object and answers with it. An order goes from
 * DRAFT to ORDERED, then through PARTIAL or straight to RECEIVED, and can be cancelled only before
 * goods arrive. Creating, receiving and returning pass through once, which replays the first
 * answer to a repeated key.
 */
#include "demo_purchases.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "demo_shop.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

constexpr char kPurchasesPath[] = "/api/v1/app/pos/purchases";

// Amounts are stored and sent as text with two decimals. The value is rounded to whole hundredths
// first: 0.125 becomes 12.5, then 13, and is written 0.13.
std::string poMoney(double value) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", std::round(value * 100.0) / 100.0);
  return out;
}

// Reads back what poMoney wrote as well as plain numbers from a request. Null, other types and
// text that does not start with a number count as 0.
double poNumber(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return std::atof(value.get<std::string>().c_str());
  return 0;
}

std::string poIso(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

Json poRef(const std::string& id, const std::string& name) { return Json{{"id", id}, {"name", name}}; }

// The status goes both into the body and onto the HTTP answer, so the two agree.
FakeAnswer poRefused(int status, const std::string& code, const std::string& message) {
  return FakeAnswer::json(Json{{"statusCode", status}, {"code", code}, {"message", message}}, status);
}

// Broken JSON reads as an empty object, so the handlers treat it as a request with no fields
// instead of failing on it.
Json poBody(const FakeRequest& r) {
  Json body = Json::parse(r.body, nullptr, false);
  return body.is_discarded() ? Json::object() : body;
}

struct Item {
  std::string name;
  std::string sku;
  double cost;
  bool serials;
  std::string variant;
};

// The position in this list is the number in demo-var-N and demo-prod-N, and the seeds name their
// items by it. Reordering the list would therefore change what the seeded orders contain; new
// items belong at the end.
const std::vector<Item>& poItems() {
  static const std::vector<Item> items{
      {"Tea 500g", "TEA-500", 125.00, false, ""},           {"Basmati rice 5kg", "RICE-5", 640.00, false, ""},
      {"Soybean oil 2L", "OIL-2", 380.50, false, ""},       {"Phone X", "PX-128", 18500.00, true, "128 GB / Black"},
      {"Power bank 10000mAh", "PB-10K", 1150.00, true, ""}, {"Notebook A5", "NB-A5", 45.00, false, "Ruled"},
  };
  return items;
}

// The struct does no locking itself: whoever calls find or touches a field holds the mutex, except
// while seeding, before the book is shared. Orders 1 to 15 are seeded, so nextOrder starts at 16;
// the two have to change together.
struct PurchaseBook {
  std::mutex mutex;
  std::vector<Json> orders;                              // newest first
  std::map<std::string, std::vector<Json>> returns;      // by order id
  std::map<std::string, std::pair<Json, Json>> written;  // by key: the body and the answer
  int nextReturn = 1;
  int nextOrder = 16;

  // Null for an unknown id. The pointer goes into the vector, so it is no longer good once an
  // order has been inserted.
  Json* find(const std::string& id) {
    for (Json& o : orders)
      if (o["id"] == id) return &o;
    return nullptr;
  }
};

// Rebuilds the totals from the lines, so it has to run after each change to quantities, costs or
// the set of items. VAT and returns stay out of both sums, and itemCount counts lines, not units.
// Seeded order 4 is 30 x 125 + 12 x 380.50 + 100 x 45 = 12816.00 ordered, and 18, 12 and 40 units
// make 8616.00 received.
void poRecount(Json& order) {
  double ordered = 0;
  double received = 0;
  for (const Json& item : order["items"]) {
    ordered += poNumber(item["qtyOrdered"]) * poNumber(item["unitCost"]);
    received += poNumber(item["qtyReceived"]) * poNumber(item["unitCost"]);
  }
  order["orderedTotal"] = poMoney(ordered);
  order["receivedTotal"] = poMoney(received);
  order["itemCount"] = order["items"].size();
}

// One seeded order in short form. Supplier 1 is the first demo supplier and another number means
// the second; vat is what came with the goods received, and paid above 0 also creates a payment.
struct Seed {
  const char* status;
  int supplier;
  std::vector<std::pair<int, std::pair<int, int>>> lines;  // item, (ordered, received)
  double vat;
  double paid;
};

Json makeOrder(int n, const Seed& seed, std::int64_t now) {
  const std::int64_t day = 24LL * 3600 * 1000;
  // Orders lie two days apart and higher numbers are later: order 1 was written 28 days ago, order
  // 15 now. The other dates are offsets from this one.
  const std::int64_t written = now - (30 - 2 * n) * day;
  const std::string id = "demo-po-" + std::to_string(n);
  const std::string status = seed.status;
  Json order{{"id", id},
             {"number", "PO-" + std::string(4 - std::to_string(n).size(), '0') + std::to_string(n)},
             {"status", status},
             {"supplier", seed.supplier == 1 ? poRef("demo-sup-1", "Rahim Traders")
                                             : poRef("demo-sup-2", "Dhaka Electronics Wholesale")},
             {"locationId", "demo-loc-1"},
             {"paidTotal", poMoney(seed.paid)},
             {"returnedTotal", "0.00"},
             {"settledBefore", false},
             {"createdAt", poIso(written)},
             {"locationName", "Main shop"},
             {"payments", Json::array()},
             {"createdBy", poRef("demo-user", "Demo Owner")},
             {"receivedVat", poMoney(seed.vat)}};
  // A date that does not apply is left out, not set to null; rowOf passes that absence on to the
  // list.
  if (status != "DRAFT") order["orderedAt"] = poIso(written + 3600 * 1000);
  order["expectedAt"] = poIso(written + 5 * day);
  if (status == "RECEIVED") order["receivedAt"] = poIso(written + 4 * day);
  Json items = Json::array();
  int line = 0;
  for (const auto& [index, qty] : seed.lines) {
    const Item& item = poItems()[static_cast<std::size_t>(index)];
    Json out{{"id", id + "-it-" + std::to_string(++line)},
             {"variantId", "demo-var-" + std::to_string(index)},
             {"productId", "demo-prod-" + std::to_string(index)},
             {"name", item.name},
             {"sku", item.sku},
             {"qtyOrdered", qty.first},
             {"qtyReceived", qty.second},
             {"qtyReturned", 0},
             {"unitCost", poMoney(item.cost)},
             {"trackSerials", item.serials}};
    if (!item.variant.empty()) out["variantLabel"] = item.variant;
    items.push_back(out);
  }
  order["items"] = items;
  // A single payment for the whole sum, so that payments and paidTotal agree.
  if (seed.paid > 0) {
    order["payments"] = Json::array({Json{{"id", id + "-pay-1"},
                                          {"amount", poMoney(seed.paid)},
                                          {"method", n % 2 == 0 ? "BANK" : "CASH"},
                                          {"by", poRef("demo-user", "Demo Owner")},
                                          {"createdAt", poIso(written + 4 * day + 3600 * 1000)},
                                          {"purchaseOrderId", id},
                                          {"purchaseOrderNumber", order["number"]}}});
  }
  // Needs the items in place, since the totals and the item count come from them.
  poRecount(order);
  return order;
}

// Cuts an order down to the fields of a list row, leaving out the items, payments and note. The
// contains test is needed because reading a missing key from a const object is undefined in the
// JSON library.
Json rowOf(const Json& order) {
  Json row = Json::object();
  for (const char* key :
       {"id", "number", "status", "supplier", "locationId", "orderedTotal", "receivedTotal", "paidTotal",
        "returnedTotal", "settledBefore", "itemCount", "createdAt", "expectedAt", "orderedAt", "receivedAt"}) {
    if (order.contains(key)) row[key] = order[key];
  }
  return row;
}

// When a key repeats, its last value wins.
std::map<std::string, std::string> poParams(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  const QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

// The book belongs to one shop. For another tenant the list comes back empty and a new order is
// refused.
bool cornerStore(const FakeRequest& r) { return r.header("x-tenant-id").value_or("") == kDemoShop; }

// The first write of a key is made; its repeat gets the first answer, another body a refusal.
template <class Make>
FakeAnswer once(PurchaseBook& book, const FakeRequest& r, Make make) {
  // The caller holds the book's mutex across the whole call, so two requests with the same key
  // cannot both find it unused. Without a key nothing is remembered and each request runs.
  const std::string key = r.header("idempotency-key").value_or("");
  const Json body = poBody(r);
  if (const auto it = book.written.find(key); !key.empty() && it != book.written.end()) {
    // The parsed bodies are compared, so a difference in spacing alone does not make another
    // request.
    if (it->second.first != body) {
      return poRefused(422, "IDEMPOTENCY_KEY_REUSED", "This key was used for another request.");
    }
    // The stored answer is replayed as it was then, even if the order has changed since.
    return FakeAnswer::json(it->second.second);
  }
  std::optional<Json> answer;
  FakeAnswer refusal = make(body, answer);
  // make reports success by filling answer. A refusal leaves it empty and is not stored, so the
  // same key can be sent again, even with a different body.
  if (!answer) return refusal;
  if (!key.empty()) book.written[key] = {body, *answer};
  return FakeAnswer::json(*answer);
}

FakeAnswer receive(PurchaseBook& book, Json& order, const Json& body, std::optional<Json>& answer) {
  const std::string status = order["status"].get<std::string>();
  if (status != "ORDERED" && status != "PARTIAL") {
    return poRefused(409, "PURCHASE_NOT_OPEN", "Only a placed order can be received.");
  }
  double arrived = 0;
  for (const Json& line : body.value("lines", Json::array())) {
    for (Json& item : order["items"]) {
      if (item["id"] != line.value("itemId", "")) continue;
      const int left = item["qtyOrdered"].get<int>() - item["qtyReceived"].get<int>();
      // Caps the delivery at what is still due and turns a negative quantity into 0. With 30
      // ordered and 18 received, a line for 20 takes in 12. This also keeps received from passing
      // ordered, so left never goes below 0, as clamp requires.
      const int q = std::clamp(line.value("quantity", 0), 0, left);
      // The serials are counted against the capped quantity: with 3 phones still due, a line for 5
      // needs exactly 3 serials.
      if (item["trackSerials"].get<bool>() && q > 0 &&
          static_cast<int>(line.value("serials", Json::array()).size()) != q) {
        return poRefused(422, "SERIALS_MISMATCH",
                         "Give one serial number for each unit of " + item["name"].get<std::string>() + ".");
      }
      item["qtyReceived"] = item["qtyReceived"].get<int>() + q;
      arrived += q;
    }
  }
  // Reached with 0 when the lines are missing, name no item of this order, or have nothing left to
  // take in.
  if (arrived <= 0) return poRefused(422, "NOTHING_RECEIVED", "Nothing arrived on this delivery.");
  // Adds to the VAT of earlier deliveries. giveBack later shares this running sum out over the
  // returned goods.
  order["receivedVat"] = poMoney(poNumber(order["receivedVat"]) + poNumber(body.value("vatAmount", Json(0))));
  bool all = true;
  // The order closes only when each line is complete, and receivedAt is set at that moment, not on
  // a partial delivery.
  for (const Json& item : order["items"]) all = all && item["qtyReceived"] >= item["qtyOrdered"];
  order["status"] = all ? "RECEIVED" : "PARTIAL";
  if (all) order["receivedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  poRecount(order);
  (void)book;
  // Marks success for once, which stores this copy under the request's key.
  answer = order;
  return FakeAnswer::json(order);
}

FakeAnswer giveBack(PurchaseBook& book, Json& order, const Json& body, std::optional<Json>& answer) {
  double value = 0;
  Json lines = Json::array();
  for (const Json& line : body.value("lines", Json::array())) {
    for (Json& item : order["items"]) {
      if (item["id"] != line.value("purchaseOrderItemId", "")) continue;
      // Only goods that came in and have not gone back yet can be returned, so repeated returns
      // cannot exceed the quantity received.
      const int left = item["qtyReceived"].get<int>() - item["qtyReturned"].get<int>();
      const int q = std::clamp(line.value("quantity", 0), 0, left);
      if (q == 0) continue;
      item["qtyReturned"] = item["qtyReturned"].get<int>() + q;
      value += q * poNumber(item["unitCost"]);
      lines.push_back(Json{{"variantId", item["variantId"]},
                           {"name", item["name"]},
                           {"sku", item["sku"]},
                           {"quantity", q},
                           {"unitCost", item["unitCost"]},
                           {"serials", line.value("serials", Json::array())},
                           {"purchaseOrderItemId", item["id"]}});
    }
  }
  // Comes before a return number is taken, so a refused return uses none up.
  if (lines.empty()) return poRefused(422, "NOTHING_RETURNED", "Nothing on this order can go back.");
  // The VAT goes back in the share the returned goods had of what was received.
  const double received = poNumber(order["receivedTotal"]);
  // Seeded order 2 received goods worth 42750 with 2400 VAT; sending back one phone at 18500 gives
  // 2400 x 18500 / 42750 = 1038.60. The received total is not lowered by returns, so later returns
  // are measured against the same base. The test avoids dividing by 0.
  const double vat = received > 0 ? poNumber(order["receivedVat"]) * value / received : 0;
  const int n = book.nextReturn++;
  Json record{{"id", "demo-ret-" + std::to_string(n)},
              {"number", "RT-" + std::string(4 - std::to_string(n).size(), '0') + std::to_string(n)},
              {"supplierId", order["supplier"]["id"]},
              {"value", poMoney(value)},
              {"vatAmount", poMoney(vat)},
              {"lines", lines},
              {"by", poRef("demo-user", "Demo Owner")},
              {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
              {"purchaseOrderId", order["id"]},
              {"purchaseOrderNumber", order["number"]}};
  book.returns[order["id"].get<std::string>()].push_back(record);
  // Holds the goods' value alone; the VAT is kept on the return record.
  order["returnedTotal"] = poMoney(poNumber(order["returnedTotal"]) + value);
  answer = record;
  return FakeAnswer::json(record);
}

// Every variant that came in, the first two priced below the aim at the new cost.
Json priceReview(const Json& order) {
  Json lines = Json::array();
  int n = 0;
  for (const Json& item : order["items"]) {
    if (item["qtyReceived"].get<int>() <= 0) continue;
    const double cost = poNumber(item["unitCost"]);
    // Lines with nothing received were skipped above and do not use up one of the two flags.
    const bool flagged = n++ < 2;
    // A cost of 125 flagged gives 137.5, rounded to 138, a margin of 13 / 138 = 9.4 percent.
    // Unflagged lines at 1.5 times the cost keep about 33 percent, above the target of 22.5.
    const double price = std::round(cost * (flagged ? 1.1 : 1.5));
    Json line{{"variantId", item["variantId"]},
              {"name", item["name"]},
              {"sku", item["sku"]},
              {"newLotCost", item["unitCost"]},
              {"price", poMoney(price)},
              {"suggestedPrice", poMoney(std::ceil(cost * 1.3 / 5.0) * 5.0)},
              {"needsReview", flagged},
              {"marginAtNewCost", std::round((price - cost) / price * 1000.0) / 10.0}};
    if (item.contains("variantLabel")) line["variantLabel"] = item["variantLabel"];
    lines.push_back(line);
  }
  return Json{{"targetMarginPct", 22.5}, {"priceRoundTo", 5}, {"lines", lines}};
}

// The routes are registered once, up to this number, so createOrder has to stop here: a later
// order would have no route. With 15 seeded orders this leaves room for 30 more.
constexpr int kLastEditorOrder = 45;

// The lines of an editor's body as the order's items; a variant the demo does not carry keeps
// its id under a plain name.
Json editorItems(const std::string& orderId, const Json& lines) {
  // The lines are numbered afresh from 1 and start with nothing received or returned. That loses
  // nothing, because the callers use this only for new orders and drafts.
  Json items = Json::array();
  int line = 0;
  for (const Json& in : lines) {
    const std::string variant = in.value("variantId", std::string());
    Json out{{"id", orderId + "-it-" + std::to_string(++line)},
             {"variantId", variant},
             {"productId", variant + "-p"},
             {"name", "Item"},
             {"sku", ""},
             {"qtyOrdered", in.value("quantity", 0)},
             {"qtyReceived", 0},
             {"qtyReturned", 0},
             {"unitCost", poMoney(poNumber(in.value("unitCost", Json(0))))},
             {"trackSerials", false}};
    // The variant's id is matched against the ids built from the positions in poItems. Without a
    // match the line keeps the plain values above and needs no serials on receipt.
    for (std::size_t i = 0; i < poItems().size(); ++i) {
      if (variant != "demo-var-" + std::to_string(i)) continue;
      const Item& item = poItems()[i];
      out["productId"] = "demo-prod-" + std::to_string(i);
      out["name"] = item.name;
      out["sku"] = item.sku;
      out["trackSerials"] = item.serials;
      if (!item.variant.empty()) out["variantLabel"] = item.variant;
    }
    items.push_back(out);
  }
  return items;
}

// Falls back to the demo's own names when no lookup was given or it returns an empty name. An id
// that is not demo-sup-2 then gets the first supplier's name.
Json editorSupplier(const std::string& id, const SupplierNames& names) {
  std::string name = names ? names(id) : std::string();
  if (name.empty()) name = id == "demo-sup-2" ? "Dhaka Electronics Wholesale" : "Rahim Traders";
  return poRef(id, name);
}

// The editor's header fields: a text sets, an empty note or a null day clears.
void applyEditorHeader(Json& order, const Json& body, const SupplierNames& names) {
  // A field missing from the body leaves the order as it is, which lets a new order and a partial
  // edit share this function.
  if (body.contains("supplierId") && body["supplierId"].is_string())
    order["supplier"] = editorSupplier(body["supplierId"].get<std::string>(), names);
  if (body.contains("locationId") && body["locationId"].is_string()) order["locationId"] = body["locationId"];
  if (body.contains("note")) {
    if (body["note"].is_string() && !body["note"].get<std::string>().empty()) {
      order["note"] = body["note"];
    } else {
      order.erase("note");
    }
  }
  if (body.contains("expectedAt")) {
    if (body["expectedAt"].is_string()) {
      order["expectedAt"] = body["expectedAt"];
    } else {
      order.erase("expectedAt");
    }
  }
  // Replaces the whole set of lines. The order's id must be set by now, since the line ids are
  // built from it.
  if (body.contains("items") && body["items"].is_array()) order["items"] = editorItems(order["id"], body["items"]);
  poRecount(order);
}

FakeAnswer createOrder(PurchaseBook& book, const Json& body, const SupplierNames& names, std::optional<Json>& answer) {
  if (!body.contains("supplierId") || !body.contains("locationId") || !body.contains("items") ||
      !body["items"].is_array() || body["items"].empty()) {
    return poRefused(400, "VALIDATION", "An order needs a supplier, a location and at least one item.");
  }
  // Checked before the number is taken, so a refusal does not move nextOrder.
  if (book.nextOrder > kLastEditorOrder) return poRefused(409, "DEMO_FULL", "The demo has no room for more orders.");
  const int n = book.nextOrder++;
  const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  const bool placed = body.value("placeNow", false);
  // Supplier, location, items and the ordered and received totals are still missing here;
  // applyEditorHeader fills them in before the order is stored.
  Json order{{"id", "demo-po-" + std::to_string(n)},
             {"number", "PO-" + std::string(4 - std::to_string(n).size(), '0') + std::to_string(n)},
             {"status", placed ? "ORDERED" : "DRAFT"},
             {"paidTotal", "0.00"},
             {"returnedTotal", "0.00"},
             {"settledBefore", false},
             {"createdAt", now},
             {"locationName", "Main shop"},
             {"payments", Json::array()},
             {"createdBy", poRef("demo-user", "Demo Owner")},
             {"receivedVat", "0.00"}};
  if (placed) order["orderedAt"] = now;
  applyEditorHeader(order, body, names);
  // Goes to the front to keep the newest first. This shifts the vector, so no pointer from find
  // may be held across it.
  book.orders.insert(book.orders.begin(), order);
  answer = order;
  return FakeAnswer::json(order);
}

void seed(PurchaseBook& book) {
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  const std::vector<Seed> seeds{
      {"RECEIVED", 1, {{0, {20, 20}}, {1, {10, 10}}}, 320.00, 9000.00},
      {"RECEIVED", 2, {{3, {2, 2}}, {4, {5, 5}}}, 2400.00, 0},
      {"CANCELLED", 1, {{2, {12, 0}}}, 0, 0},
      {"PARTIAL", 1, {{0, {30, 18}}, {2, {12, 12}}, {5, {100, 40}}}, 110.00, 0},
      {"RECEIVED", 1, {{5, {200, 200}}}, 0, 0},
      {"ON_HOLD", 2, {{4, {3, 0}}}, 0, 0},
      {"PARTIAL", 2, {{3, {4, 1}}, {4, {10, 6}}}, 950.00, 10000.00},
      {"ORDERED", 1, {{1, {15, 0}}, {0, {10, 0}}}, 0, 0},
      {"PARTIAL", 1, {{2, {24, 10}}}, 0, 0},
      {"ORDERED", 2, {{3, {3, 0}}, {4, {6, 0}}}, 0, 0},
      {"ORDERED", 1, {{5, {50, 0}}}, 0, 0},
      {"ORDERED", 1, {{0, {12, 0}}, {1, {4, 0}}, {2, {6, 0}}}, 0, 0},
      {"DRAFT", 2, {{4, {4, 0}}}, 0, 0},
      {"DRAFT", 1, {{1, {8, 0}}}, 0, 0},
      {"DRAFT", 1, {{0, {40, 0}}, {5, {60, 0}}}, 0, 0},
  };
  // Each order is put in front of the one before, so order 15 ends up first. The position in seeds
  // plus 1 is the order's number.
  for (std::size_t i = 0; i < seeds.size(); ++i)
    book.orders.insert(book.orders.begin(), makeOrder(int(i) + 1, seeds[i], now));
  // The phones of the second order went back once, one of them by serial.
  Json& second = *book.find("demo-po-2");
  const Json returned{{"lines", Json::array({Json{{"purchaseOrderItemId", "demo-po-2-it-1"},
                                                  {"quantity", 1},
                                                  {"serials", Json::array({"PX-3581"})}}})}};
  // There is no request to replay here, so the answer is dropped. The call itself leaves order 2
  // with return RT-0001 and a returnedTotal of 18500.00.
  std::optional<Json> ignored;
  giveBack(book, second, returned, ignored);
}

}  // namespace

void scriptPurchases(test::FakeService& service, SupplierNames supplierNames) {
  auto book = std::make_shared<PurchaseBook>();
  // Runs without the lock because no handler knows the book yet. Afterwards the handlers' shared
  // pointers keep it alive.
  seed(*book);
  service.on("GET", kPurchasesPath, [book](const FakeRequest& r) {
    const std::map<std::string, std::string> p = poParams(r);
    std::lock_guard lock(book->mutex);
    std::vector<Json> found;
    if (cornerStore(r)) {
      for (const Json& order : book->orders) {
        if (p.count("status") && order["status"] != p.at("status")) continue;
        if (p.count("supplierId") && order["supplier"]["id"] != p.at("supplierId")) continue;
        // Finds the text anywhere in the order number, in upper or lower case; status and supplier
        // have to match exactly.
        if (p.count("q") && QString::fromStdString(order["number"].get<std::string>())
                                    .indexOf(QString::fromStdString(p.at("q")), 0, Qt::CaseInsensitive) < 0) {
          continue;
        }
        found.push_back(rowOf(order));
      }
    }
    // atoi gives 0 for text that is not a number, and the floor lifts that to 1, as it does for
    // negative values. The total below counts the matches before paging.
    const int limit = std::max(1, p.count("limit") ? std::atoi(p.at("limit").c_str()) : 20);
    const int page = std::max(1, p.count("page") ? std::atoi(p.at("page").c_str()) : 1);
    Json data = Json::array();
    for (std::size_t i = static_cast<std::size_t>((page - 1) * limit);
         i < found.size() && i < static_cast<std::size_t>(page * limit); ++i) {
      data.push_back(found[i]);
    }
    return FakeAnswer::json(Json{{"data", data}, {"total", found.size()}, {"page", page}, {"limit", limit}});
  });
  service.on("POST", kPurchasesPath, [book, supplierNames](const FakeRequest& r) {
    std::lock_guard lock(book->mutex);
    if (!cornerStore(r)) return poRefused(404, "NOT_FOUND", "No such shop.");
    return once(*book, r, [&](const Json& body, std::optional<Json>& answer) {
      return createOrder(*book, body, supplierNames, answer);
    });
  });
  std::vector<std::string> ids;
  {
    std::lock_guard lock(book->mutex);
    for (const Json& order : book->orders) ids.push_back(order["id"].get<std::string>());
  }
  // Room for the orders the editor writes: each id is a route of its own.
  for (int n = book->nextOrder; n <= kLastEditorOrder; ++n) ids.push_back("demo-po-" + std::to_string(n));
  for (const std::string& id : ids) {
    const std::string path = std::string(kPurchasesPath) + "/" + id;
    service.on("GET", path, [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      return FakeAnswer::json(*book->find(id));
    });
    service.on("GET", path + "/returns", [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      Json out = Json::array();
      // The lookup adds an empty entry for an order without returns, so the answer is then an
      // empty array.
      for (const Json& r : book->returns[id]) out.push_back(r);
      return FakeAnswer::json(out);
    });
    service.on("POST", path + "/place", [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      Json& order = *book->find(id);
      // A second call finds ORDERED and gets the 409, so orderedAt is set only once.
      if (order["status"] != "DRAFT") return poRefused(409, "PURCHASE_NOT_DRAFT", "Only a draft can be placed.");
      order["status"] = "ORDERED";
      order["orderedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
      return FakeAnswer::json(order);
    });
    service.on("POST", path + "/cancel", [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      Json& order = *book->find(id);
      if (order["status"] != "DRAFT" && order["status"] != "ORDERED") {
        return poRefused(409, "PURCHASE_NOT_CANCELLABLE", "Goods on this order have arrived; it cannot be cancelled.");
      }
      order["status"] = "CANCELLED";
      return FakeAnswer::json(order);
    });
    service.on("POST", path + "/receive", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      // The key is looked up before receive tests the status. A repeat of the delivery that
      // completed the order therefore gets the first answer again, not a refusal for an order that
      // is no longer open.
      return once(*book, r, [&](const Json& body, std::optional<Json>& answer) {
        return receive(*book, *book->find(id), body, answer);
      });
    });
    service.on("POST", path + "/returns", [book, id](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      return once(*book, r, [&](const Json& body, std::optional<Json>& answer) {
        return giveBack(*book, *book->find(id), body, answer);
      });
    });
    service.on("PATCH", path, [book, id, supplierNames](const FakeRequest& r) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      Json& order = *book->find(id);
      // Once placed, an order's lines carry received quantities, which replacing the items would
      // reset to 0.
      if (order["status"] != "DRAFT") return poRefused(409, "PURCHASE_NOT_DRAFT", "Only a draft can be changed.");
      applyEditorHeader(order, poBody(r), supplierNames);
      return FakeAnswer::json(order);
    });
    service.on("GET", path + "/price-review", [book, id](const FakeRequest&) {
      std::lock_guard lock(book->mutex);
      if (book->find(id) == nullptr) return poRefused(404, "NOT_FOUND", "No such order.");
      return FakeAnswer::json(priceReview(*book->find(id)));
    });
    // Only counts the lines sent; no price is stored, so the book and its lock are not needed and
    // a later review shows the same figures.
    service.on("POST", path + "/price-review", [](const FakeRequest& r) {
      return FakeAnswer::json(Json{{"updated", poBody(r).value("lines", Json::array()).size()}});
    });
  }
}

}  // namespace ivrelt::demo
