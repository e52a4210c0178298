// The demo shop's back-office catalogue: the products list with its filters and pages, the
// figures, the category tree, bulk status changes, the CSV export and a canned draft for each
// of the studio's two ways in.
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "demo_shop.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::FakeService;

// Plus signs become spaces before parsing because QUrlQuery leaves them alone; an encoded %2B is
// decoded only afterwards, so it still comes out as a plus. A missing key gives nullopt, a key
// without a value an empty text.
std::optional<std::string> param(const FakeRequest& request, const char* key) {
  std::string raw = request.query;
  std::replace(raw.begin(), raw.end(), '+', ' ');
  const QUrlQuery query(QString::fromStdString(raw));
  if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

// One product folded from its variants: the prices run from the cheapest to the dearest and stock
// is their sum, while tracked, cost and categoryId come from the first variant alone.
struct Product {
  std::string id;
  std::string name;
  std::string categoryId;
  Paisa priceMin = 0;
  Paisa priceMax = 0;
  int variants = 0;
  bool tracked = true;
  std::int64_t stock = 0;
  std::optional<Paisa> cost;
  int order = 0;  // newest first: a higher order is newer
};

// The state the handlers share. The mutex must be held for as long as pointers into products are
// in use, because adding a product can move the whole vector. Each product needs an entry in
// status, since the readers use at(), which throws for a missing id.
struct Listing {
  std::mutex mutex;
  std::vector<Product> products;
  std::map<std::string, std::string> status;  // by product id
};

// Positions 5 and 18 are archived, 3 and 10 are drafts. At 31 both rules match, and the archived
// test wins by coming first.
std::string statusOf(int index) {
  if (index % 13 == 5) return "ARCHIVED";
  if (index % 7 == 3) return "DRAFT";
  return "ACTIVE";
}

// Each item is compared only with the last product added, so the catalogue has to keep a product's
// variants next to one another. The order is the vector's size before the push, 0 for the first
// product, and it also picks the status.
std::shared_ptr<Listing> listingOf(const DemoCatalogue& catalogue) {
  auto listing = std::make_shared<Listing>();
  for (const DemoItem& item : catalogue.items) {
    if (listing->products.empty() || listing->products.back().id != item.productId) {
      Product p;
      p.id = item.productId;
      p.name = item.name;
      p.categoryId = item.categoryId;
      p.priceMin = item.price;
      p.priceMax = item.price;
      p.tracked = item.tracked;
      p.cost = item.costPrice;
      p.order = int(listing->products.size());
      listing->status[p.id] = statusOf(p.order);
      listing->products.push_back(p);
    }
    // The first variant passes here too, which is why stock and variants are not set above. Items
    // priced 100 and 150 give a range of 100 to 150 and two variants.
    Product& p = listing->products.back();
    p.priceMin = std::min(p.priceMin, item.price);
    p.priceMax = std::max(p.priceMax, item.price);
    p.stock += item.stock;
    ++p.variants;
  }
  return listing;
}

// From 1 to 5 units; zero or less belongs to the out-of-stock count, so no product falls in both.
bool lowStock(const Product& p) { return p.tracked && p.stock > 0 && p.stock <= 5; }

// Untracked stock goes out as null, which keeps it apart from a real 0. The units sold are derived
// from the order and so stay the same between requests: order 4 gives 28 % 23 = 5.
Json rowOf(const Listing& listing, const Product& p) {
  Json row{{"id", p.id},
           {"name", p.name},
           {"status", listing.status.at(p.id)},
           {"priceMin", moneyText(p.priceMin)},
           {"priceMax", moneyText(p.priceMax)},
           {"currency", "BDT"},
           {"variantCount", p.variants},
           {"thumbUrl", nullptr},
           {"stock", p.tracked ? Json(p.stock) : Json(nullptr)},
           {"unitsSold", (p.order * 7) % 23}};
  return row;
}

// The caller must keep the listing's mutex while it uses the result, which points into
// listing.products. A product has to pass each condition given. The list and the CSV export both
// call this, so they agree on rows and order.
std::vector<const Product*> filtered(const Listing& listing, const FakeRequest& r) {
  const std::optional<std::string> q = param(r, "q");
  const std::optional<std::string> status = param(r, "status");
  const bool hideArchived = param(r, "excludeArchived") == std::optional<std::string>("true");
  const std::optional<std::string> availability = param(r, "availability");
  const std::optional<std::string> category = param(r, "categoryId");
  // "ids" repeats, one key a product (the names of a discount's chosen products).
  const QStringList ids = QUrlQuery(QString::fromStdString(r.query)).allQueryItemValues(QStringLiteral("ids"));
  std::vector<const Product*> out;
  for (const Product& p : listing.products) {
    if (!ids.isEmpty() && !ids.contains(QString::fromStdString(p.id))) continue;
    const std::string& s = listing.status.at(p.id);
    if (q && !q->empty() &&
        QString::fromStdString(p.name).indexOf(QString::fromStdString(*q), 0, Qt::CaseInsensitive) < 0) {
      continue;
    }
    if (status && s != *status) continue;
    if (hideArchived && s == "ARCHIVED") continue;
    if (availability == std::optional<std::string>("low_stock") && !lowStock(p)) continue;
    if (availability == std::optional<std::string>("out_of_stock") && !(p.tracked && p.stock <= 0)) continue;
    if (category && p.categoryId != *category) continue;
    out.push_back(&p);
  }
  const std::string sortBy = param(r, "sortBy").value_or("createdAt");
  const bool asc = param(r, "sortOrder") == std::optional<std::string>("asc");
  // Descending swaps the comparison instead of negating it, because equal products must compare
  // false both ways for the sort to be valid. Ties keep the listing's order, and an unknown sortBy
  // falls back to the age.
  std::stable_sort(out.begin(), out.end(), [&](const Product* a, const Product* b) {
    if (sortBy == "name") return asc ? a->name < b->name : a->name > b->name;
    if (sortBy == "basePrice") return asc ? a->priceMin < b->priceMin : a->priceMin > b->priceMin;
    return asc ? a->order < b->order : a->order > b->order;
  });
  return out;
}

// Calls itself for each category found, with that category's id as the parent; nullopt at the top
// picks the roots. Positions restart at 0 in each group of siblings, and a leaf gets an empty
// array of children.
Json categoryTree(const DemoCatalogue& catalogue, const std::optional<std::string>& parent, int level) {
  Json out = Json::array();
  int position = 0;
  for (const DemoCategory& c : catalogue.categories) {
    if (c.parentId != parent) continue;
    const auto count = std::count_if(catalogue.items.begin(), catalogue.items.end(),
                                     [&](const DemoItem& item) { return item.categoryId == c.id; });
    out.push_back({{"id", c.id},
                   {"name", c.name},
                   {"slug", c.id},
                   {"position", position++},
                   {"isActive", true},
                   {"level", level},
                   {"productCount", count},
                   {"source", "LOCAL"},
                   {"seoKeywords", Json::array()},
                   {"isRenamed", false},
                   {"isRetiredCentrally", false},
                   {"children", categoryTree(catalogue, c.id, level + 1)},
                   {"parentId", c.parentId ? Json(*c.parentId) : Json(nullptr)}});
  }
  return out;
}

Json draftProduct(const char* name, const char* bnName) {
  return {{"name", name},
          {"slug", "demo-draft"},
          {"shortDescription", std::string("Soft cotton panjabi for Eid — ") + bnName},
          {"description", "<p>Soft cotton / linen blend, hand-finished collar.</p><p>Machine wash cold.</p>"},
          {"basePrice", 1850},
          {"compareAtPrice", 2200},
          {"categoryIds", Json::array({"cat-care"})},
          {"tags", Json::array({"eid", "cotton"})},
          {"targetAudience", "men"},
          {"requiresShipping", true},
          {"faq", Json::array()},
          {"seoTitle", name},
          {"seoDescription", "A soft cotton panjabi"},
          {"seoKeywords", Json::array({"panjabi"})},
          {"options", Json::array({{{"name", "Size"}, {"values", Json::array({"M", "L", "XL"})}}})},
          {"variants", Json::array({{{"sku", "PJ-M"}, {"name", "M"}, {"price", 1850}, {"optionValues", {"M"}}},
                                    {{"sku", "PJ-L"}, {"name", "L"}, {"price", 1850}, {"optionValues", {"L"}}},
                                    {{"sku", "PJ-XL"}, {"name", "XL"}, {"price", 1950}, {"optionValues", {"XL"}}}})},
          {"suggestedStock", 12}};
}

// Quotes a cell only when a comma, a quote or a line feed would break the row, and doubles the
// quotes inside: 6" bowl becomes "6"" bowl".
std::string csvCell(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

ProductCreated scriptProducts(FakeService& service, std::shared_ptr<DemoShop> shop) {
  // One listing serves the handlers and the returned callback, so a status change or a new product
  // shows in the list, the figures and the export alike. The category tree reads the catalogue
  // instead, so its counts do not follow.
  const std::shared_ptr<Listing> listing = listingOf(shop->catalogue());
  const DemoCatalogue* catalogue = &shop->catalogue();

  // The body never reads shop; the captured copy keeps it alive, which the raw catalogue pointer
  // in the categories handler does not.
  service.on("GET", "/api/v1/app/products", [listing, shop](const FakeRequest& r) {
    std::lock_guard lock(listing->mutex);
    const std::vector<const Product*> rows = filtered(*listing, r);
    const int limit = std::max(1, std::stoi(param(r, "limit").value_or("25")));
    const int page = std::max(1, std::stoi(param(r, "page").value_or("1")));
    const int total = int(rows.size());
    // Rounds up: 53 products at 25 a page give 77 / 25 = 3 pages, the last covering indexes 50 to
    // 52. The limit is held at 1 or more because it divides here. A page past the end has no rows
    // but still reports the total.
    const int pages = (total + limit - 1) / limit;
    Json data = Json::array();
    for (int i = (page - 1) * limit; i < std::min(total, page * limit); ++i) {
      data.push_back(rowOf(*listing, *rows[std::size_t(i)]));
    }
    return FakeAnswer::json({{"data", data},
                             {"meta",
                              {{"page", page},
                               {"limit", limit},
                               {"total", total},
                               {"totalPages", pages},
                               {"hasNextPage", page < pages},
                               {"hasPreviousPage", page > 1}}}});
  });
  service.on("GET", "/api/v1/app/products/stats", [listing](const FakeRequest&) {
    std::lock_guard lock(listing->mutex);
    int active = 0, draft = 0, archived = 0, low = 0, out = 0, tracked = 0, valued = 0;
    Paisa value = 0;
    for (const Product& p : listing->products) {
      const std::string& s = listing->status.at(p.id);
      active += s == "ACTIVE";
      draft += s == "DRAFT";
      archived += s == "ARCHIVED";
      low += lowStock(p);
      out += p.tracked && p.stock <= 0;
      if (!p.tracked) continue;
      tracked += p.variants;
      if (p.cost) {
        valued += p.variants;
        // Negative stock is held at 0 so that it cannot lower the total: a cost of 100 with stock
        // 3 adds 300, with stock -2 nothing. A tracked product without a cost adds to
        // trackedVariants only.
        value += *p.cost * std::max<std::int64_t>(0, p.stock);
      }
    }
    return FakeAnswer::json({{"total", int(listing->products.size())},
                             {"active", active},
                             {"draft", draft},
                             {"archived", archived},
                             {"featured", 4},
                             {"outOfStock", out},
                             {"lowStock", low},
                             {"valuedVariants", valued},
                             {"trackedVariants", tracked},
                             {"stockValue", moneyText(value)}});
  });
  service.on("GET", "/api/v1/app/categories",
             [catalogue](const FakeRequest&) { return FakeAnswer::json(categoryTree(*catalogue, std::nullopt, 0)); });
  service.on("POST", "/api/v1/app/products/bulk/status", [listing](const FakeRequest& r) {
    // With exceptions off, a broken body parses to a discarded value, which is not an object and
    // so gets the 400 below.
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("ids") || !body.contains("status")) {
      return FakeAnswer::json({{"statusCode", 400}, {"message", "ids and status are required"}}, 400);
    }
    std::lock_guard lock(listing->mutex);
    int updated = 0, skipped = 0;
    const std::string status = body["status"].get<std::string>();
    for (const Json& id : body["ids"]) {
      auto it = listing->status.find(id.get<std::string>());
      // An unknown id and a status already in place both count as skipped, so an id sent twice is
      // updated once and skipped once.
      if (it == listing->status.end() || it->second == status) {
        ++skipped;
        continue;
      }
      it->second = status;
      ++updated;
    }
    return FakeAnswer::json({{"updated", updated}, {"skipped", skipped}});
  });
  service.on("GET", "/api/v1/app/exports/products", [listing](const FakeRequest& r) {
    std::lock_guard lock(listing->mutex);
    std::string csv = "id,name,status,price,stock\n";
    // Same filters and sorting as the list but no paging, so each match is written. Untracked
    // stock leaves its cell empty.
    for (const Product* p : filtered(*listing, r)) {
      csv += p->id + "," + csvCell(p->name) + "," + listing->status.at(p->id) + "," + moneyText(p->priceMin) + "," +
             (p->tracked ? std::to_string(p->stock) : std::string()) + "\n";
    }
    return FakeAnswer::text(csv, 200, "text/csv; charset=utf-8");
  });
  // The studio: the service takes its time writing, as the real one does.
  service.on("POST", "/api/v1/app/ai/from-photo",
             FakeAnswer::json(draftProduct("Cotton panjabi", "সুতি পাঞ্জাবি")).withDelay(std::chrono::seconds(6)));
  service.on(
      "POST", "/api/v1/app/ai/from-link",
      FakeAnswer::json(
          {{"product", draftProduct("Linen panjabi", "লিনেন পাঞ্জাবি")},
           {"media", Json::array()},
           {"source", {{"url", "https://shop.example/panjabi"}, {"host", "shop.example"}, {"title", "Linen panjabi"}}},
           {"warnings", Json::array({"The page's price was in another currency."})}})
          .withDelay(std::chrono::seconds(5)));
  // A created product heads the list (newest first) and counts in the figures.
  return [listing](const Json& made) {
    // Stock, tracked and cost keep their defaults, so the new product counts as out of stock and
    // adds nothing to the stock value.
    Product p;
    p.id = made.value("id", std::string());
    p.name = made.value("name", std::string());
    const Json categories = made.value("categoryIds", Json::array());
    if (!categories.empty() && categories[0].is_string()) p.categoryId = categories[0].get<std::string>();
    bool first = true;
    for (const Json& v : made.value("variants", Json::array())) {
      // Turns decimal text into whole Paisa: "18.50" becomes 1850. Rounding matters because 0.29 *
      // 100 falls just under 29 in floating point and a plain cast would drop to 28.
      const Paisa price = std::llround(
          QString::fromStdString(v.value("price", made.value("basePrice", std::string("0")))).toDouble() * 100);
      // The first price replaces the starting 0, which would otherwise win each minimum. Without
      // variants both prices stay 0.
      p.priceMin = first ? price : std::min(p.priceMin, price);
      p.priceMax = first ? price : std::max(p.priceMax, price);
      first = false;
      ++p.variants;
    }
    std::lock_guard lock(listing->mutex);
    // One above the highest order present, so the product sorts as the newest; an empty listing
    // gives 0.
    int newest = 0;
    for (const Product& other : listing->products) newest = std::max(newest, other.order + 1);
    p.order = newest;
    listing->status[p.id] = made.value("status", std::string("DRAFT"));
    listing->products.push_back(p);
  };
}

}  // namespace ivrelt::demo
