// The gateway refund dialog as a member meets it, over the fake service: what the amount field
// allows, the notes, the checks, the request and its key, each answer's message, and a close
// refused while the refund is out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "core/money/money.h"
#include "core/ui/feedback.h"
#include "features/transactions/public/gateway_refund.h"
#include "features/transactions/ui/gateway_refund_dialog.h"
#include "transactions_rig.h"

namespace ivrelt {
namespace {

using test::answerQuestion;
using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kRefundPath[] = "/api/v1/app/payments/orders/o-1/refund";

// Sets just the two capabilities that the cases vary; the others keep their defaults.
api::GatewayCapabilitiesDto capabilitiesOf(bool partial, bool once) {
  api::GatewayCapabilitiesDto out;
  out.partialRefund = partial;
  out.refundOnce = once;
  return out;
}

// Plays the caller that opens the dialog and waits for its reply, while the test drives the dialog
// itself. It can be opened again once the earlier dialog has closed.
struct RefundDialogRig {
  RefundDialogRig() {
    pay.start();
    pay.window.show();
  }

  // Opens the dialog and waits for it; the result lands in `result` when it closes.
  GatewayRefundDialog* open(std::optional<api::GatewayCapabilitiesDto> caps, const char* refundable = "1250.5") {
    // Clears the reply of an earlier opening, so that it cannot be taken for this one's.
    result.reset();
    auto waiting = [this](std::optional<api::GatewayCapabilitiesDto> c, Decimal most) -> QCoro::Task<> {
      std::optional<api::RefundResponseDto> reply =
          co_await showGatewayRefundDialog(&pay.window, *pay.rig.container, std::move(c), QStringLiteral("BDT"),
                                           QStringLiteral("bKash"), QStringLiteral("o-1"), std::move(most));
      result = std::move(reply);
    };
    task.emplace(waiting(std::move(caps), *Decimal::parse(refundable)));
    GatewayRefundDialog* found = nullptr;
    // The dialog appears through the event loop, so it is looked for until it is visible. The
    // pointer is null if none came, which the tests assert before using it.
    spinUntil([&] {
      found = pay.window.findChild<GatewayRefundDialog*>();
      return found != nullptr && found->isVisible();
    });
    return found;
  }

  // False before the first opening as well. Tests wait for this before they read the result.
  bool closed() const { return task && task->isReady(); }

  test::PayServiceRig pay;
  std::optional<QCoro::Task<>> task;
  // The outer optional is empty until the dialog has closed. The inner one is empty when it closed
  // without a refund, as after Cancel.
  std::optional<std::optional<api::RefundResponseDto>> result;
};

// Without known capabilities the amount is free, as with a gateway that takes part refunds. The
// two notes are independent: a gateway that refunds once and whole gets both, in a fixed order.
TEST(GatewayRefundDialog, TheAmountIsEditableOnlyWherePartRefundsAreAllowedAndTheNotesSaySo) {
  RefundDialogRig r;
  struct Case {
    const char* name;
    std::optional<api::GatewayCapabilitiesDto> caps;
    bool editable;
    const char* notes;
  };
  const Case cases[] = {
      {"no capabilities", std::nullopt, true, ""},
      {"partial", capabilitiesOf(true, false), true, ""},
      {"whole only", capabilitiesOf(false, false), false, "bKash refunds the whole payment or none of it."},
      {"whole only, once", capabilitiesOf(false, true), false,
       "bKash refunds the whole payment or none of it. bKash allows one refund per payment."},
      {"partial, once", capabilitiesOf(true, true), true, "bKash allows one refund per payment."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GatewayRefundDialog* dialog = r.open(c.caps);
    ASSERT_NE(dialog, nullptr);
    // The 1250.5 passed in is filled out to two decimals, the form in which it is also sent.
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("1250.50"));
    EXPECT_EQ(dialog->amountField()->isEnabled(), c.editable);
    // The cursor starts in the first field the member can fill, which is the reason where the
    // amount is locked.
    EXPECT_EQ(dialog->focusWidget(), c.editable ? dialog->amountField() : dialog->reasonField());
    EXPECT_EQ(dialog->notesLine()->text(), QString::fromUtf8(c.notes));
    // With nothing to say the line is hidden, not merely blank.
    EXPECT_EQ(dialog->notesLine()->isVisibleTo(dialog), *c.notes != '\0');
    EXPECT_EQ(dialog->header()->titleLine()->text(), QStringLiteral("Refund through bKash"));
    EXPECT_EQ(dialog->header()->bodyLine()->text(),
              money(QStringLiteral("1250.50"), u"BDT") + QStringLiteral(" left to refund on this order."));
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return r.closed(); }));
    EXPECT_EQ(*r.result, std::nullopt);
  }
  // None of the five cancelled openings sent a refund.
  EXPECT_TRUE(r.pay.requests("POST", kRefundPath).empty());
}

// One dialog stays open through all the cases, so each press must also clear the message left by
// the case before: "blank reason" follows an amount that was too high and expects no amount
// problem.
TEST(GatewayRefundDialog, RefundChecksTheAmountAndTheReasonAndSendsNothingUntilBothHold) {
  RefundDialogRig r;
  GatewayRefundDialog* dialog = r.open(std::nullopt, "500");
  ASSERT_NE(dialog, nullptr);
  const QString tooMuch = QStringLiteral("That is more than the ") + money(QStringLiteral("500"), u"BDT") +
                          QStringLiteral(" left to refund.");
  struct Case {
    const char* name;
    const char* amount;
    const char* reason;
    QString amountProblem;
    const char* reasonProblem;
  };
  // The limit is crossed by the smallest step, 500.01 against 500. The last case breaks both rules
  // at once and expects both messages, so the checks do not stop at the first problem.
  const Case cases[] = {
      {"zero", "0", "Damaged", QStringLiteral("Enter an amount above zero"), ""},
      {"zero with decimals", "0.00", "Damaged", QStringLiteral("Enter an amount above zero"), ""},
      {"a lone point", ".", "Damaged", QStringLiteral("Enter an amount above zero"), ""},
      {"empty", "", "Damaged", QStringLiteral("Enter an amount above zero"), ""},
      {"above the rest", "500.01", "Damaged", tooMuch, ""},
      {"blank reason", "100", "   ", QString(), "Required"},
      {"both", "0", "", QStringLiteral("Enter an amount above zero"), "Required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->amountField()->setText(QString::fromUtf8(c.amount));
    dialog->reasonField()->setText(QString::fromUtf8(c.reason));
    dialog->refundButton()->click();
    // Gives a request or a question that should not come the chance to appear before the dialog is
    // checked.
    test::drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->amountProblem()->isVisibleTo(dialog), !c.amountProblem.isEmpty());
    EXPECT_EQ(dialog->amountProblem()->text(), c.amountProblem);
    EXPECT_EQ(dialog->reasonProblem()->isVisibleTo(dialog), *c.reasonProblem != '\0');
    EXPECT_EQ(dialog->reasonProblem()->text(), QString::fromUtf8(c.reasonProblem));
  }
  EXPECT_TRUE(r.pay.requests("POST", kRefundPath).empty());

  // The money filter: a third decimal and a letter are refused, Bengali digits arrive as ASCII.
  dialog->amountField()->clear();
  // The text is typed because setText() passes by a field's validator. The 5 would be a third
  // decimal and the x is no digit, so 12.34 remains.
  QTest::keyClicks(dialog->amountField(), QStringLiteral("12.345x"));
  EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("12.34"));
  dialog->amountField()->clear();
  for (const QChar digit : QStringLiteral("১২৫")) {
    // keyClicks() goes through Latin-1 and cannot carry Bengali digits, so the key events are
    // built by hand with the digit as their text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(digit));
    QApplication::sendEvent(dialog->amountField(), &press);
  }
  EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("125"));
  // 255 characters fit the reason, a 256th does not.
  dialog->reasonField()->clear();
  // Filled in one step up to the limit, so that the typed letter is the one character too many.
  dialog->reasonField()->setText(QString(255, QLatin1Char('r')));
  QTest::keyClicks(dialog->reasonField(), QStringLiteral("s"));
  EXPECT_EQ(dialog->reasonField()->text().size(), 255);
  dialog->cancelButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.closed(); }));
}

// With a whole-only gateway the amount comes from what is left to refund and not from the field,
// so the 10 written there has no effect.
TEST(GatewayRefundDialog, AWholeOnlyGatewaySendsTheWholeAmountAsTextUnderTheOpeningsKey) {
  RefundDialogRig r;
  r.pay.rig.service.on("POST", kRefundPath, FakeAnswer::json(test::refundReplyJson("COMPLETED")));
  GatewayRefundDialog* dialog = r.open(capabilitiesOf(false, false));
  ASSERT_NE(dialog, nullptr);
  // Read now, because the dialog is gone by the time the request is checked.
  const QString key = dialog->openingKey().value();
  // Whatever the disabled field shows, the whole amount goes.
  dialog->amountField()->setText(QStringLiteral("10"));
  dialog->reasonField()->setText(QStringLiteral("  Returned in full  "));
  dialog->refundButton()->click();
  // The question names the amount and the gateway; "no" sends nothing.
  ASSERT_TRUE(answerQuestion(false));
  test::drainEvents();
  EXPECT_TRUE(r.pay.requests("POST", kRefundPath).empty());
  EXPECT_TRUE(dialog->isVisible());
  // A "no" leaves the dialog usable with its fields as they were, so the refund can be pressed
  // again at once.
  dialog->refundButton()->click();
  ASSERT_TRUE(answerQuestion(true));
  ASSERT_TRUE(spinUntil([&] { return r.closed(); }));
  const std::vector<FakeRequest> sent = r.pay.requests("POST", kRefundPath);
  ASSERT_EQ(sent.size(), 1u);
  // The exact bytes are compared: the amount is a text with two decimals, not a JSON number that
  // could lose the last zero, and the reason has lost the spaces around it.
  EXPECT_EQ(sent[0].body, R"({"amount":"1250.50","reason":"Returned in full"})");
  // The key belongs to the opening and not to the press, so the question answered with "no" did
  // not change it.
  EXPECT_EQ(sent[0].header("idempotency-key"), key.toStdString());
  ASSERT_TRUE(r.result->has_value());
  EXPECT_EQ((*r.result)->id, QStringLiteral("rf-9"));
}

// After a 503 nobody knows whether the refund went through. A repeat under the same key with the
// same content can be recognised as the same refund, whereas a new key could pay the money back
// twice.
TEST(GatewayRefundDialog, ALostAnswerKeepsTheKeyAndTheBytesAndANewOpeningHasANewKey) {
  RefundDialogRig r;
  r.pay.rig.service.onSequence("POST", kRefundPath,
                               {FakeAnswer::json(Json{{"message", "Gateway busy"}}, 503),
                                FakeAnswer::json(test::refundReplyJson("COMPLETED", "300.00"))});
  GatewayRefundDialog* dialog = r.open(std::nullopt);
  ASSERT_NE(dialog, nullptr);
  dialog->amountField()->setText(QStringLiteral("300"));
  dialog->reasonField()->setText(QStringLiteral("Short delivery"));
  dialog->refundButton()->click();
  ASSERT_TRUE(answerQuestion(true));
  // The request alone is not enough to wait for. The dialog must have taken in the failure, which
  // freezes the fields, and have finished writing, or the second press would come too early.
  ASSERT_TRUE(spinUntil([&] {
    return r.pay.requests("POST", kRefundPath).size() == 1u && dialog->frozen() && !dialog->writing() &&
           !dialog->tail()->busy();
  }));
  EXPECT_TRUE(dialog->isVisible());
  // The amount can no longer be edited, since a changed amount under the old key would be a
  // different refund.
  EXPECT_TRUE(dialog->amountField()->isReadOnly());
  dialog->refundButton()->click();
  ASSERT_TRUE(answerQuestion(true));
  ASSERT_TRUE(spinUntil([&] { return r.closed(); }));
  const std::vector<FakeRequest> sent = r.pay.requests("POST", kRefundPath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_EQ(sent[1].body, R"({"amount":"300.00","reason":"Short delivery"})");

  // A new opening is a new refund, even for the same order, and so must not be taken for a repeat
  // of the last one.
  GatewayRefundDialog* again = r.open(std::nullopt);
  ASSERT_NE(again, nullptr);
  again->reasonField()->setText(QStringLiteral("Second"));
  again->refundButton()->click();
  ASSERT_TRUE(answerQuestion(true));
  ASSERT_TRUE(spinUntil([&] { return r.closed(); }));
  const std::vector<FakeRequest> all = r.pay.requests("POST", kRefundPath);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NE(all[2].header("idempotency-key"), all[0].header("idempotency-key"));
}

// A refund that FAILED at the gateway still arrived as an answer: the dialog closes and the caller
// gets the reply, unlike after a failed call, which keeps the dialog open. PENDING and PROCESSING
// read the same to the member.
TEST(GatewayRefundDialog, EachAnswerHasItsOwnMessageAndTheDialogClosesWithIt) {
  struct Case {
    const char* status;
    QString message;
    ToastTone tone;
  };
  const Case cases[] = {
      {"COMPLETED", money(QStringLiteral("1250.50"), u"BDT") + QStringLiteral(" refunded through bKash."),
       ToastTone::good},
      {"PENDING", QStringLiteral("bKash accepted the refund and is still processing it."), ToastTone::plain},
      {"PROCESSING", QStringLiteral("bKash accepted the refund and is still processing it."), ToastTone::plain},
      {"FAILED", QStringLiteral("bKash could not send the refund back. Nothing left your settlement."), ToastTone::bad},
  };
  RefundDialogRig r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Replaces the answer of the case before, while the rig and its window stay.
    r.pay.rig.service.on("POST", kRefundPath, FakeAnswer::json(test::refundReplyJson(c.status)));
    GatewayRefundDialog* dialog = r.open(std::nullopt);
    ASSERT_NE(dialog, nullptr);
    dialog->reasonField()->setText(QStringLiteral("Why"));
    dialog->refundButton()->click();
    ASSERT_TRUE(answerQuestion(true));
    ASSERT_TRUE(spinUntil([&] { return r.closed(); }));
    ASSERT_TRUE(r.result->has_value());
    EXPECT_EQ((*r.result)->status.toString(), QString::fromUtf8(c.status));
    SnackBar* bar = SnackBar::current(&r.pay.window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->content().message, c.message);
    EXPECT_EQ(bar->content().tone, c.tone);
    // The bar is taken down before the next case. PENDING and PROCESSING expect the same text, so
    // a bar left over from the first would let the second pass without one of its own.
    bar->dismiss();
    test::drainEvents();
  }
}

TEST(GatewayRefundDialog, ItCannotBeClosedWhileTheRefundIsOutAndItsAnswerStillReachesTheCaller) {
  RefundDialogRig r;
  // Holds the reply back until release(), which keeps the refund out for as long as the test
  // needs.
  const test::HeldAnswer held;
  r.pay.rig.service.on("POST", kRefundPath, held.handler(FakeAnswer::json(test::refundReplyJson("PROCESSING"))));
  GatewayRefundDialog* dialog = r.open(std::nullopt);
  ASSERT_NE(dialog, nullptr);
  dialog->reasonField()->setText(QStringLiteral("Why"));
  dialog->refundButton()->click();
  ASSERT_TRUE(answerQuestion(true));
  // The closing attempts count only once the service has the request. Before that the refund might
  // not be out yet.
  ASSERT_TRUE(spinUntil([&] { return r.pay.requests("POST", kRefundPath).size() == 1u; }));
  EXPECT_FALSE(dialog->cancelButton()->isEnabled());
  // Tries the ways out that remain beside the disabled Cancel button: the call, the Escape key and
  // the window's close. Each must be refused, or the caller would get an empty result for a refund
  // that is under way.
  dialog->reject();
  QTest::keyClick(dialog, Qt::Key_Escape);
  dialog->close();
  test::drainEvents();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(r.closed());
  held.release();
  // The refused attempts must not have ended the wait: once released, the reply closes the dialog
  // and reaches the same caller.
  ASSERT_TRUE(spinUntil([&] { return r.closed(); }));
  ASSERT_TRUE(r.result->has_value());
  EXPECT_EQ((*r.result)->status.toString(), QStringLiteral("PROCESSING"));
}

}  // namespace
}  // namespace ivrelt
