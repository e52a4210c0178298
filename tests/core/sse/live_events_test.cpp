/*
 * Runs LiveEvents through a QtHttpClient against a FakeService, while its waits run on
 * FakeScheduler's virtual clock. Network progress comes from spinning the event loop until a
 * request, an event or a back-off timer shows up. Only then does a test advance the clock, since a
 * timer that has not been started yet cannot fire. The request count tells a reconnect from a
 * stream that stayed open, and the last test drives the same stream through the provider
 * container.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/net/net_test_support.h"
#include "core/net/qt_http_client.h"
#include "core/providers.h"
#include "core/sse/live_events.h"
#include "core/sse/live_events_provider.h"
#include "fake_scheduler.h"
#include "support/coro.h"
#include "support/fake_service.h"

using namespace ivrelt;
using namespace std::chrono_literals;
using ivrelt::net::testing::makeClient;
using ivrelt::test::FakeAnswer;
using ivrelt::test::FakeScheduler;
using ivrelt::test::FakeService;
using ivrelt::test::spinUntil;

namespace {

const std::string kStream = "/api/v1/app/stream";

class LiveEventsTest : public ::testing::Test {
 protected:
  // Declared before client, whose initialiser takes the base URL from it.
  FakeService service;
  std::shared_ptr<FakeScheduler> clock = std::make_shared<FakeScheduler>();
  std::shared_ptr<net::QtHttpClient> client = makeClient(service.baseUrl());
  std::vector<LiveChange> received;

  // Connects before start(), so no event can be emitted unheard. The lambda captures the fixture,
  // so the returned object must not outlive it; a local in the test body meets that.
  std::unique_ptr<LiveEvents> open(const QString& shopId) {
    auto live = std::make_unique<LiveEvents>(client, shopId, clock);
    QObject::connect(live.get(), &LiveEvents::eventArrived,
                     [this](const LiveEvent& e) { received.push_back(e.change); });
    live->start();
    return live;
  }
  // The count covers the whole test, so n is a running total and not the number of new requests.
  bool waitForRequests(size_t n) {
    return spinUntil([&] { return service.requestCount() >= n; });
  }
  // A failure has to travel back through the event loop before the back-off timer exists, so this
  // must succeed before the clock is advanced.
  bool waitForBackoff() {
    return spinUntil([&] { return clock->pendingBackoff().has_value(); });
  }
  bool waitForEvents(size_t n) {
    return spinUntil([&] { return received.size() >= n; });
  }
  // After a reconnect the service may still hold the old stream for a moment and hand it the
  // event: push again until the new one delivers.
  bool pushUntilReceived(const std::string& text, size_t n) {
    // Up to 25 tries of 200 ms each, about five seconds in all. Repeated pushes may deliver more
    // than n events, so callers look at the first or last one and not at the exact count.
    for (int i = 0; i < 25; ++i) {
      service.pushEvent(kStream, text);
      if (spinUntil([&] { return received.size() >= n; }, 200ms)) return true;
    }
    return false;
  }
};

TEST_F(LiveEventsTest, DeliversKnownKindsAndSkipsOtherLinesOnOneConnection) {
  service.on("GET", kStream, FakeAnswer::eventStream());
  auto live = open("shop-1");
  ASSERT_TRUE(waitForRequests(1));
  const auto request = service.requests().at(0);
  EXPECT_EQ(request.header("accept"), "text/event-stream");
  EXPECT_EQ(request.header("x-tenant-id"), "shop-1");

  service.pushEvent(kStream, ": keep-alive\n\nevent: x\ndata: {\"type\":\"threads\"}\n\n");
  service.pushEvent(kStream, "data: {\"type\":\"orders\"}\n\ndata: {oops\n\n");
  // Lines may end in CRLF or in a lone CR as well as in LF. Over the three pushes just three data
  // lines carry a known type, hence the three events awaited below.
  service.pushEvent(kStream, "data: {\"type\":\"threads\"}\r\n\r\ndata: {\"type\":\"notifications\"}\r\r");
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(received, (std::vector<LiveChange>{LiveChange::threads, LiveChange::threads, LiveChange::notifications}));
  // Still the first request: neither the unknown type nor the broken JSON cost the connection.
  EXPECT_EQ(service.requestCount(), 1u);
  EXPECT_FALSE(clock->pendingBackoff());
}

TEST_F(LiveEventsTest, FailedAttemptsBackOffDoublingUpToThirtySeconds) {
  service.on("GET", kStream, FakeAnswer::json({{"message", "down"}}, 503));
  auto live = open("shop-1");
  std::vector<std::chrono::milliseconds> waits;
  // Each round advances by exactly the pending wait, which fires that timer and leads to attempt i
  // + 1. The waits double from 2 s to 16 s, and the next, which would be 32 s, is held at 30 s.
  for (size_t i = 1; i <= 7; ++i) {
    ASSERT_TRUE(waitForRequests(i));
    ASSERT_TRUE(waitForBackoff());
    waits.push_back(*clock->pendingBackoff());
    clock->advance(waits.back());
  }
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 16s, 30s, 30s, 30s}));
}

TEST_F(LiveEventsTest, AnEstablishedStreamThatEndsIsReopenedAfterTwoSeconds) {
  service.onSequence(
      "GET", kStream,
      {FakeAnswer::empty(503), FakeAnswer::empty(503), FakeAnswer::empty(503), FakeAnswer::eventStream()});
  auto live = open("shop-1");
  for (size_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(waitForRequests(i));
    ASSERT_TRUE(waitForBackoff());
    clock->advance(*clock->pendingBackoff());  // 2, 4, 8
  }
  ASSERT_TRUE(waitForRequests(4));
  // An event received proves that the fourth attempt is established before the stream is ended.
  service.pushEvent(kStream, "data: {\"type\":\"notifications\"}\n\n");
  ASSERT_TRUE(waitForEvents(1));
  service.endEvents(kStream);
  ASSERT_TRUE(waitForBackoff());
  // Three failures came before, so the wait would be 16 s had the working stream not reset the
  // back-off.
  EXPECT_EQ(clock->pendingBackoff(), 2s);
}

TEST_F(LiveEventsTest, DataThatIsNotAnObjectDropsTheConnection) {
  service.on("GET", kStream, FakeAnswer::eventStream());
  auto live = open("shop-1");
  ASSERT_TRUE(waitForRequests(1));
  // 42 is valid JSON but not an object, so the line counts as a failure of the connection and not
  // as one to skip.
  service.pushEvent(kStream, "data: 42\n\n");
  ASSERT_TRUE(waitForBackoff());
  EXPECT_EQ(clock->pendingBackoff(), 2s);
  clock->advance(2s);
  ASSERT_TRUE(waitForRequests(2));
  ASSERT_TRUE(pushUntilReceived("data: {\"type\":\"threads\"}\n\n", 1));
  EXPECT_EQ(received.front(), LiveChange::threads);
}

// A line no parser should take whole: nested 100,000 levels deep (200 KB), with a type that
// would count were it read. It is skipped as text that is not JSON, on the same connection.
TEST_F(LiveEventsTest, ALineNestedTooDeeplyIsSkippedAndTheStreamReadsOn) {
  service.on("GET", kStream, FakeAnswer::eventStream());
  auto live = open("shop-1");
  ASSERT_TRUE(waitForRequests(1));
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  service.pushEvent(kStream, "data: {\"type\":\"threads\",\"x\":" + deep + "}\n\n");
  service.pushEvent(kStream, "data: {\"type\":\"notifications\"}\n\n");
  // The second line arriving shows that the reader got past the deep one.
  ASSERT_TRUE(waitForEvents(1));
  // Gives a late event or a reconnect the chance to appear before the checks that there was none.
  test::drainEvents();
  EXPECT_EQ(received, (std::vector<LiveChange>{LiveChange::notifications}));
  EXPECT_EQ(service.requestCount(), 1u);
  EXPECT_FALSE(clock->pendingBackoff());
}

TEST_F(LiveEventsTest, ASilentMinuteReconnectsInsteadOfEnding) {
  service.on("GET", kStream, FakeAnswer::eventStream());
  auto live = open("shop-1");
  ASSERT_TRUE(waitForRequests(1));
  service.pushEvent(kStream, "data: {\"type\":\"threads\"}\n\n");
  ASSERT_TRUE(waitForEvents(1));
  // The clock has stood at zero until now, so the watchdog is due at 60 s. At 59 s it is still
  // waiting; one second more reaches it, because advance() includes a timer due exactly at the
  // target.
  clock->advance(59s);  // each line restarts the minute
  ASSERT_FALSE(clock->pendingBackoff());
  clock->advance(1s);
  ASSERT_TRUE(waitForBackoff());
  EXPECT_EQ(clock->pendingBackoff(), 2s);
  clock->advance(2s);
  ASSERT_TRUE(waitForRequests(2));
  // One event was received before the silence, so the new stream has to bring the total to 2.
  ASSERT_TRUE(pushUntilReceived("data: {\"type\":\"notifications\"}\n\n", 2));
  EXPECT_EQ(received.back(), LiveChange::notifications);
}

TEST_F(LiveEventsTest, StoppingEndsTheLoopWithoutAnotherAttempt) {
  service.on("GET", kStream, FakeAnswer::eventStream());
  auto live = open("shop-1");
  ASSERT_TRUE(waitForRequests(1));
  live->stop();
  test::drainEvents();
  EXPECT_FALSE(clock->pendingBackoff());
  EXPECT_FALSE(clock->watchdogArmed());
  service.pushEvent(kStream, "data: {\"type\":\"threads\"}\n\n");
  // Longer than the silent minute and the longest back-off together, so a timer left behind would
  // have fired.
  clock->advance(120s);
  test::drainEvents();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(LiveEventsTest, WithoutAShopNothingIsRequested) {
  // No answer is set up for the stream, as start() without a shop must not send a request.
  auto live = std::make_unique<LiveEvents>(client, std::nullopt, clock);
  live->start();
  test::drainEvents();
  EXPECT_EQ(service.requestCount(), 0u);
}

// The provider, rebuilt when the shop changes.
std::optional<QString> currentShop;
// Reads a plain variable that the container cannot watch, so a test has to change currentShop
// first and then invalidate this provider.
const Provider<std::optional<QString>> testShopProvider{"testShopProvider", [](Ref&) { return currentShop; }};

TEST_F(LiveEventsTest, ProviderSwitchesStreamsWithTheShop) {
  service.on("GET", kStream, FakeAnswer::eventStream());
  currentShop = QStringLiteral("shop-1");
  ProviderContainer container{
      overrideWith(activeShopIdProvider, [](Ref& ref) { return ref.watch(testShopProvider); }),
      overrideWith(httpClientProvider, [c = client](Ref&) { return c; }),
      overrideWith(liveEventsSchedulerProvider, [s = clock](Ref&) -> std::shared_ptr<Scheduler> { return s; }),
  };
  auto sub = container.listen(liveEventsProvider, [this](const AsyncValue<LiveEvent>& v) {
    // Loading states are passed over, so a reload that still carries the earlier event does not
    // record it twice.
    if (!v.isLoading() && v.hasValue()) received.push_back(v.value().change);
  });
  EXPECT_TRUE(container.read(liveEventsProvider).isLoading());
  ASSERT_TRUE(waitForRequests(1));
  service.pushEvent(kStream, "data: {\"type\":\"threads\"}\n\ndata: {\"type\":\"threads\"}\n\n");
  ASSERT_TRUE(waitForEvents(2));  // equal events are each delivered

  currentShop = QStringLiteral("shop-2");
  container.invalidate(testShopProvider);
  ASSERT_TRUE(waitForRequests(2));
  EXPECT_EQ(service.requests().at(1).header("x-tenant-id"), "shop-2");
  // Two events came from the first shop, so the third is the first one of the new stream.
  ASSERT_TRUE(pushUntilReceived("data: {\"type\":\"notifications\"}\n\n", 3));
  EXPECT_EQ(received.back(), LiveChange::notifications);

  // Signing out leaves it idle: the old stream gets no further attempt.
  currentShop.reset();
  container.invalidate(testShopProvider);
  // Enough virtual time for a watchdog or back-off of the old stream to have led to a third
  // request.
  clock->advance(120s);
  test::drainEvents();
  EXPECT_EQ(service.requestCount(), 2u);
  EXPECT_FALSE(clock->pendingBackoff());
}

}  // namespace
