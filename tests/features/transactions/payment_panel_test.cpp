// A payment's panel over the fake service: asking the gateway again (the question, the request,
// the message by the answer, the refresh of the page and of the order) and a refund through it,
// with the gateway's capabilities from the catalogue.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "features/transactions/public/gateway_refund.h"
#include "features/transactions/ui/gateway_refund_dialog.h"
#include "features/transactions/ui/payment_detail_panel.h"
#include "transactions_rig.h"

namespace ivrelt {
namespace {

using test::answerQuestion;
using test::FakeAnswer;
using test::spinUntil;

// Holds a signed-in service with payment p1, a window, and a record of what the panel reports
// back: refreshes counts the page refreshes and changed lists the order ids given to the hook. A
// test that needs another payment answer registers it before open(), because the panel loads the
// payment then.
struct PanelRig {
  PanelRig() {
    pay.rig.service.on("GET", "/api/v1/app/payments/p1", FakeAnswer::json(test::paymentDetailJson("p1")));
    pay.start();
    // The hook is set for the whole process and captures this rig, so it has to be taken back
    // before the rig goes. A change without an order id is recorded as "none".
    setTransactionsHooks({.orderChanged = [this](ProviderContainer&, const std::optional<QString>& id) {
      changed.push_back(id.value_or(QStringLiteral("none")));
    }});
    pay.window.show();
  }
  ~PanelRig() {
    // The order matters. The panel goes first, while the counters its callbacks write to still
    // exist; left to the window, it would be deleted after them, since pay is destroyed last. Then
    // the hook that points at this rig is cleared, and events still queued run before the members
    // go. Deleting a null panel is harmless when open() was not called.
    delete panel;
    setTransactionsHooks({});
    test::drainEvents();
  }
  // Returns once the payment has loaded and its view offers to ask the gateway again. A payment
  // without that offer would make the wait fail, so every payment used with this rig must allow
  // it.
  PaymentDetailPanel& open() {
    panel = new PaymentDetailPanel(*pay.rig.container, QStringLiteral("p1"),
                                   {.gatewayLabel = {}, .refresh = [this] { ++refreshes; }}, &pay.window);
    panel->resize(800, 760);
    panel->show();
    EXPECT_TRUE(spinUntil([&] { return panel->view().has_value() && panel->view()->requery; }));
    return *panel;
  }
  // Looks the bar up afresh on each call, since one message replaces another. It is null while no
  // bar shows.
  SnackBar* bar() const { return SnackBar::current(&pay.window); }

  test::PayServiceRig pay;
  // The window is the panel's parent and may delete it too; a QPointer turns null then, so the
  // destructor does not delete it twice.
  QPointer<PaymentDetailPanel> panel;
  int refreshes = 0;
  std::vector<QString> changed;
};

TEST(PaymentPanel, AskingTheGatewayAgainTellsItsAnswerAndRefreshesThePageAndTheOrder) {
  PanelRig r;
  // The answers are used in order: first a successful call that reports a failed payment, then a
  // call that fails itself. Saying no to the question sends nothing and so uses up neither.
  r.pay.rig.service.onSequence("POST", "/api/v1/app/payments/p1/query",
                               {FakeAnswer::json(Json{{"status", "FAILED"}, {"message", "Card declined"}}),
                                FakeAnswer::json(Json{{"message", "The gateway did not answer"}}, 502)});
  PaymentDetailPanel& panel = r.open();
  ASSERT_TRUE(panel.requeryButton()->isVisibleTo(&panel));

  panel.requeryButton()->click();
  ASSERT_TRUE(answerQuestion(false));
  // Lets a request that was wrongly sent reach the service before the list is found empty.
  test::drainEvents();
  EXPECT_TRUE(r.pay.requests("POST", "/api/v1/app/payments/p1/query").empty());

  panel.requeryButton()->click();
  ASSERT_TRUE(answerQuestion(true));
  ASSERT_TRUE(spinUntil([&] { return r.refreshes == 1; }));
  EXPECT_EQ(r.pay.requests("POST", "/api/v1/app/payments/p1/query").size(), 1u);
  ASSERT_NE(r.bar(), nullptr);
  // The text joins the status in words, "Failed" for FAILED, with the gateway's own message, and a
  // full stop closes it.
  EXPECT_EQ(r.bar()->content().message, QStringLiteral("The gateway says: Failed Card declined."));
  EXPECT_EQ(r.bar()->content().tone, ToastTone::bad);
  // The hook is told the order's id, o-1, not the payment's, p1.
  EXPECT_EQ(r.changed, std::vector<QString>{QStringLiteral("o-1")});

  // A failed call shows its problem and refreshes nothing.
  ASSERT_TRUE(spinUntil([&] { return !panel.requeryButton()->busy(); }));
  panel.requeryButton()->click();
  ASSERT_TRUE(answerQuestion(true));
  // The bar of the first answer may still be up, so an idle button and a bar are not enough to
  // wait for. The close button marks the bar that shows a problem.
  ASSERT_TRUE(spinUntil([&] { return !panel.requeryButton()->busy() && r.bar() && r.bar()->content().closeButton; }));
  EXPECT_EQ(r.refreshes, 1);
  EXPECT_EQ(r.changed.size(), 1u);
}

TEST(PaymentPanel, ARefundGoesThroughTheDialogWithTheGatewaysCapabilitiesAndRefreshesOnlyWhenSent) {
  PanelRig r;
  // The catalogue sets what the dialog shows: its label replaces the common name bKash, and
  // partialRefund false locks the amount.
  r.pay.rig.service.on("GET", "/api/v1/app/payments/providers",
                       FakeAnswer::json(Json::array({Json{{"provider", "BKASH"},
                                                          {"label", "bKash Merchant"},
                                                          {"capabilities",
                                                           {{"redirect", true},
                                                            {"partialRefund", false},
                                                            {"refundOnce", true},
                                                            {"statusQuery", true},
                                                            {"ipn", true},
                                                            {"sandbox", true},
                                                            {"emi", false}}},
                                                          {"credentialSchema", Json::array()},
                                                          {"setupNotes", ""}}})));
  r.pay.rig.service.on("POST", "/api/v1/app/payments/orders/o-1/refund",
                       FakeAnswer::json(test::refundReplyJson("PROCESSING", "1000.00")));
  PaymentDetailPanel& panel = r.open();
  ASSERT_TRUE(panel.refundButton()->isVisibleTo(&panel));

  // Cancelling comes first on the same panel, which also shows that the refund button works again
  // afterwards.
  for (const bool send : {false, true}) {
    SCOPED_TRACE(send);
    panel.refundButton()->click();
    GatewayRefundDialog* dialog = nullptr;
    // The dialog of the first round may still be a child of the window when the second opens.
    // Asking for a visible one keeps the test from taking up the closed one.
    ASSERT_TRUE(spinUntil([&] {
      dialog = r.pay.window.findChild<GatewayRefundDialog*>();
      return dialog != nullptr && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->input().gateway, QStringLiteral("bKash Merchant"));
    EXPECT_FALSE(dialog->amountField()->isEnabled());
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("1000.00"));
    if (!send) {
      dialog->cancelButton()->click();
      // The button stays busy until the cancelled refund has wound up. Counting earlier could miss
      // a refresh that was still to come.
      ASSERT_TRUE(spinUntil([&] { return !panel.refundButton()->busy(); }));
      EXPECT_EQ(r.refreshes, 0);
      continue;
    }
    dialog->reasonField()->setText(QStringLiteral("Damaged"));
    dialog->refundButton()->click();
    ASSERT_TRUE(answerQuestion(true));
    ASSERT_TRUE(spinUntil([&] { return r.refreshes == 1; }));
    // A single entry after both rounds shows that the cancelled one did not report a change of the
    // order.
    EXPECT_EQ(r.changed, std::vector<QString>{QStringLiteral("o-1")});
  }
}

// A QLabel left to guess its format would take these texts for rich text, swallow the tags and
// show the words styled.
TEST(PaymentPanel, TheGatewaysAndTheShoppersWordsShowAsTheyAre) {
  PanelRig r;
  r.pay.rig.service.on(
      "GET", "/api/v1/app/payments/p1",
      FakeAnswer::json(test::paymentDetailJson(
          "p1",
          {{"status", "FAILED"},
           {"failureMessage", "<b>Declined</b>"},
           {"providerRef", "<i>TRX</i>"},
           {"order", {{"id", "o-1"}, {"orderNumber", "1001"}, {"customerName", "<u>Rahim</u>"}, {"phone", "017"}}}})));
  PaymentDetailPanel& panel = r.open();
  int marked = 0;
  for (const QLabel* label : panel.findChildren<QLabel*>()) {
    // text() returns what was set, tags included, whatever the label's format, so a label that
    // renders them is found as well.
    if (!label->text().contains(QLatin1Char('<'))) continue;
    ++marked;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  // The failure message, the gateway's reference and the customer's name each need a label.
  // Without this bound a panel that showed none of them would pass.
  EXPECT_GE(marked, 3);
}

// The rows shown under a column, in the column's order: "label=value", a copyable reference
// marked with "+".
QStringList panelRowsShown(const QWidget* column, const QWidget* panel) {
  QStringList out;
  for (int i = 0; i < column->layout()->count(); ++i) {
    // Spacers and nested layouts have no widget and are passed over, as are rows that are present
    // but hidden.
    const QWidget* row = column->layout()->itemAt(i)->widget();
    if (row == nullptr || !row->isVisibleTo(panel)) continue;
    // A shown row needs two labels as direct children, the name before the value. Labels deeper
    // inside the row are not looked at.
    const QList<QLabel*> texts = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    const auto* copy = row->findChild<QToolButton*>(QStringLiteral("referenceCopy"));
    out << texts.value(0)->text() + u'=' + texts.value(1)->text() +
               (copy != nullptr && copy->isVisibleTo(panel) ? QStringLiteral("+") : QString());
  }
  return out;
}

TEST(PaymentPanel, TheFactsAndReferencesShownFollowThePaymentAcrossARefresh) {
  PanelRig r;
  // The first answer goes to open() and the second to the reload after the invalidation.
  r.pay.rig.service.onSequence(
      "GET", "/api/v1/app/payments/p1",
      {FakeAnswer::json(test::paymentDetailJson("p1")),
       FakeAnswer::json(test::paymentDetailJson("p1", {{"order", nullptr},
                                                       {"presentmentAmount", "9.20"},
                                                       {"presentmentCurrency", "USD"},
                                                       {"verifiedAt", "2025-03-01T04:02:00.000Z"},
                                                       {"payerRef", "01711000002"},
                                                       {"providerRef", nullptr},
                                                       {"merchantRef", "ORD-1001-2"}}))});
  PaymentDetailPanel& panel = r.open();
  // Writes the view's facts and references in the same form as panelRowsShown(), so rows and view
  // compare directly. It returns fresh lists, so the ones taken before the reload keep their old
  // content.
  const auto expected = [&] {
    QStringList facts;
    for (const DetailFact& f : panel.view()->facts) facts << f.label + u'=' + f.value;
    QStringList references;
    for (const DetailReference& ref : panel.view()->references)
      references << ref.label + u'=' + ref.value + (ref.copyable ? QStringLiteral("+") : QString());
    return std::pair{facts, references};
  };
  const auto [facts, references] = expected();
  EXPECT_EQ(panelRowsShown(panel.factRows(), &panel), facts);
  // Comparing rows with the view proves only that they agree. This fixed text shows that the phone
  // was there before the reload takes it away.
  EXPECT_TRUE(facts.contains(QStringLiteral("Customer phone=01711000001")));
  EXPECT_EQ(panelRowsShown(panel.referenceRows(), &panel), references);

  // The payment comes back without its order and with more facts, and without the gateway's
  // reference: the rows follow it, in the view's order.
  r.pay.rig.container->invalidate(paymentDetailProvider(QStringLiteral("p1")));
  // The nine facts of the second answer mark its arrival. Until then the panel may still hold the
  // first view.
  ASSERT_TRUE(spinUntil([&] { return panel.view() && panel.view()->facts.size() == 9; }));
  const auto [later, laterReferences] = expected();
  EXPECT_EQ(panelRowsShown(panel.factRows(), &panel), later);
  EXPECT_FALSE(later.join(u'|').contains(QStringLiteral("Customer phone")));
  EXPECT_EQ(panelRowsShown(panel.referenceRows(), &panel), laterReferences);
  // A reference the gateway has not issued keeps its row, with a text in place of the value and no
  // copy button, hence no "+".
  EXPECT_EQ(laterReferences, (QStringList{QStringLiteral("Our reference=ORD-1001-2+"),
                                          QStringLiteral("Gateway reference=Not issued yet")}));
}

}  // namespace
}  // namespace ivrelt
