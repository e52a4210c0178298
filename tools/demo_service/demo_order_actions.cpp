/*
 * Answers the routes of single orders: detail, serials, status, cancel, payment, refund, note and
 * fraud feedback. The store holds a short row per order, and the full detail is built from that
 * row at the first request and kept as JSON. Five of the writes run through onWrite, which edits a
 * copy, commits it and carries the statuses back to the row; orderDetailJson carries row changes
 * the other way. The handlers take the store's mutex, while the helpers they call expect it to be
 * held already.
 */
#include "demo_order_actions.h"

#include <QDateTime>

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

// UTC with milliseconds. It also ends the ids of new payments, refunds and feedback entries.
std::string nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

std::string isoAfter(std::int64_t ms, std::int64_t minutes) {
  return QDateTime::fromMSecsSinceEpoch(ms + minutes * 60 * 1000, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Reads money text into whole paisa, so sums and comparisons are exact: "125.50" gives 12550.
// Rounding matters because 19.99 * 100 lands just under 1999 in a double and a cast would lose a
// paisa. A missing or non-text value counts as 0.
Paisa paisaOf(const Json& order, const char* key) {
  const auto it = order.find(key);
  if (it == order.end() || !it->is_string()) return 0;
  return std::llround(std::stod(it->get<std::string>()) * 100);
}

// The counterpart for request bodies, where amounts come as JSON numbers. An amount sent as text
// or left out gives 0, which the payment and refund writes then refuse.
Paisa paisaOfNumber(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_number() ? std::llround(it->get<double>() * 100) : 0;
}

// The list stored in the detail is what allows() checks, so it must be renewed whenever the status
// changes.
Json nextJson(const std::string& status) {
  Json out = Json::array();
  for (const std::string& s : nextStatusesOf(status)) out.push_back(s);
  return out;
}

// The way an order took to its status, for its timeline.
std::vector<std::string> pathTo(const std::string& status) {
  // CANCELLED is not on the forward path; without this case the loop would find no stop and return
  // every step.
  if (status == "CANCELLED") return {"PENDING", "CANCELLED"};
  static const std::vector<std::string> forward{"PENDING",   "CONFIRMED",        "PROCESSING", "SHIPPED",
                                                "DELIVERED", "RETURN_REQUESTED", "RETURNED",   "REFUNDED"};
  std::vector<std::string> out;
  for (const std::string& s : forward) {
    // A RETURNED order goes straight there from DELIVERED, while a REFUNDED one shows both the
    // request and the return.
    if (status == "RETURNED" && s == "RETURN_REQUESTED") continue;
    out.push_back(s);
    if (s == status) break;
  }
  return out;
}

const std::vector<const char*> kStreets{"House 12, Road 5", "Flat 4B, Lake View", "বাড়ি ৭, সড়ক ২", "Shop 3, New Market",
                                        "Holding 45, College Road"};
const std::vector<std::pair<const char*, const char*>> kPlaces{
    {"Dhanmondi", "Dhaka"}, {"Agrabad", "Chattogram"}, {"Zindabazar", "Sylhet"}, {"Mirpur", "Dhaka"}};

// Stands in for randomness: the same id gives the same value within one run, though the standard
// does not promise it across runs. Different remainders of it choose the address, notes, provider
// and scores.
std::size_t hashOf(const std::string& id) { return std::hash<std::string>{}(id); }

// Refunds are looked at first, so a refund decides the status even if money is still owed. With
// 1000 due, 400 paid is PENDING; with 1000 paid, 200 refunded is PARTIALLY_REFUNDED and 1000 is
// REFUNDED.
std::string paymentStatusOf(const Json& order) {
  const Paisa paid = paisaOf(order, "totalPaid");
  const Paisa refunded = paisaOf(order, "totalRefunded");
  if (refunded > 0) return refunded >= paid ? "REFUNDED" : "PARTIALLY_REFUNDED";
  if (paid <= 0) return "UNPAID";
  // An order's payment statuses have no "partly paid": money still owed is pending.
  return paid < paisaOf(order, "grandTotal") ? "PENDING" : "PAID";
}

// The order must have a fraud class, since it is dereferenced unchecked. The score comes from the
// class and the hash, not from the rules listed: FRAUD gives 82 to 96, REVIEW 55 to 74 and the
// rest 5 to 29.
Json fraudOf(const DemoOrder& o, std::size_t h) {
  const std::string& cls = *o.fraudClass;
  const int score = cls == "FRAUD"    ? 82 + static_cast<int>(h % 15)
                    : cls == "REVIEW" ? 55 + static_cast<int>(h % 20)
                                      : 5 + static_cast<int>(h % 25);
  Json rules = Json::array();
  Json codes = Json::array();
  if (cls != "REAL") {
    codes.push_back("PHONE_VELOCITY_24H");
    rules.push_back({{"ruleId", "r-1"},
                     {"reasonCode", "PHONE_VELOCITY_24H"},
                     {"family", "phone"},
                     {"score", 40},
                     {"counted", true}});
  }
  // Comes on top of the first rule, so REAL has no reasons, REVIEW one and FRAUD two.
  if (cls == "FRAUD") {
    codes.push_back("COURIER_RETURN_RATE");
    rules.push_back({{"ruleId", "r-4"},
                     {"reasonCode", "COURIER_RETURN_RATE"},
                     {"family", "courier"},
                     {"score", 35},
                     {"counted", true}});
  }
  const char* band = cls == "FRAUD" ? "high" : cls == "REVIEW" ? "mid" : "low";
  // Both classifications start equal. Feedback later changes only currentClassification, so the
  // first verdict stays readable.
  return {{"id", "fd-" + o.id},
          {"orderId", o.id},
          {"score", score},
          {"classification", cls},
          {"currentClassification", cls},
          {"reasonCodes", codes},
          {"rules", rules},
          {"bands", {{"tenant", band}, {"platform", band}, {"courier", "low"}, {"ip", "low"}}},
          {"decisionVersion", "1"},
          {"createdAt", o.placedAt},
          {"feedback", Json::array()}};
}

// Builds the whole detail from the row once; orderDetailJson keeps the result, and later writes
// edit that instead of coming back here.
Json makeDetail(const DemoOrder& o) {
  const std::size_t h = hashOf(o.id);
  Json items = Json::array();
  Paisa subtotal = 0;
  for (const DemoOrderLine& line : o.lines) {
    const Paisa total = line.unitPrice * line.quantity;
    subtotal += total;
    items.push_back({{"id", line.itemId},
                     {"name", line.name},
                     {"sku", line.sku},
                     {"variantId", line.variantId},
                     {"unitPrice", moneyText(line.unitPrice)},
                     {"quantity", line.quantity},
                     {"lineTotal", moneyText(total)},
                     {"fulfilledQuantity", 0},
                     {"refundedQuantity", 0}});
  }
  // Discount and tax are fixed at zero below, so subtotal plus shipping is the full total: two
  // units at 500.00 with 60.00 shipping make 1060.00.
  const Paisa grand = subtotal + o.shipping;
  const auto& [area, city] = kPlaces[h % kPlaces.size()];
  // The city is a C string, so it is wrapped in std::string for the delivery area test; a bare ==
  // would compare addresses.
  Json d{{"id", o.id},
         {"orderNumber", o.orderNumber},
         {"status", o.status},
         {"paymentStatus", o.paymentStatus},
         {"fulfillmentStatus", o.status == "DELIVERED" ? "FULFILLED" : "UNFULFILLED"},
         {"source", o.source},
         {"phone", o.phone},
         {"currency", "BDT"},
         {"customerId", o.customerId},
         {"customerName", o.customerName},
         {"placedOn", o.placedOn},
         {"items", items},
         {"subtotal", moneyText(subtotal)},
         {"shippingTotal", moneyText(o.shipping)},
         {"discountTotal", "0.00"},
         {"taxTotal", "0.00"},
         {"grandTotal", moneyText(grand)},
         {"totalPaid", "0.00"},
         {"totalRefunded", "0.00"},
         {"placedAt", o.placedAt},
         {"nextStatuses", nextJson(o.status)},
         {"shippingAddress",
          {{"contactName", o.customerName},
           {"phone", o.phone},
           {"line1", kStreets[h % kStreets.size()]},
           {"area", area},
           {"city", city},
           {"deliveryArea", std::string(city) == "Dhaka" ? "INSIDE_DHAKA" : "OUTSIDE_DHAKA"}}}};
  if (o.traffic) d["traffic"] = *o.traffic;
  if (o.duplicateOf) d["duplicateOfNumber"] = *o.duplicateOf;
  // A quarter of the hashes carry a note: multiples of 8 get the English one, the other multiples
  // of 4 the Bangla one.
  if (h % 4 == 0) d["customerNote"] = h % 8 == 0 ? "Please call before coming" : "সন্ধ্যার পরে দিন";

  Json history = Json::array();
  // Steps lie 45 minutes apart, so a SHIPPED order has entries at 0, 45, 90 and 135. The counter
  // ends one step past the last entry, at 180 here, and a refund below uses that time.
  std::int64_t minutes = 0;
  for (const std::string& step : pathTo(o.status)) {
    history.push_back({{"field", "STATUS"}, {"toValue", step}, {"createdAt", isoAfter(o.placedAtMs, minutes)}});
    minutes += 45;
  }
  d["history"] = history;
  if (o.status == "CANCELLED") d["cancelReason"] = "Customer changed their mind";

  // Paid orders carry the payment that paid them, and refunded ones the refund.
  const bool paid =
      o.paymentStatus == "PAID" || o.paymentStatus == "PARTIALLY_REFUNDED" || o.paymentStatus == "REFUNDED";
  if (paid) {
    // Two hashes in three are paid through the gateway. Only those payments, and their refunds,
    // carry a provider reference.
    const bool gateway = h % 3 != 0;
    d["totalPaid"] = moneyText(grand);
    Json payment{{"id", "pay-" + o.id},
                 {"provider", gateway ? "BKASH" : "COD"},
                 {"status", "CAPTURED"},
                 {"amount", moneyText(grand)},
                 {"paidAt", isoAfter(o.placedAtMs, 2)}};
    if (gateway) payment["providerRef"] = "TX" + o.orderNumber;
    d["payments"] = Json::array({payment});
    // A partial refund gives back exactly the shipping charge. A plain PAID order gets 0 here and
    // therefore no refund entry.
    const Paisa back = o.paymentStatus == "REFUNDED" ? grand : o.paymentStatus == "PARTIALLY_REFUNDED" ? o.shipping : 0;
    if (back > 0) {
      d["totalRefunded"] = moneyText(back);
      Json refund{{"id", "rf-" + o.id},
                  {"amount", moneyText(back)},
                  {"currency", "BDT"},
                  {"status", "COMPLETED"},
                  {"createdAt", isoAfter(o.placedAtMs, minutes)}};
      if (gateway) refund["providerRef"] = "TX" + o.orderNumber;
      d["refunds"] = Json::array({refund});
    }
  } else if (o.paymentStatus == "FAILED" || o.paymentStatus == "PENDING") {
    // An attempt that brought no money: totalPaid stays at "0.00". UNPAID orders get no payments
    // key at all, which is why writePayment may have to create it.
    d["payments"] = Json::array({{{"id", "pay-" + o.id},
                                  {"provider", "BKASH"},
                                  {"status", o.paymentStatus},
                                  {"amount", moneyText(grand)},
                                  {"createdAt", isoAfter(o.placedAtMs, 1)}}});
    if (o.paymentStatus == "FAILED") d["payments"][0]["failureMessage"] = "Insufficient balance";
  }

  if (o.shipmentStatus && o.courier) {
    // Built only when the row has both a courier and a parcel status. The courier collects the
    // full total unless the order is already paid, in which case codAmount is zero.
    d["shipment"] = {{"id", "sh-" + o.id},
                     {"provider", *o.courier},
                     {"status", *o.shipmentStatus},
                     {"trackingNumber", "TRK-" + o.orderNumber},
                     {"codAmount", moneyText(paid ? 0 : grand)},
                     {"bookedAt", isoAfter(o.placedAtMs, 50)}};
  }
  // Without a fraud class the detail has no fraud key, and fraudFeedback answers 404 on that.
  if (o.fraudClass) {
    d["fraudClassification"] = *o.fraudClass;
    d["fraud"] = fraudOf(o, h);
    d["fraudScore"] = d["fraud"]["score"];
  }
  if (o.held) {
    d["reviewRequired"] = true;
    d["reviewReason"] = "Third order from this number today";
  }
  if (h % 3 == 0) {
    d["phoneHistory"] = {{"provider", "PATHAO"},
                         {"totalParcels", 2 + static_cast<int>(h % 9)},
                         {"totalDelivered", 1 + static_cast<int>(h % 7)},
                         {"totalCancelled", static_cast<int>(h % 2)}};
  }
  return d;
}

// Open orders still need the serial numbers of their serial-tracked units.
Json makeSerials(const DemoOrder& o) {
  Json missing = Json::array();
  // A closed order reports nothing missing, even for serial-tracked lines. For an open one, each
  // such line misses as many serials as its quantity.
  const bool open = o.status == "PENDING" || o.status == "CONFIRMED" || o.status == "PROCESSING";
  for (const DemoOrderLine& line : o.lines) {
    if (open && line.serialTracked) {
      missing.push_back({{"orderItemId", line.itemId}, {"name", line.name}, {"missing", line.quantity}});
    }
  }
  return {{"units", Json::array()}, {"missing", missing}};
}

// Makes the move without checking that it is allowed; the writers ask allows() first, and
// orderDetailJson only repeats a move the row has already made. The entry is built before the
// status is overwritten, or fromValue would show the new status.
void moved(Json& order, const std::string& status, const std::optional<std::string>& note = std::nullopt) {
  Json entry{{"field", "STATUS"}, {"fromValue", order["status"]}, {"toValue", status}, {"createdAt", nowText()}};
  if (note) entry["note"] = *note;
  order["status"] = status;
  order["nextStatuses"] = nextJson(status);
  order["history"].push_back(entry);
}

// A malformed or non-object body becomes an empty object. The writers can then call value() and
// contains() on it, and missing fields fall to their defaults.
Json bodyJson(const FakeRequest& request) {
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

FakeAnswer refusedWith(int status, const char* code, const std::string& message) {
  return FakeAnswer::json({{"code", code}, {"message", message}, {"statusCode", status}}, status);
}

// On a mismatch the two GET routes that check this answer 404, as if the order did not exist,
// while the writes answer 403.
bool actionOnOurs(const DemoOrderStore& store, const FakeRequest& r) { return r.header("x-tenant-id") == store.tenant; }

// Goes by the list in the detail itself. An empty list permits nothing, so such an order stays
// where it is.
bool allows(const Json& order, const std::string& status) {
  for (const Json& next : order["nextStatuses"]) {
    if (next == status) return true;
  }
  return false;
}

// Applies one write to a copy of the order's detail; an error answer leaves the order as it was.
using Write = std::function<std::optional<FakeAnswer>(Json& order, const Json& body)>;

// Wraps one write with what the five share: shop check, lock, repeated-key check, lookup, trial on
// a copy, commit and update of the row. The write itself only edits the JSON or returns a refusal.
void onWrite(test::FakeService& service, const std::shared_ptr<DemoOrderStore>& store, const std::string& id,
             const std::string& action, Write write) {
  service.on("POST", "/api/v1/app/orders/" + id + "/" + action, [store, id, write](const FakeRequest& r) {
    if (!actionOnOurs(*store, r)) return refusedWith(403, "FORBIDDEN", "Not your shop.");
    // Held from the key lookup until the answer is stored, so two requests with the same key
    // cannot both apply.
    std::lock_guard lock(store->mutex);
    // Answers are looked up by the key alone, not by order or action, so a client needs a fresh
    // key for each new write. Without a key, a repeated request is applied again.
    const std::string key = r.header("idempotency-key").value_or("");
    // A repeated key gets the first answer again and changes nothing.
    if (!key.empty()) {
      const auto seen = store->answers.find(key);
      if (seen != store->answers.end()) return FakeAnswer::json(seen->second);
    }
    DemoOrder* row = store->find(id);
    if (row == nullptr) return refusedWith(404, "NOT_FOUND", "That order is gone.");
    // Fetching the detail first brings in any change made to the row alone, so the write judges
    // the current status.
    Json& order = orderDetailJson(*store, *row);
    Json copy = order;
    // A refusal returns before the commit and before the key is stored, so the same key can be
    // tried again and is judged anew.
    if (std::optional<FakeAnswer> refused = write(copy, bodyJson(r))) return *refused;
    order = std::move(copy);
    // The row follows, so that the list shows what the detail says.
    row->status = order["status"].get<std::string>();
    row->paymentStatus = order["paymentStatus"].get<std::string>();
    // Leaving PENDING ends the hold on the row; orderDetailJson removes the detail's review flag
    // the next time it is fetched.
    if (row->status != "PENDING") row->held = false;
    if (!key.empty()) store->answers[key] = order;
    return FakeAnswer::json(order);
  });
}

// A body without a status gives an empty one, which goes through the same check as the rest. The
// payment status is not touched by a move.
std::optional<FakeAnswer> writeStatus(Json& order, const Json& body) {
  const std::string status = body.value("status", "");
  if (!allows(order, status))
    return refusedWith(409, "INVALID_TRANSITION", "The order cannot move to " + status + " now.");
  moved(order, status);
  return std::nullopt;
}

// The reason is optional and ignored unless it is text. When given, it is kept on the order and
// also as the note of the history entry.
std::optional<FakeAnswer> writeCancel(Json& order, const Json& body) {
  if (!allows(order, "CANCELLED"))
    return refusedWith(409, "INVALID_TRANSITION", "This order can no longer be cancelled.");
  std::optional<std::string> reason;
  if (body.contains("reason") && body["reason"].is_string()) reason = body["reason"].get<std::string>();
  if (reason) order["cancelReason"] = *reason;
  moved(order, "CANCELLED", reason);
  return std::nullopt;
}

// Accepts part payments up to what is owed. With a total of 1000 and 400 paid, 600 is taken and
// makes the order PAID, while 600.01 is refused. Zero, negative and unreadable amounts are refused
// by the same test.
std::optional<FakeAnswer> writePayment(Json& order, const Json& body) {
  const Paisa amount = paisaOfNumber(body, "amount");
  const Paisa due = paisaOf(order, "grandTotal") - paisaOf(order, "totalPaid");
  if (amount <= 0 || amount > due) return refusedWith(422, "AMOUNT_TOO_LARGE", "More than is owed.");
  order["totalPaid"] = moneyText(paisaOf(order, "totalPaid") + amount);
  if (!order.contains("payments")) order["payments"] = Json::array();
  order["payments"].push_back({{"id", "pay-" + nowText()},
                               {"provider", "MANUAL"},
                               {"status", "CAPTURED"},
                               {"amount", moneyText(amount)},
                               {"paidAt", nowText()}});
  // Must come after totalPaid is written, because the status is worked out from the totals in the
  // order.
  order["paymentStatus"] = paymentStatusOf(order);
  return std::nullopt;
}

// The limit is what was paid less what already went back: with 1000 paid and 300 refunded, up to
// 700 is accepted. Refunding all 700 gives REFUNDED, and less leaves PARTIALLY_REFUNDED.
std::optional<FakeAnswer> writeRefund(Json& order, const Json& body) {
  const Paisa amount = paisaOfNumber(body, "amount");
  const Paisa rest = paisaOf(order, "totalPaid") - paisaOf(order, "totalRefunded");
  if (amount <= 0 || amount > rest) return refusedWith(422, "AMOUNT_TOO_LARGE", "More than was paid.");
  order["totalRefunded"] = moneyText(paisaOf(order, "totalRefunded") + amount);
  Json refund{{"id", "rf-" + nowText()},
              {"amount", moneyText(amount)},
              {"currency", "BDT"},
              {"status", "COMPLETED"},
              {"createdAt", nowText()}};
  if (body.contains("reason") && body["reason"].is_string()) refund["reason"] = body["reason"];
  if (!order.contains("refunds")) order["refunds"] = Json::array();
  order["refunds"].push_back(refund);
  order["paymentStatus"] = paymentStatusOf(order);
  return std::nullopt;
}

// Replaces the note whole; a body without internalNote clears it.
std::optional<FakeAnswer> writeNote(Json& order, const Json& body) {
  order["internalNote"] = body.value("internalNote", "");
  return std::nullopt;
}

// Needs the store's mutex held by the caller. It does not go through onWrite, so there is no
// repeated-key check, and each call adds another feedback entry.
FakeAnswer fraudFeedback(DemoOrderStore& store, const std::string& id, const FakeRequest& r) {
  DemoOrder* row = store.find(id);
  if (row == nullptr) return refusedWith(404, "NOT_FOUND", "That order is gone.");
  Json& order = orderDetailJson(store, *row);
  if (!order.contains("fraud")) return refusedWith(404, "NOT_FOUND", "This order has no fraud check.");
  const std::string label = bodyJson(r).value("label", "LEGITIMATE_CONFIRMED");
  order["fraud"]["feedback"].push_back(
      {{"id", "fb-" + nowText()}, {"label", label}, {"source", "MERCHANT"}, {"createdAt", nowText()}});
  // Only FRAUD_CONFIRMED means fraud; other labels, and a missing one, make the order REAL. The
  // class is written to the fraud block, the detail and the row so that the three agree, while the
  // score stays.
  const std::string cls = label == "FRAUD_CONFIRMED" ? "FRAUD" : "REAL";
  order["fraud"]["currentClassification"] = cls;
  order["fraudClassification"] = cls;
  row->fraudClass = cls;
  return FakeAnswer::json(order["fraud"]);
}

// Hands serials to the order's missing units, with the caller holding the mutex. An orderItemId
// that matches no missing line is skipped without an error.
FakeAnswer assignSerials(DemoOrderStore& store, const std::string& id, const FakeRequest& r) {
  DemoOrder* row = store.find(id);
  if (row == nullptr) return refusedWith(404, "NOT_FOUND", "That order is gone.");
  Json& serials = orderSerialsJson(store, *row);
  for (const Json& line : bodyJson(r).value("lines", Json::array())) {
    const std::string item = line.value("orderItemId", "");
    for (Json& missing : serials["missing"]) {
      if (missing["orderItemId"] != item) continue;
      const int left = missing["missing"].get<int>();
      int taken = 0;
      for (const Json& serial : line.value("serials", Json::array())) {
        // Serials beyond the open units are dropped: with 3 missing, sending 2 leaves 1, and
        // sending 4 stores the first 3. A second line for the same item in one request sees the
        // count already lowered.
        if (taken == left) break;
        serials["units"].push_back({{"serial", serial}, {"status", "SOLD"}, {"orderItemId", item}});
        ++taken;
      }
      missing["missing"] = left - taken;
    }
  }
  // Finished lines are dropped only after all input is handled, so the list is not changed while
  // the loops above walk it.
  Json still = Json::array();
  for (const Json& missing : serials["missing"]) {
    if (missing["missing"].get<int>() > 0) still.push_back(missing);
  }
  serials["missing"] = still;
  return FakeAnswer::json(serials);
}

}  // namespace

// The caller must hold the store's mutex, also while using the returned reference, which points
// into the store. The first call builds the detail; later ones bring it up to date with the row
// before returning it.
Json& orderDetailJson(DemoOrderStore& store, DemoOrder& order) {
  auto [it, fresh] = store.details.try_emplace(order.id);
  Json& d = it->second;
  if (fresh) {
    d = makeDetail(order);
    return d;
  }
  // A bulk change moved the row alone: the detail takes its status and parcel.
  if (d["status"] != order.status) moved(d, order.status);
  // contains() is asked first because indexing a missing key would insert a null shipment. A
  // parcel whose status already matches is left alone and keeps its first booking time.
  if (order.shipmentStatus && order.courier &&
      (!d.contains("shipment") || d["shipment"]["status"] != *order.shipmentStatus)) {
    d["shipment"] = {{"id", "sh-" + order.id},
                     {"provider", *order.courier},
                     {"status", *order.shipmentStatus},
                     {"trackingNumber", "TRK-" + order.orderNumber},
                     {"bookedAt", nowText()}};
  }
  // Erasing a key that is not there does nothing, so this may run on each fetch.
  if (!order.held) d.erase("reviewRequired");
  return d;
}

// Built once and then kept, so whether the order counts as open is settled at the first request.
// Later changes come from assignSerials. The caller holds the mutex here too.
Json& orderSerialsJson(DemoOrderStore& store, const DemoOrder& order) {
  auto [it, fresh] = store.serials.try_emplace(order.id);
  if (fresh) it->second = makeSerials(order);
  return it->second;
}

// The handlers keep the id, not a pointer to the row, and look the order up on each request. An
// order removed later therefore answers 404.
void scriptOrderRoutes(test::FakeService& service, std::shared_ptr<DemoOrderStore> store, const std::string& id) {
  {
    const std::string base = "/api/v1/app/orders/" + id;
    service.on("GET", base, [store, id](const FakeRequest& r) {
      if (!actionOnOurs(*store, r)) return refusedWith(404, "NOT_FOUND", "No such order.");
      std::lock_guard lock(store->mutex);
      DemoOrder* row = store->find(id);
      if (row == nullptr) return refusedWith(404, "NOT_FOUND", "That order is gone.");
      return FakeAnswer::json(orderDetailJson(*store, *row));
    });
    service.on("GET", base + "/serials", [store, id](const FakeRequest& r) {
      if (!actionOnOurs(*store, r)) return refusedWith(404, "NOT_FOUND", "No such order.");
      std::lock_guard lock(store->mutex);
      DemoOrder* row = store->find(id);
      if (row == nullptr) return refusedWith(404, "NOT_FOUND", "That order is gone.");
      return FakeAnswer::json(orderSerialsJson(*store, *row));
    });
    // A fixed empty list; the parcel of an order appears only in its detail.
    service.on("GET", base + "/shipments", FakeAnswer::json(Json::array()));
    onWrite(service, store, id, "status", writeStatus);
    onWrite(service, store, id, "cancel", writeCancel);
    onWrite(service, store, id, "payments", writePayment);
    onWrite(service, store, id, "refunds", writeRefund);
    onWrite(service, store, id, "note", writeNote);
    service.on("POST", base + "/fraud-feedback", [store, id](const FakeRequest& r) {
      if (!actionOnOurs(*store, r)) return refusedWith(403, "FORBIDDEN", "Not your shop.");
      std::lock_guard lock(store->mutex);
      return fraudFeedback(*store, id, r);
    });
    service.on("POST", base + "/serials", [store, id](const FakeRequest& r) {
      if (!actionOnOurs(*store, r)) return refusedWith(403, "FORBIDDEN", "Not your shop.");
      std::lock_guard lock(store->mutex);
      return assignSerials(*store, id, r);
    });
  }
}

// Covers the orders in the store at the time of the call; one added later needs its own
// scriptOrderRoutes. The ids are copied under the lock, which ends with the inner block, so the
// routes are registered without holding it.
void scriptOrderActions(test::FakeService& service, std::shared_ptr<DemoOrderStore> store) {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(store->mutex);
    for (const DemoOrder& o : store->orders) ids.push_back(o.id);
  }
  for (const std::string& id : ids) scriptOrderRoutes(service, store, id);
}

}  // namespace ivrelt::demo
