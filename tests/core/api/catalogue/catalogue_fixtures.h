#pragma once
// Catalogue answers as the service sends them, keys in declared order and times with
// milliseconds, so a read written back gives the same bytes.
#include "core/api/json.h"

namespace ivrelt::api {

// A product with every key, nested records full, fractional numbers where the service may send
// them.
inline Json fullProductJson() {
  return Json::parse(R"({
    "options": [{"id": "opt-1", "name": "Size", "position": 0,
                 "values": [{"id": "val-1", "value": "M", "position": 0, "swatch": "#aa0000"},
                            {"id": "val-2", "value": "L", "position": 1}]}],
    "name": "Cotton panjabi", "slug": "cotton-panjabi", "type": "PHYSICAL", "status": "ACTIVE",
    "onlineVisibility": "SELLABLE", "priceVisible": true, "trackSerials": false, "id": "p-1",
    "basePrice": "1250.00", "currency": "BDT", "tags": ["eid", "cotton"],
    "media": [{"id": "m-1", "position": 0, "url": "https://cdn.test/m-1.jpg", "altText": "Front"},
              {"id": "m-2", "position": 1}],
    "variants": [{"id": "v-1", "sku": "PJ-M", "price": "1250.00", "isDefault": true, "isActive": true,
                  "optionValues": ["M"], "attributes": {"fit": "regular"}, "name": "M", "compareAtPrice": "1500.00",
                  "costPrice": "700.00", "weight": 0.45, "imageMediaId": "m-1", "imageUrl": "https://cdn.test/m-1.jpg",
                  "availableQuantity": -2, "barcode": "890100", "onlineStock": 5, "availability": "PREORDER",
                  "dispatchFrom": "3-5 days", "preorderLimit": 20},
                 {"id": "v-2", "sku": "PJ-L", "price": "1250.00", "isDefault": false, "isActive": false,
                  "optionValues": ["L"], "availability": "BACKORDER"}],
    "isFeatured": true, "createdAt": "2026-11-01T04:00:00.000Z", "requiresShipping": true,
    "seoKeywords": ["panjabi"], "categoryIds": ["cat-1", "cat-2"],
    "faq": [{"question": "Washable?", "answer": "By hand."}],
    "brand": "Aarong", "compareAtPrice": "1500.00", "description": "<p>Soft cotton.</p>", "weight": 0.5,
    "shortDescription": "Soft cotton", "dimensions": {"lengthCm": 30, "widthCm": 20.5, "heightCm": 3},
    "attributes": {"fabric": "cotton", "origin": "BD"}, "howToUse": "Iron inside out", "warrantyMonths": 0,
    "sizeChartId": "sc-1", "video": {"id": "m-9", "url": "https://cdn.test/m-9.mp4"},
    "bundleItems": [{"variantId": "v-7", "quantity": 1.5, "sku": "CAP", "name": "Cap"}],
    "seoTitle": "Cotton panjabi", "seoDescription": "Soft cotton panjabi", "warrantyDays": 7,
    "publishedAt": "2026-11-02T04:00:00.000Z", "unitsSold": 12, "taxRate": "7.5"
  })");
}

// Only the required keys: every list empty, no optional key.
inline Json minimalProductJson() {
  return Json::parse(R"({"options": [], "name": "Mug", "slug": "mug", "type": "PHYSICAL", "status": "DRAFT",
    "onlineVisibility": "HIDDEN", "priceVisible": false, "trackSerials": true, "id": "p-2", "basePrice": "350.00",
    "currency": "BDT", "tags": [], "media": [], "variants": [], "isFeatured": false,
    "createdAt": "2026-11-01T04:00:00.000Z", "requiresShipping": true, "seoKeywords": [], "categoryIds": [],
    "faq": []})");
}

// A category with the required keys only, under the given children.
inline Json categoryJson(const char* id, Json children = Json::array()) {
  return Json{{"id", id},
              {"name", id},
              {"slug", id},
              {"position", 0},
              {"isActive", true},
              {"level", 0},
              {"productCount", 0},
              {"source", "LOCAL"},
              {"seoKeywords", Json::array()},
              {"isRenamed", false},
              {"isRetiredCentrally", false},
              {"children", std::move(children)}};
}

// A central category with every key, over one local child.
inline Json fullCategoryTreeJson() {
  return Json::parse(R"({"id": "cat-1", "name": "Men's wear", "slug": "mens-wear", "position": 2, "isActive": true,
    "level": 0, "productCount": 4.5, "source": "CENTRAL", "seoKeywords": ["men", "panjabi"], "isRenamed": true,
    "isRetiredCentrally": false,
    "children": [{"id": "cat-2", "name": "Panjabi", "slug": "panjabi", "position": 0, "isActive": false,
                  "level": 1, "productCount": 0, "source": "LOCAL", "seoKeywords": [], "isRenamed": false,
                  "isRetiredCentrally": false, "children": [], "parentId": "cat-1"}],
    "description": "Clothes for men", "imageMediaId": "m-3", "sizeChartId": "sc-1", "globalCategoryId": "g-1",
    "centralName": "Men", "centralImageUrl": "https://cdn.test/g-1.png", "imageUrl": "https://cdn.test/m-3.png",
    "seoTitle": "Men's wear", "seoDescription": "All men's wear"})");
}

inline Json catalogueNodeJson(const char* id, Json children = Json::array()) {
  return Json{{"id", id},         {"name", id},        {"slug", id},          {"level", 0},
              {"adopted", false}, {"productCount", 0}, {"adoptionCount", 12}, {"children", std::move(children)}};
}

// A chain of `levels` nested nodes made by `node`, built without recursion.
template <class Node>
Json chain(int levels, Node node) {
  Json root = node("n1");
  Json* at = &root;
  for (int i = 2; i <= levels; ++i) {
    (*at)["children"].push_back(node(("n" + std::to_string(i)).c_str()));
    at = &(*at)["children"][0];
  }
  return root;
}

// The same chain as JSON text, for an answer the fake service sends without writing it itself.
inline std::string chainText(int levels, const std::string& open, const std::string& close) {
  std::string text;
  text.reserve(static_cast<size_t>(levels) * (open.size() + close.size()));
  for (int i = 0; i < levels; ++i) text += open;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

}  // namespace ivrelt::api
