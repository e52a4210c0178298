/*
 * Plays the courier side of the demo shop: parcels are made from the demo orders, then listed,
 * counted, exported, moved along, cancelled, sent back and booked. scriptShipping copies the
 * orders, fills one ShippingStore shared by the handlers and registers routes by parcel and by
 * order, including parcel ids not in use yet. A parcel's first history is derived from its status
 * and booking time; the actions add to it. Handlers lock the store before touching it, and a
 * booking then locks the order store as well. Pointers into the parcel list hold only until the
 * next insertion, which shifts it.
 */
#include "demo_shipping.h"

#include "demo_order_actions.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

// Parcels the actions may still book (collect-backs, exchanges, new bookings), each with its
// routes made up front: the fake service answers exact paths only.
constexpr int kSpareParcels = 60;
// The orders the detail pane shows in full (their own routes are the order actions' file's).
const std::vector<std::pair<std::string, std::string>> kDetailedOrders{
    {"demo-order-1", "1042"}, {"demo-order-2", "1043"}, {"demo-order-3", "1040"}};

// UTC with milliseconds and a closing Z, such as 2026-12-14T13:00:00.000Z. The list filter
// compares times as text, so this helper and the next must keep to one form.
std::string shippingNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

std::string shippingIso(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

std::string twoDecimals(double value) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", value);
  return out;
}

std::map<std::string, std::string> shippingParams(const FakeRequest& request) {
  std::map<std::string, std::string> out;
  const QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) out[key.toStdString()] = value.toStdString();
  return out;
}

std::string param(const std::map<std::string, std::string>& p, const char* key) {
  const auto it = p.find(key);
  return it == p.end() ? std::string() : it->second;
}

// The methods do not lock; the handlers hold mutex around them and around their use of what find
// returns.
struct ShippingStore {
  std::mutex mutex;
  std::string tenant;
  std::vector<Json> parcels;           // newest first
  // Holds the answer, not the parcel, so a repeated key gets the same reply even after the parcel
  // has moved on.
  std::map<std::string, Json> booked;  // by idempotency key
  int nextSpare = 0;

  Json* find(const std::string& id) {
    for (Json& p : parcels)
      if (p["id"] == id) return &p;
    return nullptr;
  }
  // Hands out sh-new-1 to sh-new-60 once each, then an empty text, which ends as a 503. The names
  // must match those scriptShipping registers routes for.
  std::string spareId() {
    if (nextSpare >= kSpareParcels) return {};
    return "sh-new-" + std::to_string(++nextSpare);
  }
};

// rawStatus and note are left out when not given, rather than sent as null.
Json event(const std::string& status, const std::string& at, const std::string& source,
           const std::optional<std::string>& raw = std::nullopt,
           const std::optional<std::string>& note = std::nullopt) {
  Json e{{"status", status}, {"at", at}, {"source", source}};
  if (raw) e["rawStatus"] = *raw;
  if (note) e["note"] = *note;
  return e;
}

// The courier's wording and the steps a parcel of that status went through, oldest first.
Json eventsFor(const std::string& status, std::int64_t bookedMs) {
  static const std::vector<std::pair<std::string, std::string>> road{
      {"BOOKED", "Pickup requested"},
      {"PICKED_UP", "Picked up from merchant"},
      {"IN_TRANSIT", "At sorting hub"},
      {"OUT_FOR_DELIVERY", "Out for delivery with rider"},
      {"DELIVERED", "Delivered to customer"}};
  Json events = Json::array();
  std::int64_t at = bookedMs;
  for (const auto& [step, raw] : road) {
    // These parcels leave the road before the rider step. A RETURNED one has steps at 0, 7 and 14
    // hours after booking, then its own closing event at 21.
    const bool ending = status == "RETURNED" || status == "CANCELLED" || status == "FAILED";
    if (ending && step == "OUT_FOR_DELIVERY") break;
    events.push_back(event(step, shippingIso(at), events.size() % 2 == 0 ? "webhook" : "poll", raw));
    // The step equal to the status is added before the walk stops: IN_TRANSIT gives three events,
    // DELIVERED all five, the last 28 hours after booking.
    if (step == status) break;
    at += 7 * 3600 * 1000;
  }
  if (status == "RETURNED")
    events.push_back(event("RETURNED", shippingIso(at), "webhook", "Customer refused", "Phone off"));
  if (status == "CANCELLED")
    events.push_back(event("CANCELLED", shippingIso(at), "manual", std::nullopt, "Customer cancelled"));
  // A failed booking never set out, so the steps gathered above are replaced by a single event at
  // the booking time.
  if (status == "FAILED")
    events = Json::array({event("FAILED", shippingIso(bookedMs), "poll", "Address outside coverage")});
  return events;
}

// index feeds the made-up figures, so the same position gives the same numbers: PATHAO at 3 gets
// PA-880111, C5100039 and 1250 grams.
Json parcelJson(const std::string& id, const DemoOrder& o, const std::string& status, const std::string& courier,
                std::int64_t bookedMs, int index) {
  // The order's total is in hundredths, hence the division. A paid order leaves nothing to
  // collect.
  const double due = o.paymentStatus == "PAID" ? 0.0 : static_cast<double>(o.grandTotal()) / 100.0;
  Json p{{"id", id},
         {"orderId", o.id},
         {"orderNumber", o.orderNumber},
         {"provider", courier},
         {"status", status},
         {"kind", "FORWARD"},
         {"currency", "BDT"},
         {"createdAt", shippingIso(bookedMs)},
         {"events", eventsFor(status, bookedMs)},
         {"codAmount", twoDecimals(due)}};
  // A failed booking has no tracking number, consignment, label or cost, so code that reads a
  // parcel tests for these keys first.
  if (status != "FAILED") {
    p["bookedAt"] = shippingIso(bookedMs);
    p["trackingNumber"] = courier.substr(0, 2) + "-" + std::to_string(880000 + index * 37);
    p["consignmentId"] = "C" + std::to_string(5100000 + index * 13);
    p["trackingUrl"] = "https://track.example.com/parcel/" + p["trackingNumber"].get<std::string>();
    p["labelUrl"] = "https://labels.example.com/" + id + ".pdf";
    p["cost"] = courier == "PATHAO" ? "60.00" : "70.00";
    p["weightGrams"] = 500 + (index % 4) * 250;
    p["lastSyncedAt"] = shippingIso(bookedMs + 20 * 3600 * 1000);
  } else {
    p["failureMessage"] = "The courier does not deliver to this area.";
  }
  // The parcel's courier wording is that of its newest event. The closing event of a cancelled
  // parcel has none, so the key stays absent.
  const Json& last = p["events"].back();
  if (last.contains("rawStatus")) p["rawStatus"] = last["rawStatus"];
  if (status == "DELIVERED") {
    p["deliveredAt"] = last["at"];
    // Where cash was due, an index divisible by 3 counts as handed over 48 hours after booking;
    // other delivered parcels with cash show as pending in statsOf.
    if (due > 0 && index % 3 == 0) p["codCollectedAt"] = shippingIso(bookedMs + 48 * 3600 * 1000);
  }
  return p;
}

// Changes the status and adds the matching event together, so the newest event agrees with the
// status. The event has no courier wording; sync sets the parcel's rawStatus itself.
void addEvent(Json& parcel, const std::string& status, const std::string& source,
              const std::optional<std::string>& note = std::nullopt) {
  parcel["status"] = status;
  parcel["events"].push_back(event(status, shippingNow(), source, std::nullopt, note));
  parcel["lastSyncedAt"] = shippingNow();
}

bool openStatus(const std::string& status) {
  // Names the closed states, so a new state counts as open until it is added here.
  return status != "DELIVERED" && status != "RETURNED" && status != "CANCELLED" && status != "FAILED" &&
         status != "DRAFT";
}

Json statsOf(const ShippingStore& store, int days) {
  // Widened before multiplying: 365 days are 31536000000 ms, too many for 32 bits.
  const std::int64_t since = QDateTime::currentMSecsSinceEpoch() - static_cast<std::int64_t>(days) * 86400000;
  std::map<std::string, std::map<std::string, int>> byCourier;
  // The map sorts couriers by name; this list keeps the order in which they first appear.
  std::vector<std::string> order;
  std::map<std::string, int> open;
  int failed = 0;
  double pending = 0, collected = 0;
  int pendingCount = 0, collectedCount = 0;
  for (const Json& p : store.parcels) {
    const std::string status = p["status"];
    // Counted before the window test, so this total takes in failures of any age, while the failed
    // figures in the rows keep to the window.
    if (status == "FAILED") ++failed;
    const std::int64_t at =
        QDateTime::fromString(QString::fromStdString(p["createdAt"].get<std::string>()), Qt::ISODateWithMs)
            .toMSecsSinceEpoch();
    if (at < since) continue;
    const std::string courier = p["provider"];
    // Must come before the [] below, which creates the row and would make the courier look known.
    if (!byCourier.contains(courier)) order.push_back(courier);
    auto& row = byCourier[courier];
    ++row["total"];
    if (status != "FAILED" && status != "DRAFT") ++row["booked"];
    // Outcomes are counted under the status names, in the same map as total and booked; one that
    // did not occur reads as 0 later.
    if (status == "DELIVERED" || status == "RETURNED" || status == "FAILED") ++row[status];
    if (openStatus(status)) ++open[status];
    const double cod = p.contains("codAmount") ? std::stod(p["codAmount"].get<std::string>()) : 0.0;
    if (status == "DELIVERED" && cod > 0) {
      if (p.contains("codCollectedAt")) {
        collected += cod;
        ++collectedCount;
      } else {
        pending += cod;
        ++pendingCount;
      }
    }
  }
  Json rows = Json::array();
  for (const std::string& courier : order) {
    auto& r = byCourier[courier];
    Json row{{"provider", courier},       {"booked", r["booked"]}, {"delivered", r["DELIVERED"]},
             {"returned", r["RETURNED"]}, {"failed", r["FAILED"]}, {"total", r["total"]}};
    const int settled = r["DELIVERED"] + r["RETURNED"] + r["FAILED"];
    // Rates are shares of the finished parcels: 8 delivered, 1 returned and 1 failed give 0.8 and
    // 0.1. With none finished they are left out, which also avoids dividing by zero.
    if (settled > 0) {
      row["deliveryRate"] = static_cast<double>(r["DELIVERED"]) / settled;
      row["returnRate"] = static_cast<double>(r["RETURNED"]) / settled;
    }
    rows.push_back(row);
  }
  Json openJson = Json::object();
  for (const auto& [status, count] : open) openJson[status] = count;
  return {{"since", shippingIso(since)},
          {"days", days},
          {"byProvider", rows},
          {"open", openJson},
          {"failed", failed},
          {"cod",
           {{"pendingAmount", twoDecimals(pending)},
            {"pendingCount", pendingCount},
            {"collectedAmount", twoDecimals(collected)},
            {"collectedCount", collectedCount}}}};
}

// Shared by the list and the export. The pointers lead into store.parcels, so the caller keeps the
// lock until it has copied or written out the rows.
std::vector<const Json*> filtered(const ShippingStore& store, const std::map<std::string, std::string>& p) {
  std::vector<const Json*> out;
  const std::string status = param(p, "status");
  const std::string provider = param(p, "provider");
  const QString q = QString::fromStdString(param(p, "q"));
  const std::string from = param(p, "from");
  const std::string to = param(p, "to");
  for (const Json& parcel : store.parcels) {
    if (!status.empty() && parcel["status"] != status) continue;
    if (!provider.empty() && parcel["provider"] != provider) continue;
    const std::string created = parcel["createdAt"];
    // For this fixed form, text order is time order. A bare date works as from and takes in that
    // whole day; as to it sorts before the day's times, so a full time is needed to include them.
    if (!from.empty() && created < from) continue;
    if (!to.empty() && created > to) continue;
    // A match inside one of the three numbers is enough, in either letter case. Failed parcels
    // lack two of them, hence the contains test.
    if (!q.isEmpty()) {
      bool hit = false;
      for (const char* key : {"orderNumber", "trackingNumber", "consignmentId"}) {
        if (parcel.contains(key) &&
            QString::fromStdString(parcel[key].get<std::string>()).contains(q, Qt::CaseInsensitive))
          hit = true;
      }
      if (!hit) continue;
    }
    out.push_back(&parcel);
  }
  return out;
}

std::string csvOf(const std::vector<const Json*>& rows) {
  std::string out = "Order,Courier,Status,Tracking,Cash to collect,Booked\n";
  for (const Json* p : rows) {
    // value() turns an absent field into an empty cell, which keeps the columns in line: a failed
    // parcel has nothing under Tracking and Booked. The order must follow the heading above.
    out += p->value("orderNumber", "") + "," + (*p)["provider"].get<std::string>() + "," +
           (*p)["status"].get<std::string>() + "," + p->value("trackingNumber", "") + "," + p->value("codAmount", "") +
           "," + p->value("bookedAt", "") + "\n";
  }
  return out;
}

FakeAnswer refused(int status, const std::string& message) { return FakeAnswer::json({{"message", message}}, status); }

Json shippingBody(const FakeRequest& r) {
  // An empty or unreadable body becomes {}, so callers use their defaults or refuse for the
  // missing field.
  if (r.body.empty()) return Json::object();
  try {
    return Json::parse(r.body);
  } catch (...) {
    return Json::object();
  }
}

// A new parcel the service books for a delivered one, or for an order.
Json newParcel(ShippingStore& store, const Json& from, const std::string& kind, const std::string& note) {
  const std::string id = store.spareId();
  // Null tells the caller that the spare ids have run out; nothing has been added.
  if (id.empty()) return Json();
  // A full copy, so order, courier and weight carry over; what belongs to the first trip is
  // replaced or erased below. SF-88120 collected back becomes SF-88120-R.
  Json p = from;
  p["id"] = id;
  p["kind"] = kind;
  p["status"] = "BOOKED";
  p["createdAt"] = shippingNow();
  p["bookedAt"] = shippingNow();
  p["trackingNumber"] = from.value("trackingNumber", std::string("NP")) + "-" + kind.substr(0, 1);
  p["events"] = Json::array({event("BOOKED", shippingNow(), "manual", std::nullopt,
                                   note.empty() ? std::nullopt : std::optional<std::string>(note))});
  p.erase("deliveredAt");
  p.erase("codCollectedAt");
  p.erase("rawStatus");
  p["parentShipmentId"] = from["id"];
  // No cash is collected on the way back, whereas an exchange keeps the copied amount.
  if (kind == "REVERSE") p["codAmount"] = "0.00";
  // from can be an element of this same vector, so it must not be read after the insertion.
  store.parcels.insert(store.parcels.begin(), p);
  return p;
}

void parcelRoutes(test::FakeService& service, std::shared_ptr<ShippingStore> store, const std::string& id) {
  const std::string base = "/api/v1/app/shipments/" + id;
  // The parcel is looked up at request time, so a spare id answers 404 until a booking takes it.
  service.on("GET", base, [store, id](const FakeRequest&) {
    std::lock_guard lock(store->mutex);
    const Json* p = store->find(id);
    return p ? FakeAnswer::json(*p) : refused(404, "No such parcel.");
  });
  // Holds what the actions share: the lock, the lookup and the 404. service is captured by
  // reference because act is used during registration alone; the handlers keep copies of the rest.
  const auto act = [&service, store, id, base](const std::string& what,
                                               std::function<FakeAnswer(ShippingStore&, Json&, const Json&)> change) {
    service.on("POST", base + "/" + what, [store, id, change](const FakeRequest& r) {
      std::lock_guard lock(store->mutex);
      Json* p = store->find(id);
      if (p == nullptr) return refused(404, "No such parcel.");
      return change(*store, *p, shippingBody(r));
    });
  };
  act("sync", [](ShippingStore&, Json& p, const Json&) {
    static const std::map<std::string, std::string> next{{"BOOKED", "PICKED_UP"},
                                                         {"PICKED_UP", "IN_TRANSIT"},
                                                         {"IN_TRANSIT", "OUT_FOR_DELIVERY"},
                                                         {"OUT_FOR_DELIVERY", "DELIVERED"}};
    const auto it = next.find(p["status"].get<std::string>());
    // One step a call, so a booked parcel needs four syncs to be delivered. A state with no next
    // step gets a new sync time and no event.
    if (it != next.end()) {
      addEvent(p, it->second, "poll");
      p["rawStatus"] = "Status " + it->second;
      if (it->second == "DELIVERED") p["deliveredAt"] = shippingNow();
    } else {
      p["lastSyncedAt"] = shippingNow();
    }
    return FakeAnswer::json(p);
  });
  act("cancel", [](ShippingStore&, Json& p, const Json& body) {
    const std::string reason = body.value("reason", "");
    if (reason.empty()) return refused(400, "Give the courier a reason.");
    if (p["status"] == "DELIVERED") return refused(409, "A delivered parcel cannot be cancelled.");
    addEvent(p, "CANCELLED", "manual", reason);
    return FakeAnswer::json(p);
  });
  act("cod-collected", [](ShippingStore&, Json& p, const Json&) {
    // Repeating the call keeps the first time.
    if (!p.contains("codCollectedAt")) p["codCollectedAt"] = shippingNow();
    return FakeAnswer::json(p);
  });
  for (const auto& [path, kind] : {std::pair{"reverse-pickup", "REVERSE"}, std::pair{"exchange", "EXCHANGE"}}) {
    const std::string k = kind;
    act(path, [k](ShippingStore& s, Json& p, const Json& body) {
      if (p["status"] != "DELIVERED") return refused(409, "Only a delivered parcel can go back.");
      // The insertion in newParcel shifts the list, after which p must not be used; the answer
      // comes from the returned copy.
      const Json made = newParcel(s, p, k, body.value("note", ""));
      if (made.is_null()) return refused(503, "The courier is busy; try again later.");
      return FakeAnswer::json(made);
    });
  }
}

void orderRoutes(test::FakeService& service, std::shared_ptr<ShippingStore> store,
                 std::shared_ptr<DemoOrderStore> orders, const DemoOrder& order) {
  const std::string base = "/api/v1/app/orders/" + order.id;
  const std::string id = order.id;
  service.on("GET", base + "/shipments", [store, id](const FakeRequest&) {
    std::lock_guard lock(store->mutex);
    Json list = Json::array();
    // New parcels go in at the front, so walking backwards puts the latest booking last.
    for (auto it = store->parcels.rbegin(); it != store->parcels.rend(); ++it)
      if ((*it)["orderId"] == id) list.push_back(*it);
    return FakeAnswer::json(list);
  });
  service.on("POST", base + "/courier/quote", [](const FakeRequest& r) {
    const Json body = shippingBody(r);
    const bool outside = body.value("connectionId", "") == "conn-redx";
    return FakeAnswer::json({{"amount", outside ? "130.00" : "70.00"}, {"currency", "BDT"}, {"estimated", true}});
  });
  const DemoOrder copy = order;
  service.on("POST", base + "/courier", [store, orders, copy](const FakeRequest& r) {
    const std::string key = r.header("idempotency-key").value_or("");
    std::lock_guard lock(store->mutex);
    // A known key gets its first answer before the body is read, and no spare id is spent.
    // Refusals are not stored, so the same key can be tried again after one.
    if (!key.empty()) {
      if (const auto seen = store->booked.find(key); seen != store->booked.end()) return FakeAnswer::json(seen->second);
    }
    const Json body = shippingBody(r);
    static const std::map<std::string, std::string> couriers{
        {"conn-pathao", "PATHAO"}, {"conn-steadfast", "STEADFAST"}, {"conn-redx", "REDX"}};
    const auto courier = couriers.find(body.value("connectionId", ""));
    if (courier == couriers.end()) return refused(400, "Pick a courier connection.");
    const std::string parcelId = store->spareId();
    if (parcelId.empty()) return refused(503, "The courier is busy; try again later.");
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    Json p = parcelJson(parcelId, copy, "BOOKED", courier->second, now, static_cast<int>(store->parcels.size()));
    // The amount sent replaces the one parcelJson took from the order's total; left out, it is
    // 0.00.
    p["codAmount"] = body.value("codAmount", "0.00");
    store->parcels.insert(store->parcels.begin(), p);
    Json answer{{"id", parcelId}, {"status", "BOOKED"}, {"consignmentId", p["consignmentId"]}};
    if (!key.empty()) store->booked[key] = answer;
    // The order now has its parcel, so it no longer offers a booking.
    {
      // Taken while store->mutex is held. Code that needs both must lock in this order, or two
      // threads can block each other.
      std::lock_guard orderLock(orders->mutex);
      if (DemoOrder* booked = orders->find(copy.id)) {
        booked->shipmentStatus = "BOOKED";
        booked->courier = courier->second;
        Json& detail = orderDetailJson(*orders, *booked);
        detail["shipment"] = {{"id", parcelId},
                              {"provider", courier->second},
                              {"status", "BOOKED"},
                              {"codAmount", p["codAmount"]},
                              {"bookedAt", p["bookedAt"]}};
        if (p.contains("trackingNumber")) detail["shipment"]["trackingNumber"] = p["trackingNumber"];
      }
    }
    return FakeAnswer::json(answer);
  });
}

}  // namespace

void scriptShipping(test::FakeService& service, std::shared_ptr<DemoOrderStore> orders) {
  auto store = std::make_shared<ShippingStore>();
  std::vector<DemoOrder> all;
  {
    // Copying under the lock lets the rest run without it. Orders added afterwards get no routes
    // here.
    std::lock_guard lock(orders->mutex);
    store->tenant = orders->tenant;
    all = orders->orders;
  }
  const std::int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
  int index = 0;
  for (const DemoOrder& o : all) {
    // Counts orders without a parcel too, so a parcel's made-up numbers follow its order's place
    // in the whole list.
    ++index;
    if (!o.shipmentStatus || !o.courier) continue;
    // Booked some hours after the order, never later than now.
    const std::int64_t booked = o.placedAtMs + std::min<std::int64_t>(5 * 3600 * 1000, (nowMs - o.placedAtMs) / 2);
    // The booking time is 5 hours after the order or half its age, whichever is less: an order 20
    // hours old was booked after 5 hours, one 4 hours old after 2.
    store->parcels.push_back(parcelJson("sh-" + o.id, o, *o.shipmentStatus, *o.courier, booked, index));
  }
  // The detailed orders: the delivered one has its parcel and a collect-back that came home.
  for (const auto& [id, number] : kDetailedOrders) {
    DemoOrder o;
    o.id = id;
    o.orderNumber = number;
    o.paymentStatus = id == "demo-order-3" ? "PAID" : "UNPAID";
    all.push_back(o);
  }
  {
    // Relies on demo-order-3 being last in kDetailedOrders; reordering that table would give this
    // parcel to another order. As the order is PAID, its cash to collect is 0.00.
    DemoOrder delivered = all.back();
    const std::int64_t at =
        QDateTime::fromString(QStringLiteral("2026-12-14T13:00:00.000Z"), Qt::ISODateWithMs).toMSecsSinceEpoch();
    Json p = parcelJson("sh-3", delivered, "DELIVERED", "STEADFAST", at, 3);
    p["trackingNumber"] = "SF-88120";
    store->parcels.insert(store->parcels.begin(), p);
  }

  // The booking handler accepts these same ids; a connection added here also needs an entry in its
  // couriers map.
  service.on("GET", "/api/v1/app/couriers",
             FakeAnswer::json(Json::array({
                 {{"id", "conn-pathao"}, {"provider", "PATHAO"}, {"label", "Pathao Dhaka"}},
                 {{"id", "conn-steadfast"}, {"provider", "STEADFAST"}, {"label", "Steadfast"}},
                 {{"id", "conn-redx"}, {"provider", "REDX"}, {"label", "RedX outside Dhaka"}},
             })));
  service.on("GET", "/api/v1/app/shipments", [store](const FakeRequest& r) {
    const auto p = shippingParams(r);
    // atoi gives 0 for missing or unreadable text, which max turns into page 1. The limit is 25
    // when absent and at least 1.
    const int page = std::max(1, std::atoi(param(p, "page").c_str()));
    const int limit = std::max(1, param(p, "limit").empty() ? 25 : std::atoi(param(p, "limit").c_str()));
    std::lock_guard lock(store->mutex);
    const std::vector<const Json*> rows = filtered(*store, p);
    Json data = Json::array();
    // Page 3 with a limit of 25 covers rows 50 to 74, counted from 0; a page past the end gives an
    // empty list.
    for (std::size_t i = static_cast<std::size_t>((page - 1) * limit);
         i < rows.size() && i < static_cast<std::size_t>(page * limit); ++i)
      data.push_back(*rows[i]);
    const int total = static_cast<int>(rows.size());
    // Rounds up: 51 rows at 25 make 3 pages. No rows make 0 pages, and hasNextPage is then false.
    const int pages = (total + limit - 1) / limit;
    return FakeAnswer::json({{"data", data},
                             {"meta",
                              {{"page", page},
                               {"limit", limit},
                               {"total", total},
                               {"totalPages", pages},
                               {"hasNextPage", page < pages},
                               {"hasPreviousPage", page > 1}}}});
  });
  service.on("GET", "/api/v1/app/shipping/stats", [store](const FakeRequest& r) {
    // A missing value becomes 1 day and 1000 becomes 365.
    const int days = std::clamp(std::atoi(param(shippingParams(r), "days").c_str()), 1, 365);
    std::lock_guard lock(store->mutex);
    return FakeAnswer::json(statsOf(*store, days));
  });
  service.on("GET", "/api/v1/app/exports/shipments", [store](const FakeRequest& r) {
    std::lock_guard lock(store->mutex);
    return FakeAnswer::text(csvOf(filtered(*store, shippingParams(r))), 200, "text/csv; charset=utf-8");
  });
  std::vector<std::string> ids;
  for (const Json& p : store->parcels) ids.push_back(p["id"]);
  // Must stay in step with spareId: an id without routes here would belong to a parcel that its
  // own calls cannot reach.
  for (int i = 1; i <= kSpareParcels; ++i) ids.push_back("sh-new-" + std::to_string(i));
  for (const std::string& id : ids) parcelRoutes(service, store, id);
  // all now includes the detailed orders, so they can be quoted and booked as well.
  for (const DemoOrder& o : all) orderRoutes(service, store, orders, o);
}

}  // namespace ivrelt::demo
