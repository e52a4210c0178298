// A cashier's ordinary moves at the till screen with a scanner in hand: bursts into the cash
// field and the line editor's quantity, two scans inside one lookup, an unknown code, the keys
// of the search field, and the Enter of the pay and done panels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/ui/busy_button.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/sell/ui/till_screen.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/cart.h"
#include "features/till/model/pay_panel_model.h"
#include "features/till/ui/bill_panel.h"
#include "features/till/ui/done_panel.h"
#include "features/till/ui/line_editor_dialog.h"
#include "features/till/ui/pay_panel.h"
#include "support/drawn_text.h"
#include "till_screen_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

constexpr char kScanQuotePath[] = "/api/v1/app/pos/quote";

// Subtotal and grand total are the same figure, with no discount and no tax, so the amount owed is
// exactly the string passed in.
Json scanQuote(const std::string& total) {
  return Json{{"subtotal", total},
              {"discountTotal", "0.00"},
              {"taxTotal", "0.00"},
              {"taxInclusive", true},
              {"grandTotal", total}};
}

// Counts only requests that match both method and path, so a GET to the same path is left out. The
// tests use it to show that a sale was sent once or not at all.
int scanPosts(const FakeService& service, const std::string& path) {
  int n = 0;
  for (const FakeRequest& r : service.requests()) n += r.method == "POST" && r.path == path ? 1 : 0;
  return n;
}

// One key sent to the window at `atMs`, as a keyboard sends it (press and release).
void scanKey(QWindow* window, int key, const QString& text, ulong atMs, bool repeat = false) {
  // Press and release carry the same timestamp, so only the gap between two calls says how fast
  // the keys came.
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
    // The event time is set by hand, which makes the typing pace independent of how fast the test
    // runs: the tests send keys 3 ms apart to pass for a scanner and 200 ms apart to pass for a
    // hand.
    event.setTimestamp(atMs);
    // sendEvent returns once the key has been handled, so a caller can check the synchronous
    // effects straight away.
    QCoreApplication::sendEvent(window, &event);
  }
}

// The till selling, the Clay tea cup (120) on the bill.
struct SellingRig : ScreenRig {
  // The checks here are EXPECT, because ASSERT returns from the function and can't be used in a
  // constructor. A rig that failed to get ready therefore still runs on into the test body.
  explicit SellingRig(bool editOnAdd = false, const char* locale = "en") : ScreenRig(true, editOnAdd, locale) {
    shop.service.on("POST", kScanQuotePath, FakeAnswer::json(scanQuote("120.00")));
    EXPECT_TRUE(spinUntil([&] { return screen->view().shows == TillShows::selling; }));
    // The tests tap a product by its position in the grid, so the list has to be filled before any
    // of them starts.
    EXPECT_TRUE(spinUntil([&] { return gridVariants().size() == 3; }));
    window.activateWindow();
  }
  // Pays from the bill; the panel once its cash row holds the amount and the focus.
  PayPanel* pay() {
    world.till().goPay();
    PayPanel* panel = nullptr;
    // The panel is fetched again on each turn, since the right side may still show the bill when
    // goPay returns. Waiting for the focus matters too: keys sent to the window go to whichever
    // widget holds it.
    const bool ready = spinUntil([&] {
      panel = qobject_cast<PayPanel*>(screen->rightPanel());
      return panel && panel->amountField(1) && panel->amountField(1)->hasFocus();
    });
    // Null when the panel was not ready in time, so callers assert on the result before they use
    // it.
    return ready ? panel : nullptr;
  }
};

}  // namespace

TEST(TillScan, AScannerBurstIntoTheCashFieldIsAScanNeverAnAmount) {
  SellingRig rig;
  rig.screen->grid()->tapGroup(0);
  ASSERT_EQ(rig.billVariants(), QStringList{QStringLiteral("v1")});
  PayPanel* panel = rig.pay();
  ASSERT_NE(panel, nullptr);
  QLineEdit* cash = panel->amountField(1);
  const QString prefilled = cash->text();
  ASSERT_EQ(prefilled, panel->state().rows[0].amount);
  // The whole amount is selected, so the first ordinary key would replace it. That is what makes a
  // scanner burst dangerous here and why the selection is checked again afterwards.
  ASSERT_EQ(cash->selectedText(), prefilled);

  rig.scanInto(QStringLiteral("8901234567890"), 10'000);
  ASSERT_TRUE(spinUntil([&] { return !rig.toast().isEmpty(); }));
  EXPECT_EQ(rig.toast(), QStringLiteral("Go back to the bill (Esc) to add 8901234567890."));
  EXPECT_EQ(cash->text(), prefilled) << "the burst is taken back out of the field";
  EXPECT_EQ(panel->state().rows[0].amount, prefilled);
  EXPECT_EQ(cash->selectedText(), prefilled) << "still ready to be overwritten";
  EXPECT_EQ(rig.world.state().panel, TillPanel::pay) << "the scanner's Enter completed nothing";
  // A condition that is never true just runs the event loop for 150 ms. It gives a sale sent by
  // mistake the time to reach the service before the count below; the result is of no interest.
  spinUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(scanPosts(rig.shop.service, kSalesPath), 0);
  EXPECT_EQ(rig.billVariants(), QStringList{QStringLiteral("v1")}) << "the bill being paid stands still";

  // Typed by hand, an amount keeps to the number pad's nine whole digits, and one far above what
  // is owed is refused with a reason: neither the button nor Enter completes the sale.
  cash->selectAll();
  // Event time starts well after the burst, and the 200 ms steps keep each digit apart from the
  // one before, so these keys count as typing.
  ulong at = 20'000;
  for (const QChar c : QStringLiteral("12345678901")) {
    // Qt numbers the digit keys in a row, so the digit 7 gives Key_0 + 7, which is Key_7.
    scanKey(rig.window.windowHandle(), Qt::Key_0 + c.digitValue(), QString(c), at);
    at += 200;
  }
  // Eleven digits are sent and the last two, 0 and 1, are dropped. What stays, 123456789, is
  // within the field's length yet far above the 120 owed, so the refusal below comes from the
  // amount and not from the length.
  EXPECT_EQ(cash->text(), QStringLiteral("123456789"));
  EXPECT_FALSE(panel->payButton()->isEnabled());
  bool warned = false;
  // The warning is found by its text among all labels, and it must be visible, since a hidden
  // label with the same words would tell the cashier nothing.
  for (QLabel* label : panel->findChildren<QLabel*>())
    warned =
        warned || (label->isVisible() &&
                   label->text() == QStringLiteral("That is far more cash than is owed. Check the amount received."));
  EXPECT_TRUE(warned);
  // The extra 500 ms keeps this Enter from passing for the end of a burst, so it is judged as the
  // cashier's own key.
  scanKey(rig.window.windowHandle(), Qt::Key_Return, QStringLiteral("\r"), at + 500);
  spinUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(scanPosts(rig.shop.service, kSalesPath), 0);
  EXPECT_EQ(rig.world.state().panel, TillPanel::pay);
}

TEST(TillScan, AScannerBurstIntoTheLineEditorsQuantityAddsTheScannedProduct) {
  SellingRig rig(/*editOnAdd=*/true);
  rig.screen->grid()->tapGroup(0);
  LineEditorDialog* editor = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    editor = rig.window.findChild<LineEditorDialog*>();
    return editor && editor->isVisible() && editor->quantityField()->hasFocus();
  }));
  ASSERT_EQ(editor->quantityField()->text(), QStringLiteral("1"));
  // The dialog is a window of its own with its own handle. Keys sent to the till's window would
  // not go through the dialog at all.
  QWindow* dialogWindow = editor->windowHandle();
  ASSERT_NE(dialogWindow, nullptr);
  ulong at = 30'000;
  for (const QChar c : QStringLiteral("8901002")) {
    scanKey(dialogWindow, Qt::Key_0 + c.digitValue(), QString(c), at);
    at += 3;
  }
  // Seven digits at 3 ms each put this Enter at 30'021, right on the heels of the last digit, as a
  // scanner's closing key comes.
  scanKey(dialogWindow, Qt::Key_Return, QStringLiteral("\r"), at);
  // Only v2 is on the bill at this point: the tapped v1 is still held by the open editor and goes
  // on with Apply.
  ASSERT_TRUE(spinUntil([&] { return rig.billVariants() == QStringList{QStringLiteral("v2")}; }));
  EXPECT_EQ(editor->quantityField()->text(), QStringLiteral("1"));
  EXPECT_TRUE(editor->isVisible()) << "the scanner's Enter applied nothing";
  editor->applyButton()->click();
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().cart.lines.size() == 2; }));
  // One of each shows that neither product was counted twice and that no scanned digit ended up in
  // the editor's quantity.
  for (const CartLine& line : rig.world.state().cart.lines) EXPECT_EQ(line.quantity, 1) << line.variantId.toStdString();
}

TEST(TillScan, TwoScansInsideOneHeldLookupEachGoOnTheBillOnceInTheOrderRead) {
  SellingRig rig;
  {
    // The lookup delays are shared state under this mutex. The inner block releases it before the
    // scan, so a lookup that needs it is not held up.
    std::lock_guard lock(rig.shop.delaysMutex);
    // The first code is answered 150 ms late and the second at once, so without ordering the
    // second product could reach the bill first.
    rig.shop.lookupDelays["8901001"] = std::chrono::milliseconds(150);
  }
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rig.screen->searchField(); }));
  const ulong after = rig.scanInto(QStringLiteral("8901001"), 40'000);
  // Starts 3 ms of event time after the first scan ends, long before the delayed answer to that
  // one is in.
  rig.scanInto(QStringLiteral("8901002"), after + 3);
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().cart.lines.size() == 2; }));
  // The wanted order is built with addItem itself rather than written out, so the test asks for
  // scans in the order read and leaves it to the cart where a new line is placed.
  CartState readOrder;
  readOrder = addItem(readOrder, rig.shop.items[0]);
  readOrder = addItem(readOrder, rig.shop.items[1]);
  QStringList want;
  for (const CartLine& line : readOrder.lines) want << line.variantId;
  EXPECT_EQ(rig.billVariants(), want);
  for (const CartLine& line : rig.world.state().cart.lines) EXPECT_EQ(line.quantity, 1);
  // One lookup for each scan: none merged, none sent again.
  EXPECT_EQ(rig.shop.requestsTo(kLookupPath), 2);
  EXPECT_TRUE(rig.screen->searchField()->text().isEmpty()) << rig.screen->searchField()->text().toStdString();
  // The size was already 2 above; a further 100 ms lets a late duplicate show itself.
  spinUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(rig.world.state().cart.lines.size(), 2) << "each exactly once";
}

TEST(TillScan, ACodeWithDoubledCharactersMarkedAsRepeatsIsLookedUpWhole) {
  SellingRig rig;
  // Each case only moves the focus; the scans and checks that follow are the same for both,
  // because a scan must work wherever the focus is.
  struct Case {
    const char* name;
    std::function<void()> focus;
  };
  auto* customer = rig.screen->findChild<QPushButton*>(QStringLiteral("tillCustomer"));
  ASSERT_NE(customer, nullptr);
  const Case cases[] = {
      {"into the search field", [&] { rig.screen->searchField()->setFocus(); }},
      {"over a focused button", [&] { customer->setFocus(); }},
  };
  ulong at = 70'000;
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.focus();
    ASSERT_TRUE(spinUntil([&] { return rig.window.focusWidget() != nullptr; }));
    // Back to back and 1 ms apart: the second of each "00" comes marked as a repeat.
    for (const ulong gap : {0UL, 1UL}) {
      // Each scan starts 500 ms after the end of the last, and the returned time is carried on, so
      // event time keeps rising through both cases and no two scans run together.
      at = rig.scanInto(QStringLiteral("8901001"), at + 500, gap, /*markRepeats=*/true);
      ++lines;
      // The same product scanned again raises its one line, so the quantity equals the number of
      // scans so far: 1 and 2 in the search field, 3 and 4 over the button. A lost character would
      // leave it behind, and the toast in the message would show why.
      ASSERT_TRUE(spinUntil([&] {
        return !rig.world.state().cart.lines.isEmpty() && rig.world.state().cart.lines[0].quantity == lines;
      })) << "gap "
          << gap << ": " << rig.toast().toStdString();
    }
  }
  EXPECT_EQ(rig.billVariants(), QStringList{QStringLiteral("v1")});
  for (const FakeRequest& r : rig.shop.service.requests()) {
    if (r.path == kLookupPath) {
      // Checked on what was sent, not just on the result: had the second 0 been dropped as a
      // repeat, the query would carry 890101.
      EXPECT_NE(r.query.find("code=8901001"), std::string::npos) << r.query;
    }
  }

  // In the pay panel's cash field too the burst is the whole code.
  PayPanel* panel = rig.pay();
  ASSERT_NE(panel, nullptr);
  rig.scanInto(QStringLiteral("8901001"), at + 500, 0, /*markRepeats=*/true);
  ASSERT_TRUE(spinUntil([&] { return !rig.toast().isEmpty(); }));
  EXPECT_EQ(rig.toast(), QStringLiteral("Go back to the bill (Esc) to add 8901001."));
}

TEST(TillScan, ThePayKeyWaitsForAScanStillLookedUpAndPaysTheBillWithIt) {
  // The rig is passed in rather than captured, because each way of paying gets a fresh till.
  struct Case {
    const char* name;
    std::function<void(SellingRig&, ulong at)> pay;
  };
  const Case cases[] = {
      {"Enter on the empty search field",
       [](SellingRig& rig, ulong at) { scanKey(rig.window.windowHandle(), Qt::Key_Return, QStringLiteral("\r"), at); }},
      {"F4", [](SellingRig& rig, ulong at) { scanKey(rig.window.windowHandle(), Qt::Key_F4, {}, at); }},
      {"the bill's pay button",
       [](SellingRig& rig, ulong) {
         // The cast gives null once another panel stands on the right. The ASSERT leaves only this
         // lambda, so the caller checks the panel again for itself.
         auto* bill = qobject_cast<BillPanel*>(rig.screen->rightPanel());
         ASSERT_NE(bill, nullptr);
         bill->payButton()->click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SellingRig rig;
    {
      std::lock_guard lock(rig.shop.delaysMutex);
      // 400 ms has to outlast the 150 ms pause below, so the lookup is still out when pay is
      // pressed, and yet end before the pay key gives up waiting. The next test uses 4000 ms for
      // the other side of that limit.
      rig.shop.lookupDelays["8901002"] = std::chrono::milliseconds(400);
    }
    rig.screen->grid()->tapGroup(0);
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rig.screen->searchField(); }));
    const ulong after = rig.scanInto(QStringLiteral("8901002"), 80'000);
    // Real time passes here for the lookup to stay out, while the 150 added to the key's timestamp
    // below separates it from the burst in event time. Both are needed: one does not move the
    // other.
    spinUntil([] { return false; }, std::chrono::milliseconds(150));
    ASSERT_EQ(rig.billVariants(), QStringList{QStringLiteral("v1")}) << "the lookup is still out";
    c.pay(rig, after + 150);
    // Nothing runs the event loop between the pay key and these checks, so they see the state the
    // key itself left: still the bill, with its button disabled.
    auto* bill = qobject_cast<BillPanel*>(rig.screen->rightPanel());
    ASSERT_NE(bill, nullptr) << "the pay panel waits for the scan";
    EXPECT_FALSE(bill->payButton()->isEnabled()) << "busy while it waits";
    ASSERT_TRUE(spinUntil([&] { return rig.world.state().panel == TillPanel::pay; }));
    // The scanned v2 stands above the tapped v1, since the newest line comes first. It is there
    // when the pay panel opens, so the customer pays for both.
    EXPECT_EQ(rig.billVariants(), (QStringList{QStringLiteral("v2"), QStringLiteral("v1")}));
    EXPECT_EQ(rig.toast(), QString()) << "nothing refused";
  }
}

TEST(TillScan, AScanTooLateForThePayKeyIsRefusedAloudAndLeavesTheBillAsPaid) {
  SellingRig rig;
  {
    std::lock_guard lock(rig.shop.delaysMutex);
    // Longer than the pay key is willing to wait, so the key gives up first. The waits below take
    // 10 seconds as their limit to leave room for it.
    rig.shop.lookupDelays["8901002"] = std::chrono::milliseconds(4000);
  }
  rig.screen->grid()->tapGroup(0);
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rig.screen->searchField(); }));
  const ulong after = rig.scanInto(QStringLiteral("8901002"), 90'000);
  scanKey(rig.window.windowHandle(), Qt::Key_F4, {}, after + 150);
  // Past the pay key's bound: no pay panel for a bill that may lack an item, and why.
  ASSERT_TRUE(spinUntil([&] { return !rig.toast().isEmpty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(rig.toast(),
            QStringLiteral("A scanned code is still being looked up. Press pay again once it is on the bill."));
  EXPECT_EQ(rig.world.state().panel, TillPanel::bill);
  // Refusing to pay does not drop the scan: its product still arrives on the bill afterwards, and
  // from then on paying works.
  ASSERT_TRUE(spinUntil([&] { return rig.billVariants().size() == 2; }, std::chrono::seconds(10)));
  rig.world.till().goPay();
  ASSERT_EQ(rig.world.state().panel, TillPanel::pay);
}

TEST(TillScan, AScannerBurstIntoAWalletsReferenceIsAScanAndItsEnterPaysNothing) {
  SellingRig rig;
  rig.screen->grid()->tapGroup(0);
  PayPanel* panel = rig.pay();
  ASSERT_NE(panel, nullptr);
  // The wallet is chosen by the tender property on its tile, which does not change with the
  // language as a caption would.
  for (QPushButton* tile : panel->findChildren<QPushButton*>())
    if (tile->property("tender").toString() == QStringLiteral("BKASH")) tile->click();
  QLineEdit* reference = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    // The new row's id is not known beforehand, so the row is found by its tender and the id then
    // leads to the field.
    for (const TenderRow& row : panel->state().rows)
      if (row.tender == QStringLiteral("BKASH")) reference = panel->referenceField(row.id);
    return reference && reference->isVisible();
  }));
  // A real click, as the cashier would make, gives the field the focus; the burst has to arrive
  // there for the test to mean anything.
  QTest::mouseClick(reference, Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return reference->hasFocus(); }));
  rig.scanInto(QStringLiteral("8901002"), 100'000);
  ASSERT_TRUE(spinUntil([&] { return !rig.toast().isEmpty(); }));
  EXPECT_EQ(rig.toast(), QStringLiteral("Go back to the bill (Esc) to add 8901002."));
  EXPECT_TRUE(reference->text().isEmpty()) << reference->text().toStdString();
  // The rows are checked as well as the field, since a reference left in the panel's state could
  // go out with the sale even if the field looked empty.
  for (const TenderRow& row : panel->state().rows) EXPECT_TRUE(row.reference.isEmpty()) << row.tender.toStdString();
  spinUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(scanPosts(rig.shop.service, kSalesPath), 0) << "the burst's Enter paid nothing";
  EXPECT_EQ(rig.world.state().panel, TillPanel::pay);

  // Typed by hand the reference is the cashier's.
  QTest::mouseClick(reference, Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return reference->hasFocus(); }));
  ulong at = 110'000;
  for (const QChar c : QStringLiteral("TX42")) {
    // Letter keys are numbered in a row like the digits, so T is Key_A + 19 and 4 is Key_0 + 4.
    // This holds only for capitals and digits, which is all the sample has.
    scanKey(rig.window.windowHandle(), c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.unicode() - 'A'),
            QString(c), at);
    at += 200;
  }
  EXPECT_EQ(reference->text(), QStringLiteral("TX42"));
}

TEST(TillScan, TheLineEditorsApplyKeepsAScanOfItsProductMadeWhileItWasOpen) {
  SellingRig rig(/*editOnAdd=*/true);
  // Each tap opens the editor because the rig was made with editOnAdd. Asking for a visible one
  // whose quantity has the focus keeps an editor that was just closed from being taken for the new
  // one.
  const auto openEditor = [&]() -> LineEditorDialog* {
    rig.screen->grid()->tapGroup(0);
    LineEditorDialog* editor = nullptr;
    const bool open = spinUntil([&] {
      editor = rig.window.findChild<LineEditorDialog*>();
      return editor && editor->isVisible() && editor->quantityField()->hasFocus();
    });
    return open ? editor : nullptr;
  };
  const auto quantity = [&] {
    // An empty bill counts as 0, which also keeps lines[0] from being read when there is none.
    // Looking at the first line is enough, as only one product is used here.
    return rig.world.state().cart.lines.isEmpty() ? 0 : rig.world.state().cart.lines[0].quantity;
  };
  ulong at = 120'000;
  const auto scanClayCup = [&](LineEditorDialog* editor, int want) {
    for (const QChar c : QStringLiteral("8901001")) {
      scanKey(editor->windowHandle(), Qt::Key_0 + c.digitValue(), QString(c), at);
      at += 3;
    }
    scanKey(editor->windowHandle(), Qt::Key_Return, QStringLiteral("\r"), at);
    // The clock is shared by all the scans in the test, and this gap keeps the next burst apart
    // from this one.
    at += 500;
    return spinUntil([&] { return quantity() == want; });
  };

  // Adding a line not yet on the bill: the scan puts one on, Apply its own.
  LineEditorDialog* editor = openEditor();
  ASSERT_NE(editor, nullptr);
  // The bill goes from 0 to 1 by the scan, behind the open editor. Apply then adds its own 1 to
  // make 2; writing its quantity over the line would leave 1 and lose the scanned cup.
  ASSERT_TRUE(scanClayCup(editor, 1));
  editor->applyButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !editor->isVisible(); }));
  EXPECT_EQ(quantity(), 2);

  // On a line already there (2, the editor at 3): 2 -> 3 by the scan, Apply adds its unit.
  editor = openEditor();
  ASSERT_NE(editor, nullptr);
  // The editor offers the 2 on the bill plus the one being added. After the scan the bill also
  // says 3, so Apply has to add one unit to reach 4 and not simply set the 3 it shows.
  ASSERT_EQ(editor->quantityField()->text(), QStringLiteral("3"));
  ASSERT_TRUE(scanClayCup(editor, 3));
  editor->applyButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !editor->isVisible(); }));
  EXPECT_EQ(quantity(), 4);

  // A quantity typed here while a scan changed it on the bill: neither wins unseen.
  editor = openEditor();
  ASSERT_NE(editor, nullptr);
  editor->quantityField()->setText(QStringLiteral("9"));
  // setText does not emit textEdited, which Qt keeps for changes made by the user, so the signal
  // is sent by hand to make the 9 count as typed.
  Q_EMIT editor->quantityField()->textEdited(QStringLiteral("9"));
  ASSERT_TRUE(scanClayCup(editor, 5));
  editor->applyButton()->click();
  // The bill now stands at 5 and the typed figure is 9. A typed quantity is a total and not a
  // step, so there is no sum that honours both, and Apply refuses.
  ASSERT_TRUE(spinUntil([&] { return SnackBar::current(editor) != nullptr; }));
  EXPECT_EQ(SnackBar::current(editor)->content().message,
            QStringLiteral("This line changed on the bill while it was open here. Close it and open it again."));
  EXPECT_TRUE(editor->isVisible());
  // Still the scan's 5: the refused Apply wrote neither its 9 nor one more unit.
  EXPECT_EQ(quantity(), 5);
}

TEST(TillScan, AScanOnTheDonePanelStartsTheNextSaleWithThatItem) {
  SellingRig rig;
  struct Case {
    const char* name;
    bool fromSearch;
  };
  const Case cases[] = {{"over the focused New sale button", false}, {"into the search field", true}};
  ulong at = 130'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The finished sale is made up here and handed to completed(), which brings up the done panel
    // without sending anything to the service.
    DoneInfo done;
    done.orderId = QStringLiteral("o-1");
    done.orderNumber = QStringLiteral("S-0001");
    done.total = QStringLiteral("120");
    done.change = QStringLiteral("0");
    done.due = QStringLiteral("0");
    rig.world.till().add(rig.shop.items[0]);
    rig.world.till().goPay();
    rig.world.till().completed(done);
    DonePanel* donePanel = nullptr;
    ASSERT_TRUE(spinUntil([&] {
      donePanel = qobject_cast<DonePanel*>(rig.screen->rightPanel());
      // The New sale button takes the focus by itself when the panel comes up. The first case
      // scans right over it, so the wait must finish before the burst.
      return donePanel && donePanel->newSaleButton()->hasFocus();
    }));
    if (c.fromSearch) {
      rig.screen->searchField()->setFocus();
      ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rig.screen->searchField(); }));
    }
    at = rig.scanInto(QStringLiteral("8901002"), at + 500);
    // Just v2: the paid v1 must not come along into the next sale.
    ASSERT_TRUE(spinUntil([&] { return rig.billVariants() == QStringList{QStringLiteral("v2")}; }))
        << rig.toast().toStdString();
    EXPECT_EQ(rig.world.state().panel, TillPanel::bill);
    EXPECT_FALSE(rig.world.state().done.has_value());
    // Both cases share one till, so the bill is emptied for the second to start as the first did.
    rig.world.till().clearBill();
  }
}

TEST(TillScan, TheOldShopsProductsAreNotTappableAfterAShopSwitch) {
  SellingRig rig;
  ASSERT_EQ(rig.gridVariants().size(), 3);
  // The new shop's list is slow to come.
  FakeAnswer slow = FakeAnswer::json(screenItems({namedItem("u1", "Clay pot", "300", "7700001")}));
  // Two seconds keep the new list out long enough for the tap and the checks below to fall between
  // the two shops.
  slow.delay = std::chrono::milliseconds(2000);
  rig.shop.service.on("GET", kProductsPath, slow);
  PosContext other = screenShopContext(true);
  other.tenantId = QStringLiteral("shop-u");
  rig.world.switchTo(other);
  // Both the new tenant and its restored state are waited for, so that the tap lands on the new
  // shop's till and an empty bill is not just a switch that is still under way.
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().tenantId == QStringLiteral("shop-u"); }));
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().restored; }));
  // Tapped through the grid's own method, which works without the grid being on screen, so hiding
  // it is not enough to pass: the old product must really be gone.
  rig.screen->grid()->tapGroup(0);
  drainEvents();
  EXPECT_TRUE(rig.world.state().cart.lines.isEmpty()) << rig.billVariants().join(u' ').toStdString();
  EXPECT_FALSE(rig.screen->grid()->isVisible()) << "the old shop's list is gone while the new one loads";
  ASSERT_TRUE(
      spinUntil([&] { return rig.gridVariants() == QStringList{QStringLiteral("u1")}; }, std::chrono::seconds(10)));
  // The same position now stands for the new shop's product, which shows that the earlier tap did
  // nothing because of the list and not because of the call.
  rig.screen->grid()->tapGroup(0);
  EXPECT_TRUE(spinUntil([&] { return rig.billVariants() == QStringList{QStringLiteral("u1")}; }));
}

TEST(TillScan, AnUnknownCodeIsNeverSilentAndLeavesTheFieldReady) {
  SellingRig rig;
  ASSERT_FALSE(rig.screen->productArea().list.isEmpty()) << "the list is full at rest";
  const ulong after = rig.scanInto(QStringLiteral("7777777"), 50'000);
  ASSERT_TRUE(spinUntil([&] { return !rig.toast().isEmpty(); }));
  EXPECT_EQ(rig.toast(), QStringLiteral("Nothing in the shop has the code 7777777. Ask a manager to add it."));
  EXPECT_TRUE(rig.screen->searchField()->text().isEmpty());
  // A good code straight after the unknown one proves the field was left empty: any digits still
  // in it would have joined this code and spoiled the lookup.
  rig.scanInto(QStringLiteral("12345"), after + 200);
  ASSERT_TRUE(spinUntil([&] { return rig.billVariants() == QStringList{QStringLiteral("v3")}; }));
  EXPECT_TRUE(rig.screen->searchField()->text().isEmpty());
}

TEST(TillScan, AfterTheLineEditorClosesAScanGoesToTheBillAloneAndTheSearchHasTheFocus) {
  SellingRig rig(/*editOnAdd=*/true);
  rig.screen->grid()->tapGroup(0);
  LineEditorDialog* editor = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (editor = rig.window.findChild<LineEditorDialog*>()) && editor->isVisible(); }));
  // Closed without Apply, so the tapped v1 never reaches the bill and the scan below can be the
  // only line on it.
  editor->reject();
  ASSERT_TRUE(spinUntil([&] { return rig.window.focusWidget() == rig.screen->searchField(); }));
  // The window manager has not given the till its activation back yet: the application's focus
  // is still elsewhere while the till's window, and its search field, take the scanner's keys.
  QWidget elsewhere;
  auto* button = new QPushButton(QStringLiteral("Elsewhere"), &elsewhere);
  elsewhere.show();
  elsewhere.activateWindow();
  button->setFocus();
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == button; }));
  // QApplication::focusWidget() follows the active window, while a window's own focusWidget()
  // remembers its place even when inactive. The two must differ here, or the case being tested has
  // not come about.
  ASSERT_EQ(rig.window.focusWidget(), rig.screen->searchField());
  rig.scanInto(QStringLiteral("12345"), 60'000);
  ASSERT_TRUE(spinUntil([&] { return rig.billVariants() == QStringList{QStringLiteral("v3")}; }));
  spinUntil([] { return false; }, std::chrono::milliseconds(100));
  // Adding the product a second time would raise this line's quantity or open another; the empty
  // search field below shows the code was not typed there as well.
  EXPECT_EQ(rig.world.state().cart.lines.size(), 1);
  EXPECT_TRUE(rig.screen->searchField()->text().isEmpty()) << rig.screen->searchField()->text().toStdString();
}

TEST(TillScan, TheSearchFieldTakesTheFocusBackWhenTheTillsWindowIsActiveAgain) {
  SellingRig rig;
  auto* customer = rig.screen->findChild<QPushButton*>(QStringLiteral("tillCustomer"));
  // The focus is first moved off the search field. Qt by itself would give it back to this button
  // when the window is active again, so finding it in the search shows that the till put it there.
  customer->setFocus();
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == customer; }));
  // A window of its own over the till, as the devices dialog is, then closed.
  QWidget devices;
  devices.show();
  devices.activateWindow();
  // The other window must really become active first; without that there is no return to the till
  // to react to.
  ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &devices; }));
  devices.close();
  rig.window.activateWindow();
  EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rig.screen->searchField(); }));
}

TEST(TillScan, TheSearchFieldsEscAndEnterDoWhatTheShortcutSheetSays) {
  SellingRig rig;
  QLineEdit* search = rig.screen->searchField();
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == search; }));
  search->setText(QStringLiteral("cup"));
  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_TRUE(search->text().isEmpty()) << "Esc clears the search";

  // Back on the till after a sale: Enter in the search field starts the new sale, once per press.
  DoneInfo done;
  done.orderId = QStringLiteral("o-1");
  done.orderNumber = QStringLiteral("S-0001");
  done.total = QStringLiteral("120");
  done.change = QStringLiteral("30");
  done.due = QStringLiteral("0");
  rig.world.till().add(rig.shop.items[0]);
  rig.world.till().goPay();
  rig.world.till().completed(done);
  ASSERT_EQ(rig.world.state().panel, TillPanel::done);
  DonePanel* donePanel = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    donePanel = qobject_cast<DonePanel*>(rig.screen->rightPanel());
    return donePanel && donePanel->newSaleButton()->hasFocus();
  }));
  search->setFocus();
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == search; }));
  // The key is built by hand to carry the auto-repeat mark, which a keyClick does not set. It
  // stands for an Enter still held down from the step before.
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), /*autorep=*/true);
  QCoreApplication::sendEvent(search, &held);
  EXPECT_EQ(rig.world.state().panel, TillPanel::done) << "a held Enter skips past nothing";
  // An ordinary press of the same key does start the sale, so the held one was ignored for being a
  // repeat and not because Enter does nothing here.
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(rig.world.state().panel, TillPanel::bill);
}

TEST(TillScan, TheDonePanelsEnterIgnoresAHeldKey) {
  SellingRig rig;
  // Only the amounts are filled in; the order's id and number play no part in how the panel takes
  // its Enter.
  DoneInfo done;
  done.total = QStringLiteral("120");
  done.change = QStringLiteral("380");
  done.due = QStringLiteral("0");
  rig.world.till().add(rig.shop.items[0]);
  rig.world.till().goPay();
  rig.world.till().completed(done);
  DonePanel* panel = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (panel = qobject_cast<DonePanel*>(rig.screen->rightPanel())) != nullptr; }));
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), /*autorep=*/true);
  // Sent straight to the panel, so what is tested is the panel's own handling of the key and not
  // where the focus happens to be.
  QCoreApplication::sendEvent(panel, &held);
  EXPECT_EQ(rig.world.state().panel, TillPanel::done);
  QKeyEvent pressed(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(panel, &pressed);
  EXPECT_EQ(rig.world.state().panel, TillPanel::bill);
}

TEST(TillScan, EnterOnThePayPanelGoesThroughTheBusyButton) {
  SellingRig rig;
  FakeAnswer sale = FakeAnswer::json(Json{{"orderId", "o-1"},
                                          {"orderNumber", "S-0001"},
                                          {"grandTotal", "120.00"},
                                          {"paid", "120.00"},
                                          {"change", "0"},
                                          {"due", "0"},
                                          {"customerDueBalance", "0"}},
                                     201);
  // The answer is held back 600 ms so that the sale is still out while the button and the sending
  // line are checked.
  sale.delay = std::chrono::milliseconds(600);
  rig.shop.service.on("POST", kSalesPath, sale);
  rig.screen->grid()->tapGroup(0);
  PayPanel* panel = rig.pay();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->payButton()->isEnabled());
  scanKey(rig.window.windowHandle(), Qt::Key_Return, QStringLiteral("\r"), 70'000);
  // Read right after the key, before the event loop runs again: the button has to be busy at once,
  // or a second Enter could slip in.
  EXPECT_TRUE(panel->payButton()->busy()) << "the spinner shows";
  EXPECT_FALSE(panel->payButton()->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return scanPosts(rig.shop.service, kSalesPath) == 1; }));
  // Lets waiting renders happen first, since a render that worked out the button's state afresh is
  // what could enable it again too early.
  drainEvents();
  EXPECT_FALSE(panel->payButton()->isEnabled()) << "no render enables it while the sale is out";
  EXPECT_TRUE(panel->sendingLine()->isVisible());
  EXPECT_EQ(panel->sendingLine()->text(), QStringLiteral("Sending the sale… It is not lost if this takes a while."));
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().panel == TillPanel::done; }));
  // The done panel is up and the count is still 1, so Enter led to a single sale.
  EXPECT_EQ(scanPosts(rig.shop.service, kSalesPath), 1);
}

TEST(TillScan, ACustomerNamedInMarkupShowsAsTypedOnTheChipAndTheButton) {
  SellingRig rig;
  rig.screen->grid()->tapGroup(0);
  NewCustomer customer;
  // A tooltip set from this name as it stands would be taken for rich text by Qt, and the tag
  // would be drawn as an image instead of shown as letters.
  customer.name = QStringLiteral("<img src=\"/dev/zero\">");
  customer.phone = QStringLiteral("01711000000");
  customer.manual = true;
  rig.world.till().newCustomer(customer);
  auto* button = rig.screen->findChild<QPushButton*>(QStringLiteral("tillCustomer"));
  QToolButton* chip = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    chip = rig.screen->findChild<QToolButton*>(QStringLiteral("billCustomerChip"));
    return chip && !chip->toolTip().isEmpty() && !button->toolTip().isEmpty();
  }));
  // The casts bring the two button classes to one pointer type, which a braced list in a range-for
  // needs.
  for (QWidget* shown : {static_cast<QWidget*>(chip), static_cast<QWidget*>(button)}) {
    SCOPED_TRACE(shown->objectName().toStdString());
    // AutoText lets Qt decide between plain and rich text, as it does for a tooltip. An unescaped
    // name would give an image and no such text; an escaped one gives no image and the name letter
    // for letter.
    const DrawnText tip = drawnAs(shown->toolTip(), Qt::AutoText);
    EXPECT_EQ(tip.images, 0);
    EXPECT_TRUE(tip.text.contains(customer.name)) << tip.text.toStdString();
  }
}

TEST(TillScan, TheDonePanelOfAQueuedSaleStopsSayingTheConnectionIsDownOnceItIsSent) {
  SellingRig rig;
  rig.shop.service.on("POST", kSalesPath,
                      FakeAnswer::json(Json{{"orderId", "o-9"},
                                            {"orderNumber", "S-0009"},
                                            {"grandTotal", "120.00"},
                                            {"paid", "120.00"},
                                            {"change", "0"},
                                            {"due", "0"},
                                            {"customerDueBalance", "0"}},
                                       201));
  rig.screen->grid()->tapGroup(0);
  // The till is marked offline before paying, so that the sale goes into the queue instead of to
  // the service.
  rig.world.till().markOffline();
  PayPanel* panel = rig.pay();
  ASSERT_NE(panel, nullptr);
  panel->payButton()->click();
  DonePanel* done = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (done = qobject_cast<DonePanel*>(rig.screen->rightPanel())) != nullptr; }));
  const auto says = [&](const char* text) {
    // Hidden labels don't count, so a message that was merely left in a hidden label is not taken
    // for one the cashier can read.
    for (QLabel* label : done->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == QString::fromUtf8(text)) return true;
    return false;
  };
  const char* down = "The connection is down, so this sale is kept on this device and sent when it is back.";
  ASSERT_TRUE(spinUntil([&] { return says(down); }));
  EXPECT_EQ(scanPosts(rig.shop.service, kSalesPath), 0);

  // The connection comes back: the replay sends the queued sale.
  rig.world.till().markOnline();
  // Going online may already have started the replay, so it is started here only when none is
  // running.
  if (!rig.world.till().syncRunning()) run(rig.world.till().sync());
  ASSERT_TRUE(spinUntil([&] { return scanPosts(rig.shop.service, kSalesPath) == 1; }));
  EXPECT_TRUE(
      spinUntil([&] { return says("The connection is back; this sale is no longer waiting on this device."); }));
  EXPECT_FALSE(says(down));
}

// The pay panel refusing a cash amount far above the bill, then sending the sale, in both
// languages and both themes, kept under the build tree for a person to look at.
TEST(TillScanScreenshot, ThePayPanelRefusingTooMuchCashAndSendingTheSale) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme is applied before the rig is built, so the widgets are made under the look they
      // are photographed in.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      SellingRig rig(false, locale);
      FakeAnswer sale = FakeAnswer::json(Json{{"orderId", "o-1"},
                                              {"orderNumber", "S-0001"},
                                              {"grandTotal", "120.00"},
                                              {"paid", "120.00"},
                                              {"change", "0"},
                                              {"due", "0"},
                                              {"customerDueBalance", "0"}},
                                         201);
      // Keeps the sale out for 800 ms, long enough for the picture of the sending state to be
      // taken before the done panel replaces it.
      sale.delay = std::chrono::milliseconds(800);
      rig.shop.service.on("POST", kSalesPath, sale);
      rig.screen->grid()->tapGroup(0);
      PayPanel* panel = rig.pay();
      ASSERT_NE(panel, nullptr);
      const QString theme = brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
      const auto shoot = [&](const char* what) {
        // The bill panel the pay panel replaced goes with the next turn of the main loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int turn = 0; turn < 5; ++turn) drainEvents();
        // Kind, language and theme are all in the name, as in till_pay_sending_bn_dark.png, so the
        // eight pictures don't overwrite each other, while a new run replaces the old ones.
        const QString name = QStringLiteral("%1/till_pay_%2_%3_%4.png")
                                 .arg(dir, QString::fromLatin1(what), QString::fromLatin1(locale), theme);
        EXPECT_TRUE(rig.window.grab().toImage().save(name)) << name.toStdString();
      };
      QLineEdit* cash = panel->amountField(1);
      cash->selectAll();
      ulong at = 90'000;
      // 50000 against a bill of 120 is past what the panel accepts as cash, so the warning is in
      // the first picture.
      for (const QChar c : QStringLiteral("50000")) {
        scanKey(rig.window.windowHandle(), Qt::Key_0 + c.digitValue(), QString(c), at);
        at += 200;
      }
      ASSERT_FALSE(panel->payButton()->isEnabled());
      shoot("too_much_cash");
      // Selecting the refused amount makes the next digit replace it. The 500 typed now is also
      // more than the 120 owed, but within reason, so the button comes back.
      cash->selectAll();
      for (const QChar c : QStringLiteral("500")) {
        scanKey(rig.window.windowHandle(), Qt::Key_0 + c.digitValue(), QString(c), at);
        at += 200;
      }
      ASSERT_TRUE(panel->payButton()->isEnabled());
      scanKey(rig.window.windowHandle(), Qt::Key_Return, QStringLiteral("\r"), at + 500);
      ASSERT_TRUE(panel->payButton()->busy());
      shoot("sending");
      // Waits for the sale to finish, so that no request is still under way when this round's rig
      // goes.
      ASSERT_TRUE(spinUntil([&] { return rig.world.state().panel == TillPanel::done; }));
    }
  }
  // The theme belongs to the whole application and would outlive this test, so the light one
  // without Bangla is put back for whatever runs next.
  applyTheme(buildTheme(Brightness::light, false));
}
