// The catalogue endpoints over the real HTTP client against the loopback fake service: what goes
// over the wire, which writes carry the caller's key, the drafts' long wait, and answers that
// must not read.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_fixtures.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/catalogue.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/media.h"
#include "core/net/interceptor.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using test::drop;
using test::FakeAnswer;
using CatalogueEndpointsEndpointCase = test::EndpointCase<AppClient>;

// Keeps the receive time-out each request leaves with.
class TimeoutRecorder : public net::Interceptor {
 public:
  // The vector belongs to the fixture and is held by reference, so it has to outlive every request
  // sent through the client. Entries are appended in the order requests leave, which lets a test
  // compare them with the rows of its table.
  explicit TimeoutRecorder(std::vector<std::optional<std::chrono::milliseconds>>& seen) : seen_(seen) {}
  QCoro::Task<net::StepResult> onRequest(net::RequestOptions& options) override {
    // An empty optional means that the request sets no time-out of its own. It is recorded as it
    // is, so the tests can tell "not set" from a set duration.
    seen_.push_back(options.extras.receiveTimeout);
    // Passes the request on unchanged; the recorder only watches.
    co_return net::StepResult::next();
  }

 private:
  std::vector<std::optional<std::chrono::milliseconds>>& seen_;
};

// Adds the time-out recorder to the shared table fixture, whose client, http and fake service the
// tests below use. GoogleTest builds a new fixture for each test, so no time-outs carry over from
// one test to the next.
class CatalogueEndpointsTest : public test::EndpointTableTest<AppClient> {
 protected:
  // The vector is a member, so it already exists when the constructor body hands it to the
  // recorder. Adding the recorder here puts it in place before a test sends its first request.
  CatalogueEndpointsTest() { http->addInterceptor(std::make_unique<TimeoutRecorder>(timeouts)); }

  // Every request so far waited for the client's own time-out.
  void expectDefaultTimeouts() {
    // Looks only at requests already recorded, so call it after runTable.
    for (const auto& t : timeouts) EXPECT_FALSE(t.has_value());
  }

  std::vector<std::optional<std::chrono::milliseconds>> timeouts;
};

// The plain answer for operations that return no record, such as removing a product or resetting a
// category.
const Json kMessage = Json{{"message", "ok"}};

// The id holds a slash, like the one requested below, where it has to travel as m%2F1.
Json mediaJson() {
  return Json::parse(R"({"id": "m/1", "key": "k", "mimeType": "image/png", "size": 10, "status": "READY",
                         "createdAt": "2026-11-01T04:00:00.000Z", "url": "https://cdn.test/m.png"})");
}

// An empty page with its meta filled in. The meta is fixed at a limit of 25 and also answers the
// request with a limit of 2, since these rows are about what is sent.
Json productPage() {
  return Json::parse(R"({"data": [], "meta": {"page": 1, "limit": 25, "total": 0, "totalPages": 0,
                         "hasNextPage": false, "hasPreviousPage": false}})");
}

TEST_F(CatalogueEndpointsTest, ProductReadsListsFiguresAndExportSendTheirQueryInOrder) {
  const Json stats = Json::parse(R"({"total": 0, "active": 0, "draft": 0, "archived": 0, "featured": 0,
      "outOfStock": 0, "lowStock": 0, "valuedVariants": 0, "trackedVariants": 0})");
  // After the call, a row gives the method, path, query, body and answer. Ids contain characters
  // with a meaning in a URL: "p/1?x" must become p%2F1%3Fx, or the slash would add a path segment
  // and the question mark would start a query.
  runTable({
      {"one product, the id one segment", [](AppClient& c) { return drop(c.appProductsFindOne("p/1?x")); }, "GET",
       "/api/v1/app/products/p%2F1%3Fx", "", "", fullProductJson()},
      {"one media item", [](AppClient& c) { return drop(c.appCatalogAdminMediaItem("m/1")); }, "GET",
       "/api/v1/app/media/m%2F1", "", "", mediaJson()},
      {"a page of 25 without filters", [](AppClient& c) { return drop(c.appProductsList(25)); }, "GET",
       "/api/v1/app/products", "page=1&limit=25&sortOrder=desc", "", productPage()},
      {"the discount editor's names of chosen products",
       [](AppClient& c) {
         // A list is sent by repeating its key, once for each id, with every value escaped by
         // itself: "b/c" becomes ids=b%2Fc. The page and sort order that the caller left out are
         // sent as 1 and desc.
         return drop(c.appProductsList(2, {.ids = std::vector<QString>{"a", "b/c"}}));
       },
       "GET", "/api/v1/app/products", "ids=a&ids=b%2Fc&page=1&limit=2&sortOrder=desc", "", productPage()},
      {"every filter",
       [](AppClient& c) {
         // The query has its own fixed order: limit is the first argument here but is written
         // after page. Spaces become +, the slash in the category becomes %2F, and constants go
         // out in their wire spelling, such as low_stock. A filter set to false is still sent;
         // only filters left unset are dropped.
         return drop(c.appProductsList(25, {.q = "panjabi eid",
                                            .status = Status3::archived,
                                            .excludeArchived = false,
                                            .availability = Availability::lowStock,
                                            .categoryId = "cat/1",
                                            .sortBy = SortBy2::basePrice,
                                            .page = 3,
                                            .sortOrder = SortOrder::asc}));
       },
       "GET", "/api/v1/app/products",
       "q=panjabi+eid&status=ARCHIVED&excludeArchived=false&availability=low_stock&categoryId=cat%2F1"
       "&sortBy=basePrice&page=3&limit=25&sortOrder=asc",
       "", productPage()},
      {"figures", [](AppClient& c) { return drop(c.appProductsStats()); }, "GET", "/api/v1/app/products/stats", "", "",
       stats},
      {"export without filters",
       [](AppClient& c) { return drop(c.appExportsExportProducts(SortBy2::createdAt, SortOrder::desc)); }, "GET",
       "/api/v1/app/exports/products", "sortBy=createdAt&page=1&limit=20&sortOrder=desc", "", std::string("Name\r\n")},
      {"export of the list's filters",
       [](AppClient& c) {
         // The export takes its sort as plain arguments, and the two filters come first in the
         // query. Page 1 and limit 20 go along even though the call names neither.
         return drop(c.appExportsExportProducts(SortBy2::name, SortOrder::asc,
                                                {.status = Status3::draft, .availability = Availability::outOfStock}));
       },
       "GET", "/api/v1/app/exports/products",
       "status=DRAFT&availability=out_of_stock&sortBy=name&page=1&limit=20&sortOrder=asc", "", std::string("Name\r\n")},
  });
  // Has to follow the table, since the recorder sees a time-out only when a request leaves.
  expectDefaultTimeouts();
}

TEST_F(CatalogueEndpointsTest, TheExportGivesTheTextAsSent) {
  // The text has a quoted comma, CRLF line ends and a price with trailing zeros, details that
  // parsing or tidying on the way would change.
  const std::string csv = "Name,Price\r\n\"Mug, big\",350.00\r\n";
  // The answer is registered before the call, so it is there when the request arrives.
  service.on("GET", "/api/v1/app/exports/products", FakeAnswer::text(csv, 200, "text/csv; charset=utf-8"));
  EXPECT_EQ(test::run(client->appExportsExportProducts(SortBy2::createdAt, SortOrder::desc)).toStdString(), csv);
}

TEST_F(CatalogueEndpointsTest, ProductChangesSendExactlyTheirBodiesAndOnlyCreateTakesTheCallersKey) {
  const Json product = fullProductJson();
  // The last column, the caller's key, is filled for the two create rows alone; the other changes
  // take no such argument.
  runTable({
      {"create from the editor without a draft",
       [](AppClient& c) {
         // The slug is set on purpose and must not show up in the body. The empty categoryIds is
         // written as [], while optional fields left unset vanish. The price is given as the text
         // "350" and leaves as the JSON number 350.0.
         const CreateProductDto body{.name = "Mug",
                                     .basePrice = "350",
                                     .requiresShipping = true,
                                     .isFeatured = false,
                                     .slug = "never-sent",
                                     .categoryIds = {},
                                     .mediaIds = {"m-1"}};
         return drop(c.appProductsCreate(body, "editor-key"));
       },
       "POST", "/api/v1/app/products", "",
       R"({"name":"Mug","basePrice":350.0,"requiresShipping":true,"isFeatured":false,"categoryIds":[],"mediaIds":["m-1"]})",
       product, "editor-key"},
      {"create from a draft",
       [](AppClient& c) {
         // Fills the optional fields that a draft can bring. The empty description is still sent
         // as "", because a field that is set counts even when it holds no text. Unlike the slug
         // above, an option's swatches do go out here, as a plain list of strings.
         const CreateProductDto body{
             .name = "Mug",
             .basePrice = "849.5",
             .requiresShipping = true,
             .isFeatured = true,
             .shortDescription = "A mug",
             .description = "",
             .compareAtPrice = DecimalNumber("900"),
             .categoryIds = {"cat-1"},
             .mediaIds = {"m-1", "m-2"},
             .options =
                 std::vector<ProductOptionInputDto>{
                     {.name = "Colour", .values = {"Red"}, .swatches = std::vector<QString>{"#f00"}}},
             .variants =
                 std::vector<ProductVariantInputDto>{
                     {.price = "849.5", .sku = "MUG-R", .name = "Red", .optionValues = {"Red"}}},
             .tags = std::vector<QString>{"mug"},
             .seoTitle = "Mug",
             .seoDescription = "A mug"};
         // The key is passed next to the body and does not appear in the expected JSON.
         return drop(c.appProductsCreate(body, "editor-key"));
       },
       "POST", "/api/v1/app/products", "",
       R"({"name":"Mug","basePrice":849.5,"requiresShipping":true,"isFeatured":true,"shortDescription":"A mug",)"
       R"("description":"","compareAtPrice":900.0,"categoryIds":["cat-1"],"mediaIds":["m-1","m-2"],)"
       R"("options":[{"name":"Colour","values":["Red"],"swatches":["#f00"]}],)"
       R"("variants":[{"price":849.5,"sku":"MUG-R","name":"Red","optionValues":["Red"]}],"tags":["mug"],)"
       R"("seoTitle":"Mug","seoDescription":"A mug"})",
       product, "editor-key"},
      {"remove", [](AppClient& c) { return drop(c.appProductsRemove("p/1")); }, "DELETE", "/api/v1/app/products/p%2F1",
       "", "", kMessage},
      {"archive",
       [](AppClient& c) {
         return drop(c.appProductsSetStatus("p/1", {.status = UpdateProductStatusDtoStatus::archived}));
       },
       "POST", "/api/v1/app/products/p%2F1/status", "", R"({"status":"ARCHIVED"})", product},
      {"bulk publish",
       [](AppClient& c) {
         // The answer needs both counts; a later test shows that one without skipped does not
         // read.
         return drop(c.appProductsBulkStatus({.ids = {"p-1", "p-2"}, .status = BulkProductStatusDtoStatus::active}));
       },
       "POST", "/api/v1/app/products/bulk/status", "", R"({"ids":["p-1","p-2"],"status":"ACTIVE"})",
       Json{{"updated", 2}, {"skipped", 0}}},
      {"one variant's cost only",
       [](AppClient& c) { return drop(c.appProductsUpdateVariant("p/1", "v/1", {.costPrice = DecimalNumber("700")})); },
       "POST", "/api/v1/app/products/p%2F1/variants/v%2F1", "", R"({"costPrice":700.0})", product},
      {"one variant's SKU and cost",
       [](AppClient& c) {
         // Only the fields that were set are sent, so this body says nothing about the variant's
         // other values. The row before it sends the cost alone.
         return drop(c.appProductsUpdateVariant("p-1", "v-1", {.sku = "PJ-M", .costPrice = DecimalNumber("700.25")}));
       },
       "POST", "/api/v1/app/products/p-1/variants/v-1", "", R"({"sku":"PJ-M","costPrice":700.25})", product},
      {"switch variants off",
       [](AppClient& c) {
         // Switching off depends on false being written. If it were dropped as a default, the body
         // would name the variants but no change.
         return drop(c.appProductsBulkUpdateVariants("p/1", {.variantIds = {"v-1", "v-2"}, .isActive = false}));
       },
       "POST", "/api/v1/app/products/p%2F1/variants/bulk", "", R"({"variantIds":["v-1","v-2"],"isActive":false})",
       product},
      {"reprice variants",
       [](AppClient& c) {
         // The counterpart of the row above: three prices and no isActive, so a price change does
         // not also carry an on or off state. The decimals are written as numbers, "1300" as
         // 1300.0.
         return drop(c.appProductsBulkUpdateVariants("p-1", {.variantIds = {"v-1"},
                                                             .price = DecimalNumber("1300"),
                                                             .compareAtPrice = DecimalNumber("1500"),
                                                             .costPrice = DecimalNumber("650")}));
       },
       "POST", "/api/v1/app/products/p-1/variants/bulk", "",
       R"({"variantIds":["v-1"],"price":1300.0,"compareAtPrice":1500.0,"costPrice":650.0})", product},
      {"add an option",
       [](AppClient& c) {
         // The swatches are set, yet the body holds only name and values. In this request the
         // field is a loose AnyJson and is left out, whereas the typed swatches of the create
         // request are sent.
         return drop(
             c.appProductsAddOption("p/1", {.name = "Size", .values = {"M", "L"}, .swatches = AnyJson(Json::array())}));
       },
       "POST", "/api/v1/app/products/p%2F1/options", "", R"({"name":"Size","values":["M","L"]})", product},
      {"rename an option",
       [](AppClient& c) { return drop(c.appCatalogAdminUpdateOption("p/1", "o/1", {.name = "Colour"})); }, "POST",
       "/api/v1/app/products/p%2F1/options/o%2F1", "", R"({"name":"Colour"})", product},
      {"remove an option", [](AppClient& c) { return drop(c.appProductsRemoveOption("p/1", "o/1")); }, "DELETE",
       "/api/v1/app/products/p%2F1/options/o%2F1", "", "", product},
      {"add an option value",
       [](AppClient& c) {
         // Here the dropped swatch holds a real value, "#000", which shows that it is not left out
         // just for being empty, as the list in the add-option row might suggest.
         return drop(c.appProductsAddOptionValue("p/1", "o/1", {.value = "XL", .swatch = AnyJson(Json("#000"))}));
       },
       "POST", "/api/v1/app/products/p%2F1/options/o%2F1/values", "", R"({"value":"XL"})", product},
      {"rename an option value",
       [](AppClient& c) { return drop(c.appCatalogAdminUpdateOptionValue("p/1", "o/1", "x/1", {.value = "XXL"})); },
       "POST", "/api/v1/app/products/p%2F1/options/o%2F1/values/x%2F1", "", R"({"value":"XXL"})", product},
      {"remove an option value", [](AppClient& c) { return drop(c.appProductsRemoveOptionValue("p/1", "o/1", "x/1")); },
       "DELETE", "/api/v1/app/products/p%2F1/options/o%2F1/values/x%2F1", "", "", product},
  });
}

// A draft with nearly everything empty, yet every key present. It is the whole answer for photos
// and sits under "product" in the answer for a link.
Json draftAnswerJson() {
  return Json::parse(R"({"name": "Mug", "slug": "mug", "shortDescription": "", "description": "",
    "basePrice": 850, "categoryIds": [], "tags": [], "targetAudience": "", "requiresShipping": true, "faq": [],
    "seoTitle": "", "seoDescription": "", "seoKeywords": [], "options": [], "variants": [], "suggestedStock": 0})");
}

TEST_F(CatalogueEndpointsTest, DraftsSendTheirFewKeysAndWaitNinetySecondsForTheAnswer) {
  // The link's answer wraps the draft with its media, its source and any warnings, so it is a
  // different shape from the photo answer.
  const Json link = Json{{"product", draftAnswerJson()},
                         {"media", Json::array()},
                         {"source", Json{{"url", "https://shop.test/p"}, {"host", "shop.test"}, {"title", "P"}}},
                         {"warnings", Json::array()}};
  runTable({
      {"from photos without a note",
       [](AppClient& c) {
         // The category is set but, as an AnyJson field, is not sent. The note is unset, so its
         // key is missing from the body as well.
         return drop(
             c.appProductsFromPhoto({.mediaIds = {"m-1", "m-2"}, .categoryId = AnyJson(Json("c")), .language = "bn"}));
       },
       "POST", "/api/v1/app/ai/from-photo", "", R"({"mediaIds":["m-1","m-2"],"language":"bn"})", draftAnswerJson()},
      {"from photos with a note",
       [](AppClient& c) {
         // With a note, the body has the key between mediaIds and language, in the order of the
         // form's fields.
         return drop(c.appProductsFromPhoto({.mediaIds = {"m-1"}, .notes = "red mug", .language = "en"}));
       },
       "POST", "/api/v1/app/ai/from-photo", "", R"({"mediaIds":["m-1"],"notes":"red mug","language":"en"})",
       draftAnswerJson()},
      {"from a link",
       [](AppClient& c) { return drop(c.appProductsFromLink({.url = "https://shop.test/p?id=1", .locale = "bn"})); },
       "POST", "/api/v1/app/ai/from-link", "", R"({"url":"https://shop.test/p?id=1","locale":"bn"})", link},
  });
  // Seconds convert to the recorder's milliseconds without loss, so this compares equal to a
  // recorded 90000 ms.
  const std::optional<std::chrono::milliseconds> ninety = std::chrono::seconds(90);
  // One entry for each of the three rows above, so a row added to the table needs another entry
  // here. Comparing the whole vector also catches an extra request or one sent without the long
  // wait.
  EXPECT_EQ(timeouts, (std::vector{ninety, ninety, ninety}));
}

TEST_F(CatalogueEndpointsTest, CategoryOperationsSendTheirBodiesAndResetSendsNone) {
  // One category inside another, so the answer's children have to be read as well as its top
  // level.
  const Json tree = Json::array({categoryJson("c-1", Json::array({categoryJson("c-2")}))});
  // A created category is answered without the children key that the tree's nodes have, and it has
  // to read all the same. The lambda runs at once, so the edited copy can be const.
  const Json category = [] {
    Json c = categoryJson("c-3");
    c.erase("children");
    return c;
  }();
  runTable({
      {"the tree", [](AppClient& c) { return drop(c.appProductsCategories()); }, "GET", "/api/v1/app/categories", "",
       "", tree},
      {"the central catalogue", [](AppClient& c) { return drop(c.appCatalogAdminCategoryCatalogue()); }, "GET",
       "/api/v1/app/categories/catalogue", "", "", Json::array({catalogueNodeJson("g-1")})},
      {"a top-level category without description or picture",
       [](AppClient& c) {
         // The slug is set as AnyJson and is not sent. The empty SEO texts and keyword list are
         // written, while the unset parent, description and picture are left out and not sent as
         // null.
         return drop(c.appCatalogAdminCreateCategory({.name = "Mugs",
                                                      .isActive = true,
                                                      .slug = AnyJson(Json("mugs")),
                                                      .seoTitle = "",
                                                      .seoDescription = "",
                                                      .seoKeywords = {}}));
       },
       "POST", "/api/v1/app/categories", "",
       R"({"name":"Mugs","isActive":true,"seoTitle":"","seoDescription":"","seoKeywords":[]})", category},
      {"a sub-category with everything",
       [](AppClient& c) {
         // With parent, description and picture set, the three keys take their place between
         // isActive and seoTitle. The false isActive is written too.
         return drop(c.appCatalogAdminCreateCategory({.name = "Mugs",
                                                      .isActive = false,
                                                      .parentId = "c-1",
                                                      .description = "Cups",
                                                      .imageMediaId = "m-1",
                                                      .seoTitle = "Mugs",
                                                      .seoDescription = "All mugs",
                                                      .seoKeywords = {"mug", "cup"}}));
       },
       "POST", "/api/v1/app/categories", "",
       R"({"name":"Mugs","isActive":false,"parentId":"c-1","description":"Cups","imageMediaId":"m-1",)"
       R"("seoTitle":"Mugs","seoDescription":"All mugs","seoKeywords":["mug","cup"]})",
       category},
      {"reorder",
       [](AppClient& c) {
         // The order of the ids is the message itself, so they must arrive as given, c-2 before
         // c-1. The answer is the whole tree.
         return drop(c.appCatalogAdminReorderCategories({.ids = {"c-2", "c-1"}}));
       },
       "POST", "/api/v1/app/categories/order", "", R"({"ids":["c-2","c-1"]})", tree},
      {"reset, no body", [](AppClient& c) { return drop(c.appCatalogAdminResetCategory("c/1")); }, "POST",
       "/api/v1/app/categories/c%2F1/reset", "", "", kMessage},
      {"remove", [](AppClient& c) { return drop(c.appCatalogAdminRemoveCategory("c/1")); }, "DELETE",
       "/api/v1/app/categories/c%2F1", "", "", kMessage},
      {"adopt in the order ticked",
       [](AppClient& c) {
         // g-9 stays ahead of g-1: sorting the ids would lose the order in which they were ticked.
         return drop(c.appCatalogAdminAdoptCategories({.globalCategoryIds = {"g-9", "g-1"}}));
       },
       "POST", "/api/v1/app/categories/adopt", "", R"({"globalCategoryIds":["g-9","g-1"]})",
       Json{{"adopted", 1}, {"alreadyHad", 1}}},
      {"empty lists are still written", [](AppClient& c) { return drop(c.appCatalogAdminAdoptCategories({})); }, "POST",
       "/api/v1/app/categories/adopt", "", R"({"globalCategoryIds":[]})", Json{{"adopted", 0}, {"alreadyHad", 0}}},
  });
  expectDefaultTimeouts();
}

TEST_F(CatalogueEndpointsTest, AnUnlistedValueFailsBeforeAnythingIsSent) {
  // All three routes have a good answer ready. A request that did go out would therefore succeed,
  // and the missing exception would show it, instead of an unanswered route hiding the cause.
  service.on("POST", "/api/v1/app/products/p-1/status", FakeAnswer::json(fullProductJson()));
  service.on("GET", "/api/v1/app/products", FakeAnswer::json(productPage()));
  service.on("GET", "/api/v1/app/exports/products", FakeAnswer::text("x"));
  EXPECT_THROW(test::run(client->appProductsSetStatus(
                   "p-1", {.status = UpdateProductStatusDtoStatus::fromJson(QStringLiteral("PUBLISHED"))})),
               std::logic_error);
  // The listed value travels as DRAFT, so the lower-case "draft" is unlisted: constants match by
  // exact case.
  EXPECT_THROW(test::run(client->appProductsList(25, {.status = Status3::fromJson(QStringLiteral("draft"))})),
               std::logic_error);
  EXPECT_THROW(test::run(client->appExportsExportProducts(SortBy2::fromJson(QStringLiteral("price")), SortOrder::desc)),
               std::logic_error);
  // The exceptions alone do not show when the failure came; a count of zero shows that it was
  // before any of the three calls reached the service.
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(CatalogueEndpointsTest, AnAnswerThatDoesNotReadEndsAsTheUnknownProblem) {
  // Deep trees as text (the fake service does not write them itself): a hundred levels pass the
  // body's nesting limit and stop at the model's; ten thousand stop at the body's, before parsing.
  const auto tree = [](int levels) {
    // Repeats the opening text once per level, then the closing text as often, inside the array
    // the endpoint answers with. Each level nests an object and a list, so 100 levels make 201
    // nested brackets with the outer array, and 10000 make 20001.
    return "[" +
           chainText(levels,
                     R"({"id":"c","name":"c","slug":"c","position":0,"isActive":true,"level":0,"productCount":0,)"
                     R"("source":"LOCAL","seoKeywords":[],"isRenamed":false,"isRetiredCentrally":false,"children":[)",
                     "]}") +
           "]";
  };
  // The same construction with the central catalogue's keys, because its nodes are a different
  // model and need their own check against deep nesting.
  const std::string deepCatalogue =
      "[" +
      chainText(100,
                R"({"id":"g","name":"g","slug":"g","level":0,"adopted":false,"productCount":0,"adoptionCount":0,)"
                R"("children":[)",
                "]}") +
      "]";
  // Each row pairs an answer with the call that has to reject it. Apart from the deep trees, the
  // answers are well formed but wrong for their endpoint: an object without a message, a single
  // category where a list is due, a count missing, or status 200 with no body at all.
  expectUnreadable({
      {"a tree a hundred levels deep", "GET", "/api/v1/app/categories",
       FakeAnswer::text(tree(100), 200, "application/json"),
       [](AppClient& c) { return drop(c.appProductsCategories()); }},
      {"a tree ten thousand levels deep", "GET", "/api/v1/app/categories",
       FakeAnswer::text(tree(10000), 200, "application/json"),
       [](AppClient& c) { return drop(c.appProductsCategories()); }},
      {"a catalogue a hundred levels deep", "GET", "/api/v1/app/categories/catalogue",
       FakeAnswer::text(deepCatalogue, 200, "application/json"),
       [](AppClient& c) { return drop(c.appCatalogAdminCategoryCatalogue()); }},
      {"reset answered with an empty object", "POST", "/api/v1/app/categories/c-1/reset",
       FakeAnswer::json(Json::object()), [](AppClient& c) { return drop(c.appCatalogAdminResetCategory("c-1")); }},
      {"a tree that is an object", "GET", "/api/v1/app/categories", FakeAnswer::json(categoryJson("c")),
       [](AppClient& c) { return drop(c.appProductsCategories()); }},
      {"a bulk result without skipped", "POST", "/api/v1/app/products/bulk/status",
       FakeAnswer::json(Json{{"updated", 3}}),
       [](AppClient& c) {
         // The request itself is valid, so the failure can come only from the answer, which has
         // updated but no skipped.
         return drop(c.appProductsBulkStatus({.ids = {"p-1"}, .status = BulkProductStatusDtoStatus::draft}));
       }},
      {"a draft without a body", "POST", "/api/v1/app/ai/from-photo", FakeAnswer::empty(200),
       [](AppClient& c) { return drop(c.appProductsFromPhoto({.mediaIds = {"m-1"}, .language = "en"})); }},
  });
}

}  // namespace
}  // namespace ivrelt::api
