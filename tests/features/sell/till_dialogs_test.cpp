// The held bills and queued sales dialogs over a real till: a database file, real HTTP to the
// fake service on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include "core/api/generated/models/pos_sales.h"
#include "core/async/async.h"
#include "core/db/raw_sqlite.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "features/sell/ui/held_bills_dialog.h"
#include "features/sell/ui/sync_dialog.h"
#include "features/till/model/sale_queue.h"
#include "features/till/model/till_controller.h"
#include "sell_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::run;
using test::spinUntil;

// Presses the confirm dialog's buttons as they come up: yes or no.
void answerNextConfirm(bool yes) {
  // The zero timer runs on the next turn of the event loop, so this is called before the code that
  // opens the dialog, and the press happens while that code waits for its answer. If no confirm
  // dialog is visible by then, nothing is pressed.
  QTimer::singleShot(0, [yes] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<ConfirmDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      if (yes) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    }
  });
}

// Each test gets its own till, database file and parent window. The bill, the held bills and the
// sale queue belong to the till, so a test changes them through the helpers and then looks at both
// the dialog and the till's state.
class TillDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shop_ = test::contextFor(QStringLiteral("shop-a"));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can count on an
    // open till.
    ASSERT_TRUE(sell_.open(shop_));
    window_ = std::make_unique<QWidget>();
    new PosStringsScope(window_.get(), PosStrings(QStringLiteral("en")));
    window_->resize(900, 700);
    window_->show();
  }
  void TearDown() override {
    // The window goes first: the dialogs it owns were built with the container, which the world
    // owns, and must not outlive it.
    window_.reset();
    sell_.world.reset();
  }
  void bill(const QString& variant, int quantity) {
    // Units are added one by one and the till joins the same variant into one line: bill("a", 3)
    // gives a single line of 3 units at 250, 750 in all.
    for (int i = 0; i < quantity; ++i) sell_.till().add(test::itemOf(variant, QStringLiteral("250")));
  }
  std::optional<SnackBarContent> toast() const {
    // No bar means nothing was said, which callers tell apart from an empty message by the missing
    // value.
    SnackBar* bar = SnackBar::current(window_.get());
    if (bar == nullptr) return std::nullopt;
    return bar->content();
  }
  // Reads the queue from the database and not from a dialog, so a test can tell a row that is
  // hidden from one that is gone.
  std::vector<QueuedSale> rows() { return run(sell_.world->db->queued(QStringLiteral("shop-a"))); }
  void queue(const QString& id, const QString& label) {
    // The same id goes into the sale and to enqueue(), so tests that need two sales pass two ids.
    run(sell_.till().queue().enqueue(test::cashSaleOf(id), id, label, Decimal(50)));
  }

  test::SellWorld sell_;
  PosContext shop_;
  std::unique_ptr<QWidget> window_;
};

// The first hold has nothing to hold and has to leave no toast and no held bill; the later ones
// check label, message and order.
TEST_F(TillDialogsTest, HoldingLabelsTheBillByItsUnitsAndSaysSo) {
  holdCurrentBill(window_.get(), sell_.container());
  EXPECT_FALSE(toast().has_value()) << "an empty bill is not held";
  EXPECT_TRUE(sell_.state().parked.isEmpty());

  bill(QStringLiteral("a"), 2);
  bill(QStringLiteral("b"), 1);
  holdCurrentBill(window_.get(), sell_.container());
  // The message follows the write to the device, which finishes after holdCurrentBill returns,
  // hence the wait.
  ASSERT_TRUE(spinUntil([&] { return toast().has_value(); })) << "told once the device holds it";
  EXPECT_EQ(toast()->message, QStringLiteral("Bill held. Pick it up again from Bills."));
  EXPECT_EQ(toast()->tone, ToastTone::good);
  bill(QStringLiteral("c"), 1);
  holdCurrentBill(window_.get(), sell_.container());
  ASSERT_EQ(sell_.state().parked.size(), 2);
  // The newest held bill is first. The label counts units and not lines: two of a and one of b are
  // two lines but "3 items".
  EXPECT_EQ(sell_.state().parked[0].label, QStringLiteral("1 item"));
  EXPECT_EQ(sell_.state().parked[1].label, QStringLiteral("3 items"));
  EXPECT_TRUE(sell_.state().cart.lines.isEmpty());
}

// The device refusing the held bills' write: the cashier hears it instead of "held", the bill
// stays held in memory, and the next write of the held bills stores it with the rest.
TEST_F(TillDialogsTest, AHoldTheDeviceCannotStoreIsToldAndKeepsTheBill) {
  const QString file = sell_.dir.filePath(QStringLiteral("sell.sqlite"));
  bill(QStringLiteral("a"), 2);
  {
    // A second connection adds a trigger that makes SQLite refuse just the row keyed 'parked', so
    // the till's other entries can still be stored. The block closes this connection before the
    // till tries its write.
    test::RawSqlite raw(file);
    raw.exec(
        "CREATE TRIGGER no_room BEFORE INSERT ON till_entries WHEN NEW.entry_key = 'parked' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }
  holdCurrentBill(window_.get(), sell_.container());
  ASSERT_TRUE(spinUntil([&] { return toast().has_value(); }));
  EXPECT_EQ(toast()->message, QStringLiteral("The bill is held, but this device could not save it: resume it before "
                                             "the program closes, or it is lost."));
  EXPECT_EQ(toast()->tone, ToastTone::bad);
  ASSERT_EQ(sell_.state().parked.size(), 1);
  EXPECT_EQ(sell_.state().parked[0].cart.lines[0].variantId, QStringLiteral("a"));
  // The bill is in memory but no value was stored, which is what the warning tells the cashier.
  EXPECT_FALSE(run(sell_.world->db->tillRead(QStringLiteral("shop-a"), till_keys::parked)).has_value());

  {
    test::RawSqlite raw(file);
    raw.exec("DROP TRIGGER no_room");
  }
  bill(QStringLiteral("b"), 1);
  holdCurrentBill(window_.get(), sell_.container());
  // Waits for the good tone and not for just any toast: the earlier warning may still be showing
  // and would end the wait too soon.
  ASSERT_TRUE(spinUntil([&] { return toast() && toast()->tone == ToastTone::good; }));
  const std::optional<CachedJson> stored = run(sell_.world->db->tillRead(QStringLiteral("shop-a"), till_keys::parked));
  ASSERT_TRUE(stored.has_value());
  // One stored value holds both bills, so the second hold also saves the one that failed before.
  EXPECT_TRUE(stored->json.contains(QStringLiteral("\"variantId\":\"a\""))) << stored->json.toStdString();
  EXPECT_TRUE(stored->json.contains(QStringLiteral("\"variantId\":\"b\""))) << stored->json.toStdString();
}

TEST_F(TillDialogsTest, HeldBillsResumeSwapsTheCurrentBillAndDiscardKeepsTheDialogOpen) {
  bill(QStringLiteral("a"), 3);
  holdCurrentBill(window_.get(), sell_.container());
  bill(QStringLiteral("b"), 1);
  holdCurrentBill(window_.get(), sell_.container());

  auto* dialog = new HeldBillsDialog(window_.get(), sell_.container());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on close, so the guarded pointer is what shows that it has closed;
  // the raw pointer must not be used after that.
  QPointer<HeldBillsDialog> open(dialog);
  dialog->open();
  ASSERT_EQ(dialog->rowCount(), 2);
  // The first line is the bill's label and the second begins with its unit count, so the two read
  // alike here and differ once a bill has another label.
  EXPECT_TRUE(dialog->rowText(0).startsWith(QStringLiteral("1 item\n1 item · ")));
  EXPECT_TRUE(dialog->rowText(1).startsWith(QStringLiteral("3 items\n3 items · ")));
  EXPECT_TRUE(dialog->rowText(1).contains(QStringLiteral("750.00"))) << dialog->rowText(1).toStdString();

  // With a bill on the till, resuming holds it first under "Swapped out".
  bill(QStringLiteral("c"), 2);
  // Row 1 is the older bill, the three units of a.
  dialog->resumeAt(1);
  ASSERT_TRUE(spinUntil([&] { return open.isNull(); })) << "resume closes the dialog";
  ASSERT_EQ(sell_.state().cart.lines.size(), 1);
  EXPECT_EQ(sell_.state().cart.lines[0].variantId, QStringLiteral("a"));
  // Still two: a left the list and the bill with c came in at the front, which moves b to index 1.
  ASSERT_EQ(sell_.state().parked.size(), 2);
  EXPECT_EQ(sell_.state().parked[0].label, QStringLiteral("Swapped out"));
  EXPECT_EQ(sell_.state().parked[1].label, QStringLiteral("1 item"));

  auto* again = new HeldBillsDialog(window_.get(), sell_.container());
  again->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<HeldBillsDialog> still(again);
  again->open();
  // The first discard button belongs to row 0, the "Swapped out" bill. The effect is checked
  // without a wait, so the row has to go during the click itself.
  again->findChildren<QPushButton*>(QStringLiteral("heldDiscard")).first()->click();
  EXPECT_FALSE(still.isNull()) << "discard asks nothing and stays open";
  EXPECT_EQ(again->rowCount(), 1) << "the list follows the till";
  EXPECT_EQ(sell_.state().parked.size(), 1);
  EXPECT_EQ(sell_.state().parked[0].label, QStringLiteral("1 item"));
  // Resuming with an empty bill leaves one fewer.
  sell_.till().clearBill();
  again->resumeAt(0);
  EXPECT_TRUE(sell_.state().parked.isEmpty());
  ASSERT_TRUE(spinUntil([&] { return still.isNull(); }));

  HeldBillsDialog empty(window_.get(), sell_.container());
  EXPECT_TRUE(empty.showsNone());
  EXPECT_EQ(empty.rowCount(), 0);
}

// A bill whose payment went out without an answer, held with F8, is labelled as one, and its
// Discard first says what it drops: "No" keeps the bill and the request it went out with, "Yes"
// drops both.
TEST_F(TillDialogsTest, AHeldBillWithAnUnconfirmedPaymentSaysSoAndItsDiscardAsksFirst) {
  const QString key = QStringLiteral("7d1e6c1a-2b3c-4d5e-8f90-a1b2c3d4e5f6");
  const QString tenant = QStringLiteral("shop-a");
  bill(QStringLiteral("a"), 2);
  // Puts a request on the device under this payment's key. Its content does not matter to the
  // test, only whether the entry is still there after each answer.
  run(sell_.world->db->tillWrite(tenant, till_keys::sent(key), QStringLiteral("{}")));
  run(sell_.till().beginPayment(key));
  // The rest of the test needs a frozen bill; an ordinary one would be labelled "2 items" and
  // discarded without a question.
  ASSERT_TRUE(sell_.till().billFrozen());
  holdCurrentBill(window_.get(), sell_.container());
  ASSERT_EQ(sell_.state().parked.size(), 1);
  EXPECT_EQ(sell_.state().parked[0].label, QStringLiteral("Payment not confirmed"));
  // The key stays with the held bill, so a later discard can find the stored request that belongs
  // to it.
  EXPECT_EQ(sell_.state().parked[0].payKey, key);

  auto* dialog = new HeldBillsDialog(window_.get(), sell_.container());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  ASSERT_EQ(dialog->rowCount(), 1);
  EXPECT_TRUE(dialog->rowText(0).startsWith(QStringLiteral("Payment not confirmed\n")));
  // "No" comes first because it leaves the bill in place for the second round; after a "yes" there
  // would be no bill to ask about.
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    dialog->discardAt(0);
    ConfirmDialog* ask = nullptr;
    // discardAt() returns before the question is answered, so the test looks for a visible confirm
    // dialog among the top-level widgets.
    ASSERT_TRUE(spinUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ConfirmDialog*>(w); d != nullptr && d->isVisible()) ask = d;
      return ask != nullptr;
    })) << "discarded without a word";
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Discard a bill whose payment is not confirmed?"));
    // The question may be hidden or deleted once answered; the guarded pointer lets the wait below
    // accept either.
    const QPointer<ConfirmDialog> asking(ask);
    if (yes) {
      ask->accept();
    } else {
      ask->reject();
    }
    ASSERT_TRUE(spinUntil([&] { return !asking || !asking->isVisible(); }));
    // Lets the work that follows the answer run; otherwise the "no" round could pass simply
    // because nothing had happened yet.
    test::drainEvents();
    // The bill and its stored request go together: both remain after "no" and both are gone after
    // "yes".
    EXPECT_EQ(sell_.state().parked.isEmpty(), yes);
    EXPECT_EQ(run(sell_.world->db->tillRead(tenant, till_keys::sent(key))).has_value(), !yes);
  }
}

// Opened from the screen again, it is the dialog built the first time, showing the bills held
// while it was closed.
TEST_F(TillDialogsTest, TheHeldBillsDialogIsBuiltOnceAndShowsWhatWasHeldMeanwhile) {
  const auto openOne = [this]() -> HeldBillsDialog* {
    // The task is left running, since the test has to go on while the dialog is open. The dialog
    // is then found as a visible child of the window, and a timeout gives null.
    runDetached(showHeldBills(window_.get(), sell_.container()));
    HeldBillsDialog* shown = nullptr;
    spinUntil([&] {
      for (HeldBillsDialog* d : window_->findChildren<HeldBillsDialog*>())
        if (d->isVisible()) shown = d;
      return shown != nullptr;
    });
    return shown;
  };
  bill(QStringLiteral("a"), 2);
  holdCurrentBill(window_.get(), sell_.container());
  HeldBillsDialog* first = openOne();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rowCount(), 1);
  // This dialog was not set to delete itself on close, so rejecting it only hides it for the next
  // opening.
  first->reject();
  ASSERT_TRUE(spinUntil([&] { return !first->isVisible(); }));

  bill(QStringLiteral("b"), 1);
  holdCurrentBill(window_.get(), sell_.container());
  // Equal addresses alone would not prove reuse, as a new dialog could land where a deleted one
  // was; this pointer would be null in that case.
  const QPointer<HeldBillsDialog> kept(first);
  HeldBillsDialog* second = openOne();
  ASSERT_FALSE(kept.isNull());
  EXPECT_EQ(second, first);
  EXPECT_EQ(window_->findChildren<HeldBillsDialog*>().size(), 1);
  ASSERT_EQ(second->rowCount(), 2);
  EXPECT_TRUE(second->rowText(0).startsWith(QStringLiteral("1 item\n"))) << second->rowText(0).toStdString();
  // The bill is empty after the last hold, so resuming a swaps nothing in and only b stays held.
  second->resumeAt(1);
  EXPECT_TRUE(spinUntil([&] { return !second->isVisible(); })) << "a resume closes it";
  ASSERT_EQ(sell_.state().cart.lines.size(), 1);
  EXPECT_EQ(sell_.state().cart.lines[0].variantId, QStringLiteral("a"));
  EXPECT_EQ(sell_.state().parked.size(), 1);
}

// The bill being paid stays: a resume from the held bills is refused and said, and the dialog
// stays open with the held bill still in it.
TEST_F(TillDialogsTest, AResumeWhilePayingIsRefusedAloud) {
  bill(QStringLiteral("a"), 1);
  holdCurrentBill(window_.get(), sell_.container());
  bill(QStringLiteral("b"), 1);
  sell_.till().goPay();
  // The refusal depends on the pay panel being open; from the bill panel the same call would swap
  // the bills.
  ASSERT_EQ(sell_.state().panel, TillPanel::pay);
  auto* dialog = new HeldBillsDialog(window_.get(), sell_.container());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<HeldBillsDialog> open(dialog);
  dialog->open();
  dialog->resumeAt(0);
  ASSERT_FALSE(open.isNull()) << "the dialog stays";
  // The message appears on the dialog, so it is looked up there and not on the window as toast()
  // does.
  ASSERT_NE(SnackBar::current(dialog), nullptr);
  EXPECT_EQ(SnackBar::current(dialog)->content().message, QStringLiteral("Go back to the bill (Esc) to change it."));
  EXPECT_EQ(sell_.state().cart.lines[0].variantId, QStringLiteral("b"));
  EXPECT_EQ(sell_.state().parked.size(), 1);
  dialog->close();
}

TEST_F(TillDialogsTest, QueuedSalesShowRefusalsRetryAndTryNow) {
  // Two messages in one answer, to check that the row shows both, one to a line.
  Json refusal{{"message", Json::array({"Stock ran out", "Price changed"})}};
  sell_.service.on("POST", test::kSalesPath, FakeAnswer::json(refusal, 422));
  queue(QStringLiteral("k-1"), QStringLiteral("Rina"));
  queue(QStringLiteral("k-2"), QStringLiteral("1 item"));
  // Both sales are sent and refused, and a refused sale stays in the queue, so two rows remain.
  run(sell_.till().sync());
  ASSERT_EQ(rows().size(), 2u);

  SyncDialog dialog(window_.get(), sell_.container());
  dialog.show();
  ASSERT_TRUE(spinUntil([&] { return dialog.rowCount() == 2; }));
  const QString first = dialog.rowText(0);
  EXPECT_TRUE(first.startsWith(QStringLiteral("Rina · "))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("Stock ran out\nPrice changed")));
  EXPECT_TRUE(first.endsWith(QStringLiteral("Refused")));
  EXPECT_TRUE(dialog.canRetry(0));
  EXPECT_FALSE(dialog.canDiscard(0)) << "a cashier without shop.manage cannot discard";
  // The permission is checked in the method as well as for the button. No answer is prepared for a
  // confirm dialog, because none should open.
  run(dialog.discardAt(0));
  EXPECT_EQ(rows().size(), 2u) << "nor by a direct call";

  // A retry turns the row from "Refused" to "Waiting"; a waiting row offers no further retry,
  // while the other refused one still does.
  dialog.retryAt(0);
  ASSERT_TRUE(spinUntil([&] { return dialog.rowText(0).endsWith(QStringLiteral("Waiting")); }));
  EXPECT_FALSE(dialog.canRetry(0));
  EXPECT_TRUE(dialog.canRetry(1));

  // Try again now: the service takes the pending sale.
  sell_.service.on("POST", test::kSalesPath,
                   FakeAnswer::json(Json{{"orderId", "o1"},
                                         {"orderNumber", "S-o1"},
                                         {"grandTotal", "50"},
                                         {"paid", "50"},
                                         {"change", "0"},
                                         {"due", "0"}},
                                    201));
  ASSERT_TRUE(dialog.tryNowButton()->isEnabled());
  dialog.tryNowButton()->click();
  // Only the waiting sale went out and left the list. The refused one was not sent again, although
  // the service would now have taken it, and has moved up to row 0.
  ASSERT_TRUE(spinUntil([&] { return dialog.rowCount() == 1; }));
  EXPECT_TRUE(dialog.rowText(0).startsWith(QStringLiteral("1 item · ")));
  EXPECT_TRUE(dialog.rowText(0).endsWith(QStringLiteral("Refused")));
}

TEST_F(TillDialogsTest, AManagerDiscardsAQueuedSaleOnlyAfterSayingYes) {
  // A copy of the cashier's context with one more permission, so that permission alone makes the
  // difference.
  PosContext manager = shop_;
  manager.permissions.append(QStringLiteral("shop.manage"));
  sell_.world->switchTo(manager);
  // The switch takes effect over several turns: the context may be null while it loads, and the
  // till has to restore itself for the new one. The sale is queued only after that and after any
  // running sync.
  ASSERT_TRUE(spinUntil([&] {
    const PosContext* c = sell_.container().read(posContextProvider).valueOrPrevious();
    return c != nullptr && c->isManager() && sell_.state().restored;
  }));
  ASSERT_TRUE(spinUntil([&] { return !sell_.till().syncRunning(); }));
  // Should the sale be sent, it gets a 409. The row is still expected to read "Waiting", unlike
  // after the 422 in the test before.
  sell_.service.on("POST", test::kSalesPath, FakeAnswer::json(Json::object(), 409));
  queue(QStringLiteral("k-9"), QStringLiteral("1 item"));

  SyncDialog dialog(window_.get(), sell_.container());
  dialog.show();
  ASSERT_TRUE(spinUntil([&] { return dialog.rowCount() == 1; }));
  EXPECT_TRUE(dialog.canDiscard(0));
  EXPECT_TRUE(dialog.rowText(0).endsWith(QStringLiteral("Waiting")));
  // Prepared before the call, because run() does not return until the question is answered. "No"
  // has to leave the row in the database.
  answerNextConfirm(false);
  run(dialog.discardAt(0));
  EXPECT_EQ(rows().size(), 1u);
  answerNextConfirm(true);
  run(dialog.discardAt(0));
  EXPECT_TRUE(rows().empty());
  ASSERT_TRUE(spinUntil([&] { return dialog.showsAllDone(); }));
  EXPECT_FALSE(dialog.tryNowButton()->isEnabled()) << "nothing to send";
}

}  // namespace
}  // namespace ivrelt
