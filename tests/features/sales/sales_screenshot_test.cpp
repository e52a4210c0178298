// The sales list, a sale's detail and its return sheet of a busy counter, and the list and the
// detail while they load and after their load failed, in both languages and themes, kept under
// the build tree for a person to look at. Asserted: no label runs past the right edge of its
// screen; a failure's retry stands whole inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <vector>

#include "core/list/shop_floor_providers.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/sales/model/sales_providers.h"
#include "features/sales/ui/return_sheet.h"
#include "features/sales/ui/sale_screen.h"
#include "features/sales/ui/sales_screen.h"
#include "sales_fixtures.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Feeds canned JSON through a fake service into the real sales screens and saves what they draw.
// busyPage() and busySale() build the answers, startCounter() signs the rig in with a fixed day,
// and inEachLook() calls the test body with a window and a tag for the file name. In that body a
// screen is built as a child of the window, filling() sizes and shows it, spinUntil() waits for
// its data or state, and snap() settles the layout and writes the picture. cutOff() and
// retryInside() then measure the widgets as laid out, so they have to come after snap(). Each
// screen is deleted before the next one is built in the same window.
Json busyPage() {
  const auto person = [](const char* name) { return Json{{"id", "u"}, {"name", name}}; };
  Json data = Json::array(
      {test::saleListItemJson(
           "s-1", {{"orderNumber", "R-10421"},
                   {"customerName", "Nasrin Akter"},
                   {"phone", "01711-223344"},
                   {"cashier", person("Rahim")},
                   {"registerName", "Front till"},
                   {"tenders", Json::array({test::tenderJson("CASH", "600"), test::tenderJson("BKASH", "400"),
                                            test::tenderJson("CASH", "0")})}}),
       test::saleListItemJson("s-2", {{"orderNumber", "R-10420"},
                                      {"totalRefunded", "200.00"},
                                      {"cashier", person("Karim")},
                                      {"registerName", "Back till"},
                                      {"placedAt", "2026-12-15T06:12:00.000Z"}}),
       test::saleListItemJson("s-3", {{"orderNumber", "R-10419"},
                                      {"paymentStatus", "UNPAID"},
                                      {"grandTotal", "12500.00"},
                                      {"customerName", "Md. Abdullah Al Mamun Traders and Sons"},
                                      {"tenders", Json::array({test::tenderJson("DUE", "12500.00")})},
                                      {"cashier", person("Rahim")},
                                      {"registerName", "Front till"},
                                      {"placedAt", "2026-12-15T05:40:00.000Z"}}),
       test::saleListItemJson("s-4", {{"orderNumber", "R-10418"},
                                      {"status", "REFUNDED"},
                                      {"totalRefunded", "1000.00"},
                                      {"tenders", Json::array({test::tenderJson("CARD", "1000.00")})},
                                      {"placedAt", "2026-12-15T04:02:00.000Z"}})});
  // The figures agree with each other: 58000 sales less 1200 returned is the 56800 net, and 1200
  // is the 200 of R-10420 plus the 1000 of R-10418. The total of 37 is larger than the four rows
  // sent, so a wait for this page counts four rows, not 37.
  return test::salePageJson(data,
                            test::summaryJson(37, {{"collected", "41250.00"},
                                                   {"due", "12500.00"},
                                                   {"sales", "58000.00"},
                                                   {"returned", "1200.00"},
                                                   {"net", "56800.00"}}),
                            37);
}

// The amounts add up, so change them together. The items' 13500, 2700 and 2400 make the 18600
// grand total, and with the 400 discount the 19000 subtotal; the tenders' 10000 and 8600 make
// 18600 as well. The refund of 900 is one third of the 2700 on i-2, whose quantity is 3.
Json busySale() {
  return test::saleJson(
      {{"orderNumber", "R-10421"},
       {"customerId", "c-1"},
       {"customerName", "Nasrin Akter"},
       {"phone", "01711-223344"},
       {"customerDueBalance", "1500.00"},
       {"cashier", {{"id", "u"}, {"name", "Rahim"}}},
       {"registerName", "Front till"},
       {"sessionId", "sess-1"},
       {"note", "Wrapped as a gift"},
       {"grandTotal", "18600.00"},
       {"subtotal", "19000.00"},
       {"discountTotal", "400.00"},
       {"totalPaid", "18600.00"},
       {"totalRefunded", "900.00"},
       {"tenders", Json::array({test::tenderJson("CASH", "10000.00", "400.00"),
                                test::tenderJson("BKASH", "8600.00", "0", "8J4K2L")})},
       {"items", Json::array({test::saleItemJson("i-1", "Jamdani saree, red and gold", "13500.00", 1, 0, Json::array(),
                                                 {{"variantLabel", "Red"}, {"discountTotal", "400.00"}}),
                              test::saleItemJson("i-2", "Cotton panjabi (L)", "2700.00", 3, 1, Json::array(),
                                                 {{"note", "Hem shortened"}}),
                              test::saleItemJson("i-3", "Smart phone 128 GB", "2400.00", 2, 0,
                                                 Json::array({test::serialJson("356789012345671", "SOLD"),
                                                              test::serialJson("356789012345689", "SOLD")}))})},
       {"refunds", Json::array({Json{{"id", "rf-1"},
                                     {"amount", "900.00"},
                                     {"paidBack", "900.00"},
                                     {"createdAt", "2026-12-15T09:30:00.000Z"},
                                     {"reason", "Wrong size"}}})}});
}

// Returns the texts of the offending labels rather than a bool, so that a failed comparison with
// an empty list prints which ones ran over. It measures each label's box, not the text drawn
// inside it.
std::vector<std::string> cutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    // A label on a hidden part may never have been laid out, so its position means nothing.
    // isVisibleTo() asks about visibility relative to the page and works even if the page's own
    // window is not shown.
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    // Labels sit at different depths, so the right edge is mapped into the page's coordinates
    // before it is compared.
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    // One pixel of slack: on a page 1366 wide an edge at 1367 passes and one at 1368 is reported.
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

// Drains the events several times because handling one layout request can post another, for
// instance when a wrapped label changes its height and its parent has to lay out again.
void settleLayouts() {
  for (int turn = 0; turn < 5; ++turn) test::drainEvents();
}

// Signed in at a counter on 15 Dec 2026.
void startCounter(test::SessionRig& rig, const PosContext& context) {
  // The context and the day are overrides handed over at sign-in, so this has to run before a
  // screen is built from the rig's container.
  rig.startSignedIn(
      {"s-1"}, {test::fixedPosContext(context), overrideWith(shopTodayProvider, [](Ref&) -> std::function<QDate()> {
                  // The provider yields a function that gives the day, not the day itself, hence
                  // the lambda inside a lambda. A fixed day keeps the pictures from changing with
                  // the date of the run, and it is the day of the placedAt times written out in
                  // busyPage().
                  return [] { return QDate(2026, 12, 15); };
                })});
}

// The screen over the whole window.
template <class Screen>
Screen* filling(Screen* screen) {
  // Needs a screen with a parent, as the size is read from it. The pointer comes back with its own
  // type, so the caller can go on to call the screen's methods.
  screen->resize(screen->parentWidget()->size());
  // Qt does not show a child added to a parent that is already visible, so the screen is shown
  // explicitly.
  screen->show();
  return screen;
}

// The widget as it stands once laid out, saved as screenshots/<name>.png.
void snap(QWidget& widget, const QString& name) {
  // Without this the picture could catch the widget halfway through its layout.
  settleLayouts();
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // A failed ASSERT leaves snap() alone; the test that called it carries on. mkpath() also
  // succeeds when the directory is already there.
  ASSERT_TRUE(QDir().mkpath(dir));
  // An existing picture of the same name is overwritten, so names have to differ by screen, state
  // and tag.
  EXPECT_TRUE(widget.grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The part shown is the spinner's page or the failure.
bool showsState(const QWidget* part, bool loading) {
  // A null part counts as not there yet, which keeps spinUntil() polling instead of crashing.
  if (part == nullptr) return false;
  // The spinner's page is known by its object name and the failure by its type, so renaming the
  // object "pageLoading" makes the loading wait time out.
  return loading ? part->objectName() == u"pageLoading" : qobject_cast<const ErrorState*>(part) != nullptr;
}

// The failure's retry lies whole inside the screen.
bool retryInside(const QWidget& screen) {
  // Searches the whole subtree of the screen, at whatever depth the failure has placed its button.
  const auto* retry = screen.findChild<QPushButton*>(QStringLiteral("errorRetry"));
  // A missing or hidden button counts as a failure, so the check cannot pass merely because there
  // is nothing to measure.
  if (retry == nullptr || !retry->isVisibleTo(&screen)) return false;
  // The whole rectangle has to fit. On a screen 1366 wide a button of 100 may start at x = 1266,
  // where its last pixel is 1365; at 1267 it is refused.
  const QRect placed(retry->mapTo(&screen, QPoint(0, 0)), retry->size());
  return screen.rect().contains(placed);
}

TEST(SalesScreenshot, TheListADetailAndItsReturnSheetInBothLanguagesAndThemes) {
  // Comes before any widget is built, since label widths and line breaks depend on the fonts in
  // use.
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  // The list path and the path ending in o-1 are scripted apart; o-1 is the id the detail screen
  // is opened with below.
  rig.service.on("GET", "/api/v1/app/pos/sales", FakeAnswer::json(busyPage()));
  rig.service.on("GET", "/api/v1/app/pos/sales/o-1", FakeAnswer::json(busySale()));
  rig.service.on(
      "GET", "/api/v1/app/pos/reports/sales",
      FakeAnswer::json(test::salesReportJson("56800", 37, {{"grossProfit", "14250.40"}, {"marginPercent", 25.1}})));
  // pos.refund is granted here and not in the loading test, as this is the test that opens a
  // return sheet.
  PosContext context = test::counterContext(
      {QStringLiteral("shop.manage"), QStringLiteral("pos.sell"), QStringLiteral("pos.refund")},
      {test::counterRegister("r-1", "Front till", true), test::counterRegister("r-2", "Back till", true)});
  startCounter(rig, context);

  test::inEachLook(QSize(1366, 800), [&](QWidget& window, const QString& tag) {
    auto* list = filling(new SalesScreen(*rig.container, {}, &window));
    // Waits for the rows and the cards both, since a full table says nothing about the cards. The
    // size is compared before cards()[5] is read, so the index is never out of range, and an em
    // dash in the sixth card means its figure has not arrived.
    ASSERT_TRUE(spinUntil([&] {
      return list->rows()->rowCount() == 4 && list->cards().size() == 6 && list->cards()[5].value != u"\u2014";
    }));
    snap(window, QStringLiteral("sales_list_") + tag);
    EXPECT_EQ(cutOff(*list), std::vector<std::string>{}) << tag.toStdString();
    // The list is a child of the window and would otherwise still be in it when the detail is
    // pictured.
    delete list;

    auto* detail = filling(new SaleScreen(*rig.container, QStringLiteral("o-1"), {}, &window));
    // The actions have a value once the sale is there; the return below is opened only after that.
    ASSERT_TRUE(spinUntil([&] { return detail->actions().has_value(); }));
    snap(window, QStringLiteral("sale_detail_") + tag);
    EXPECT_EQ(cutOff(*detail), std::vector<std::string>{}) << tag.toStdString();

    detail->openReturn();
    ReturnSheet* sheet = detail->openSheet();
    ASSERT_NE(sheet, nullptr);
    // Fills the sheet in so that the picture shows it in use. i-3 is the item with two serials, so
    // a second chip is picked there; i-2 has no serials and is raised with its more button.
    sheet->chips(QStringLiteral("i-3")).at(1)->click();
    sheet->moreButton(QStringLiteral("i-2"))->click();
    sheet->reasonField()->setText(QStringLiteral("Wrong size"));
    // The sheet is pictured by itself and not as part of the window, so it gets a size of its own.
    sheet->resize(540, 760);
    snap(*sheet, QStringLiteral("return_sheet_") + tag);
    // The sheet is dismissed while the screen that opened it still exists.
    sheet->reject();
    delete detail;
  });
}

// The same two screens while they load and after their load failed: the screen's own spinner or
// failure, not a blank page.
TEST(SalesScreenshot, TheListAndADetailLoadingAndFailedInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const PosContext context = test::counterContext({QStringLiteral("shop.manage"), QStringLiteral("pos.sell")},
                                                  {test::counterRegister("r-1", "Front till", true)});
  // The rig is built inside the loop, so the failed pass starts from a new session and not from
  // requests left hanging by the loading pass.
  for (const bool loading : {true, false}) {
    const QString state = loading ? QStringLiteral("loading") : QStringLiteral("failed");
    SCOPED_TRACE(state.toStdString());
    test::SessionRig rig;
    // A hanging answer keeps the spinner up for as long as the picture takes; the 500 brings up
    // the failure.
    const FakeAnswer answer =
        loading ? FakeAnswer::hanging() : FakeAnswer::json(Json{{"message", "Database is having a moment"}}, 500);
    // All three paths get the same answer, so neither screen can fill one part while another is
    // still loading or has failed.
    for (const char* path : {"/api/v1/app/pos/sales", "/api/v1/app/pos/sales/o-1", "/api/v1/app/pos/reports/sales"}) {
      rig.service.on("GET", path, answer);
    }
    startCounter(rig, context);
    test::inEachLook(QSize(1366, 800), [&](QWidget& window, const QString& tag) {
      auto* list = filling(new SalesScreen(*rig.container, {}, &window));
      ASSERT_TRUE(spinUntil([&] { return showsState(list->shownPart(), loading); }));
      snap(window, QStringLiteral("sales_list_%1_%2").arg(state, tag));
      // The spinner has no retry to measure, so the check applies to the failed pass alone.
      EXPECT_TRUE(loading || retryInside(*list));
      delete list;

      auto* detail = filling(new SaleScreen(*rig.container, QStringLiteral("o-1"), {}, &window));
      ASSERT_TRUE(spinUntil([&] { return showsState(detail->shownPart(), loading); }));
      snap(window, QStringLiteral("sale_detail_%1_%2").arg(state, tag));
      EXPECT_TRUE(loading || retryInside(*detail));
      delete detail;
    });
  }
}

}  // namespace
}  // namespace ivrelt
