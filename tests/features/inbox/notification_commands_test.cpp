// The notifications page's commands over the fake service on 127.0.0.1: opening one, marking
// all read, and the muted topics' saves.
#include "features/inbox/model/notification_commands.h"

#include <gtest/gtest.h>

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "core/api/generated/models/inbox.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "features/inbox/model/notification_summary.h"
#include "features/inbox/model/notifications.h"
#include "session_rig.h"
#include "support/recording_feedback.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// The commands run against the rig's fake service and are judged by the requests it recorded, the
// toasts and problems kept by the feedback object, and the paths given to the navigation callback.
// For opening and marking all, the list and the summary are listened to first; one fetch of each
// is the baseline, and more than that shows a refetch. The muted topics tests seed a model from
// the preferences through a listener, flip topics without waiting, and read the PUT bodies in
// order. Request counts add up within a test until they are cleared.
constexpr char kItems[] = "/api/v1/app/notifications";
constexpr char kSummary[] = "/api/v1/app/notifications/summary";
constexpr char kPrefs[] = "/api/v1/app/notifications/preferences";
constexpr char kAll[] = "/api/v1/app/notifications/read-all";

// The key doubles as the label. Starting from Json::array() makes an empty list come out as [] and
// not as null.
Json topics(std::initializer_list<std::pair<const char*, bool>> list) {
  Json out = Json::array();
  for (const auto& [key, muted] : list) out.push_back(Json{{"topic", key}, {"label", key}, {"muted", muted}});
  return Json{{"topics", out}};
}

class NotificationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
    rig.service.on("GET", kSummary, FakeAnswer::json(Json{{"unread", 2}, {"urgentUnread", 0}}));
    rig.service.on("GET", kItems, FakeAnswer::json(Json{{"data", Json::array()}}));
    rig.startSettled();
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
    // Stops here if the sign-in did not take, since the request counts below would then mean
    // nothing.
    ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
    invalidator.emplace(*rig.container);
  }
  // Usable only after SetUp has filled the invalidator. The navigation callback captures the
  // fixture, so whatever holds these deps must not call it after the fixture is gone.
  NotificationDeps deps() {
    return {rig.container->read(apiProvider), *invalidator, feedback,
            [this](const QString& to) { went.push_back(to); }};
  }
  // The page's list and the bell, watched as the page and the shell do.
  void watchListAndSummary() {
    list = rig.container->listen(notificationsProvider({30, false}), [](const AsyncValue<NotificationList>&) {});
    summary = rig.container->listen(notificationSummaryProvider, [](const AsyncValue<api::InboxSummaryDto>&) {});
    // Waits for exactly one request each, so a test that calls this again must clear the recorded
    // requests first.
    ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kItems) == 1 && rig.requestsTo(kSummary) == 1; }));
    // A recorded request does not mean its answer has been taken in, so the summary is also
    // awaited until it has left loading.
    ASSERT_TRUE(spinUntil([&] { return !rig.container->read(notificationSummaryProvider).isLoading(); }));
  }
  // The method has to match too, because the preferences are read and saved on the same path.
  std::vector<std::string> bodiesOf(const std::string& method, const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : rig.service.requests()) {
      if (r.method == method && r.path == path) out.push_back(r.body);
    }
    return out;
  }

  test::SessionRig rig;
  std::optional<ContainerInvalidator> invalidator;
  test::RecordingFeedback feedback;
  std::vector<QString> went;
  Subscription list;
  Subscription summary;
  QObject owner;
};

TEST_F(NotificationCommandsTest, OpeningMarksOnlyUnreadOnesAndGoesWhereverTheMarkingEnded) {
  const struct {
    const char* name;
    bool unread;
    int readStatus;  // 200 or a failure
    const char* link;
    // The paths expected after mapping: "/orders" passes unchanged, "/team" becomes
    // "/settings/team", and "/store/seo" goes nowhere and raises a toast instead.
    std::vector<QString> went;
    size_t toasts;
    size_t refetched;  // list and summary fetches after the first
  } cases[] = {
      {"read: nothing sent, it navigates", false, 200, "/orders", {"/orders"}, 0, 0},
      {"unread: marked, list and bell refetched", true, 200, "/team", {"/settings/team"}, 0, 2},
      {"unread, marking fails unseen", true, 500, "/team", {"/settings/team"}, 0, 0},
      {"web only page: a toast", true, 200, "/store/seo", {}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    went.clear();
    feedback.toasts.clear();
    // The rows share one fixture, so what the last one recorded is dropped before the list and the
    // bell are watched anew.
    rig.service.clearRequests();
    watchListAndSummary();
    const Json marked{{"id", "n-1"},
                      {"kind", "k"},
                      {"topic", "orders"},
                      {"severity", "INFO"},
                      {"title", "T"},
                      {"readAt", "2026-12-17T09:01:00Z"},
                      {"createdAt", "2026-12-17T09:00:00Z"}};
    rig.service.on("POST", "/api/v1/app/notifications/n-1/read",
                   c.readStatus == 200 ? FakeAnswer::json(marked) : FakeAnswer::json(Json{{"message", "x"}}, 500));
    api::InboxItemDto item;
    item.id = QStringLiteral("n-1");
    item.linkPath = QString::fromLatin1(c.link);
    // Having a readAt is what makes the item read; a default instant will do, as nothing here
    // checks the time.
    if (!c.unread) item.readAt = Instant();
    NotificationCommands commands(deps(), &owner);
    test::run(commands.open(item));
    // When no refetch is expected the wait below is met at once, so the queue is drained first to
    // let an unwanted fetch turn up. With refetched at 2 the total is 4: two first fetches, then
    // one more of each.
    test::drainEvents();
    ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kItems) + rig.requestsTo(kSummary) == 2 + c.refetched; }));
    EXPECT_EQ(rig.requestsTo("/api/v1/app/notifications/n-1/read"), c.unread ? 1u : 0u);
    EXPECT_EQ(went, c.went);
    EXPECT_EQ(feedback.toasts.size(), c.toasts);
    // Holds for the 500 row as well: a failed marking is not reported and does not stop the
    // navigation.
    EXPECT_TRUE(feedback.problems.empty());
    // Both are closed and the events drained so that the next row's listening starts a fresh first
    // fetch.
    list.close();
    summary.close();
    test::drainEvents();
  }
}

TEST_F(NotificationCommandsTest, MarkAllSendsAnEmptyObjectAndRefetchesOnlyWhenItWorked) {
  watchListAndSummary();
  rig.service.onSequence("POST", kAll,
                         {FakeAnswer::json(Json{{"message", "no"}}, 500), FakeAnswer::json(Json{{"updated", 2}})});
  NotificationCommands commands(deps(), &owner);
  test::run(commands.markAll());
  test::drainEvents();
  ASSERT_EQ(feedback.problems.size(), 1u);
  // Still only the first fetch, so the failed call left the list alone.
  EXPECT_EQ(rig.requestsTo(kItems), 1u);

  test::run(commands.markAll());
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kItems) == 2 && rig.requestsTo(kSummary) == 2; }));
  EXPECT_EQ(bodiesOf("POST", kAll), (std::vector<std::string>{"{}", "{}"}));
  EXPECT_EQ(feedback.problems.size(), 1u);
}

class MutedTopicsTest : public NotificationCommandsTest {
 protected:
  // The panel: the switches seeded whenever the preferences change.
  void openPanel() {
    // The model must exist before the listener is added, because the callback uses it without a
    // null check.
    topicsModel = new MutedTopics(deps(), &owner);
    prefs = rig.container->listen(
        notificationPreferencesProvider,
        [this](const AsyncValue<api::InboxPreferencesDto>& v) { topicsModel->seed(v); }, true);
    // muted() has no value until the first seed, and the tests flip topics starting from that set.
    ASSERT_TRUE(spinUntil([&] { return topicsModel->muted().has_value(); }));
  }
  MutedTopics* topicsModel = nullptr;
  Subscription prefs;
};

TEST_F(MutedTopicsTest, QuickFlipsSaveOneAfterAnotherEachWithTheWholeSet) {
  rig.service.on("GET", kPrefs, FakeAnswer::json(topics({{"orders", false}, {"stock", true}, {"payments", false}})));
  // The saves answer with no topics at all, so taking the set from an answer would empty it and
  // show in the checks below.
  rig.service.on("PUT", kPrefs, FakeAnswer::json(topics({})));
  openPanel();
  EXPECT_EQ(*topicsModel->muted(), (std::vector<QString>{"stock"}));

  topicsModel->toggle("payments", false);
  topicsModel->toggle("orders", false);
  topicsModel->toggle("stock", true);
  // No wait stands between the flips and these checks, so the switches must move at once. The flag
  // passed is the one first loaded, yet the held set decides: orders is now muted and off, stock
  // is no longer muted and on.
  EXPECT_FALSE(topicsModel->isOn("orders", false));
  EXPECT_TRUE(topicsModel->isOn("stock", true));
  ASSERT_TRUE(spinUntil([&] { return !topicsModel->saving(); }));
  // From [stock], adding payments and then orders appends each at the end, and flipping stock
  // takes it out, leaving [payments, orders]. The bodies must arrive in this order, since each
  // replaces the whole set.
  EXPECT_EQ(bodiesOf("PUT", kPrefs),
            (std::vector<std::string>{R"({"muted":["stock","payments"]})", R"({"muted":["stock","payments","orders"]})",
                                      R"({"muted":["payments","orders"]})"}));
  // A later answer of the preferences does not undo the member's own set.
  rig.container->invalidate(notificationPreferencesProvider);
  // Counts both methods on the path: two GETs and three PUTs.
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kPrefs) == 2 + 3; }));
  test::drainEvents();
  EXPECT_EQ(*topicsModel->muted(), (std::vector<QString>{"payments", "orders"}));
}

TEST_F(MutedTopicsTest, AFailedSaveDropsTheQueuedOnesAndReseedsFromTheReloadNotTheOldValue) {
  // The reload differs from the first answer on purpose. The old value would give an empty set and
  // the member's flips orders and stock, so ending with orders alone can only come from the second
  // GET.
  rig.service.onSequence("GET", kPrefs,
                         {FakeAnswer::json(topics({{"orders", false}, {"stock", false}})),
                          FakeAnswer::json(topics({{"orders", true}, {"stock", false}}))});
  rig.service.on("PUT", kPrefs, FakeAnswer::json(Json{{"message", "down"}}, 503));
  openPanel();

  topicsModel->toggle("orders", false);
  topicsModel->toggle("stock", false);
  ASSERT_TRUE(spinUntil([&] { return !topicsModel->saving(); }));
  // The flip of stock was queued behind the failing save and never went out.
  EXPECT_EQ(bodiesOf("PUT", kPrefs), (std::vector<std::string>{R"({"muted":["orders"]})"}));
  EXPECT_EQ(feedback.problems.size(), 1u);
  // Seeded from what the reload brought, not from the value held before it.
  ASSERT_TRUE(spinUntil([&] { return topicsModel->muted().has_value(); }));
  EXPECT_EQ(*topicsModel->muted(), (std::vector<QString>{"orders"}));
  // Two GETs, the first load and the reload, and the single PUT.
  EXPECT_EQ(rig.requestsTo(kPrefs), 2u + 1u);
}

}  // namespace
}  // namespace ivrelt
