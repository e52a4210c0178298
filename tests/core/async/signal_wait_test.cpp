#include "core/async/signal_wait.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

#include "support/coro.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;

class Beacon : public QObject {
  Q_OBJECT
 public:
  // Touches the object after the emission, as Qt's own senders do: a wait that resumed inside
  // the emission and let its coroutine delete the sender would make this a use after free.
  void ring() {
    emit rang(++rings_);
    ++after_;
  }
  int rings() const { return rings_; }

 signals:
  void rang(int count);

 private:
  int rings_ = 0;
  int after_ = 0;
};

struct WaitOutcome {
  int resumes = 0;
  bool came = false;
};

QCoro::Task<> awaitBeacon(Beacon* beacon, std::chrono::milliseconds timeout, std::shared_ptr<WaitOutcome> outcome) {
  const bool came = co_await waitForSignal(beacon, &Beacon::rang, timeout);
  ++outcome->resumes;
  outcome->came = came;
}

// Lets whatever a finished wait may still have queued run: a late call on a freed awaiter shows here.
void settleLateCalls() {
  test::drainEvents();
  test::drainEvents();
}

TEST(SignalWait, TellsTheSignalTheTimeOutAndTheSendersEnd) {
  {
    SCOPED_TRACE("signal before the time-out");
    Beacon beacon;
    auto outcome = std::make_shared<WaitOutcome>();
    auto task = awaitBeacon(&beacon, 10s, outcome);
    beacon.ring();
    // Resumed from the event loop, never inside the emission.
    EXPECT_EQ(outcome->resumes, 0);
    ASSERT_TRUE(test::spinUntil([&] { return outcome->resumes > 0; }));
    EXPECT_TRUE(outcome->came);
  }
  {
    SCOPED_TRACE("time-out with no signal");
    Beacon beacon;
    auto outcome = std::make_shared<WaitOutcome>();
    auto task = awaitBeacon(&beacon, 5ms, outcome);
    ASSERT_TRUE(test::spinUntil([&] { return outcome->resumes > 0; }));
    EXPECT_FALSE(outcome->came);
    beacon.ring();
    settleLateCalls();
    EXPECT_EQ(outcome->resumes, 1);
  }
  {
    SCOPED_TRACE("sender deleted while waited on");
    auto* beacon = new Beacon;
    auto outcome = std::make_shared<WaitOutcome>();
    auto task = awaitBeacon(beacon, 1h, outcome);
    delete beacon;
    ASSERT_TRUE(test::spinUntil([&] { return outcome->resumes > 0; }));
    EXPECT_FALSE(outcome->came);
  }
  {
    SCOPED_TRACE("no time left");
    Beacon beacon;
    auto outcome = std::make_shared<WaitOutcome>();
    auto task = awaitBeacon(&beacon, 0ms, outcome);
    EXPECT_EQ(outcome->resumes, 1);
    EXPECT_FALSE(outcome->came);
  }
}

QCoro::Task<> awaitThenDelete(std::unique_ptr<Beacon> beacon, std::shared_ptr<WaitOutcome> outcome) {
  Beacon* raw = beacon.get();
  const bool came = co_await waitForSignal(raw, &Beacon::rang, 10s);
  beacon.reset();
  ++outcome->resumes;
  outcome->came = came;
}

TEST(SignalWait, TheWaitingCoroutineMayDeleteTheSender) {
  auto beacon = std::make_unique<Beacon>();
  Beacon* raw = beacon.get();
  auto outcome = std::make_shared<WaitOutcome>();
  auto task = awaitThenDelete(std::move(beacon), outcome);
  raw->ring();
  ASSERT_TRUE(test::spinUntil([&] { return outcome->resumes > 0; }));
  EXPECT_TRUE(outcome->came);
}

// The signal and the time-out become due in the same turn of the event loop, in both orders:
// QCoro's wait resumed on the time-out and then ran the signal's queued call on its freed
// awaiter. Each wait resumes once, and the signal counts when it came first.
TEST(SignalWait, SignalAndTimeOutDueInOneTurnResumeOnce) {
  constexpr auto kTimeout = 1ms;
  for (const bool signalFirst : {true, false}) {
    SCOPED_TRACE(signalFirst ? "signal due first" : "time-out due first");
    for (int i = 0; i < 150; ++i) {
      Beacon beacon;
      auto outcome = std::make_shared<WaitOutcome>();
      QTimer emitter;
      emitter.setSingleShot(true);
      emitter.setTimerType(Qt::PreciseTimer);
      QObject::connect(&emitter, &QTimer::timeout, &beacon, [&beacon] { beacon.ring(); });
      // Timers due in one turn fire in the order of their deadlines.
      if (signalFirst) emitter.start(kTimeout);
      auto task = awaitBeacon(&beacon, kTimeout, outcome);
      if (!signalFirst) emitter.start(kTimeout);
      // Both deadlines pass before the loop looks at either: a busy machine only widens the gap.
      std::this_thread::sleep_for(kTimeout + 3ms);
      ASSERT_TRUE(test::spinUntil([&] { return outcome->resumes > 0 && beacon.rings() > 0; }));
      settleLateCalls();
      ASSERT_EQ(outcome->resumes, 1) << "iteration " << i;
      if (signalFirst) {
        EXPECT_TRUE(outcome->came) << "iteration " << i;
      }
    }
  }
}

// Another thread rings around the time-out, a little before, at and a little after it.
TEST(SignalWait, SignalFromAnotherThreadAroundTheTimeOutResumesOnce) {
  constexpr auto kTimeout = 2ms;
  for (int i = 0; i < 300; ++i) {
    Beacon beacon;
    auto outcome = std::make_shared<WaitOutcome>();
    const auto delay = std::chrono::microseconds(1000 + (i % 7) * 250);
    auto task = awaitBeacon(&beacon, kTimeout, outcome);
    std::thread ringer([&] {
      std::this_thread::sleep_for(delay);
      beacon.ring();
      beacon.ring();
    });
    ASSERT_TRUE(test::spinUntil([&] { return outcome->resumes > 0; }));
    ringer.join();
    settleLateCalls();
    ASSERT_EQ(outcome->resumes, 1) << "iteration " << i;
  }
}

}  // namespace
}  // namespace ivrelt

#include "signal_wait_test.moc"
