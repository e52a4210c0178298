// The receive, price review and return dialogs against the fake service: one key per opening
// kept over failed attempts with the same body while the outcome is unknown, one request for a
// double press, the review's retry after a failed load, and the page opening the review after a
// recorded delivery.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "features/purchases/ui/purchase_dialogs.h"
#include "features/purchases/ui/purchase_screen.h"
#include "purchases_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

constexpr char kReceivePath[] = "/api/v1/app/pos/purchases/po-1/receive";
constexpr char kReviewPath[] = "/api/v1/app/pos/purchases/po-1/price-review";

// The tests below lean on two lines: line a still has something to receive, and line b asks for
// serials when it is returned. A change of the numbers here shifts the expected labels and bodies
// in the dialog tests.
Json dialogOrder() {
  return test::poDetailJson(Json{{"status", "PARTIAL"},
                                 {"receivedTotal", "400.00"},
                                 {"items", Json::array({test::poItemJson("a", 10, 4, 1, "100.00"),
                                                        test::poItemJson("b", 2, 2, 0, "100.00", true)})}});
}

// A 500 does not tell whether the service recorded the request, so the dialogs must treat it as an
// unknown outcome and not as a refusal.
FakeAnswer serverDown() { return FakeAnswer::json(Json{{"statusCode", 500}, {"message", "Down"}}, 500); }

// Selecting everything first makes the insert replace the old text. Without it, "2" typed after
// "5" would give "52".
void typeInto(QLineEdit* field, const QString& text) {
  // As typed: an edit of the user's, Bengali digits included.
  field->selectAll();
  // QLineEdit does not emit textEdited for setText, so a dialog listening for the user's edits
  // could miss a change made that way.
  field->insert(text);
}

// One opening goes through four attempts: a 500 and a 503 leave the outcome unknown, a 422 is a
// stated refusal, and the last answer succeeds. The bodies are compared only at the end, once all
// four requests are in.
TEST(PurchaseDialogsTest, AReceiveKeepsItsKeyAndBodyOverUnknownOutcomesAndANewOpeningMakesANewKey) {
  test::PurchasesRig rig;
  // The answers are handed out in order, one per request, so a press that sent twice would shift
  // each later step of the test.
  rig.rig.service.onSequence(
      "POST", kReceivePath,
      {serverDown(), FakeAnswer::json(Json{{"statusCode", 503}, {"message", "Busy"}}, 503),
       FakeAnswer::json(Json{{"statusCode", 422}, {"message", "Count again"}}, 422), FakeAnswer::json(dialogOrder())});
  ProviderContainer& c = rig.start();
  auto* dialog = new ReceiveDialog(c.read(posApiProvider), test::poDetail(dialogOrder()), "BDT", &rig.window);
  rig.window.show();
  dialog->show();
  BusyButton* button = dialog->tail()->actionButton();
  // The field takes the Bengali digit for 3. The label then shows 3 x 100.00 = 300.00, and the
  // body carries the plain number 3.
  typeInto(dialog->line("a")->quantity, QStringLiteral("৩"));
  ASSERT_TRUE(button->isEnabled());
  EXPECT_EQ(button->label(), QString::fromUtf8("Receive ৳300.00"));

  // Two quick presses send one request.
  button->click();
  // Both clicks run before the event loop turns, so no answer can arrive between them. The second
  // one meets a button that is still busy with the first.
  button->click();
  // Waiting for the problem text as well as the end of the busy state makes sure that the failed
  // answer has reached the dialog before the request count and the inputs are checked.
  ASSERT_TRUE(spinUntil([&] { return !button->busy() && !dialog->tail()->problemText().isEmpty(); }));
  ASSERT_EQ(rig.requests("POST", kReceivePath).size(), 1u);
  // The outcome is unknown: what was typed cannot change what the retry sends.
  EXPECT_TRUE(dialog->line("a")->quantity->isReadOnly());
  // Whatever this does to the field, the second and third bodies must still say 3, because a retry
  // after an unknown outcome repeats the first body under the same key.
  typeInto(dialog->line("a")->quantity, QStringLiteral("5"));
  button->click();
  ASSERT_TRUE(spinUntil([&] { return rig.requests("POST", kReceivePath).size() == 2 && !button->busy(); }));
  button->click();
  // The count rises when the service sees the request, which is before the dialog has handled the
  // answer. Only both conditions together mean that the attempt is over.
  ASSERT_TRUE(spinUntil([&] { return rig.requests("POST", kReceivePath).size() == 3 && !button->busy(); }));
  test::drainEvents();
  // A refusal the service stated frees the inputs; the key stays the opening's.
  EXPECT_FALSE(dialog->line("a")->quantity->isReadOnly());
  EXPECT_EQ(dialog->tail()->problemText(), u"Count again");
  EXPECT_TRUE(dialog->isVisible());
  // After the 422 the dialog builds its body from the fields again, so the fourth request says 2
  // where the first three said 3.
  typeInto(dialog->line("a")->quantity, QStringLiteral("2"));
  button->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->result() == QDialog::Accepted; }));

  const std::vector<test::FakeRequest> sent = rig.requests("POST", kReceivePath);
  ASSERT_EQ(sent.size(), 4u);
  const std::string key = sent[0].header("idempotency-key").value_or("");
  // Finding the prefix at position 0 is a starts-with check. A missing header becomes an empty
  // string and fails here, so the loop below cannot pass by comparing four empty keys.
  EXPECT_EQ(key.rfind("po-receive-", 0), 0u);
  for (const test::FakeRequest& r : sent) EXPECT_EQ(r.header("idempotency-key").value_or(""), key);
  EXPECT_EQ(sent[0].body, R"({"lines":[{"itemId":"a","quantity":3}]})");
  EXPECT_EQ(sent[1].body, sent[0].body);
  EXPECT_EQ(sent[2].body, sent[0].body);
  // Line b appears in none of the bodies; only the line with a quantity to receive is sent.
  EXPECT_EQ(sent[3].body, R"({"lines":[{"itemId":"a","quantity":2}]})");

  auto* again = new ReceiveDialog(c.read(posApiProvider), test::poDetail(dialogOrder()), "BDT", &rig.window);
  // The key exists as soon as the dialog is built, so it can be compared without showing the
  // dialog or sending anything.
  EXPECT_NE(again->model().key().toStdString(), key);
  EXPECT_EQ(again->model().key().left(11), u"po-receive-");
}

// The first attempt fails with a 500 and the second succeeds. The second must repeat the key, and
// the message at the end is built from the recorded return in the answer.
TEST(PurchaseDialogsTest, AReturnKeepsItsKeyOverAFailureAndTellsTheRecordsNumberAndValue) {
  test::PurchasesRig rig;
  const std::string path = test::kPoReturnsPath;
  rig.rig.service.onSequence("POST", path,
                             {serverDown(), FakeAnswer::json(test::poReturnJson("r1", "200.00", "30.00"))});
  ProviderContainer& c = rig.start();
  auto* dialog = new PurchaseReturnDialog(c.read(posApiProvider), test::poDetail(dialogOrder()), "BDT", &rig.window);
  rig.window.show();
  dialog->show();
  BusyButton* button = dialog->tail()->actionButton();
  EXPECT_FALSE(button->isEnabled());
  const PurchaseLineFields* phones = dialog->line("b");
  ASSERT_NE(phones, nullptr);
  EXPECT_TRUE(phones->serialPart->isHidden());
  // A quantity above nothing is what brings up the serial part of a line that needs serials; it
  // was hidden while the field was untouched.
  typeInto(phones->quantity, QStringLiteral("2"));
  EXPECT_FALSE(phones->serialPart->isHidden());
  // A space separates serials just as a line break does. Two entries match the quantity of 2, yet
  // the repeat keeps the button disabled and the error names the serial.
  phones->serials->setPlainText(QStringLiteral("IM1 IM1"));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(phones->serialError->text(), u"IM1 is written twice.");
  phones->serials->setPlainText(QStringLiteral("IM1\nIM2"));
  ASSERT_TRUE(button->isEnabled());
  button->click();
  ASSERT_TRUE(spinUntil([&] { return !button->busy() && !dialog->tail()->problemText().isEmpty(); }));
  button->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->result() == QDialog::Accepted; }));
  const std::vector<test::FakeRequest> sent = rig.requests("POST", path);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_EQ(sent[0].header("idempotency-key").value_or("").rfind("po-return-", 0), 0u);
  // The return names its line "purchaseOrderItemId", where a receive uses "itemId". The serials go
  // out as a list in the order typed.
  EXPECT_EQ(sent[1].body, R"({"lines":[{"purchaseOrderItemId":"b","quantity":2,"serials":["IM1","IM2"]}]})");
  SnackBar* bar = SnackBar::current(&rig.window);
  ASSERT_NE(bar, nullptr);
  // The amount adds the two values of the recorded return: 200.00 + 30.00 = 230.00.
  EXPECT_EQ(bar->content().message, QString::fromUtf8("RT-r1: ৳230.00 back to the supplier."));
}

// Line v-a needs review and starts ticked with its suggested price; line v-b does not, so it
// starts unticked with its price field disabled.
TEST(PurchaseDialogsTest, TheReviewRetriesAFailedLoadAndAppliesTheChosenPrices) {
  test::PurchasesRig rig;
  const Json review{{"targetMarginPct", 25},
                    {"priceRoundTo", 5},
                    {"lines", Json::array({Json{{"variantId", "v-a"},
                                                {"name", "Item a"},
                                                {"sku", "SKU-a"},
                                                {"newLotCost", "100.00"},
                                                {"price", "110.00"},
                                                {"suggestedPrice", "130.00"},
                                                {"needsReview", true}},
                                           Json{{"variantId", "v-b"},
                                                {"name", "Item b"},
                                                {"sku", "SKU-b"},
                                                {"newLotCost", "100.00"},
                                                {"price", "150.00"},
                                                {"suggestedPrice", "130.00"},
                                                {"needsReview", false}}})}};
  // The load fails once and then succeeds, so content can only appear if the retry really sends a
  // second request.
  rig.rig.service.onSequence("GET", kReviewPath, {serverDown(), FakeAnswer::json(review)});
  rig.rig.service.on("POST", kReviewPath, FakeAnswer::json(Json{{"updated", 1}}));
  ProviderContainer& c = rig.start();
  auto* dialog = new PriceReviewDialog(c.read(posApiProvider), "po-1", "BDT", &rig.window);
  rig.window.show();
  dialog->show();
  ASSERT_TRUE(spinUntil([&] { return dialog->states()->state() == PageState::failed; }));
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled());
  auto* retry = dialog->states()->errorState()->findChild<QPushButton*>();
  ASSERT_NE(retry, nullptr);
  retry->click();
  // Checked without waiting: the press itself must switch the page to loading, before any answer
  // comes.
  EXPECT_EQ(dialog->states()->state(), PageState::loading);
  ASSERT_TRUE(spinUntil([&] { return dialog->states()->state() == PageState::content; }));
  EXPECT_TRUE(dialog->tick("v-a")->isChecked());
  EXPECT_FALSE(dialog->priceField("v-b")->isEnabled());
  EXPECT_EQ(dialog->tail()->actionButton()->label(), u"Change 1 prices");
  dialog->tick("v-b")->setChecked(true);
  // A tick alone is not a change, so the count stays at 1. It becomes 2 once 160 is typed, which
  // differs from the current price of 150.00.
  EXPECT_EQ(dialog->tail()->actionButton()->label(), u"Change 1 prices");
  typeInto(dialog->priceField("v-b"), QStringLiteral("160"));
  EXPECT_EQ(dialog->tail()->actionButton()->label(), u"Change 2 prices");
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->result() == QDialog::Accepted; }));
  const std::vector<test::FakeRequest> sent = rig.requests("POST", kReviewPath);
  ASSERT_EQ(sent.size(), 1u);
  // Prices go out as numbers, so the suggested "130.00" is sent as 130.
  EXPECT_EQ(sent[0].body, R"({"lines":[{"variantId":"v-a","price":130},{"variantId":"v-b","price":160}]})");
  SnackBar* bar = SnackBar::current(&rig.window);
  ASSERT_NE(bar, nullptr);
  // The message takes its count from the service's answer, {"updated": 1}, and not from the two
  // lines that were sent.
  EXPECT_EQ(bar->content().message, u"1 prices changed — at the counter and on the website.");
}

// The real launchers are passed to the screen, so this follows the whole path from the page's
// button through the receive dialog to the review.
TEST(PurchaseDialogsTest, ARecordedDeliveryRefreshesThePageAndOpensTheReview) {
  test::PurchasesRig rig;
  rig.rig.service.on("GET", test::kPoPath, FakeAnswer::json(dialogOrder()));
  rig.rig.service.on("GET", test::kPoReturnsPath, FakeAnswer::json(Json::array()));
  rig.rig.service.on("POST", kReceivePath, FakeAnswer::json(dialogOrder()));
  rig.rig.service.on("GET", kReviewPath,
                     FakeAnswer::json(Json{{"targetMarginPct", 25}, {"priceRoundTo", 5}, {"lines", Json::array()}}));
  ProviderContainer& c = rig.start();
  auto* screen = new PurchaseScreen(c, "po-1", {.open = {}, .launchers = purchaseDialogLaunchers(c)}, &rig.window);
  screen->resize(rig.window.size());
  rig.window.show();
  // The actions are empty until the order has loaded, so the button may only be pressed after this
  // wait.
  ASSERT_TRUE(spinUntil([&] { return screen->actions().has_value() && screen->actions()->receive; }));
  screen->receiveButton()->click();
  ReceiveDialog* receive = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (receive = rig.window.findChild<ReceiveDialog*>()) != nullptr; }));
  // Nothing is typed first: the dialog opens with a quantity already filled in that can be sent as
  // it stands.
  receive->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return rig.window.findChild<PriceReviewDialog*>() != nullptr; }));
  // The first GET is the page's own load and the second is the refresh after the delivery.
  ASSERT_TRUE(spinUntil([&] { return rig.requests("GET", test::kPoPath).size() == 2; }));
  EXPECT_EQ(rig.requests("GET", kReviewPath).size(), 1u);
  rig.window.findChild<PriceReviewDialog*>()->reject();
  // The receive button is free again once the review is closed, even when it is closed without
  // changing a price.
  ASSERT_TRUE(spinUntil([&] { return !screen->receiveButton()->busy(); }));
}

}  // namespace
}  // namespace ivrelt
