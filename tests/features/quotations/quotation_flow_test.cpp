// Saving, selling and picking quotations against the fake service with the real till: a new
// quotation's one write per opening (the same bytes again while its outcome is unknown, a new key
// after a refusal, a reused key read again), none of an update's own, the bill emptied only after the service has
// the quotation, the print without a design, the picker's two lists and what cannot be sold.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../printing/pdf_read_back.h"
#include "core/ui/busy_button.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "features/printing/public/document/render.h"
#include "features/quotations/model/quotation_print.h"
#include "features/quotations/model/quotation_till.h"
#include "features/quotations/public/quotation_picker.h"
#include "features/quotations/public/save_quotation_dialog.h"
#include "quotation_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

Json quotationBody(const test::FakeRequest& request) { return Json::parse(request.body); }

// Polls the window's children until one of this type is visible. A time-out only records a failure
// and may return null, so callers assert on the result before using it. The QPointer turns null
// when the dialog is deleted, which later waits rely on when they test the dialog before touching
// it.
template <class Dialog>
QPointer<Dialog> openDialog(QWidget& window) {
  Dialog* dialog = nullptr;
  EXPECT_TRUE(spinUntil([&] { return (dialog = window.findChild<Dialog*>()) != nullptr && dialog->isVisible(); }));
  return dialog;
}

// Drives one dialog through three presses of Save: two whose outcome stays unknown and one that
// succeeds. All three must be the same request, so that the service can recognise the repeat and
// keep a single quotation.
TEST(QuotationSave, ALostSaveGoesAgainAsItWentAndTheBillEmptiesOnlyOnceSaved) {
  test::QuotationRig q;
  q.tillController().add(test::itemOf(QStringLiteral("v-1"), QStringLiteral("1500.00")));
  q.tillController().add(test::itemOf(QStringLiteral("v-2"), QStringLiteral("750.00")));
  test::FakeIdempotentWrites writes(
      [](const test::FakeIdempotentWrites::Commit&, size_t) { return test::quotationJson(); });
  // Counts the requests across calls of the handler. The handler captures the shared pointer by
  // value, so the counter lives as long as the handler does.
  auto seen = std::make_shared<std::atomic<int>>(0);
  // A gateway's 502, then a quotation stored whose answer does not read, then its stored answer.
  q.rig.service.on("POST", test::kQuotationsPath, [inner = writes.handler(), seen](const test::FakeRequest& request) {
    const int n = ++*seen;
    // Returns before the inner handler runs, so the first attempt stores nothing.
    if (n == 1) return FakeAnswer::text("Bad gateway", 502);
    // The second request does reach the store, and only its reply is swapped for HTML. The third
    // gets the inner handler's own answer, which is why three requests end in one commit.
    FakeAnswer answer = inner(request);
    return n == 2 ? FakeAnswer::text("<html>proxy</html>", 200, "text/html") : answer;
  });

  // The task is held, not awaited: it runs up to its first suspension and then returns here,
  // leaving the test free to work the dialog while the save is pending.
  QCoro::Task<bool> saving = showSaveQuotation(&q.window, q.container());
  QPointer<SaveQuotationDialog> dialog = openDialog<SaveQuotationDialog>(q.window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isUpdate());
  // The bill has no quotation behind it, so the proposal is a week from the rig's 15 Dec.
  EXPECT_EQ(dialog->validity(), QDate(2026, 12, 22));
  // The spaces around the note must be gone from the body that is sent, which is checked below.
  dialog->noteField()->setPlainText(QStringLiteral("  Delivery on Friday "));

  // A 502 and a 200 that cannot be read are treated alike: the service may or may not have stored
  // the quotation. The dialog therefore freezes its note and validity, since editing either would
  // change the bytes of the retry, and the button offers to try again.
  for (const char* lost : {"502", "unreadable 200"}) {
    SCOPED_TRACE(lost);
    dialog->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return dialog && !dialog->saveButton()->busy(); }));
    EXPECT_TRUE(dialog->frozen());
    EXPECT_FALSE(dialog->problemText().isEmpty());
    EXPECT_EQ(dialog->saveButton()->label(), QStringLiteral("Try again"));
    EXPECT_TRUE(dialog->noteField()->isReadOnly());
    EXPECT_FALSE(dialog->validityButton()->isEnabled());
    EXPECT_EQ(q.till().cart.lines.size(), 2) << "an unknown outcome leaves the bill";
  }
  // The third press gets the readable answer, which completes the task with true and lets the bill
  // be emptied.
  dialog->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return saving.isReady(); }));
  EXPECT_TRUE(QCoro::waitFor(saving));
  const std::vector<test::FakeRequest> sent = q.requests("POST", test::kQuotationsPath);
  ASSERT_EQ(sent.size(), 3u);
  // Both the body and the key are compared with the first request; a fresh key on a retry could
  // store the quotation a second time.
  for (const test::FakeRequest& request : sent) {
    EXPECT_EQ(request.body, sent[0].body);
    EXPECT_EQ(request.header("idempotency-key"), sent[0].header("idempotency-key"));
  }
  // Three requests arrived but only one quotation was stored.
  EXPECT_EQ(writes.commits().size(), 1u);
  const Json body = quotationBody(sent[0]);
  EXPECT_EQ(body["validUntil"], "2026-12-22");
  EXPECT_EQ(body["note"], "Delivery on Friday");
  EXPECT_EQ(body["lines"].size(), 2u);
  EXPECT_TRUE(q.till().cart.lines.isEmpty());
  EXPECT_EQ(q.shownMessage(), QStringLiteral("Quotation Q-1001 saved"));

  // No design from the service and none cached: it prints on the plain one, through the dialog.
  ASSERT_TRUE(spinUntil([&] { return !q.printing->jobs.empty(); }));
  ASSERT_EQ(q.printing->jobs.size(), 1u);
  EXPECT_TRUE(q.printing->jobs[0].dialog);
  EXPECT_EQ(q.printing->jobs[0].jobName, QStringLiteral("Q-1001"));
  // The PDF handed to the printing service is read back, so this checks the document itself and
  // not just that a job was queued.
  test::ReadPdf pdf(q.printing->jobs[0].pdf);
  EXPECT_EQ(pdf.pages(), 1);
  EXPECT_EQ(pdf.title(), QStringLiteral("Q-1001"));
}

// Covers two answers whose meaning is known, each with a rig of its own so that bills, requests
// and print jobs do not mix. A refusal means nothing was saved, so the form opens up again; a
// reused key points to a quotation that already exists, so the save counts as done.
TEST(QuotationSave, ARefusalFreesTheDialogForANewKeyAndAReusedKeyReadsTheQuotationAgain) {
  {
    SCOPED_TRACE("a refusal, then a changed note");
    test::QuotationRig q;
    q.tillController().add(test::itemOf(QStringLiteral("v-1"), QStringLiteral("1500.00")));
    // The first POST is refused and the second is answered with the quotation.
    q.rig.service.onSequence(
        "POST", test::kQuotationsPath,
        {FakeAnswer::json(Json{{"message", "Stock is being counted"}}, 409), FakeAnswer::json(test::quotationJson())});
    QCoro::Task<bool> saving = showSaveQuotation(&q.window, q.container());
    QPointer<SaveQuotationDialog> dialog = openDialog<SaveQuotationDialog>(q.window);
    ASSERT_NE(dialog, nullptr);
    dialog->saveButton()->click();
    // Waits for the problem text, as the dialog stays open after a refusal and the task does not
    // complete.
    ASSERT_TRUE(spinUntil([&] { return dialog && !dialog->problemText().isEmpty(); }));
    EXPECT_EQ(dialog->problemText(), QStringLiteral("Stock is being counted"));
    // Unlike after a 502, the outcome is certain here, so the note may be changed before the next
    // press.
    EXPECT_FALSE(dialog->frozen());
    EXPECT_FALSE(dialog->noteField()->isReadOnly());
    EXPECT_EQ(q.till().cart.lines.size(), 1) << "a refused save leaves the bill";
    dialog->noteField()->setPlainText(QStringLiteral("After the count"));
    dialog->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return saving.isReady(); }));
    EXPECT_TRUE(QCoro::waitFor(saving));
    const std::vector<test::FakeRequest> sent = q.requests("POST", test::kQuotationsPath);
    ASSERT_EQ(sent.size(), 2u);
    // The second request has another note and therefore other bytes. Under the old key it would be
    // a different request claiming to be the same one, so a new key is needed.
    EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_EQ(quotationBody(sent[1])["note"], "After the count");
    EXPECT_TRUE(q.till().cart.lines.isEmpty());
    // Its print runs on after the dialog; the rig stays until it is done.
    ASSERT_TRUE(spinUntil([&] { return q.printing->jobs.size() == 1; }));
  }
  {
    SCOPED_TRACE("a reused key");
    test::QuotationRig q;
    q.tillController().add(test::itemOf(QStringLiteral("v-1"), QStringLiteral("1500.00")));
    // Every POST gets this 422, so the save can only succeed by taking the id q-1 from the details
    // and reading that quotation with the GET below.
    q.rig.service.on("POST", test::kQuotationsPath,
                     FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                           {"message", "This idempotency key was used with another request."},
                                           {"details", {{"id", "q-1"}}}},
                                      422));
    q.rig.service.on("GET", std::string(test::kQuotationsPath) + "/q-1", FakeAnswer::json(test::quotationJson()));
    QCoro::Task<bool> saving = showSaveQuotation(&q.window, q.container());
    QPointer<SaveQuotationDialog> dialog = openDialog<SaveQuotationDialog>(q.window);
    ASSERT_NE(dialog, nullptr);
    dialog->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return saving.isReady(); }));
    EXPECT_TRUE(QCoro::waitFor(saving)) << "the quotation the key made is the one saved";
    // One read is enough; from there the dialog carries on as after an ordinary save, with an
    // emptied bill, the same message and a print.
    EXPECT_EQ(q.requests("GET", std::string(test::kQuotationsPath) + "/q-1").size(), 1u);
    EXPECT_TRUE(q.till().cart.lines.isEmpty());
    EXPECT_EQ(q.shownMessage(), QStringLiteral("Quotation Q-1001 saved"));
    ASSERT_TRUE(spinUntil([&] { return q.printing->jobs.size() == 1; }));
  }
}

// An update differs from a new save in two ways checked here: it goes as a PATCH to the
// quotation's own path, and its attempts do not share one key. The bill survives a refusal, just
// as it does for a new quotation.
TEST(QuotationSave, AnUpdateKeepsALaterValidityAndTheNoteAndSendsNoKeyOfItsOwn) {
  test::QuotationRig q;
  // Puts the quotation's two lines on the bill together with its link; that link makes the dialog
  // open as an update filled with the quotation's note.
  q.tillController().sellQuotation(test::quotation({{"note", "Call first"}}), std::nullopt);
  ASSERT_EQ(q.till().cart.lines.size(), 2);
  const std::string patchPath = std::string(test::kQuotationsPath) + "/q-1";
  q.rig.service.onSequence("PATCH", patchPath,
                           {FakeAnswer::json(Json{{"message", "Quotation is locked"}}, 409),
                            FakeAnswer::json(test::quotationJson({{"number", "Q-1001"}}))});

  QCoro::Task<bool> saving = showSaveQuotation(&q.window, q.container());
  QPointer<SaveQuotationDialog> dialog = openDialog<SaveQuotationDialog>(q.window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isUpdate());
  EXPECT_EQ(dialog->validity(), QDate(2026, 12, 22));
  EXPECT_EQ(dialog->noteField()->toPlainText(), QStringLiteral("Call first"));
  dialog->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog && !dialog->problemText().isEmpty(); }));
  EXPECT_EQ(dialog->problemText(), QStringLiteral("Quotation is locked"));
  // The first PATCH was refused, so both lines must still be there for the second press.
  EXPECT_EQ(q.till().cart.lines.size(), 2);
  dialog->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return saving.isReady(); }));
  EXPECT_TRUE(QCoro::waitFor(saving));

  const std::vector<test::FakeRequest> sent = q.requests("PATCH", patchPath);
  ASSERT_EQ(sent.size(), 2u);
  // Nothing was edited between the two presses, yet the keys differ: an update does not hold on to
  // one key for the whole opening as a new quotation does.
  EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_TRUE(q.requests("POST", test::kQuotationsPath).empty());
  EXPECT_EQ(quotationBody(sent[1])["note"], "Call first");
  EXPECT_TRUE(q.till().cart.lines.isEmpty());
  // The link has to go along with the lines, or the next customer's bill would still be tied to
  // q-1.
  EXPECT_FALSE(q.till().cart.quotation.has_value());
  EXPECT_EQ(q.shownMessage(), QStringLiteral("Quotation Q-1001 updated"));
  ASSERT_TRUE(spinUntil([&] { return q.printing->jobs.size() == 1; }));
  EXPECT_TRUE(q.printing->jobs[0].dialog);
}

// Checks both ways of leaving a dialog with a request in flight: the user's close is ignored,
// while destruction from outside ends the task without touching the bill or the printer.
TEST(QuotationSave, AClosePressedWhileItSavesIsRefusedAndADialogTakenDownDropsTheAnswer) {
  test::QuotationRig q;
  q.tillController().add(test::itemOf(QStringLiteral("v-1"), QStringLiteral("1500.00")));
  // The delay of 300 ms keeps the answer away while the close and the deletion below take place.
  q.rig.service.on("POST", test::kQuotationsPath,
                   FakeAnswer::json(test::quotationJson()).withDelay(std::chrono::milliseconds(300)));
  QCoro::Task<bool> saving = showSaveQuotation(&q.window, q.container());
  QPointer<SaveQuotationDialog> dialog = openDialog<SaveQuotationDialog>(q.window);
  ASSERT_NE(dialog, nullptr);
  dialog->saveButton()->click();
  // Called straight after the click, with the save still running, so the dialog must stay visible.
  dialog->reject();
  EXPECT_TRUE(dialog->isVisible()) << "its answer decides what the dialog shows";
  // Taken down with its window: the answer changes nothing.
  delete dialog.data();
  // The waiting coroutine has to finish even though its dialog is gone, and it reports false
  // because no save was seen to succeed.
  ASSERT_TRUE(spinUntil([&] { return saving.isReady(); }));
  EXPECT_FALSE(QCoro::waitFor(saving));
  // The request still reached the service, so what follows is about ignoring a real answer and not
  // about a request that was never made.
  ASSERT_TRUE(spinUntil([&] { return q.requests("POST", test::kQuotationsPath).size() == 1; }));
  test::drainEvents();
  // The condition is never true, so this simply runs the event loop for 400 ms. That outlasts the
  // 300 ms delay, giving a late answer time to arrive and do harm if anything still listened for
  // it.
  spinUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(q.till().cart.lines.size(), 1);
  EXPECT_TRUE(q.printing->jobs.empty()) << (q.printing->jobs.empty() ? "" : q.printing->jobs[0].jobName.toStdString());
}

// Follows the picker through a failed load, a retry, a search and a pick. Each load sends two
// requests, one for open and one for expired quotations, and shows rows only when both succeed.
TEST(QuotationPick, BothListsAreAskedForAtOnceAndEitherFailingFailsThePicker) {
  test::QuotationRig q;
  q.rig.service.on("GET", test::kQuotationsPath, [](const test::FakeRequest& request) {
    // Both lists share one path, so the handler tells them apart by the status in the query.
    if (request.query.find("status=EXPIRED") != std::string::npos) {
      // Only the first request for expired quotations is refused. The open list succeeds from the
      // start, so the error state on the first load can come from the expired half alone.
      static int expiredCalls = 0;
      if (expiredCalls++ == 0) return FakeAnswer::json(Json{{"message", "Busy"}}, 409);
      return FakeAnswer::json(test::quotationPageJson(
          Json::array({test::quotationJson({{"id", "q-2"}, {"number", "Q-0990"}, {"status", "EXPIRED"}})}), 1));
    }
    return FakeAnswer::json(test::quotationPageJson(Json::array({test::quotationJson()}), 1));
  });

  QCoro::Task<> picking = showQuotationPicker(&q.window, q.container());
  QPointer<QuotationPicker> picker = openDialog<QuotationPicker>(q.window);
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<ErrorState*>(picker->shownPart()) != nullptr; }));
  const std::vector<test::FakeRequest> first = q.requests("GET", test::kQuotationsPath);
  ASSERT_EQ(first.size(), 2u);
  std::vector<std::string> queries{first[0].query, first[1].query};
  // The two requests go out together and may arrive in either order, so the queries are sorted
  // before they are compared.
  std::sort(queries.begin(), queries.end());
  EXPECT_EQ(queries, (std::vector<std::string>{"page=1&limit=20&status=EXPIRED", "page=1&limit=20&status=OPEN"}));

  // Pressing the button of the error state asks for both lists again, and this time each brings
  // one row.
  picker->shownPart()->findChild<QPushButton*>()->click();
  ASSERT_TRUE(spinUntil([&] { return picker->rows()->count() == 2; }));
  // The open quotation comes before the expired one.
  EXPECT_EQ(picker->rows()->rowAt(0)->findChild<QLabel*>()->text(), QStringLiteral("Q-1001"));

  // The search waits for a pause, then asks again with it.
  picker->searchField()->setText(QStringLiteral(" Nasrin "));
  // Typing only starts a timer of 250 ms on the hand-driven scheduler. Nothing is asked until the
  // test fires it, so no real pause is needed.
  EXPECT_EQ(q.clock->pending(std::chrono::milliseconds(250)), 1);
  q.clock->fire(std::chrono::milliseconds(250));
  EXPECT_EQ(picker->searchText(), QStringLiteral("Nasrin"));
  // Six requests are two from the failed load, two from the retry and two from the search.
  ASSERT_TRUE(spinUntil([&] { return q.requests("GET", test::kQuotationsPath).size() == 6; }));

  // Picked once the searched list is in.
  ASSERT_TRUE(spinUntil([&] {
    // A request seen by the service does not mean its answer is on screen yet, so the pick is
    // repeated at each poll until it takes. The pointer is tested first because the picker may be
    // gone by a later poll.
    if (picker) picker->pick(QStringLiteral("q-2"));
    return picking.isReady();
  }));
  ASSERT_EQ(q.till().cart.lines.size(), 2);
  ASSERT_TRUE(q.till().cart.quotation.has_value());
  EXPECT_EQ(q.till().cart.quotation->number, QStringLiteral("Q-0990"));
  // The picked quotation was sent as EXPIRED, so its link must not hold the old prices.
  EXPECT_FALSE(q.till().cart.quotation->held) << "an expired quotation is priced afresh";
}

// The item v-9 is put on the bill first as a witness: a refused quotation must return false and
// leave exactly that line, neither replacing it nor adding to it.
TEST(QuotationSell, OnlyOpenAndExpiredQuotationsGoOnTheBill) {
  test::QuotationRig q;
  q.tillController().add(test::itemOf(QStringLiteral("v-9"), QStringLiteral("80.00")));
  for (const char* status : {"CONVERTED", "CANCELLED", "ON_HOLD"}) {
    SCOPED_TRACE(status);
    EXPECT_FALSE(test::run(putQuotationOnBill(q.container(), test::quotation({{"status", status}}))));
    ASSERT_EQ(q.till().cart.lines.size(), 1);
    EXPECT_EQ(q.till().cart.lines[0].variantId, QStringLiteral("v-9"));
  }
  EXPECT_TRUE(q.requests("GET", "/api/v1/app/pos/customers").empty());
}

// The customer search only proposes candidates; the one whose id equals the quotation's customerId
// is picked. If the search fails, the quotation still goes on the bill, because its lines do not
// depend on it.
TEST(QuotationSell, TheQuotationsCustomerIsFoundByPhoneOrLeftToTheTill) {
  test::QuotationRig q;
  // The first candidate has the quotation's phone but another id, the second has the id and no
  // phone. Taking the first result or matching by phone would pick c-2 instead of c-1.
  const Json customers = Json::array(
      {Json{{"id", "c-2"}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 1}, {"phone", "01711-000000"}},
       Json{{"id", "c-1"}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 3}, {"name", "Nasrin"}}});
  q.rig.service.onSequence("GET", "/api/v1/app/pos/customers",
                           {FakeAnswer::json(customers), FakeAnswer::json(Json{{"message", "down"}}, 500)});
  const api::QuotationDto named =
      test::quotation({{"customerId", "c-1"}, {"customerName", "Nasrin"}, {"phone", "01711-000000"}});

  ASSERT_TRUE(test::run(putQuotationOnBill(q.container(), named)));
  const std::vector<test::FakeRequest> searched = q.requests("GET", "/api/v1/app/pos/customers");
  ASSERT_EQ(searched.size(), 1u);
  // The quotation has both a name and a phone, and the phone is what is searched for.
  EXPECT_EQ(searched[0].query, "q=01711-000000");
  ASSERT_TRUE(q.till().cart.customer.has_value());
  EXPECT_EQ(q.till().cart.customer->id, QStringLiteral("c-1"));

  // A failed search: on the bill without a picked customer.
  ASSERT_TRUE(test::run(putQuotationOnBill(q.container(), named)));
  // The first call left c-1 on the till, so an empty customer shows that the earlier pick is not
  // carried over to the new bill.
  EXPECT_FALSE(q.till().cart.customer.has_value());
  // Still two lines and not four: the second landing takes the place of the first instead of
  // adding to it.
  EXPECT_EQ(q.till().cart.lines.size(), 2);
}

// Putting a quotation on the bill waits for a customer search, and the till may move on in the
// meantime. The panel therefore has to be looked at again after the wait, or the bill being paid
// would be swapped under the cashier.
TEST(QuotationSell, AQuotationLandingWhileTheBillIsPaidLeavesThatBillOnTheTill) {
  test::QuotationRig q;
  // The customer search is still out when the cashier goes to payment.
  FakeAnswer slow = FakeAnswer::json(Json::array());
  slow.delay = std::chrono::milliseconds(300);
  q.rig.service.on("GET", "/api/v1/app/pos/customers", slow);
  q.tillController().add(test::itemOf(QStringLiteral("v-9"), QStringLiteral("80.00")));
  // The name gives the call something to search for, which makes it wait on the slow answer.
  const api::QuotationDto named = test::quotation({{"customerId", "c-1"}, {"customerName", "Nasrin"}});
  // Runs as far as the customer search and returns with it pending, so goPay below falls between
  // the request and its answer.
  QCoro::Task<bool> landing = putQuotationOnBill(q.container(), named);
  q.tillController().goPay();
  ASSERT_EQ(q.till().panel, TillPanel::pay);
  // The search itself succeeds with an empty list; the landing is given up because of the pay
  // panel.
  EXPECT_FALSE(test::run(std::move(landing)));
  EXPECT_EQ(q.till().panel, TillPanel::pay);
  ASSERT_EQ(q.till().cart.lines.size(), 1);
  EXPECT_EQ(q.till().cart.lines[0].variantId, QStringLiteral("v-9"));
  EXPECT_FALSE(q.till().cart.quotation.has_value());

  // Asked while paying it does not even search; back on the bill it holds that bill first.
  const std::size_t searched = q.requests("GET", "/api/v1/app/pos/customers").size();
  EXPECT_FALSE(test::run(putQuotationOnBill(q.container(), named)));
  EXPECT_EQ(q.requests("GET", "/api/v1/app/pos/customers").size(), searched);
  q.tillController().backToBill();
  ASSERT_TRUE(test::run(putQuotationOnBill(q.container(), named)));
  ASSERT_TRUE(q.till().cart.quotation.has_value());
  // Once the till is back on the bill the quotation lands, and the bill with v-9 is parked so that
  // its line is not lost.
  ASSERT_EQ(q.till().parked.size(), 1);
  EXPECT_EQ(q.till().parked[0].cart.lines[0].variantId, QStringLiteral("v-9"));
}

// Reads the text drawn on the page instead of comparing pixels, for a quotation with a customer
// and one without.
TEST(QuotationPrint, AQuotationIsTitledWithItsValidityAndCustomerOnTheShopsDesign) {
  invoice::InvoiceAssets assets;
  assets.settings = plainInvoiceSettings(QStringLiteral("Rupa Fashion House"), QStringLiteral("01711-000000"));
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    Json quotation;
    QString customer;
  };
  const Case cases[] = {
      {"a walk-in", Json::object(), QStringLiteral("Walk-in customer")},
      {"a named customer", Json{{"customerName", "Nasrin Akter"}, {"phone", "01711-223344"}},
       QStringLiteral("Nasrin Akter")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The instant 04:00Z is 10:00 on the shop clock, the same moment the rig uses.
    const doc::Elements pages = quotationPages(assets, test::quotation(c.quotation), en,
                                               Instant::parseIso8601(u"2026-12-15T04:00:00Z").value());
    ASSERT_EQ(pages.size(), 1u);
    const QString text = doc::drawnRuns(*pages[0], 794).join(u' ');
    EXPECT_TRUE(text.contains(QStringLiteral("Quotation"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Q-1001")));
    // The remarks column wraps the line wherever the face puts the break.
    QStringList runs;
    // Keeps what follows the first ": " of each run and joins the pieces with spaces, so the
    // sentence about held prices reads whole even when it was drawn in several runs.
    for (const QString& line : doc::drawnRuns(*pages[0], 794)) runs << line.section(QStringLiteral(": "), 1);
    EXPECT_TRUE(runs.join(u' ').contains(QStringLiteral("Prices held until 22 Dec 2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(c.customer));
    EXPECT_TRUE(text.contains(QStringLiteral("Cotton panjabi")));
    EXPECT_TRUE(text.contains(QStringLiteral("Rupa Fashion House")));
  }
}

}  // namespace
}  // namespace ivrelt
