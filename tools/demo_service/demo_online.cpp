/*
 * Turns the catalogue's tracked items into web products and answers the list, single-change and
 * bulk-change routes over them. scriptOnline groups items into products once, before it registers
 * a route; from then on the handlers share that one OnlineShop through a shared pointer and lock
 * its mutex for each request. Writes change only visibility and quotas, and the list works out its
 * stock figures afresh from the catalogue item each time.
 */
#include "demo_online.h"

#include <QString>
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

constexpr const char* kOnlineVisibilities[] = {"SELLABLE", "INQUIRY", "SHOWCASE", "HIDDEN"};

// A quota caps what the web may sell of this variant; nullopt means no cap, which differs from a
// quota of 0.
struct OnlineVariant {
  const DemoItem* item;
  std::optional<std::int64_t> quota;
};

struct OnlineProduct {
  std::string id;
  std::string name;
  std::string status;
  std::string visibility;
  std::vector<OnlineVariant> variants;
};

struct OnlineShop {
  // The catalogue the variants point into, kept as long as the routes answer.
  std::shared_ptr<DemoShop> shop;
  // Guards visibility and quotas once routes answer. Ids and the list of products stay fixed after
  // the build, so scriptOnline can walk them for their ids without it.
  std::mutex mutex;
  std::vector<OnlineProduct> products;
};

// Keeps an absent key (nullopt) apart from an empty one. For the list, an absent visibility means
// no filter, while "visibility=" matches no product.
std::optional<std::string> onlineParam(const FakeRequest& request, const char* key) {
  const QUrlQuery query(QString::fromStdString(request.query));
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

// The match is exact and case-sensitive. An empty string fails, so a body without a visibility is
// refused too.
bool onlineKnown(const std::string& visibility) {
  return std::find(std::begin(kOnlineVisibilities), std::end(kOnlineVisibilities), visibility) !=
         std::end(kOnlineVisibilities);
}

FakeAnswer onlineRefusal(int status, const std::string& message) {
  return FakeAnswer::json({{"statusCode", status}, {"message", message}}, status);
}

Json onlineProductJson(const OnlineProduct& p) {
  Json variants = Json::array();
  std::int64_t onHand = 0;
  for (const OnlineVariant& v : p.variants) {
    const std::int64_t stock = v.item->tracked ? v.item->stock : 0;
    // One unit is held back once stock passes 3: 10 gives 9, 4 gives 3, and 3 stays 3. The floor
    // turns negative stock into 0 here, while onHand still shows the negative number.
    const std::int64_t available = std::max<std::int64_t>(0, stock - (stock > 3 ? 1 : 0));
    Json j{{"id", v.item->variantId},
           {"sku", v.item->sku},
           {"price", moneyText(v.item->price)},
           {"onHand", stock},
           {"available", available},
           {"onlineAvailable", v.quota ? std::min(*v.quota, available) : available}};
    if (v.item->label) j["label"] = *v.item->label;
    // Sent only when a quota is set, so a client can tell "no quota" from a quota of 0.
    if (v.quota) j["onlineStock"] = *v.quota;
    variants.push_back(j);
    onHand += stock;
  }
  // The price is the first variant's, so a product must have at least one; scriptOnline adds one
  // as soon as it creates the product.
  return Json{{"id", p.id},
              {"name", p.name},
              {"slug", "p-" + p.id},
              {"status", p.status},
              {"onlineVisibility", p.visibility},
              {"price", moneyText(p.variants.front().item->price)},
              {"onHand", onHand},
              {"variants", variants}};
}

}  // namespace

void scriptOnline(FakeService& service, std::shared_ptr<DemoShop> shop) {
  auto online = std::make_shared<OnlineShop>();
  online->shop = shop;
  // Maps a product id to its index in products. An index stays good when the vector grows and
  // moves its elements; a pointer would not.
  std::map<std::string, std::size_t> at;
  int n = 0;
  for (const DemoItem& item : shop->catalogue().items) {
    if (!item.tracked) continue;
    auto found = at.find(item.productId);
    if (found == at.end()) {
      // Most sold online, some taking inquiries or only shown, a few hidden and one in draft.
      const char* visibility = n % 9 == 4 ? "HIDDEN" : n % 7 == 3 ? "SHOWCASE" : n % 5 == 2 ? "INQUIRY" : "SELLABLE";
      // The first matching test wins: product 31 fits both the HIDDEN and SHOWCASE remainders and
      // becomes HIDDEN. The count goes up per product, not per item, so it equals the product's
      // index.
      online->products.push_back({item.productId, item.name, n == 11 ? "DRAFT" : "ACTIVE", visibility, {}});
      found = at.emplace(item.productId, online->products.size() - 1).first;
      ++n;
    }
    OnlineProduct& product = online->products[found->second];
    // Every fourth sold product keeps some stock for the counter.
    const std::optional<std::int64_t> quota =
        product.visibility == "SELLABLE" && found->second % 4 == 1 ? std::optional<std::int64_t>(3) : std::nullopt;
    // The loop variable must stay a reference, because its address is kept. The quota follows the
    // product's index, so its variants share it: products 1, 5 and 9 get 3, while 13 is HIDDEN and
    // gets none.
    product.variants.push_back({&item, quota});
  }

  service.on("GET", "/api/v1/app/pos/online/products", [online](const FakeRequest& r) {
    const std::string q = onlineParam(r, "q").value_or("");
    const std::optional<std::string> visibility = onlineParam(r, "visibility");
    const std::int64_t page = std::max(1, std::stoi(onlineParam(r, "page").value_or("1")));
    const std::int64_t limit = std::clamp(std::stoi(onlineParam(r, "limit").value_or("20")), 1, 100);
    std::lock_guard lock(online->mutex);
    std::map<std::string, std::int64_t> counts;
    Json rows = Json::array();
    std::int64_t total = 0;
    for (const OnlineProduct& p : online->products) {
      // Counted before either filter, so the counts do not change with the search.
      ++counts[p.visibility];
      if (visibility && p.visibility != *visibility) continue;
      if (!q.empty() && !QString::fromStdString(p.name).contains(QString::fromStdString(q), Qt::CaseInsensitive))
        continue;
      // Total goes on counting matches outside the page. Page 2 with a limit of 20 takes matches
      // 20 to 39, counted from 0.
      if (total >= (page - 1) * limit && total < page * limit) rows.push_back(onlineProductJson(p));
      ++total;
    }
    return FakeAnswer::json({{"data", rows},
                             {"total", total},
                             {"page", page},
                             {"limit", limit},
                             {"counts",
                              {{"SELLABLE", counts["SELLABLE"]},
                               {"INQUIRY", counts["INQUIRY"]},
                               {"SHOWCASE", counts["SHOWCASE"]},
                               {"HIDDEN", counts["HIDDEN"]}}}});
  });

  for (const OnlineProduct& p : online->products) {
    const std::string id = p.id;
    service.on("PATCH", "/api/v1/app/pos/online/products/" + id, [online, id](const FakeRequest& r) {
      const Json b = Json::parse(r.body, nullptr, false);
      if (!b.is_object() || !b.contains("visibility") || !onlineKnown(b.value("visibility", "")))
        return onlineRefusal(400, "visibility must be one of SELLABLE, INQUIRY, SHOWCASE, HIDDEN");
      std::lock_guard lock(online->mutex);
      for (OnlineProduct& product : online->products) {
        if (product.id != id) continue;
        product.visibility = b["visibility"];
        if (b.contains("variants") && b["variants"].is_array()) {
          for (const Json& line : b["variants"]) {
            for (OnlineVariant& v : product.variants) {
              if (v.item->variantId != line.value("variantId", "")) continue;
              const Json stock = line.value("onlineStock", Json());
              // Null, a missing onlineStock or anything but an integer lifts the quota. Variants
              // the body does not name keep theirs.
              v.quota =
                  stock.is_number_integer() ? std::optional<std::int64_t>(stock.get<std::int64_t>()) : std::nullopt;
            }
          }
        }
        return FakeAnswer::empty();
      }
      return onlineRefusal(404, "No such product");
    });
  }

  service.on("POST", "/api/v1/app/pos/online/bulk", [online](const FakeRequest& r) {
    const Json b = Json::parse(r.body, nullptr, false);
    if (!b.is_object() || !b.contains("ids") || !b["ids"].is_array() || !onlineKnown(b.value("visibility", "")))
      return onlineRefusal(400, "ids and visibility are required");
    std::lock_guard lock(online->mutex);
    std::int64_t updated = 0;
    // Unknown and non-string ids are passed over without failing the request, and a repeated id
    // counts again: a known id sent twice plus an unknown one gives 2.
    for (const Json& id : b["ids"]) {
      for (OnlineProduct& product : online->products) {
        if (id.is_string() && product.id == id.get<std::string>()) {
          product.visibility = b["visibility"];
          ++updated;
        }
      }
    }
    return FakeAnswer::json({{"updated", updated}});
  });
}

}  // namespace ivrelt::demo
