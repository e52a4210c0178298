// Corner Store's discounts page, the editor (new with its errors, a discount on products, one on
// categories) and the product picker, in both languages and themes, kept under the build tree
// for a person to look at. Asserted: no label of the page runs past its right edge.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>

#include "core/async/async.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_discounts.h"
#include "discounts_rig.h"
#include "features/discounts/ui/discount_dialog.h"
#include "features/discounts/ui/discount_pickers.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Collects the texts of labels that stick out on the right, so a failed comparison prints the
// words that do not fit. Hidden and empty labels are passed over because nobody sees them cut off.
std::vector<std::string> discountsCutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    // The label may sit several widgets deep, so its right edge is mapped into the page's own
    // coordinates before comparing.
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    // One pixel is allowed: on a page 1000 wide an edge at 1001 passes and one at 1002 is
    // reported.
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

// Takes the discount from the list page the screen currently shows. An id that is not on that page
// gives nullopt, which editorOf would open as a new discount, so the ids used below must be on the
// first page.
std::optional<api::DiscountDto> storedDiscount(test::DiscountsRig& r, const QString& id) {
  const auto* page = r.rig.container->read(discountsProvider(r.screen->key())).valueOrPrevious();
  if (page == nullptr || !page->data) return std::nullopt;
  for (const api::DiscountDto& d : *page->data) {
    if (d.id == id) return d;
  }
  return std::nullopt;
}

// Starts the editor without waiting for it to finish, since the test has to work with the dialog
// while it is open. Without a discount it opens blank. The result may be null, so callers check it
// first.
DiscountDialog* editorOf(test::DiscountsRig& r, std::optional<api::DiscountDto> editing) {
  runDetached(r.screen->open(std::move(editing)));
  return r.waitFor<DiscountDialog>();
}

// Four passes, two languages by two themes, each with a rig of its own and pictures named after
// the pass.
TEST(DiscountsScreenshot, ThePageTheEditorAndThePicker) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // Applied before the rig builds its window, so the widgets are laid out with this theme from
      // the start. The language counts too, as the theme is built differently for Bangla.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      // Gives names such as en_light and bn_dark, which keep the pictures of one pass from
      // overwriting those of another.
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      test::DiscountsRig r({"discounts.read", "discounts.manage"}, locale);
      demo::scriptDiscounts(r.rig.service, QDateTime::currentMSecsSinceEpoch());
      r.rig.service.on("GET", "/api/v1/app/products", [](const test::FakeRequest&) {
        Json rows = Json::array({test::productRowJson("demo-prod-001", "Miniket rice 5 kg"),
                                 test::productRowJson("demo-prod-002", "মসুর ডাল ১ কেজি"),
                                 test::productRowJson("demo-prod-003", "Chanachur 200 g", "DRAFT"),
                                 test::productRowJson("demo-prod-004", "Green tea 100 bags")});
        return FakeAnswer::json(test::productPageJson(rows));
      });
      // Two parents with two children each make six rows in the category picker, the number waited
      // for further down.
      r.rig.service.on("GET", "/api/v1/app/categories",
                       FakeAnswer::json(Json::array(
                           {test::categoryJson("cat-beverages", "পানীয়",
                                               Json::array({test::categoryJson("cat-tea", "Tea"),
                                                            test::categoryJson("cat-drinks", "জুস ও কোমল পানীয়")})),
                            test::categoryJson("cat-groceries", "Groceries",
                                               Json::array({test::categoryJson("cat-snacks", "Snacks"),
                                                            test::categoryJson("cat-oil", "Cooking oil")}))})));
      DiscountsScreen& screen = r.open();
      ASSERT_EQ(screen.rows()->rowCount(), 20);
      test::saveScreenshot(r.window, QStringLiteral("discounts_list_") + tag);
      // Checked for the list page only; the dialogs below are photographed but not measured.
      EXPECT_EQ(discountsCutOff(screen), std::vector<std::string>{});

      DiscountDialog* fresh = editorOf(r, std::nullopt);
      ASSERT_NE(fresh, nullptr);
      // Sending the blank form is what brings up its errors, so the picture shows them beside the
      // fields.
      fresh->tail()->actionButton()->click();
      ASSERT_TRUE(spinUntil([&] { return !fresh->errors().empty(); }));
      test::saveScreenshot(*fresh, QStringLiteral("discounts_new_errors_") + tag);
      fresh->reject();
      // Lets the closed dialog finish before the next one is awaited, since waitFor looks by type
      // and both are DiscountDialogs.
      test::drainEvents();

      DiscountDialog* products = editorOf(r, storedDiscount(r, QStringLiteral("dsc-6")));
      ASSERT_NE(products, nullptr);
      // The names of the chosen products arrive after the dialog has opened; a picture taken
      // earlier could lack them.
      ASSERT_TRUE(spinUntil([&] { return products->knownNames().size() >= 3; }));
      test::saveScreenshot(*products, QStringLiteral("discounts_edit_products_") + tag);
      runDetached(products->pickProducts());
      ProductPickerDialog* picker = r.waitFor<ProductPickerDialog>();
      ASSERT_NE(picker, nullptr);
      ASSERT_TRUE(spinUntil([&] { return picker->rows()->rowCount() == 4; }));
      test::saveScreenshot(*picker, QStringLiteral("discounts_picker_") + tag);
      // Closed from the inside out: the picker was opened by the editor, so it goes first.
      picker->reject();
      test::drainEvents();
      products->reject();
      test::drainEvents();

      DiscountDialog* categories = editorOf(r, storedDiscount(r, QStringLiteral("dsc-5")));
      ASSERT_NE(categories, nullptr);
      ASSERT_TRUE(spinUntil([&] { return categories->categoryPicker()->rows()->rowCount() == 6; }));
      // The category picker can lie below the visible part of the form, so it is scrolled into the
      // picture.
      categories->findChild<QScrollArea*>(QStringLiteral("discountScroll"))
          ->ensureWidgetVisible(categories->categoryPicker());
      test::saveScreenshot(*categories, QStringLiteral("discounts_edit_categories_") + tag);
      categories->reject();
      test::drainEvents();
    }
  }
  // The theme outlives the test, so the light one without Bangla is put back for whatever runs
  // next in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
