// The demo shop's product records as the editor reads and changes them: one product in full by
// its id, its creation (once per idempotency key), its update, status and removal, its options
// and values (the variants follow every combination of values), a variant's own fields, the bulk
// change of variants, a new product's opening stock and a variant's low-stock alert. Paths hold
// ids, so each product's routes are scripted again after every change of its options.
#include <QDateTime>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "demo_shop.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeHandler;
using test::FakeRequest;
using test::FakeService;

// One lock guards the maps and the counter. A creation key remembers only the product's id, so a
// repeat answers with the product as it stands by then; a stock key keeps the whole answer, so a
// repeat gives the same figures and adds nothing. The counter numbers new products and also feeds
// the SKU of one created without options or variants.
struct Records {
  std::mutex mutex;
  std::map<std::string, Json> products;           // by id
  std::map<std::string, std::string> createKeys;  // idempotency key -> product id
  std::map<std::string, Json> stockKeys;          // idempotency key -> its answer
  int next = 1;
};

// Letters and digits are lowered and a run of other characters becomes one dash, with none at the
// start: "Red / XL" gives "red-xl". The casts matter for UTF-8 names, whose bytes can be negative
// as char, which isalnum and tolower do not accept. A name that leaves nothing becomes "product".
std::string slugOf(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += char(std::tolower(static_cast<unsigned char>(c)));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  return out.empty() ? "product" : out;
}

Json variantOf(const std::string& id, const std::string& sku, const std::string& price, Json optionValues,
               std::optional<std::string> name) {
  Json v{{"id", id},
         {"sku", sku},
         {"price", price},
         {"isDefault", optionValues.empty()},
         {"isActive", true},
         {"optionValues", optionValues},
         {"availableQuantity", 0}};
  if (name) v["name"] = *name;
  return v;
}

// Gives a bare draft. Options, variants and media are empty arrays and not missing fields, so that
// callers can push into them and loops can walk them at once.
Json productOf(const std::string& id, const std::string& name, const std::string& price) {
  return Json{{"options", Json::array()},
              {"name", name},
              {"slug", slugOf(name)},
              {"type", "PHYSICAL"},
              {"status", "DRAFT"},
              {"onlineVisibility", "SELLABLE"},
              {"priceVisible", true},
              {"trackSerials", false},
              {"id", id},
              {"basePrice", price},
              {"currency", "BDT"},
              {"tags", Json::array()},
              {"media", Json::array()},
              {"variants", Json::array()},
              {"isFeatured", false},
              {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
              {"requiresShipping", true},
              {"seoKeywords", Json::array()},
              {"categoryIds", Json::array()},
              {"faq", Json::array()}};
}

// The stored products of the catalogue: a product with several items gets one option whose
// values are the items' labels.
void seed(Records& records, const DemoCatalogue& catalogue) {
  for (const DemoItem& item : catalogue.items) {
    // operator[] puts a null in the map for a product not met before, which tells the first item
    // of a product from the later ones. That first item sets the name, base price, category and
    // brand text; later items add only a variant and an option value.
    Json& p = records.products[item.productId];
    if (p.is_null()) {
      p = productOf(item.productId, item.name, moneyText(item.price));
      p["status"] = "ACTIVE";
      p["categoryIds"] = Json::array({item.categoryId});
      p["shortDescription"] = item.brand ? *item.brand : "";
      if (item.compareAtPrice) p["compareAtPrice"] = moneyText(*item.compareAtPrice);
    }
    // The label is both the variant's one option value and, further down, a value of the product's
    // option. The two texts must be equal, because rebuildVariants matches variants to
    // combinations by them.
    Json values = item.label ? Json::array({*item.label}) : Json::array();
    Json v = variantOf(item.variantId, item.sku, moneyText(item.price), values, item.label);
    if (item.costPrice) v["costPrice"] = moneyText(*item.costPrice);
    // A null quantity marks an item whose stock is not tracked; stockLevel reads it as 0.
    v["availableQuantity"] = item.tracked ? Json(item.stock) : Json(nullptr);
    p["variants"].push_back(v);
    if (item.label) {
      if (p["options"].empty()) {
        p["options"].push_back(
            {{"id", item.productId + "-o1"}, {"name", "Variant"}, {"position", 0}, {"values", Json::array()}});
      }
      Json& option = p["options"][0];
      option["values"].push_back(
          {{"id", item.variantId + "-v"}, {"value", *item.label}, {"position", int(option["values"].size())}});
    }
  }
}

// Every combination of the options' values is a variant; a combination already there keeps its
// own fields. The first option turns the single variant into the first combination, which keeps
// its id, SKU, cost and stock; the other combinations start with its cost.
void rebuildVariants(Json& p) {
  // Set only when the product has options but still has one variant without option values, which
  // is how a plain product looks just after its first option is added.
  std::optional<Json> single;
  if (p["variants"].size() == 1 && p["variants"][0].value("optionValues", Json::array()).empty() &&
      !p["options"].empty())
    single = p["variants"][0];
  // Starting from one empty combination lets each option multiply the list: S, M and then Red,
  // Blue give S Red, S Blue, M Red, M Blue. Without options the empty combination remains and
  // stands for one default variant. An option with no values empties the list, and no variants
  // come out.
  std::vector<std::vector<std::string>> combos{{}};
  for (const Json& option : p["options"]) {
    std::vector<std::vector<std::string>> next;
    for (const auto& combo : combos)
      for (const Json& value : option["values"]) {
        auto longer = combo;
        longer.push_back(value["value"].get<std::string>());
        next.push_back(longer);
      }
    combos = next;
  }
  // The key is the JSON text of the value list, such as ["S","Red"], so both the values and their
  // order must agree. When a second option is added, an old key like ["S"] matches no combination,
  // and those variants are made anew.
  std::map<std::string, Json> old;
  for (const Json& v : p["variants"]) old[v["optionValues"].dump()] = v;
  Json variants = Json::array();
  int n = 0;
  for (const auto& combo : combos) {
    const Json key = Json(combo);
    if (auto it = old.find(key.dump()); it != old.end()) {
      variants.push_back(it->second);
      continue;
    }
    std::string label;
    for (const std::string& part : combo) label += (label.empty() ? "" : " / ") + part;
    const std::optional<std::string> name = label.empty() ? std::nullopt : std::optional<std::string>(label);
    // Only the first combination takes over the single variant, told by the new list still being
    // empty. It keeps its own price too, while the others take the product's base price and start
    // with no stock.
    if (single && variants.empty()) {
      Json kept = *single;
      kept["optionValues"] = key;
      kept["isDefault"] = false;
      if (name) kept["name"] = *name;
      variants.push_back(kept);
      continue;
    }
    // n counts only the variants made here, not those kept. If a plain product p1 gets an option
    // with S and M, S keeps the old variant's id and M becomes p1-v1-m.
    const std::string id = p["id"].get<std::string>() + "-v" + std::to_string(++n) + "-" + slugOf(label);
    Json made = variantOf(id, slugOf(p["name"].get<std::string>()) + "-" + slugOf(label),
                          p["basePrice"].get<std::string>(), key, name);
    if (single && single->contains("costPrice")) made["costPrice"] = (*single)["costPrice"];
    variants.push_back(made);
  }
  p["variants"] = variants;
}

Json editorBody(const FakeRequest& r) { return Json::parse(r.body, nullptr, false); }

FakeAnswer refusal(int status, const char* message) {
  return FakeAnswer::json({{"statusCode", status}, {"message", message}}, status);
}

// The records keep money as text with two decimals, so 1250 in a request becomes "1250.00". The
// value has to be a JSON number: get<double>() throws on text and on null, which is why null is
// handled apart where it means removing an amount.
std::string amountText(const Json& number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", number.get<double>());
  return text;
}

// Nothing is reserved, so available equals quantity. Low stock includes the threshold itself: 5
// left with a threshold of 5 is low, 6 is not. The threshold comes from the caller and is not kept
// in the product.
Json stockLevel(const Json& p, const Json& v, int threshold) {
  const std::int64_t quantity =
      v.value("availableQuantity", Json(0)).is_number() ? v["availableQuantity"].get<std::int64_t>() : 0;
  return {{"id", "sl-" + v["id"].get<std::string>()},
          {"variantId", v["id"]},
          {"productId", p["id"]},
          {"productName", p["name"]},
          {"sku", v["sku"]},
          {"locationId", "loc-main"},
          {"locationName", "Shop floor"},
          {"quantity", quantity},
          {"reserved", 0},
          {"available", quantity},
          {"incoming", 0},
          {"trackInventory", true},
          {"allowBackorder", false},
          {"trackSerials", false},
          {"lowStockThreshold", threshold},
          {"isLowStock", quantity <= threshold},
          {"price", v["price"]},
          {"currency", "BDT"}};
}

void routesFor(FakeService& service, std::shared_ptr<Records> records, const std::string& id);

// Runs a change of one product under the lock and answers with the product; its routes follow.
template <class Change>
FakeHandler changing(FakeService* service, std::shared_ptr<Records> records, std::string id, Change change) {
  return [service, records, id, change](const FakeRequest& r) {
    FakeAnswer answer = FakeAnswer::json(Json::object());
    {
      // The lock has to end with this block, since routesFor locks the same mutex and a std::mutex
      // cannot be taken twice by one thread. The answer is built inside it, while no other request
      // can change the product.
      std::lock_guard lock(records->mutex);
      auto it = records->products.find(id);
      if (it == records->products.end()) return refusal(404, "Product not found");
      if (std::optional<FakeAnswer> refused = change(it->second, editorBody(r))) return *refused;
      answer = FakeAnswer::json(it->second);
    }
    routesFor(*service, records, id);
    return answer;
  };
}

// Scripts the product's own routes and those of each option, value and variant it has at this
// moment, so it must run again whenever these change. It takes the lock itself: call it without
// holding the lock, and only once the product is in the records.
void routesFor(FakeService& service, std::shared_ptr<Records> records, const std::string& id) {
  FakeService* s = &service;
  const std::string base = "/api/v1/app/products/" + id;
  // A copy, so that the loops below can walk the options and variants without holding the lock.
  Json product;
  {
    std::lock_guard lock(records->mutex);
    product = records->products[id];
  }
  service.on("GET", base, [records, id](const FakeRequest&) {
    std::lock_guard lock(records->mutex);
    auto it = records->products.find(id);
    return it == records->products.end() ? refusal(404, "Product not found") : FakeAnswer::json(it->second);
  });
  service.on("POST", base, changing(s, records, id, [](Json& p, const Json& b) -> std::optional<FakeAnswer> {
               if (!b.is_object() || !b.contains("name")) return refusal(400, "name is required");
               for (const char* key : {"name", "isFeatured", "shortDescription", "description", "requiresShipping"})
                 if (b.contains(key)) p[key] = b[key];
               if (b.contains("basePrice")) p["basePrice"] = amountText(b["basePrice"]);
               if (b.contains("compareAtPrice")) {
                 if (b["compareAtPrice"].is_null()) {
                   p.erase("compareAtPrice");
                 } else {
                   p["compareAtPrice"] = amountText(b["compareAtPrice"]);
                 }
               }
               if (b.contains("categoryIds")) p["categoryIds"] = b["categoryIds"];
               // The list sets both which photos stay and their order: photos a, b, c with the ids
               // c, a leave c, a. An id the product does not have adds nothing.
               if (b.contains("mediaIds")) {
                 Json media = Json::array();
                 for (const Json& m : b["mediaIds"]) {
                   for (const Json& old : p["media"])
                     if (old["id"] == m) media.push_back(old);
                 }
                 p["media"] = media;
               }
               return std::nullopt;
             }));
  service.on("DELETE", base, [records, id](const FakeRequest&) {
    std::lock_guard lock(records->mutex);
    if (records->products.erase(id) == 0) return refusal(404, "Product not found");
    return FakeAnswer::json({{"message", "Product deleted"}});
  });
  service.on("POST", base + "/status",
             changing(s, records, id, [](Json& p, const Json& b) -> std::optional<FakeAnswer> {
               const std::string status = b.value("status", "");
               if (status != "ACTIVE" && status != "DRAFT" && status != "ARCHIVED")
                 return refusal(400, "Unknown status");
               p["status"] = status;
               return std::nullopt;
             }));
  service.on(
      "POST", base + "/options", changing(s, records, id, [](Json& p, const Json& b) -> std::optional<FakeAnswer> {
        if (!b.contains("name") || b.value("values", Json::array()).empty())
          return refusal(400, "An option needs a name and values");
        const std::string oid = p["id"].get<std::string>() + "-o" + std::to_string(p["options"].size() + 1);
        Json values = Json::array();
        for (const Json& v : b["values"])
          values.push_back(
              {{"id", oid + "-" + slugOf(v.get<std::string>())}, {"value", v}, {"position", int(values.size())}});
        p["options"].push_back(
            {{"id", oid}, {"name", b["name"]}, {"position", int(p["options"].size())}, {"values", values}});
        rebuildVariants(p);
        return std::nullopt;
      }));
  service.on("POST", base + "/variants/bulk",
             changing(s, records, id, [](Json& p, const Json& b) -> std::optional<FakeAnswer> {
               for (Json& v : p["variants"]) {
                 bool chosen = false;
                 // A missing or empty list chooses no variant, and the product is then answered as
                 // it was.
                 for (const Json& vid : b.value("variantIds", Json::array())) chosen = chosen || vid == v["id"];
                 if (!chosen) continue;
                 for (const char* key : {"price", "compareAtPrice", "costPrice"})
                   if (b.contains(key)) v[key] = amountText(b[key]);
                 if (b.contains("isActive")) v["isActive"] = b["isActive"];
               }
               return std::nullopt;
             }));
  for (const Json& option : product["options"]) {
    const std::string oid = option["id"].get<std::string>();
    const std::string opath = base + "/options/" + oid;
    // Looks the option up by id at each request, because other changes may have moved it or
    // replaced the whole array, and a pointer kept from scripting time would dangle. The result
    // holds only under the lock and until the options are next changed; null means the option is
    // gone.
    const auto findOption = [oid](Json& p) -> Json* {
      for (Json& o : p["options"])
        if (o["id"] == oid) return &o;
      return nullptr;
    };
    service.on("POST", opath,
               changing(s, records, id, [findOption](Json& p, const Json& b) -> std::optional<FakeAnswer> {
                 Json* o = findOption(p);
                 if (!o) return refusal(404, "Option not found");
                 (*o)["name"] = b.value("name", (*o)["name"].get<std::string>());
                 return std::nullopt;
               }));
    service.on("DELETE", opath, changing(s, records, id, [oid](Json& p, const Json&) -> std::optional<FakeAnswer> {
                 Json kept = Json::array();
                 for (const Json& o : p["options"])
                   if (o["id"] != oid) kept.push_back(o);
                 p["options"] = kept;
                 // The old variants' value lists still include the removed option, so they would
                 // not match the shorter combinations. If no option is left, product p1 gets one
                 // default variant, p1-v1-product, at the base price and with no stock: the label
                 // is empty, and slugOf turns that into "product".
                 p["variants"] = Json::array();
                 rebuildVariants(p);
                 return std::nullopt;
               }));
    service.on("POST", opath + "/values",
               changing(s, records, id, [findOption, oid](Json& p, const Json& b) -> std::optional<FakeAnswer> {
                 Json* o = findOption(p);
                 if (!o || !b.contains("value")) return refusal(400, "A value is required");
                 (*o)["values"].push_back({{"id", oid + "-" + slugOf(b["value"].get<std::string>())},
                                           {"value", b["value"]},
                                           {"position", int((*o)["values"].size())}});
                 // Adding L to S and M makes one new variant for each combination of the other
                 // options' values. Those already there are found by their own values and keep
                 // their price, SKU and stock.
                 rebuildVariants(p);
                 return std::nullopt;
               }));
    for (const Json& value : option["values"]) {
      const std::string vid = value["id"].get<std::string>();
      service.on("POST", opath + "/values/" + vid,
                 changing(s, records, id, [findOption, vid](Json& p, const Json& b) -> std::optional<FakeAnswer> {
                   Json* o = findOption(p);
                   if (!o) return refusal(404, "Option not found");
                   std::string before;
                   for (Json& v : (*o)["values"])
                     if (v["id"] == vid) {
                       before = v["value"].get<std::string>();
                       v["value"] = b.value("value", before);
                     }
                   // Variants hold the texts of the values and not their ids, so a rename has to
                   // reach them too. Otherwise their keys would no longer match at the next
                   // rebuildVariants, which would make new variants in their place, without their
                   // stock. A request without a value keeps the old text.
                   for (Json& variant : p["variants"])
                     for (Json& ov : variant["optionValues"])
                       if (ov == before) ov = b.value("value", before);
                   return std::nullopt;
                 }));
      service.on("DELETE", opath + "/values/" + vid,
                 changing(s, records, id, [findOption, vid](Json& p, const Json&) -> std::optional<FakeAnswer> {
                   Json* o = findOption(p);
                   if (!o) return refusal(404, "Option not found");
                   Json kept = Json::array();
                   std::string gone;
                   for (const Json& v : (*o)["values"]) {
                     if (v["id"] == vid) {
                       gone = v["value"].get<std::string>();
                     } else {
                       kept.push_back(v);
                     }
                   }
                   (*o)["values"] = kept;
                   Json variants = Json::array();
                   for (const Json& variant : p["variants"]) {
                     bool uses = false;
                     // Variants are tied to a value by its text. Those that do not use it keep
                     // matching their combinations in rebuildVariants, so their fields survive the
                     // removal.
                     for (const Json& ov : variant["optionValues"]) uses = uses || ov == gone;
                     if (!uses) variants.push_back(variant);
                   }
                   p["variants"] = variants;
                   rebuildVariants(p);
                   return std::nullopt;
                 }));
    }
  }
  for (const Json& variant : product["variants"]) {
    const std::string vid = variant["id"].get<std::string>();
    service.on("POST", base + "/variants/" + vid,
               changing(s, records, id, [vid](Json& p, const Json& b) -> std::optional<FakeAnswer> {
                 for (Json& v : p["variants"]) {
                   if (v["id"] != vid) continue;
                   if (b.contains("sku")) {
                     // The SKU is compared with the product's other variants, leaving out the
                     // variant itself, so sending its present SKU back is no conflict.
                     for (const Json& other : p["variants"])
                       if (other["id"] != vid && other["sku"] == b["sku"]) return refusal(409, "That SKU is taken");
                     v["sku"] = b["sku"];
                   }
                   for (const char* key : {"price", "compareAtPrice", "costPrice"}) {
                     if (!b.contains(key)) continue;
                     // Null removes a compare-at or cost price. The price itself cannot be taken
                     // away, since stockLevel puts it in its answers.
                     if (b[key].is_null()) {
                       if (std::string(key) == "price") return refusal(400, "A variant needs a price");
                       v.erase(key);
                     } else {
                       v[key] = amountText(b[key]);
                     }
                   }
                   if (b.contains("isActive")) v["isActive"] = b["isActive"];
                 }
                 return std::nullopt;
               }));
    service.on("POST", "/api/v1/app/inventory/" + vid + "/settings", [records, id, vid](const FakeRequest& r) {
      const Json b = editorBody(r);
      if (!b.contains("lowStockThreshold")) return refusal(400, "lowStockThreshold is required");
      std::lock_guard lock(records->mutex);
      const Json& p = records->products[id];
      for (const Json& v : p["variants"])
        if (v["id"] == vid) return FakeAnswer::json(stockLevel(p, v, b["lowStockThreshold"].get<int>()));
      return refusal(404, "Variant not found");
    });
  }
}

// Photos put straight onto the demo: a presigned address of its own, the bytes kept and served
// back at the photo's address, and the confirm that makes the photo ready.
struct Uploads {
  // Guards everything in the struct, which the upload routes share. A photo is in media from its
  // presign on but in bytes only after its PUT, and the confirm tells the two stages apart by
  // that.
  std::mutex mutex;
  int next = 1;
  std::map<std::string, Json> media;                                 // by id
  std::map<std::string, std::pair<std::string, std::string>> bytes;  // by id: type and bytes
};

void scriptUploads(FakeService& service) {
  auto uploads = std::make_shared<Uploads>();
  // Read once and built into the addresses handed out, so the service must have its final address
  // before this runs.
  const std::string base = service.baseUrl().toStdString();
  FakeService* s = &service;
  // Each accepted presign makes a new id and scripts four routes for it: PUT and GET of the bytes,
  // the confirm and the photo's record. The order to follow is presign, PUT, confirm; a confirm
  // before the PUT gets 409, and reading the bytes before it gets 404.
  service.on("POST", "/api/v1/app/media/presign", [s, uploads, base](const FakeRequest& r) {
    const Json b = editorBody(r);
    if (!b.is_object() || !b.contains("mimeType")) return refusal(400, "mimeType is required");
    std::string id;
    {
      std::lock_guard lock(uploads->mutex);
      id = "media-up-" + std::to_string(uploads->next++);
      const std::string path = "/uploads/" + id;
      uploads->media[id] = {{"id", id},
                            {"key", "products/" + b.value("filename", id)},
                            {"mimeType", b["mimeType"]},
                            {"size", b.value("size", 0)},
                            {"status", "PENDING"},
                            {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
                            {"url", base + path},
                            {"folder", b.value("folder", std::string("products"))}};
    }
    const std::string path = "/uploads/" + id;
    s->on("PUT", path, [uploads, id](const FakeRequest& put) {
      std::lock_guard lock(uploads->mutex);
      uploads->bytes[id] = {put.header("content-type").value_or("image/jpeg"), put.body};
      return FakeAnswer::empty(200);
    });
    s->on("GET", path, [uploads, id](const FakeRequest&) {
      std::lock_guard lock(uploads->mutex);
      const auto it = uploads->bytes.find(id);
      if (it == uploads->bytes.end()) return refusal(404, "Nothing was uploaded there");
      return FakeAnswer::text(it->second.second, 200, it->second.first);
    });
    // Makes the handler of both record routes. With confirm false it answers with the record as it
    // is; with true it first marks the photo READY and replaces the size the client claimed with
    // the number of bytes received.
    const auto media = [uploads, id](bool confirm) {
      return [uploads, id, confirm](const FakeRequest&) {
        std::lock_guard lock(uploads->mutex);
        Json& m = uploads->media[id];
        if (confirm) {
          if (!uploads->bytes.count(id)) return refusal(409, "The file has not been uploaded");
          m["status"] = "READY";
          m["size"] = uploads->bytes[id].second.size();
        }
        return FakeAnswer::json(m);
      };
    };
    s->on("POST", "/api/v1/app/media/" + id + "/confirm", media(true));
    s->on("GET", "/api/v1/app/media/" + id, media(false));
    return FakeAnswer::json({{"id", id},
                             {"uploadUrl", base + path},
                             {"requiredHeaders", Json::object()},
                             {"key", "products/" + id},
                             {"expiresIn", 900}});
  });
}

}  // namespace

void scriptProductEditor(FakeService& service, std::shared_ptr<DemoShop> shop, ProductCreated created) {
  auto records = std::make_shared<Records>();
  // No handler knows the records yet, so seeding needs no lock. It has to come before routesFor,
  // which reads each product's options and variants to know which paths to script.
  seed(*records, shop->catalogue());
  scriptUploads(service);
  std::vector<std::string> ids;
  for (const auto& [id, p] : records->products) ids.push_back(id);
  for (const std::string& id : ids) routesFor(service, records, id);
  FakeService* s = &service;
  service.on("POST", "/api/v1/app/products", [s, records, created](const FakeRequest& r) {
    const Json b = editorBody(r);
    if (!b.is_object() || b.value("name", "").size() < 2 || !b.contains("basePrice"))
      return refusal(400, "name and basePrice are required");
    const std::string key = r.header("idempotency-key").value_or("");
    std::string id;
    Json answer;
    {
      std::lock_guard lock(records->mutex);
      // A known key creates nothing and gets the product the first request made, still with 201,
      // and created is not called again. An empty key does not count as known and is not stored,
      // so accepted requests without a key make a new product each time.
      if (auto known = records->createKeys.find(key); !key.empty() && known != records->createKeys.end()) {
        return FakeAnswer::json(records->products[known->second], 201);
      }
      id = "demo-new-" + std::to_string(records->next++);
      Json p = productOf(id, b["name"].get<std::string>(), amountText(b["basePrice"]));
      for (const char* k :
           {"isFeatured", "shortDescription", "description", "categoryIds", "tags", "seoTitle", "seoDescription"})
        if (b.contains(k)) p[k] = b[k];
      if (b.contains("compareAtPrice")) p["compareAtPrice"] = amountText(b["compareAtPrice"]);
      int position = 0;
      for (const Json& m : b.value("mediaIds", Json::array()))
        p["media"].push_back({{"id", m}, {"position", position++}});
      for (const Json& o : b.value("options", Json::array())) {
        const std::string oid = id + "-o" + std::to_string(p["options"].size() + 1);
        Json values = Json::array();
        for (const Json& v : o["values"])
          values.push_back(
              {{"id", oid + "-" + slugOf(v.get<std::string>())}, {"value", v}, {"position", int(values.size())}});
        p["options"].push_back(
            {{"id", oid}, {"name", o["name"]}, {"position", int(p["options"].size())}, {"values", values}});
      }
      // Variants sent with the request are taken with their own values and prices, and no missing
      // combinations are added to them.
      int n = 0;
      for (const Json& v : b.value("variants", Json::array())) {
        Json made = variantOf(id + "-v" + std::to_string(++n), v.value("sku", ""), amountText(v["price"]),
                              v.value("optionValues", Json::array()), v.value("name", ""));
        if (v.contains("compareAtPrice")) made["compareAtPrice"] = amountText(v["compareAtPrice"]);
        p["variants"].push_back(made);
      }
      // Without options, one default variant is made at the base price. The counter has already
      // moved on by then, so if the first product created is such a one, it is demo-new-1 with the
      // SKU AUTO-2. With options, rebuildVariants makes every combination at the base price, as
      // there is no single variant to carry over.
      if (p["variants"].empty()) {
        if (p["options"].empty()) {
          p["variants"].push_back(variantOf(id + "-v1", "AUTO-" + std::to_string(records->next), p["basePrice"],
                                            Json::array(), std::nullopt));
        } else {
          rebuildVariants(p);
        }
      }
      // Stored before the lock ends, because routesFor reads the product back by its id.
      records->products[id] = p;
      if (!key.empty()) records->createKeys[key] = id;
      answer = p;
    }
    routesFor(*s, records, id);
    if (created) created(answer);
    return FakeAnswer::json(answer, 201);
  });
  service.on("POST", "/api/v1/app/inventory/adjust", [records](const FakeRequest& r) {
    const Json b = editorBody(r);
    if (!b.contains("variantId") || !b.contains("quantity")) return refusal(400, "variantId and quantity are required");
    const std::string key = r.header("idempotency-key").value_or("");
    std::lock_guard lock(records->mutex);
    // The whole answer is remembered: 5 in stock and a quantity of 3 give 8, and the same key
    // again still answers 8 and adds nothing. A variant that was not found leaves no key behind.
    if (auto known = records->stockKeys.find(key); !key.empty() && known != records->stockKeys.end())
      return FakeAnswer::json(known->second);
    for (auto& [id, p] : records->products) {
      for (Json& v : p["variants"]) {
        if (v["id"] != b["variantId"]) continue;
        // The quantity is a difference and not a new total, so a negative one takes stock away. An
        // untracked variant, whose quantity is null, starts from 0 and holds a number from then
        // on.
        const std::int64_t had = v["availableQuantity"].is_number() ? v["availableQuantity"].get<std::int64_t>() : 0;
        v["availableQuantity"] = had + b["quantity"].get<std::int64_t>();
        Json answer = stockLevel(p, v, 0);
        if (!key.empty()) records->stockKeys[key] = answer;
        return FakeAnswer::json(answer);
      }
    }
    return refusal(404, "Variant not found");
  });
}

}  // namespace ivrelt::demo
