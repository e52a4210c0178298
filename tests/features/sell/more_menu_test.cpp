// The More menu by table (which entries are shown and which can be chosen), then the menu as
// the button fills it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <atomic>
#include <thread>

#include "core/payments_in_flight.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "features/sell/model/more_menu_model.h"
#include "features/sell/ui/more_menu.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/till/model/offline_queue.h"
#include "features/till/model/payment_submission.h"
#include "l10n/strings.h"
#include "sell_rig.h"
#include "shifts/shift_fixtures.h"
#include "support/form_dialog_close.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using E = MoreEntry;

// The baseline each table row starts from: a shift, both rights and a bill with lines. What is not
// set keeps its default, which has to mean online, no draft and not yet paying, as the first row
// expects eleven enabled entries.
MoreFacts sellingMenu() {
  MoreFacts f;
  f.openShift = true;
  f.canRefund = true;
  f.canDrawer = true;
  f.billHasLines = true;
  return f;
}

// "exchange+ hold+ ..." : each shown entry, + enabled, - greyed, | a divider before it.
std::string shape(const QList<MoreRow>& rows) {
  // Indexed by the number of the MoreEntry value, so the order here must follow the enum's. A new
  // entry needs its name at the same place, or later names shift and the last one reads past the
  // array.
  static const char* names[] = {"exchange", "hold",       "saveQuote", "quotes", "clear", "cash",
                                "noSale",   "fullscreen", "keys",      "report", "close"};
  std::string out;
  for (const MoreRow& r : rows) {
    // The blank goes in front of each row but the first, so the expected texts have none at either
    // end.
    if (!out.empty()) out += ' ';
    if (r.dividerBefore) out += '|';
    out += names[int(r.entry)];
    out += r.enabled ? '+' : '-';
  }
  return out;
}

TEST(MoreMenuModelTest, ShownAndEnabledEntries) {
  struct Case {
    const char* name;
    // Changes the baseline in place, so a row names only the facts that differ from a till with
    // every right.
    std::function<void(MoreFacts&)> change;
    const char* want;
  };
  // A hidden entry is missing from the text, while a greyed one stays with a minus. The divider
  // belongs to the first shown entry of a group: with no open shift, cash and noSale go and the
  // bar moves to fullscreen.
  const Case cases[] = {
      {"selling with every right", [](auto&) {},
       "exchange+ hold+ saveQuote+ quotes+ clear+ |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
      {"no open shift", [](auto& f) { f.openShift = false; }, "hold+ saveQuote+ quotes+ clear+ |fullscreen+ keys+"},
      {"no refund right: no exchange", [](auto& f) { f.canRefund = false; },
       "hold+ saveQuote+ quotes+ clear+ |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
      {"no drawer right: no cash, no sale, close", [](auto& f) { f.canDrawer = false; },
       "exchange+ hold+ saveQuote+ quotes+ clear+ |fullscreen+ keys+ report+"},
      {"an exchange under way", [](auto& f) { f.exchangeDraft = true; },
       "exchange- hold- saveQuote- quotes- clear+ |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
      {"an addition under way", [](auto& f) { f.addToDraft = true; },
       "exchange- hold- saveQuote- quotes- clear+ |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
      {"offline", [](auto& f) { f.online = false; },
       "exchange- hold+ saveQuote- quotes- clear+ |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
      {"an empty bill", [](auto& f) { f.billHasLines = false; },
       "exchange+ hold- saveQuote- quotes+ clear- |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
      {"on the pay panel: nothing that changes the bill", [](auto& f) { f.panel = TillPanel::pay; },
       "exchange- hold- saveQuote- quotes- clear- |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
      {"on the done panel", [](auto& f) { f.panel = TillPanel::done; },
       "exchange- hold- saveQuote- quotes- clear- |cash+ noSale+ fullscreen+ keys+ report+ |close+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so that one row's change does not leak into the next.
    MoreFacts facts = sellingMenu();
    c.change(facts);
    // Compares the whole menu as one text, so a wrong order, a lost divider or an extra entry
    // fails as much as a wrong enabled flag.
    EXPECT_EQ(shape(moreRows(facts)), c.want);
  }
}

class MoreMenuWidgetTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may rely on an open till.
  // The window is the parent of the menus and carries the English strings that their labels are
  // checked against.
  void SetUp() override {
    shop_ = test::contextFor(QStringLiteral("shop-a"));
    shop_.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.refund"), QStringLiteral("pos.drawer")};
    ASSERT_TRUE(sell_.open(shop_));
    window_ = std::make_unique<QWidget>();
    new PosStringsScope(window_.get(), PosStrings(QStringLiteral("en")));
  }
  // The window owns the menus, which were given the world's container, so it goes first and
  // nothing is left holding a container that is gone.
  void TearDown() override {
    window_.reset();
    sell_.world.reset();
  }
  // Returns null for an entry that is not shown, which the tests use as proof of hiding. Look an
  // entry up again after each fill() instead of keeping the pointer across it.
  QAction* entry(MoreMenu& menu, const char* name) {
    for (QAction* a : menu.menu()->actions())
      if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
  }

  test::SellWorld sell_;
  PosContext shop_;
  std::unique_ptr<QWidget> window_;
};

TEST_F(MoreMenuWidgetTest, TheMenuIsFilledFromTheLastValuesAndRunsItsEntries) {
  // The actions below write to these locals, but the menu lives until TearDown, so entries may be
  // triggered only while this body runs.
  int holds = 0;
  std::vector<std::optional<QString>> exchanges;
  std::vector<QString> opened;
  MoreMenu::Actions actions;
  actions.hold = [&] { ++holds; };
  actions.openExchange = [&](std::optional<QString> code) { exchanges.push_back(code); };
  actions.open = [&](const QString& location) { opened.push_back(location); };
  auto* menu = new MoreMenu(sell_.container(), actions, window_.get());
  EXPECT_EQ(menu->text(), QStringLiteral("More"));
  EXPECT_EQ(menu->toolTip(), QStringLiteral("More"));

  // One line on the bill, without which Hold and Clear would be greyed.
  sell_.till().add(test::itemOf(QStringLiteral("v1"), QStringLiteral("100")));
  // The values come first and fill() after them: the entries are made from whatever setValues was
  // given last.
  menu->setValues(shop_, sell_.state(), shop_.registers[0]);
  menu->fill();
  QStringList labels;
  for (QAction* a : menu->menu()->actions())
    if (!a->isSeparator()) labels.append(a->text());
  EXPECT_EQ(labels,
            (QStringList{QStringLiteral("\u21C4 Exchange"), QStringLiteral("Hold (F8)"),
                         QStringLiteral("Save as quotation"), QStringLiteral("Quotations"), QStringLiteral("Clear"),
                         QStringLiteral("Cash in / out"), QStringLiteral("Open drawer (no sale)"),
                         QStringLiteral("Full screen (F11)"), QStringLiteral("\u2328 Keyboard shortcuts (?)"),
                         QStringLiteral("Shift report"), QStringLiteral("Close shift")}));
  // Without the quotations area's dialogs the two entries stay greyed.
  EXPECT_FALSE(entry(*menu, "moreSaveQuote")->isEnabled());
  // The model enables both for these facts, as the first row of the table shows, so the grey here
  // comes from the menu that was given no way to open them.
  EXPECT_FALSE(entry(*menu, "moreQuotes")->isEnabled());

  entry(*menu, "moreHold")->trigger();
  entry(*menu, "moreExchange")->trigger();
  entry(*menu, "moreReport")->trigger();
  EXPECT_EQ(holds, 1);
  ASSERT_EQ(exchanges.size(), 1u);
  // Opened from the menu there is no code to start from, so the action gets an empty optional and
  // not an empty text.
  EXPECT_EQ(exchanges[0], std::nullopt);
  // The last part of the location is the id of the shift open on the register handed to setValues.
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/pos/shift/shift-reg-1")}));

  // The values of the last build count: a register without a shift, the bill emptied.
  sell_.till().clearBill();
  menu->setValues(shop_, sell_.state(), test::registerOf(QStringLiteral("reg-1"), true, false));
  menu->fill();
  // Two different answers are checked here: what needs a shift is gone from the menu, while what
  // needs lines on the bill stays and is greyed.
  EXPECT_EQ(entry(*menu, "moreExchange"), nullptr);
  EXPECT_EQ(entry(*menu, "moreReport"), nullptr);
  EXPECT_FALSE(entry(*menu, "moreHold")->isEnabled());
  EXPECT_FALSE(entry(*menu, "moreClear")->isEnabled());

  // A bill that came from a quotation is updated, not saved anew.
  TillState fromQuote = sell_.state();
  // A default quotation is enough, as its presence alone changes the label. The state is a copy,
  // so the till's own cart is untouched.
  fromQuote.cart.quotation = CartQuotation{};
  menu->setValues(shop_, fromQuote, shop_.registers[0]);
  menu->fill();
  EXPECT_EQ(entry(*menu, "moreSaveQuote")->text(), QStringLiteral("Update quotation"));
}

TEST_F(MoreMenuWidgetTest, ClearAsksFirstAndEmptiesTheBillOnlyOnYes) {
  auto* menu = new MoreMenu(sell_.container(), {}, window_.get());
  window_->show();
  sell_.till().add(test::itemOf(QStringLiteral("v1"), QStringLiteral("100")));
  menu->setValues(shop_, sell_.state(), shop_.registers[0]);
  menu->fill();
  // No comes first, because the refused round must leave the line that the second round then
  // clears.
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    entry(*menu, "moreClear")->trigger();
    ConfirmDialog* ask = nullptr;
    // Triggering gives no handle to the dialog, so it is looked for among the top-level windows
    // while events run. Asking for a visible one passes over the dialog closed in the round
    // before.
    ASSERT_TRUE(test::spinUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ConfirmDialog*>(w); d != nullptr && d->isVisible()) ask = d;
      return ask != nullptr;
    }));
    if (yes) {
      ask->accept();
    } else {
      ask->reject();
    }
    // The answer is acted on while events run, so the bill is read only after they are drained.
    test::drainEvents();
    // One check for both rounds: lines kept on no, none left on yes.
    EXPECT_EQ(sell_.state().cart.lines.isEmpty(), yes);
  }
}

// The bill being paid is not cleared from under the pay panel: the entries are greyed there, and
// a Clear confirmed after the till moved on to payment keeps the bill.
TEST_F(MoreMenuWidgetTest, TheBillBeingPaidIsNeitherClearedNorHeld) {
  auto* menu = new MoreMenu(sell_.container(), {}, window_.get());
  window_->show();
  sell_.till().add(test::itemOf(QStringLiteral("v1"), QStringLiteral("100")));
  menu->setValues(shop_, sell_.state(), shop_.registers[0]);
  menu->fill();
  // Asked while the entry is still enabled, so that the question is already open when the till
  // moves on.
  entry(*menu, "moreClear")->trigger();
  ConfirmDialog* ask = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ConfirmDialog*>(w); d != nullptr && d->isVisible()) ask = d;
    return ask != nullptr;
  }));
  // The till changes between the question and its answer, so greying the entry is not enough: the
  // panel has to be looked at again when the yes arrives.
  sell_.till().goPay();
  ASSERT_EQ(sell_.state().panel, TillPanel::pay);
  ask->accept();
  test::drainEvents();
  EXPECT_EQ(sell_.state().cart.lines.size(), 1) << "confirmed after the payment began";

  menu->setValues(shop_, sell_.state(), shop_.registers[0]);
  // Filled again from the paying state, the same menu greys what it offered a moment ago.
  menu->fill();
  EXPECT_FALSE(entry(*menu, "moreClear")->isEnabled());
  EXPECT_FALSE(entry(*menu, "moreHold")->isEnabled());
}

// A sale whose post the service holds: the till's Close shift says why it waits and opens
// nothing, the close dialog refuses its Close without sending it, and once the answer is in the
// shift closes. The dialog counts the sales of this register still queued on the device.
TEST_F(MoreMenuWidgetTest, CloseShiftWaitsForASaleStillOutAndCountsThisRegistersQueuedSales) {
  using namespace std::chrono_literals;
  const std::string detail = "/api/v1/app/pos/sessions/shift-reg-1";
  // Shared by copy with the service's handler, which may still be reading it when this body has
  // ended. It is atomic because the handler waits while the test goes on and sets it.
  auto release = std::make_shared<std::atomic<bool>>(false);
  sell_.service.on("POST", test::kSalesPath, [release](const test::FakeRequest&) {
    // Waits at most 4000 times 5 ms, about 20 seconds, and then answers anyway, so a test that
    // fails before the release does not hang.
    for (int i = 0; i < 4000 && !*release; ++i) std::this_thread::sleep_for(5ms);
    return test::FakeAnswer::json(Json{{"orderId", "o1"},
                                       {"orderNumber", "S-1"},
                                       {"grandTotal", "100"},
                                       {"paid", "100"},
                                       {"change", "0"},
                                       {"due", "0"}});
  });
  const Json open = test::detailJson({{"id", "shift-reg-1"}, {"registerId", "reg-1"}, {"status", "OPEN"}});
  sell_.service.on("GET", detail, test::FakeAnswer::json(open));
  sell_.service.on("POST", detail + "/close", test::FakeAnswer::json(test::detailJson({{"id", "shift-reg-1"}})));
  // Two sales of this register and one of another wait on the device.
  int row = 0;
  // The rows become q-1, q-2 and q-3. Two belong to reg-1, so a count that ignored the register
  // would say 3 where 2 is expected.
  for (const char* reg : {"reg-1", "reg-2", "reg-1"}) {
    const QString id = QStringLiteral("q-%1").arg(++row);
    test::run(OfflineQueue::enqueue(sell_.world->db, QStringLiteral("{}"), QLatin1String(reg), id, id, Decimal(50),
                                    shop_.tenantId));
  }
  auto* menu = new MoreMenu(sell_.container(), {}, window_.get());
  window_->show();

  sell_.till().add(test::itemOf(QStringLiteral("v1"), QStringLiteral("100")));
  sell_.till().goPay();
  // Made after goPay, since its key is taken from the state of the till. It has to outlive the
  // task started from it.
  auto payment = std::make_shared<PaymentSubmission>(*sell_.world->container, payKeyFor(sell_.state()),
                                                     PosStrings(QStringLiteral("en")));
  TenderRow cash{1, QStringLiteral("CASH"), QStringLiteral("100"), QString()};
  // Started but not awaited: the post hangs in the service, and the task is kept to be finished
  // after the release.
  QCoro::Task<PaymentOutcome> paying =
      payment->submit(PayMath(Decimal(100), Decimal(), {cash}), QStringLiteral("reg-1"));
  // Until the payment is counted as in flight nothing would hold the close back, so the test goes
  // on only from there.
  ASSERT_TRUE(test::spinUntil([&] { return sell_.container().read(paymentsInFlightProvider)->any(); }));

  menu->setValues(shop_, sell_.state(), shop_.registers[0]);
  menu->fill();
  entry(*menu, "moreClose")->trigger();
  // Gives a dialog opened by mistake the time to appear, or the check for none would prove
  // nothing.
  test::drainEvents();
  EXPECT_EQ(window_->findChild<CloseShiftDialog*>(), nullptr) << "no close while the sale is out";
  SnackBar* bar = SnackBar::current(window_.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->content().message,
            QStringLiteral("A sale is still being sent. Wait until it is done, then close the shift."));

  // Reached another way (the shift's page), the dialog refuses its Close while the sale is out.
  QCoro::Task<std::optional<api::SessionDetailDto>> closing =
      showCloseShift(window_.get(), sell_.container(), QStringLiteral("shift-reg-1"), QStringLiteral("BDT"));
  CloseShiftDialog* dialog = nullptr;
  // The dialog has to exist and to have read the shift before its field and button can be used.
  ASSERT_TRUE(test::spinUntil([&] { return (dialog = window_->findChild<CloseShiftDialog*>()) && dialog->loaded(); }));
  // The queued count arrives apart from the shift's detail, so it gets a wait of its own.
  ASSERT_TRUE(test::spinUntil([&] { return !dialog->queuedText().isEmpty(); }));
  EXPECT_EQ(dialog->queuedText(), QStringLiteral("2 sales of this register still wait on this device to be sent."));
  // A counted amount of 0 is enough to enable Close, so what stops the click below is the sale
  // still out and not a greyed button. Sent straight to the field, the key needs no focus.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
  QCoreApplication::sendEvent(dialog->countedField(), &key);
  ASSERT_TRUE(dialog->actionButton()->isEnabled());
  dialog->actionButton()->click();
  test::drainEvents();
  EXPECT_EQ(dialog->errorText(),
            QStringLiteral("A sale is still being sent. Wait until it is done, then close the shift."));
  // Counted over the requests the service received, since an error text alone would not show that
  // nothing was sent.
  int closes = 0;
  for (const test::FakeRequest& r : sell_.service.requests()) closes += r.path == detail + "/close" ? 1 : 0;
  EXPECT_EQ(closes, 0);

  *release = true;
  // Finishing the payment also ends its hold. The next line asserts that, because a second refusal
  // would leave the closing task without a result.
  EXPECT_TRUE(test::run(std::move(paying)).done.has_value());
  ASSERT_FALSE(sell_.container().read(paymentsInFlightProvider)->any());
  // The refusal left the dialog open and usable, so the same button now sends the close and ends
  // the task.
  dialog->actionButton()->click();
  const std::optional<api::SessionDetailDto> closed = test::run(std::move(closing));
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->id, "shift-reg-1");
}

// The close dialog with two sales of this register queued and its Close refused while a sale is
// out, in each language and theme.
TEST_F(MoreMenuWidgetTest, CloseShiftWaitingScreenshots) {
  const std::string detail = "/api/v1/app/pos/sessions/shift-reg-1";
  sell_.service.on(
      "GET", detail,
      test::FakeAnswer::json(test::detailJson({{"id", "shift-reg-1"}, {"registerId", "reg-1"}, {"status", "OPEN"}})));
  for (const char* id : {"q-1", "q-2"})
    test::run(OfflineQueue::enqueue(sell_.world->db, QStringLiteral("{}"), QStringLiteral("reg-1"),
                                    QString::fromLatin1(id), QString::fromLatin1(id), Decimal(50), shop_.tenantId));
  // The sale counts as out for as long as this handle lives. It looks unused but must stay outside
  // the loop over the looks, or Close would not be refused.
  const std::shared_ptr<void> out = sell_.container().read(paymentsInFlightProvider)->hold();
  test::inEachLook(QSize(900, 760), [&](QWidget& window, const QString& tag) {
    QCoro::Task<std::optional<api::SessionDetailDto>> closing =
        showCloseShift(&window, sell_.container(), QStringLiteral("shift-reg-1"), QStringLiteral("BDT"));
    CloseShiftDialog* dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = window.findChild<CloseShiftDialog*>()) && dialog->loaded(); }));
    // Both texts must be there before the picture: this one, and the refusal waited for below.
    ASSERT_TRUE(test::spinUntil([&] { return !dialog->queuedText().isEmpty(); }));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    QCoreApplication::sendEvent(dialog->countedField(), &key);
    dialog->actionButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !dialog->errorText().isEmpty(); }));
    test::saveScreenshot(*dialog, QStringLiteral("close_shift_waiting_") + tag);
    test::closeDropping(dialog);
    // A dialog dropped without closing the shift gives an empty result. The task is finished here,
    // before this look's window goes.
    EXPECT_EQ(test::run(std::move(closing)), std::nullopt);
  });
}

}  // namespace
}  // namespace ivrelt
