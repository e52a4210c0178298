// The demo shop's categories: its tree (some adopted from the shared catalogue, some its own,
// one hidden), the shared catalogue with what the shop already has, and every change the
// categories screen and its dialogs send. Changes live while the service runs.
#include <algorithm>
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

// The collection path lists and creates; one category sits under it by its id. The fixed words
// catalogue, order and adopt sit on that same level, which the ids made by addCategory cannot
// clash with, since they begin with "cat-new-".
constexpr char kBase[] = "/api/v1/app/categories";

// A parentId names another entry of the same table and is empty for a top category. The shops
// figure is only reported, as adoptionCount; adopting a category here does not raise it.
struct Central {
  std::string id;
  std::string name;
  std::optional<std::string> parentId;
  int shops = 0;
};

// An empty centralId marks a category of the shop's own. An adopted one keeps its centralId when
// it is renamed, which is how treeOf can tell that the name differs and how the reset route finds
// the name to go back to.
struct Category {
  std::string id = {};
  std::string name = {};
  std::optional<std::string> parentId = std::nullopt;
  bool active = true;
  std::optional<std::string> centralId = std::nullopt;  // adopted from the shared catalogue
  std::optional<std::string> description = std::nullopt;
  std::optional<std::string> imageMediaId = std::nullopt;
  std::string seoTitle = {};
  std::string seoDescription = {};
  Json keywords = Json::array();
  int products = 0;
};

// The handlers share one of these through a shared_ptr, so it lives as long as a route holds it.
// They take the mutex before they touch the list; the helper functions below take no lock and
// count on their caller for it.
struct Categories {
  std::mutex mutex;
  std::vector<Central> catalogue;
  std::vector<Category> list;  // in the order shown, parents before their children
  // Goes up with each category added and is not lowered by a removal, so the id of a removed
  // category is not given out again.
  int made = 0;
};

// Built at the first call and kept for the life of the program, so pointers into it, as centralOf
// returns them, do not go stale. The ids must keep their two-character prefix, because catalogueOf
// cuts it off to make the slug.
const std::vector<Central>& sharedCatalogue() {
  static const std::vector<Central> all{{"g-groceries", "Groceries", std::nullopt, 812},
                                        {"g-rice", "Rice and lentils", "g-groceries", 640},
                                        {"g-oil", "Cooking oil", "g-groceries", 598},
                                        {"g-spices", "Spices", "g-groceries", 577},
                                        {"g-snacks", "Snacks", "g-groceries", 455},
                                        {"g-beverages", "Beverages", std::nullopt, 701},
                                        {"g-tea", "Tea", "g-beverages", 420},
                                        {"g-drinks", "Juice and soft drinks", "g-beverages", 388},
                                        {"g-fashion", "Fashion", std::nullopt, 1210},
                                        {"g-women", "Women", "g-fashion", 990},
                                        {"g-sarees", "Sarees", "g-women", 870},
                                        {"g-festive", "Festive", "g-women", 310},
                                        {"g-men", "Men", "g-fashion", 760},
                                        {"g-panjabi", "Panjabi", "g-men", 505},
                                        {"g-electronics", "Electronics", std::nullopt, 530},
                                        {"g-phones", "Mobile phones", "g-electronics", 444},
                                        {"g-accessories", "Accessories", "g-electronics", 402}};
  return all;
}

// No id and an unknown id both give null. That lets the adopt route climb from a category to its
// top parent by calling this on each parentId until nothing comes back.
const Central* centralOf(const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const Central& c : sharedCatalogue()) {
    if (c.id == *id) return &c;
  }
  return nullptr;
}

// Keeps the order of the demo catalogue, which becomes the order shown. A category whose id is not
// in the table of adopted ones stays a local one.
std::shared_ptr<Categories> startingCategories(const DemoCatalogue& catalogue) {
  auto state = std::make_shared<Categories>();
  state->catalogue = sharedCatalogue();
  // The counter's own tree, with a few of its categories taken from the shared catalogue.
  const std::vector<std::pair<std::string, std::string>> adopted{
      {"cat-groceries", "g-groceries"}, {"cat-oil", "g-oil"}, {"cat-snacks", "g-snacks"},
      {"cat-beverages", "g-beverages"}, {"cat-tea", "g-tea"}, {"cat-electronics", "g-electronics"}};
  for (const DemoCategory& c : catalogue.categories) {
    Category cat{.id = c.id, .name = c.name, .parentId = c.parentId};
    for (const auto& [own, central] : adopted) {
      if (own == c.id) cat.centralId = central;
    }
    // Counts only items filed directly under this category; those of its sub-categories are not
    // added to it.
    cat.products = int(std::count_if(catalogue.items.begin(), catalogue.items.end(),
                                     [&](const DemoItem& item) { return item.categoryId == c.id; }));
    if (c.id == "cat-stationery") cat.active = false;
    state->list.push_back(std::move(cat));
  }
  return state;
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test:
// "cat-tea" gives "tea", "cat-new-3" gives "new-3", and an id without the prefix comes back whole.
std::string categorySlug(const std::string& id) { return id.rfind("cat-", 0) == 0 ? id.substr(4) : id; }

// Picks the categories with the given parent out of the flat list and calls itself for each one's
// children; an empty parent picks the top level. Siblings come in list order. A category whose
// parent is not in the list is never reached, so it would vanish from the tree together with its
// children.
Json treeOf(const Categories& state, const std::optional<std::string>& parent, int level) {
  Json out = Json::array();
  // Counts only the siblings found, so positions run 0, 1, 2 within each group, whatever else lies
  // between them in the flat list.
  int position = 0;
  for (const Category& c : state.list) {
    if (c.parentId != parent) continue;
    const Central* central = centralOf(c.centralId);
    Json node{{"id", c.id},
              {"name", c.name},
              {"slug", categorySlug(c.id)},
              {"position", position++},
              {"isActive", c.active},
              {"level", level},
              {"productCount", c.products},
              {"source", central ? "CENTRAL" : "LOCAL"},
              {"seoKeywords", c.keywords},
              {"isRenamed", central != nullptr && central->name != c.name},
              {"isRetiredCentrally", false},
              {"children", treeOf(state, c.id, level + 1)},
              {"parentId", c.parentId ? Json(*c.parentId) : Json(nullptr)},
              {"seoTitle", c.seoTitle},
              {"seoDescription", c.seoDescription}};
    // Description and image are left out when unset, while parentId above is sent as null for a
    // top category.
    if (c.description) node["description"] = *c.description;
    if (c.imageMediaId) {
      node["imageMediaId"] = *c.imageMediaId;
      node["imageUrl"] = "https://cdn.demo.invalid/" + *c.imageMediaId + ".jpg";
    }
    if (central) {
      node["centralName"] = central->name;
      node["globalCategoryId"] = central->id;
    }
    out.push_back(std::move(node));
  }
  return out;
}

// An empty centralId never equals a text, so local categories are passed over. The pointer goes
// into the list and is good only until a category is added or removed.
const Category* adopter(const Categories& state, const std::string& centralId) {
  for (const Category& c : state.list) {
    if (c.centralId == centralId) return &c;
  }
  return nullptr;
}

// The same walk as treeOf, over the shared catalogue. Each node is matched with the shop's own
// category through adopter; a catalogue entry the shop lacks reports zero products.
Json catalogueOf(const Categories& state, const std::optional<std::string>& parent, int level) {
  Json out = Json::array();
  for (const Central& c : state.catalogue) {
    if (c.parentId != parent) continue;
    const Category* own = adopter(state, c.id);
    Json node{{"id", c.id},
              {"name", c.name},
              {"slug", c.id.substr(2)},
              {"level", level},
              {"adopted", own != nullptr},
              {"productCount", own ? own->products : 0},
              {"adoptionCount", c.shops},
              {"children", catalogueOf(state, c.id, level + 1)}};
    if (own && own->name != c.name) node["overriddenName"] = own->name;
    out.push_back(std::move(node));
  }
  return out;
}

Category* find(Categories& state, const std::string& id) {
  for (Category& c : state.list) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Broken JSON gives a discarded value instead of an exception. That value is not an object, so the
// is_object checks of the handlers catch it.
Json categoryBody(const FakeRequest& r) { return Json::parse(r.body, nullptr, false); }

FakeAnswer categoryRefusal(int status, const char* message) {
  return FakeAnswer::json({{"statusCode", status}, {"message", message}}, status);
}

FakeAnswer ok() { return FakeAnswer::json({{"message", "ok"}}); }

// Declared ahead because addCategory gives each new category its routes through it.
void scriptOne(FakeService& service, std::shared_ptr<Categories> state, const std::string& id);

// Puts the new category after its last sibling, or at the end.
std::string addCategory(FakeService& service, const std::shared_ptr<Categories>& state, Category cat) {
  cat.id = "cat-new-" + std::to_string(++state->made);
  auto at = state->list.end();
  // The last match wins. For a child of A in the list A, A1, B the place is first after A, then
  // after A1, so the child lands before B. A first child lands right after its parent, which keeps
  // parents ahead of their children.
  for (auto it = state->list.begin(); it != state->list.end(); ++it) {
    if (it->parentId == cat.parentId || (cat.parentId && it->id == *cat.parentId)) at = it + 1;
  }
  // The id is copied first, because cat is moved from on the next line. That insert also makes
  // pointers from find and adopter invalid.
  const std::string id = cat.id;
  state->list.insert(at, std::move(cat));
  scriptOne(service, state, id);
  return id;
}

// The handlers keep the id and look the category up at each request, as the list may have moved or
// lost it since. The routes stay after a removal; an update then answers 404. Only the handlers
// lock, so this can be called with the mutex held.
void scriptOne(FakeService& service, std::shared_ptr<Categories> state, const std::string& id) {
  const std::string path = std::string(kBase) + "/" + id;
  service.on("POST", path, [state, id](const FakeRequest& r) {
    const Json body = categoryBody(r);
    std::lock_guard lock(state->mutex);
    Category* c = find(*state, id);
    if (!c || !body.is_object()) return categoryRefusal(404, "That category is gone.");
    // Only the keys sent are changed. The name is checked before the first assignment, so an empty
    // name leaves the whole category as it was.
    if (body.contains("name")) {
      if (body["name"].get<std::string>().empty()) return categoryRefusal(400, "A category needs a name.");
      c->name = body["name"];
    }
    if (body.contains("isActive")) c->active = body["isActive"];
    if (body.contains("description")) c->description = body["description"].get<std::string>();
    if (body.contains("seoTitle")) c->seoTitle = body["seoTitle"];
    if (body.contains("seoDescription")) c->seoDescription = body["seoDescription"];
    if (body.contains("seoKeywords")) c->keywords = body["seoKeywords"];
    // Three cases: a missing key keeps the image, null takes it away, and a text sets it.
    if (body.contains("imageMediaId")) {
      c->imageMediaId =
          body["imageMediaId"].is_null() ? std::nullopt : std::optional(body["imageMediaId"].get<std::string>());
    }
    return ok();
  });
  service.on("DELETE", path, [state, id](const FakeRequest&) {
    std::lock_guard lock(state->mutex);
    // Children are looked for first: without their parent in the list, treeOf would no longer
    // reach them.
    for (const Category& c : state->list) {
      if (c.parentId == id) return categoryRefusal(409, "Move or remove its sub-categories first.");
    }
    std::erase_if(state->list, [&](const Category& c) { return c.id == id; });
    return FakeAnswer::json({{"message", "Removed"}});
  });
  service.on("POST", path + "/reset", [state, id](const FakeRequest&) {
    std::lock_guard lock(state->mutex);
    Category* c = find(*state, id);
    // A category that is gone and one without a shared origin both end as null here and get the
    // same refusal. The search texts, keywords, active flag and place in the tree survive a reset.
    const Central* central = c ? centralOf(c->centralId) : nullptr;
    if (!central) return categoryRefusal(400, "Only a shared category can be reset.");
    c->name = central->name;
    c->description.reset();
    c->imageMediaId.reset();
    return ok();
  });
}

}  // namespace

void scriptCategories(FakeService& service, std::shared_ptr<DemoShop> shop) {
  const std::shared_ptr<Categories> state = startingCategories(shop->catalogue());
  service.on("GET", kBase, [state](const FakeRequest&) {
    std::lock_guard lock(state->mutex);
    return FakeAnswer::json(treeOf(*state, std::nullopt, 0));
  });
  service.on("GET", std::string(kBase) + "/catalogue", [state](const FakeRequest&) {
    std::lock_guard lock(state->mutex);
    return FakeAnswer::json(catalogueOf(*state, std::nullopt, 0));
  });
  // Needs the service itself, because addCategory adds routes for the category it makes. The
  // reference must stay valid for as long as this handler can run.
  service.on("POST", kBase, [&service, state](const FakeRequest& r) {
    const Json body = categoryBody(r);
    if (!body.is_object() || !body.contains("name") || body["name"].get<std::string>().empty()) {
      return categoryRefusal(400, "A category needs a name.");
    }
    std::lock_guard lock(state->mutex);
    Category cat{.name = body["name"], .active = body.value("isActive", true)};
    if (body.contains("parentId")) cat.parentId = body["parentId"].get<std::string>();
    if (body.contains("description")) cat.description = body["description"].get<std::string>();
    if (body.contains("imageMediaId")) cat.imageMediaId = body["imageMediaId"].get<std::string>();
    cat.seoTitle = body.value("seoTitle", "");
    cat.seoDescription = body.value("seoDescription", "");
    cat.keywords = body.value("seoKeywords", Json::array());
    const std::string id = addCategory(service, state, cat);
    // The new category is read back through treeOf, so that the answer has the same fields as a
    // node of the tree. addCategory got a copy of cat, so its parentId is still there to ask for.
    Json made = treeOf(*state, cat.parentId, 0);
    for (Json& node : made) {
      if (node["id"] == id) {
        node.erase("children");
        return FakeAnswer::json(node);
      }
    }
    return categoryRefusal(500, "The new category was lost.");
  });
  service.on("POST", std::string(kBase) + "/order", [state](const FakeRequest& r) {
    const Json body = categoryBody(r);
    if (!body.is_object() || !body.contains("ids")) return categoryRefusal(400, "ids are required");
    std::lock_guard lock(state->mutex);
    std::vector<std::string> ids = body["ids"].get<std::vector<std::string>>();
    // The group keeps its places in the list; its members take them in the new order.
    std::vector<size_t> places;
    for (size_t i = 0; i < state->list.size(); ++i) {
      if (std::find(ids.begin(), ids.end(), state->list[i].id) != ids.end()) places.push_back(i);
    }
    // An unknown or repeated id makes the two counts differ. Past this check each id is in the
    // list, so the lookup below can be dereferenced.
    if (places.size() != ids.size()) return categoryRefusal(400, "Those are not all siblings.");
    // Copies are taken before the first place is written, or a category still to be moved would be
    // overwritten. With A, B, C, D and the ids C, A the places are 0 and 2, and the list becomes
    // C, B, A, D.
    std::vector<Category> moved;
    for (const std::string& id : ids) moved.push_back(*find(*state, id));
    for (size_t i = 0; i < places.size(); ++i) state->list[places[i]] = moved[i];
    return FakeAnswer::json(treeOf(*state, std::nullopt, 0));
  });
  service.on("POST", std::string(kBase) + "/adopt", [&service, state](const FakeRequest& r) {
    const Json body = categoryBody(r);
    if (!body.is_object() || !body.contains("globalCategoryIds")) return categoryRefusal(400, "globalCategoryIds are required");
    std::lock_guard lock(state->mutex);
    int adopted = 0, had = 0;
    for (const Json& wanted : body["globalCategoryIds"]) {
      // The parents come along first, so that the new category has somewhere to sit.
      std::vector<const Central*> chain;
      // The chain runs from the wanted category up to its top parent and is then walked backwards.
      // For g-sarees it adds Fashion, Women and Sarees in that order, counting three if none was
      // there. An unknown id gives an empty chain and counts nothing.
      for (const Central* c = centralOf(wanted.get<std::string>()); c; c = centralOf(c->parentId)) chain.push_back(c);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (adopter(*state, (*it)->id)) {
          // The last step of the backward walk is the wanted category itself, so a parent that is
          // already there is not counted as had.
          if (it == chain.rend() - 1) ++had;
          continue;
        }
        // Looked up anew at each step: the parent may have been added in the step before, and each
        // insert invalidates earlier pointers.
        const Category* parent = (*it)->parentId ? adopter(*state, *(*it)->parentId) : nullptr;
        Category cat{.name = (*it)->name, .centralId = (*it)->id};
        if (parent) cat.parentId = parent->id;
        addCategory(service, state, cat);
        ++adopted;
      }
    }
    return FakeAnswer::json({{"adopted", adopted}, {"alreadyHad", had}});
  });
  std::lock_guard lock(state->mutex);
  for (const Category& c : state->list) scriptOne(service, state, c.id);
}

}  // namespace ivrelt::demo
