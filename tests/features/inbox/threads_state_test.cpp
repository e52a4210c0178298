// The inbox's thread lists and message histories against the fake service on 127.0.0.1: what
// each command asks, how answers merge into what is held, answers that arrive late, live events
// and a shop switch.
#include "features/inbox/model/threads_state.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/sse/live_events_provider.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Requests are matched on the whole path with the query kept apart, so a request for the counts,
// the stream or a single thread is not counted as one for the list, though their paths begin
// alike.
constexpr char kThreadsAt[] = "/api/v1/app/threads";
constexpr char kThreadCountsAt[] = "/api/v1/app/threads/counts";
constexpr char kThreadStreamAt[] = "/api/v1/app/stream";
constexpr char kThreadDetailAt[] = "/api/v1/app/threads/t-1";
constexpr char kThreadMessagesAt[] = "/api/v1/app/threads/t-1/messages";

// Each thread gets the same lastMessageAt, so an order checked in these tests comes from the order
// of the pages and the way they are merged, not from sorting by time.
Json threadJson(const std::string& id) {
  return Json{{"id", id},
              {"channel", "MESSENGER"},
              {"status", "OPEN"},
              {"lastMessageAt", "2026-12-17T09:00:00Z"},
              {"tags", Json::array()},
              {"conversation", Json{{"id", "c-" + id}, {"mode", "HUMAN"}, {"unreadCount", 0}}}};
}
Json threadPage(const std::vector<std::string>& ids, const std::optional<std::string>& cursor) {
  Json data = Json::array();
  for (const std::string& id : ids) data.push_back(threadJson(id));
  Json page{{"data", data}};
  // The end of the list is an explicit null under nextCursor; the key is present on the last page
  // too.
  page["nextCursor"] = cursor ? Json(*cursor) : Json(nullptr);
  return page;
}
Json messageJson(const std::string& id, const std::string& at) {
  return Json{{"id", id},
              {"origin", "CUSTOMER"},
              {"direction", "INBOUND"},
              {"images", Json::array()},
              {"otherAttachment", false},
              {"createdAt", at},
              {"text", "hi"}};
}
// Ids are given newest first and each is one minute older than the one before: {"m-3", "m-2"}
// become 09:59 and 09:58. Every page starts again at 59, so the same id may carry another time on
// another page. Past 50 ids the minute drops below 10 and loses its leading digit, which is no
// longer a well-formed time.
Json messagePage(const std::vector<std::string>& ids, bool hasMore) {
  Json data = Json::array();
  int minute = 59;
  for (const std::string& id : ids) {
    data.push_back(messageJson(id, "2026-12-17T09:" + std::to_string(minute) + ":00Z"));
    minute -= 1;
  }
  // hasMore is passed in rather than derived from the ids, which lets a test serve an empty page
  // that still claims older messages.
  return Json{{"data", data}, {"hasMore", hasMore}};
}
Json countsJson(int open) {
  return Json{{"mine", 3}, {"unassigned", 1}, {"open", open}, {"snoozed", 0}, {"waiting", 2}};
}

// Keeps the order of the rows, so comparing the result checks both which threads are held and
// where they stand.
std::vector<std::string> idsOf(const ThreadsState& state) {
  std::vector<std::string> out;
  for (const api::ThreadDto& t : state.rows) out.push_back(t.id.toStdString());
  return out;
}
std::vector<std::string> idsOf(const MessagesState& state) {
  std::vector<std::string> out;
  for (const api::ThreadMessageDto& m : state.messages) out.push_back(m.id.toStdString());
  return out;
}

// Holds the answers of a route until opened; the service answers other routes meanwhile.
class Gate {
 public:
  void open() {
    // The flag is set under the lock and stays set, so an answer that reaches wait() after open()
    // passes at once.
    const std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers a gate opened before the wait as well as spurious wakeups. The limit
    // keeps a test that fails before open() from blocking the service for good; after five seconds
    // the answer goes out even though the gate is shut.
    cv_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

class ThreadsStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stream route is set up before the app starts and signs in, so a connection made on
    // sign-in already finds its answer.
    rig.service.on("GET", kThreadStreamAt, FakeAnswer::eventStream());
    rig.startSettled();
    // The user has two shops and lands in s-1, which leaves s-2 free for the shop switch test.
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
    ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
  }

  // Returns copies in the order the service lists them, so index 1 is the second request on that
  // path since the last clearRequests().
  std::vector<FakeRequest> requestsTo(const std::string& path) {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
  // Watches a list until its first page settled.
  ThreadsController& watchList(const ThreadsKey& key) {
    // The subscription is stored in the fixture so the list stays listened to after this helper
    // returns, while the test works through the returned controller.
    watching.push_back(rig.container->listen(threadsProvider(key), [](const AsyncValue<ThreadsState>&) {}));
    // Settled means no longer loading, which a failed first page satisfies too; a test that needs
    // rows has to check the value itself.
    EXPECT_TRUE(spinUntil([&] { return !list(key).isLoading(); }));
    return rig.container->notifier(threadsProvider(key));
  }
  // Hands out a reference to what the container holds now. Tests that compare a state before and
  // after a step copy the value first.
  const AsyncValue<ThreadsState>& list(const ThreadsKey& key) { return rig.container->read(threadsProvider(key)); }
  MessagesController& watchMessages(const QString& id) {
    watching.push_back(rig.container->listen(messagesProvider(id), [](const AsyncValue<MessagesState>&) {}));
    EXPECT_TRUE(spinUntil([&] { return !messages(id).isLoading(); }));
    return rig.container->notifier(messagesProvider(id));
  }
  const AsyncValue<MessagesState>& messages(const QString& id) { return rig.container->read(messagesProvider(id)); }

  test::SessionRig rig;
  // Declared after rig and therefore destroyed before it, so the subscriptions end while the
  // container they came from still exists.
  std::vector<Subscription> watching;
  const ThreadsKey all{};
};

TEST_F(ThreadsStateTest, TheSearchIsSentFromTwoCharactersAndNeverATag) {
  rig.service.on("GET", kThreadsAt, FakeAnswer::json(threadPage({"t-1"}, std::nullopt)));
  const struct {
    const char* name;
    ThreadsKey key;
    const char* sent;
  } cases[] = {
      {"no search", {"", api::ThreadView::all}, "view=all"},
      {"one character lists the whole view", {"a", api::ThreadView::mine}, "view=mine"},
      {"two characters search", {"ab", api::ThreadView::closed}, "view=closed&q=ab"},
      {"a search in Bengali",
       {QStringLiteral("রহিম"), api::ThreadView::snoozed},
       "view=snoozed&q=%E0%A6%B0%E0%A6%B9%E0%A6%BF%E0%A6%AE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own key and so its own list; clearing here leaves just the one request of
    // the case to count.
    rig.service.clearRequests();
    watchList(c.key);
    const std::vector<FakeRequest> sent = requestsTo(kThreadsAt);
    ASSERT_EQ(sent.size(), 1u);
    // The entire query is compared, so any further parameter fails the case. The Bengali word has
    // four code points of three UTF-8 bytes each, hence twelve percent escapes.
    EXPECT_EQ(sent[0].query, c.sent);
  }
}

TEST_F(ThreadsStateTest, LoadMoreAsksOnceForTheCursorAndStopsAtTheEnd) {
  rig.service.onSequence(
      "GET", kThreadsAt,
      {FakeAnswer::json(threadPage({"t-1", "t-2"}, "c2")), FakeAnswer::json(threadPage({"t-3"}, std::nullopt))});
  ThreadsController& threads = watchList(all);
  // Two calls in a row: the second finds the first one loading.
  QCoro::Task<> first = threads.loadMore();
  // A QCoro task starts running when it is called, so both calls have got as far as they can
  // before either is awaited below.
  QCoro::Task<> second = threads.loadMore();
  // Checked before the event loop runs again: the flag has to be set in the synchronous part of
  // loadMore(), as that is what turns the second call away.
  EXPECT_TRUE(list(all).value().loadingMore);
  test::run(std::move(first));
  test::run(std::move(second));
  // One first page and one next page; a third request would mean the second call asked as well.
  ASSERT_EQ(requestsTo(kThreadsAt).size(), 2u);
  EXPECT_EQ(requestsTo(kThreadsAt)[1].query, "view=all&cursor=c2");
  EXPECT_EQ(idsOf(list(all).value()), (std::vector<std::string>{"t-1", "t-2", "t-3"}));
  EXPECT_FALSE(list(all).value().nextCursor);
  // No cursor: nothing more to ask, also with retry.
  test::run(threads.loadMore());
  test::run(threads.loadMore(true));
  EXPECT_EQ(requestsTo(kThreadsAt).size(), 2u);
}

TEST_F(ThreadsStateTest, AFailedNextPageKeepsTheRowsAndOnlyARetryAsksForTheSameCursor) {
  rig.service.onSequence(
      "GET", kThreadsAt,
      {FakeAnswer::json(threadPage({"t-1"}, "c2")), FakeAnswer::json(Json{{"message", "refused"}}, 400),
       FakeAnswer::json(threadPage({"t-2"}, "c3"))});
  ThreadsController& threads = watchList(all);
  // Takes the 400 from the sequence. The call itself completes normally and reports the failure
  // through the state.
  test::run(threads.loadMore());
  ThreadsState failed = list(all).value();
  EXPECT_TRUE(failed.loadMoreFailed);
  EXPECT_FALSE(failed.loadingMore);
  // The cursor of the failed page is kept, since the retry needs it to ask for the same page
  // again.
  EXPECT_EQ(failed.nextCursor, QStringLiteral("c2"));
  EXPECT_EQ(idsOf(failed), std::vector<std::string>{"t-1"});

  // After a failure a plain call returns without asking; passing true is what lets the request go
  // out again.
  test::run(threads.loadMore());
  EXPECT_EQ(requestsTo(kThreadsAt).size(), 2u) << "scrolling retried by itself";
  test::run(threads.loadMore(true));
  ASSERT_EQ(requestsTo(kThreadsAt).size(), 3u);
  EXPECT_EQ(requestsTo(kThreadsAt)[2].query, "view=all&cursor=c2");
  EXPECT_EQ(idsOf(list(all).value()), (std::vector<std::string>{"t-1", "t-2"}));
  EXPECT_FALSE(list(all).value().loadMoreFailed);
  EXPECT_EQ(list(all).value().nextCursor, QStringLiteral("c3"));
}

TEST_F(ThreadsStateTest, AHeadRefreshMovesAThreadToTheHeadOnceAndKeepsTheCursor) {
  rig.service.onSequence("GET", kThreadsAt,
                         {FakeAnswer::json(threadPage({"t-1", "t-2", "t-3"}, "c2")),
                          FakeAnswer::json(threadPage({"t-3", "t-1"}, "fresh-cursor"))});
  ThreadsController& threads = watchList(all);
  // The fresh page goes in front in its own order, followed by the held rows it does not contain:
  // t-3, t-1 from the answer, then t-2.
  test::run(threads.refreshHead());
  EXPECT_EQ(requestsTo(kThreadsAt)[1].query, "view=all");
  EXPECT_EQ(idsOf(list(all).value()), (std::vector<std::string>{"t-3", "t-1", "t-2"}));
  // The held rows already reach as far as c2. Taking the cursor of the fresh page would make the
  // next page start from the end of the head instead of the end of the list.
  EXPECT_EQ(list(all).value().nextCursor, QStringLiteral("c2"));
  // A failed refresh leaves everything as it was.
  rig.service.on("GET", kThreadsAt, FakeAnswer::json(Json{{"message", "down"}}, 500));
  // A copy, so the comparison after the refresh is against the old state and not the live one.
  const ThreadsState before = list(all).value();
  test::run(threads.refreshHead());
  EXPECT_EQ(list(all).value(), before);
}

TEST_F(ThreadsStateTest, AHeadRefreshDoesNothingWhileTheFirstPageLoadsOrAfterItFailed) {
  const struct {
    const char* name;
    FakeAnswer first;
    bool fails;
  } cases[] = {
      {"still loading", FakeAnswer::hanging(), false},
      {"failed", FakeAnswer::json(Json{{"message", "down"}}, 500), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.service.on("GET", kThreadsAt, c.first);
    rig.service.clearRequests();
    // The case name doubles as the search text, which gives each case a list of its own that has
    // not loaded before.
    const ThreadsKey key{QString::fromLatin1(c.name), api::ThreadView::all};
    const Subscription held = rig.container->listen(threadsProvider(key), [](const AsyncValue<ThreadsState>&) {});
    // Waits for the request to arrive, so in the hanging case the calls below really run while the
    // first page is on its way.
    ASSERT_TRUE(spinUntil([&] { return requestsTo(kThreadsAt).size() == 1; }));
    if (c.fails) ASSERT_TRUE(spinUntil([&] { return list(key).hasError(); }));
    // With no value held there is nothing to merge into and no cursor, so neither call sends a
    // request, the retry included.
    test::run(rig.container->notifier(threadsProvider(key)).refreshHead());
    test::run(rig.container->notifier(threadsProvider(key)).loadMore(true));
    EXPECT_EQ(requestsTo(kThreadsAt).size(), 1u);
    EXPECT_FALSE(list(key).hasValue());
  }
}

// The mend: each operation builds on the state it completes into, so a refresh that lands while
// a next page is on its way neither drops that page nor lists a moved thread twice.
TEST_F(ThreadsStateTest, AHeadRefreshLandingDuringANextPageKeepsBothAndListsEachThreadOnce) {
  Gate nextPage;
  int served = 0;
  std::mutex servedMutex;
  // Declared after the gate, the counter and its mutex, so it is destroyed first: the service
  // stops while the variables its handler captured by reference are still alive.
  const test::StopAtScopeEnd stop(rig.service);
  rig.service.on("GET", kThreadsAt, [&](const FakeRequest& r) {
    // The answers are told apart by query and not by sequence, because the next page is asked for
    // before the refresh but answered after it.
    if (r.query.find("cursor=c2") != std::string::npos) {
      nextPage.wait();
      return FakeAnswer::json(threadPage({"t-4", "t-5"}, "c3"));
    }
    // Taken after the gate branch, so the request held at the gate does not hold this lock and the
    // refresh can be answered meanwhile.
    const std::lock_guard lock(servedMutex);
    // The first page, then a refresh that brings t-4 (still on the page in flight) to the head.
    return FakeAnswer::json(++served == 1 ? threadPage({"t-1", "t-2", "t-3"}, "c2")
                                          : threadPage({"t-4", "t-1"}, "c-other"));
  });
  ThreadsController& threads = watchList(all);
  QCoro::Task<> more = threads.loadMore();
  // The next page has to be at the service before the refresh starts, otherwise the two would not
  // overlap.
  ASSERT_TRUE(spinUntil([&] { return requestsTo(kThreadsAt).size() == 2; }));
  test::run(threads.refreshHead());
  EXPECT_EQ(idsOf(list(all).value()), (std::vector<std::string>{"t-4", "t-1", "t-2", "t-3"}));
  EXPECT_TRUE(list(all).value().loadingMore) << "the refresh cleared the flag of the page still on its way";
  nextPage.open();
  test::run(std::move(more));
  const ThreadsState& now = list(all).value();
  // The late page brings t-4 and t-5. The refresh already put t-4 at the head, so it keeps that
  // place and just t-5 is appended.
  EXPECT_EQ(idsOf(now), (std::vector<std::string>{"t-4", "t-1", "t-2", "t-3", "t-5"}));
  // The cursor comes from the next page, which moves the end of the list, and not from the refresh
  // with its c-other.
  EXPECT_EQ(now.nextCursor, QStringLiteral("c3"));
  EXPECT_FALSE(now.loadingMore);
}

TEST_F(ThreadsStateTest, AnAnswerForARebuiltListIsDropped) {
  Gate nextPage;
  const test::StopAtScopeEnd stop(rig.service);
  rig.service.on("GET", kThreadsAt, [&](const FakeRequest& r) {
    if (r.query.find("cursor") != std::string::npos) {
      nextPage.wait();
      return FakeAnswer::json(threadPage({"late"}, std::nullopt));
    }
    return FakeAnswer::json(threadPage({"t-1"}, "c2"));
  });
  ThreadsController& before = watchList(all);
  QCoro::Task<> more = before.loadMore();
  // Ensures the page with the cursor is waiting at the gate before the list is rebuilt.
  ASSERT_TRUE(spinUntil([&] { return requestsTo(kThreadsAt).size() == 2; }));
  rig.container->invalidate(threadsProvider(all));
  ASSERT_TRUE(spinUntil([&] { return !list(all).isLoading(); }));
  nextPage.open();
  // The task of the old list still runs to its end; its answer must change neither the rows nor
  // the flags of the rebuilt one.
  test::run(std::move(more));
  EXPECT_EQ(idsOf(list(all).value()), std::vector<std::string>{"t-1"});
  EXPECT_FALSE(list(all).value().loadingMore);
}

TEST_F(ThreadsStateTest, AMessageHeadRefreshMergesInFrontAndKeepsHasMore) {
  const struct {
    const char* name;
    bool heldHasMore;
    // The two values differ in both cases, so the check shows which of them was kept: hasMore is
    // about the oldest end of the history, and a page from the head says nothing about that.
    bool freshHasMore;
  } cases[] = {{"more held, none said", true, false}, {"none held, more said", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = QStringLiteral("t-1");
    rig.service.onSequence("GET", kThreadMessagesAt,
                           {FakeAnswer::json(messagePage({"m-3", "m-2"}, c.heldHasMore)),
                            FakeAnswer::json(messagePage({"m-4", "m-3"}, c.freshHasMore))});
    MessagesController& history = watchMessages(id);
    test::run(history.refreshHead());
    EXPECT_EQ(idsOf(messages(id).value()), (std::vector<std::string>{"m-4", "m-3", "m-2"}));
    EXPECT_EQ(messages(id).value().hasMore, c.heldHasMore);
    // Both cases use the same id. Dropping the subscriptions and letting pending events run lets
    // go of this history, so the next case starts from a first page again.
    watching.clear();
    test::drainEvents();
  }
}

// The mend: a failed earlier page leaves the older history there to ask for again.
TEST_F(ThreadsStateTest, AFailedEarlierPageKeepsHasMoreAndARetryAsksForTheSameBefore) {
  const QString id = QStringLiteral("t-1");
  rig.service.onSequence(
      "GET", kThreadMessagesAt,
      {FakeAnswer::json(messagePage({"m-3", "m-2"}, true)), FakeAnswer::json(Json{{"message", "refused"}}, 400),
       FakeAnswer::json(messagePage({"m-1"}, false))});
  MessagesController& history = watchMessages(id);
  test::run(history.loadEarlier());
  const MessagesState failed = messages(id).value();
  EXPECT_TRUE(failed.hasMore);
  EXPECT_TRUE(failed.loadMoreFailed);
  EXPECT_FALSE(failed.loadingMore);
  EXPECT_EQ(idsOf(failed), (std::vector<std::string>{"m-3", "m-2"}));

  // Held back by loadMoreFailed, as with the thread list: the count stays at the first page and
  // the failed one.
  test::run(history.loadEarlier());
  ASSERT_EQ(requestsTo(kThreadMessagesAt).size(), 2u);
  test::run(history.loadEarlier(true));
  const std::vector<FakeRequest> sent = requestsTo(kThreadMessagesAt);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].query, "");
  // The bound is the time of the oldest message held, m-2 at 09:58, written with milliseconds and
  // with its colons escaped.
  EXPECT_EQ(sent[1].query, "before=2026-12-17T09%3A58%3A00.000Z");
  EXPECT_EQ(sent[2].query, sent[1].query);
  // The earlier page is appended at the end as it came. The helper dates m-1 at 09:59, so sorting
  // by time would not give this order.
  EXPECT_EQ(idsOf(messages(id).value()), (std::vector<std::string>{"m-3", "m-2", "m-1"}));
  EXPECT_FALSE(messages(id).value().hasMore);
  // With hasMore false there is nothing left to ask for, and a retry does not override that.
  test::run(history.loadEarlier(true));
  EXPECT_EQ(requestsTo(kThreadMessagesAt).size(), 3u);
}

TEST_F(ThreadsStateTest, AnEmptyHistoryAsksForNothingEarlier) {
  const QString id = QStringLiteral("t-1");
  // The page claims more but holds no message, so there is no time to send as the bound and no
  // request follows.
  rig.service.on("GET", kThreadMessagesAt, FakeAnswer::json(messagePage({}, true)));
  test::run(watchMessages(id).loadEarlier(true));
  EXPECT_EQ(requestsTo(kThreadMessagesAt).size(), 1u);
}

// Keeps two lists, one history, the counts and one detail watched at once, then clears the
// recorded requests, so a test counts just what its own event or switch sets off.
class ThreadsLiveTest : public ThreadsStateTest {
 protected:
  void SetUp() override {
    ThreadsStateTest::SetUp();
    rig.service.on("GET", kThreadsAt, [](const FakeRequest& r) {
      // The thread id carries the shop named in the request header, so the rows show which shop
      // they were loaded for: "s-1-t" for s-1.
      return FakeAnswer::json(threadPage({r.header("x-tenant-id").value_or("?") + "-t"}, std::nullopt));
    });
    rig.service.on("GET", kThreadCountsAt, FakeAnswer::json(countsJson(4)));
    rig.service.on("GET", kThreadDetailAt,
                   FakeAnswer::json(Json{{"thread", threadJson("t-1")},
                                         {"notes", Json::array()},
                                         {"canReply", true},
                                         {"canReplyWithTag", false},
                                         {"leadId", nullptr}}));
    rig.service.on("GET", kThreadMessagesAt, FakeAnswer::json(messagePage({"m-1"}, false)));
    // Counts the events that reached the app's provider, which lets a test wait for delivery
    // instead of assuming it after a push.
    events = rig.container->listen(liveEventsProvider, [this](const AsyncValue<LiveEvent>& v) {
      if (!v.isLoading() && v.hasValue()) ++received;
    });
    watchList(all);
    watchList(mine);
    watchMessages(QStringLiteral("t-1"));
    watching.push_back(rig.container->listen(threadCountsProvider, [](const AsyncValue<api::ThreadCountsDto>&) {}));
    watching.push_back(rig.container->listen(threadDetailProvider(QStringLiteral("t-1")),
                                             [](const AsyncValue<api::ThreadDetailDto>&) {}));
    // The stream must be connected before a test pushes an event, and the first answers must be
    // in, or they would mix with the requests counted later.
    ASSERT_TRUE(spinUntil([&] {
      return rig.requestsTo(kThreadStreamAt) == 1 && rig.container->read(threadCountsProvider).hasValue() &&
             rig.container->read(threadDetailProvider(QStringLiteral("t-1"))).hasValue();
    }));
    // Draining comes before clearing, so requests still queued by the setup are recorded and then
    // wiped rather than charged to the test.
    test::drainEvents();
    rig.service.clearRequests();
  }
  size_t firstPagesOf(const char* view) {
    size_t n = 0;
    // Needs the query to be exactly the view, so next pages and searches are left out of the
    // count.
    for (const FakeRequest& r : requestsTo(kThreadsAt)) n += r.query == std::string("view=") + view ? 1 : 0;
    return n;
  }
  // Lets queued work run before counting over all routes, so a surplus request has its chance to
  // show up in the total.
  size_t settledRequests() {
    test::drainEvents();
    return rig.service.requestCount();
  }

  const ThreadsKey mine{"", api::ThreadView::mine};
  Subscription events;
  int received = 0;
};

TEST_F(ThreadsLiveTest, OneThreadsEventRefreshesEachListHeadTheCountsTheDetailAndTheMessagesOnce) {
  // The blank line ends the event in the server-sent events format; without it the event would not
  // be dispatched.
  rig.service.pushEvent(kThreadStreamAt, "data: {\"type\":\"threads\"}\n\n");
  ASSERT_TRUE(spinUntil([&] { return received == 1; }));
  // Five is the two list heads plus the counts, the detail and the messages. This wait accepts
  // more than five; the exact check follows once everything has settled.
  ASSERT_TRUE(spinUntil([&] { return rig.service.requestCount() >= 5; }));
  ASSERT_TRUE(spinUntil([&] {
    return !rig.container->read(threadCountsProvider).isLoading() &&
           !rig.container->read(threadDetailProvider(QStringLiteral("t-1"))).isLoading();
  }));
  EXPECT_EQ(settledRequests(), 5u);
  EXPECT_EQ(firstPagesOf("all"), 1u);
  EXPECT_EQ(firstPagesOf("mine"), 1u);
  EXPECT_EQ(requestsTo(kThreadCountsAt).size(), 1u);
  EXPECT_EQ(requestsTo(kThreadDetailAt).size(), 1u);
  EXPECT_EQ(requestsTo(kThreadMessagesAt).size(), 1u);
  EXPECT_FALSE(list(all).isLoading()) << "a live event rebuilt the list instead of merging its head";
}

TEST_F(ThreadsLiveTest, ANotificationsEventAndATickEachRefreshOnlyWhatTheyName) {
  rig.service.pushEvent(kThreadStreamAt, "data: {\"type\":\"notifications\"}\n\n");
  // The zero below means something only after the event has arrived; checked earlier, it would
  // hold for an event still under way.
  ASSERT_TRUE(spinUntil([&] { return received == 1; }));
  EXPECT_EQ(settledRequests(), 0u);

  // The tick concerns the lists alone: two requests, one head for each watched view, and none for
  // the counts, the detail or the messages.
  rig.container->notifier(threadsTickProvider).bump();
  ASSERT_TRUE(spinUntil([&] { return rig.service.requestCount() >= 2; }));
  EXPECT_EQ(settledRequests(), 2u);
  EXPECT_EQ(firstPagesOf("all"), 1u);
  EXPECT_EQ(firstPagesOf("mine"), 1u);
}

TEST_F(ThreadsLiveTest, AShopSwitchRebuildsEveryListHistoryCountAndDetailForTheNewShop) {
  // Pins the rows of the first shop, so the wait below cannot be met by what was there before the
  // switch.
  ASSERT_EQ(idsOf(list(all).value()), std::vector<std::string>{"s-1-t"});
  test::run(rig.controller().selectShop(QStringLiteral("s-2")));
  ASSERT_TRUE(spinUntil([&] {
    // hasValue() is tested before value() is read, and the ids are compared as well because being
    // settled does not tell whose rows are held.
    return list(all).hasValue() && !list(all).isLoading() &&
           idsOf(list(all).value()) == std::vector<std::string>{"s-2-t"};
  }));
  ASSERT_TRUE(spinUntil([&] {
    return requestsTo(kThreadCountsAt).size() == 1 && requestsTo(kThreadDetailAt).size() == 1 &&
           requestsTo(kThreadMessagesAt).size() == 1 && !list(mine).isLoading() &&
           !messages(QStringLiteral("t-1")).isLoading();
  }));
  // The setup cleared the earlier requests, so those left were sent from the switch on, and each
  // one outside the stream has to name the new shop.
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path == kThreadStreamAt) continue;
    SCOPED_TRACE(r.path + "?" + r.query);
    EXPECT_EQ(r.header("x-tenant-id"), "s-2");
  }
  EXPECT_EQ(idsOf(list(mine).value()), std::vector<std::string>{"s-2-t"});
}

}  // namespace
}  // namespace ivrelt
