/*
 * Builds a repeatable shop by walking a fixed table of shelves and filling in brands, prices,
 * costs and stock from one seeded random engine. Categories and customers are fixed lists that use
 * no random numbers. Products are numbered across all shelves, and ids, SKUs and barcodes are
 * derived from that number. Since every draw moves the same engine on, adding, dropping or
 * reordering a draw or a shelf changes the goods that come after it. Barcodes get their check
 * digit from ean13, and amounts stay in whole paisa until moneyText prints them.
 */
#include "demo_catalogue.h"

#include <cstdio>
#include <random>

namespace ivrelt::demo {

namespace {

// A name in both scripts.
struct Words {
  const char* en;
  const char* bn;
};

struct VariantKind {
  const char* label;
  // For a base of 10000 paisa, the 5 kg rice at 480 percent costs 48000, a little less than five
  // single packs.
  int pricePercent;  // of the product's base price
};

// One leaf category: what its products are called, who makes them and how they come.
struct Shelf {
  const char* categoryId;
  // Also starts the serial numbers of the shelf's units.
  const char* code;  // SKU prefix
  // Must not be empty: the product loop takes a remainder by its size.
  std::vector<Words> stems;
  std::vector<Words> brands;          // empty: unbranded goods
  std::vector<VariantKind> variants;  // empty: one variant without a label
  Paisa minPrice;
  Paisa maxPrice;
  // A share rather than a final count: makeCatalogue scales it to the number of products asked
  // for.
  int products;
  // Besides turning on serial tracking, this keeps the stock small, as each unit in stock gets its
  // own serial.
  bool serials = false;
  std::optional<int> warrantyMonths = std::nullopt;
};

// Built once, on the first call. Parents stand before their children, and the category id of each
// shelf must be found here.
const std::vector<DemoCategory>& categoryTree() {
  static const std::vector<DemoCategory> tree{
      {"cat-groceries", "Groceries", std::nullopt},
      {"cat-rice", "চাল ও ডাল", "cat-groceries"},
      {"cat-oil", "Cooking oil", "cat-groceries"},
      {"cat-spices", "মসলা", "cat-groceries"},
      {"cat-snacks", "Snacks", "cat-groceries"},
      {"cat-beverages", "পানীয়", std::nullopt},
      {"cat-tea", "Tea", "cat-beverages"},
      {"cat-drinks", "জুস ও কোমল পানীয়", "cat-beverages"},
      {"cat-care", "Personal care", std::nullopt},
      {"cat-stationery", "স্টেশনারি", std::nullopt},
      {"cat-electronics", "Electronics", std::nullopt},
      {"cat-phones", "মোবাইল ফোন", "cat-electronics"},
      {"cat-accessories", "Accessories", "cat-electronics"},
      {"cat-chargers", "Chargers and cables", "cat-accessories"},
      {"cat-audio", "ইয়ারফোন", "cat-accessories"},
      {"cat-power", "Power banks", "cat-accessories"},
  };
  return tree;
}

// shelves() copies these brand lists when called, so makeCatalogue must not be run from a static
// initialiser in another source file, where they may not have been built yet.
const std::vector<Words> kFoodBrands{
    {"Sonali", "সোনালী"}, {"Shapla", "শাপলা"}, {"Dighi", "দিঘি"}, {"Kashful", "কাশফুল"}, {"Bokul", "বকুল"}};
const std::vector<Words> kCareBrands{{"Nirmol", "নির্মল"}, {"Shishir", "শিশির"}, {"Kashful", "কাশফুল"}};
const std::vector<Words> kGadgetBrands{
    {"Voltra", "ভোল্ট্রা"}, {"Kinetix", "কাইনেটিক্স"}, {"Orbit", "অরবিট"}, {"Lumina", "লুমিনা"}};

// The order of the entries matters: product numbers and random draws follow it, so a shelf put in
// the middle renumbers everything behind it. Prices are in paisa, so 6500 is 65 taka.
std::vector<Shelf> shelves() {
  return {
      {"cat-rice",
       "RIC",
       {{"Miniket Rice", "মিনিকেট চাল"},
        {"Nazirshail Rice", "নাজিরশাইল চাল"},
        {"Chinigura Rice", "চিনিগুঁড়া চাল"},
        {"Red Lentils", "মসুর ডাল"},
        {"Mung Dal", "মুগ ডাল"},
        {"Chickpeas", "ছোলা"}},
       kFoodBrands,
       {{"1 kg", 100}, {"2 kg", 195}, {"5 kg", 480}},
       6500,
       16000,
       22},
      {"cat-oil",
       "OIL",
       {{"Soybean Oil", "সয়াবিন তেল"}, {"Mustard Oil", "সরিষার তেল"}, {"Rice Bran Oil", "রাইস ব্রান তেল"}},
       kFoodBrands,
       {{"1 L", 100}, {"2 L", 196}, {"5 L", 485}},
       16500,
       26000,
       14},
      {"cat-spices",
       "SPC",
       {{"Turmeric Powder", "হলুদ গুঁড়া"},
        {"Chilli Powder", "মরিচ গুঁড়া"},
        {"Cumin", "জিরা"},
        {"Coriander Powder", "ধনিয়া গুঁড়া"},
        {"Garam Masala", "গরম মসলা"}},
       kFoodBrands,
       {{"100 g", 100}, {"200 g", 190}, {"500 g", 450}},
       4000,
       12000,
       22},
      {"cat-snacks",
       "SNK",
       {{"Chanachur", "চানাচুর"}, {"Biscuits", "বিস্কুট"}, {"Potato Crackers", "আলুর চিপস"}, {"Noodles", "নুডলস"}},
       kFoodBrands,
       {},
       1000,
       8500,
       18},
      {"cat-tea",
       "TEA",
       {{"Black Tea", "চা পাতা"}, {"Green Tea", "গ্রিন টি"}, {"Tea Bags", "টি ব্যাগ"}},
       kFoodBrands,
       {{"200 g", 100}, {"400 g", 190}},
       9000,
       24000,
       13},
      {"cat-drinks",
       "DRK",
       {{"Mango Juice", "আমের জুস"}, {"Mineral Water", "মিনারেল পানি"}, {"Lemon Soda", "লেবু সোডা"}},
       kFoodBrands,
       {{"250 ml", 100}, {"500 ml", 180}, {"1 L", 320}},
       2000,
       4500,
       14},
      {"cat-care",
       "CAR",
       {{"Beauty Soap", "সাবান"},
        {"Shampoo", "শ্যাম্পু"},
        {"Toothpaste", "টুথপেস্ট"},
        {"Coconut Hair Oil", "নারিকেল তেল"},
        {"Hand Wash", "হ্যান্ড ওয়াশ"}},
       kCareBrands,
       {{"Small", 100}, {"Large", 175}},
       4500,
       22000,
       15},
      {"cat-stationery",
       "STN",
       {{"Exercise Book", "খাতা"},
        {"Ball Pen", "বলপেন"},
        {"Pencil Box", "পেন্সিল বক্স"},
        {"Geometry Box", "জ্যামিতি বক্স"},
        {"Glue Stick", "আঠা"},
        {"Drawing Paper", "আর্ট পেপার"},
        {"Eraser", "রাবার"},
        {"Sharpener", "কাটার"},
        {"Highlighter", "হাইলাইটার"},
        {"Stapler", "স্ট্যাপলার"},
        {"Scale 30 cm", "স্কেল ৩০ সেমি"},
        {"Marker Pen", "মার্কার কলম"}},
       {},
       {},
       500,
       25000,
       12},
      {"cat-phones",
       "PHN",
       {{"Smartphone A12", "স্মার্টফোন A12"},
        {"Smartphone Note 9", "স্মার্টফোন নোট ৯"},
        {"Feature Phone F2", "ফিচার ফোন F2"}},
       kGadgetBrands,
       {{"64 GB", 100}, {"128 GB", 120}},
       1200000,
       2600000,
       12,
       true,
       12},
      {"cat-chargers",
       "CHG",
       {{"Fast Charger 20W", "ফাস্ট চার্জার ২০W"},
        {"Car Charger", "কার চার্জার"},
        {"USB-C Cable 1 m", "ইউএসবি-সি কেবল ১ মিটার"},
        {"Micro USB Cable", "মাইক্রো ইউএসবি কেবল"}},
       kGadgetBrands,
       {},
       25000,
       120000,
       16},
      {"cat-audio",
       "AUD",
       {{"Wired Earphones", "তারের ইয়ারফোন"}, {"Bluetooth Earbuds", "ব্লুটুথ ইয়ারবাড"}, {"Neckband", "নেকব্যান্ড"}},
       kGadgetBrands,
       {{"Black", 100}, {"White", 100}},
       35000,
       320000,
       12,
       true,
       6},
      {"cat-power",
       "PWR",
       {{"Power Bank 10000 mAh", "পাওয়ার ব্যাংক ১০০০০ mAh"}, {"Power Bank 20000 mAh", "পাওয়ার ব্যাংক ২০০০০ mAh"}},
       kGadgetBrands,
       {},
       140000,
       300000,
       8,
       true,
       12},
  };
}

std::string padded(int n, int width) {
  std::string digits = std::to_string(n);
  // The size is compared first because an unsigned subtraction would wrap round. Longer numbers
  // are kept whole: 7 at width 3 gives "007", 1234 stays "1234".
  return std::string(digits.size() < size_t(width) ? size_t(width) - digits.size() : 0, '0') + digits;
}

// Prices end in a round taka amount, as shops write them.
Paisa roundedPrice(Paisa value) {
  // Steps are 5 taka below 1000 taka and 10 taka from there on. Adding half a step before the
  // whole division rounds to the nearest: 12345 becomes 12595 / 500 = 25 steps, or 12500. Amounts
  // are expected not to be negative.
  const Paisa step = value >= 100000 ? 1000 : 500;
  return (value + step / 2) / step * step;
}

// Balances are in paisa, so 45000 is a due of 450 taka.
const std::vector<DemoCustomer>& customerList() {
  static const std::vector<DemoCustomer> list{
      {"demo-cust-1", "রহিম উদ্দিন", "01711000001", std::nullopt, false, 0, 12},
      {"demo-cust-2", "Fatema Begum", "01811000002", "fatema@example.com", false, 45000, 7},
      {"demo-cust-3", "করিম স্টোর", "01911000003", std::nullopt, true, 1250000, 31},
      {"demo-cust-4", "Nusrat Jahan", "01611000004", "nusrat@example.com", false, 0, 3},
      {"demo-cust-5", "সুমাইয়া আক্তার", "01511000005", std::nullopt, false, 12000, 5},
      {"demo-cust-6", "Tanvir Hasan", "01711000006", std::nullopt, false, 0, 1},
      {"demo-cust-7", "মিতালী রায়", "01811000007", std::nullopt, false, 0, 9},
      {"demo-cust-8", "Arif Traders", "01911000008", "arif.traders@example.com", true, 380000, 22},
      {"demo-cust-9", "শাহানা পারভীন", "01611000009", std::nullopt, false, 0, 2},
      {"demo-cust-10", "Jamal Hossain", "01511000010", std::nullopt, false, 7500, 14},
      {"demo-cust-11", "নাসির আহমেদ", "01711000011", std::nullopt, false, 0, 4},
      {"demo-cust-12", "Rumana Akter", "01811000012", "rumana@example.com", false, 0, 6},
  };
  return list;
}

}  // namespace

// Expects exactly twelve ASCII digits and does not check them.
std::string ean13(const std::string& twelveDigits) {
  int sum = 0;
  for (size_t i = 0; i < twelveDigits.size() && i < 12; ++i) {
    const int digit = twelveDigits[i] - '0';
    // Counting from zero, even places weigh 1 and odd places 3. For 200000001001 the sum is 2 + 1
    // + 3 = 6.
    sum += i % 2 == 0 ? digit : 3 * digit;
  }
  // The outer remainder turns a result of 10 into 0 when the sum is already a multiple of ten. A
  // sum of 6 gives the check digit 4.
  return twelveDigits + char('0' + (10 - sum % 10) % 10);
}

std::string moneyText(Paisa amount) {
  // The sign is kept apart because -50 / 100 is plain 0 and would lose it: -50 has to print as
  // "-0.50".
  const bool negative = amount < 0;
  const Paisa whole = (negative ? -amount : amount) / 100;
  const Paisa cents = (negative ? -amount : amount) % 100;
  char text[40];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", negative ? "-" : "", static_cast<long long>(whole),
                static_cast<long long>(cents));
  return text;
}

DemoCatalogue makeCatalogue(std::uint32_t seed, int products) {
  // Raw engine output only: the distributions of the standard library differ between vendors,
  // the engine does not.
  std::mt19937 random(seed);
  // Gives a value from 0 to n - 1. For n of 0 it returns 0 without a draw, which avoids a division
  // by zero.
  const auto below = [&random](std::uint32_t n) { return n == 0 ? 0u : random() % n; };

  DemoCatalogue out;
  out.categories = categoryTree();
  out.customers = customerList();
  const std::vector<Shelf> all = shelves();
  int quotaTotal = 0;
  for (const Shelf& shelf : all) quotaTotal += shelf.products;

  int productNo = 0;
  int serialNo = 0;
  for (const Shelf& shelf : all) {
    // Whole division rounds each share down, so the shop may hold fewer products than asked for.
    // The shares add up to 178; with 200 products, rice gets 22 * 200 / 178 = 24, and all shelves
    // together get 192.
    const int quota = shelf.products * products / quotaTotal;
    const size_t brands = shelf.brands.empty() ? 1 : shelf.brands.size();
    for (int n = 0; n < quota; ++n) {
      ++productNo;
      const Words& stem = shelf.stems[n % shelf.stems.size()];
      // The brand moves on by one with each round over the stems, plus a random 0 or 1. Two
      // products can thus share a stem and a brand; their ids and SKUs still differ. Unbranded
      // shelves make no draw here.
      const Words* brand = shelf.brands.empty() ? nullptr : &shelf.brands[(n / shelf.stems.size() + below(2)) % brands];
      // A third of the goods carry their Bengali name, a third their English one, a third both;
      // each round over the stems moves on, so every kind of good comes in each script.
      const int script = (productNo + n / static_cast<int>(shelf.stems.size())) % 3;
      // Without the added round, rice with its six stems would repeat the same script for each
      // stem, since six is a multiple of three. Now product 1 gives 1, English only, and product
      // 7, the same stem, gives 2, both scripts.
      std::string name;
      if (script == 0) {
        name = brand ? std::string(brand->bn) + " " + stem.bn : stem.bn;
      } else if (script == 1) {
        name = brand ? std::string(brand->en) + " " + stem.en : stem.en;
      } else {
        name = (brand ? std::string(brand->bn) + " " : std::string()) + stem.bn + " (" + stem.en + ")";
      }
      // The upper limit is left out of the draw, though rounding can still reach it. The variants
      // share this one base price, so their sizes stay in proportion.
      const Paisa base =
          roundedPrice(shelf.minPrice + below(static_cast<std::uint32_t>(shelf.maxPrice - shelf.minPrice)));
      const std::string productId = "demo-prod-" + padded(productNo, 3);
      const size_t variants = shelf.variants.empty() ? 1 : shelf.variants.size();
      for (size_t v = 0; v < variants; ++v) {
        DemoItem item;
        const std::string variantNo = std::to_string(v + 1);
        item.variantId = "demo-var-" + padded(productNo, 3) + "-" + variantNo;
        item.productId = productId;
        item.name = name;
        if (!shelf.variants.empty()) item.label = shelf.variants[v].label;
        item.sku = std::string(shelf.code) + "-" + padded(productNo, 3) + "-" + variantNo;
        // Every tenth product has no barcode of its own: it is found by SKU or by name.
        if (productNo % 10 != 7) {
          // Three, six and three digits make the twelve that ean13 needs. Product 1, variant 1
          // gives 200000001001 and, with its check digit, 2000000010014.
          item.barcode = ean13("200" + padded(productNo, 6) + padded(static_cast<int>(v + 1), 3));
        }
        // The brand field stays English even where the name is in Bengali.
        if (brand) item.brand = brand->en;
        item.categoryId = shelf.categoryId;
        const int percent = shelf.variants.empty() ? 100 : shelf.variants[v].pricePercent;
        // Multiplying before dividing keeps the paisa until the final rounding: 8500 at 195
        // percent is 16575, rounded to 16500.
        item.price = roundedPrice(base * percent / 100);
        // The cost is 72 to 85 percent of the rounded price, so each generated item sells above
        // its cost.
        item.costPrice = item.price * (72 + static_cast<int>(below(14))) / 100;
        // About one variant in eight shows a former price, taken from 115 percent of the current
        // one.
        if (below(8) == 0) item.compareAtPrice = roundedPrice(item.price * 115 / 100);
        item.trackSerials = shelf.serials;
        item.warrantyMonths = shelf.warrantyMonths;
        // A few are out of stock, most have a shelf's worth.
        const std::uint32_t roll = below(20);
        // One roll in twenty leaves the shelf empty and skips the second draw. Otherwise gadgets
        // get 2 to 7 units and other goods 5 to 124.
        item.stock = roll == 0 ? 0 : (shelf.serials ? 2 + below(6) : 5 + below(120));
        if (shelf.serials) {
          // Adds one serial per unit, so the list is as long as the stock. The counter runs on
          // across shelves, which keeps the digits unique under every prefix: the first phone unit
          // is PHN35000007, the next PHN35000014.
          for (std::int64_t s = 0; s < item.stock; ++s) {
            item.serials.push_back(shelf.code + padded(35000000 + (++serialNo) * 7, 8));
          }
        }
        out.items.push_back(std::move(item));
      }
    }
  }
  // A service sold by the hour: never counted.
  DemoItem service;
  // Added after the loops, so it takes no product number and no draw, and is there whatever number
  // of products was asked for. It has no barcode, cost price or stock.
  service.variantId = "demo-var-service-1";
  service.productId = "demo-prod-service";
  service.name = "ফোন সার্ভিসিং (Phone servicing)";
  service.sku = "SRV-001";
  service.categoryId = "cat-electronics";
  service.price = 50000;
  service.tracked = false;
  out.items.push_back(std::move(service));
  return out;
}

}  // namespace ivrelt::demo
