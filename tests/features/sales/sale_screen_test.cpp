// One sale's detail against the fake service: the actions a member sees, where its tiles go,
// and a failed load with its retry.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "features/sales/ui/sale_screen.h"
#include "features/till/model/till_controller.h"
#include "sales_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

constexpr char kSalePath[] = "/api/v1/app/pos/sales/o-1";

// Sends a left-button release straight to the widget, without a press before it. `sendEvent`
// delivers at once and does not take ownership, so the event can live on the stack and the effect
// can be checked on the next line.
void tap(QWidget* widget) {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

// Signing in happens in the constructor and the screen is made in `open()`. Between the two a test
// sets the service's answers, so they are in place when the screen loads its sale.
struct DetailRig {
  explicit DetailRig(const PosContext& context) {
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    rig.startSignedIn({"s-1"}, {test::fixedPosContext(context),
                                override(tillSchedulerProvider, std::shared_ptr<Scheduler>(tillClock))});
  }
  SaleScreen& open() {
    // The window is the screen's parent and owns it; `screen` is a plain pointer to it. Routes the
    // screen asks for are collected in `opened` instead of being followed.
    screen = new SaleScreen(
        *rig.container, QStringLiteral("o-1"), [this](const QString& to) { opened.push_back(to); }, &window);
    window.resize(1366, 800);
    // No layout is set on the window here, so the screen is given its size by hand.
    screen->resize(window.size());
    window.show();
    return *screen;
  }
  // Asks whether the widget is hidden anywhere between itself and the screen, so the answer does
  // not depend on the window being on display.
  bool shows(const QWidget* w) const { return w->isVisibleTo(screen); }

  std::shared_ptr<test::FakeScheduler> tillClock = std::make_shared<test::FakeScheduler>();
  test::SessionRig rig;
  // Declared after `rig`, so the window and the screen inside it are destroyed before the
  // container the screen uses.
  QWidget window;
  SaleScreen* screen = nullptr;
  std::vector<QString> opened;
};

TEST(SaleDetailScreen, TheActionsAndTilesOfAReturnedSaleWithADue) {
  // Both rights are held, so a missing button below comes from the state of the sale and not from
  // permissions.
  DetailRig d(test::counterContext({QStringLiteral("pos.refund"), QStringLiteral("pos.sell")}));
  d.rig.service.on("GET", kSalePath,
                   FakeAnswer::json(test::saleJson({{"status", "RETURNED"},
                                                    {"paymentStatus", "UNPAID"},
                                                    {"totalRefunded", "400.00"},
                                                    {"customerId", "c-1"},
                                                    {"customerName", "Nasrin"},
                                                    {"amountDue", "300.00"},
                                                    {"registerName", "Front"},
                                                    {"sessionId", "sess-4"}})));
  SaleScreen& screen = d.open();
  // `actions()` is empty until the sale has loaded; the buttons mean nothing before that.
  ASSERT_TRUE(spinUntil([&] { return screen.actions().has_value(); }));
  EXPECT_TRUE(d.shows(screen.printButton()));
  EXPECT_TRUE(d.shows(screen.releaseButton()));
  // Hidden although the member may sell: 400.00 has been refunded, and such a sale takes no
  // additions.
  EXPECT_FALSE(d.shows(screen.addButton()));
  EXPECT_TRUE(d.shows(screen.returnButton()));
  // Subtotal, VAT, total, one tender, refunded; no discount line without a discount.
  EXPECT_EQ(screen.moneyLines()->count(), 5);

  ASSERT_TRUE(screen.customerTile()->tappable());
  EXPECT_EQ(screen.customerTile()->subtitle(), QStringLiteral("Nasrin"));
  tap(screen.customerTile());
  tap(screen.counterTile());
  // Looked up by type alone, so this is the first tool button in the screen; the last route below
  // shows that it leads back to the list of sales.
  screen.findChild<QToolButton*>()->click();
  EXPECT_EQ(d.opened, (std::vector<QString>{QStringLiteral("/pos/dues/c-1"), QStringLiteral("/pos/shift/sess-4"),
                                            QStringLiteral("/pos/sales")}));
}

TEST(SaleDetailScreen, AWalkInWithoutRightsOffersOnlyPrintingAndAFailedLoadRetries) {
  DetailRig d(test::counterContext({}));
  // The answers are given in order: the first load gets the 404 and the retry gets the sale.
  d.rig.service.onSequence("GET", kSalePath,
                           {FakeAnswer::json(Json{{"message", "No such sale"}}, 404),
                            FakeAnswer::json(test::saleJson({{"registerName", "Front"}}))});
  SaleScreen& screen = d.open();
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<ErrorState*>(screen.shownPart()) != nullptr; }));
  // After a failed load there is no set of actions at all, which differs from a loaded sale that
  // offers few.
  EXPECT_FALSE(screen.actions().has_value());
  // Searched inside the error part, so that none of the screen's other buttons can be clicked by
  // mistake.
  screen.shownPart()->findChild<QPushButton*>()->click();
  ASSERT_TRUE(spinUntil([&] { return screen.actions().has_value(); }));
  EXPECT_EQ(d.rig.requestsTo(kSalePath), 2u);
  EXPECT_TRUE(d.shows(screen.printButton()));
  EXPECT_FALSE(d.shows(screen.releaseButton()));
  EXPECT_FALSE(d.shows(screen.addButton()));
  EXPECT_FALSE(d.shows(screen.returnButton()));
  EXPECT_EQ(screen.customerTile()->subtitle(), QStringLiteral("Walk-in"));
  EXPECT_FALSE(screen.customerTile()->tappable());
  // A counter without a shift to go to is not tappable either.
  EXPECT_FALSE(screen.counterTile()->tappable());
  // The tap is delivered before `sendEvent` returns, so the empty list can be checked without
  // waiting.
  tap(screen.customerTile());
  EXPECT_TRUE(d.opened.empty());
}

QString shownMessage(QWidget* over) {
  // There may be no bar yet. An empty string then lets a test poll until a message appears.
  SnackBar* bar = SnackBar::current(over);
  return bar ? bar->content().message : QString();
}

TEST(SaleDetailScreen, TakingTheDueOffAsksFirstAndReloadsTheSale) {
  DetailRig d(test::counterContext({QStringLiteral("pos.refund")}));
  // The same sale is answered every time, so the reload shows in the number of requests and not in
  // changed content.
  d.rig.service.on(
      "GET", kSalePath,
      FakeAnswer::json(test::saleJson({{"status", "CANCELLED"}, {"customerId", "c-1"}, {"amountDue", "300.00"}})));
  d.rig.service.on("POST", "/api/v1/app/pos/sales/o-1/release-due",
                   FakeAnswer::json(Json{{"released", "300.00"}, {"customerDueBalance", "0"}}));
  SaleScreen& screen = d.open();
  ASSERT_TRUE(spinUntil([&] { return screen.actions().has_value(); }));
  ASSERT_TRUE(d.shows(screen.releaseButton()));

  // Cancelled at the question: nothing is sent.
  screen.releaseButton()->click();
  ConfirmDialog* dialog = nullptr;
  // The dialog need not exist when `click()` returns, so the test polls until one is found and
  // visible.
  ASSERT_TRUE(
      spinUntil([&] { return (dialog = d.window.findChild<ConfirmDialog*>()) != nullptr && dialog->isVisible(); }));
  dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
  // The button stays busy while the question is open; the next click has to wait until it is free.
  ASSERT_TRUE(spinUntil([&] { return !screen.releaseButton()->busy(); }));
  EXPECT_EQ(d.rig.requestsTo("/api/v1/app/pos/sales/o-1/release-due"), 0u);

  screen.releaseButton()->click();
  ASSERT_TRUE(spinUntil([&] {
    // Looked up afresh because the first dialog may be gone by now, and the visibility check keeps
    // a closed one from matching.
    dialog = d.window.findChild<ConfirmDialog*>();
    return dialog != nullptr && dialog->isVisible();
  }));
  dialog->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  // The second fetch is the reload after the release. The cancelled round added neither a fetch
  // nor a release, so the counts are 2 and 1.
  ASSERT_TRUE(spinUntil([&] { return d.rig.requestsTo(kSalePath) == 2u; }));
  EXPECT_EQ(d.rig.requestsTo("/api/v1/app/pos/sales/o-1/release-due"), 1u);
  EXPECT_EQ(shownMessage(&screen),
            QStringLiteral("%1 taken off the customer\u2019s due.").arg(money(QStringLiteral("300.00"), u"BDT")));
}

TEST(SaleDetailScreen, AddingItemsStartsAtTheTillOrSaysTheSaleNoLongerQualifies) {
  // The screen judges the day by the real clock, so the sale has to be placed now; the fixture's
  // fixed date would not count as today.
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  // Only the sell right, so the rule about the same shop day applies.
  DetailRig d(test::counterContext({QStringLiteral("pos.sell")}));
  // Shown while the sale qualifies; by the till's own fetch it has been refunded in part.
  d.rig.service.onSequence("GET", kSalePath,
                           {FakeAnswer::json(test::saleJson({{"placedAt", now.toStdString()}})),
                            FakeAnswer::json(test::saleJson({{"placedAt", now.toStdString()}, {"totalRefunded", "5"}})),
                            FakeAnswer::json(test::saleJson({{"placedAt", now.toStdString()}}))});
  SaleScreen& screen = d.open();
  ASSERT_TRUE(spinUntil([&] { return screen.actions().has_value(); }));
  ASSERT_TRUE(d.shows(screen.addButton()));
  // The click fetches the sale again and gets the second answer, with 5 refunded. The button was
  // right when it was drawn, but the fresh sale decides, so the screen explains and goes nowhere.
  screen.addButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !shownMessage(&screen).isEmpty(); }));
  EXPECT_EQ(shownMessage(&screen), QStringLiteral("This sale can no longer take items. Ring them up as a new sale."));
  EXPECT_TRUE(d.opened.empty());

  // This time the fetched sale has no refund, so the till accepts it.
  screen.addButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !d.opened.empty(); }));
  EXPECT_EQ(d.opened, std::vector<QString>{QStringLiteral("/pos/sell")});
  // Opening the sell page is not enough: the till must already hold the sale that the new items go
  // to. Asserted first because the next line dereferences it.
  ASSERT_TRUE(d.rig.container->read(tillProvider).addTo.has_value());
  EXPECT_EQ(d.rig.container->read(tillProvider).addTo->orderNumber, QStringLiteral("R-1001"));
}

}  // namespace
}  // namespace ivrelt
