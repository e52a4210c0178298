#pragma once
// The demo's counter as a service keeps it: per shop its registers and shifts, its goods and
// their stock, customers and sales. One state may outlive the service that answers with it, so
// that a service stopped and started again (a test's outage) still has the sales it recorded.
#include <cstddef>
#include <functional>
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

inline constexpr char kDemoShop[] = "demo-shop-1";     // trades: past sales, two registers
inline constexpr char kDemoNewShop[] = "demo-shop-2";  // never sold at its counter

struct DemoCounter;

class DemoShop {
 public:
  DemoShop();
  ~DemoShop();
  DemoShop(const DemoShop&) = delete;
  DemoShop& operator=(const DemoShop&) = delete;

  // What the demo sells (the same in both shops).
  const DemoCatalogue& catalogue() const { return catalogue_; }

  // What a test reads of the service's side: the sales a shop has recorded (newest last), and
  // how many requests each key of a sale came with.
  struct RecordedSale {
    std::string id;
    std::string orderNumber;
    std::string key;
    std::string registerId;
    Paisa grandTotal = 0;
    Paisa change = 0;
    int requests = 0;  // posts under its key, the first included
  };
  std::vector<RecordedSale> sales(const std::string& tenant) const;
  // Sales posts that were refused (no key, a closed shift, an unknown item).
  size_t refusedSales() const;
  // More goods at that shop's counter, priced and sold as its own (a bench's large catalogue).
  void addCounterItems(const std::string& tenant, std::vector<DemoItem> items);
  // The register of that shop has a shift open now (cash may go into its drawer).
  bool registerOpen(const std::string& tenant, const std::string& registerId);

 private:
  friend struct DemoRoutes;
  DemoCounter* counter(const std::string& tenant);  // with mutex_ held; none for another shop

  mutable std::mutex mutex_;
  DemoCatalogue catalogue_;
  std::vector<std::unique_ptr<DemoCounter>> counters_;
  size_t refused_ = 0;
};

// Answers the counter's endpoints of `service` from `shop`.
void scriptCounter(test::FakeService& service, std::shared_ptr<DemoShop> shop);
// A product the editor has just created, in the editor's form, told to the list.
using ProductCreated = std::function<void(const Json& product)>;
// The back office's products list, figures, categories, bulk status and the studio's drafts;
// what it returns adds a created product to the list and its figures.
ProductCreated scriptProducts(test::FakeService& service, std::shared_ptr<DemoShop> shop);
// A product in full as the editor reads it, and its creation (told to `created`), changes,
// options and variants.
void scriptProductEditor(test::FakeService& service, std::shared_ptr<DemoShop> shop, ProductCreated created = {});

}  // namespace ivrelt::demo
