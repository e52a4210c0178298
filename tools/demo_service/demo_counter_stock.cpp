// The demo counter's stock levels at its one location, as the stock screen lists and counts
// them: running low, out, everything, searched by name, SKU or barcode; a count sets the
// quantity on hand and skips serial-numbered items and counts below what is held for orders.
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "demo_categories.h"
#include "demo_shop.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

constexpr char kStockLocation[] = "demo-loc-1";
constexpr char kStockLocationName[] = "Main shop";
// The threshold is inclusive and is compared with what is available, not with what is on hand: 7
// on hand with 2 held leaves 5, which is low, while 6 available is not.
constexpr int kLowAt = 5;

// The item is borrowed from the shop's catalogue, so the catalogue entries must stay in place for
// as long as the levels are used. What can be sold is quantity minus reserved and is worked out on
// demand, never stored.
struct Level {
  const DemoItem* item;
  std::int64_t quantity;
  std::int64_t reserved;
};

struct Stock {
  std::mutex mutex;
  std::vector<Level> levels;
};

// Plus signs become spaces before parsing because QUrlQuery leaves them alone; a real plus arrives
// as %2B and is decoded afterwards, so it survives. An absent key gives nullopt, while a key
// present without a value gives an empty string.
std::optional<std::string> stockParam(const FakeRequest& request, const char* key) {
  std::string raw = request.query;
  std::replace(raw.begin(), raw.end(), '+', ' ');
  const QUrlQuery query(QString::fromStdString(raw));
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

bool holds(const std::string& text, const std::string& part) {
  return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

Json levelJson(const Level& l) {
  const DemoItem& item = *l.item;
  const std::int64_t available = l.quantity - l.reserved;
  Json j{{"id", "lvl-" + item.variantId},
         {"variantId", item.variantId},
         {"productId", item.productId},
         {"productName", item.name},
         {"sku", item.sku},
         {"locationId", kStockLocation},
         {"locationName", kStockLocationName},
         {"quantity", l.quantity},
         {"reserved", l.reserved},
         {"available", available},
         {"incoming", 0},
         {"trackInventory", true},
         {"allowBackorder", false},
         {"trackSerials", item.trackSerials},
         {"lowStockThreshold", kLowAt},
         {"isLowStock", available <= kLowAt},
         {"price", moneyText(item.price)},
         {"currency", "BDT"}};
  if (item.label) j["variantName"] = *item.label;
  return j;
}

}  // namespace

void scriptCounterStock(FakeService& service, std::shared_ptr<DemoShop> shop) {
  auto stock = std::make_shared<Stock>();
  int n = 0;
  for (const DemoItem& item : shop->catalogue().items) {
    // Untracked items get no level and do not advance n, so the spread below runs over tracked
    // items only.
    if (!item.tracked) continue;
    // A spread of shelves: some empty, some low, a few with units held for orders.
    const std::int64_t quantity = n % 7 == 0 ? 0 : n % 3 == 0 ? (n % 5) + 1 : item.stock;
    // For n = 0 the quantity is 0 and nothing is held. For n = 33 it is 33 % 5 + 1 = 4 with one
    // unit held, leaving 3. Requiring more than one on hand means a held unit never uses up the
    // whole quantity.
    stock->levels.push_back({&item, quantity, n % 11 == 0 && quantity > 1 ? 1 : 0});
    ++n;
  }
  service.on("GET", "/api/v1/app/inventory", [stock, shop](const FakeRequest& r) {
    const std::string q = stockParam(r, "q").value_or("");
    const bool low = stockParam(r, "lowStockOnly") == "true";
    const bool out = stockParam(r, "outOfStockOnly") == "true";
    const int limit = std::clamp(std::stoi(stockParam(r, "limit").value_or("20")), 1, 200);
    const int page = std::max(1, std::stoi(stockParam(r, "page").value_or("1")));
    // Held until the answer is built, because rows keeps pointers into the levels and a count may
    // change them.
    std::lock_guard lock(stock->mutex);
    std::vector<const Level*> rows;
    for (const Level& l : stock->levels) {
      const std::int64_t available = l.quantity - l.reserved;
      if (out && available > 0) continue;
      // Sold-out items are left out of the low list, although levelJson still marks them as low;
      // asking for both filters therefore matches nothing.
      if (low && (available <= 0 || available > kLowAt)) continue;
      // Name and SKU match on any part, ignoring case; a barcode has to match whole.
      if (!q.empty() && !holds(l.item->name, q) && !holds(l.item->sku, q) && l.item->barcode != q) continue;
      rows.push_back(&l);
    }
    const int total = int(rows.size());
    // Rounds up: 45 rows at 20 a page give (45 + 19) / 20 = 3 pages, the last holding rows 40 to
    // 44. No rows still count as one page, and a page past the end returns an empty list.
    const int pages = std::max(1, (total + limit - 1) / limit);
    Json data = Json::array();
    for (int i = (page - 1) * limit; i < std::min(total, page * limit); ++i)
      data.push_back(levelJson(*rows[size_t(i)]));
    return FakeAnswer::json({{"data", data},
                             {"meta",
                              {{"page", page},
                               {"limit", limit},
                               {"total", total},
                               {"totalPages", pages},
                               {"hasNextPage", page < pages},
                               {"hasPreviousPage", page > 1}}}});
  });
  service.on("POST", "/api/v1/app/inventory/count", [stock](const FakeRequest& r) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so gets the 400 below.
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("lines") || body.value("locationId", "") != kStockLocation) {
      return FakeAnswer::json({{"statusCode", 400}, {"message", "Count one location's lines."}}, 400);
    }
    // One lock covers all the lines, so the list never shows a half-applied count.
    std::lock_guard lock(stock->mutex);
    int counted = 0, changed = 0;
    Json skipped = Json::array();
    for (const Json& line : body["lines"]) {
      const std::string variant = line.value("variantId", "");
      const std::int64_t value = line.value("counted", std::int64_t{-1});
      auto level = std::find_if(stock->levels.begin(), stock->levels.end(),
                                [&](const Level& l) { return l.item->variantId == variant; });
      // A missing count reads as -1, so it is passed over here along with unknown variants;
      // neither appears in skipped.
      if (level == stock->levels.end() || value < 0) continue;
      if (level->item->trackSerials) {
        skipped.push_back({{"variantId", variant}, {"reason", "serials"}});
        continue;
      }
      // Counting exactly the held number is accepted and leaves nothing available.
      if (value < level->reserved) {
        skipped.push_back({{"variantId", variant}, {"reason", "reserved"}});
        continue;
      }
      ++counted;
      // A line that confirms the present quantity is counted but not changed.
      if (level->quantity != value) ++changed;
      level->quantity = value;
    }
    return FakeAnswer::json({{"counted", counted}, {"changed", changed}, {"skipped", skipped}});
  });
}

}  // namespace ivrelt::demo
