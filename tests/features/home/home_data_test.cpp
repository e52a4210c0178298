// The Home dashboard's data in a signed-in root container over the fake service on 127.0.0.1 and
// a real database file: the stored period, the cached copy before the fresh one, a failed fetch
// after it, and the live events that reload only the period on screen.
#include "features/home/model/home_data.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <string>

#include "core/sse/live_events_provider.h"
#include "features/home/model/home_live.h"
#include "features/home/model/home_period.h"
#include "home_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kHomePath[] = "/api/v1/app/home";
constexpr char kLiveStreamPath[] = "/api/v1/app/stream";

// The query is compared whole, so "days=7" counts but the same request with a second parameter
// would not. The count runs from the start of the rig, which is why the tests compare running
// totals such as 1 and then 2.
size_t homeFetches(test::SessionRig& rig, const char* days) {
  size_t n = 0;
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path == kHomePath && r.query == std::string("days=") + days) ++n;
  }
  return n;
}

TEST(HomePeriodStored, ThirtyAtOnceThenTheStoredPeriodWhenItCounts) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: none
    int period;
  };
  const Case cases[] = {
      {"nothing stored", nullptr, 30},
      {"a week", "7", 7},
      {"a fortnight is not offered", "14", 30},
      {"letters", "week", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps the preference stored by one case out of the next.
    test::SessionRig rig;
    if (c.stored) rig.setPref("homePeriod", c.stored);
    rig.startSettled();
    std::vector<int> seen;
    Subscription sub = rig.container->listen(
        homePeriodProvider, [&](int d) { seen.push_back(d); }, true);
    // Nothing processes events between listen and this line, so the callback must already have run
    // inside listen. With no call the vector would be empty and front() undefined.
    EXPECT_EQ(seen.front(), 30);
    // A case that ends at 30 has no change to wait for; there the drain below gives a wrong late
    // value time to show itself.
    if (c.period != 30) {
      ASSERT_TRUE(spinUntil([&] { return rig.container->read(homePeriodProvider) == c.period; }));
    }
    test::drainEvents();
    EXPECT_EQ(rig.container->read(homePeriodProvider), c.period);
  }
}

TEST(HomePeriodStored, AChoiceIsStoredAndWinsOverAStoredPeriodReadLater) {
  test::SessionRig rig;
  rig.setPref("homePeriod", "7");
  rig.startSettled();
  // Chosen before the stored period has been read.
  rig.container->notifier(homePeriodProvider).set(90);
  EXPECT_EQ(rig.container->read(homePeriodProvider), 90);
  // Once the write of 90 is visible and the queue is drained, a late read of "7" has had its
  // chance to land, and the period must still be 90.
  ASSERT_TRUE(spinUntil([&] { return rig.pref("homePeriod") == QStringLiteral("90"); }));
  test::drainEvents();
  EXPECT_EQ(rig.container->read(homePeriodProvider), 90);
}

class HomeStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { rig.service.on("GET", kLiveStreamPath, FakeAnswer::eventStream()); }
  test::SessionRig rig;
};

TEST_F(HomeStreamTest, TheCachedCopyFirstThenTheFreshOneWhichReplacesItInTheCache) {
  rig.service.on("GET", kHomePath, FakeAnswer::json(test::homeJson(30, {{"currency", "USD"}})));
  rig.startSignedIn({"s-1"});
  // The two copies differ in currency, BDT in the cache and USD from the service, so the currency
  // tells which one arrived.
  rig.writeCache("s-1", "home:30", test::homeJson(30, {{"currency", "BDT"}}).dump());
  std::vector<std::pair<QString, bool>> seen;
  Subscription sub = rig.container->listen(homeProvider(30), [&](const AsyncValue<HomeValue>& v) {
    // Values still marked as loading are skipped, so the list holds the settled ones: first BDT
    // with fresh false, then USD with fresh true.
    if (v.hasValue() && !v.isLoading()) seen.emplace_back(v.value().value.currency, v.value().fresh);
  });
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::pair<QString, bool>>{{"BDT", false}, {"USD", true}}));
  EXPECT_EQ(homeFetches(rig, "30"), 1u);
  EXPECT_EQ(rig.service.requests().back().header("x-tenant-id"), "s-1");
  const auto stored = rig.cache("s-1", "home:30");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(api::AppHomeDto::fromJson(Json::parse(stored->toStdString())).currency, QStringLiteral("USD"));
}

TEST_F(HomeStreamTest, AFailedFetchAfterTheCachedCopyLeavesItStaleAndACorruptEntryIsSkipped) {
  rig.service.on("GET", kHomePath, FakeAnswer::json(Json{{"message", "down"}}, 503));
  rig.startSignedIn({"s-1"});
  rig.writeCache("s-1", "home:30", test::homeJson(30).dump());
  // This parses as JSON but has nothing of a dashboard except its currency, so the week must end
  // with an error and no figures.
  rig.writeCache("s-1", "home:7", "{\"currency\":\"BDT\"}");
  Subscription a = rig.container->listen(homeProvider(30), [](const AsyncValue<HomeValue>&) {});
  Subscription b = rig.container->listen(homeProvider(7), [](const AsyncValue<HomeValue>&) {});
  ASSERT_TRUE(spinUntil([&] {
    return rig.container->read(homeProvider(30)).hasError() && rig.container->read(homeProvider(7)).hasError();
  }));
  // No last shown value is passed in, so the figures can only come from the stream, which has kept
  // the cached copy beside its error.
  const HomeViewState month = homeViewState(rig.container->read(homeProvider(30)), std::nullopt);
  ASSERT_TRUE(month.shown.has_value());
  EXPECT_FALSE(month.shown->fresh);
  EXPECT_TRUE(month.stale);
  EXPECT_FALSE(month.busy);
  const HomeViewState week = homeViewState(rig.container->read(homeProvider(7)), std::nullopt);
  EXPECT_FALSE(week.shown.has_value());
  ASSERT_NE(week.error, nullptr);
}

TEST_F(HomeStreamTest, ANotificationsEventReloadsOnlyThePeriodOnScreenAndAThreadsEventNothing) {
  rig.service.on("GET", kHomePath, [](const FakeRequest& r) {
    return FakeAnswer::json(test::homeJson(QUrlQuery(QString::fromStdString(r.query)).queryItemValue("days").toInt()));
  });
  rig.startSignedIn({"s-1"});
  int received = 0;
  Subscription events = rig.container->listen(liveEventsProvider, [&](const AsyncValue<LiveEvent>& v) {
    if (!v.isLoading() && v.hasValue()) ++received;
  });
  // Both periods stay listened to until the end. A reload of everything alive, and not just of the
  // chosen period, would therefore raise the count for 30.
  Subscription month = rig.container->listen(homeProvider(30), [](const AsyncValue<HomeValue>&) {});
  Subscription week = rig.container->listen(homeProvider(7), [](const AsyncValue<HomeValue>&) {});
  ASSERT_TRUE(spinUntil([&] { return homeFetches(rig, "30") == 1 && homeFetches(rig, "7") == 1; }));
  rig.container->notifier(homePeriodProvider).set(7);
  // The stream request has to reach the service before an event is pushed, or there would be no
  // open stream to carry it.
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kLiveStreamPath) == 1; }));

  // The counter is read before the push, so an earlier event cannot satisfy the wait. The drain
  // then lets a reload started by the event send its request. A failed ASSERT here leaves only the
  // lambda, and the test goes on.
  const auto deliver = [&](const char* event) {
    const int before = received;
    rig.service.pushEvent(kLiveStreamPath, event);
    ASSERT_TRUE(spinUntil([&] { return received > before; })) << "the event never arrived";
    test::drainEvents();
  };
  {
    // The reloader lives only to the end of this block, while the events subscription outlives it.
    // That lets the last delivery still be counted after reloading has ended.
    HomeLiveReload live(*rig.container);
    deliver("data: {\"type\":\"threads\"}\n\n");
    EXPECT_EQ(homeFetches(rig, "7"), 1u);
    deliver("data: {\"type\":\"notifications\"}\n\n");
    ASSERT_TRUE(spinUntil([&] { return homeFetches(rig, "7") == 2; }));
    test::drainEvents();
    EXPECT_EQ(homeFetches(rig, "30"), 1u);
  }
  // The screen closed: events no longer reload anything.
  deliver("data: {\"type\":\"notifications\"}\n\n");
  EXPECT_EQ(homeFetches(rig, "7"), 2u);
  EXPECT_EQ(homeFetches(rig, "30"), 1u);
}

}  // namespace
}  // namespace ivrelt
