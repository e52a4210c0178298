// Catalogue models: the product and category trees read back as sent, what a reply must hold to
// read, what an unknown value reads as, and the whole-product change the editor posts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "catalogue_fixtures.h"
#include "core/api/generated/models/catalogue.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using test::expectRoundTrip;
using test::expectSpoiledReadFailures;
using test::readFailure;

// Each tree is read and written back in a traced block of its own, so a failure says which reply
// broke. The trace ends with its block and does not leak into the next case.
TEST(CatalogueModels, ProductsAndCategoryTreesReadBackAsSent) {
  {
    SCOPED_TRACE("product with every key");
    expectRoundTrip<ProductDto>(fullProductJson());
  }
  {
    SCOPED_TRACE("product with the required keys only");
    // With no optional key in the reply, the written text matches only if absent parts are left
    // out rather than written as null.
    expectRoundTrip<ProductDto>(minimalProductJson());
  }
  {
    SCOPED_TRACE("category tree");
    // The root has a productCount of 4.5 and its child one of 0, so fractional and whole counts
    // both have to survive, along with a child that has a parentId but no central keys.
    expectRoundTrip<CategoryTreeDto>(fullCategoryTreeJson());
  }
}

// An absent optional list or record must stay distinguishable from an empty one. Here bundleItems
// is absent, while options is a required list that is present and empty, and the text form shows
// the two differently.
TEST(CatalogueModels, AMinimalProductHasItsOptionalPartsAbsentNotEmpty) {
  const auto product = ProductDto::fromJson(minimalProductJson());
  // The operands are tested for presence, not content, so a single part read as an empty list or
  // record would already make this fail.
  EXPECT_FALSE(product.bundleItems || product.attributes || product.dimensions || product.video);
  const QString text = product.toString();
  // The text form spells an absent part as null, although the JSON form leaves the key out. A
  // failure prints the fragment that was looked for.
  for (const char* shown : {"bundleItems: null", "attributes: null", "dimensions: null", "video: null"}) {
    EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
  }
  EXPECT_TRUE(text.startsWith(QLatin1String("ProductDto(options: [], name: Mug")));

  const auto full = ProductDto::fromJson(fullProductJson());
  EXPECT_EQ(full.onlineVisibility, ProductDtoOnlineVisibility::sellable);
  EXPECT_EQ(full.variants[0].availability, VariantAvailability::preorder);
  // The quantity is sent as -2, so the read has to keep the sign and must not clamp at zero.
  EXPECT_EQ(full.variants[0].availableQuantity->toInt64(), -2);
  // The kind of number is checked as well as its value: 1.5 must be held as a real, because a
  // bundle quantity can be fractional.
  EXPECT_TRUE(full.bundleItems->at(0).quantity.isReal());
  EXPECT_EQ(full.bundleItems->at(0).quantity.toDouble(), 1.5);
  // The second variant is sent without this key, which reads as absent and not as a quantity of 0.
  EXPECT_FALSE(full.variants[1].availableQuantity);
}

// Enum texts are matched exactly, and a text outside the list becomes the unknown value instead of
// failing the read. That leniency covers texts only: a visibility sent as the number 3 is a read
// failure, as the spoiled product cases show.
TEST(CatalogueModels, UnlistedEnumValuesReadAsTheCatchAllAndOnlyTheirCaseDecides) {
  Json product = minimalProductJson();
  // The unchanged fixture sends HIDDEN, so this differs from a listed value in letter case alone
  // and still has to read as unknown.
  product["onlineVisibility"] = "hidden";
  product["status"] = "SCHEDULED";
  const auto read = ProductDto::fromJson(product);
  EXPECT_TRUE(read.onlineVisibility.isUnknown());
  // The text form of an unknown value gives the enum's name and $unknown, not the text that was
  // received.
  EXPECT_EQ(read.onlineVisibility.toString(), QStringLiteral("ProductDtoOnlineVisibility.$unknown"));
  // A product's status is held as plain text, not as an enum, so a status this client has never
  // heard of comes through unchanged.
  EXPECT_EQ(read.status, QStringLiteral("SCHEDULED"));

  const auto full = ProductDto::fromJson(fullProductJson());
  // This variant is sent with BACKORDER. The optional is present and holds the unknown value,
  // which is different from an availability that was not sent.
  EXPECT_TRUE(full.variants[1].availability->isUnknown());

  Json tree = categoryJson("c");
  tree["source"] = "central";
  EXPECT_TRUE(CategoryTreeDto::fromJson(tree).source.isUnknown());
  EXPECT_EQ(Status3::fromJson(QStringLiteral("ARCHIVED")), Status3::archived);
  EXPECT_TRUE(SortBy2::fromJson(QStringLiteral("price")).isUnknown());
  EXPECT_EQ(UpdateProductStatusDtoStatus::fromJson(QStringLiteral("ACTIVE")), UpdateProductStatusDtoStatus::active);
}

// Equality follows the meaning of each container: media is a list, so its order counts, while
// attributes are looked up by key, so the order they arrive in does not.
TEST(CatalogueModels, ProductEqualityTakesPhotoOrderButNotAttributeKeyOrder) {
  const auto product = ProductDto::fromJson(fullProductJson());
  Json swapped = fullProductJson();
  // Whole records are swapped, so each photo keeps its own id and position. Only the order in the
  // list changes, and that alone must make the products unequal.
  std::swap(swapped["media"][0], swapped["media"][1]);
  EXPECT_NE(ProductDto::fromJson(swapped), product);
  Json reordered = fullProductJson();
  reordered["attributes"] = Json::parse(R"({"origin": "BD", "fabric": "cotton"})");
  EXPECT_EQ(ProductDto::fromJson(reordered), product);
  // Equal products must hash alike under the same seed, or a hashed container could miss a product
  // it already holds. The hash therefore must not depend on attribute order either.
  EXPECT_EQ(qHash(ProductDto::fromJson(reordered), 0), qHash(product, 0));
}

// One bad value anywhere fails the whole product. The error names the model whose key could not be
// read: a photo without position gives ProductMediaDto and position, but a photo sent as the text
// "m-1" never gets as far as its own model, so ProductDto and media are named instead.
TEST(CatalogueModels, AProductFailsWholeNamingTheInnermostModelAndKey) {
  // A row holds a label, an edit that spoils the reply, and the model and key expected in the
  // error. Null counts as missing for a required key, and types are not converted: weight must be
  // a number and basePrice a text, so "0.5" and 1250 both fail.
  expectSpoiledReadFailures<ProductDto>(
      fullProductJson(),
      {
          {"tags null", [](Json& p) { p["tags"] = nullptr; }, "ProductDto", "tags"},
          {"no media", [](Json& p) { p.erase("media"); }, "ProductDto", "media"},
          {"no faq", [](Json& p) { p.erase("faq"); }, "ProductDto", "faq"},
          {"a null tag", [](Json& p) { p["tags"][1] = nullptr; }, "ProductDto", "tags"},
          {"a photo that is no object", [](Json& p) { p["media"][0] = "m-1"; }, "ProductDto", "media"},
          {"a variant that is no object", [](Json& p) { p["variants"][1] = 7; }, "ProductDto", "variants"},
          {"an attribute that is no text", [](Json& p) { p["attributes"]["origin"] = 1; }, "ProductDto", "attributes"},
          {"created time that does not parse", [](Json& p) { p["createdAt"] = "01/11/2026 10:00"; }, "ProductDto",
           "createdAt"},
          {"published time that does not parse", [](Json& p) { p["publishedAt"] = "soon"; }, "ProductDto",
           "publishedAt"},
          {"weight as text", [](Json& p) { p["weight"] = "0.5"; }, "ProductDto", "weight"},
          {"price as a number", [](Json& p) { p["basePrice"] = 1250; }, "ProductDto", "basePrice"},
          {"visibility missing", [](Json& p) { p.erase("onlineVisibility"); }, "ProductDto", "onlineVisibility"},
          {"visibility as a number", [](Json& p) { p["onlineVisibility"] = 3; }, "ProductDto", "onlineVisibility"},
          {"variant without option values", [](Json& p) { p["variants"][0]["optionValues"] = nullptr; }, "VariantDto",
           "optionValues"},
          {"variant attribute not text", [](Json& p) { p["variants"][0]["attributes"]["fit"] = true; }, "VariantDto",
           "attributes"},
          {"option without values", [](Json& p) { p["options"][0].erase("values"); }, "ProductOptionDto", "values"},
          {"value without position", [](Json& p) { p["options"][0]["values"][1].erase("position"); }, "OptionValueDto",
           "position"},
          {"photo without position", [](Json& p) { p["media"][1].erase("position"); }, "ProductMediaDto", "position"},
          {"video without url", [](Json& p) { p["video"].erase("url"); }, "ProductVideoDto", "url"},
          {"bundle item without name", [](Json& p) { p["bundleItems"][0].erase("name"); }, "ProductBundleItemDto",
           "name"},
          {"length as text", [](Json& p) { p["dimensions"]["lengthCm"] = "30"; }, "ProductDimensionsDto", "lengthCm"},
          {"question without answer", [](Json& p) { p["faq"][0].erase("answer"); }, "ProductFaqItemDto", "answer"},
      });
}

// The row's stock is sent as 0 on purpose, so that a test can tell a stock of zero from one that
// is not there.
Json productPageJson() {
  return Json::parse(R"({"data": [{"id": "p-1", "name": "Panjabi", "status": "ACTIVE", "priceMin": "1250.00",
    "priceMax": "1400.00", "currency": "BDT", "variantCount": 2, "thumbUrl": "https://cdn.test/t.jpg",
    "stock": 0, "unitsSold": 3}], "meta": {"page": 1, "limit": 25, "total": 1, "totalPages": 1,
    "hasNextPage": false, "hasPreviousPage": false}})");
}

Json catalogueModelsStatsJson() {
  return Json::parse(R"({"total": 10, "active": 6, "draft": 3, "archived": 1, "featured": 2, "outOfStock": 1,
    "lowStock": 2, "valuedVariants": 8, "trackedVariants": 9, "stockValue": "125000.00"})");
}

TEST(CatalogueModels, TheListFiguresAndBulkResultFailNamingModelAndKey) {
  // A bad field inside a row names the row's model, while a row that is no object, or a missing
  // meta, names the page.
  expectSpoiledReadFailures<AppProductPageDto>(
      productPageJson(),
      {
          {"row without its lowest price", [](Json& p) { p["data"][0].erase("priceMin"); }, "AppProductRowDto",
           "priceMin"},
          {"variant count as text", [](Json& p) { p["data"][0]["variantCount"] = "2"; }, "AppProductRowDto",
           "variantCount"},
          {"a row that is no object", [](Json& p) { p["data"][0] = "p-1"; }, "AppProductPageDto", "data"},
          {"no meta", [](Json& p) { p.erase("meta"); }, "AppProductPageDto", "meta"},
      });
  // The stock value may be missing, but once it is sent it must be text. Being optional does not
  // loosen the type.
  expectSpoiledReadFailures<ProductStatsDto>(
      catalogueModelsStatsJson(),
      {{"no tracked count", [](Json& s) { s.erase("trackedVariants"); }, "ProductStatsDto", "trackedVariants"},
       {"stock value as a number", [](Json& s) { s["stockValue"] = 1; }, "ProductStatsDto", "stockValue"}});
  // The failure text joins model and key with a dot. Sending only the updated count proves that
  // skipped is required and is not assumed to be 0.
  EXPECT_EQ(readFailure([] {
              BulkProductStatusResultDto::fromJson(Json{{"updated", 3}});
            }),
            "BulkProductStatusResultDto.skipped");
  const auto bulk = BulkProductStatusResultDto::fromJson(Json{{"updated", 3}, {"skipped", 1}});
  EXPECT_EQ(bulk.updated.toInt64(), 3);
  EXPECT_EQ(bulk.skipped.toInt64(), 1);
}

TEST(CatalogueModels, ListRowsAndFiguresKeepWhatTheyAreGiven) {
  Json page = productPageJson();
  page["data"][0]["status"] = "PENDING_REVIEW";
  // The copy is taken after the status was changed, so both rows carry it. Erasing stock
  // afterwards touches the second row only, leaving one row with 0 and one with none.
  page["data"].push_back(page["data"][0]);
  page["data"][1].erase("stock");
  const auto read = AppProductPageDto::fromJson(page);
  EXPECT_EQ(read.data[0].status, QStringLiteral("PENDING_REVIEW"));
  // This has to stop the test when stock is absent, because the next line dereferences it.
  ASSERT_TRUE(read.data[0].stock);
  EXPECT_EQ(read.data[0].stock->toInt64(), 0);
  EXPECT_FALSE(read.data[1].stock);

  // Null and missing must give the same result for an optional key: absent after reading and left
  // out on writing, so a null that came in is not sent back out.
  for (const bool asNull : {false, true}) {
    SCOPED_TRACE(asNull ? "stock value null" : "stock value missing");
    Json stats = catalogueModelsStatsJson();
    if (asNull) {
      stats["stockValue"] = nullptr;
    } else {
      stats.erase("stockValue");
    }
    const auto figures = ProductStatsDto::fromJson(stats);
    EXPECT_FALSE(figures.stockValue);
    EXPECT_FALSE(figures.toJson().contains("stockValue"));
  }
}

// Draft prices are JSON numbers, one whole (850) and one fractional (849.5), unlike the text
// prices of a catalogue product. Keep both kinds, since the tests check that each one is
// preserved.
Json draftJson() {
  return Json::parse(R"({"name": "Ceramic mug", "slug": "ceramic-mug", "shortDescription": "A mug",
    "description": "A big mug", "basePrice": 850, "categoryIds": ["cat-1"], "tags": ["mug"],
    "targetAudience": "Tea lovers", "requiresShipping": true, "faq": [{"question": "Hot?", "answer": "Yes"}],
    "seoTitle": "Mug", "seoDescription": "A big mug", "seoKeywords": ["mug"],
    "options": [{"name": "Colour", "values": ["Red", "Blue"], "swatches": ["#f00", "#00f"]}],
    "variants": [{"sku": "MUG-R", "name": "Red", "price": 849.5, "optionValues": ["Red"], "compareAtPrice": 900}],
    "suggestedStock": 10, "brand": "Clay", "compareAtPrice": 900, "suggestedNewCategory": "Kitchen",
    "weight": 0.3, "dimensions": {"lengthCm": 20}, "attributes": {"material": "clay"}, "howToUse": "Drink",
    "keyFeatures": ["Big"]})");
}

// The draft sits under the product key, so a test can spoil it through the wrapper. The currency
// sign is outside ASCII, which makes the round trip cover such text too.
Json importJson() {
  return Json{{"product", draftJson()},
              {"media", Json::array({Json::parse(R"({"id": "m-1", "key": "k/m-1.jpg", "mimeType": "image/jpeg",
                   "size": 2048, "status": "READY", "createdAt": "2026-11-01T04:00:00.000Z",
                   "url": "https://cdn.test/m-1.jpg"})")})},
              {"source", Json{{"url", "https://shop.test/p/1"}, {"host", "shop.test"}, {"title", "Mug"}}},
              {"warnings", Json::array({"price guessed"})},
              {"sourcePrice", Json{{"amount", 849.5}, {"currency", "৳"}}}};
}

TEST(CatalogueModels, ADraftReadsBackAsSentAndFailsWholeOnAMissingList) {
  expectRoundTrip<ImportedProductResultDto>(importJson());

  Json draft = draftJson();
  // This list is optional, so null reads as absent. A required list such as variants fails on
  // null, as the cases further down show.
  draft["keyFeatures"] = nullptr;
  draft["dimensions"] = Json{{"lengthCm", 20}};
  const auto read = AiGeneratedProductDto::fromJson(draft);
  EXPECT_FALSE(read.keyFeatures);
  EXPECT_TRUE(read.basePrice.isInteger());
  EXPECT_EQ(read.variants[0].price.toDouble(), 849.5);
  // Only the length is given, so the width and height must stay out of the written record, and 20
  // must not turn into 20.0.
  EXPECT_EQ(read.toJson()["dimensions"].dump(), R"({"lengthCm":20})");

  Json link = importJson();
  link["sourcePrice"] = nullptr;
  link["media"] = Json::array();
  link["warnings"] = Json::array();
  const auto imported = ImportedProductResultDto::fromJson(link);
  EXPECT_FALSE(imported.sourcePrice);
  // An empty list is a valid answer for a required key. Leaving the key out is not, which the last
  // spoiled case below covers for warnings.
  EXPECT_TRUE(imported.media.empty() && imported.warnings.empty());
  EXPECT_FALSE(imported.toJson().contains("sourcePrice"));

  expectSpoiledReadFailures<ImportedProductResultDto>(
      importJson(),
      {
          {"draft without keywords", [](Json& r) { r["product"].erase("seoKeywords"); }, "AiGeneratedProductDto",
           "seoKeywords"},
          {"draft variants null", [](Json& r) { r["product"]["variants"] = nullptr; }, "AiGeneratedProductDto",
           "variants"},
          {"an attribute that is no text", [](Json& r) { r["product"]["attributes"]["material"] = 2; },
           "AiGeneratedProductDto", "attributes"},
          {"option without values", [](Json& r) { r["product"]["options"][0].erase("values"); }, "AiGeneratedOptionDto",
           "values"},
          {"variant price as text", [](Json& r) { r["product"]["variants"][0]["price"] = "849.5"; },
           "AiGeneratedVariantDto", "price"},
          {"question without answer", [](Json& r) { r["product"]["faq"][0].erase("answer"); }, "FaqItemDto", "answer"},
          {"media item without key", [](Json& r) { r["media"][0].erase("key"); }, "MediaDto", "key"},
          {"source without title", [](Json& r) { r["source"].erase("title"); }, "ImportSourceDto", "title"},
          {"source price without currency", [](Json& r) { r["sourcePrice"].erase("currency"); }, "ImportSourcePriceDto",
           "currency"},
          {"no warnings", [](Json& r) { r.erase("warnings"); }, "ImportedProductResultDto", "warnings"},
      });
}

// The tree is three levels deep, a over b over c, and most edits reach below the root. A bad node
// is not dropped from its parent's list; it fails the entire read.
TEST(CatalogueModels, ATreeFailsWholeEvenDeepDown) {
  const Json tree = categoryJson("a", Json::array({categoryJson("b", Json::array({categoryJson("c")}))}));
  // Parent and child share one model, so the error reads the same at any depth and does not tell
  // which node was bad.
  expectSpoiledReadFailures<CategoryTreeDto>(
      tree,
      {
          {"deep children null", [](Json& t) { t["children"][0]["children"][0]["children"] = nullptr; },
           "CategoryTreeDto", "children"},
          {"deep children missing", [](Json& t) { t["children"][0]["children"][0].erase("children"); },
           "CategoryTreeDto", "children"},
          {"a child that is no object", [](Json& t) { t["children"][0]["children"][0] = "c"; }, "CategoryTreeDto",
           "children"},
          {"position as text", [](Json& t) { t["children"][0]["position"] = "1"; }, "CategoryTreeDto", "position"},
          {"source as a number", [](Json& t) { t["source"] = 1; }, "CategoryTreeDto", "source"},
          {"keywords missing", [](Json& t) { t.erase("seoKeywords"); }, "CategoryTreeDto", "seoKeywords"},
      });
  const Json catalogue = catalogueNodeJson("g", Json::array({catalogueNodeJson("h")}));
  expectSpoiledReadFailures<CategoryCatalogNodeDto>(
      catalogue, {{"deep children null", [](Json& n) { n["children"][0]["children"] = nullptr; },
                   "CategoryCatalogNodeDto", "children"},
                  {"adoption count as text", [](Json& n) { n["children"][0]["adoptionCount"] = "3"; },
                   "CategoryCatalogNodeDto", "adoptionCount"}});
  EXPECT_EQ(readFailure([] {
              AdoptCategoriesResultDto::fromJson(Json{{"adopted", 2}});
            }),
            "AdoptCategoriesResultDto.alreadyHad");
  // The count sent as 2.0 stays a real and is written as 2.0 again, while the whole 1 stays 1.
  // Turning both into one number type would change the written text.
  const auto adopted = AdoptCategoriesResultDto::fromJson(Json{{"adopted", 2.0}, {"alreadyHad", 1}});
  EXPECT_TRUE(adopted.adopted.isReal());
  EXPECT_EQ(adopted.toJson().dump(), R"({"adopted":2.0,"alreadyHad":1})");

  // A leaf, a central node with its optional texts null, and an empty tree's list.
  Json nulls = categoryJson("c");
  nulls["parentId"] = nullptr;
  nulls["centralName"] = nullptr;
  const auto leaf = CategoryTreeDto::fromJson(nulls);
  EXPECT_TRUE(leaf.children.empty());
  EXPECT_FALSE(leaf.parentId || leaf.centralName);
  EXPECT_FALSE(leaf.toJson().contains("parentId") || leaf.toJson().contains("centralName"));
}

// The root counts as level one, so a chain of 64 nodes is the deepest that reads and the 65th node
// makes it fail. Change the limit in the readers and these figures have to move with it.
TEST(CatalogueModels, TreesReadToSixtyFourLevelsAndDeeperOnesFailWithoutExhaustingTheStack) {
  const auto category = [](const char* id) { return categoryJson(id); };
  const auto node = [](const char* id) { return catalogueNodeJson(id); };
  EXPECT_EQ(CategoryTreeDto::fromJson(chain(64, category)).children.size(), 1u);
  EXPECT_EQ(CategoryCatalogNodeDto::fromJson(chain(64, node)).children.size(), 1u);
  // 65 is the first depth over the limit and checks the boundary. 10000 checks that the reader
  // gives up at the limit with an ordinary read error, instead of following the chain to its end.
  for (const int levels : {65, 10000}) {
    SCOPED_TRACE(levels);
    EXPECT_EQ(readFailure([&] { CategoryTreeDto::fromJson(chain(levels, category)); }), "CategoryTreeDto.children");
    EXPECT_EQ(readFailure([&] { CategoryCatalogNodeDto::fromJson(chain(levels, node)); }),
              "CategoryCatalogNodeDto.children");
  }
  // The categories page's filter replaces a node's children.
  const auto tree = CategoryTreeDto::fromJson(fullCategoryTreeJson());
  // An empty list given here replaces the children, while fields that are not named keep their
  // values. Giving an empty list is thus different from giving none.
  const auto pruned = tree.copyWith({.children = std::vector<CategoryTreeDto>{}});
  EXPECT_TRUE(pruned.children.empty());
  // Putting the old children back yields a tree equal to the first, which proves that the copy
  // changed nothing else.
  EXPECT_EQ(pruned.copyWith({.children = tree.children}), tree);
}

// A field of the change has three states: unset leaves its key out, null writes an explicit null,
// and a value is written. False, an empty text and an empty list are values, so they are written
// too.
TEST(CatalogueModels, TheWholeProductChangeWritesItsKeysAndClearsTheComparePriceWithAnExplicitNull) {
  // Designated initializers must follow the order in which the fields are declared, so a new field
  // has to go in at its declared place.
  UpdateProductDto change{.requiresShipping = true,
                          .isFeatured = false,
                          .name = "Mug",
                          .shortDescription = "",
                          .basePrice = "350",
                          .mediaIds = {"m-1", "m-2"}};
  // The price is given as the text "350" but written as the number 350.0. Compare price,
  // description and categories are unset and leave no trace.
  EXPECT_EQ(change.toJson().dump(), R"({"requiresShipping":true,"isFeatured":false,"name":"Mug","shortDescription":"",)"
                                    R"("basePrice":350.0,"mediaIds":["m-1","m-2"]})");
  // These fields are set last, yet their keys appear between the earlier ones, because writing
  // follows the declared order and not the order of assignment.
  change.compareAtPrice = null;
  change.description = "<p>New</p>";
  change.categoryIds = std::vector<QString>{};
  EXPECT_EQ(change.toJson().dump(),
            R"({"requiresShipping":true,"isFeatured":false,"name":"Mug","shortDescription":"",)"
            R"("description":"<p>New</p>","basePrice":350.0,"compareAtPrice":null,"categoryIds":[],)"
            R"("mediaIds":["m-1","m-2"]})");
  // A value replaces the earlier null. It is written as a number, so the trailing zero of 420.50
  // is lost.
  change.compareAtPrice = DecimalNumber("420.50");
  EXPECT_EQ(change.toJson()["compareAtPrice"].dump(), "420.5");
  // Fields no caller sets stay out even when set in code.
  change.slug = "mug";
  change.seoTitle = AnyJson(Json("Mug"));
  EXPECT_FALSE(change.toJson().contains("slug") || change.toJson().contains("seoTitle"));
}

}  // namespace
}  // namespace ivrelt::api
