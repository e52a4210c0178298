// The quotations list, a quotation, the save dialog, the picker and the item editor of a busy
// counter in both languages and themes, kept under the build tree for a person to look at.
// Asserted: no label runs past the right edge of what it is in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>

#include <string>
#include <vector>

#include "core/ui/row_list.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/quotations/public/quotation_picker.h"
#include "features/quotations/public/save_quotation_dialog.h"
#include "features/quotations/ui/edit_items_dialog.h"
#include "features/quotations/ui/quotation_screen.h"
#include "features/quotations/ui/quotations_screen.h"
#include "quotation_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// One quotation for each status, with a long trader's name to strain the width of the customer
// column. The service handler below picks entries 0 and 1 by index as the open and the expired
// one, so those two must keep their places.
Json busyQuotations() {
  return Json::array(
      {test::quotationJson({{"customerName", "Nasrin Akter"}, {"phone", "01711-223344"}, {"grandTotal", "18600.00"}}),
       test::quotationJson({{"id", "q-2"},
                            {"number", "Q-1000"},
                            {"status", "EXPIRED"},
                            {"customerName", "Md. Abdullah Al Mamun Traders and Sons"},
                            {"validUntil", "2026-12-10T18:00:00.000Z"}}),
       test::quotationJson({{"id", "q-3"}, {"number", "Q-0999"}, {"status", "CONVERTED"}, {"orderNumber", "R-2001"}}),
       test::quotationJson({{"id", "q-4"}, {"number", "Q-0998"}, {"status", "CANCELLED"}})});
}

// The amounts agree with each other, so the picture reads like a real quotation: 13500 + 2 x 2750
// = 19000, less 400 discount, plus 120 tax, gives 18720. Change one and the others have to follow.
Json busyQuotation() {
  return test::quotationJson(
      {{"customerName", "Nasrin Akter"},
       {"phone", "01711-223344"},
       {"note", "Delivery on Friday, gift wrapped"},
       {"subtotal", "19000.00"},
       {"discountTotal", "400.00"},
       {"taxTotal", "120.00"},
       {"grandTotal", "18720.00"},
       {"lines", Json::array({test::quotationLineJson("v-1", "Jamdani saree, red and gold", 1, "13500.00",
                                                      {{"variantLabel", "Red"}, {"total", "13500.00"}}),
                              test::quotationLineJson("v-2", "Cotton panjabi (L)", 2, "2750.00",
                                                      {{"note", "Hem shortened"}, {"total", "5500.00"}})})}});
}

// Compares each label's right edge, in the page's coordinates, with the page's width. One pixel
// over is allowed: on a page 1366 wide an edge at 1367 passes and one at 1368 is reported. Only
// the label's box is measured, so text clipped inside its own label is not found. Returning the
// texts makes a failed comparison name the labels.
std::vector<std::string> cutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    // Hidden and empty labels draw no text, so where they lie does not matter.
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    // mapTo needs the page to be an ancestor of the label, which holds because findChildren
    // returns only descendants.
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

// Handling one round of events can post new layout requests, so a single drain might leave sizes
// half worked out. Grabs and width checks come after this.
void settleQuotationLayouts() {
  for (int turn = 0; turn < 5; ++turn) test::drainEvents();
}

TEST(QuotationScreenshot, TheScreensAndDialogsInBothLanguagesAndThemes) {
  // The fonts come first because the width of every label depends on them.
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath also succeeds when the folder already exists, so a repeated run writes over the earlier
  // pictures.
  ASSERT_TRUE(QDir().mkpath(dir));
  test::QuotationRig q;
  // The list asks without either of these statuses and gets all four rows. A request for OPEN or
  // EXPIRED gets one row each, which is where the picker's two rows come from.
  q.rig.service.on("GET", test::kQuotationsPath, [](const test::FakeRequest& request) {
    if (request.query.find("status=OPEN") != std::string::npos) {
      return FakeAnswer::json(test::quotationPageJson(Json::array({busyQuotations()[0]}), 1));
    }
    if (request.query.find("status=EXPIRED") != std::string::npos) {
      return FakeAnswer::json(test::quotationPageJson(Json::array({busyQuotations()[1]}), 1));
    }
    return FakeAnswer::json(test::quotationPageJson(busyQuotations(), 4));
  });
  q.rig.service.on("GET", "/api/v1/app/pos/quotations/q-1", FakeAnswer::json(busyQuotation()));
  q.rig.service.on(
      "GET", "/api/v1/app/pos/products",
      FakeAnswer::json(Json::array({test::itemOf(QStringLiteral("v-7"), QStringLiteral("1200.00")).toJson(),
                                    test::itemOf(QStringLiteral("v-8"), QStringLiteral("850.00")).toJson()})));
  // Added once, before the loops: the rig outlives them, so the save dialog finds the item in all
  // four rounds.
  q.tillController().add(test::itemOf(QStringLiteral("v-1"), QStringLiteral("1500.00")));

  // Two languages by two themes make four rounds of five pictures each. The tag, such as en_light
  // or bn_dark, keeps the file names apart and names the round in a failure.
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme belongs to the whole application and is applied before the round's widgets are
      // built, so they are laid out in it from the start.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      QWidget window;
      // The window owns the scope and deletes it at the end of the round. It has to exist before
      // the screens, which take their words from it.
      new PosStringsScope(&window, strings);
      window.resize(1366, 800);
      auto* list = new QuotationsScreen(q.container(), {}, &window);
      list->resize(window.size());
      window.show();
      ASSERT_TRUE(spinUntil([&] { return list->rows()->rowCount() == 4; }));
      settleQuotationLayouts();
      EXPECT_TRUE(window.grab().toImage().save(dir + QStringLiteral("/quotations_list_%1.png").arg(tag)));
      EXPECT_EQ(cutOff(*list), std::vector<std::string>{});
      // The list goes before the detail is built, because both fill the same window and the next
      // picture is again taken of the whole window.
      delete list;

      auto* detail = new QuotationScreen(q.container(), QStringLiteral("q-1"), {}, &window);
      detail->resize(window.size());
      detail->show();
      ASSERT_TRUE(spinUntil([&] { return detail->actions().has_value(); }));
      settleQuotationLayouts();
      EXPECT_TRUE(window.grab().toImage().save(dir + QStringLiteral("/quotation_detail_%1.png").arg(tag)));
      EXPECT_EQ(cutOff(*detail), std::vector<std::string>{});

      auto* editor = new EditItemsDialog(&window, q.container(), test::quotation(busyQuotation()), nullptr,
                                         std::make_shared<std::optional<api::QuotationDto>>());
      editor->show();
      editor->productField()->setText(QStringLiteral("saree"));
      // Ends the search's pause by hand. The editor then asks for products and gets the two
      // registered above.
      q.clock->fire(std::chrono::milliseconds(250));
      ASSERT_TRUE(spinUntil([&] { return editor->results().size() == 2; }));
      settleQuotationLayouts();
      // The dialog is grabbed by itself, and its labels are measured against its own width, not
      // the window's.
      EXPECT_TRUE(editor->grab().toImage().save(dir + QStringLiteral("/quotation_editor_%1.png").arg(tag)));
      EXPECT_EQ(cutOff(*editor), std::vector<std::string>{});
      delete editor;
      delete detail;

      auto* save = new SaveQuotationDialog(&window, q.container(), nullptr,
                                           std::make_shared<std::optional<api::QuotationDto>>());
      save->show();
      settleQuotationLayouts();
      EXPECT_TRUE(save->grab().toImage().save(dir + QStringLiteral("/quotation_save_%1.png").arg(tag)));
      EXPECT_EQ(cutOff(*save), std::vector<std::string>{});
      delete save;

      auto* picker =
          new QuotationPicker(&window, q.container(), nullptr, std::make_shared<std::optional<api::QuotationDto>>());
      picker->show();
      // One open and one expired quotation make two, so the picture waits until both answers are
      // in.
      ASSERT_TRUE(spinUntil([&] { return picker->rows()->count() == 2; }));
      settleQuotationLayouts();
      EXPECT_TRUE(picker->grab().toImage().save(dir + QStringLiteral("/quotation_picker_%1.png").arg(tag)));
      EXPECT_EQ(cutOff(*picker), std::vector<std::string>{});
      delete picker;
    }
  }
  // Puts back the light theme without Bangla, since the application keeps the last one set and
  // later tests in the same run would inherit the dark one.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
