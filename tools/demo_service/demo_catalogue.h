#pragma once
// The demo shop's goods and customers, generated from a seed: a few hundred variants in
// categories of up to three levels, named in Bengali or English, with barcodes, SKUs, brands and
// the serial numbers of the gadgets. The same seed gives the same shop on every run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ivrelt::demo {

// Money in the demo is held in paisa (1/100 of a taka).
using Paisa = std::int64_t;

struct DemoCategory {
  std::string id;
  std::string name;
  std::optional<std::string> parentId;
};

struct DemoItem {
  std::string variantId;
  std::string productId;
  std::string name;
  std::optional<std::string> label;  // the variant's label; none for a product of one variant
  std::string sku;
  std::optional<std::string> barcode;
  std::optional<std::string> brand;  // none: unbranded
  std::string categoryId;
  Paisa price = 0;
  std::optional<Paisa> costPrice;
  std::optional<Paisa> compareAtPrice;
  bool tracked = true;
  bool trackSerials = false;
  std::int64_t stock = 0;  // at the shop's one location
  std::optional<int> warrantyMonths;
  std::vector<std::string> serials;  // in stock, for serial-tracked items
};

struct DemoCustomer {
  std::string id;
  std::string name;
  std::string phone;
  std::optional<std::string> email;
  bool wholesale = false;
  Paisa dueBalance = 0;
  int ordersCount = 0;
};

struct DemoCatalogue {
  std::vector<DemoCategory> categories;
  std::vector<DemoItem> items;  // products in order, their variants together
  std::vector<DemoCustomer> customers;
};

inline constexpr std::uint32_t kDemoSeed = 20261215;
inline constexpr int kDemoProducts = 200;

DemoCatalogue makeCatalogue(std::uint32_t seed = kDemoSeed, int products = kDemoProducts);

// A valid EAN-13 from its first twelve digits.
std::string ean13(const std::string& twelveDigits);

// "85.00" for 8500.
std::string moneyText(Paisa amount);

}  // namespace ivrelt::demo
