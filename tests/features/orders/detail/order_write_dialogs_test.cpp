// The order's writing dialogs (refund, payment, cancel) over the fake service, as a member meets
// them: a lost answer keeps the dialog open and frozen and a retry sends the same bytes under the
// same key; a refusal with a reason frees it for a new key; a reused key reads as recorded. The
// dialogs cannot be closed while their request runs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "features/shipping/public/parcel_actions.h"
#include "features/shipping/public/shipping_hooks.h"
#include "l10n/mobile_strings.h"
#include "net/net_test_support.h"
#include "order_pane_rig.h"
#include "support/coro.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeFault;
using test::FakeIdempotentWrites;
using test::FakeRequest;
using test::spinUntil;

using Flow = QCoro::Task<> (OrderDetailPane::*)();
using Fields = std::vector<std::pair<const char*, const char*>>;

// One dialog's whole scenario, so each test below runs the same steps over refund, payment and
// cancel. The flow is a member pointer, called on the rig's own pane.
struct WriteDialogCase {
  const char* name;
  Flow flow;
  std::string path;
  Fields typed;    // object name of a field and the text typed into it
  Json sent;       // the body those texts make
  // Lists just the fields that are edited; the others keep their first text, so resent must still
  // contain them. For a refund, 150 replaces 200 while "Torn seam" stays.
  Fields changed;  // an edit after a refusal
  Json resent;
};

// The table is built on the first call and then shared, so the returned reference stays valid for
// every test.
const std::vector<WriteDialogCase>& writeDialogs() {
  static const std::vector<WriteDialogCase> cases{
      {"record refund",
       &OrderDetailPane::refundFlow,
       "/api/v1/app/orders/o-1/refunds",
       {{"amountField", "200"}, {"amountNote", "Torn seam"}},
       Json{{"amount", 200}, {"reason", "Torn seam"}},
       {{"amountField", "150"}},
       Json{{"amount", 150}, {"reason", "Torn seam"}}},
      {"record payment",
       &OrderDetailPane::paymentFlow,
       "/api/v1/app/orders/o-1/payments",
       {{"amountField", "300"}, {"amountNote", "bKash"}},
       Json{{"amount", 300}, {"note", "bKash"}},
       {{"amountField", "250"}},
       Json{{"amount", 250}, {"note", "bKash"}}},
      {"cancel order",
       &OrderDetailPane::cancelFlow,
       "/api/v1/app/orders/o-1/cancel",
       {{"cancelReason", "Customer asked"}},
       Json{{"reason", "Customer asked"}},
       {{"cancelReason", "Out of stock"}},
       Json{{"reason", "Out of stock"}}},
  };
  return cases;
}

// With 500 paid and the order not yet settled, there is money to refund, 200 or 150, as well as a
// payment still to record.
Json partlyPaid() { return test::orderJson({{"totalPaid", "500.00"}, {"paymentStatus", "PARTIALLY_PAID"}}); }

// A pane over the fake service with the real dialogs and a client whose time-out is short, so a
// silent service reads as a time-out within the test.
struct WriteRig {
  // The order's answer is registered before the pane exists, so its first load finds it. The
  // constructor returns only once that load is over, which lets tests open a dialog at once.
  WriteRig() {
    p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(partlyPaid()));
    auto http = net::testing::makeClient(p.rig.service.baseUrl(), net::HttpTimeouts{5s, 5s, 1s});
    // This client replaces the one from the rig's deps, so the interceptor has to be added here
    // for the key checks to have a header to compare.
    http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
    OrderDetailDeps deps = p.deps();
    deps.source.client = std::make_shared<api::AppClient>(http);
    // Drops the dialogs that deps() filled in; the tests need the real ones to type into and
    // press.
    deps.dialogs = OrderDetailDialogs{};
    pane = new OrderDetailPane(std::move(deps), QStringLiteral("o-1"), &p.window);
    pane->setAccess(test::accessWith(test::kEveryOrderPermission));
    p.window.resize(1200, 900);
    pane->resize(p.window.size());
    p.window.show();
    // EXPECT and not ASSERT, since a fatal assertion returns from its function and can't be used
    // in a constructor.
    EXPECT_TRUE(spinUntil([&] { return pane->view().has_value() && !pane->state().loading; }));
  }

  // Starts the flow and gives its dialog once shown.
  FormDialog* start(Flow flow) {
    finished = false;
    // The lambda captures nothing on purpose: it's a temporary, gone after this statement, while
    // the coroutine runs on. Parameters are copied into the coroutine's frame and so survive each
    // suspension.
    task = std::make_unique<QCoro::Task<>>([](WriteRig* self, Flow f) -> QCoro::Task<> {
      co_await (self->pane->*f)();
      self->finished = true;
    }(this, flow));
    FormDialog* found = nullptr;
    spinUntil([&] {
      found = p.window.findChild<FormDialog*>();
      return found != nullptr && found->isVisible();
    });
    // Null when no dialog turned up in time, so callers assert on it before typing.
    return found;
  }

  // Every POST to the path, failed attempts included, in the order the service recorded them;
  // tests rely on that order when they index sent[0] and sent[1].
  std::vector<FakeRequest> writes(const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : p.rig.service.requests())
      if (r.method == "POST" && r.path == path) out.push_back(r);
    return out;
  }

  size_t orderReads() const {
    size_t n = 0;
    for (const FakeRequest& r : p.rig.service.requests())
      if (r.method == "GET" && r.path == test::kOrderPath) ++n;
    return n;
  }

  test::PaneRig p;
  OrderDetailPane* pane = nullptr;
  std::unique_ptr<QCoro::Task<>> task;
  // Set only after the flow's co_await returns, so it tells a flow that ended from one whose
  // dialog is still waiting for the member.
  bool finished = false;
};

// setText replaces the old content, so typing again edits a field and doesn't append. The ASSERT
// leaves this helper only; the calling test carries on.
void type(FormDialog* dialog, const Fields& fields) {
  for (const auto& [name, text] : fields) {
    auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr) << name;
    field->setText(QString::fromUtf8(text));
  }
}

DialogTail* tailOf(FormDialog* dialog) { return dialog->findChild<DialogTail*>(); }

// Presses the dialog's action and waits for its answer.
void press(FormDialog* dialog) {
  // A successful write may close and delete the dialog while events are spun. The QPointer then
  // turns null, and the wait below tests it before touching the dialog.
  QPointer<FormDialog> shown(dialog);
  tailOf(dialog)->actionButton()->click();
  // Ends when the dialog is gone, hidden, or idle again with an answer to show. The tail must
  // already be busy when click() returns, or the wait would end before the answer came.
  spinUntil([&] { return !shown || !shown->isVisible() || !tailOf(shown)->busy(); });
}

// Checks text and read-only state together: a frozen dialog must keep what was typed and also
// refuse edits, or a retry could carry other bytes.
void expectTyped(FormDialog* dialog, const Fields& fields, bool readOnly) {
  for (const auto& [name, text] : fields) {
    auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_EQ(field->text(), QString::fromUtf8(text)) << name;
    EXPECT_EQ(field->isReadOnly(), readOnly) << name;
  }
}

TEST(OrderWriteDialogs, ALostAnswerKeepsTheDialogFrozenAndTheRetrySendsTheSameBytesUnderTheSameKey) {
  for (const WriteDialogCase& c : writeDialogs()) {
    SCOPED_TRACE(c.name);
    WriteRig w;
    // The 1500ms outlast the client's 1s limit, so the client gives up before the fake service
    // does.
    FakeIdempotentWrites service([](const FakeIdempotentWrites::Commit&, size_t) { return partlyPaid(); }, 1500ms);
    auto seen = std::make_shared<int>(0);
    // Attempt 1 gets a 502, attempt 2 a time-out before anything is stored, attempt 3 goes
    // through. The counter is shared because the stored handler keeps using it.
    service.setFaults([seen](const FakeRequest&) {
      const int n = ++*seen;
      return n == 1 ? FakeFault::status502 : n == 2 ? FakeFault::timeoutBeforeCommit : FakeFault::none;
    });
    w.p.rig.service.on("POST", c.path, service.handler());
    FormDialog* dialog = w.start(c.flow);
    ASSERT_NE(dialog, nullptr);
    type(dialog, c.typed);

    // Both failures leave the outcome open, so each must end in the same state: visible, frozen,
    // read-only, and offering only a retry of the same write.
    for (const char* lost : {"502", "time-out"}) {
      SCOPED_TRACE(lost);
      press(dialog);
      ASSERT_TRUE(dialog->isVisible());
      EXPECT_TRUE(dialog->frozen());
      expectTyped(dialog, c.typed, true);
      EXPECT_FALSE(tailOf(dialog)->problemText().isEmpty());
      EXPECT_EQ(tailOf(dialog)->actionButton()->label(), QStringLiteral("Try again"));
      EXPECT_FALSE(w.finished);
    }
    press(dialog);
    ASSERT_TRUE(spinUntil([&] { return w.finished; }));

    const std::vector<FakeRequest> sent = w.writes(c.path);
    ASSERT_EQ(sent.size(), 3u);
    for (const FakeRequest& r : sent) {
      // Compares the raw body text, not parsed JSON, so even a different order of members would
      // fail.
      EXPECT_EQ(r.body, sent[0].body);
      EXPECT_EQ(r.header("idempotency-key"), sent[0].header("idempotency-key"));
    }
    EXPECT_EQ(Json::parse(sent[0].body), c.sent);
    // Three requests but one commit: the repeated key is what keeps a retry from recording the
    // money or the cancellation twice.
    EXPECT_EQ(service.commits().size(), 1u);
    // The stored order went through the after-steps.
    EXPECT_EQ(w.p.refresh->steps.front(), "row PENDING");
    EXPECT_EQ(SnackBar::current(w.pane), nullptr);
  }
}

TEST(OrderWriteDialogs, ARefusalWithAReasonFreesTheDialogAndItsNextAttemptTakesANewKey) {
  for (const WriteDialogCase& c : writeDialogs()) {
    SCOPED_TRACE(c.name);
    WriteRig w;
    // The first answer is a definite no with a message, the second a success.
    w.p.rig.service.onSequence(
        "POST", c.path,
        {FakeAnswer::json(Json{{"message", "Not now: the order changed"}, {"code", "ORDER_CHANGED"}}, 422),
         FakeAnswer::json(partlyPaid())});
    FormDialog* dialog = w.start(c.flow);
    ASSERT_NE(dialog, nullptr);
    type(dialog, c.typed);
    press(dialog);
    ASSERT_TRUE(dialog->isVisible());
    // A refusal settles the attempt, unlike a lost answer, so nothing has to be preserved for a
    // retry and the fields open again.
    EXPECT_FALSE(dialog->frozen());
    EXPECT_EQ(tailOf(dialog)->problemText(), QStringLiteral("Not now: the order changed"));
    expectTyped(dialog, c.typed, false);
    type(dialog, c.changed);
    press(dialog);
    ASSERT_TRUE(spinUntil([&] { return w.finished; }));

    const std::vector<FakeRequest> sent = w.writes(c.path);
    ASSERT_EQ(sent.size(), 2u);
    // The edited body needs its own key; the old key with other content would be answered as
    // reused, the case of the next test.
    EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_EQ(Json::parse(sent[1].body), c.resent);
  }
}

TEST(OrderWriteDialogs, AReusedKeyReadsAsRecordedAndTheOrderIsFetched) {
  for (const WriteDialogCase& c : writeDialogs()) {
    SCOPED_TRACE(c.name);
    WriteRig w;
    // The status is 422 as for a refusal, so only the code tells the two apart. This one means
    // that the key has been used already, and the flow must finish instead of showing the message.
    w.p.rig.service.on("POST", c.path,
                       FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                             {"message", "This idempotency key was used with another request."}},
                                        422));
    // Swapped in after the pane's first load, so a CANCELLED order can reach the after-steps only
    // through a new read.
    w.p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(test::orderJson({{"status", "CANCELLED"}})));
    // Loading the pane has already read the order, so the check compares with this count and not
    // with zero.
    const size_t readsBefore = w.orderReads();
    FormDialog* dialog = w.start(c.flow);
    ASSERT_NE(dialog, nullptr);
    type(dialog, c.typed);
    press(dialog);
    ASSERT_TRUE(spinUntil([&] { return w.finished; }));
    EXPECT_EQ(w.writes(c.path).size(), 1u);
    EXPECT_GT(w.orderReads(), readsBefore);
    // Shown as done: the fetched order is the one published, and no problem is shown.
    EXPECT_EQ(w.p.refresh->steps.front(), "row CANCELLED");
    EXPECT_EQ(SnackBar::current(w.pane), nullptr);
  }
}

TEST(OrderWriteDialogs, ADialogCannotBeClosedWhileItsRequestRunsAndAsksOnceFrozen) {
  for (const WriteDialogCase& c : writeDialogs()) {
    SCOPED_TRACE(c.name);
    WriteRig w;
    w.p.rig.service.on("POST", c.path, FakeAnswer::hanging());
    FormDialog* dialog = w.start(c.flow);
    ASSERT_NE(dialog, nullptr);
    type(dialog, c.typed);
    // Clicked directly, because press() would wait for the request to end and this part needs it
    // still running.
    tailOf(dialog)->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return w.writes(c.path).size() == 1u; }));
    ASSERT_TRUE(dialog->writing());
    EXPECT_FALSE(tailOf(dialog)->cancelButton()->isEnabled());
    // Tries both ways out, the dialog's own reject and the cancel button. Events are drained
    // afterwards so that a delayed close or question would show before the checks.
    dialog->reject();
    tailOf(dialog)->cancelButton()->click();
    test::drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<ConfirmDialog*>(), nullptr);

    // Timed out: frozen, and a close asks first; staying keeps it open.
    ASSERT_TRUE(spinUntil([&] { return !tailOf(dialog)->busy(); }));
    ASSERT_TRUE(dialog->frozen());
    dialog->reject();
    ConfirmDialog* question = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (question = dialog->findChild<ConfirmDialog*>()) != nullptr; }));
    // Declining the question must leave both the dialog and its flow as they were; accepting it
    // further down ends the flow although the write's outcome is unknown.
    question->reject();
    test::drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(w.finished);
    dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return (question = dialog->findChild<ConfirmDialog*>()) != nullptr; }));
    question->accept();
    ASSERT_TRUE(spinUntil([&] { return w.finished; }));
  }
}

// A collect-back and an exchange book a new pickup: their note dialog keeps its key and bytes too.
struct ParcelWriteCase {
  const char* name;
  // A getter for the button, so one test body can drive both actions.
  BusyButton* (ParcelActions::*button)() const;
  std::string path;
};

const ParcelWriteCase kParcelWrites[] = {
    {"collect back", &ParcelActions::collectBackButton, "/api/v1/app/shipments/sh-1/reverse-pickup"},
    {"exchange", &ParcelActions::exchangeButton, "/api/v1/app/shipments/sh-1/exchange"},
};

// Only the id varies. The rig shows parcel sh-1 and the service answers with sh-2, which lets a
// test see that the new parcel was reported and not the old one.
Json parcelJson(const std::string& id) {
  return Json{{"id", id},
              {"orderId", "o-1"},
              {"orderNumber", "1042"},
              {"provider", "STEADFAST"},
              {"status", "PENDING"},
              {"kind", "REVERSE"},
              {"currency", "BDT"},
              {"events", Json::array()},
              {"createdAt", "2026-12-15T08:00:00.000Z"}};
}

// Puts the real note dialog behind the shipping hook and collects the id of each parcel reported
// as changed. The callback captures this, so a rig must stay where it was built.
struct ParcelRig {
  ParcelRig() {
    ShippingHooks hooks;
    hooks.writeNote = askNoteAndWrite;
    setShippingHooks(std::move(hooks));
    auto http = net::testing::makeClient(p.rig.service.baseUrl(), net::HttpTimeouts{5s, 5s, 1s});
    http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
    ParcelActionsDeps deps;
    deps.client = std::make_shared<api::AppClient>(http);
    deps.onChanged = [this](const api::ShipmentDto& parcel) { changed.push_back(parcel.id); };
    actions = new ParcelActions(std::move(deps), &p.window);
    actions->show(Parcel{.id = "sh-1", .status = "DELIVERED", .forward = true}, true);
    p.window.show();
  }
  // The hooks are set through a free function and would outlive the rig, so they are emptied for
  // whatever runs next.
  ~ParcelRig() { setShippingHooks({}); }

  // Clicks the parcel's button and returns the note dialog it opens, or null if none came. The
  // free press() is the one that submits that dialog.
  FormDialog* press(const ParcelWriteCase& c) {
    (actions->*c.button)()->click();
    FormDialog* found = nullptr;
    spinUntil([&] { return (found = p.window.findChild<FormDialog*>()) != nullptr && found->isVisible(); });
    return found;
  }
  std::vector<FakeRequest> writes(const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : p.rig.service.requests())
      if (r.method == "POST" && r.path == path) out.push_back(r);
    return out;
  }

  test::PaneRig p;
  ParcelActions* actions = nullptr;
  std::vector<QString> changed;
};

// Each block builds its own rig, so the window, the recorded requests and the hooks of one
// scenario are gone before the next starts.
TEST(OrderWriteDialogs, AParcelsNewPickupIsBookedOnceThroughLostAnswersAndAReusedKeyReadsTheParcel) {
  for (const ParcelWriteCase& c : kParcelWrites) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("502, time-out, then stored");
      ParcelRig r;
      FakeIdempotentWrites service([](const FakeIdempotentWrites::Commit&, size_t) { return parcelJson("sh-2"); },
                                   1500ms);
      auto seen = std::make_shared<int>(0);
      service.setFaults([seen](const FakeRequest&) {
        const int n = ++*seen;
        return n == 1 ? FakeFault::status502 : n == 2 ? FakeFault::timeoutBeforeCommit : FakeFault::none;
      });
      r.p.rig.service.on("POST", c.path, service.handler());
      FormDialog* dialog = r.press(c);
      ASSERT_NE(dialog, nullptr);
      type(dialog, {{"noteField", "Fragile"}});
      for (int lost = 0; lost < 2; ++lost) {
        press(dialog);
        ASSERT_TRUE(dialog->frozen());
        expectTyped(dialog, {{"noteField", "Fragile"}}, true);
      }
      press(dialog);
      // There is no flow to await here; the changed callback is the sign that the write went
      // through, and exactly one report is expected.
      ASSERT_TRUE(spinUntil([&] { return r.changed.size() == 1u; }));
      EXPECT_EQ(r.changed[0], QStringLiteral("sh-2"));
      const std::vector<FakeRequest> sent = r.writes(c.path);
      ASSERT_EQ(sent.size(), 3u);
      for (const FakeRequest& q : sent) {
        EXPECT_EQ(q.body, sent[0].body);
        EXPECT_EQ(q.header("idempotency-key"), sent[0].header("idempotency-key"));
      }
      EXPECT_EQ(Json::parse(sent[0].body), (Json{{"note", "Fragile"}}));
      EXPECT_EQ(service.commits().size(), 1u);
    }
    {
      SCOPED_TRACE("a refusal, then another note");
      ParcelRig r;
      // This refusal has a message but no code, and must free the dialog just the same.
      r.p.rig.service.onSequence("POST", c.path,
                                 {FakeAnswer::json(Json{{"message", "The courier refused the pickup"}}, 422),
                                  FakeAnswer::json(parcelJson("sh-2"))});
      FormDialog* dialog = r.press(c);
      ASSERT_NE(dialog, nullptr);
      type(dialog, {{"noteField", "Fragile"}});
      press(dialog);
      ASSERT_FALSE(dialog->frozen());
      EXPECT_EQ(tailOf(dialog)->problemText(), QStringLiteral("The courier refused the pickup"));
      type(dialog, {{"noteField", "Call first"}});
      press(dialog);
      ASSERT_TRUE(spinUntil([&] { return r.changed.size() == 1u; }));
      const std::vector<FakeRequest> sent = r.writes(c.path);
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
      EXPECT_EQ(Json::parse(sent[1].body), (Json{{"note", "Call first"}}));
    }
    {
      SCOPED_TRACE("a reused key");
      ParcelRig r;
      // The answer names the parcel made earlier only by id, under details, so the parcel itself
      // has to be fetched.
      r.p.rig.service.on(
          "POST", c.path,
          FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"details", {{"id", "sh-2"}}}}, 422));
      // That fetch is a POST to the sync path of sh-2, the id taken from the details.
      r.p.rig.service.on("POST", "/api/v1/app/shipments/sh-2/sync", FakeAnswer::json(parcelJson("sh-2")));
      FormDialog* dialog = r.press(c);
      ASSERT_NE(dialog, nullptr);
      // Nothing was typed: the note is optional, and an empty one is still sent.
      press(dialog);
      ASSERT_TRUE(spinUntil([&] { return r.changed.size() == 1u; }));
      EXPECT_EQ(r.changed[0], QStringLiteral("sh-2")) << "the parcel the key made, fetched";
      // Counts the booking path alone, so the sync request isn't included; a reused key must not
      // lead to a second booking.
      EXPECT_EQ(r.writes(c.path).size(), 1u);
    }
  }
}

// A write whose answer waits for the test: the dialog drawn busy, then frozen after a lost answer.
TEST(OrderWriteDialogs, ScreenshotsOfABusyAndAFrozenDialog) {
  test::inEachLook(QSize(900, 640), [&](QWidget& window, const QString& tag) {
    // Holds the answer back until the busy picture is taken; the send coroutine polls it every
    // 10ms.
    auto release = std::make_shared<bool>(false);
    AmountRequest request;
    request.currency = QStringLiteral("BDT");
    request.largest = Decimal(750);
    request.tooMuch = QStringLiteral("More than is owed");
    request.title = l10n(&window).recordPayment();
    request.request = [](const AmountEntry& e) { return OrderActions::paymentRequest(QStringLiteral("o-1"), e); };
    // This coroutine reads release from the lambda object, not from its own frame, so the stored
    // function has to live until co_return.
    request.write.send = [release](KeyedRequest, QString) -> QCoro::Task<WriteOutcome> {
      while (!*release) co_await QCoro::sleepFor(10ms);
      WriteOutcome lost;
      // An unknown result is what freezes the dialog; a refusal would leave it open for edits.
      lost.result = WriteOutcome::Result::unknown;
      lost.problem = ApiProblem(ApiProblemKind::timeout, ApiProblemFields{});
      co_return lost;
    };
    // The outer optional is empty while the dialog is open; the inner one is empty when it closes
    // without an entry.
    std::optional<std::optional<AmountEntry>> result;
    // Captures by reference and stays a named local, so the closure and all it refers to outlive
    // the coroutine, provided the wait at the end succeeds.
    auto waiting = [&]() -> QCoro::Task<> { result = co_await askAmount(&window, request); };
    QCoro::Task<> task = waiting();
    AmountDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = window.findChild<AmountDialog*>()) && dialog->isVisible(); }));
    dialog->amountField()->setText(QStringLiteral("300"));
    dialog->noteField()->setText(QStringLiteral("bKash"));
    dialog->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->writing(); }));
    test::saveScreenshot(*dialog, QStringLiteral("order_write_busy_") + tag);
    *release = true;
    ASSERT_TRUE(spinUntil([&] { return dialog->frozen() && !dialog->tail()->busy(); }));
    test::saveScreenshot(*dialog, QStringLiteral("order_write_frozen_") + tag);
    // done() and not reject(), as rejecting a frozen dialog first opens a question.
    dialog->done(QDialog::Rejected);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  });
}

}  // namespace
}  // namespace ivrelt
