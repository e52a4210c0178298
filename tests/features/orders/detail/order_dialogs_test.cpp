// The order dialogs as a member meets them: a required reason keeps the cancel dialog open, the
// amount dialog checks against the largest amount and gives each opening its own key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

#include "core/ui/feedback.h"
#include "features/orders/ui/order_actions_dialogs.h"
#include "l10n/strings.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::spinUntil;

// Runs the event loop until a dialog of the given type is visible below the window, and returns
// null when none turned up in time. The lookup goes through the window's children, so the dialog
// has to be opened with that window as its parent.
template <class Dialog>
Dialog* openDialog(const QWidget& window) {
  Dialog* found = nullptr;
  spinUntil([&] {
    found = window.findChild<Dialog*>();
    return found != nullptr && found->isVisible();
  });
  return found;
}

struct DialogWindow {
  DialogWindow() {
    // Has to be in place before a dialog opens, as the tests compare its English texts.
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(800, 600);
    window.show();
  }
  QWidget window;
};

TEST(OrderDialogs, ARequiredReasonKeepsTheCancelDialogOpenUntilGiven) {
  DialogWindow w;
  // Two levels: the outer optional is empty until the dialog is answered. The inner one is empty
  // when the order is kept, and holds the reason when the cancel is confirmed.
  std::optional<std::optional<QString>> result;
  CancelRequest request;
  request.requireReason = true;
  // A QCoro task starts running when called, so the dialog is on its way before the next line. The
  // lambda is a named variable because the suspended coroutine still reads its captures through
  // it.
  auto waiting = [&]() -> QCoro::Task<> { result = co_await confirmCancel(&w.window, request); };
  QCoro::Task<> task = waiting();
  CancelDialog* dialog = openDialog<CancelDialog>(w.window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->reasonField()->hasFocus() || dialog->focusWidget() == dialog->reasonField());
  // Blanks alone count as no reason, so the dialog stays open and shows its problem line.
  dialog->reasonField()->setText(QStringLiteral("   "));
  dialog->confirmButton()->click();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->problemLine()->isVisibleTo(dialog));
  EXPECT_EQ(dialog->problemLine()->text(), QStringLiteral("Required"));
  dialog->reasonField()->setText(QStringLiteral("  Out of stock "));
  dialog->confirmButton()->click();
  ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  // The reason comes back without the spaces around it.
  EXPECT_EQ(*result, QStringLiteral("Out of stock"));
}

TEST(OrderDialogs, WithoutARequiredReasonAnEmptyOneConfirmsAndKeepingGivesNone) {
  DialogWindow w;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    std::optional<std::optional<QString>> result;
    auto waiting = [&]() -> QCoro::Task<> { result = co_await confirmCancel(&w.window); };
    QCoro::Task<> task = waiting();
    CancelDialog* dialog = openDialog<CancelDialog>(w.window);
    ASSERT_NE(dialog, nullptr);
    (keep ? dialog->keepButton() : dialog->confirmButton())->click();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    // Confirming without a reason gives an empty string, while keeping the order gives no value. A
    // caller must not treat the two alike.
    EXPECT_EQ(*result, keep ? std::nullopt : std::optional<QString>(QString()));
    // Lets the closed dialog finish its pending events, so that the next round's openDialog() does
    // not find the old one.
    test::drainEvents();
  }
}

TEST(OrderDialogs, TheAmountDialogRefusesACentOverAndEachOpeningHasItsOwnKey) {
  DialogWindow w;
  std::vector<QString> keys;
  for (int opening = 0; opening < 2; ++opening) {
    std::optional<std::optional<AmountEntry>> result;
    AmountRequest request;
    request.currency = QStringLiteral("BDT");
    // The largest amount itself is allowed: 1250.01 is refused with the tooMuch text below, and
    // 1250 goes through.
    request.largest = Decimal(1250);
    request.tooMuch = QStringLiteral("More than is owed");
    request.title = QStringLiteral("Record payment");
    request.initial = QStringLiteral("1250.00");
    auto waiting = [&]() -> QCoro::Task<> { result = co_await askAmount(&w.window, request); };
    QCoro::Task<> task = waiting();
    AmountDialog* dialog = openDialog<AmountDialog>(w.window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("1250.00"));
    dialog->amountField()->setText(QStringLiteral("1250.01"));
    dialog->saveButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->problemLine()->text(), QStringLiteral("More than is owed"));
    // Zero is refused with a message of its own, which replaces the one about the largest amount.
    dialog->amountField()->setText(QStringLiteral("0"));
    dialog->saveButton()->click();
    EXPECT_EQ(dialog->problemLine()->text(), QStringLiteral("Enter an amount above zero"));
    dialog->amountField()->setText(QStringLiteral("1250"));
    dialog->noteField()->setText(QStringLiteral("   "));
    dialog->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->amount, Decimal(1250));
    // A note of blanks comes back as no note at all.
    EXPECT_FALSE((*result)->note.has_value());
    keys.push_back((*result)->key);
    test::drainEvents();
  }
  // Both openings entered the same amount and note, so the difference can't come from the content.
  EXPECT_NE(keys[0], keys[1]);
}

}  // namespace
}  // namespace ivrelt
