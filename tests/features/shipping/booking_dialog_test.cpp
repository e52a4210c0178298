// The courier booking dialog over the fake service: what it sends, the key and bytes of its
// opening kept while an outcome is unknown, and that it cannot be closed while its booking runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/providers.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/form_dialog.h"
#include "features/shipping/model/courier_booking.h"
#include "features/shipping/public/book_courier_dialog.h"
#include "net/net_test_support.h"
#include "shipping_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Both paths carry o-1, so they hold for the order from test::bookingOrder() and have to change
// with its id.
const char kCourierPath[] = "/api/v1/app/orders/o-1/courier";
const char kQuotePath[] = "/api/v1/app/orders/o-1/courier/quote";

// The order matters: the tests reach the connections by index. Index 0, Steadfast, is the one
// chosen at the start and has no auto-detect switch; index 1, Pathao, brings the switch up.
Json couriersJson() {
  return Json::array({{{"id", "c-steadfast"}, {"provider", "STEADFAST"}, {"label", "Steadfast"}},
                      {{"id", "c-pathao"}, {"provider", "PATHAO"}, {"label", "Pathao Dhaka"}}});
}

// Answers the couriers and the estimate for each test and leaves the booking path to the test
// itself. Members are destroyed in reverse order, so the task goes before the window and container
// that its coroutine was given.
struct BookingRig {
  // `shortTimeout`: a client whose time-out is a second, so a silent service reads as one.
  explicit BookingRig(bool shortTimeout = false) {
    r.rig.service.on("GET", "/api/v1/app/couriers", FakeAnswer::json(couriersJson()));
    r.rig.service.on("POST", kQuotePath,
                     FakeAnswer::json({{"amount", "70.00"}, {"currency", "BDT"}, {"estimated", true}}));
    std::vector<Override> extra;
    if (shortTimeout) {
      using namespace std::chrono_literals;
      // Just the last of the three limits is cut to 1s. That is the one a lost booking has to run
      // into, and it stays below the 1500ms given to the fake writes further down.
      auto http = net::testing::makeClient(r.rig.service.baseUrl(), net::HttpTimeouts{5s, 5s, 1s});
      // This client takes the place of the one behind apiProvider, so the interceptor has to be
      // added by hand; the test that uses it compares idempotency-key headers.
      http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
      extra.push_back(override(apiProvider, std::make_shared<api::AppClient>(http)));
    }
    r.start(std::move(extra));
    r.window.show();
  }
  // Opens the dialog the way the order pane does and waits for its connections.
  BookCourierDialog& open() {
    // The task is kept instead of awaited, because it ends with the dialog and the tests have to
    // click in between. A test later moves it into test::run to read the result: true for a booked
    // parcel, false for a dialog turned away.
    task =
        std::make_unique<QCoro::Task<bool>>(showBookCourierDialog(&r.window, *r.rig.container, test::bookingOrder()));
    // The dialog is looked up again on each pass, since it may not exist yet, and two buttons mean
    // that the couriers have arrived. EXPECT is used because ASSERT returns without a value and
    // would not compile in a function that returns a reference.
    EXPECT_TRUE(spinUntil([&] {
      dialog = r.window.findChild<BookCourierDialog*>();
      return dialog != nullptr && dialog->connectionButtons().size() == 2;
    }));
    return *dialog;
  }
  test::ShippingRig r;
  std::unique_ptr<QCoro::Task<bool>> task;
  QPointer<BookCourierDialog> dialog;
};

TEST(BookCourierDialog, EstimateAndBookingSendTheFormUnderOneKey) {
  BookingRig b;
  // Answers are used up in order: the first booking is refused with a reason, the second succeeds.
  // The loop below relies on that order.
  b.r.rig.service.onSequence("POST", kCourierPath,
                             {FakeAnswer::json(Json{{"message", "Courier is down"}}, 422),
                              FakeAnswer::json(Json{{"id", "sh-7"}, {"status", "BOOKED"}})});
  BookCourierDialog& dialog = b.open();
  EXPECT_TRUE(dialog.connectionButtons()[0]->isChecked()) << "the first connection stands chosen";
  EXPECT_FALSE(dialog.autoDetectSwitch()->isVisibleTo(&dialog)) << "not a courier with area matching";
  EXPECT_EQ(dialog.codField()->text(), QStringLiteral("1000.00"));

  dialog.estimateButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog.estimateLine()->isVisibleTo(&dialog); }));
  EXPECT_EQ(dialog.estimateLine()->text(), QStringLiteral("About ৳70 (estimated)"));
  EXPECT_EQ(Json::parse(b.r.requests("POST", kQuotePath).at(0).body),
            (Json{{"connectionId", "c-steadfast"}, {"codAmount", "1000.00"}, {"autoDetectLocation", false}}));
  QTest::keyClicks(dialog.noteField(), QStringLiteral("Call first"));
  EXPECT_TRUE(dialog.estimateLine()->isVisibleTo(&dialog)) << "a note keeps the estimate";
  // Selecting everything first makes the typing replace 1000.00. Of 5.505 the field takes 5.50 and
  // drops the last digit, and 5.50 is the amount the booking must carry later.
  dialog.codField()->selectAll();
  QTest::keyClicks(dialog.codField(), QStringLiteral("5.505"));
  EXPECT_EQ(dialog.codField()->text(), QStringLiteral("5.50")) << "a third decimal cannot be typed";
  EXPECT_FALSE(dialog.estimateLine()->isVisibleTo(&dialog)) << "the cash clears it";

  // Turns the switch on under Pathao, then goes back to Steadfast, which hides it. The value must
  // survive the hiding, because the booking body below expects autoDetectLocation to be true.
  dialog.connectionButtons()[1]->click();
  ASSERT_TRUE(dialog.autoDetectSwitch()->isVisibleTo(&dialog));
  dialog.autoDetectSwitch()->click();
  dialog.connectionButtons()[0]->click();
  EXPECT_FALSE(dialog.autoDetectSwitch()->isVisibleTo(&dialog));

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    dialog.actions()->actionButton()->click();
    // A request that has reached the service is not yet an answer shown in the dialog, so each
    // attempt waits twice: for the request count, then for the outcome.
    ASSERT_TRUE(spinUntil([&] { return b.r.requests("POST", kCourierPath).size() == static_cast<size_t>(attempt); }));
    ASSERT_TRUE(spinUntil([&] {
      // The second attempt succeeds and ends the dialog, so this returns before the dialog is
      // touched and watches the task instead.
      if (attempt == 2) return b.task->isReady();
      return dialog.tail()->problemText() == QStringLiteral("Courier is down");
    }));
    if (attempt == 1) {
      EXPECT_TRUE(dialog.isVisible()) << "a failure keeps everything typed";
      EXPECT_EQ(dialog.noteField()->text(), QStringLiteral("Call first"));
      EXPECT_FALSE(dialog.frozen()) << "a refusal with a reason frees the form";
    }
  }
  const std::vector<test::FakeRequest> posts = b.r.requests("POST", kCourierPath);
  EXPECT_EQ(Json::parse(posts[0].body), (Json{{"connectionId", "c-steadfast"},
                                              {"codAmount", "5.50"},
                                              {"note", "Call first"},
                                              {"autoDetectLocation", true}}))
      << "the switch, now hidden, is still sent";
  // Without this check, a missing header on one side would also count as different in the
  // comparison below.
  ASSERT_TRUE(posts[0].header("idempotency-key").has_value());
  EXPECT_NE(posts[0].header("idempotency-key"), posts[1].header("idempotency-key"))
      << "after a refusal the next attempt is a new write";
  EXPECT_NE(b.r.requests("POST", kQuotePath).at(0).header("idempotency-key"), posts[0].header("idempotency-key"))
      << "the estimate gets the client's own key";
  EXPECT_TRUE(test::run(std::move(*b.task)));
  EXPECT_EQ(b.r.shownMessage(), QStringLiteral("Parcel booked with Steadfast."));
}

// Three presses of the same button: a 502, a time-out, then a success. After the first two nobody
// knows whether the parcel was booked, so the form must stay frozen and the retry must repeat the
// first request exactly.
TEST(BookCourierDialog, ALostBookingStaysFrozenAndItsRetrySendsTheSameBytesUnderTheSameKey) {
  using namespace std::chrono_literals;
  BookingRig b(true);
  test::FakeIdempotentWrites service(
      [](const test::FakeIdempotentWrites::Commit&, size_t) {
        return Json{{"id", "sh-7"}, {"status", "BOOKED"}};
      },
      1500ms);
  // The counter sits behind a shared_ptr because the fault function holds its own copy of the
  // capture; both must count on the same number.
  auto seen = std::make_shared<int>(0);
  // Request 1 raises n to 1 and gets the 502, request 2 gets the time-out before anything is
  // stored, and request 3 passes. That is why exactly one commit is expected at the end.
  service.setFaults([seen](const test::FakeRequest&) {
    const int n = ++*seen;
    return n == 1 ? test::FakeFault::status502 : n == 2 ? test::FakeFault::timeoutBeforeCommit : test::FakeFault::none;
  });
  b.r.rig.service.on("POST", kCourierPath, service.handler());
  BookCourierDialog& dialog = b.open();
  dialog.codField()->selectAll();
  QTest::keyClicks(dialog.codField(), QStringLiteral("800"));
  QTest::keyClicks(dialog.noteField(), QStringLiteral("Call first"));
  for (size_t attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    dialog.actions()->actionButton()->click();
    // For the first two attempts the count alone would be met while the answer is still on its
    // way, so the wait also needs the dialog to be idle. The third is over when the task is.
    ASSERT_TRUE(spinUntil([&] {
      return attempt == 3 ? b.task->isReady()
                          : b.r.requests("POST", kCourierPath).size() == attempt && !dialog.tail()->busy();
    }));
    if (attempt < 3) {
      EXPECT_TRUE(dialog.frozen());
      EXPECT_TRUE(dialog.codField()->isReadOnly());
      EXPECT_FALSE(dialog.connectionButtons()[1]->isEnabled()) << "the connection cannot change either";
      EXPECT_EQ(dialog.codField()->text(), QStringLiteral("800"));
      EXPECT_FALSE(dialog.tail()->problemText().isEmpty());
    }
  }
  const std::vector<test::FakeRequest> posts = b.r.requests("POST", kCourierPath);
  ASSERT_EQ(posts.size(), 3u);
  // Compares raw bytes instead of parsed JSON, since a retry under the same key has to be the same
  // request down to its formatting.
  for (const test::FakeRequest& p : posts) {
    EXPECT_EQ(p.body, posts[0].body);
    EXPECT_EQ(p.header("idempotency-key"), posts[0].header("idempotency-key"));
  }
  // The field still shows 800 as typed; the two decimals are added for the request.
  EXPECT_EQ(Json::parse(posts[0].body).value("codAmount", ""), "800.00");
  EXPECT_EQ(service.commits().size(), 1u);
  EXPECT_TRUE(test::run(std::move(*b.task)));
}

// The status is 422, as for a plain refusal, but the code in the body decides: the key was already
// used, so the task ends with true and no second request follows.
TEST(BookCourierDialog, AReusedKeyReadsAsBooked) {
  BookingRig b;
  b.r.rig.service.on("POST", kCourierPath,
                     FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"message", "Key used"}}, 422));
  BookCourierDialog& dialog = b.open();
  dialog.actions()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return b.task->isReady(); }));
  EXPECT_TRUE(test::run(std::move(*b.task))) << "the order is refreshed as booked";
  EXPECT_EQ(b.r.requests("POST", kCourierPath).size(), 1u);
}

TEST(BookCourierDialog, AnEstimateAnsweringAfterTheCashChangedShowsNothing) {
  BookingRig b;
  // The 200ms leave time to type new cash while the first estimate is still pending.
  b.r.rig.service.on("POST", kQuotePath,
                     FakeAnswer::json({{"amount", "70.00"}, {"currency", "BDT"}, {"estimated", true}})
                         .withDelay(std::chrono::milliseconds(200)));
  BookCourierDialog& dialog = b.open();
  dialog.estimateButton()->click();
  ASSERT_FALSE(dialog.estimateButton()->isEnabled());
  dialog.codField()->selectAll();
  QTest::keyClicks(dialog.codField(), QStringLiteral("500"));
  ASSERT_TRUE(spinUntil([&] { return dialog.estimateButton()->isEnabled(); }));
  EXPECT_FALSE(dialog.estimateLine()->isVisibleTo(&dialog)) << "the charge of 1000.00 is not that of 500";
  dialog.estimateButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog.estimateLine()->isVisibleTo(&dialog); }));
  // The last quote request is the one asked after the edit; the first one carried 1000.00.
  EXPECT_EQ(Json::parse(b.r.requests("POST", kQuotePath).back().body)["codAmount"], "500.00");
}

TEST(BookCourierDialog, CannotBeClosedWhileTheBookingRuns) {
  BookingRig b;
  FakeAnswer slow = FakeAnswer::json(Json{{"id", "sh-7"}, {"status", "BOOKED"}});
  // Holds the booking open for 400ms so that the attempts to close fall inside it. The wait for
  // the request below makes sure that it has really started.
  slow.delay = std::chrono::milliseconds(400);
  b.r.rig.service.on("POST", kCourierPath, slow);
  BookCourierDialog& dialog = b.open();
  dialog.actions()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return b.r.requests("POST", kCourierPath).size() == 1; }));
  EXPECT_FALSE(dialog.actions()->cancelButton()->isEnabled());
  // Three ways out are tried one after another: the key press, a direct reject() and the window's
  // close event. Each has to leave the dialog standing.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.reject();
  dialog.close();
  EXPECT_TRUE(dialog.isVisible()) << "Escape, Cancel and closing wait for the answer";
  ASSERT_TRUE(spinUntil([&] { return b.task->isReady(); }));
  EXPECT_TRUE(test::run(std::move(*b.task))) << "the caller hears of the parcel and refreshes the order";
}

TEST(BookCourierDialog, InvalidCashSendsNothingAndNoConnectionsOfferNoBooking) {
  BookingRig b;
  BookCourierDialog& dialog = b.open();
  dialog.codField()->setText(QStringLiteral("."));
  // setText() does not emit textEdited, which QLineEdit keeps for edits by the user, so the signal
  // is sent by hand to let the dialog take in the new text.
  emit dialog.codField()->textEdited(QStringLiteral("."));
  dialog.actions()->actionButton()->click();
  // Gives a wrongly started request the chance to show up before the list is checked for being
  // empty.
  test::drainEvents();
  EXPECT_TRUE(dialog.codProblem()->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.codProblem()->text(), QStringLiteral("Enter an amount above zero"));
  EXPECT_TRUE(b.r.requests("POST", kCourierPath).empty());
  dialog.reject();
  EXPECT_FALSE(test::run(std::move(*b.task)));

  // A separate rig, because BookingRig registers two connections. With an empty list the dialog
  // shows its notice and hides the booking button, and rejecting it still ends the task with
  // false.
  test::ShippingRig empty;
  empty.rig.service.on("GET", "/api/v1/app/couriers", FakeAnswer::json(Json::array()));
  empty.start();
  empty.window.show();
  auto task = showBookCourierDialog(&empty.window, *empty.rig.container, test::bookingOrder());
  QPointer<BookCourierDialog> none;
  ASSERT_TRUE(spinUntil([&] {
    none = empty.window.findChild<BookCourierDialog*>();
    return none && none->findChild<QWidget*>(QStringLiteral("bookCourierNone"))->isVisibleTo(none);
  }));
  EXPECT_FALSE(none->actions()->actionButton()->isVisibleTo(none));
  none->reject();
  EXPECT_FALSE(test::run(std::move(task)));
}

}  // namespace
}  // namespace ivrelt
