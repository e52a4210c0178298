/*
 * Answers the inventory routes of the fake service from one in-memory stock that every handler
 * shares through a shared_ptr. scriptInventory first builds the levels from the shop's catalogue,
 * then registers the read and write routes, and last calls scriptSerialCount, which needs those
 * levels to derive the numbered units. A handler parses its request, takes the stock's mutex,
 * finds a level or location by linear search and answers with JSON built from it. Counts,
 * adjustments, transfers and new locations also pass through invOnce, so a repeated idempotency
 * key does not apply the change twice. Nothing is written to disk, so each start begins from the
 * same seed.
 */
#include "demo_inventory.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_catalogue.h"
#include "demo_shop.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

// Locations are looked up by id, while the code is what a new location is checked against for
// duplicates. The default flag comes from the seed only: new locations get false and the update
// route leaves it alone.
struct InvLocation {
  std::string id;
  std::string name;
  std::string code;
  bool isDefault;
  bool isActive;
  bool online;
  std::optional<std::string> phone;
};

std::vector<InvLocation> invSeedLocations() {
  return {{"demo-loc-1", "Main shop", "MAIN", true, true, true, std::nullopt},
          {"demo-loc-2", "Back store", "BACK", false, true, false, "01700000003"},
          {"demo-loc-3", "Old godown", "OLD", false, false, false, std::nullopt}};
}

// Stock of one variant at one location. The code relies on at most one level per pair, because
// invFind stops at the first match; a transfer therefore adds a level only after a search has
// found none.
struct InvLevel {
  // Borrowed from the catalogue's item list, not owned, so that list must stay in place as long as
  // the stock is used. Levels and units of the same item hold the same pointer, which lets the
  // serial code compare items by address.
  const DemoItem* item;
  std::string locationId;
  std::int64_t quantity;
  // The part of quantity held for orders, not an amount beside it: with quantity 8 and reserved 2,
  // six are available.
  std::int64_t reserved;
  std::int64_t threshold;
  std::optional<std::string> bin;
  std::vector<Json> movements;  // newest first
};

// One numbered unit of a serial-tracked item, wherever it is now.
struct InvUnit {
  std::string id;
  std::string serial;
  const DemoItem* item;
  std::string locationId;
  std::string status;  // IN_STOCK, DAMAGED, RMA, SOLD, RETURNED, RETURNED_TO_SUPPLIER
  // Seeded for SOLD units only; the serial check passes it on when it is set.
  std::optional<std::string> orderNumber;
};

// The mutex guards every other field. Handlers lock it and the helpers that take an InvStock
// reference do not, because std::mutex is not recursive and a second lock on the same thread would
// be an error.
struct InvStock {
  std::mutex mutex;
  std::vector<InvLocation> locations = invSeedLocations();
  std::vector<InvLevel> levels;
  std::vector<InvUnit> units;
  std::map<std::string, Json> keys;  // a write's answer by its idempotency key
  int nextMovement = 1;
};

// Gives nullopt for a missing key but an empty string for a key with no value. The difference
// matters for locationId: missing means all locations, while an empty one matches no level.
std::optional<std::string> invParam(const FakeRequest& request, const char* key) {
  std::string raw = request.query;
  // QUrlQuery leaves a plus sign as it is, so form-style spaces are put back here. This has to
  // come before percent-decoding, so that an encoded plus survives: "red+cap%2B" becomes "red
  // cap+".
  std::replace(raw.begin(), raw.end(), '+', ' ');
  const QUrlQuery query(QString::fromStdString(raw));
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

bool invHolds(const std::string& text, const std::string& part) {
  return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

// The pointer goes into a vector, so it holds only until the next push_back on locations and only
// while the lock is held.
InvLocation* invLocation(InvStock& stock, const std::string& id) {
  for (InvLocation& l : stock.locations)
    if (l.id == id) return &l;
  return nullptr;
}

std::int64_t invAvailable(const InvLevel& l) { return l.quantity - l.reserved; }
// The limit itself counts as low: quantity 6 with 1 reserved leaves 5, which is low at a threshold
// of 5. Zero or less is low here too, so callers that want low and out of stock apart must test
// for out of stock themselves. Untracked items are never low.
bool invLow(const InvLevel& l) { return l.item->tracked && invAvailable(l) <= l.threshold; }

Json invLevelJson(InvStock& stock, const InvLevel& l) {
  const DemoItem& item = *l.item;
  const InvLocation* where = invLocation(stock, l.locationId);
  // The id is made from variant and location, so it stays the same across requests without being
  // stored. A location that cannot be found shows its id as its name. Only values that exist are
  // added below, so a level without a label, bin or cost price lacks those keys rather than
  // carrying null.
  Json j{{"id", "lvl-" + item.variantId + "-" + l.locationId},
         {"variantId", item.variantId},
         {"productId", item.productId},
         {"productName", item.name},
         {"sku", item.sku},
         {"locationId", l.locationId},
         {"locationName", where ? where->name : l.locationId},
         {"quantity", l.quantity},
         {"reserved", l.reserved},
         {"available", invAvailable(l)},
         {"incoming", item.tracked && l.quantity < l.threshold ? 10 : 0},
         {"trackInventory", item.tracked},
         {"allowBackorder", false},
         {"trackSerials", item.trackSerials},
         {"lowStockThreshold", l.threshold},
         {"isLowStock", invLow(l)},
         {"price", moneyText(item.price)},
         {"currency", "BDT"}};
  if (item.label) j["variantName"] = *item.label;
  if (l.bin) j["binLocation"] = *l.bin;
  if (item.costPrice) {
    j["costPrice"] = moneyText(*item.costPrice);
    // A negative quantity counts as zero, so the value of a level never drops below nothing. The
    // summary route clamps the same way, which keeps its total equal to the sum over the tracked
    // levels.
    j["stockValue"] = moneyText(*item.costPrice * std::max<std::int64_t>(0, l.quantity));
  }
  return j;
}

std::string invAgo(int hours) {
  // Time is counted back from a fixed moment and not from the clock, so the dates are the same on
  // every run: 20 hours ago is always 15 Dec 2025, 20:00 UTC.
  const std::int64_t base = 1765900800;  // 16 Dec 2025, 16:00 UTC
  const QDateTime at = QDateTime::fromSecsSinceEpoch(base - std::int64_t(hours) * 3600, QTimeZone::utc());
  return at.toString(Qt::ISODateWithMs).toStdString();
}

Json invMovement(InvStock& stock, const InvLevel& l, const char* type, std::int64_t quantity, std::int64_t after,
                 int hoursAgo, std::optional<std::string> reason, bool withCost) {
  // Only the item is read from the level; the change and the resulting quantity are passed in, so
  // a caller may build the movement before or after it updates the level. The name of who did it
  // follows from hoursAgo alone, so all writes made while running, which pass 0, carry the same
  // name and the same time.
  Json m{{"id", "mv-" + std::to_string(stock.nextMovement++)},
         {"type", type},
         {"quantity", quantity},
         {"quantityAfter", after},
         {"variantId", l.item->variantId},
         {"sku", l.item->sku},
         {"createdAt", invAgo(hoursAgo)},
         {"createdByName", hoursAgo % 3 == 0 ? "Rahim" : "Demo Owner"}};
  if (reason) m["reason"] = *reason;
  if (withCost && l.item->costPrice) m["unitCost"] = moneyText(*l.item->costPrice);
  return m;
}

// A short past per level: received, a few sales, now and then a correction.
void invSeedMovements(InvStock& stock, InvLevel& l, int n) {
  if (!l.item->tracked) return;
  // The past is built backwards from today's quantity, so the newest row ends at what the level
  // holds now. Undoing each change gives the quantity before it, and the oldest row, a purchase,
  // brings in all that is left, so the history starts from zero.
  std::int64_t after = l.quantity;
  std::vector<Json> past;
  // Two to six rows. With quantity 10 and n = 1 there are three: a sale of 2 leaving 10, a sale of
  // 3 leaving 12, and first of all a purchase of 15 leaving 15.
  const int count = 2 + n % 5;
  for (int i = 0; i < count; ++i) {
    const bool received = i == count - 1;
    const std::int64_t q = received ? after : (i % 3 == 2 ? -1 : -(1 + (n + i) % 3));
    const char* type = received ? "PURCHASE" : i % 3 == 2 ? "DAMAGE" : "SALE";
    past.push_back(invMovement(stock, l, type, q, after, 5 + i * 19 + n % 7,
                               i % 3 == 2 ? std::optional<std::string>("Dropped on the floor") : std::nullopt,
                               received));
    // Subtracting a negative change raises the figure, since there was more on the shelf before a
    // sale. For the purchase it comes to 0.
    after -= q;
    if (received) break;
  }
  l.movements = past;
}

FakeAnswer invRefusal(int status, const std::string& message) {
  return FakeAnswer::json({{"statusCode", status}, {"message", message}}, status);
}

InvLevel* invFind(InvStock& stock, const std::string& variant, const std::string& location) {
  for (InvLevel& l : stock.levels)
    if (l.item->variantId == variant && l.locationId == location) return &l;
  return nullptr;
}

// A repeated key gets the first answer again; the first time `make` answers and is kept.
template <class Make>
FakeAnswer invOnce(InvStock& stock, const FakeRequest& r, Make make) {
  // The caller must hold the stock's mutex, so that looking up the key, making the change and
  // keeping the answer are one step. All routes that use this share one key map, so a key spent on
  // a transfer would also be answered from there on an adjustment. A missing or empty key turns
  // the replay off.
  const std::string key = r.header("idempotency-key").value_or("");
  if (!key.empty()) {
    if (auto known = stock.keys.find(key); known != stock.keys.end()) return FakeAnswer::json(known->second);
  }
  // How `make` reports success: it fills answer when the change was made and leaves it empty when
  // it refuses. What it returns is used only for a refusal. Refusals are not kept, so the same key
  // can be tried again after the cause is gone.
  std::optional<Json> answer;
  FakeAnswer refused = make(answer);
  if (!answer) return refused;
  if (!key.empty()) stock.keys[key] = *answer;
  return FakeAnswer::json(*answer);
}

Json invLocationJson(InvStock& stock, const InvLocation& l) {
  std::int64_t variants = 0;
  // Counts levels, including those whose quantity is 0, so this is not the number of variants in
  // stock.
  for (const InvLevel& level : stock.levels) variants += level.locationId == l.id ? 1 : 0;
  Json j{{"id", l.id},
         {"name", l.name},
         {"code", l.code},
         {"isDefault", l.isDefault},
         {"isActive", l.isActive},
         {"fulfillsOnlineOrders", l.online},
         {"variantCount", variants}};
  if (l.phone) j["phone"] = *l.phone;
  return j;
}

// A location holding stock cannot be switched off; the default one never.
void invLocationRoute(FakeService& service, std::shared_ptr<InvStock> stock, const std::string& id) {
  // The handler captures the id and searches for the location on each call. A pointer would not
  // do, since adding a location can move the whole vector. Registering takes no lock, which the
  // new-location route depends on because it calls this while holding the mutex.
  service.on("POST", "/api/v1/app/inventory/locations/" + id, [stock, id](const FakeRequest& r) {
    // With exceptions switched off, a malformed body parses to a discarded value that is not an
    // object, so it ends in the 400 below. The other write routes do the same.
    const Json b = Json::parse(r.body, nullptr, false);
    if (!b.is_object() || b.value("name", "").empty()) return invRefusal(400, "A location needs a name");
    std::lock_guard lock(stock->mutex);
    InvLocation* l = invLocation(*stock, id);
    if (l == nullptr) return invRefusal(404, "No such location");
    const bool active = b.value("isActive", l->isActive);
    // Only the step from active to inactive is checked, so a location that is already off can
    // still be renamed. All refusals come before the first assignment, which leaves a refused
    // location unchanged.
    if (!active && l->isActive) {
      if (l->isDefault) return invRefusal(400, "The default location stays open");
      for (const InvLevel& level : stock->levels)
        if (level.locationId == id && level.quantity > 0)
          return invRefusal(400, "A location that still holds stock cannot be switched off");
    }
    l->name = b["name"];
    // A missing phone clears the stored one just as an empty phone does, whereas a missing
    // isActive or fulfillsOnlineOrders keeps the current value.
    const std::string phone = b.value("phone", "");
    l->phone = phone.empty() ? std::nullopt : std::optional<std::string>(phone);
    l->isActive = active;
    l->online = b.value("fulfillsOnlineOrders", l->online);
    return FakeAnswer::json(invLocationJson(*stock, *l));
  });
}

// The caller must have checked that lines is present and that locationId names a known location,
// because both are read here without a test. Lines are applied one by one: a skipped line does not
// undo those before it.
Json invCountLines(InvStock& stock, const Json& body) {
  int counted = 0, changed = 0;
  Json skipped = Json::array();
  for (const Json& line : body["lines"]) {
    const std::string variant = line.value("variantId", "");
    // A line without a count becomes -1 and is dropped just below, along with lines for unknown
    // variants. These appear neither in counted nor in skipped.
    const std::int64_t value = line.value("counted", std::int64_t{-1});
    InvLevel* l = invFind(stock, variant, body["locationId"].get<std::string>());
    if (l == nullptr || value < 0) continue;
    // A plain number cannot say which units are there, so serial-tracked items are left to the
    // count/one route.
    if (l->item->trackSerials) {
      skipped.push_back({{"variantId", variant}, {"reason", "serials"}});
      continue;
    }
    if (value < l->reserved) {
      skipped.push_back(
          {{"variantId", variant}, {"reason", "Below the " + std::to_string(l->reserved) + " held for orders"}});
      continue;
    }
    ++counted;
    // The count replaces the quantity and the movement records the difference. If a level of 8 is
    // counted as 6, both totals go up and a movement of -2 is added; counted as 8 again, only
    // counted goes up and the history stays as it was.
    if (l->quantity != value) {
      ++changed;
      l->movements.insert(l->movements.begin(), invMovement(stock, *l, "ADJUSTMENT", value - l->quantity, value, 0,
                                                            body.value("reason", "Stock count"), false));
    }
    l->quantity = value;
  }
  return Json{{"counted", counted}, {"changed", changed}, {"skipped", skipped}};
}

// The numbered units of each serial-tracked item: what its shelf holds in stock, the rest sold,
// and beside them one damaged unit, one away for repair, one sent back to the supplier and one
// recorded at the back store, so a check of the serials on its label finds every group.
void invSeedUnits(InvStock& stock) {
  // Runs on across all items, so no two sold units share an order number; the first is CS-1041.
  int sale = 1040;
  for (InvLevel& l : stock.levels) {
    const DemoItem& item = *l.item;
    if (!item.trackSerials || l.locationId != "demo-loc-1") continue;
    for (std::size_t i = 0; i < item.serials.size(); ++i) {
      // Units are matched to the shelf by position: with quantity 3 and five serials, the first
      // three are in stock and the last two are sold. With more stock than serials, the surplus
      // has no unit and shows up as unnumbered in the check.
      const bool held = std::int64_t(i) < l.quantity;
      stock.units.push_back({"unit-" + item.serials[i], item.serials[i], &item, l.locationId,
                             held ? "IN_STOCK" : "SOLD",
                             held ? std::nullopt : std::optional<std::string>("CS-" + std::to_string(++sale))});
    }
    const std::string stem = item.sku + "-";
    stock.units.push_back({"unit-" + stem + "D", stem + "D1", &item, l.locationId, "DAMAGED", std::nullopt});
    stock.units.push_back({"unit-" + stem + "R", stem + "R1", &item, l.locationId, "RMA", std::nullopt});
    stock.units.push_back(
        {"unit-" + stem + "T", stem + "T1", &item, l.locationId, "RETURNED_TO_SUPPLIER", std::nullopt});
    stock.units.push_back({"unit-" + stem + "B", stem + "B1", &item, "demo-loc-2", "IN_STOCK", std::nullopt});
  }
}

// Searches all items and locations, since a serial is treated as unique across the whole stock.
// Units in any status are found, including removed ones.
InvUnit* invUnit(InvStock& stock, const std::string& serial) {
  for (InvUnit& u : stock.units)
    if (u.serial == serial) return &u;
  return nullptr;
}

// Works in two passes. The first walks the units that should be on this shelf and splits them into
// scanned and not scanned; the second walks the scanned serials and sorts those that are not on
// this shelf. It changes nothing, so a check can be repeated freely.
Json invSerialCheck(InvStock& stock, const InvLevel& l, const std::vector<std::string>& scanned) {
  Json found = Json::array(), missing = Json::array(), fresh = Json::array(), restorable = Json::array(),
       blocked = Json::array();
  std::int64_t inStock = 0;
  for (const InvUnit& u : stock.units) {
    if (u.item != l.item || u.locationId != l.locationId || u.status != "IN_STOCK") continue;
    ++inStock;
    const bool seen = std::find(scanned.begin(), scanned.end(), u.serial) != scanned.end();
    (seen ? found : missing).push_back({{"unitId", u.id}, {"serial", u.serial}});
  }
  for (const std::string& serial : scanned) {
    const InvUnit* u = invUnit(stock, serial);
    // The order of the tests matters: once another product is ruled out, the later branches speak
    // of this item only. A unit in stock at this location matches no branch, as the first pass has
    // already put it under found.
    if (u == nullptr) {
      fresh.push_back(serial);
    } else if (u->item != l.item) {
      blocked.push_back({{"serial", serial}, {"reason", "OTHER_PRODUCT"}, {"productName", u->item->name}});
    } else if (u->status == "IN_STOCK" && u->locationId != l.locationId) {
      const InvLocation* where = invLocation(stock, u->locationId);
      blocked.push_back({{"serial", serial}, {"reason", "OTHER_LOCATION"}, {"locationName", where ? where->name : ""}});
    } else if (u->status == "DAMAGED" || u->status == "RMA") {
      restorable.push_back({{"unitId", u->id}, {"serial", serial}, {"status", u->status}});
    } else if (u->status == "SOLD" || u->status == "RETURNED") {
      Json b{{"serial", serial}, {"reason", u->status}};
      if (u->orderNumber) b["orderNumber"] = *u->orderNumber;
      blocked.push_back(b);
    } else if (u->status == "RETURNED_TO_SUPPLIER") {
      blocked.push_back({{"serial", serial}, {"reason", "RETURNED_TO_SUPPLIER"}});
    }
  }
  // The unnumbered figure is the part of the quantity that no unit accounts for: 12 on hand with 9
  // units in stock gives 3. It stays at 0 when there are more units than the quantity says.
  return Json{{"onHand", l.quantity},
              {"reserved", l.reserved},
              {"unnumbered", std::max<std::int64_t>(0, l.quantity - inStock)},
              {"found", found},
              {"notScanned", missing},
              {"newSerials", fresh},
              {"restorable", restorable},
              {"blocked", blocked}};
}

// Anything that is not a list gives an empty result, and entries that are not strings are dropped.
std::vector<std::string> invTexts(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Json& item : list)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

// The check sorts the scanned serials; the count applies the chosen changes and sets on hand.
void scriptSerialCount(FakeService& service, std::shared_ptr<InvStock> stock) {
  {
    // The inventory routes are registered by this time and work on the same stock, so seeding
    // takes the lock. The levels must already be there, as each unit is derived from one.
    std::lock_guard lock(stock->mutex);
    invSeedUnits(*stock);
  }
  service.on("POST", "/api/v1/app/inventory/count/serials/check", [stock](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    if (!b.is_object() || !b.contains("serials") || !b["serials"].is_array())
      return invRefusal(400, "serials must be a list");
    std::lock_guard lock(stock->mutex);
    const InvLevel* l = invFind(*stock, b.value("variantId", ""), b.value("locationId", ""));
    if (l == nullptr || !l->item->trackSerials) return invRefusal(404, "No serial-numbered stock of that item here");
    return FakeAnswer::json(invSerialCheck(*stock, *l, invTexts(b["serials"])));
  });
  service.on("POST", "/api/v1/app/inventory/count/one", [stock](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    if (!b.is_object() || !b.contains("counted") || !b["counted"].is_number_integer() || !b.contains("serials"))
      return invRefusal(400, "counted and serials are required");
    std::lock_guard lock(stock->mutex);
    return invOnce(*stock, r, [&](std::optional<Json>& answer) {
      InvLevel* l = invFind(*stock, b.value("variantId", ""), b.value("locationId", ""));
      if (l == nullptr) return invRefusal(404, "No stock of that item here");
      const std::int64_t counted = b["counted"].get<std::int64_t>();
      // Checked before any unit is touched, so a refused count leaves both the units and the
      // quantity as they were.
      if (counted < l->reserved) return invRefusal(400, std::to_string(l->reserved) + " units are held for orders");
      const Json& changes = b["serials"];
      // The three lists are applied in this order, so a serial in both remove and restore ends up
      // in stock. Serials of another item are passed over. A removed unit stays in the list with
      // its own status and is not erased.
      for (const std::string& serial : invTexts(changes.value("remove", Json::array()))) {
        if (InvUnit* u = invUnit(*stock, serial); u != nullptr && u->item == l->item) u->status = "REMOVED";
      }
      for (const std::string& serial : invTexts(changes.value("restore", Json::array()))) {
        if (InvUnit* u = invUnit(*stock, serial); u != nullptr && u->item == l->item) u->status = "IN_STOCK";
      }
      for (const std::string& serial : invTexts(changes.value("add", Json::array()))) {
        // A serial that is known anywhere, in whatever status, is not added a second time, which
        // keeps serials unique for invUnit.
        if (invUnit(*stock, serial) == nullptr)
          stock->units.push_back({"unit-" + serial, serial, l->item, l->locationId, "IN_STOCK", std::nullopt});
      }
      const std::int64_t before = l->quantity;
      if (counted != before) {
        l->movements.insert(l->movements.begin(), invMovement(*stock, *l, "ADJUSTMENT", counted - before, counted, 0,
                                                              b.value("reason", "Counted by serial"), false));
      }
      // On hand becomes the number that was sent; it is not worked out from the units. Going from
      // 7 to 5 gives a delta of -2 and one movement, while an equal count adds no movement.
      l->quantity = counted;
      answer = Json{
          {"before", before}, {"after", counted}, {"delta", counted - before}, {"stock", invLevelJson(*stock, *l)}};
      return FakeAnswer::json(*answer);
    });
  });
}

}  // namespace

void scriptInventory(FakeService& service, std::shared_ptr<DemoShop> shop) {
  auto stock = std::make_shared<InvStock>();
  // Counts every catalogue item, tracked or not, and decides the shelf figures below, so
  // reordering the catalogue changes which items are empty, low or held. Item 7 is empty, item 9
  // gets 9 % 5 + 1 = 5, and item 8 keeps its catalogue stock.
  int n = 0;
  for (const DemoItem& item : shop->catalogue().items) {
    // The same spread of shelves as the counter's: some empty, some low, a few held for orders.
    const std::int64_t quantity = !item.tracked ? 0 : n % 7 == 0 ? 0 : n % 3 == 0 ? (n % 5) + 1 : item.stock;
    InvLevel main{&item,    "demo-loc-1",
                  quantity, n % 11 == 0 && quantity > 1 ? 1 : 0,
                  5,        n % 4 == 0 ? std::optional<std::string>("A-" + std::to_string(1 + n % 9)) : std::nullopt,
                  {}};
    invSeedMovements(*stock, main, n);
    stock->levels.push_back(main);
    // Some items get a second level at the back store: item 5 has 3 + 5 = 8 there, with a
    // threshold of 2. Serial-tracked items are left out, so their seeded levels are all at the
    // main shop.
    if (item.tracked && !item.trackSerials && n % 4 == 1) {
      InvLevel back{&item, "demo-loc-2", 3 + n % 20, 0, 2, std::nullopt, {}};
      invSeedMovements(*stock, back, n + 1);
      stock->levels.push_back(back);
    }
    ++n;
  }

  service.on("GET", "/api/v1/app/inventory", [stock](const FakeRequest& r) {
    const std::string q = invParam(r, "q").value_or("");
    const std::optional<std::string> location = invParam(r, "locationId");
    const bool low = invParam(r, "lowStockOnly") == "true";
    const bool out = invParam(r, "outOfStockOnly") == "true";
    const int limit = std::clamp(std::stoi(invParam(r, "limit").value_or("20")), 1, 200);
    const int page = std::max(1, std::stoi(invParam(r, "page").value_or("1")));
    std::lock_guard lock(stock->mutex);
    std::vector<const InvLevel*> rows;
    for (const InvLevel& l : stock->levels) {
      if (location && l.locationId != *location) continue;
      // The two filters do not overlap: out of stock takes tracked levels with nothing available,
      // low stock takes those with something left but not above the threshold. Asking for both
      // gives no rows.
      if (out && (!l.item->tracked || invAvailable(l) > 0)) continue;
      if (low && (!invLow(l) || invAvailable(l) <= 0)) continue;
      // Name and SKU match on any part, ignoring case, but a barcode must match in full.
      if (!q.empty() && !invHolds(l.item->name, q) && !invHolds(l.item->sku, q) && l.item->barcode != q) continue;
      rows.push_back(&l);
    }
    const int total = int(rows.size());
    // Rounds up: 45 rows at 20 a page give 3 pages, the last with rows 40 to 44. An empty result
    // still has one page, and a page past the end gives an empty list.
    const int pages = std::max(1, (total + limit - 1) / limit);
    Json data = Json::array();
    for (int i = (page - 1) * limit; i < std::min(total, page * limit); ++i)
      data.push_back(invLevelJson(*stock, *rows[size_t(i)]));
    return FakeAnswer::json({{"data", data},
                             {"meta",
                              {{"page", page},
                               {"limit", limit},
                               {"total", total},
                               {"totalPages", pages},
                               {"hasNextPage", page < pages},
                               {"hasPreviousPage", page > 1}}}});
  });

  service.on("GET", "/api/v1/app/inventory/summary", [stock](const FakeRequest&) {
    std::lock_guard lock(stock->mutex);
    std::int64_t tracked = 0, outOf = 0, low = 0, onHand = 0, reserved = 0, valued = 0, value = 0;
    for (const InvLevel& l : stock->levels) {
      if (!l.item->tracked) continue;
      ++tracked;
      // Testing for out of stock first keeps a level from being counted twice, since invLow is
      // also true at zero. The split is the same as that of the list's filters.
      if (invAvailable(l) <= 0) {
        ++outOf;
      } else if (invLow(l)) {
        ++low;
      }
      onHand += l.quantity;
      reserved += l.reserved;
      if (l.item->costPrice) {
        ++valued;
        value += *l.item->costPrice * std::max<std::int64_t>(0, l.quantity);
      }
    }
    return FakeAnswer::json({{"trackedVariants", tracked},
                             {"outOfStock", outOf},
                             {"lowStock", low},
                             {"totalOnHand", onHand},
                             {"totalReserved", reserved},
                             {"totalIncoming", 0},
                             {"valuedVariants", valued},
                             {"stockValue", moneyText(value)}});
  });

  service.on("GET", "/api/v1/app/inventory/movements", [stock](const FakeRequest& r) {
    const std::string variant = invParam(r, "variantId").value_or("");
    const std::string location = invParam(r, "locationId").value_or("");
    const int limit = std::clamp(std::stoi(invParam(r, "limit").value_or("25")), 1, 100);
    std::lock_guard lock(stock->mutex);
    Json data = Json::array();
    // An unknown variant or location gives an empty list, not an error. As the newest movement is
    // first, the limit cuts off the oldest.
    if (const InvLevel* l = invFind(*stock, variant, location)) {
      for (std::size_t i = 0; i < l->movements.size() && int(i) < limit; ++i) data.push_back(l->movements[i]);
    }
    return FakeAnswer::json({{"data", data},
                             {"meta",
                              {{"page", 1},
                               {"limit", limit},
                               {"total", data.size()},
                               {"totalPages", 1},
                               {"hasNextPage", false},
                               {"hasPreviousPage", false}}}});
  });

  service.on("GET", "/api/v1/app/inventory/locations", [stock](const FakeRequest&) {
    std::lock_guard lock(stock->mutex);
    Json out = Json::array();
    for (const InvLocation& l : stock->locations) out.push_back(invLocationJson(*stock, l));
    return FakeAnswer::json(out);
  });

  // A new location; a code already taken is refused. Each existing one changes at its own path.
  FakeService* s = &service;
  service.on("POST", "/api/v1/app/inventory/locations", [stock, s](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    if (!b.is_object() || b.value("name", "").empty() || b.value("code", "").empty())
      return invRefusal(400, "A location needs a name and a code");
    std::string id;
    {
      std::lock_guard lock(stock->mutex);
      return invOnce(*stock, r, [&](std::optional<Json>& out) {
        for (const InvLocation& l : stock->locations)
          if (l.code == b["code"].get<std::string>()) return invRefusal(409, "That code is taken by " + l.name);
        // Locations are not removed, so the size plus one is a free number: after the three seeded
        // ones, the next is demo-loc-4.
        id = "demo-loc-" + std::to_string(stock->locations.size() + 1);
        stock->locations.push_back({id, b["name"], b["code"], false, true, b.value("fulfillsOnlineOrders", true),
                                    b.contains("phone") ? std::optional<std::string>(b["phone"]) : std::nullopt});
        // The new location needs its own update path at once, as its id was not known when the
        // seeded ones were registered below.
        invLocationRoute(*s, stock, id);
        out = invLocationJson(*stock, stock->locations.back());
        return FakeAnswer::json(*out, 201);
      });
    }
  });
  for (const InvLocation& l : stock->locations) invLocationRoute(service, stock, l.id);

  service.on("POST", "/api/v1/app/inventory/adjust", [stock](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    if (!b.is_object() || !b.contains("variantId") || !b.contains("quantity"))
      return invRefusal(400, "variantId and quantity are required");
    std::lock_guard lock(stock->mutex);
    return invOnce(*stock, r, [&](std::optional<Json>& answer) {
      const std::string location = b.value("locationId", std::string("demo-loc-1"));
      InvLevel* l = invFind(*stock, b.value("variantId", ""), location);
      if (l == nullptr) return invRefusal(404, "No stock of that item here");
      if (!l->item->tracked) return invRefusal(400, "This item's stock is not tracked");
      const std::int64_t q = b["quantity"].get<std::int64_t>();
      // The quantity sent is a signed change, unlike the counts, which send the new total: -2 on a
      // level of 6 leaves 4. The level is updated before the movement is built, so the movement
      // can take the new quantity from it.
      l->quantity += q;
      const std::string type = b.value("type", "ADJUSTMENT");
      l->movements.insert(l->movements.begin(),
                          invMovement(*stock, *l, type.c_str(), q, l->quantity, 0,
                                      b.contains("reason") ? std::optional<std::string>(b["reason"]) : std::nullopt,
                                      type == "PURCHASE"));
      answer = invLevelJson(*stock, *l);
      return FakeAnswer::json(*answer);
    });
  });

  service.on("POST", "/api/v1/app/inventory/transfer", [stock](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    if (!b.is_object()) return invRefusal(400, "A transfer needs a body");
    std::lock_guard lock(stock->mutex);
    return invOnce(*stock, r, [&](std::optional<Json>& answer) {
      const std::string variant = b.value("variantId", "");
      InvLevel* from = invFind(*stock, variant, b.value("fromLocationId", ""));
      const InvLocation* to = invLocation(*stock, b.value("toLocationId", ""));
      const std::int64_t q = b.value("quantity", std::int64_t{0});
      if (from == nullptr || to == nullptr || !to->isActive) return invRefusal(400, "Pick an open location to move to");
      // Units held for orders cannot leave: with 8 on hand and 2 reserved, 6 can be moved and 7 is
      // refused.
      if (q <= 0 || q > invAvailable(*from)) return invRefusal(400, "Not that many are available to move");
      InvLevel* dest = invFind(*stock, variant, to->id);
      if (dest == nullptr) {
        // The destination has no level yet, so it starts at zero with the source's threshold and
        // no bin.
        stock->levels.push_back({from->item, to->id, 0, 0, from->threshold, std::nullopt, {}});
        dest = &stock->levels.back();
        // Adding a level may have moved the vector, which would leave the old source pointer
        // dangling, so it is searched for again. The target location is in another vector and
        // stays valid.
        from = invFind(*stock, variant, b.value("fromLocationId", ""));
      }
      const std::optional<std::string> reason =
          b.contains("reason") ? std::optional<std::string>(b["reason"]) : std::nullopt;
      from->quantity -= q;
      dest->quantity += q;
      from->movements.insert(from->movements.begin(),
                             invMovement(*stock, *from, "TRANSFER_OUT", -q, from->quantity, 0, reason, false));
      dest->movements.insert(dest->movements.begin(),
                             invMovement(*stock, *dest, "TRANSFER_IN", q, dest->quantity, 0, reason, false));
      answer = Json::array({invLevelJson(*stock, *from), invLevelJson(*stock, *dest)});
      return FakeAnswer::json(*answer);
    });
  });

  // One route per variant: the path carries its id. The answer is the level at the variant's
  // first location, which may be another than the one the panel shows.
  std::vector<std::string> variants;
  // Collected once at startup. That is enough, because a transfer can add a level only for a
  // variant that already has one.
  for (const InvLevel& l : stock->levels) {
    if (std::find(variants.begin(), variants.end(), l.item->variantId) == variants.end())
      variants.push_back(l.item->variantId);
  }
  for (const std::string& variant : variants) {
    service.on("POST", "/api/v1/app/inventory/" + variant + "/settings", [stock, variant](const FakeRequest& r) {
      const Json b = Json::parse(r.body, nullptr, false);
      if (!b.is_object() || !b.contains("lowStockThreshold") || !b["lowStockThreshold"].is_number_integer() ||
          b["lowStockThreshold"].get<std::int64_t>() < 0)
        return invRefusal(400, "lowStockThreshold must be a whole number");
      std::lock_guard lock(stock->mutex);
      const InvLevel* first = nullptr;
      for (InvLevel& l : stock->levels) {
        if (l.item->variantId != variant) continue;
        // The threshold is set on all of the variant's levels, whatever their location. At least
        // one is always found, as the variant came from this list and levels are not removed, so
        // first is set when the answer is built.
        l.threshold = b["lowStockThreshold"].get<std::int64_t>();
        if (first == nullptr) first = &l;
      }
      return FakeAnswer::json(invLevelJson(*stock, *first));
    });
  }

  service.on("GET", "/api/v1/app/exports/inventory", [stock](const FakeRequest& r) {
    const std::optional<std::string> location = invParam(r, "locationId");
    std::lock_guard lock(stock->mutex);
    std::string csv = "SKU,Product,Location,On hand,Reserved,Available\n";
    for (const InvLevel& l : stock->levels) {
      if (location && l.locationId != *location) continue;
      // The fields must keep the order of the heading above.
      const InvLocation* where = invLocation(*stock, l.locationId);
      csv += l.item->sku + ",\"" + l.item->name + "\"," + (where ? where->name : l.locationId) + "," +
             std::to_string(l.quantity) + "," + std::to_string(l.reserved) + "," + std::to_string(invAvailable(l)) +
             "\n";
    }
    return FakeAnswer::text(csv, 200, "text/csv; charset=utf-8");
  });

  // A line below what is held for orders is skipped with the reason in words, so a count that
  // skips is one typed away: count a held item below its reserved units.
  service.on("POST", "/api/v1/app/inventory/count", [stock](const FakeRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    // Locked before the body is checked, because the check itself looks up the location. It also
    // makes sure of what invCountLines reads without testing.
    std::lock_guard lock(stock->mutex);
    if (!body.is_object() || !body.contains("lines") || invLocation(*stock, body.value("locationId", "")) == nullptr)
      return invRefusal(400, "Count one location's lines.");
    return invOnce(*stock, r, [&](std::optional<Json>& answer) {
      answer = invCountLines(*stock, body);
      return FakeAnswer::json(*answer);
    });
  });

  // Must come after the levels are seeded, or no units would be made.
  scriptSerialCount(service, stock);
}

}  // namespace ivrelt::demo
