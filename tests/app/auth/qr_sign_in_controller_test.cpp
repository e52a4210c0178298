/*
 * Drives the QR sign-in controller through making a code, polling for its approval and ending.
 * Time is under the test's control: the controller's waits land in a fake timer whose state the
 * test shares, and expire() plays the role of the clock. A typical test runs fresh(), lets one or
 * more waits expire, then checks the view, the number of polls and whether another wait is
 * pending.
 */
#include "app/auth/qr_sign_in_controller.h"

#include <gtest/gtest.h>

#include "app/auth/auth_rig.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::AuthRig;
using test::FakeAnswer;
using test::problemAnswer;
using test::run;
using test::spinUntil;

constexpr char kCreate[] = "/api/v1/app/auth/qr";
constexpr char kPoll[] = "/api/v1/app/auth/qr/poll";

// A timer that waits for the test to let it go.
class FakeTimer : public OneShotTimer {
 public:
  // Kept apart from the timer because the controller takes ownership of the timer; through this
  // state the test can still see and fire the wait, even after the controller is gone.
  struct Shared {
    std::optional<std::chrono::milliseconds> pending;
    std::function<void()> onExpiry;
    int started = 0;
  };
  explicit FakeTimer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void start(std::chrono::milliseconds after, std::function<void()> onExpiry) override {
    shared_->pending = after;
    shared_->onExpiry = std::move(onExpiry);
    ++shared_->started;
  }
  // Clears just the wait. The callback and the start count stay, so a test tells a stopped timer
  // by an empty pending.
  void stop() override { shared_->pending.reset(); }

 private:
  std::shared_ptr<Shared> shared_;
};

Json pollAnswer(const char* status) { return Json{{"status", status}}; }

class QrTest : public ::testing::Test {
 protected:
  QrTest() {
    rig.service.on(
        "POST", kCreate,
        FakeAnswer::json({{"id", "q-1"}, {"qr", "ivrelt://qr/q-1"}, {"pollSecret", "ps"}, {"expiresIn", 120}}));
  }
  // Lets the pending wait expire and waits for its poll to be answered and handled.
  void expire() {
    ASSERT_EQ(timer->pending, 2000ms);
    const auto polls = rig.bodiesTo(kPoll).size();
    // A rise in this count later shows that the answer was handled and a new wait began.
    const int started = timer->started;
    // A real one-shot timer is no longer pending when it fires, so a wait seen afterwards must
    // come from a new start().
    timer->pending.reset();
    // Called through a copy, since handling the poll may call start() again and replace the stored
    // callback while it is still running.
    auto fire = timer->onExpiry;
    fire();
    ASSERT_TRUE(spinUntil([&] { return rig.bodiesTo(kPoll).size() > polls; }));
    // Handled: either a new wait, or a final view.
    (void)spinUntil([&] { return timer->started > started; }, 300ms);
  }
  AuthRig rig;
  // Comes before panel, whose initialiser reads both rig and timer; being destroyed in reverse
  // order, panel also goes first.
  std::shared_ptr<FakeTimer::Shared> timer = std::make_shared<FakeTimer::Shared>();
  QrSignInController panel{rig.api, rig.sink(), AuthRig::english(), std::make_unique<FakeTimer>(timer)};
};

TEST_F(QrTest, PollsUntilApprovedAndSetsScannedOnce) {
  rig.service.onSequence("POST", kPoll,
                         {FakeAnswer::json(pollAnswer("PENDING")), FakeAnswer::json(pollAnswer("SCANNED")),
                          FakeAnswer::json(pollAnswer("SOMETHING_NEW")), FakeAnswer::json(pollAnswer("SCANNED")),
                          FakeAnswer::json({{"status", "APPROVED"}, {"session", test::sessionJson("u-9")}})});
  // Counts the change signals sent while scanned() is true. The second SCANNED and the unknown
  // status in between must add none, so the total stays 1 over the first four polls.
  int scannedChanges = 0;
  QObject::connect(&panel, &QrSignInController::changed, [&] { scannedChanges += panel.scanned() ? 1 : 0; });
  run(panel.fresh());
  EXPECT_EQ(panel.view(), QrView::showing);
  EXPECT_EQ(panel.qrText(), QStringLiteral("ivrelt://qr/q-1"));
  for (int i = 0; i < 4; ++i) expire();
  EXPECT_TRUE(panel.scanned());
  EXPECT_EQ(scannedChanges, 1);
  expire();
  EXPECT_EQ(rig.signedIn, std::vector<QString>{QStringLiteral("u-9")});
  EXPECT_FALSE(timer->pending) << "no poll after the approval";
  EXPECT_EQ(rig.bodiesTo(kPoll).front(), (Json{{"id", "q-1"}, {"pollSecret", "ps"}}));
}

TEST_F(QrTest, FinalAnswersEndThePolling) {
  struct Case {
    Json answer;
    QrView view;
    std::optional<QString> message;
  };
  // An approval that carries no session cannot sign anyone in, so it ends like an expired code,
  // without a message.
  const std::vector<Case> cases = {
      {Json{{"status", "APPROVED"}}, QrView::expired, std::nullopt},
      {pollAnswer("EXPIRED"), QrView::expired, std::nullopt},
      {pollAnswer("DENIED"), QrView::stopped, AuthRig::en("desk.qr.denied")},
  };
  for (const auto& c : cases) {
    rig.service.on("POST", kPoll, FakeAnswer::json(c.answer));
    // The same panel serves each case: fresh() has to bring it back from the previous final view
    // to a new wait.
    run(panel.fresh());
    expire();
    EXPECT_EQ(panel.view(), c.view);
    EXPECT_EQ(panel.message(), c.message);
    EXPECT_FALSE(timer->pending);
  }
  EXPECT_TRUE(rig.signedIn.empty());
}

TEST_F(QrTest, PollFailuresAreSilentAndPolledAgain) {
  // A lost connection, a server error and an unreadable body each leave the code on show and start
  // the next two-second wait.
  rig.service.onSequence("POST", kPoll,
                         {FakeAnswer::dropped(), problemAnswer(500, "BOOM"), FakeAnswer::text("not json"),
                          FakeAnswer::json(pollAnswer("PENDING"))});
  run(panel.fresh());
  for (int i = 0; i < 4; ++i) {
    expire();
    EXPECT_EQ(panel.view(), QrView::showing);
    EXPECT_EQ(panel.qrText(), QStringLiteral("ivrelt://qr/q-1"));
    EXPECT_EQ(panel.message(), std::nullopt);
  }
  EXPECT_EQ(timer->pending, 2000ms);
}

TEST_F(QrTest, AFailedCodeStopsWithItsMessage) {
  rig.service.on("POST", kCreate, problemAnswer(503, "DOWN"));
  run(panel.fresh());
  EXPECT_EQ(panel.view(), QrView::stopped);
  EXPECT_EQ(panel.message(), AuthRig::en("desk.qr.failed"));
  EXPECT_FALSE(timer->pending);
}

TEST_F(QrTest, CloseWhileTheCodeIsMadeStaysClosed) {
  rig.service.on(
      "POST", kCreate,
      FakeAnswer::json({{"id", "q-2"}, {"qr", "late"}, {"pollSecret", "ps"}, {"expiresIn", 120}}).withDelay(150ms));
  // The call already runs up to its request, which is why the view is loading before the task is
  // awaited. Closing then comes ahead of the answer, which is held back 150 ms.
  auto task = panel.fresh();
  EXPECT_EQ(panel.view(), QrView::loading);
  panel.close();
  run(std::move(task));
  EXPECT_EQ(panel.view(), QrView::closed);
  EXPECT_FALSE(timer->pending);
}

TEST_F(QrTest, AReloadWhileAPollIsInFlightIgnoresItsAnswer) {
  rig.service.on("POST", kPoll, FakeAnswer::json(pollAnswer("EXPIRED")).withDelay(200ms));
  run(panel.fresh());
  timer->pending.reset();
  auto fire = timer->onExpiry;
  fire();
  ASSERT_TRUE(spinUntil([&] { return rig.bodiesTo(kPoll).size() == 1; }));
  // Set once the old poll has reached the service, so the reload gets a different code while the
  // EXPIRED answer for the first one is still on its way.
  rig.service.on("POST", kCreate,
                 FakeAnswer::json({{"id", "q-3"}, {"qr", "second"}, {"pollSecret", "ps3"}, {"expiresIn", 120}}));
  run(panel.fresh());
  ASSERT_EQ(panel.qrText(), QStringLiteral("second"));
  test::drainEvents();
  (void)spinUntil([] { return false; }, 400ms);  // the old poll's answer arrives meanwhile
  // Had the late EXPIRED been applied to the new code, the view would be expired and the wait
  // gone.
  EXPECT_EQ(panel.view(), QrView::showing);
  EXPECT_EQ(timer->pending, 2000ms) << "the new code's first poll waits its two seconds";
}

TEST_F(QrTest, RemovingThePanelStopsItsTimer) {
  run(panel.fresh());
  {
    // Shares the timer state with the fixture's panel, so its wait replaces that panel's.
    // FakeTimer does nothing when destroyed; pending empties only because the controller's end
    // stops the timer.
    QrSignInController gone{rig.api, rig.sink(), AuthRig::english(), std::make_unique<FakeTimer>(timer)};
    run(gone.fresh());
    ASSERT_TRUE(timer->pending);
  }
  EXPECT_FALSE(timer->pending);
}

}  // namespace
}  // namespace ivrelt
