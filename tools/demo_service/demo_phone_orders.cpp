/*
 * Answers the requests of an order taken by phone, from a shared copy of the catalogue's items and
 * the demo's order store. quoteOf is the one place that prices delivery: the quote route calls it
 * with the client's subtotal, and placing an order calls it again with a subtotal added up from
 * the catalogue's prices. Search results and the sample's candidates both come from pickOf, so
 * they have the same fields. Placing takes the lock on the remembered keys first and the store's
 * lock inside it, and scripts the new order's routes once the store is released.
 */
#include "demo_phone_orders.h"

#include "demo_order_actions.h"

#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

constexpr std::size_t kMostPicks = 20;
constexpr Paisa kFreeFrom = 500000;  // ৳5,000

// An untracked item gets no "available" field at all, which is not the same as 0; a tracked one
// whose stock has gone below zero shows 0.
Json pickOf(const DemoItem& item) {
  Json pick{{"variantId", item.variantId},    {"productId", item.productId},
            {"productName", item.name},       {"sku", item.sku},
            {"price", moneyText(item.price)}, {"currency", "BDT"}};
  if (item.label) pick["variantName"] = *item.label;
  if (item.tracked) pick["available"] = std::max<std::int64_t>(item.stock, 0);
  return pick;
}

// The text comes back trimmed and in lower case, which matches relies on: it lowers the item's
// fields but not the needle. A missing q gives an empty string, and the search then lists items up
// to its limit.
std::string queryText(const FakeRequest& request) {
  const QUrlQuery query(QString::fromStdString(request.query));
  return query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().toLower().toStdString();
}

bool matches(const DemoItem& item, const std::string& q) {
  const QString needle = QString::fromStdString(q);
  for (const std::string* field : {&item.name, &item.sku}) {
    if (QString::fromStdString(*field).toLower().contains(needle)) return true;
  }
  return item.label && QString::fromStdString(*item.label).toLower().contains(needle);
}

// Takes taka as text or number and gives whole paisa: "60.00" becomes 6000. The rounding matters
// because 0.29 * 100 falls a little under 29 in floating point, and a plain cast would give 28.
// Text that is no number counts as 0, as does any other JSON type.
Paisa phonePaisaOf(const Json& value) {
  if (value.is_string())
    return static_cast<Paisa>(std::llround(QString::fromStdString(value.get<std::string>()).toDouble() * 100));
  if (value.is_number()) return static_cast<Paisa>(std::llround(value.get<double>() * 100));
  return 0;
}

Json phoneBody(const FakeRequest& request) {
  const Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

// Inside Dhaka ৳60, outside ৳120, cash on delivery 1 % of the goods; free from ৳5,000.
Json quoteOf(const Json& body) {
  const Paisa subtotal = phonePaisaOf(body.value("subtotal", Json("0")));
  const std::string area = body.value("deliveryArea", std::string());
  const bool free = subtotal >= kFreeFrom;
  const Paisa shipping = free ? 0 : (area == "OUTSIDE_DHAKA" ? 12000 : 6000);
  // Integer division drops what is below one paisa, and free delivery does not waive the fee. A
  // subtotal of 250000 outside Dhaka gives shipping 12000, fee 2500 and total 264500; 500000 gives
  // 0, 5000 and 505000.
  const Paisa fee = subtotal / 100;
  Json quote{{"subtotal", moneyText(subtotal)},
             {"shipping", moneyText(shipping)},
             {"codFee", moneyText(fee)},
             {"total", moneyText(subtotal + shipping + fee)},
             {"free", free},
             {"deliveryAreaRequired", true}};
  if (!area.empty()) quote["zone"] = area == "OUTSIDE_DHAKA" ? "outside" : "inside";
  return quote;
}

// Items of one product with several variants, for the sample's choice.
std::vector<const DemoItem*> variantsOfOneProduct(const DemoCatalogue& catalogue) {
  std::map<std::string, std::vector<const DemoItem*>> byProduct;
  for (const DemoItem& item : catalogue.items)
    if (item.label) byProduct[item.productId].push_back(&item);
  // Walking the items again, and not the map, picks the first such product in catalogue order
  // instead of the lowest product id. The returned pointers lead into the catalogue's own items
  // and hold only while it lives.
  for (const DemoItem& item : catalogue.items) {
    const auto& group = byProduct[item.productId];
    if (group.size() >= 2) return {group[0], group[1]};
  }
  return {};
}

Json sampleExtraction(const DemoCatalogue& catalogue) {
  Json items = Json::array();
  const DemoItem* matched = nullptr;
  for (const DemoItem& item : catalogue.items) {
    // The sample orders two pieces, so a tracked item needs more than 2 in stock to be taken as
    // matched.
    if (!item.label && (!item.tracked || item.stock > 2)) {
      matched = &item;
      break;
    }
  }
  if (matched != nullptr) {
    items.push_back({{"text", matched->name},
                     {"quantity", 2},
                     {"options", Json::array()},
                     {"status", "matched"},
                     {"candidates", Json::array({pickOf(*matched)})},
                     {"variantId", matched->variantId}});
  }
  const std::vector<const DemoItem*> choice = variantsOfOneProduct(catalogue);
  if (!choice.empty()) {
    Json candidates = Json::array();
    for (const DemoItem* item : choice) candidates.push_back(pickOf(*item));
    items.push_back({{"text", choice[0]->name},
                     {"quantity", 1},
                     {"options", Json::array({"M"})},
                     {"status", "choose"},
                     {"candidates", candidates}});
  }
  items.push_back({{"text", "লাল টুপি"},
                   {"quantity", 1},
                   {"options", Json::array()},
                   {"status", "notFound"},
                   {"candidates", Json::array()}});
  return Json{{"items", items},
              {"contactName", "নুসরাত জাহান"},
              {"phone", "01833445566"},
              {"altPhone", "01711234567"},
              {"line1", "বাড়ি ১২, রোড ৫, ব্লক সি"},
              {"area", "Mirpur 10"},
              {"district", "Dhaka"},
              {"deliveryArea", "INSIDE_DHAKA"},
              {"note", "সন্ধ্যার পরে ফোন দেবেন"},
              {"statedAmount", 2500}};
}

// Answers by idempotency key. The mutex stays locked for the whole of a placement, so two requests
// with one key cannot both find it missing and place two orders.
struct PlacedOrders {
  std::mutex mutex;
  std::map<std::string, Json> byKey;
};

}  // namespace

void scriptPhoneOrders(test::FakeService& service, const DemoCatalogue& catalogue,
                       std::shared_ptr<DemoOrderStore> store) {
  // The handlers run after this call has returned, so they share a copy of the items and hold no
  // reference to the caller's catalogue.
  auto items = std::make_shared<const std::vector<DemoItem>>(catalogue.items);
  service.on("GET", "/api/v1/app/orders/variants", [items](const FakeRequest& r) {
    const std::string q = queryText(r);
    Json out = Json::array();
    for (const DemoItem& item : *items) {
      if (out.size() >= kMostPicks) break;
      if (q.empty() || matches(item, q)) out.push_back(pickOf(item));
    }
    return FakeAnswer::json(out);
  });
  service.on("POST", "/api/v1/app/orders/phone-quote",
             [](const FakeRequest& r) { return FakeAnswer::json(quoteOf(phoneBody(r))); });
  service.on("POST", "/api/v1/app/phone-history", [](const FakeRequest& r) {
    // A record that differs by the number's last digit, so that numbers look apart.
    const std::string phone = phoneBody(r).value("phone", std::string());
    // A number ending in 6 gives 10 parcels, 8 delivered and 2 cancelled, so the total stays the
    // sum of the two. An empty number counts as 0.
    const int last = phone.empty() ? 0 : std::max(0, phone.back() - '0');
    return FakeAnswer::json(
        {{"provider", "STEADFAST"}, {"totalParcels", 4 + last}, {"totalDelivered", 2 + last}, {"totalCancelled", 2}});
  });
  const Json sample = sampleExtraction(catalogue);
  service.on("POST", "/api/v1/app/orders/ai-extract",
             [sample](const FakeRequest&) { return FakeAnswer::json(sample); });

  auto placed = std::make_shared<PlacedOrders>();
  test::FakeService* routes = &service;
  service.on("POST", "/api/v1/app/orders", [items, store, placed, routes](const FakeRequest& r) {
    const std::string key = r.header("idempotency-key").value_or("");
    std::lock_guard lock(placed->mutex);
    if (!key.empty()) {
      if (auto it = placed->byKey.find(key); it != placed->byKey.end()) return FakeAnswer::json(it->second);
    }
    const Json body = phoneBody(r);
    const Json address = body.value("shippingAddress", Json::object());
    DemoOrder order;
    {
      std::lock_guard orders(store->mutex);
      // Numbers go on from the highest in the store with 1000 as the floor, so an empty store
      // gives 1001. atoi yields 0 for text that does not start with a number. Holding the store's
      // lock until the insert keeps two orders from taking the same number.
      int highest = 1000;
      for (const DemoOrder& o : store->orders) highest = std::max(highest, std::atoi(o.orderNumber.c_str()));
      order.orderNumber = std::to_string(highest + 1);
      order.id = "ord-phone-" + order.orderNumber;
      order.status = "PENDING";
      order.paymentStatus = "UNPAID";
      order.customerId = "cust-phone-" + order.orderNumber;
      order.customerName = address.value("contactName", std::string());
      order.phone = address.value("phone", std::string());
      order.source = "PHONE";
      order.placedOn = "other";
      const QDateTime now = QDateTime::currentDateTimeUtc();
      order.placedAt = now.toString(Qt::ISODateWithMs).toStdString();
      order.placedAtMs = now.toMSecsSinceEpoch();
      int n = 0;
      for (const Json& line : body.value("lines", Json::array())) {
        const std::string variantId = line.value("variantId", std::string());
        const auto item =
            std::find_if(items->begin(), items->end(), [&](const DemoItem& i) { return i.variantId == variantId; });
        if (item == items->end()) continue;
        order.lines.push_back({"item-" + order.orderNumber + "-" + std::to_string(++n), item->variantId, item->name,
                               item->sku, item->price, line.value("quantity", 1)});
      }
      // The total the quote gave: its delivery charge and cash-on-delivery fee, free from ৳5,000.
      Paisa subtotal = 0;
      for (const DemoOrderLine& line : order.lines) subtotal += line.unitPrice * line.quantity;
      const Json quote =
          quoteOf({{"subtotal", moneyText(subtotal)}, {"deliveryArea", address.value("deliveryArea", std::string())}});
      // The order has one field for both charges: 250000 of goods inside Dhaka give 6000 + 2500 =
      // 8500.
      order.shipping = phonePaisaOf(quote["shipping"]) + phonePaisaOf(quote["codFee"]);
      // Unknown variants were skipped above, so the list can be empty here. The key is not stored
      // on this path, and a corrected request may use it again.
      if (order.lines.empty()) {
        return FakeAnswer::json({{"code", "VALIDATION_ERROR"}, {"message", "Add at least one item."}}, 422);
      }
      store->orders.insert(store->orders.begin(), order);
    }
    // Its page opens like any other order's.
    scriptOrderRoutes(*routes, store, order.id);
    const Json answer{{"orderId", order.id}, {"orderNumber", order.orderNumber}};
    if (!key.empty()) placed->byKey[key] = answer;
    return FakeAnswer::json(answer);
  });
}

}  // namespace ivrelt::demo
