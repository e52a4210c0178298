// The notification counters in a signed-in root container over the fake service on 127.0.0.1:
// when they are fetched, what the live events make them do, and what the shell's badge shows.
#include "features/inbox/model/notification_summary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/shell/shell_model.h"
#include "core/sse/live_events_provider.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::q;
using test::run;
using test::spinUntil;

constexpr char kSummaryPath[] = "/api/v1/app/notifications/summary";
constexpr char kStreamPath[] = "/api/v1/app/stream";
constexpr char kNotificationsEvent[] = "data: {\"type\":\"notifications\"}\n\n";
constexpr char kThreadsEvent[] = "data: {\"type\":\"threads\"}\n\n";

FakeAnswer summary(int unread) { return FakeAnswer::json(Json{{"unread", unread}, {"urgentUnread", 0}}); }

// Signed in to s-1 (of s-1 and s-2) with the shop's event stream open to be fed; records every
// badge count the shell would show and every live event that reached the app.
class NotificationSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.service.on("GET", kStreamPath, FakeAnswer::eventStream());
    rig.startSettled();
    run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
    ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
    events = rig.container->listen(liveEventsProvider, [this](const AsyncValue<LiveEvent>& v) {
      if (!v.isLoading() && v.hasValue()) ++received;
    });
  }

  void watchBadge() {
    badge = rig.container->listen(
        unreadNotificationsProvider, [this](int count) { counts.push_back(count); }, true);
  }
  // Feeds one event and waits until the app has it.
  void deliver(const char* event) {
    const int before = received;
    rig.service.pushEvent(kStreamPath, event);
    ASSERT_TRUE(spinUntil([&] { return received > before; })) << "the event never arrived";
    test::drainEvents();
  }
  size_t fetches() { return rig.requestsTo(kSummaryPath); }

  test::SessionRig rig;
  Subscription events;
  Subscription badge;
  int received = 0;
  std::vector<int> counts;
};

TEST_F(NotificationSummaryTest, FetchedOnceThenAgainOnEachNotificationsEventButNotOnThreads) {
  rig.service.onSequence("GET", kSummaryPath, {summary(3), summary(5), summary(6)});
  watchBadge();
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 3; }));
  test::drainEvents();
  EXPECT_EQ(fetches(), 1u);
  EXPECT_EQ(rig.service.requests().back().header("x-tenant-id"), "s-1");

  deliver(kThreadsEvent);
  EXPECT_EQ(fetches(), 1u);

  deliver(kNotificationsEvent);
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 5; }));
  deliver(kNotificationsEvent);
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 6; }));
  test::drainEvents();
  EXPECT_EQ(fetches(), 3u);
  // While it fetched again the badge kept the last count instead of dropping to 0.
  EXPECT_EQ(counts, (std::vector<int>{0, 3, 5, 6}));
}

TEST_F(NotificationSummaryTest, AFailedFetchShowsNoCountUntilALiveEventBringsOne) {
  rig.service.onSequence(
      "GET", kSummaryPath,
      {FakeAnswer::json(Json{{"message", "boom"}}, 500), FakeAnswer::json(Json{{"unread", 4}}), summary(2)});
  watchBadge();
  ASSERT_TRUE(spinUntil([&] { return rig.container->read(notificationSummaryProvider).hasError(); }));
  EXPECT_NE(rig.container->read(notificationSummaryProvider).errorAs<ApiProblem>(), nullptr);

  // A reply without urgentUnread does not read, so it too shows nothing.
  deliver(kNotificationsEvent);
  ASSERT_TRUE(
      spinUntil([&] { return fetches() == 2 && !rig.container->read(notificationSummaryProvider).isLoading(); }));
  EXPECT_TRUE(rig.container->read(notificationSummaryProvider).hasError());

  deliver(kNotificationsEvent);
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 2; }));
  EXPECT_EQ(counts, (std::vector<int>{0, 2}));
}

TEST_F(NotificationSummaryTest, ANewShopFetchesItsOwnCountsAndShowsNoneOfTheOldShopsMeanwhile) {
  rig.service.on("GET", kSummaryPath,
                 [](const FakeRequest& r) { return summary(r.header("x-tenant-id") == "s-2" ? 7 : 3); });
  watchBadge();
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 3; }));
  run(rig.controller().selectShop(q("s-2")));
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 7; }));
  EXPECT_EQ(counts, (std::vector<int>{0, 3, 0, 7}));
  EXPECT_EQ(fetches(), 2u);
}

TEST_F(NotificationSummaryTest, NothingWatchingDropsItAndLiveEventsNoLongerFetch) {
  rig.service.on("GET", kSummaryPath, summary(1));
  watchBadge();
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 1; }));
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kStreamPath) == 1; }));

  badge.close();
  test::drainEvents();
  deliver(kNotificationsEvent);
  deliver(kNotificationsEvent);
  EXPECT_EQ(fetches(), 1u);

  // Watched again, it starts over with a fetch of its own.
  counts.clear();
  watchBadge();
  ASSERT_TRUE(spinUntil([&] { return counts.back() == 1; }));
  EXPECT_EQ(counts.front(), 0);
  EXPECT_EQ(fetches(), 2u);
}

}  // namespace
}  // namespace ivrelt
