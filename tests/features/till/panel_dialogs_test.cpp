// The wiring of the done and bill panels and their dialogs, offscreen over the real till: the
// desktop's no-animation setting, Enter for a new sale, the add-to button following the
// connection, taps on a bill line, the bill discount field, the serial picker, the bill date
// and the preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>

#include "core/money/money.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/kept_dialog.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/printing/public/receipt_printing.h"
#include "features/till/model/bill_preview_model.h"
#include "features/till/model/desktop_motion.h"
#include "features/till/model/offline_queue.h"
#include "features/till/model/pay_panel_model.h"
#include "features/till/model/payment_submission.h"
#include "features/till/model/sale_queue.h"
#include "features/till/ui/bill_date_dialog.h"
#include "features/till/ui/bill_lines.h"
#include "features/till/ui/bill_panel.h"
#include "features/till/ui/bill_preview_dialog.h"
#include "features/till/ui/done_panel.h"
#include "features/till/ui/inline_discount.h"
#include "features/till/ui/line_editor_dialog.h"
#include "features/till/ui/till_widgets.h"
#include "l10n/strings.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;
using ivrelt::PosStringsScope;

namespace {

// Runs the panels over a till with its own database file and a fake service. The members are
// destroyed in reverse order, so the directory that holds the database file goes last.
class TillDialogsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  std::unique_ptr<QWidget> window;

  // The two catalogue routes are answered before the till opens, so its first sync has something
  // to fetch. The wait for that sync to end keeps it from running into a test's own steps.
  void SetUp() override {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("dialogs.sqlite")));
    // A copy of our own: the rig's holder gives its context away on the first read.
    shop_ = contextFor(QStringLiteral("shop-d"));
    shop_.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.discount")};
    // The discount test relies on this cap: 10 is accepted and 10.01 refused. It works together
    // with the pos.discount permission above.
    shop_.settings.cashierDiscountCap = api::JsonNumber(10);
    ASSERT_TRUE(world->open(shop_));
    ASSERT_TRUE(spinUntil([&] { return !world->till().syncRunning(); }));
    world->till().setRegister(QStringLiteral("reg-1"));
    window = std::make_unique<QWidget>();
    // The scope and the layout belong to the window and go with it. The layout has to exist before
    // show() is called, which adds the panel to it.
    new PosStringsScope(window.get(), PosStrings(QStringLiteral("en")));
    new QVBoxLayout(window.get());
    window->resize(460, 900);
  }
  void TearDown() override {
    // The window goes first, because its panels and dialogs were given a reference to the
    // container that the world owns.
    window.reset();
    world.reset();
  }
  const PosContext& shop() const { return shop_; }
  PosContext shop_;
  // Puts the panel into the window and waits until that window is the active one, since keyboard
  // focus is given only to widgets of an active window. The extra turns let queued layout and
  // focus work run before a test looks at the panel.
  void show(QWidget* panel) {
    window->layout()->addWidget(panel);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == window.get(); }));
    for (int i = 0; i < 3; ++i) drainEvents();
  }
  // A sale paid in full with change to give back: 980.00 in total, 20.00 in change and nothing
  // due.
  DoneInfo saleDone() {
    DoneInfo d;
    d.orderId = QStringLiteral("o-5");
    d.orderNumber = QStringLiteral("S-5");
    d.total = QStringLiteral("980.00");
    d.change = QStringLiteral("20.00");
    d.due = QStringLiteral("0");
    return d;
  }
};

TEST_F(TillDialogsTest, DonePanelWithoutAnimationsShowsAllAtOnceAndEnterStartsANewSale) {
  world->till().add(itemOf(QStringLiteral("v1"), QStringLiteral("980")));
  world->till().goPay();
  world->till().completed(saleDone());
  ASSERT_EQ(world->state().panel, TillPanel::done);
  (void)world->container->read(desktopMotionProvider);
  // The first read creates the notifier, and this turn runs what that read has queued. The test's
  // own answer is given afterwards, so that it comes later than those events.
  drainEvents();
  world->container->notifier(desktopMotionProvider).answer(false);
  auto* done = new DonePanel(
      *world->container, shop(), saleDone(), []() -> QCoro::Task<> { co_return; }, window.get());
  // Shown only turns after it was made, as the till's first panel is: the focus is still its own.
  drainEvents();
  show(done);
  const auto* mark = done->findChild<SuccessMark*>();
  ASSERT_NE(mark, nullptr);
  // Full progress without any waiting shows that the mark was set to its end state rather than
  // animated towards it.
  EXPECT_EQ(mark->progress(), 1.0);
  const auto* figure = done->findChild<QLabel*>(QStringLiteral("doneFigure"));
  // The large figure is the change to hand back, 20, and not the sale's total of 980.
  EXPECT_EQ(figure->text().toStdString(), money(*Decimal::parse("20"), QStringLiteral("BDT")).toStdString());
  EXPECT_TRUE(done->newSaleButton()->hasFocus());

  auto* addTo = done->findChild<BusyButton*>(QStringLiteral("doneAddTo"));
  EXPECT_TRUE(addTo->isVisibleTo(done));
  // The button has to follow the connection within the call itself, as no events are run between
  // the change and the check. isVisibleTo() asks whether the button is hidden inside the panel,
  // whatever the state of the window.
  world->till().markOffline();
  EXPECT_FALSE(addTo->isVisibleTo(done)) << "offline: no add-to";
  world->till().markOnline();
  EXPECT_TRUE(addTo->isVisibleTo(done));

  // The button already has the focus, as checked above, so Enter reaches it without a click. The
  // till must then be back on the bill and have forgotten the finished sale.
  QTest::keyClick(done->newSaleButton(), Qt::Key_Return);
  EXPECT_EQ(world->state().panel, TillPanel::bill);
  EXPECT_FALSE(world->state().done.has_value());
}

// What the done panel says of a sale it knows little of. A reused key refused without the sale's
// id gives a sale without a number: its title has no gap. A queued sale is said to wait until a
// list of the queue read after its row was written shows the row gone, even while the queue's
// view still holds a list read before the write.
TEST_F(TillDialogsTest, TheDonePanelSaysOnlyWhatItKnowsOfTheSale) {
  const auto titleOf = [](DonePanel* panel) {
    return panel->findChild<QLabel*>(QStringLiteral("doneTitle"))->text().toStdString();
  };
  // Joins the texts of all visible callouts, so a comparison with a single sentence also fails
  // when a second callout shows up beside it.
  const auto calloutsOf = [](DonePanel* panel) {
    QStringList texts;
    for (ToneBox* box : panel->findChildren<ToneBox*>())
      if (box->isVisibleTo(panel)) texts << box->text();
    return texts.join(QStringLiteral(" | ")).toStdString();
  };
  {
    SCOPED_TRACE("a reused key without the sale's id");
    // The refusal carries a code and a message but no sale id. The submission still has to report
    // the payment as done, with the order number left empty.
    const Json reused{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"message", "This key was used with another request."}};
    service.on("POST", kSalesPath, FakeAnswer::json(reused, 422));
    world->till().add(itemOf(QStringLiteral("v1"), QStringLiteral("980")));
    world->till().goPay();
    auto payment = std::make_shared<PaymentSubmission>(*world->container, payKeyFor(world->state()),
                                                       PosStrings(QStringLiteral("en")));
    // The cash row covers the 980 of the bill exactly, so nothing is left due.
    TenderRow cash{1, QStringLiteral("CASH"), QStringLiteral("980"), QString()};
    const PaymentOutcome out = run(payment->submit(PayMath(Decimal(980), Decimal(), {cash}), QStringLiteral("reg-1")));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.done->orderNumber, std::nullopt);
    world->till().completed(*out.done);
    auto* panel = new DonePanel(
        *world->container, shop(), *out.done, []() -> QCoro::Task<> { co_return; }, window.get());
    show(panel);
    EXPECT_EQ(titleOf(panel), "Sale done");
    delete panel;
    world->till().newSale();
  }
  {
    SCOPED_TRACE("a queued sale while the queue's view is older than its row");
    const QString key = QStringLiteral("5f0c2a7e-3b1d-4c8e-9a6f-1d2e3f4a5b6c");
    // The view's list, read while the queue was empty.
    Subscription view =
        world->container->listen(queuedSalesProvider, [](const AsyncValue<std::vector<QueuedSale>>&) {});
    // The view must hold its first, empty list before the row is written. Otherwise that first
    // read could already contain the row, and the view would not be out of date.
    ASSERT_TRUE(spinUntil([&] { return world->container->read(queuedSalesProvider).hasValue(); }));
    // The row is written by another handle on the file: the view hears nothing of it.
    {
      auto other = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("dialogs.sqlite")));
      // The same key ties the case together: it names the row here, gives the panel its local
      // number further down, and removes the row at the end.
      run(OfflineQueue::enqueue(other, QStringLiteral("{}"), QStringLiteral("reg-1"), key, QStringLiteral("1 item"),
                                Decimal(980), shop().tenantId));
      other->close();
    }
    // Confirms the starting point: the row is in the file, but the view's list is still empty. A
    // panel that trusted this list would take the sale for sent.
    ASSERT_TRUE(world->container->read(queuedSalesProvider).valueOrPrevious()->empty());
    DoneInfo queued;
    queued.kind = DoneKind::queued;
    queued.total = QStringLiteral("980.00");
    queued.change = QStringLiteral("0.00");
    queued.due = QStringLiteral("0");
    queued.localNumber = localNumberOf(key);
    auto* panel = new DonePanel(
        *world->container, shop(), queued, []() -> QCoro::Task<> { co_return; }, window.get());
    show(panel);
    const std::string waiting = "The connection is down, so this sale is kept on this device and sent when it is back.";
    EXPECT_EQ(calloutsOf(panel), waiting);
    // The text is checked once more after the events have run, since a check of the queue started
    // by the panel may finish only then.
    drainEvents();
    EXPECT_EQ(calloutsOf(panel), waiting) << "said to have left before it was ever read";
    // Sent by the replay: the view's next list lacks it.
    run(world->db->dequeue(key));
    ASSERT_TRUE(spinUntil([&] { return calloutsOf(panel) != waiting; }));
    EXPECT_EQ(calloutsOf(panel), "The connection is back; this sale is no longer waiting on this device.");
    delete panel;
  }
}

TEST_F(TillDialogsTest, BillLineTapsAndTheDiscountField) {
  world->till().add(itemOf(QStringLiteral("a"), QStringLiteral("200")));
  world->till().add(itemOf(QStringLiteral("b"), QStringLiteral("300")));
  auto* bill = new BillPanel(*world->container, shop(), {}, window.get());
  show(bill);
  QListView* view = bill->linesView();
  ASSERT_EQ(view->model()->rowCount(), 2);
  auto* delegate = static_cast<BillLineDelegate*>(view->itemDelegate());
  // Finds a part by asking the delegate about points two pixels apart across the row, then clicks
  // the first one that matches. The test thus needs no coordinates of its own. It returns false
  // when the row has no such part.
  const auto tap = [&](int row, LinePart part) {
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    for (int y = rect.top(); y < rect.bottom(); y += 2)
      for (int x = rect.left(); x < rect.right(); x += 2)
        if (delegate->partAt(rect, row, QPoint(x, y)) == part) {
          QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, y));
          return true;
        }
    return false;
  };
  // The newest line is first: "b".
  ASSERT_TRUE(tap(0, LinePart::plus));
  // The added quantity proves which line was hit: "b" goes from 1 to 2, while "a" stays at 1 and
  // is therefore removed by the minus tap below.
  ASSERT_TRUE(spinUntil([&] { return world->state().cart.lines[0].quantity == 2; }));
  ASSERT_TRUE(tap(1, LinePart::minus));
  ASSERT_TRUE(spinUntil([&] { return world->state().cart.lines.size() == 1; })) << "− at 1 removes the line";
  EXPECT_EQ(world->state().cart.lines[0].variantId, QStringLiteral("b"));

  // A cashier capped at 10 %: 10.01 is refused, 10 applied by Enter, and the field empties.
  InlineDiscount* discount = bill->discountEditor();
  ASSERT_TRUE(discount->isVisibleTo(bill));
  QTest::keyClicks(discount->field(), QStringLiteral("10.01"));
  EXPECT_FALSE(discount->applyButton()->isEnabled());
  // Enter must be refused just as the disabled button is. The typed text stays in the field, and
  // the Backspace keys below depend on that.
  QTest::keyClick(discount->field(), Qt::Key_Return);
  EXPECT_FALSE(world->state().cart.discount.has_value());
  // Three presses take "10.01" over "10.0" and "10." to "10", which is exactly the cap and
  // allowed.
  QTest::keyClick(discount->field(), Qt::Key_Backspace);
  QTest::keyClick(discount->field(), Qt::Key_Backspace);
  QTest::keyClick(discount->field(), Qt::Key_Backspace);
  ASSERT_EQ(discount->field()->text(), QStringLiteral("10"));
  EXPECT_TRUE(discount->applyButton()->isEnabled());
  QTest::keyClick(discount->field(), Qt::Key_Return);
  ASSERT_TRUE(world->state().cart.discount.has_value());
  EXPECT_EQ(world->state().cart.discount->value, *Decimal::parse("10"));
  EXPECT_EQ(discount->field()->text(), QString());
}

// A bill whose payment went out without an answer is frozen: every change the cashier tries on
// the bill panel or in the line editor is refused and said, and the bill stays as it went out.
TEST_F(TillDialogsTest, ChangesOfAFrozenBillAreRefusedAloud) {
  world->till().add(itemOf(QStringLiteral("a"), QStringLiteral("200")));
  // Adding the same item again raises its line to 2 instead of making a second line. The minus
  // stepper would therefore lower the quantity here, and only the remove part would take the line
  // away.
  world->till().add(itemOf(QStringLiteral("a"), QStringLiteral("200")));
  // The payment is begun under a key and never given an answer, and this is what freezes the bill.
  // No request has to be sent for it.
  run(world->till().beginPayment(QStringLiteral("k-out")));
  ASSERT_TRUE(world->till().billFrozen());
  auto* bill = new BillPanel(*world->container, shop(), {}, window.get());
  show(bill);
  QListView* view = bill->linesView();
  auto* delegate = static_cast<BillLineDelegate*>(view->itemDelegate());
  const auto tap = [&](LinePart part) {
    const QRect rect = view->visualRect(view->model()->index(0, 0));
    for (int y = rect.top(); y < rect.bottom(); y += 2)
      for (int x = rect.left(); x < rect.right(); x += 2)
        if (delegate->partAt(rect, 0, QPoint(x, y)) == part) {
          QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, y));
          return true;
        }
    return false;
  };
  const CartLine line = world->state().cart.lines[0];
  // Copies taken before any attempt: the line is what the editor opens with, and the cart is what
  // the bill is compared with after each move.
  const CartState before = world->state().cart;
  const QString frozen = PosStrings(QStringLiteral("en"))("bill.frozen");
  struct Move {
    const char* name;
    // Tries the change; returns the window the refusal is said over.
    std::function<QWidget*()> act;
  };
  const Move moves[] = {
      {"the + stepper",
       [&]() -> QWidget* {
         EXPECT_TRUE(tap(LinePart::plus));
         return window.get();
       }},
      {"the − stepper",
       [&]() -> QWidget* {
         EXPECT_TRUE(tap(LinePart::minus));
         return window.get();
       }},
      {"the line's remove",
       [&]() -> QWidget* {
         EXPECT_TRUE(tap(LinePart::remove));
         return window.get();
       }},
      {"a bill discount",
       [&]() -> QWidget* {
         InlineDiscount* discount = bill->discountEditor();
         discount->field()->clear();
         // 5 % is below the cashier's cap of 10 %, so the cap cannot be the reason for the
         // refusal.
         QTest::keyClicks(discount->field(), QStringLiteral("5"));
         QTest::keyClick(discount->field(), Qt::Key_Return);
         return window.get();
       }},
      {"the line editor's Apply",
       [&]() -> QWidget* {
         auto* editor = new LineEditorDialog(*world->container, line, shop(), false, window.get());
         // This editor is made directly and is not the kept one, so the close() at the end of the
         // loop is what frees it.
         editor->setAttribute(Qt::WA_DeleteOnClose);
         editor->show();
         // The line holds 2, so 5 is a real change that Apply would write to the cart if the bill
         // were not frozen.
         editor->findChild<QLineEdit*>(QStringLiteral("lineQuantity"))->setText(QStringLiteral("5"));
         editor->applyButton()->click();
         EXPECT_TRUE(editor->isVisible()) << "the editor stays with what was typed";
         return editor;
       }},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    // Several moves report over the same window. Without this, the notice left by the move before
    // could be taken for the answer to this one.
    if (SnackBar* old = SnackBar::current(window.get())) old->dismiss();
    QWidget* over = m.act();
    // The notice is looked for over the widget that the move returned: the editor for its own
    // Apply, the till window for the others.
    ASSERT_TRUE(spinUntil([&] { return SnackBar::current(over) != nullptr; }));
    EXPECT_EQ(SnackBar::current(over)->content().message, frozen);
    EXPECT_EQ(SnackBar::current(over)->content().tone, ToastTone::bad);
    // The refusal must also leave no trace. The comparison is with the cart from before the first
    // move, so a change that slipped through earlier would show up here too.
    EXPECT_TRUE(samePricing(world->state().cart, before));
    if (over != window.get()) over->close();
  }
}

TEST_F(TillDialogsTest, SerialPickerOfNineInStock) {
  Json serials = Json::array();
  // Gives SN-101 to SN-109. With nine serials in stock the picker shows its filter field next to
  // the chips.
  for (int i = 1; i <= 9; ++i)
    serials.push_back(Json{{"serial", "SN-" + std::to_string(100 + i)}, {"receivedAt", "x"}});
  service.on("GET", "/api/v1/app/pos/serials", FakeAnswer::json(serials));
  api::CounterItemDto phone = itemOf(QStringLiteral("ph"), QStringLiteral("25000"));
  phone.trackSerials = true;
  world->till().add(phone);
  const CartLine line = world->state().cart.lines[0];
  auto* editor = new LineEditorDialog(*world->container, line, shop(), false, window.get());
  editor->show();
  ASSERT_TRUE(spinUntil([&] { return editor->inStock().has_value(); }));
  auto* chips = editor->findChild<QListWidget*>(QStringLiteral("lineSerialChips"));
  ASSERT_EQ(chips->count(), 9);
  EXPECT_TRUE(editor->findChild<QLineEdit*>(QStringLiteral("lineSerialFilter"))->isVisibleTo(editor));
  // The catalogue's refresh may be asked for around it: the serials' own request.
  std::string query;
  // Keeps the query of the last matching request. It has to name both the variant and the register
  // set in SetUp.
  for (const FakeRequest& r : service.requests())
    if (r.path == "/api/v1/app/pos/serials") query = r.query;
  EXPECT_NE(query.find("variantId=ph"), std::string::npos);
  EXPECT_NE(query.find("registerId=reg-1"), std::string::npos);
  // Two chips: two serials, and the quantity follows.
  for (int i : {0, 1}) {
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the list widget.
    const QRect r = chips->visualItemRect(chips->item(i));
    QTest::mouseClick(chips->viewport(), Qt::LeftButton, {}, r.center());
  }
  // The chosen serials end up in the text as one per line, in the order they were tapped. The
  // quantity is their count, here 2, although the line was opened with 1.
  EXPECT_EQ(editor->fields().serials, QStringLiteral("SN-101\nSN-102"));
  EXPECT_EQ(editor->fields().quantity, QStringLiteral("2"));
  ASSERT_TRUE(editor->applyButton()->isEnabled());
  editor->applyButton()->click();
  EXPECT_EQ(world->state().cart.lines[0].serials, (QStringList{"SN-101", "SN-102"}));
  EXPECT_EQ(world->state().cart.lines[0].quantity, 2);
}

TEST_F(TillDialogsTest, SerialAnswerAfterTheEditorClosedIsDropped) {
  service.on("GET", "/api/v1/app/pos/serials", [](const FakeRequest&) {
    FakeAnswer a = FakeAnswer::json(Json::array({Json{{"serial", "SN-1"}, {"receivedAt", "x"}}}));
    // The delay leaves time to delete the editor after its request has arrived but before the
    // answer is sent.
    a.delay = 150ms;
    return a;
  });
  api::CounterItemDto phone = itemOf(QStringLiteral("ph"), QStringLiteral("25000"));
  phone.trackSerials = true;
  world->till().add(phone);
  auto* editor = new LineEditorDialog(*world->container, world->state().cart.lines[0], shop(), false, window.get());
  editor->show();
  // Waits until the request has reached the service. Deleting the editor earlier could mean that
  // no answer was ever on its way.
  ASSERT_TRUE(spinUntil([&] {
    const auto requests = service.requests();
    return std::any_of(requests.begin(), requests.end(),
                       [](const FakeRequest& r) { return r.path == "/api/v1/app/pos/serials"; });
  }));
  delete editor;
  // The condition never holds, so this simply runs the event loop for 400 ms. That is longer than
  // the 150 ms delay, so the late answer arrives while the editor is already gone.
  spinUntil([] { return false; }, 400ms);
  EXPECT_EQ(world->state().cart.lines[0].serials, QStringList{});
}

// One editor per window, kept hidden between uses: each opening starts from its own line, the
// serials fetched for an earlier opening are dropped, and each caller hears only of its own
// opening closing (never once it is gone; the editor closes with it).
TEST_F(TillDialogsTest, TheKeptLineEditorStartsEachOpeningFromItsLine) {
  // The counter is shared with the request handler and numbers the answers. The first request gets
  // SN-1 after 300 ms and the second gets SN-2 at once, so a serial tells which opening asked for
  // it.
  auto asked = std::make_shared<std::atomic<int>>(0);
  service.on("GET", "/api/v1/app/pos/serials", [asked](const FakeRequest&) {
    const int n = ++*asked;
    FakeAnswer a = FakeAnswer::json(Json::array({Json{{"serial", "SN-" + std::to_string(n)}, {"receivedAt", "x"}}}));
    if (n == 1) a.delay = 300ms;
    return a;
  });
  api::CounterItemDto phone = itemOf(QStringLiteral("ph"), QStringLiteral("25000"));
  phone.trackSerials = true;
  world->till().add(phone);
  world->till().add(itemOf(QStringLiteral("cup"), QStringLiteral("120")));
  world->till().add(itemOf(QStringLiteral("cup"), QStringLiteral("120")));
  window->show();
  // Reads the cart as it is at the time of the call, so each opening gets the current line. A
  // variant that is not in the cart gives an empty line.
  const auto lineOf = [&](const QString& variant) {
    for (const CartLine& l : world->state().cart.lines)
      if (l.variantId == variant) return l;
    return CartLine{};
  };
  // The owner is a child of the window, which keeps the editor. It can therefore be destroyed on
  // its own at the end, while the editor lives on.
  auto owner = std::make_unique<QWidget>(window.get());
  int closedFirst = 0;
  int closedSecond = 0;
  LineEditorDialog* editor = openLineEditor(owner.get(), *world->container, lineOf(QStringLiteral("ph")), shop(), false,
                                            {}, [&] { ++closedFirst; });
  const QPointer<LineEditorDialog> kept(editor);
  auto* serials = editor->findChild<QPlainTextEdit*>(QStringLiteral("lineSerials"));
  auto* chips = editor->findChild<QListWidget*>(QStringLiteral("lineSerialChips"));
  auto* note = editor->findChild<QLineEdit*>(QStringLiteral("lineNote"));
  ASSERT_NE(serials, nullptr);
  // The first request must be under way before the editor closes, so that its delayed answer falls
  // into the next opening.
  ASSERT_TRUE(spinUntil([&] { return asked->load() == 1; }));
  // Two typed serials raise the quantity to 2 while the line in the cart still has 1. With the
  // note they are leftovers that the next opening must not show.
  serials->setPlainText(QStringLiteral("SN-X\nSN-Y"));
  QTest::keyClicks(note, QStringLiteral("gift"));
  EXPECT_EQ(editor->fields().quantity, QStringLiteral("2"));
  editor->reject();
  EXPECT_EQ(closedFirst, 1);

  struct Case {
    const char* name;
    QString variant;
    bool serialsShown;
    QString quantity;
  };
  const Case cases[] = {
      {"a line without serials, while the last one's serials arrive", QStringLiteral("cup"), false,
       QStringLiteral("2")},
      {"the serial line again", QStringLiteral("ph"), true, QStringLiteral("1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditorDialog* again =
        openLineEditor(owner.get(), *world->container, lineOf(c.variant), shop(), false, {}, [&] { ++closedSecond; });
    // The pointer would be null if closing had destroyed the editor. Together with the count below
    // it shows that the same object is used again.
    ASSERT_TRUE(kept);
    EXPECT_EQ(again, editor);
    EXPECT_EQ(window->findChildren<LineEditorDialog*>().size(), 1u);
    // The first opening's serials are answered by now.
    spinUntil([] { return false; }, 400ms);
    EXPECT_EQ(serials->isVisibleTo(editor), c.serialsShown);
    // The expected quantities come from the lines in the cart: 2 for the cup, which was added
    // twice, and 1 for the phone, not the 2 that the dropped serials had made of it.
    EXPECT_EQ(editor->fields().quantity, c.quantity);
    EXPECT_TRUE(editor->fields().note.isEmpty());
    EXPECT_TRUE(editor->fields().serials.isEmpty());
    if (c.serialsShown) {
      ASSERT_TRUE(spinUntil([&] { return editor->inStock().has_value(); }));
      ASSERT_EQ(chips->count(), 1) << "only this opening's serials";
      // The cup's opening asks for no serials, so the phone's second opening makes the second
      // request and gets SN-2. SN-1 here would mean that the answer to the first opening was kept.
      EXPECT_EQ(chips->item(0)->text(), QStringLiteral("SN-2"));
      EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == serials; }));
    } else {
      EXPECT_FALSE(editor->inStock().has_value()) << "the last opening's serials were dropped";
      EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == editor->quantityField(); }));
    }
    editor->reject();
  }
  // Each close was reported to the callback of its own opening: one for the first, two for the
  // openings in the loop.
  EXPECT_EQ(closedFirst, 1);
  EXPECT_EQ(closedSecond, 2);

  // An owner that goes takes its opening with it, and hears nothing.
  openLineEditor(owner.get(), *world->container, lineOf(QStringLiteral("cup")), shop(), false, {},
                 [&] { ++closedSecond; });
  ASSERT_TRUE(editor->isVisible());
  owner.reset();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(closedSecond, 2);
  // Nothing was applied when the owner went, so the cup still has its quantity of 2.
  EXPECT_EQ(lineOf(QStringLiteral("cup")).quantity, 2);
}

// The editor made ahead of the first opening asks for nothing, and the first opening of a serial
// line is then as any later one: its fields from the line, its serials fetched, the focus on them.
TEST_F(TillDialogsTest, AnEditorMadeAheadStartsAtItsFirstOpening) {
  service.on("GET", "/api/v1/app/pos/serials",
             FakeAnswer::json(Json::array({Json{{"serial", "SN-1"}, {"receivedAt", "x"}}})));
  api::CounterItemDto phone = itemOf(QStringLiteral("ph"), QStringLiteral("25000"));
  phone.trackSerials = true;
  world->till().add(phone);
  window->show();
  prepareLineEditor(window.get(), *world->container);
  // The editor is made ahead from the event loop, not within the call above, so the test waits
  // until it exists and says that it is readied.
  ASSERT_TRUE(spinUntil([&] {
    const LineEditorDialog* ahead = keptOf<LineEditorDialog>(window.get());
    return ahead != nullptr && ahead->readied();
  }));
  const auto serialAsks = [&] {
    const auto requests = service.requests();
    return std::count_if(requests.begin(), requests.end(),
                         [](const FakeRequest& r) { return r.path == "/api/v1/app/pos/serials"; });
  };
  EXPECT_EQ(serialAsks(), 0);
  LineEditorDialog* editor =
      openLineEditor(window.get(), *world->container, world->state().cart.lines[0], shop(), false, {}, [] {});
  // The opening must take up the prepared editor. A new one would make the preparation pointless
  // and could hide an error in how it is first filled.
  EXPECT_EQ(editor, keptOf<LineEditorDialog>(window.get()));
  EXPECT_EQ(editor->fields().quantity, QStringLiteral("1"));
  ASSERT_TRUE(spinUntil([&] { return editor->inStock().has_value(); }));
  // One request for one opening: preparing the editor added none.
  EXPECT_EQ(serialAsks(), 1);
  auto* serials = editor->findChild<QPlainTextEdit*>(QStringLiteral("lineSerials"));
  ASSERT_NE(serials, nullptr);
  EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == serials; }));
  editor->reject();
}

TEST_F(TillDialogsTest, BillDateChipsAndCalendar) {
  // The outer optional says whether the callback has run, the inner one which day it was given. An
  // inner value of none stands for today, so "ran with today" and "never ran" stay apart.
  std::optional<std::optional<QString>> got;
  pickBillDate(window.get(), QStringLiteral("2000-01-01"), [&](const std::optional<QString>& day) { got = day; });
  auto* dialog = window->findChild<BillDateDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The dialog's own idea of today is used for the dates expected below, so they rest on the same
  // day as its range.
  const QDate today = dialog->today();
  dialog->findChild<QPushButton*>(QStringLiteral("billDateOther"))->click();
  auto* calendar = window->findChild<QCalendarWidget*>();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->minimumDate(), today.addDays(-31));
  EXPECT_EQ(calendar->maximumDate(), today);
  EXPECT_EQ(calendar->selectedDate(), today.addDays(-31)) << "a day older than the range opens at its start";
  calendar->setSelectedDate(today);
  // Enter goes to the widget around the calendar, which confirms the selected day.
  QTest::keyClick(calendar->parentWidget(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, std::nullopt) << "today is no bill date";

  got.reset();
  pickBillDate(window.get(), std::nullopt, [&](const std::optional<QString>& day) { got = day; });
  // The dialog of the earlier call may still be waiting for its deletion. Until it is gone,
  // findChild() could return that one instead of the new one.
  ASSERT_TRUE(spinUntil([&] { return window->findChildren<BillDateDialog*>().size() == 1; }));
  auto* second = window->findChild<BillDateDialog*>();
  const QList<QPushButton*> chips = second->findChildren<QPushButton*>(QStringLiteral("choiceTile"));
  ASSERT_EQ(chips.size(), 4);
  // The second tile is yesterday. It answers at once, with no further confirmation, so the result
  // is checked without waiting.
  chips[1]->click();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, std::optional(today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))));
  got.reset();
  pickBillDate(window.get(), std::nullopt, [&](const std::optional<QString>& day) { got = day; });
  ASSERT_TRUE(spinUntil([&] { return window->findChildren<BillDateDialog*>().size() == 1; }));
  window->findChild<BillDateDialog*>()->reject();
  drainEvents();
  EXPECT_FALSE(got.has_value()) << "Cancel runs nothing";
}

// Pages that come when the test lets them.
class HeldPages final : public BillPreviewPages {
 public:
  std::optional<api::ReceiptDto> asked;
  bool release = false;
  // Notes the receipt first, so that a test can see the request has arrived, then gives control
  // back to the event loop every 5 ms until release is set. After that the real pages are built.
  // The coroutine does not finish as long as release stays false.
  QCoro::Task<std::vector<doc::ElementPtr>> pages(ProviderContainer& container, api::ReceiptDto receipt,
                                                  PosStrings texts, QDateTime now) override {
    asked = receipt;
    while (!release) co_await QCoro::sleepFor(5ms);
    co_return co_await defaultPages()->pages(container, std::move(receipt), std::move(texts), now);
  }
  QCoro::Task<> print(ProviderContainer&, std::vector<doc::ElementPtr>) override { co_return; }
  // Reads the provider from a fresh container without overrides. The test's own container would
  // hand back this very object, and pages() would call itself. The shared pointer keeps the result
  // alive after the container is gone.
  static std::shared_ptr<BillPreviewPages> defaultPages() {
    ProviderContainer plain;
    return plain.read(billPreviewPagesProvider);
  }
};

TEST_F(TillDialogsTest, PreviewPagesAndPayingWhileTheyBuild) {
  ASSERT_TRUE(registerFonts());
  auto held = std::make_shared<HeldPages>();
  // Only the page builder is replaced. The world's till is used just to make the cart, and the
  // preview reads from this container.
  ProviderContainer container({override(billPreviewPagesProvider, std::shared_ptr<BillPreviewPages>(held))});
  world->till().add(itemOf(QStringLiteral("a"), QStringLiteral("450")));
  CartState bill = world->state().cart;
  bill.billDate = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
  std::optional<bool> pay;
  showBillPreview(window.get(), container, bill, shop(), std::nullopt, *Decimal::parse("450"),
                  [&](bool p) { pay = p; });
  auto* dialog = window->findChild<BillPreviewDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return held->asked.has_value(); }));
  EXPECT_EQ(held->asked->sale.orderNumber, QStringLiteral("PREVIEW"));
  // The pages are still held back here, so there is nothing to print yet, while the pay button
  // below must already work.
  EXPECT_FALSE(dialog->printButton()->isEnabled());
  dialog->payButton()->click();
  ASSERT_TRUE(spinUntil([&] { return pay.has_value(); }));
  EXPECT_TRUE(*pay) << "taking payment does not wait for the pages";
  // Lets the waiting coroutine run to its end. The pause below gives it time to do so before the
  // container, to which it holds a reference, goes out of scope.
  held->release = true;
  spinUntil([] { return false; }, 100ms);
}

TEST_F(TillDialogsTest, PreviewOfATwelveLineBillInBothLanguages) {
  ASSERT_TRUE(registerFonts());
  // The pictures are written next to the test program, in a folder that is made if it is not
  // there.
  const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(out));
  for (int i = 0; i < 12; ++i) {
    // The prices run from 120 to 615 in steps of 45 (120 + 45 * 11 = 615), so the amounts differ
    // from line to line.
    api::CounterItemDto item = itemOf(QStringLiteral("p%1").arg(i), QString::number(120 + 45 * i));
    item.name = QStringLiteral("Handloom item no. %1").arg(i + 1);
    world->till().add(item);
  }
  const CartState bill = world->state().cart;
  ProviderContainer container;
  for (const char* locale : {"en", "bn"}) {
    QWidget host;
    new PosStringsScope(&host, PosStrings(QString::fromLatin1(locale)));
    // The theme applies to the whole application, not just to this host, so it is set again for
    // each language before the dialog is built.
    applyTheme(buildTheme(Brightness::light, QString::fromLatin1(locale) == u"bn"));
    auto* dialog =
        new BillPreviewDialog(container, shop(), bill, *Decimal::parse("9999"), QStringLiteral("Front"), &host);
    dialog->show();
    ASSERT_TRUE(spinUntil([&] { return dialog->ready(); }));
    EXPECT_TRUE(dialog->printButton()->isEnabled());
    ASSERT_FALSE(dialog->pageLabels().isEmpty());
    // The pixmap may hold more pixels than it covers on screen. Its device-independent size is in
    // the same units as the dialog's width, so the two can be compared.
    EXPECT_LE(dialog->pageLabels()[0]->pixmap().deviceIndependentSize().width(), dialog->width()) << "scaled to fit";
    for (int turn = 0; turn < 3; ++turn) drainEvents();
    const QString name = QStringLiteral("%1/till_preview_%2.png").arg(out, QString::fromLatin1(locale));
    EXPECT_TRUE(dialog->grab().toImage().save(name));
    // Deleted by hand while its host and that host's strings still exist. The host itself goes at
    // the end of the turn.
    delete dialog;
  }
  // Puts back the light theme without the Bengali setting, so that the last language of the loop
  // does not carry over into later tests.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
