#pragma once
// The demo shop's online orders and its unfinished checkouts, made from a seed: a few hundred
// orders over every status, payment, fraud-check and parcel state, with Bengali and English
// customer names. The store is plain data behind one lock, so that other route files can
// answer an order's own endpoints from the same orders.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/api/json.h"
#include "demo_catalogue.h"

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

struct DemoOrderLine {
  std::string itemId;
  std::string variantId;
  std::string name;
  std::string sku;
  Paisa unitPrice = 0;
  int quantity = 1;
  bool serialTracked = false;  // each unit sold needs its serial number
};

struct DemoOrder {
  std::string id;
  std::string orderNumber;
  std::string status;                     // PENDING ... REFUNDED
  std::string paymentStatus;              // UNPAID, PENDING, PAID, PARTIALLY_REFUNDED, REFUNDED, FAILED
  std::optional<std::string> fraudClass;  // REAL, REVIEW, FRAUD
  bool held = false;
  bool flagged = false;
  std::optional<std::string> duplicateOf;  // the order number it repeats
  std::optional<std::string> shipmentStatus;
  std::optional<std::string> courier;
  std::string customerId;
  std::string customerName;
  std::string phone;
  std::string source;                  // WEB, PHONE, FACEBOOK
  std::string placedOn;                // landing_page, product_page, checkout, home, other
  std::optional<std::string> traffic;  // paid, organic
  std::string placedAt;                // ISO-8601 UTC
  std::int64_t placedAtMs = 0;
  std::vector<DemoOrderLine> lines;
  Paisa shipping = 0;

  Paisa grandTotal() const;
  int itemCount() const;
};

struct DemoCheckout {
  std::string id;
  std::string contactName;
  std::string phone;  // as typed
  std::vector<DemoOrderLine> lines;
  std::string lastSeenAt;
  std::string createdAt;
};

struct DemoOrderStore {
  std::mutex mutex;
  std::string tenant;
  std::vector<DemoOrder> orders;  // newest first
  std::vector<DemoCheckout> checkouts;
  // What an opened order adds to its row (payments, refunds, timeline, notes, the risk check) and
  // its serial numbers, made when the order is first read (demo_order_actions.h); the row stays
  // the truth for status and payment, so that the list and the detail never disagree.
  std::map<std::string, Json> details;
  std::map<std::string, Json> serials;
  std::map<std::string, Json> answers;  // a write's answer by its idempotency key

  // The order of that id, or null; the caller holds the lock.
  DemoOrder* find(const std::string& id);
};

inline constexpr int kDemoOrders = 320;

// `nowMs` dates the orders backwards from then (milliseconds since the epoch, UTC).
std::shared_ptr<DemoOrderStore> makeOrderStore(const DemoCatalogue& catalogue, const std::string& tenant,
                                               std::int64_t nowMs, std::uint32_t seed = kDemoSeed,
                                               int count = kDemoOrders);

// The list row of an order, as the list endpoint gives it.
Json orderRowJson(const DemoOrder& order);
// The statuses an order may move to from its own.
std::vector<std::string> nextStatusesOf(const std::string& status);

// Answers the orders list, its counts and export, the bulk changes and the incomplete checkouts
// of the store's shop.
void scriptOrders(test::FakeService& service, std::shared_ptr<DemoOrderStore> store);

}  // namespace ivrelt::demo
