// The product editor page over the demo shop's products on 127.0.0.1: the one or two columns at
// 979 and 980 pixels, the rights that hide the save and lock the fields, the unsaved mark that the
// route's exit guard reads, Ctrl+S, and pictures of the page (new, stored, with variants, after a
// failed step) in both languages and themes under the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/form/unsaved_edits.h"
#include "core/money/decimal.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/theme_fonts.h"
#include "demo_shop.h"
#include "features/products/model/product_draft.h"
#include "features/products/model/products_providers.h"
#include "features/products/ui/product_editor_screen.h"
#include "features/products/ui/variants_panel.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;
namespace ef = editor_field;

// A signed-in session over the demo shop, whose rights are chosen by the test. The permissions go
// into the scripted access answer, so the page learns them from the service just as it does its
// products.
struct EditorScreenRig {
  explicit EditorScreenRig(std::vector<std::string> permissions = {"products.read", "products.create",
                                                                   "products.update", "products.delete"}) {
    demo::scriptProducts(rig.service, shop);
    demo::scriptProductEditor(rig.service, shop);
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json({{"tenantId", "s-1"},
                                     {"role", "MANAGER"},
                                     {"posOnly", false},
                                     {"storefrontUrl", "https://demo.shop.example"},
                                     {"permissions", permissions}}));
    // Comes after the scripting, so that a request made during sign-in already finds its answer.
    rig.startSignedIn({"s-1"});
    for (const demo::DemoItem& item : shop->catalogue().items) {
      // Keeps the first product of each kind: an item with a label belongs to a product with
      // variants, one without to a simple product. The empty() checks stop later items from
      // replacing the first.
      if (item.label && variantsId.empty()) variantsId = item.productId;
      if (!item.label && simpleId.empty()) simpleId = item.productId;
    }
  }
  ProductEditorScreen* open(QWidget* parent, std::optional<QString> id) {
    // The parent owns the screen. A test that opens several pages in one window deletes each
    // before the next. The navigation callback writes to this rig, so the rig has to be there
    // whenever the page navigates.
    auto* screen = new ProductEditorScreen(
        *rig.container, std::move(id), [this](const QString& to) { went.push_back(to); }, parent);
    screen->resize(parent->size());
    screen->show();
    // The form exists only some time after the screen does, and its rights arrive later still.
    // Checks on locked fields or hidden buttons mean nothing before both are there. A timeout is
    // recorded but does not stop the caller.
    EXPECT_TRUE(spinUntil([&] { return screen->form() && screen->form()->access().known; }));
    test::drainEvents();
    return screen;
  }

  std::shared_ptr<demo::DemoShop> shop = std::make_shared<demo::DemoShop>();
  test::SessionRig rig;
  std::string variantsId;
  std::string simpleId;
  std::vector<QString> went;
};

TEST(ProductEditorScreen, TwoColumnsFrom980AndRightsGateTheForm) {
  EditorScreenRig rig;
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1200, 860);
  window.show();
  ProductEditorScreen* screen = rig.open(&window, QString::fromStdString(rig.simpleId));
  ProductEditorForm* form = screen->form();
  ASSERT_NE(form, nullptr);
  // The second 979 checks the way back: a frame that has been side by side must return to one
  // column.
  for (const auto& [width, sideBySide] : {std::pair{979, false}, std::pair{980, true}, std::pair{979, false}}) {
    SCOPED_TRACE(width);
    // The page's margins and scroll bar lie around the frame: aim the screen so the frame gets it.
    for (int turn = 0; turn < 3 && form->frame()->width() != width; ++turn) {
      // Changes the screen by what the frame is off. With a screen of 1200 and a frame of 1160,
      // aiming for 979 gives 1200 + 979 - 1160 = 1019. The loop allows three turns because the new
      // size can itself change what lies around the frame.
      screen->resize(screen->width() + width - form->frame()->width(), 860);
      test::drainEvents();
    }
    // Without the exact width the column check would say nothing about the limit, so the test
    // stops here.
    ASSERT_EQ(form->frame()->width(), width);
    EXPECT_EQ(form->frame()->sideBySide(), sideBySide);
  }
  EXPECT_TRUE(form->saveButton()->isVisible());
  EXPECT_TRUE(form->shopButton()->isVisible()) << "an active product with a shop address";
  EXPECT_TRUE(form->stockSection()->isVisible());
  EXPECT_EQ(form->variantsPanel()->variantsCard()->isVisible(), false) << "one variant without options";

  // Without products.create, a page for a new product still opens, but with its name read-only and
  // its save, photo and menu buttons hidden.
  EditorScreenRig updateOnly({"products.read", "products.update"});
  ProductEditorScreen* fresh = updateOnly.open(&window, std::nullopt);
  EXPECT_FALSE(fresh->form()->saveButton()->isVisible());
  EXPECT_TRUE(fresh->form()->row(ef::name)->input()->isReadOnly());
  EXPECT_FALSE(fresh->form()->photoGrid()->addButton()->isVisible());
  EXPECT_FALSE(fresh->form()->menuButton()->isVisible());
}

// The router focuses the page it opened; a new product's page hands that to the empty name so
// typing lands in it, a stored product's page keeps it.
TEST(ProductEditorScreen, ANewProductOpensWithItsNameFocused) {
  EditorScreenRig rig;
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1200, 860);
  window.show();
  for (const bool creating : {true, false}) {
    SCOPED_TRACE(creating ? "new" : "stored");
    ProductEditorScreen* screen =
        rig.open(&window, creating ? std::nullopt : std::optional(QString::fromStdString(rig.simpleId)));
    // The router's focus arriving on the page (whether or not this window is the active one).
    screen->setFocus(Qt::OtherFocusReason);
    // Qt delivers focus events only within the active window, which a test window may not be, so
    // the event is also sent by hand.
    QFocusEvent arrived(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(screen, &arrived);
    QLineEdit* name = screen->form()->row(ef::name)->input();
    // Asks the window for its own focus widget, which Qt remembers even while the window is
    // inactive. For the stored product the name must not have it.
    EXPECT_EQ(window.focusWidget() == name, creating);
    // Removed before the next turn, so that the two pages never share the window and its focus.
    delete screen;
  }
}

// A new single-variant product saved with its SKU, cost and opening stock: the editor sends all
// three, and the demo's first option keeps them on the variant it turns into its first
// combination (the others start with the cost).
TEST(ProductEditorScreen, ANewProductsSkuCostAndStockSurviveItsFirstOption) {
  EditorScreenRig rig;
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1200, 860);
  window.show();
  ProductEditorScreen* screen = rig.open(&window, std::nullopt);
  ProductEditorForm* form = screen->form();
  // The values go straight into the model's draft, without the input widgets. Only the save goes
  // through the page.
  Draft<ProductProblem>& draft = form->editor()->form();
  draft.setText(ef::name, QStringLiteral("Linen tee"));
  draft.setText(ef::price, QStringLiteral("900"));
  draft.setText(ef::sku, QStringLiteral("TEE-NEW"));
  draft.setText(ef::cost, QStringLiteral("400"));
  draft.setText(ef::openingStock, QStringLiteral("5"));
  form->saveButton()->click();
  // Both conditions are needed. The id is known as soon as the product is created, while the
  // variant and stock requests checked below may still be under way.
  ASSERT_TRUE(spinUntil([&] { return form->editor()->createdId().has_value() && !form->editor()->saving(); }));
  const QString id = *form->editor()->createdId();
  Json variantBody;
  Json stockBody;
  for (const FakeRequest& r : rig.rig.service.requests()) {
    if (r.method != "POST") continue;
    // The variant request is known by its path, as its ids are not known beforehand. If several
    // match, the last body counts.
    if (r.path.find("/variants/") != std::string::npos) variantBody = Json::parse(r.body);
    if (r.path == "/api/v1/app/inventory/adjust") stockBody = Json::parse(r.body);
  }
  EXPECT_EQ(variantBody.value("sku", ""), "TEE-NEW");
  ASSERT_TRUE(variantBody.contains("costPrice"));
  const Json& cost = variantBody["costPrice"];
  // The cost may be sent as a JSON string or number, so both are turned into text and compared as
  // decimals: "400" and "400.00" are equal here.
  EXPECT_EQ(Decimal::parse(cost.is_string() ? cost.get<std::string>() : cost.dump()), Decimal(400));
  EXPECT_EQ(stockBody.value("quantity", 0), 5);

  api::AddProductOptionDto option;
  option.name = QStringLiteral("Size");
  option.values = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")};
  // The option is added through the API and not the editor, because this part checks how the demo
  // service carries the saved values over.
  const api::ProductDto product = test::run(rig.rig.container->read(apiProvider)->appProductsAddOption(id, option));
  // One option with three values makes three combinations. An assertion, since the lines below
  // index the first variant.
  ASSERT_EQ(product.variants.size(), 3u);
  EXPECT_EQ(product.variants[0].sku, QStringLiteral("TEE-NEW"));
  EXPECT_EQ(product.variants[0].availableQuantity.value_or(api::JsonNumber()).toInt64(), 5);
  for (const api::VariantDto& v : product.variants) {
    SCOPED_TRACE(v.sku.toStdString());
    ASSERT_TRUE(v.costPrice.has_value());
    EXPECT_EQ(Decimal::parse(*v.costPrice).value_or(Decimal(0)), Decimal(400));
  }
  delete screen;
}

TEST(ProductEditorScreen, UnsavedEditsReachTheExitGuardAndCtrlSSaves) {
  // Declared before the window, so the window and the screen inside it are destroyed first, while
  // the container they were given still exists.
  EditorScreenRig rig;
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1366, 900);
  window.show();
  ProductEditorScreen* screen = rig.open(&window, QString::fromStdString(rig.simpleId));
  ProductEditorForm* form = screen->form();
  // Read from the same container as the page's, so this is the object in which the page marks its
  // edits.
  const std::shared_ptr<UnsavedEdits> edits = rig.rig.container->read(unsavedEditsProvider);
  EXPECT_FALSE(edits->any());
  QLineEdit* name = form->row(ef::name)->input();
  name->setFocus();
  // Without a modifier this types a lowercase x, the letter the title is expected to end with
  // after the save.
  QTest::keyClick(name, Qt::Key_X);
  EXPECT_TRUE(edits->any());
  EXPECT_EQ(form->frame()->view().meta, u"Unsaved changes");
  // Bengali digits typed in the price arrive as ASCII ones.
  QLineEdit* price = form->row(ef::price)->input();
  // With the old price selected, the first digit replaces it and the other two are added to it.
  price->selectAll();
  for (const QString& digit : {QString::fromUtf8("৫"), QString::fromUtf8("০"), QString::fromUtf8("০")}) {
    // Qt has no key codes for Bengali digits. The field takes the character from the event's text,
    // so the key can stay unknown.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, digit);
    QApplication::sendEvent(price, &press);
  }
  EXPECT_EQ(price->text(), u"500");

  const std::string path = "/api/v1/app/products/" + rig.simpleId;
  QTest::keySequence(name, QKeySequence::Save);
  QTest::keySequence(name, QKeySequence::Save);
  // A failed save would also end saving() but leave the edits unsaved, so waiting for both means
  // waiting for success.
  ASSERT_TRUE(spinUntil([&] { return !form->editor()->saving() && !form->editor()->unsaved(); }));
  int updates = 0;
  // Each comparison adds 0 or 1. The path must match in full, so a request to a longer path below
  // the product is not counted.
  for (const FakeRequest& r : rig.rig.service.requests()) updates += r.method == "POST" && r.path == path;
  EXPECT_EQ(updates, 1) << "a second Ctrl+S while the save runs sends nothing";
  EXPECT_FALSE(edits->any());
  // The re-read product shows its new name in the title.
  ASSERT_TRUE(spinUntil([&] { return form->frame()->view().title.endsWith(u'x'); }));
}

TEST(ProductEditorScreen, VariantRowsAreEditedInPlace) {
  EditorScreenRig rig;
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1366, 900);
  window.show();
  ProductEditorScreen* screen = rig.open(&window, QString::fromStdString(rig.variantsId));
  VariantsPanel* panel = screen->form()->variantsPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->variantsCard()->isVisible());
  EXPECT_FALSE(screen->form()->stockSection()->isVisible());
  VariantsTableModel* rows = panel->tableModel();
  // Rows 0 and 1 are both edited below.
  ASSERT_GT(rows->rowCount(), 1);
  EXPECT_FALSE(panel->saveButton()->isVisible());
  // Writes through the model with the edit role, as a cell editor would, so no editor widget has
  // to be opened.
  rows->setData(rows->index(0, VariantsTableModel::price), QStringLiteral("999"), Qt::EditRole);
  EXPECT_TRUE(panel->saveButton()->isVisible());
  EXPECT_EQ(panel->saveButton()->label(), u"Save 1 change");
  // A second row, so that the label has to count up and change to its plural.
  rows->setData(rows->index(1, VariantsTableModel::price), QStringLiteral("998"), Qt::EditRole);
  EXPECT_EQ(panel->saveButton()->label(), u"Save 2 changes");
  ASSERT_TRUE(spinUntil([&] { return screen->form()->editor()->variantsDirty(); }));
  EXPECT_TRUE(rig.rig.container->read(unsavedEditsProvider)->any());
  panel->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !screen->form()->editor()->variantsDirty(); }));
  // The price was typed as "999" and is awaited as "999.00". The added decimals show that the row
  // no longer holds the typed text but the value read back from the service.
  ASSERT_TRUE(spinUntil([&] {
    return rows->data(rows->index(0, VariantsTableModel::price), Qt::EditRole).toString() == u"999.00";
  })) << "the row is rebuilt from the re-read product";
}

TEST(ProductEditorScreenshot, TheEditorInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  EditorScreenRig rig;
  // The body runs once for each look over one shared rig. Whatever a turn changes in the service
  // or leaves in the window would show in the next turn's pictures, hence the deletes and the
  // scripting at the end.
  test::inEachLook(QSize(1366, 900), [&](QWidget& window, const QString& tag) {
    ProductDraft draft;
    draft.name = QStringLiteral("Linen panjabi");
    draft.basePrice = api::DecimalNumber("1450");
    draft.shortDescription = QStringLiteral("Breathable linen for warm days");
    draft.description = QStringLiteral("<p>Soft linen.</p><p>Machine wash cold.</p>");
    draft.warnings = {QStringLiteral("The page's price was in another currency.")};
    // Put in before the page opens, and again in each look, so that every picture of the new page
    // starts from the same draft.
    rig.rig.container->read(productDraftSlotProvider)->put(draft);
    ProductEditorScreen* fresh = rig.open(&window, std::nullopt);
    test::saveScreenshot(window, QStringLiteral("product_editor_new_") + tag);
    delete fresh;

    ProductEditorScreen* stored = rig.open(&window, QString::fromStdString(rig.simpleId));
    // Tall enough for every section.
    stored->resize(1366, 1300);
    // Takes the screen and not the window: at 1300 pixels it is taller than the 900 of the window,
    // which would cut it off.
    test::saveScreenshot(*stored, QStringLiteral("product_editor_stored_") + tag);
    delete stored;

    ProductEditorScreen* variants = rig.open(&window, QString::fromStdString(rig.variantsId));
    VariantsTableModel* rows = variants->form()->variantsPanel()->tableModel();
    rows->setData(rows->index(0, VariantsTableModel::compareAt), QStringLiteral("1"), Qt::EditRole);
    variants->form()->variantsPanel()->saveButton()->click();
    variants->resize(1366, 1500);
    test::saveScreenshot(*variants, QStringLiteral("product_editor_variants_") + tag);
    delete variants;

    // A creation whose opening stock is refused: the problem shows and the form stays.
    rig.rig.service.on(
        "POST", "/api/v1/app/inventory/adjust",
        FakeAnswer::json({{"statusCode", 422}, {"message", "The shop has no stock location yet."}}, 422));
    ProductEditorScreen* failing = rig.open(&window, std::nullopt);
    ProductEditorForm* form = failing->form();
    form->editor()->form().setText(ef::name, QStringLiteral("Cotton gamcha"));
    form->editor()->form().setText(ef::price, QStringLiteral("250"));
    form->editor()->form().setText(ef::openingStock, QStringLiteral("12"));
    form->saveButton()->click();
    // The product itself is created and only the stock step is refused, so the id is set even
    // though the save as a whole fails.
    EXPECT_TRUE(spinUntil([&] { return form->editor()->createdId().has_value() && !form->editor()->saving(); }));
    EXPECT_NE(SnackBar::current(form), nullptr);
    EXPECT_TRUE(form->bannerBox(1)->isVisible());
    test::saveScreenshot(window, QStringLiteral("product_editor_failed_step_") + tag);
    // Taken away before the page goes, so that it cannot appear in a later picture. The check is
    // needed because the expectation above does not stop the run when there is no bar.
    if (SnackBar* bar = SnackBar::current(form)) bar->dismiss();
    delete failing;
    // Puts the demo's answers back over the 422, or the next look would start with stock changes
    // still refused.
    demo::scriptProductEditor(rig.rig.service, rig.shop);
  });
}

}  // namespace
}  // namespace ivrelt
