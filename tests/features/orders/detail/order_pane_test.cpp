// The order detail pane against the fake service: saved copy then fresh with its stale mark, the
// flows with scripted dialogs, the banners, the 899/900 layout, the notes kept across a refresh
// and the serials card's failed load and save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/registry/feature_registry.h"
#include "app/router/routes.h"
#include "core/async/async.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/orders/orders_feature.h"
#include "features/orders/ui/order_cards.h"
#include "features/orders/ui/order_serials_card.h"
#include "features/orders/ui/orders_screen.h"
#include "order_pane_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Keeps only what was posted below the orders path, so parcel syncs under /shipments/ and gateway
// refunds under /payments/ are not counted. The result is a copy, so a test that posts again has
// to call this again.
std::vector<FakeRequest> posts(const test::SessionRig& rig) {
  std::vector<FakeRequest> out;
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.method == "POST" && r.path.starts_with("/api/v1/app/orders/")) out.push_back(r);
  }
  return out;
}

// Looks an entry up by object name, which does not depend on the language shown. The pointer is
// good only until the pane fills its menu again, so fetch it anew after a reload or a theme
// change.
QAction* menuEntry(OrderDetailPane& pane, const QString& name) {
  for (QAction* a : pane.moreMenu()->actions()) {
    if (a->objectName() == name) return a;
  }
  return nullptr;
}

TEST(OrderPane, ShowsTheSavedCopyFirstThenTheFreshOrderAndMarksAFailedRefresh) {
  test::PaneRig p;
  // The copy has to be stored under the shop and order key before the pane opens, and its
  // different number tells it apart from the server's order.
  test::run(p.rig.db->writeJson(QStringLiteral("s-1"), QStringLiteral("order:o-1"),
                                QString::fromStdString(test::orderJson({{"orderNumber", "1042-saved"}}).dump())));
  // The delay leaves time to see the saved copy before the fresh order takes its place.
  p.rig.service.on("GET", test::kOrderPath,
                   FakeAnswer::json(test::orderJson()).withDelay(std::chrono::milliseconds(300)));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return pane.view().has_value(); }));
  EXPECT_EQ(pane.numberLabel()->text(), QStringLiteral("#1042-saved"));
  EXPECT_TRUE(pane.staleMark()->isVisibleTo(&pane));
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  EXPECT_EQ(pane.numberLabel()->text(), QStringLiteral("#1042"));
  EXPECT_FALSE(pane.staleMark()->isVisibleTo(&pane));

  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(Json{{"message", "down"}}, 503));
  pane.refresh();
  // loaded() can still be true from the first load, so the failure is what shows that the 503 has
  // been handled.
  ASSERT_TRUE(spinUntil([&] { return p.loaded() && pane.state().failure != nullptr; }));
  // The copy stays usable, marked as the saved one.
  EXPECT_EQ(pane.numberLabel()->text(), QStringLiteral("#1042"));
  EXPECT_TRUE(pane.staleMark()->isVisibleTo(&pane));
  EXPECT_EQ(pane.staleMark()->toolTip(),
            QStringLiteral("Showing the saved copy — the server could not be reached.").toHtmlEscaped());
}

TEST(OrderPane, WithoutACopyAFailedLoadShowsTheErrorAndItsRetryLoadsAgain) {
  test::PaneRig p;
  // The answers are used in turn: the first load gets the 500 and the retry gets the order.
  p.rig.service.onSequence(
      "GET", test::kOrderPath,
      {FakeAnswer::json(Json{{"message", "Order service is down"}}, 500), FakeAnswer::json(test::orderJson())});
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return pane.state().failure != nullptr && !pane.state().loading; }));
  // Searched in the part now on show, since the error stands where the order's cards would be.
  auto* retry = pane.shownPart()->findChild<QPushButton*>(QStringLiteral("errorRetry"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  EXPECT_EQ(pane.numberLabel()->text(), QStringLiteral("#1042"));
}

// The same move is tried twice, first refused through moveFlow and then confirmed through the main
// button. The refusal must leave the service untouched, so exactly one POST exists at the end
// although the question was asked twice.
TEST(OrderPane, MovingToDeliveredAsksFirstAndConfirmingSendsAndReloads) {
  test::PaneRig p;
  // The second answer is for the reload after the move; without it the order would come back as
  // SHIPPED with its next step still on offer.
  p.rig.service.onSequence(
      "GET", test::kOrderPath,
      {FakeAnswer::json(test::orderJson({{"status", "SHIPPED"}, {"nextStatuses", Json::array({"DELIVERED"})}})),
       FakeAnswer::json(test::orderJson({{"status", "DELIVERED"}, {"nextStatuses", Json::array()}}))});
  p.rig.service.on("POST", "/api/v1/app/orders/o-1/status",
                   FakeAnswer::json(test::orderJson({{"status", "DELIVERED"}, {"nextStatuses", Json::array()}})));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  ASSERT_NE(pane.mainMove(), nullptr);
  EXPECT_EQ(pane.mainMove()->label(), QStringLiteral("Mark delivered"));

  p.confirmAnswer = false;
  test::run(pane.moveFlow(QStringLiteral("DELIVERED")));
  EXPECT_TRUE(posts(p.rig).empty());
  p.confirmAnswer = true;
  pane.mainMove()->click();
  // An empty list of next statuses is found only in the DELIVERED answers, so it marks the point
  // where the move has reached the view.
  ASSERT_TRUE(spinUntil([&] { return pane.view() && pane.view()->next.isEmpty(); }));
  EXPECT_EQ(p.asked, (std::vector<std::string>{"move DELIVERED", "move DELIVERED"}));
  ASSERT_EQ(posts(p.rig).size(), 1u);
  EXPECT_EQ(pane.mainMove(), nullptr);
  // Nothing next: no move anywhere, only the money still owed.
  QStringList entries;
  for (QAction* a : pane.moreMenu()->actions()) entries.push_back(a->text());
  EXPECT_EQ(entries, QStringList{QStringLiteral("Record payment")});
}

// Pixels of the menu's row for `action` whose colour is near `ink`.
int menuPixelsNear(QMenu* menu, QAction* action, const QColor& ink) {
  // Draws the menu into an image, so the count covers the menu's own painting and nothing of the
  // desktop around it.
  const QImage shot = menu->grab().toImage();
  const QRect row = menu->actionGeometry(action);
  int count = 0;
  for (int y = row.top(); y <= row.bottom(); ++y) {
    for (int x = row.left(); x <= row.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // The three channel differences are added up, so a pixel off by 10, 20 and 20 scores 50 and
      // counts, while one off by 30 in each scores 90 and does not. This lets softened text edges
      // count without taking in the other inks.
      if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 60)
        ++count;
    }
  }
  return count;
}

// The colour is checked on drawn pixels, because a menu entry's action does not tell which ink it
// is painted with. Both themes are tried, as each has its own danger colour.
TEST(OrderPane, CancelOrderIsTheOneMenuEntryInTheDangerInk) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  QMenu* menu = pane.moreMenu();
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    applyTheme(buildTheme(brightness, false));
    // Shown, so that its rows are laid out in the theme's fonts before they are measured.
    menu->popup(QPoint(0, 0));
    // Lets the theme change and the popup take effect before entries are looked up and measured.
    test::drainEvents();
    // Read after applyTheme, since the colour belongs to the theme now in force.
    const QColor danger = themeColorsOrLight().bad;
    // The pane fills its menu again for the new theme: its entries are looked up afresh.
    QAction* cancel = menuEntry(pane, QStringLiteral("menu-CANCELLED"));
    ASSERT_NE(cancel, nullptr);
    // A row of text in the danger ink gives far more than a few matching pixels, so 10 leaves out
    // chance hits; the other rows must have none at all.
    EXPECT_GT(menuPixelsNear(menu, cancel, danger), 10);
    for (QAction* other : menu->actions()) {
      if (other == cancel || other->isSeparator()) continue;
      SCOPED_TRACE(other->text().toStdString());
      EXPECT_EQ(menuPixelsNear(menu, other, danger), 0);
    }
    test::saveScreenshot(*menu, brightness == Brightness::light ? QStringLiteral("order_menu_en_light")
                                                                : QStringLiteral("order_menu_en_dark"));
    menu->hide();
  }
  // The theme is set for the whole program, so the light one is put back for the tests that
  // follow.
  applyTheme(buildTheme(Brightness::light, false));
}

// Both moves go straight to the service. The scripted dialog would have recorded a question even
// with a yes as its answer, so an empty asked list proves that none was put.
TEST(OrderPane, ConfirmingAndProcessingAreNotAsked) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
  p.rig.service.on("POST", "/api/v1/app/orders/o-1/status",
                   FakeAnswer::json(test::orderJson({{"status", "CONFIRMED"}})));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  test::run(pane.moveFlow(QStringLiteral("CONFIRMED")));
  test::run(pane.moveFlow(QStringLiteral("PROCESSING")));
  EXPECT_TRUE(p.asked.empty());
  EXPECT_EQ(posts(p.rig).size(), 2u);
}

TEST(OrderPane, ACancelWithAnEmptyReasonSendsNoneAndAKeptOrderSendsNothing) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
  p.rig.service.on("POST", "/api/v1/app/orders/o-1/cancel",
                   FakeAnswer::json(test::orderJson({{"status", "CANCELLED"}})));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  ASSERT_NE(menuEntry(pane, QStringLiteral("menu-CANCELLED")), nullptr);
  // nullopt is the dialog closed with the order kept, and nothing may be sent. The empty QString
  // further down is a confirmed cancel whose reason was left blank; the two must not be mixed up.
  p.cancelAnswer = std::nullopt;
  test::run(pane.cancelFlow());
  EXPECT_TRUE(posts(p.rig).empty());
  p.cancelAnswer = QString();
  test::run(pane.cancelFlow());
  ASSERT_EQ(posts(p.rig).size(), 1u);
  // A blank reason is left out of the body altogether: the request is {} and not {"reason":""}.
  EXPECT_EQ(Json::parse(posts(p.rig)[0].body), Json::object());
}

// The menu's own path, with a reason: the reason's copy into the sending coroutine once freed
// it twice and took the program down.
TEST(OrderPane, CancellingFromTheMenuWithAReasonSendsItAndPublishesTheCancelledOrder) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
  p.rig.service.on("POST", "/api/v1/app/orders/o-1/cancel",
                   FakeAnswer::json(test::orderJson({{"status", "CANCELLED"}, {"cancelReason", "Customer asked"}})));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  QAction* cancel = menuEntry(pane, QStringLiteral("menu-CANCELLED"));
  ASSERT_NE(cancel, nullptr);
  p.cancelAnswer = QStringLiteral("Customer asked");
  // Triggering the entry starts the flow without handing the test a task to wait on, so the end is
  // read from the recorded refresh steps instead.
  cancel->trigger();
  const auto published = [&] {
    // The step carries the status from the server's answer, which proves that the cancelled order,
    // and not the one loaded before, was passed on to the order list.
    return std::ranges::find(p.refresh->steps, std::string("row CANCELLED")) != p.refresh->steps.end();
  };
  ASSERT_TRUE(spinUntil(published));
  EXPECT_EQ(p.asked, std::vector<std::string>{"cancel"});
  ASSERT_EQ(posts(p.rig).size(), 1u);
  // Both sides are parsed, so key spacing does not matter, only the content.
  EXPECT_EQ(Json::parse(posts(p.rig)[0].body), Json::parse(R"({"reason":"Customer asked"})"));
  // A failed action puts up a snack bar, so none here means that the cancel raised no problem.
  EXPECT_EQ(SnackBar::current(&pane), nullptr);
}

// The internal note being typed is a draft of the pane: the order route's exit guard asks before
// another order replaces it, keeping it on "Keep editing" and showing the stored note on discard.
TEST(OrderPane, PickingAnotherOrderAsksBeforeATypedNoteIsDropped) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson({{"internalNote", "Fragile"}})));
  FeatureRegistry registry;
  // The guard is taken from the feature's own registration and the pane from makeOrderDetail, so
  // the test covers the wiring between the route and the pane. The rig's scripted dialogs play no
  // part here; the question is a real dialog.
  registerOrders(registry);
  RouteScreens screens;
  registry.addScreens(screens, *p.rig.container);
  const ExitGuard guard = screens.exitGuards.value(QStringLiteral("/orders/:id"));
  // value() returns an empty function for a path that has no guard, and calling that would throw.
  ASSERT_TRUE(guard) << "the order's route has the unsaved-edits guard";
  p.window.resize(1200, 900);
  p.window.show();
  auto* pane = qobject_cast<OrderDetailPane*>(makeOrderDetail(*p.rig.container, QStringLiteral("o-1"), &p.window));
  ASSERT_NE(pane, nullptr);
  pane->resize(p.window.size());
  pane->show();
  ASSERT_TRUE(spinUntil([&] { return pane->view().has_value() && !pane->state().loading; }));
  QPlainTextEdit* note = pane->notesCard()->field();
  ASSERT_EQ(note->toPlainText(), QStringLiteral("Fragile"));
  // An empty match is enough, since the question depends on the draft in the pane.
  const RouteMatch leaving;
  EXPECT_TRUE(test::run(guard(leaving))) << "nothing typed: no question";

  note->setPlainText(QStringLiteral("Fragile, call before"));
  struct Case {
    const char* name;
    const char* button;
    bool leaves;
    const char* shown;
  };
  // The order matters: keeping must come first, because discarding drops the typed text that the
  // other case needs.
  const Case cases[] = {
      {"keep editing", "confirmCancel", false, "Fragile, call before"},
      {"discard", "confirmOk", true, "Fragile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<bool> answer;
    // The guard waits for the dialog, so it has to run beside the test, which clicks the button.
    // Everything is passed as a parameter because a coroutine copies its parameters into its
    // frame, while a lambda's captures would die with the temporary closure at the end of this
    // statement. The pointer to answer stays good because the loop waits below until it is filled.
    runDetached([](ExitGuard g, RouteMatch m, std::optional<bool>* out) -> QCoro::Task<> {
      const bool leave = co_await g(m);
      *out = leave;
    }(guard, leaving, &answer));
    QPushButton* button = nullptr;
    // The dialog turns up some events later; the wait also needs it visible, so that a dialog
    // already closed is not clicked.
    ASSERT_TRUE(spinUntil([&] {
      auto* asked = p.window.findChild<QDialog*>(QStringLiteral("confirmDialog"));
      button = asked ? asked->findChild<QPushButton*>(QString::fromLatin1(c.button)) : nullptr;
      return button != nullptr && asked->isVisible();
    }));
    button->click();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.leaves);
    EXPECT_EQ(note->toPlainText(), QString::fromUtf8(c.shown));
    // Runs what the answered dialog left pending before the next case looks for a dialog of the
    // same name.
    test::drainEvents();
  }
  // Deleted here while the registry and the route screens still exist; left to the window, it
  // would go only after them.
  delete pane;
}

// With no scripted amount both dialogs count as dismissed, yet their requests are recorded, so the
// first half checks what each dialog was opened with. The second half scripts an entry and checks
// what is sent for it.
TEST(OrderPane, ThePaymentDialogStartsAtTheBalanceAndTheRefundDialogEmpty) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath,
                   FakeAnswer::json(test::orderJson({{"totalPaid", "250.00"}, {"paymentStatus", "PARTIALLY_PAID"}})));
  p.rig.service.on("POST", "/api/v1/app/orders/o-1/payments", FakeAnswer::json(test::orderJson()));
  p.rig.service.on("POST", "/api/v1/app/orders/o-1/refunds", FakeAnswer::json(test::orderJson()));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  test::run(pane.paymentFlow());
  test::run(pane.refundFlow());
  ASSERT_EQ(p.amountRequests.size(), 2u);
  // The fixture's total is 1250.00 and 250.00 is paid, so 1000.00 is owed. That is both the
  // suggested payment and its upper limit, while a refund may reach only the 250 paid.
  EXPECT_EQ(p.amountRequests[0].initial, QStringLiteral("1000.00"));
  EXPECT_EQ(p.amountRequests[0].largest.toStdString(), "1000");
  EXPECT_EQ(p.amountRequests[0].tooMuch, QStringLiteral("More than is owed"));
  // A refund suggests no amount, so the sum to give back has to be typed on purpose.
  EXPECT_FALSE(p.amountRequests[1].initial.has_value());
  EXPECT_EQ(p.amountRequests[1].largest.toStdString(), "250");
  EXPECT_EQ(p.amountRequests[1].noteLabel, QStringLiteral("Reason (optional)"));
  // Dismissed dialogs send nothing.
  EXPECT_TRUE(posts(p.rig).empty());

  // The key comes with the entry and must reach the request's header unchanged, so a repeat of the
  // same entry can be recognised by the server.
  p.amountAnswer = AmountEntry{*Decimal::parse("1000"), QStringLiteral("opening-1"), std::nullopt};
  test::run(pane.paymentFlow());
  ASSERT_EQ(posts(p.rig).size(), 1u);
  EXPECT_EQ(posts(p.rig)[0].header("idempotency-key"), "opening-1");
  // The whole amount goes out as a JSON integer, and the note that was not given is left out of
  // the body.
  EXPECT_EQ(Json::parse(posts(p.rig)[0].body), Json::parse(R"({"amount":1000})"));
}

// A refused action must end inside the flow: nothing is thrown to the caller, the server's own
// message is shown, the status stays Pending and no refresh step is recorded, so other screens
// hear of no change.
TEST(OrderPane, AFailedActionShowsItsProblemAndLeavesTheOrder) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
  p.rig.service.on("POST", "/api/v1/app/orders/o-1/status", FakeAnswer::json(Json{{"message", "Stock ran out"}}, 409));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  EXPECT_NO_THROW(test::run(pane.moveFlow(QStringLiteral("CONFIRMED"))));
  ASSERT_NE(SnackBar::current(&pane), nullptr);
  EXPECT_EQ(SnackBar::current(&pane)->content().message, QStringLiteral("Stock ran out"));
  EXPECT_EQ(pane.view()->status.label, QStringLiteral("Pending"));
  EXPECT_TRUE(p.refresh->steps.empty());
}

TEST(OrderPane, BannersInOrderAndTheRepeatOneOpensTheFirstOrder) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath,
                   FakeAnswer::json(test::orderJson({{"reviewRequired", true},
                                                     {"reviewReason", "Card from abroad"},
                                                     {"duplicateOfNumber", "1041"},
                                                     {"duplicateOfId", "o-0"}})));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  const std::vector<OrderBannerStrip*> banners = pane.shownBanners();
  // The review notice comes first and is only text; the repeat notice comes second and can be
  // clicked.
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_FALSE(banners[0]->clickable());
  ASSERT_TRUE(banners[1]->clickable());
  // The strip is sent a bare release of the left button inside its area, which is enough for it to
  // act. Sending it straight to the widget keeps the test free of the real pointer and window
  // focus.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(banners[1], &release);
  // The route is built from duplicateOfId, not from the number shown in the banner.
  EXPECT_EQ(p.opened, std::vector<QString>{QStringLiteral("/orders/o-0")});
}

// The two widths lie on either side of the limit, and each gets a rig of its own so that no layout
// is carried over from the other.
TEST(OrderPane, OneColumnWithTheCustomerFirstBelow900AndTwoFrom900) {
  for (const int width : {899, 900}) {
    SCOPED_TRACE(width);
    test::PaneRig p;
    p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
    OrderDetailPane& pane = p.open(1400);
    ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
    // The scrolling area's width is what counts: size the pane so that its viewport is `width`.
    QWidget* viewport = pane.findChild<QScrollArea*>(QStringLiteral("orderScroll"))->viewport();
    test::drainEvents();
    // A scroll bar may come or go with the width: settle in a few steps.
    for (int step = 0; step < 4 && viewport->width() != width; ++step) {
      // Corrects the pane by the distance still missing: with a viewport of 880 in a pane of 920,
      // a target of 899 makes the pane 939.
      pane.resize(pane.width() + width - viewport->width(), pane.height());
      test::drainEvents();
    }
    // Without this an unsettled width would test the wrong side of the limit.
    ASSERT_EQ(viewport->width(), width);
    EXPECT_EQ(pane.twoColumns(), width >= 900);
    const std::vector<QWidget*> order = pane.cardOrder();
    ASSERT_GE(order.size(), 2u);
    // In one column the customer is placed above the items; in two columns the items open the
    // order of cards.
    if (width < 900) {
      EXPECT_EQ(order[0], pane.customerCard());
      EXPECT_EQ(order[1], pane.itemsCard());
    } else {
      EXPECT_EQ(order[0], pane.itemsCard());
    }
  }
}

TEST(OrderPane, TypingInTheNoteSurvivesARefreshAndAReaderCannotType) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson({{"internalNote", "call first"}})));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  QPlainTextEdit* field = pane.notesCard()->field();
  EXPECT_EQ(field->toPlainText(), QStringLiteral("call first"));
  // Text that differs from the stored note makes the note unsaved, which brings out the save
  // button and protects the field from the next load.
  field->setPlainText(QStringLiteral("call first, then ship"));
  EXPECT_TRUE(pane.notesCard()->saveButton()->isVisibleTo(&pane));
  // The server's note changes as well, so a refresh that overwrote the field could not go
  // unnoticed.
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson({{"internalNote", "changed elsewhere"}})));
  pane.refresh();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  EXPECT_EQ(field->toPlainText(), QStringLiteral("call first, then ship"));
  EXPECT_TRUE(pane.notesCard()->saveButton()->isVisibleTo(&pane));

  p.rig.service.on("POST", "/api/v1/app/orders/o-1/note", FakeAnswer::json(test::orderJson({{"internalNote", ""}})));
  // Blanks alone are trimmed to an empty note. It is still sent, as an empty string, because that
  // is how a stored note is cleared.
  field->setPlainText(QStringLiteral("   "));
  pane.notesCard()->saveButton()->click();
  // The draft ends only when the service has answered, so this is the sign that the save is
  // through.
  ASSERT_TRUE(spinUntil([&] { return !pane.notesCard()->unsaved(); }));
  EXPECT_EQ(Json::parse(posts(p.rig).back().body), Json::parse(R"({"internalNote":""})"));

  // A second rig, because the access is handed over when the pane is opened. With no permissions
  // the note can be read but not edited.
  test::PaneRig reader;
  reader.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
  OrderDetailPane& readOnly = reader.open(1200, test::accessWith({}));
  ASSERT_TRUE(spinUntil([&] { return reader.loaded(); }));
  EXPECT_TRUE(readOnly.notesCard()->field()->isReadOnly());
}

TEST(OrderPane, AFailedSerialsLoadShowsARetryAndTheRefreshLoadsThemAgain) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson()));
  // Replaces the empty answer that the rig's constructor gave for this path.
  p.rig.service.on("GET", test::kSerialsPath, FakeAnswer::json(Json{{"message", "down"}}, 500));
  OrderDetailPane& pane = p.open();
  // The card is tested for null first, as the wait begins before the order has been loaded and its
  // cards exist.
  ASSERT_TRUE(spinUntil([&] { return pane.serialsCard() && pane.serialsCard()->load() == SerialsLoad::failed; }));
  EXPECT_TRUE(pane.serialsCard()->isVisibleTo(&pane));
  EXPECT_TRUE(pane.serialsCard()->retryButton()->isVisibleTo(&pane));

  const Json missing = Json{{"units", Json::array()},
                            {"missing", Json::array({Json{{"orderItemId", "i-1"}, {"name", "Phone"}, {"missing", 2}},
                                                     Json{{"orderItemId", "i-2"}, {"name", "Case"}, {"missing", 1}}})}};
  p.rig.service.on("GET", test::kSerialsPath, FakeAnswer::json(missing));
  pane.refresh();
  ASSERT_TRUE(spinUntil([&] { return pane.serialsCard()->load() == SerialsLoad::loaded; }));
  OrderSerialsCard* card = pane.serialsCard();
  // Fields are found by order item id, one for each line that still lacks serials.
  ASSERT_NE(card->field(QStringLiteral("i-1")), nullptr);

  // Saving one of two lines sends that line; every field is emptied; the order reloads.
  p.rig.service.on("POST", test::kSerialsPath,
                   FakeAnswer::json(Json{
                       {"units", Json::array({Json{{"serial", "A1"}, {"status", "SOLD"}},
                                              Json{{"serial", "A2"}, {"status", "SOLD"}}})},
                       {"missing", Json::array({Json{{"orderItemId", "i-2"}, {"name", "Case"}, {"missing", 1}}})}}));
  // One serial to a line: the two lines become the two entries "A1" and "A2". The field of i-2
  // stays empty, so that item does not appear in the request at all.
  card->field(QStringLiteral("i-1"))->setPlainText(QStringLiteral("A1\nA2"));
  card->saveButton()->click();
  // The save's answer holds two units where the load had none, so the count shows that the card
  // has taken it over.
  ASSERT_TRUE(spinUntil([&] { return card->view().units.size() == 2; }));
  EXPECT_EQ(Json::parse(posts(p.rig).back().body),
            Json::parse(R"({"lines":[{"orderItemId":"i-1","serials":["A1","A2"]}]})"));
  EXPECT_TRUE(card->field(QStringLiteral("i-1"))->toPlainText().isEmpty());
  // The card has updated itself from the answer; this step is what makes the order itself load
  // again.
  EXPECT_NE(std::find(p.refresh->steps.begin(), p.refresh->steps.end(), "detail o-1"), p.refresh->steps.end());
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// The parcel reaches the pane twice: inside the order, for the shipment card and its actions, and
// through the shipments path, for the parcels card. The two load on their own, so the test waits
// for both before it touches either card.
TEST(OrderPane, TheShipmentCardsParcelActionsRefreshTheOrderAndTheParcelsCardListsEachParcel) {
  test::PaneRig p;
  p.rig.service.on("GET", test::kOrderPath,
                   FakeAnswer::json(test::orderJson({{"status", "SHIPPED"},
                                                     {"shipment",
                                                      {{"id", "sh-1"},
                                                       {"provider", "STEADFAST"},
                                                       {"status", "IN_TRANSIT"},
                                                       {"trackingNumber", "SF-1"},
                                                       {"trackingUrl", "https://track.example.com/SF-1"}}}})));
  const Json parcel{{"id", "sh-1"},
                    {"orderId", "o-1"},
                    {"orderNumber", "1042"},
                    {"provider", "STEADFAST"},
                    {"status", "IN_TRANSIT"},
                    {"kind", "FORWARD"},
                    {"currency", "BDT"},
                    {"createdAt", "2026-12-14T08:00:00.000Z"},
                    {"trackingNumber", "SF-1"}};
  p.rig.service.on("GET", test::kShipmentsPath, FakeAnswer::json(Json::array({parcel})));
  // Sync answers with the parcel unchanged, so the reload cannot hang on a new status.
  p.rig.service.on("POST", "/api/v1/app/shipments/sh-1/sync", FakeAnswer::json(parcel));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded() && pane.parcelsCard()->lines()->count() == 1; }));
  ParcelActions* actions = pane.shipmentCard()->parcelActions();
  ASSERT_TRUE(actions->isVisibleTo(&pane));
  EXPECT_TRUE(actions->cancelButton()->isVisibleTo(&pane)) << "a parcel under way can be called back";
  EXPECT_FALSE(actions->collectBackButton()->isVisibleTo(&pane));
  // Tracking only hands the link to the rig's openLink, so no browser is started.
  actions->trackButton()->click();
  EXPECT_EQ(p.links, std::vector<QUrl>{QUrl(QStringLiteral("https://track.example.com/SF-1"))});
  // The cast relies on the parcels card filling its list with ParcelLine rows only. The title
  // joins the order number with a readable name made from the provider code STEADFAST.
  EXPECT_EQ(static_cast<ParcelLine*>(pane.parcelsCard()->lines()->rowAt(0))->view().title,
            QStringLiteral("#1042 · Steadfast"));

  // Emptied so that the first step found afterwards must come from the sync.
  p.refresh->steps.clear();
  actions->syncButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !p.refresh->steps.empty(); }));
  EXPECT_EQ(p.refresh->steps.front(), "detail o-1") << "the order and its parcels load again";
}

// Encodes a plain 64 by 64 picture in memory, so the tests need no image file. The bytes travel in
// a std::string, which keeps its length and so may hold the zero bytes found in a PNG.
std::string pngOf(const QColor& colour) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Reads the centre of the widget as drawn, away from rounded corners and borders.
QRgb middleOf(QWidget* widget) {
  const QImage shot = widget->grab().toImage();
  return shot.pixel(shot.width() / 2, shot.height() / 2);
}

TEST(OrderPanePictures, ALinesPictureIsFetchedAndDrawnAndABrokenOneKeepsThePlaceholder) {
  test::PaneRig p;
  p.rig.service.on("GET", "/pictures/red.png", FakeAnswer::text(pngOf(Qt::red), 200, "image/png"));
  // The answer has status 200 and an image type but a body that cannot be decoded, so it is the
  // decoding that fails and not the request.
  p.rig.service.on("GET", "/pictures/broken.png", FakeAnswer::text("not a picture", 200, "image/png"));
  // The fake service's address is known only while the test runs, so the picture links are put
  // together here.
  const std::string base = p.rig.service.baseUrl().toStdString();
  Json items =
      Json::array({test::orderItemJson("i-1", "Panjabi", 1, "500.00", {{"imageUrl", base + "/pictures/red.png"}}),
                   test::orderItemJson("i-2", "Scarf", 1, "500.00", {{"imageUrl", base + "/pictures/broken.png"}}),
                   test::orderItemJson("i-3", "Cap", 1, "500.00")});
  p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson({{"items", items}})));
  OrderDetailPane& pane = p.open();
  ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
  const QList<QWidget*> thumbs = pane.itemsCard()->findChildren<QWidget*>(QStringLiteral("orderItemPicture"));
  // The third line has no picture and serves as the pattern for the placeholder further down.
  ASSERT_EQ(thumbs.size(), 3);
  // The picture arrives after the order has loaded, so its colour is waited for. The bounds are
  // loose enough for scaling, yet a grey placeholder fails the check on green.
  ASSERT_TRUE(spinUntil([&] { return qRed(middleOf(thumbs[0])) > 200 && qGreen(middleOf(thumbs[0])) < 60; }))
      << "the fetched picture is drawn";
  // Comparing before the broken picture was even asked for would prove nothing.
  ASSERT_TRUE(spinUntil([&] {
    for (const test::FakeRequest& r : p.rig.service.requests())
      if (r.path == "/pictures/broken.png") return true;
    return false;
  }));
  // The broken picture and the line without one show the same placeholder.
  EXPECT_EQ(thumbs[1]->grab().toImage(), thumbs[2]->grab().toImage());
  // Guards against the comparison passing because every line shows the red picture.
  EXPECT_NE(qRed(middleOf(thumbs[2])), 255);
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// Looks through the visible top-level windows first, because a dialog is a window of its own and
// may hang below a widget other than root. The fallback searches root's children without asking
// whether the button is visible, and gives nullptr when there is none.
QPushButton* paneButton(const QWidget& root, const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* b = top->findChild<QPushButton*>(QString::fromLatin1(name)); b && b->isVisible()) return b;
  }
  return root.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The payments card's gateway refund opens the payments area's dialog with the catalogue's name
// for the gateway; a refund sent reloads the order, a cancelled dialog reloads nothing.
TEST(OrderPane, TheGatewayRefundOpensTheRefundDialogAndARefundReloadsTheOrder) {
  test::PaneRig p;
  // This pane comes from makeOrderDetail and gets no access from the test, so the permissions,
  // payments.refund among them, have to be answered by the service.
  p.rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(Json{{"tenantId", "s-1"},
                                         {"role", "STAFF"},
                                         {"posOnly", false},
                                         {"permissions", {"orders.read", "orders.update", "payments.refund"}}}));
  // The order needs a captured payment made through a gateway, or there would be nothing to refund
  // that way.
  p.rig.service.on("GET", test::kOrderPath,
                   FakeAnswer::json(test::orderJson(
                       {{"totalPaid", "1180.00"},
                        {"payments", Json::array({test::paymentJson("pay-1", "BKASH", "CAPTURED", "1180.00")})}})));
  // The label differs from the provider code on purpose, so that the dialog's title shows whether
  // the catalogue was used.
  p.rig.service.on("GET", "/api/v1/app/payments/providers",
                   FakeAnswer::json(Json::array({Json{{"provider", "BKASH"},
                                                      {"label", "bKash Merchant"},
                                                      {"capabilities",
                                                       {{"redirect", true},
                                                        {"partialRefund", true},
                                                        {"refundOnce", false},
                                                        {"statusQuery", true},
                                                        {"ipn", true},
                                                        {"sandbox", false},
                                                        {"emi", false}}},
                                                      {"credentialSchema", Json::array()},
                                                      {"setupNotes", ""}}})));
  p.rig.service.on(
      "POST", "/api/v1/app/payments/orders/o-1/refund",
      FakeAnswer::json(Json{{"id", "rf-1"}, {"amount", "500.00"}, {"currency", "BDT"}, {"status", "COMPLETED"}}));
  FeatureRegistry registry;
  registerOrders(registry);
  p.window.resize(1200, 900);
  p.window.show();
  auto* pane = qobject_cast<OrderDetailPane*>(makeOrderDetail(*p.rig.container, QStringLiteral("o-1"), &p.window));
  ASSERT_NE(pane, nullptr);
  pane->resize(p.window.size());
  pane->show();
  QPushButton* gateway = nullptr;
  // The button depends on several loads, so the wait asks for it to be present, shown and enabled
  // before the click.
  ASSERT_TRUE(spinUntil([&] {
    gateway = pane->findChild<QPushButton*>(QStringLiteral("gatewayRefund"));
    return gateway != nullptr && gateway->isVisibleTo(pane) && gateway->isEnabled();
  }));
  // The path is compared whole, so reads of the order's serials and parcels do not count as
  // reloads of the order.
  auto orderReads = [&] {
    std::size_t n = 0;
    for (const FakeRequest& r : p.rig.service.requests())
      if (r.method == "GET" && r.path == test::kOrderPath) ++n;
    return n;
  };
  // Cancelling comes first, while the order has been read only by its opening load; the sending
  // case then starts from the same untouched order.
  for (const bool send : {false, true}) {
    SCOPED_TRACE(send);
    gateway->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
      dialog = p.window.findChild<QDialog*>(QStringLiteral("gatewayRefundDialog"));
      return dialog != nullptr && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Refund through bKash Merchant"));
    // Taken with the dialog already open, so any later read is owed to how the dialog ended.
    const std::size_t before = orderReads();
    if (!send) {
      dialog->findChild<QPushButton*>(QStringLiteral("refundCancel"))->click();
      ASSERT_TRUE(
          spinUntil([&] { return p.window.findChild<QDialog*>(QStringLiteral("gatewayRefundDialog")) == nullptr; }));
      // Gives a reload set off by closing the dialog the chance to show up before the count is
      // compared.
      test::drainEvents();
      EXPECT_EQ(orderReads(), before);
      continue;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("refundAmount"))->setText(QStringLiteral("500"));
    dialog->findChild<QLineEdit*>(QStringLiteral("refundReason"))->setText(QStringLiteral("Damaged"));
    dialog->findChild<QPushButton*>(QStringLiteral("refundSend"))->click();
    QPushButton* yes = nullptr;
    // Sending asks once more in a dialog of its own, and the POST goes out only after that yes.
    // The assignment inside the condition keeps the button found for the click.
    ASSERT_TRUE(spinUntil([&] { return (yes = paneButton(p.window, "confirmOk")) != nullptr; }));
    yes->click();
    ASSERT_TRUE(spinUntil([&] { return orderReads() > before; }));
    // Kept in a variable, because begin and end have to come from the same copy of the list.
    const std::vector<FakeRequest> all = p.rig.service.requests();
    const auto sent = std::find_if(all.begin(), all.end(), [](const FakeRequest& r) {
      return r.method == "POST" && r.path == "/api/v1/app/payments/orders/o-1/refund";
    });
    ASSERT_NE(sent, all.end());
    // Compared as plain text, so the form of the amount is tested too: the typed "500" is sent as
    // the string "500.00", unlike a recorded payment, whose amount is a JSON number.
    EXPECT_EQ(sent->body, R"({"amount":"500.00","reason":"Damaged"})");
  }
}

}  // namespace
}  // namespace ivrelt
