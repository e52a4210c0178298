// The product editor's form and save against the fake service on 127.0.0.1: the values a form
// opens with and keeps across re-reads, the unsaved mark, the exact create and update bodies, the
// single variant's requests and keys, and a failure injected at every step of a save.
#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "editor_rig.h"
#include "features/products/model/product_editor.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::EditorRig;
using test::FakeAnswer;
using test::FakeRequest;
using test::storedProductJson;
namespace f = editor_field;

// The ids in these paths tell the two products apart: p-1 with v-1 is the stored product an editor
// opens on, while p-9 with v-9 is what the fake service answers to a creation. A request to the
// wrong one therefore shows up as a wrong path in the write lists.
constexpr char kCreatePath[] = "/api/v1/app/products";
constexpr char kUpdatePath[] = "/api/v1/app/products/p-1";
// Serves two ways: as the update path for a product made by an earlier, half-finished save, and as
// the GET path that reads the product behind a reused key.
constexpr char kMadePath[] = "/api/v1/app/products/p-9";
constexpr char kNewVariantPath[] = "/api/v1/app/products/p-9/variants/v-9";
constexpr char kOldVariantPath[] = "/api/v1/app/products/p-1/variants/v-1";
constexpr char kAdjustPath[] = "/api/v1/app/inventory/adjust";
constexpr char kNewSettingsPath[] = "/api/v1/app/inventory/v-9/settings";
constexpr char kOldSettingsPath[] = "/api/v1/app/inventory/v-1/settings";

// One answer shape serves both the stock adjustment and the settings write. Only the variant id
// differs between callers; the product id stays p-9 even when the answer is for v-1.
Json stockLevelJson(const char* variantId) {
  return Json{{"id", "sl-1"},
              {"variantId", variantId},
              {"productId", "p-9"},
              {"productName", "Tee"},
              {"sku", "TEE"},
              {"locationId", "l-1"},
              {"locationName", "Shop"},
              {"quantity", 5},
              {"reserved", 0},
              {"available", 5},
              {"incoming", 0},
              {"trackInventory", true},
              {"allowBackorder", false},
              {"trackSerials", false},
              {"lowStockThreshold", 2},
              {"isLowStock", false},
              {"price", "90.00"},
              {"currency", "BDT"}};
}

// The answer to a creation, built from the stored variant with three changes the single-variant
// tests lean on. The SKU is AUTO-1, so a typed TEE-NEW differs from it and needs a variant
// request. The cost is erased, so a typed 55.5 differs too, and a form with neither typed sends no
// variant request.
Json createdJson() {
  Json v = storedProductJson()["variants"][0];
  v["id"] = "v-9";
  v["sku"] = "AUTO-1";
  v.erase("costPrice");
  return storedProductJson({{"id", "p-9"}, {"status", "DRAFT"}, {"variants", Json::array({v})}});
}

// The status goes into the body here and must be passed again to FakeAnswer::json as the HTTP
// status. The message is fixed so that a test can find the same text in the reported problem.
Json problemJson(int status) { return Json{{"statusCode", status}, {"message", "Refused here"}}; }

// Bundles what an editor needs from the rig. The navigation callback captures the rig by
// reference, so the rig has to outlive each editor built from these deps; it records the target in
// went instead of moving to a page.
struct EditorDeps {
  explicit EditorDeps(EditorRig& rig)
      : deps{rig.client, rig.invalidator, rig.feedback, [&rig](const QString& to) { rig.went.push_back(to); }} {}
  ProductEditor::Deps deps;
};

// Opens an editor on product p-1, with the patch laid over the stored JSON first. Tests never
// delete the returned pointer: rig.owner is passed to the constructor as the owner.
ProductEditor* storedEditor(EditorRig& rig, const Json& patch = Json::object()) {
  return new ProductEditor(EditorDeps(rig).deps, api::ProductDto::fromJson(storedProductJson(patch)), &rig.owner);
}

// Opens an editor on a draft with no product behind it, so its first save is a creation. The
// default draft is the blank form.
ProductEditor* newEditor(EditorRig& rig, ProductDraft draft = {}) {
  return new ProductEditor(EditorDeps(rig).deps, std::move(draft), &rig.owner);
}

// Registers a success for each write a save can make. A later registration for the same path wins,
// so tests call this first and then override the one path that should fail; calling it again
// brings the success back for the retry. GET paths are not covered.
void answerAll(EditorRig& rig) {
  rig.service.on("POST", kCreatePath, FakeAnswer::json(createdJson(), 201));
  // The answer carries a description of its own, whatever was sent. Tests that type "Fresh" depend
  // on it matching what the service is then taken to have stored.
  rig.service.on("POST", kUpdatePath, FakeAnswer::json(storedProductJson({{"description", "<p>Fresh</p>"}})));
  rig.service.on("POST", kNewVariantPath, FakeAnswer::json(createdJson()));
  rig.service.on("POST", kMadePath, FakeAnswer::json(createdJson()));
  rig.service.on("POST", kOldVariantPath, FakeAnswer::json(storedProductJson()));
  rig.service.on("POST", kAdjustPath, FakeAnswer::json(stockLevelJson("v-9")));
  rig.service.on("POST", kNewSettingsPath, FakeAnswer::json(stockLevelJson("v-9")));
  rig.service.on("POST", kOldSettingsPath, FakeAnswer::json(stockLevelJson("v-1")));
}

// The one text given as value becomes both the variant's name and its only option value, so M here
// pairs with M in the option's list of values.
api::ProductVariantInputDto draftVariant(const char* price, const char* sku, const char* value) {
  api::ProductVariantInputDto v;
  v.price = api::DecimalNumber(price);
  v.sku = QString::fromUtf8(sku);
  v.name = QString::fromUtf8(value);
  v.optionValues = {QString::fromUtf8(value)};
  return v;
}

// For tests that care about single keys. Tests of the exact body compare the raw text instead,
// because parsing would hide a change in how numbers are written, such as 90 for 90.0.
Json bodyOf(const FakeRequest& r) { return Json::parse(r.body); }

// The flags are positional. The cases below show the two that matter most: the first says whether
// the rights are known at all, and the last is the right to delete. The default shop address ends
// in a slash on purpose, so joining a path to it is exercised too.
EditorAccess everything(std::optional<QString> shop = QStringLiteral("https://shop.example.com/")) {
  return EditorAccess{true, true, true, true, std::move(shop)};
}

TEST(ProductEditorForm, OpensWithStoredValuesThatSurviveReReads) {
  EditorRig rig;
  ProductEditor* editor = storedEditor(rig);
  Draft<ProductProblem>& form = editor->form();
  EXPECT_EQ(form.text(f::name), u"Cotton tee");
  EXPECT_EQ(form.text(f::compareAt), u"600.00");
  // The form holds the description as plain text, with a bare ampersand. An edited text goes out
  // wrapped in markup: "Fresh" is sent as a paragraph element in the update tests.
  EXPECT_EQ(form.text(f::description), u"Soft & warm");
  EXPECT_EQ(form.text(f::sku), u"TEE-1");
  EXPECT_EQ(form.text(f::cost), u"300.00");
  EXPECT_EQ(form.value(f::categoryId), Json("c-1"));
  EXPECT_TRUE(editor->simple());
  ASSERT_EQ(editor->photos().size(), 2u);
  // The order counts as well as the ids, since mediaIds in the save bodies follow the order of the
  // photos.
  EXPECT_EQ(photoMediaIds(editor->photos()), (std::vector<QString>{QStringLiteral("m-1"), QStringLiteral("m-2")}));
  EXPECT_FALSE(editor->unsaved());

  // One field is edited before the re-read, so the test can tell what follows the product (title,
  // badge) from what belongs to the form (name, SKU).
  form.setText(f::name, QStringLiteral("Linen tee"));
  editor->setProduct(api::ProductDto::fromJson(
      storedProductJson({{"name", "Renamed elsewhere"}, {"status", "ARCHIVED"}, {"sku", "X"}})));
  const PosStrings en(QStringLiteral("en"));
  const ProductEditorView view = editor->view(en, everything());
  // The title and badge follow the product as read; the typed name stays.
  EXPECT_EQ(view.title, u"Renamed elsewhere");
  EXPECT_EQ(view.badge, u"Archived");
  EXPECT_EQ(form.text(f::name), u"Linen tee");
  EXPECT_EQ(form.text(f::sku), u"TEE-1");
  EXPECT_EQ(view.subtitle, u"Unsaved changes");
  // Another product's value does not replace this form's.
  editor->setProduct(api::ProductDto::fromJson(storedProductJson({{"id", "p-2"}, {"name", "Other"}})));
  // A value with another id is dropped whole: the product stays at the last accepted re-read, not
  // at the one the editor opened with.
  EXPECT_EQ(editor->product()->name, u"Renamed elsewhere");
}

TEST(ProductEditorForm, ShowsBannersMenuAndButtonsByStatusAndRights) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    const char* status;
    EditorAccess access;
    std::vector<QString> menu;
    std::vector<QString> banners;
    // Read from the first banner only, and false when there is no banner at all.
    bool publish;
    bool save;
    bool shopLink;
  };
  // Known rights, with only deletion allowed. The draft banner still shows but offers no
  // publishing, and the save button is hidden.
  const EditorAccess onlyDelete{true, false, false, true, QStringLiteral("https://shop.example.com")};
  // The first flag is false while the other three are true. The case expects an empty menu and no
  // save button, so rights that are not known yet must override whatever the remaining flags say.
  const EditorAccess unknown{false, true, true, true, QStringLiteral("https://shop.example.com")};
  // The shop link needs both an active product and a web address: it is absent for the draft and
  // archived cases, with no address, and with an address of another scheme. It does not need known
  // rights, as that case still expects it.
  const Case cases[] = {
      {"active with every right",
       "ACTIVE",
       everything(),
       {QStringLiteral("Move to draft"), QStringLiteral("Archive"), QStringLiteral("Delete product")},
       {},
       false,
       true,
       true},
      {"archived",
       "ARCHIVED",
       everything(),
       {QStringLiteral("Activate"), QStringLiteral("Move to draft"), QStringLiteral("Delete product")},
       {QStringLiteral("Archived: customers cannot see it")},
       true,
       true,
       false},
      {"draft",
       "DRAFT",
       everything(),
       {QStringLiteral("Activate"), QStringLiteral("Archive"), QStringLiteral("Delete product")},
       {QStringLiteral("Draft: customers cannot see it")},
       true,
       true,
       false},
      {"only delete",
       "DRAFT",
       onlyDelete,
       {QStringLiteral("Delete product")},
       {QStringLiteral("Draft: customers cannot see it")},
       false,
       false,
       false},
      {"rights not known yet", "ACTIVE", unknown, {}, {}, false, false, true},
      {"active, no shop address",
       "ACTIVE",
       everything(std::nullopt),
       {QStringLiteral("Move to draft"), QStringLiteral("Archive"), QStringLiteral("Delete product")},
       {},
       false,
       true,
       false},
      {"active, shop address not http",
       "ACTIVE",
       everything(QStringLiteral("javascript:alert(1)")),
       {QStringLiteral("Move to draft"), QStringLiteral("Archive"), QStringLiteral("Delete product")},
       {},
       false,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig;
    ProductEditor* editor = storedEditor(rig, {{"status", c.status}});
    const ProductEditorView v = editor->view(en, c.access);
    std::vector<QString> menu;
    for (const EditorMenuEntry& e : v.menu) menu.push_back(e.label);
    // Compares labels in order, so a reordered menu fails as well as a missing entry.
    EXPECT_EQ(menu, c.menu);
    // The menu has to be checked for emptiness before back() is called: with rights not known yet,
    // canDelete is true and the menu is still empty.
    if (!v.menu.empty() && c.access.canDelete) {
      EXPECT_TRUE(v.menu.back().dividerBefore);
      EXPECT_TRUE(v.menu.back().danger);
    }
    std::vector<QString> banners;
    for (const EditorBanner& b : v.banners) banners.push_back(b.text);
    EXPECT_EQ(banners, c.banners);
    EXPECT_EQ(!v.banners.empty() && v.banners.front().publish, c.publish);
    EXPECT_EQ(v.saveShown, c.save);
    EXPECT_EQ(v.shopLink.has_value(), c.shopLink);
    EXPECT_TRUE(v.variantsPanel);
    EXPECT_TRUE(v.stockSection);
    // Opening stock belongs to a product being created. A stored one has the stock section without
    // that field.
    EXPECT_FALSE(v.openingStockShown);
  }
}

// The slug must stay one path segment: a slash becomes %2F, a question mark %3F and a hash %23, so
// none of them can start a new segment, a query or a fragment. A shop address with or without a
// final slash gives exactly one slash before "products".
TEST(ProductEditorForm, ShopLinkTakesOnlyWebAddressesAndKeepsTheSlugOneSegment) {
  struct Case {
    const char* name;
    std::optional<QString> shop;
    const char* slug;
    const char* want;  // empty: no link
  };
  const Case cases[] = {
      {"slug with a slash and a blank", QStringLiteral("https://shop.example.com/"), "cotton tee/blue",
       "https://shop.example.com/products/cotton%20tee%2Fblue"},
      {"plain http", QStringLiteral("http://shop.example.com"), "tee", "http://shop.example.com/products/tee"},
      {"query in the slug", QStringLiteral("https://s.example"), "a?b#c", "https://s.example/products/a%3Fb%23c"},
      {"file address", QStringLiteral("file:///etc/passwd"), "tee", ""},
      {"no host", QStringLiteral("https://"), "tee", ""},
      {"not an address", QStringLiteral("shop"), "tee", ""},
      {"no shop", std::nullopt, "tee", ""},
      {"no slug", QStringLiteral("https://s.example"), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QUrl> link = shopLink(c.shop, QString::fromUtf8(c.slug));
    // The fully encoded form is needed because the default QUrl text turns %20 back into a space,
    // which would hide a missing escape. No link becomes a null QString, which Qt compares as
    // equal to the empty text in the table.
    EXPECT_EQ(link ? link->toString(QUrl::FullyEncoded) : QString(), QString::fromUtf8(c.want));
  }
}

// Covers the fields of the form and also the photos and variant rows, which are changed through
// the editor. All of them have to reach the one dirty mark that the exit guard reads.
TEST(ProductEditorForm, UnsavedFollowsEverySourceAndLeavingAsksOnce) {
  EditorRig rig;
  ProductEditor* empty = newEditor(rig);
  EXPECT_FALSE(empty->unsaved()) << "an empty new form holds nothing to lose";
  ProductDraft studio;
  studio.name = QStringLiteral("Drafted tee");
  EXPECT_TRUE(newEditor(rig, studio)->unsaved()) << "a studio draft is unsaved at once";

  struct Case {
    const char* name;
    std::function<void(ProductEditor&)> edit;
    bool unsaved;
  };
  // Typing marks the form even when the text ends where it began: "Cotton tee" to "Cotton tees"
  // and back stays unsaved. The variant rows differ, because their owner reports the state and can
  // take it back.
  const Case cases[] = {
      {"typed and typed back",
       [](ProductEditor& e) {
         e.form().setText(f::name, QStringLiteral("Cotton tees"));
         e.form().setText(f::name, QStringLiteral("Cotton tee"));
       },
       true},
      {"category chosen", [](ProductEditor& e) { e.form().set(f::categoryId, nullptr); }, true},
      {"featured switched", [](ProductEditor& e) { e.form().setFlag(f::featured, true); }, true},
      {"photo removed", [](ProductEditor& e) { e.setPhotos({e.photos().front()}); }, true},
      {"low-stock alert typed", [](ProductEditor& e) { e.form().setText(f::lowStock, QStringLiteral("3")); }, true},
      {"variant rows unsaved", [](ProductEditor& e) { e.setVariantsDirty(true); }, true},
      {"variant rows saved again",
       [](ProductEditor& e) {
         e.setVariantsDirty(true);
         e.setVariantsDirty(false);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh editor per case keeps the marks apart, since a mark set by one case would otherwise
    // carry over. The rig can be shared because none of these edits sends anything.
    ProductEditor* editor = storedEditor(rig);
    c.edit(*editor);
    EXPECT_EQ(editor->unsaved(), c.unsaved);
    // The route's exit guard asks through the draft.
    EXPECT_EQ(editor->form().dirty(), c.unsaved);
  }

  ProductEditor* editor = storedEditor(rig);
  editor->form().setText(f::name, QStringLiteral("Linen tee"));
  // Answers are taken in order: the first leave() is refused, the second confirmed.
  rig.feedback.answers = {false, true};
  test::run(editor->leave());
  EXPECT_TRUE(rig.went.empty()) << "Cancel keeps the page";
  EXPECT_EQ(editor->form().text(f::name), u"Linen tee");
  test::run(editor->leave());
  EXPECT_EQ(rig.went, std::vector<QString>{QStringLiteral("/products")});
  ASSERT_EQ(rig.feedback.questions.size(), 2u);
  EXPECT_EQ(rig.feedback.questions[0].title, u"Discard your changes?");
  EXPECT_EQ(rig.feedback.questions[0].confirmLabel, u"Discard");
  // Nothing is left for the exit guard to ask about.
  EXPECT_FALSE(editor->form().dirty());
  // A confirmed leave has already cleared the mark, so this passes without a question; the count
  // of two on the next line proves that nothing was asked.
  EXPECT_TRUE(test::run(editor->confirmLeave()));
  EXPECT_EQ(rig.feedback.questions.size(), 2u);
}

// The blanks around the name do not count towards its length: " a " is one character and fails the
// minimum of two. A lone "." is no amount, so the price check speaks and the compare-at check
// waits until there is a price to compare with.
TEST(ProductEditorSave, ChecksStopTheSaveBeforeAnythingIsSent) {
  EditorRig rig;
  answerAll(rig);
  ProductEditor* editor = storedEditor(rig);
  const PosStrings en(QStringLiteral("en"));
  editor->form().setText(f::name, QStringLiteral(" a "));
  editor->form().setText(f::price, QStringLiteral("."));
  editor->form().setText(f::compareAt, QStringLiteral("5"));
  test::run(editor->save());
  EXPECT_TRUE(rig.writes().empty());
  EXPECT_EQ(editor->problemText(en, f::name), u"At least 2 characters");
  EXPECT_EQ(editor->problemText(en, f::price), u"Enter an amount above zero");
  EXPECT_EQ(editor->problemText(en, f::compareAt), QString()) << "no compare-at check without a price";
  // With a price of 5, the compare-at value of 5 is equal and not higher, so it fails. The message
  // appears without another save, so after a stopped save the checks follow the typing.
  editor->form().setText(f::price, QStringLiteral("5"));
  EXPECT_EQ(editor->problemText(en, f::compareAt), u"Must be higher than the price");
}

// Bodies are compared as raw text, so key order and number format are part of the contract. Empty
// description, categoryIds, mediaIds and tags are still sent, while an unset compare-at price, SKU
// or SEO title leaves its key out.
TEST(ProductEditorSave, CreateSendsTheExactBodyThenGoesToTheNewProduct) {
  struct Case {
    const char* name;
    std::function<ProductDraft()> draft;
    std::function<void(Draft<ProductProblem>&)> type;
    std::string body;
  };
  const Case cases[] = {
      {"the empty draft", [] { return ProductDraft(); },
       [](Draft<ProductProblem>& d) {
         // The padded name goes out trimmed as "Tee", and a typed 90 is written as 90.0.
         d.setText(f::name, QStringLiteral("  Tee "));
         d.setText(f::price, QStringLiteral("90"));
       },
       R"({"name":"Tee","basePrice":90.0,"requiresShipping":true,"isFeatured":false,"description":"",)"
       R"("categoryIds":[],"mediaIds":[],"tags":[]})"},
      {"a studio draft with variants",
       [] {
         ProductDraft d;
         d.name = QStringLiteral("Tee");
         d.basePrice = api::DecimalNumber("100");
         d.shortDescription = QStringLiteral("Soft");
         d.description = QStringLiteral("<p>Soft</p>");
         d.categoryId = QStringLiteral("c-3");
         d.tags = {QStringLiteral("tee")};
         api::ProductOptionInputDto size;
         size.name = QStringLiteral("Size");
         size.values = {QStringLiteral("M"), QStringLiteral("L")};
         d.options = {size};
         // The first variant costs the same as the draft's base price of 100, the second costs
         // 120. When 90 is typed as the price below, the first follows to 90.0 and the second
         // keeps its 120.0.
         d.variants = {draftVariant("100", "T-M", "M"), draftVariant("120", "T-L", "L")};
         d.photos = {storedPhoto(QStringLiteral("m-5"), std::nullopt)};
         d.seoTitle = QStringLiteral("Tee");
         return d;
       },
       [](Draft<ProductProblem>& d) {
         // The price typed in the form wins over the draft's own base price of 100.
         d.setText(f::price, QStringLiteral("90"));
         d.setText(f::compareAt, QStringLiteral("150.5"));
         d.setFlag(f::featured, true);
       },
       R"({"name":"Tee","basePrice":90.0,"requiresShipping":true,"isFeatured":true,"shortDescription":"Soft",)"
       R"("description":"<p>Soft</p>","compareAtPrice":150.5,"categoryIds":["c-3"],"mediaIds":["m-5"],)"
       R"("options":[{"name":"Size","values":["M","L"]}],)"
       R"("variants":[{"price":90.0,"sku":"T-M","name":"M","optionValues":["M"]},)"
       R"({"price":120.0,"sku":"T-L","name":"L","optionValues":["L"]}],"tags":["tee"],"seoTitle":"Tee"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig;
    answerAll(rig);
    ProductEditor* editor = newEditor(rig, c.draft());
    c.type(editor->form());
    // Read before the save, because the request has to carry the key the editor already held when
    // it opened, not one made while sending.
    const std::string opening = editor->createKey().toStdString();
    test::run(editor->save());
    const std::vector<FakeRequest> creates = rig.sent("POST", kCreatePath);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].body, c.body);
    EXPECT_EQ(creates[0].header("idempotency-key"), opening);
    EXPECT_EQ(rig.went, std::vector<QString>{QStringLiteral("/products/p-9")});
    ASSERT_EQ(rig.feedback.toasts.size(), 1u);
    EXPECT_EQ(rig.feedback.toasts[0].message, u"Product created");
    // The mark must be gone once the product is made, or the move to its page would run into the
    // exit guard.
    EXPECT_FALSE(editor->unsaved());
    EXPECT_TRUE(rig.invalidator.has("productsPageProvider*"));
  }
}

// An update sends the description and categoryIds only when they changed, but repeats name, price
// and photos each time. The expected texts therefore also prove which keys are left out.
TEST(ProductEditorSave, UpdateSendsTheExactBody) {
  struct Case {
    const char* name;
    std::function<void(Draft<ProductProblem>&)> type;
    // Laid over the stored product before the editor opens, so it changes what the form is
    // compared with and not what is typed.
    Json patch;
    std::string body;
  };
  // A compare-at price is cleared by an explicit null, and only where there was one: the stored
  // 600.0 emptied gives null as the last key, while a product without one leaves the key out. A
  // missing short description is sent as empty text.
  const Case cases[] = {
      {"nothing touched", [](Draft<ProductProblem>&) {}, Json::object(),
       R"({"requiresShipping":true,"isFeatured":false,"name":"Cotton tee","shortDescription":"Soft",)"
       R"("basePrice":450.0,"compareAtPrice":600.0,"mediaIds":["m-1","m-2"]})"},
      {"compare-at cleared: null as the last key", [](Draft<ProductProblem>& d) { d.setText(f::compareAt, {}); },
       Json::object(),
       R"({"requiresShipping":true,"isFeatured":false,"name":"Cotton tee","shortDescription":"Soft",)"
       R"("basePrice":450.0,"mediaIds":["m-1","m-2"],"compareAtPrice":null})"},
      {"compare-at empty on a product without one", [](Draft<ProductProblem>&) {},
       Json{{"compareAtPrice", nullptr}, {"requiresShipping", false}, {"shortDescription", nullptr}},
       R"({"requiresShipping":false,"isFeatured":false,"name":"Cotton tee","shortDescription":"",)"
       R"("basePrice":450.0,"mediaIds":["m-1","m-2"]})"},
      {"description emptied, category cleared",
       [](Draft<ProductProblem>& d) {
         // Blanks alone count as an emptied description, which differs from the stored text and is
         // sent as "". Clearing the category drops only the first one, c-1; c-2, which the form
         // does not show, must survive.
         d.setText(f::description, QStringLiteral("  "));
         d.set(f::categoryId, nullptr);
       },
       Json::object(),
       R"({"requiresShipping":true,"isFeatured":false,"name":"Cotton tee","shortDescription":"Soft",)"
       R"("description":"","basePrice":450.0,"compareAtPrice":600.0,"categoryIds":["c-2"],"mediaIds":["m-1","m-2"]})"},
      {"description only padded, another category",
       [](Draft<ProductProblem>& d) {
         // Trimmed, this is the stored text again, so no description is sent. The new category
         // takes the first place and the second stays: c-1, c-2 becomes c-7, c-2.
         d.setText(f::description, QStringLiteral(" Soft & warm \n"));
         d.set(f::categoryId, "c-7");
       },
       Json::object(),
       R"({"requiresShipping":true,"isFeatured":false,"name":"Cotton tee","shortDescription":"Soft",)"
       R"("basePrice":450.0,"compareAtPrice":600.0,"categoryIds":["c-7","c-2"],"mediaIds":["m-1","m-2"]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig;
    answerAll(rig);
    ProductEditor* editor = storedEditor(rig, c.patch);
    c.type(editor->form());
    test::run(editor->save());
    const std::vector<FakeRequest> updates = rig.sent("POST", kUpdatePath);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].body, c.body);
    ASSERT_EQ(rig.feedback.toasts.size(), 1u);
    EXPECT_EQ(rig.feedback.toasts[0].message, u"Saved");
    EXPECT_TRUE(rig.invalidator.has("productDetailProvider"));
    EXPECT_TRUE(rig.invalidator.has("productsPageProvider*"));
  }
}

// After a save, the service's answer becomes the value that later edits are compared with. If the
// editor kept comparing with the product it opened on, the second save would send the description
// again.
TEST(ProductEditorSave, UpdateJudgesTheNextSaveAgainstWhatTheServiceSentBack) {
  EditorRig rig;
  answerAll(rig);
  ProductEditor* editor = storedEditor(rig);
  editor->form().setText(f::description, QStringLiteral("Fresh"));
  editor->form().setText(f::lowStock, QStringLiteral("4"));
  test::run(editor->save());
  EXPECT_FALSE(editor->unsaved());
  EXPECT_EQ(editor->form().text(f::lowStock), QString()) << "a threshold is sent only when typed anew";
  EXPECT_EQ(editor->form().text(f::description), u"Fresh");
  // Drops the first save's requests, so the checks below see only what the second save sends.
  rig.service.clearRequests();
  test::run(editor->save());
  const std::vector<FakeRequest> updates = rig.sent("POST", kUpdatePath);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(bodyOf(updates[0]).contains("description")) << "the answer's description is the stored one now";
  EXPECT_FALSE(bodyOf(updates[0]).contains("categoryIds"));
  // The threshold field was emptied by the first save, and an empty field means no settings
  // request.
  EXPECT_TRUE(rig.sent("POST", kOldSettingsPath).empty());
}

// The SKU and cost, the opening stock and the low-stock alert each have their own request after
// the product's. Each is sent only when its value differs from what is stored, and the list of
// writes checks both their presence and their order.
TEST(ProductEditorSave, TheSingleVariantSendsOnlyWhatChanged) {
  struct Case {
    const char* name;
    bool isNew;
    std::function<void(Draft<ProductProblem>&)> type;
    std::vector<std::string> writes;
    // The three bodies are compared only when a request of that kind was sent. An empty one marks
    // a case where writes already proves that there is none.
    std::string variantBody;
    std::string stockBody;
    std::string settingsBody;
  };
  // SKUs are compared after trimming and costs by value, so " TEE-1 " and 300 against the stored
  // 300.00 are no change. An emptied cost is no change either. Once the SKU differs, the body
  // carries the cost of 300.0 beside it. A low-stock alert of zero is a real threshold and is
  // sent, unlike an empty field.
  const Case cases[] = {
      {"same SKU, cost untouched",
       false,
       [](Draft<ProductProblem>& d) { d.setText(f::sku, QStringLiteral(" TEE-1 ")); },
       {"POST /api/v1/app/products/p-1"},
       "",
       "",
       ""},
      {"cost emptied keeps the stored one",
       false,
       [](Draft<ProductProblem>& d) { d.setText(f::cost, {}); },
       {"POST /api/v1/app/products/p-1"},
       "",
       "",
       ""},
      {"new SKU sends the cost along",
       false,
       [](Draft<ProductProblem>& d) { d.setText(f::sku, QStringLiteral("T2")); },
       {"POST /api/v1/app/products/p-1", "POST /api/v1/app/products/p-1/variants/v-1"},
       R"({"sku":"T2","costPrice":300.0})",
       "",
       ""},
      {"cost 300 typed as 300.00 is no change",
       false,
       [](Draft<ProductProblem>& d) { d.setText(f::cost, QStringLiteral("300")); },
       {"POST /api/v1/app/products/p-1"},
       "",
       "",
       ""},
      {"low-stock alert in Bengali digits",
       false,
       [](Draft<ProductProblem>& d) { d.setText(f::lowStock, QString::fromUtf8("০")); },
       {"POST /api/v1/app/products/p-1", "POST /api/v1/app/inventory/v-1/settings"},
       "",
       "",
       R"({"lowStockThreshold":0})"},
      {"opening stock on a new product",
       true,
       [](Draft<ProductProblem>& d) {
         // The Bengali digits read as 12, which becomes the quantity of the adjustment. The cost
         // goes in the variant request first, because the creation's answer holds no cost; no SKU
         // was typed, so that body has the cost alone.
         d.setText(f::openingStock, QString::fromUtf8("১২"));
         d.setText(f::cost, QStringLiteral("55.5"));
       },
       {"POST /api/v1/app/products", "POST /api/v1/app/products/p-9/variants/v-9", "POST /api/v1/app/inventory/adjust"},
       R"({"costPrice":55.5})",
       R"({"variantId":"v-9","quantity":12,"type":"PURCHASE","reason":"Opening stock"})",
       ""},
      {"opening stock 0",
       true,
       [](Draft<ProductProblem>& d) { d.setText(f::openingStock, QStringLiteral("0")); },
       {"POST /api/v1/app/products"},
       "",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig;
    answerAll(rig);
    ProductEditor* editor = c.isNew ? newEditor(rig) : storedEditor(rig);
    // A new product needs a valid name and price, or the checks would stop the save before any of
    // the requests under test.
    if (c.isNew) {
      editor->form().setText(f::name, QStringLiteral("Tee"));
      editor->form().setText(f::price, QStringLiteral("90"));
    }
    c.type(editor->form());
    // Read before the save, which may replace it once the stock is recorded; the adjustment has to
    // go out under this key.
    const std::string stockKey = editor->stockKey().toStdString();
    test::run(editor->save());
    EXPECT_EQ(rig.writes(), c.writes);
    EXPECT_TRUE(rig.feedback.problems.empty());
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kNewVariantPath || r.path == kOldVariantPath) {
        EXPECT_EQ(r.body, c.variantBody);
      }
      if (r.path == kAdjustPath) {
        EXPECT_EQ(r.body, c.stockBody);
        EXPECT_EQ(r.header("idempotency-key"), stockKey);
      }
      if (r.path == kOldSettingsPath) {
        EXPECT_EQ(r.body, c.settingsBody);
      }
    }
  }
}

// The second variant makes the product no longer simple. Values left in the single-variant fields
// must then be ignored, since there is no one variant they could belong to.
TEST(ProductEditorSave, AProductWithOptionsSendsNoSingleVariantRequest) {
  EditorRig rig;
  answerAll(rig);
  Json second = storedProductJson()["variants"][0];
  second["id"] = "v-2";
  ProductEditor* editor = storedEditor(rig, {{"variants", Json::array({storedProductJson()["variants"][0], second})}});
  EXPECT_FALSE(editor->simple());
  editor->form().setText(f::sku, QStringLiteral("HIDDEN"));
  editor->form().setText(f::lowStock, QStringLiteral("3"));
  test::run(editor->save());
  EXPECT_EQ(rig.writes(), std::vector<std::string>{"POST /api/v1/app/products/p-1"});
  EXPECT_FALSE(editor->view(PosStrings(QStringLiteral("en")), everything()).stockSection);
}

// A failure injected at each step of a creation: what was stored stays stored, and the next save
// goes on from the failed step without creating the product again.
TEST(ProductEditorSave, ACreationFailingAtAnyStepIsNeverMadeTwice) {
  struct Case {
    const char* name;
    const char* failingPath;
    // Whether the product exists after the failed save. It decides three things below: createdId,
    // the banner saying the save was partial, and the refresh of the product lists.
    bool created;
    std::vector<std::string> retryWrites;
  };
  // Each case retries from the step that failed. Where the opening stock was refused, the variant
  // had been accepted, so the retry sends the update to p-9, then the adjustment and the settings,
  // but no variant request. Where the creation itself was refused, nothing exists yet and all four
  // steps run.
  const Case cases[] = {
      {"the creation",
       kCreatePath,
       false,
       {"POST /api/v1/app/products", "POST /api/v1/app/products/p-9/variants/v-9", "POST /api/v1/app/inventory/adjust",
        "POST /api/v1/app/inventory/v-9/settings"}},
      {"the variant",
       kNewVariantPath,
       true,
       {"POST /api/v1/app/products/p-9", "POST /api/v1/app/products/p-9/variants/v-9",
        "POST /api/v1/app/inventory/adjust", "POST /api/v1/app/inventory/v-9/settings"}},
      {"the opening stock",
       kAdjustPath,
       true,
       {"POST /api/v1/app/products/p-9", "POST /api/v1/app/inventory/adjust",
        "POST /api/v1/app/inventory/v-9/settings"}},
      {"the low-stock alert",
       kNewSettingsPath,
       true,
       {"POST /api/v1/app/products/p-9", "POST /api/v1/app/inventory/v-9/settings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRig rig;
    answerAll(rig);
    // Has to come after answerAll, whose success for the same path would otherwise replace this
    // refusal.
    rig.service.on("POST", c.failingPath, FakeAnswer::json(problemJson(422), 422));
    ProductEditor* editor = newEditor(rig);
    editor->form().setText(f::name, QStringLiteral("Tee"));
    editor->form().setText(f::price, QStringLiteral("90"));
    // SKU, opening stock and alert are all filled in so that each of the four steps has something
    // to send and can be the one that fails.
    editor->form().setText(f::sku, QStringLiteral("TEE-NEW"));
    editor->form().setText(f::openingStock, QStringLiteral("5"));
    editor->form().setText(f::lowStock, QStringLiteral("2"));
    test::run(editor->save());
    // Copied before the requests are cleared, to compare keys after the retry. It is empty when
    // the save stopped before the stock step. In the low-stock case it holds an accepted
    // adjustment, and the retry then sends none to compare it with.
    const std::vector<FakeRequest> refusedStock = rig.sent("POST", kAdjustPath);
    ASSERT_EQ(rig.feedback.problems.size(), 1u);
    EXPECT_EQ(rig.feedback.problems[0].message().value_or(QString()), u"Refused here");
    EXPECT_TRUE(rig.feedback.toasts.empty());
    EXPECT_TRUE(rig.went.empty());
    EXPECT_TRUE(editor->unsaved());
    EXPECT_EQ(editor->createdId().has_value(), c.created);
    const ProductEditorView view = editor->view(PosStrings(QStringLiteral("en")), everything());
    // The banner must be the first one, ahead of those about status: the product answered as a
    // draft, which has a banner of its own.
    const bool told = !view.banners.empty() && view.banners.front().kind == EditorBanner::Kind::partlySaved;
    EXPECT_EQ(told, c.created) << "the page says the product exists and the next save finishes it";
    // The product made shows in the lists at once.
    EXPECT_EQ(rig.invalidator.has("productsPageProvider*"), c.created);

    rig.service.clearRequests();
    // Puts the success back for the path that failed, so the retry can run to its end.
    answerAll(rig);
    // Typed after the failure: it reaches the product made, which is never made again.
    editor->form().setText(f::name, QStringLiteral("Tee, renamed"));
    test::run(editor->save());
    EXPECT_EQ(rig.writes(), c.retryWrites);
    for (const FakeRequest& r : rig.sent("POST", kMadePath)) EXPECT_EQ(bodyOf(r).value("name", ""), "Tee, renamed");
    // A refused opening stock was not recorded: its next attempt is a new write under a new key.
    for (const FakeRequest& r : rig.sent("POST", kAdjustPath)) {
      // Without this, a missing key would pass the comparison below, since no key also differs
      // from the refused one.
      EXPECT_FALSE(r.header("idempotency-key").value_or("").empty());
      for (const FakeRequest& refused : refusedStock)
        EXPECT_NE(r.header("idempotency-key"), refused.header("idempotency-key"));
    }
    EXPECT_EQ(rig.went, std::vector<QString>{QStringLiteral("/products/p-9")});
    EXPECT_FALSE(editor->unsaved());
  }
}

// A create whose answer was lost: the page shows what went out, read-only, and the next save
// sends those bytes under the same key; a refusal frees it for an edit under a new key; a
// reused key reads the product its key made.
TEST(ProductEditorSave, ALostCreateGoesAgainAsItWentAndARefusalTakesANewKey) {
  // Fills in the least that passes the checks. With no SKU, cost or stock typed, the creation is
  // the only write, so the counts below concern nothing else.
  const auto typed = [](EditorRig& rig) {
    ProductEditor* editor = newEditor(rig);
    editor->form().setText(f::name, QStringLiteral("Tee"));
    editor->form().setText(f::price, QStringLiteral("90"));
    return editor;
  };
  {
    SCOPED_TRACE("502, an unreadable 201, then created");
    EditorRig rig;
    answerAll(rig);
    // Plays a service that remembers keys: a repeated key is answered without a second commit, so
    // commits() counts the products really made.
    test::FakeIdempotentWrites writes([](const test::FakeIdempotentWrites::Commit&, size_t) { return createdJson(); });
    // Shared ownership keeps one count for the handler, however often the callable holding it is
    // copied.
    auto seen = std::make_shared<int>(0);
    rig.service.on("POST", kCreatePath, [inner = writes.handler(), seen](const FakeRequest& request) {
      const int n = ++*seen;
      // The first request is turned away before it reaches the inner handler, so nothing is made.
      if (n == 1) return FakeAnswer::text("Bad gateway", 502);
      // Called before the second answer is swapped for HTML: the product is made, but the editor
      // cannot learn its id. This is the case where a new key on the next try would make a second
      // product.
      FakeAnswer answer = inner(request);
      if (n == 2) return FakeAnswer::text("<html>proxy</html>", 201, "text/html");
      return answer;
    });
    ProductEditor* editor = typed(rig);
    // Both losses must look alike from the page. The first made nothing and the second made the
    // product, but the editor cannot tell, so it freezes the form and offers the same request
    // again.
    for (const char* lost : {"502", "unreadable 201"}) {
      SCOPED_TRACE(lost);
      test::run(editor->save());
      EXPECT_TRUE(editor->frozen());
      EXPECT_FALSE(editor->createdId().has_value());
      const ProductEditorView view = editor->view(PosStrings(QStringLiteral("en")), everything());
      EXPECT_FALSE(view.canEdit) << "the page shows what went out, read-only";
      EXPECT_EQ(view.saveLabel, u"Try again");
      EXPECT_TRUE(rig.went.empty());
    }
    test::run(editor->save());
    EXPECT_FALSE(editor->frozen());
    EXPECT_EQ(rig.went, std::vector<QString>{QStringLiteral("/products/p-9")});
    const std::vector<FakeRequest> sent = rig.sent("POST", kCreatePath);
    ASSERT_EQ(sent.size(), 3u);
    for (const FakeRequest& r : sent) {
      EXPECT_EQ(r.body, sent[0].body);
      EXPECT_EQ(r.header("idempotency-key"), sent[0].header("idempotency-key"));
    }
    // Of the three requests, one never reached the inner handler, one committed and one repeated
    // its key, which leaves a single product.
    EXPECT_EQ(writes.commits().size(), 1u);
  }
  {
    SCOPED_TRACE("a refusal, then an edit");
    EditorRig rig;
    answerAll(rig);
    rig.service.onSequence("POST", kCreatePath,
                           {FakeAnswer::json(problemJson(422), 422), FakeAnswer::json(createdJson(), 201)});
    ProductEditor* editor = typed(rig);
    test::run(editor->save());
    // A refusal is a clear answer that nothing was made, so the form opens for editing again.
    EXPECT_FALSE(editor->frozen());
    EXPECT_TRUE(editor->view(PosStrings(QStringLiteral("en")), everything()).canEdit);
    editor->form().setText(f::name, QStringLiteral("Linen tee"));
    test::run(editor->save());
    const std::vector<FakeRequest> sent = rig.sent("POST", kCreatePath);
    ASSERT_EQ(sent.size(), 2u);
    // An edited body under the old key would count as a reused key, so the edit needs a new one.
    EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_EQ(bodyOf(sent[1]).value("name", ""), "Linen tee");
    EXPECT_EQ(rig.went, std::vector<QString>{QStringLiteral("/products/p-9")});
  }
  {
    SCOPED_TRACE("a reused key");
    EditorRig rig;
    answerAll(rig);
    // The answer names the product that the key made in its details. The editor takes the id from
    // there and reads p-9, instead of showing a problem or creating once more.
    rig.service.on("POST", kCreatePath,
                   FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                         {"message", "This idempotency key was used with another request."},
                                         {"details", {{"id", "p-9"}}}},
                                    422));
    rig.service.on("GET", kMadePath, FakeAnswer::json(createdJson()));
    ProductEditor* editor = typed(rig);
    test::run(editor->save());
    EXPECT_TRUE(rig.feedback.problems.empty());
    EXPECT_EQ(rig.sent("GET", kMadePath).size(), 1u);
    EXPECT_EQ(rig.sent("POST", kCreatePath).size(), 1u);
    EXPECT_EQ(rig.went, std::vector<QString>{QStringLiteral("/products/p-9")});
  }
}

// Unlike a creation, an update does not resume at the failed step. The product's update was
// accepted the first time, yet the retry sends it again before the variant request.
TEST(ProductEditorSave, AnUpdateFailingAtALaterStepSendsTheWholeUpdateAgain) {
  EditorRig rig;
  answerAll(rig);
  rig.service.on("POST", kOldVariantPath, FakeAnswer::json(problemJson(500), 500));
  ProductEditor* editor = storedEditor(rig);
  editor->form().setText(f::sku, QStringLiteral("T2"));
  editor->form().setText(f::description, QStringLiteral("Fresh"));
  test::run(editor->save());
  ASSERT_EQ(rig.feedback.problems.size(), 1u);
  EXPECT_TRUE(editor->unsaved());
  EXPECT_EQ(editor->view(PosStrings(QStringLiteral("en")), everything()).subtitle, u"Unsaved changes");
  // The page's product is not re-read after a partial save, so the form's comparison values stay
  // those from before the save.
  EXPECT_FALSE(rig.invalidator.has("productDetailProvider"));
  rig.service.clearRequests();
  answerAll(rig);
  test::run(editor->save());
  EXPECT_EQ(rig.writes(),
            (std::vector<std::string>{"POST /api/v1/app/products/p-1", "POST /api/v1/app/products/p-1/variants/v-1"}));
  // Judged still against the stored text: the description goes again.
  EXPECT_EQ(bodyOf(rig.sent("POST", kUpdatePath)[0]).value("description", ""), "<p>Fresh</p>");
}

TEST(ProductEditorSave, ASecondSaveWhileOneRunsSendsNothing) {
  EditorRig rig;
  answerAll(rig);
  // The delay keeps the first creation open long enough for the second save to be called while it
  // runs.
  rig.service.on("POST", kCreatePath, FakeAnswer::json(createdJson(), 201).withDelay(std::chrono::milliseconds(150)));
  ProductEditor* editor = newEditor(rig);
  editor->form().setText(f::name, QStringLiteral("Tee"));
  editor->form().setText(f::price, QStringLiteral("90"));
  // A QCoro task starts running when it is called, up to its first wait. That is why saving() is
  // already true on the next line, before anything is awaited.
  QCoro::Task<> first = editor->save();
  EXPECT_TRUE(editor->saving());
  test::run(editor->save());
  // Waits for the first save to finish before counting; a second creation, had one been sent,
  // would show in the counts below.
  test::run(std::move(first));
  EXPECT_EQ(rig.sent("POST", kCreatePath).size(), 1u);
  EXPECT_EQ(rig.went.size(), 1u);
}

TEST(ProductEditorActions, StatusAndDeleteReReadOrLeave) {
  EditorRig rig;
  rig.service.on("POST", "/api/v1/app/products/p-1/status", FakeAnswer::json(storedProductJson()));
  rig.service.on("DELETE", "/api/v1/app/products/p-1", FakeAnswer::json(Json{{"message", "ok"}}));
  ProductEditor* editor = storedEditor(rig, {{"status", "DRAFT"}});
  editor->form().setText(f::name, QStringLiteral("Typed"));
  // A status change is a write of its own: it sends only the status and asks for a re-read of the
  // product, and the typed name stays unsaved in the form.
  test::run(editor->setStatus(QStringLiteral("ACTIVE")));
  ASSERT_EQ(rig.sent("POST", "/api/v1/app/products/p-1/status").size(), 1u);
  EXPECT_EQ(rig.sent("POST", "/api/v1/app/products/p-1/status")[0].body, R"({"status":"ACTIVE"})");
  EXPECT_TRUE(rig.invalidator.has("productDetailProvider"));
  EXPECT_TRUE(editor->unsaved()) << "a status change saves nothing of the form";
  EXPECT_TRUE(rig.feedback.toasts.empty());

  // The first remove() is refused and the second confirmed, so the delete must be sent exactly
  // once.
  rig.feedback.answers = {false, true};
  test::run(editor->remove());
  EXPECT_TRUE(rig.sent("DELETE", "/api/v1/app/products/p-1").empty()) << "a refused question deletes nothing";
  test::run(editor->remove());
  EXPECT_EQ(rig.sent("DELETE", "/api/v1/app/products/p-1").size(), 1u);
  EXPECT_EQ(rig.feedback.questions.back().title, u"Delete product");
  EXPECT_EQ(rig.feedback.questions.back().body, QStringLiteral("This can't be undone."));
  EXPECT_EQ(rig.went, std::vector<QString>{QStringLiteral("/products")});
  // The typed name goes with the deleted product. A mark left behind would make the exit guard ask
  // about changes that can no longer be saved.
  EXPECT_FALSE(editor->form().dirty());

  // A second rig starts with empty records, so the refused delete is not mixed up with the
  // successful one above. After the 409 the editor stays on its page and keeps the typed text.
  EditorRig refused;
  refused.service.on("DELETE", "/api/v1/app/products/p-1", FakeAnswer::json(problemJson(409), 409));
  ProductEditor* kept = storedEditor(refused);
  kept->form().setText(f::name, QStringLiteral("Typed"));
  test::run(kept->remove());
  EXPECT_EQ(refused.feedback.problems.size(), 1u);
  EXPECT_TRUE(refused.went.empty());
  EXPECT_EQ(kept->form().text(f::name), u"Typed");
}

}  // namespace
}  // namespace ivrelt
