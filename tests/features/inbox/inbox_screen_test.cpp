// The inbox page and the saved-replies dialog offscreen against the fake service: the wiring of
// the list, the refresh and the open thread, the dialog's modes and what it sends, and
// screenshots in both languages and themes.
#include "features/inbox/ui/inbox_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/access/shop_access.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/form_rows.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "features/inbox/model/notification_summary.h"
#include "features/inbox/ui/saved_replies_dialog.h"
#include "features/inbox/ui/thread_list.h"
#include "features/inbox/ui/thread_tile_delegate.h"
#include "features/sell/fake_clock.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// requestsTo compares whole paths, so a count for the threads path doesn't take in the counts or
// assignees requests below it. The saved-replies path serves both the list and a new reply. An
// edit adds the reply's id, as in "/r-1".
constexpr char kInboxThreadsAt[] = "/api/v1/app/threads";
constexpr char kInboxCountsAt[] = "/api/v1/app/threads/counts";
constexpr char kInboxAssigneesAt[] = "/api/v1/app/threads/assignees";
constexpr char kInboxRepliesAt[] = "/api/v1/app/threads/saved-replies";
constexpr char kInboxSummaryAt[] = "/api/v1/app/notifications/summary";

// Builds one thread as the service sends it. An empty name leaves the key out altogether, which is
// how the third row comes to show the fallback name.
Json inboxThread(const std::string& id, const std::string& name, int unread, Json extra = Json::object()) {
  Json conversation{{"id", "c-" + id}, {"mode", "HUMAN"}, {"unreadCount", unread}};
  if (!name.empty()) conversation["name"] = name;
  Json thread{{"id", id},
              {"channel", "MESSENGER"},
              {"status", "OPEN"},
              {"lastMessageAt", "2026-12-17T08:30:00Z"},
              {"tags", Json::array()},
              {"conversation", conversation}};
  // Members of extra replace those of the same name at the top level only. Passing "conversation"
  // would swap the whole object and lose the id, the mode and the unread count.
  for (auto it = extra.begin(); it != extra.end(); ++it) thread[it.key()] = it.value();
  return thread;
}

// The first three rows are written out by hand and come whatever the count is; the loop starts at
// 4. So 6 gives t-1 to t-6, 30 gives thirty rows, and a count below 3 still gives three.
Json inboxPage(int count, const std::optional<std::string>& cursor) {
  Json data = Json::array();
  // The busiest row: unread, waiting since 08:00, assigned and with five tags, so that one tile
  // can test the badges, the bold text and the unread number together.
  data.push_back(inboxThread(
      "t-1", "Rahim Uddin", 2,
      Json{{"preview", Json{{"origin", "CUSTOMER"}, {"hasAttachment", false}, {"text", "Is the blue one in stock?"}}},
           {"awaitingSince", "2026-12-17T08:00:00Z"},
           {"assigneeUserId", "u-1"},
           {"tags", Json::array({"vip", "wholesale", "dhaka", "eid", "late"})}}));
  data.push_back(
      inboxThread("t-2", "নাসরিন আক্তার", 0,
                  Json{{"preview", Json{{"origin", "HUMAN"}, {"hasAttachment", false}, {"text", "Sent today"}}}}));
  data.push_back(inboxThread("t-3", "", 0, Json{{"preview", Json{{"origin", "CUSTOMER"}, {"hasAttachment", true}}}}));
  for (int i = 4; i <= count; ++i)
    data.push_back(inboxThread("t-" + std::to_string(i), "Customer " + std::to_string(i), 0));
  Json page{{"data", data}};
  // The key is present on the last page too, as an explicit null.
  page["nextCursor"] = cursor ? Json(*cursor) : Json(nullptr);
  return page;
}

// Unassigned and snoozed are fixed at 4 and 1, and the chip texts in the first test rely on those
// numbers.
Json inboxCounts(int open, int mine, int waiting) {
  return Json{{"mine", mine}, {"unassigned", 4}, {"open", open}, {"snoozed", 1}, {"waiting", waiting}};
}

// Signs a staff member in against the fake service and opens pages under host. Members are
// destroyed in reverse order: host goes before rig, so a widget still parented to it is deleted
// while the session exists, and clock outlives both.
class InboxScreenTest : public ::testing::Test {
 protected:
  // The answers are registered before the sign-in, so that requests made by the session itself
  // already find them. A test that needs another answer registers it again before it builds its
  // page.
  void SetUp() override {
    rig.service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
    rig.service.on("GET", kInboxCountsAt, FakeAnswer::json(inboxCounts(0, 3, 2)));
    rig.service.on("GET", kInboxAssigneesAt,
                   FakeAnswer::json(Json::array({Json{{"userId", "u-1"}, {"name", "Karim"}}})));
    rig.service.on("GET", kInboxSummaryAt, FakeAnswer::json(Json{{"unread", 1}, {"urgentUnread", 0}}));
    rig.service.on("GET", kInboxThreadsAt, FakeAnswer::json(inboxPage(6, std::nullopt)));
    rig.service.on("GET", "/api/v1/app/threads/t-1",
                   FakeAnswer::json(Json{{"thread", inboxThread("t-1", "Rahim Uddin", 2)},
                                         {"notes", Json::array()},
                                         {"canReply", true},
                                         {"canReplyWithTag", false}}));
    answerAccess({"messenger.read", "messenger.reply"});
    // The page's scheduler is replaced by the fake clock when the container starts, so the search
    // delay runs out only when a test advances the clock.
    rig.startSettled({override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
    // Put on host before any page is built, because the tests compare English texts.
    new PosStringsScope(&host, PosStrings(QStringLiteral("en")));
    host.resize(1200, 800);
    host.show();
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // signed-in session.
    ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
  }
  // Changes only what the service will answer next. After sign-in the access already read stays in
  // use until accessProvider is invalidated and read again.
  void answerAccess(std::vector<std::string> permissions) {
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
  }
  // Opens the page, with a thread when an id is given, and records each route it asks for in went.
  // It waits for at least one row, so tests of an empty or forbidden page build the screen
  // themselves.
  std::unique_ptr<InboxScreen> open(std::optional<QString> id = std::nullopt) {
    auto screen = std::make_unique<InboxScreen>(
        *rig.container, std::move(id), [this](const QString& to) { went.push_back(to); }, &host);
    screen->resize(1200, 800);
    screen->show();
    // EXPECT and not ASSERT, since ASSERT returns without a value and compiles only in functions
    // that return void.
    EXPECT_TRUE(spinUntil([&] { return screen->list()->model()->rowCount() > 0; }));
    return screen;
  }
  // Counts requests since the session started or since the last clearRequests. The method is not
  // looked at, so a POST to the same path counts too. The query must match as a whole, parameter
  // order included; "*" accepts any.
  size_t requestsTo(const std::string& path, const std::string& query = "*") {
    size_t n = 0;
    for (const FakeRequest& r : rig.service.requests()) n += r.path == path && (query == "*" || r.query == query);
    return n;
  }
  QStringList chipTexts(const ThreadList& list) {
    QStringList out;
    for (QPushButton* b : list.chips()->buttons()) out.push_back(b->text());
    return out;
  }

  // Kept here as well as in the container, so tests can advance the same clock the page waits on.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  test::SessionRig rig;
  // In English, the page's parent.
  QWidget host;
  std::vector<QString> went;
};

TEST_F(InboxScreenTest, TheListShowsCountsTheWaitingBadgeAndTilesAndATapOpensTheThread) {
  auto screen = open();
  ThreadList& list = *screen->list();
  // The counts come from a request of their own, and open() waited for rows only.
  ASSERT_TRUE(spinUntil([&] { return list.waiting()->isVisible(); }));
  // The number for open threads is 0 in SetUp, and "All" then stands without one. The counts
  // answer has no figure for closed threads.
  EXPECT_EQ(chipTexts(list), (QStringList{"All", "Mine · 3", "Unassigned · 4", "Snoozed · 1", "Closed"}));
  EXPECT_EQ(list.waiting()->label(), "2 waiting for a reply");
  // The thread carries only the assignee's id; the name is in the assignees answer, which may
  // arrive after the rows. One of the five badges is the assignee, which leaves four for five
  // tags: not every tag gets a badge of its own.
  ASSERT_TRUE(spinUntil([&] {
    return !list.model()->rowAt(0).cells[0].badges.empty() && list.model()->rowAt(0).cells[0].badges.size() == 5;
  }));
  const TableCell& first = list.model()->rowAt(0).cells[0];
  EXPECT_TRUE(first.strong);
  EXPECT_EQ(first.endSub, QStringLiteral("2"));
  EXPECT_EQ(first.badges[1].text, QStringLiteral("→ Karim"));
  // The preview's origin decides the prefix: HUMAN gives "You: ", while CUSTOMER gives none. The
  // third row has neither a name nor a preview text, so both of its fallbacks show.
  EXPECT_EQ(list.model()->rowAt(1).cells[0].sub, QStringLiteral("You: Sent today"));
  EXPECT_EQ(list.model()->rowAt(2).cells[0].text, QStringLiteral("Customer"));
  EXPECT_EQ(list.model()->rowAt(2).cells[0].sub, QStringLiteral("Attachment"));
  // The rows are painted by the tile delegate.
  ASSERT_TRUE(spinUntil([&] { return !list.tiles()->paintedRows().isEmpty(); }));

  // visualRect answers in viewport coordinates, so the click has to go to the viewport and not to
  // the table itself. Row 1 is t-2.
  const QRect row = list.table()->visualRect(list.model()->index(1, 0));
  QTest::mouseClick(list.table()->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(went, std::vector<QString>{"/inbox/t-2"});
}

TEST_F(InboxScreenTest, TheSearchWaitsForTheLastKeyAndAViewChipChangesTheKey) {
  auto screen = open();
  ThreadList& list = *screen->list();
  // The second key restarts the 350 ms wait. At 200 + 349 = 549 ms after the first key the search
  // is still empty; one more millisecond completes 350 after the second, and the trimmed text goes
  // into the key.
  list.search()->setText(QStringLiteral(" r"));
  clock->advance(std::chrono::milliseconds(200));
  list.search()->setText(QStringLiteral(" ra "));
  clock->advance(std::chrono::milliseconds(349));
  EXPECT_EQ(screen->key().q, QString());
  clock->advance(std::chrono::milliseconds(1));
  EXPECT_EQ(screen->key().q, QStringLiteral("ra"));
  ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxThreadsAt, "view=all&q=ra") == 1; }));
  // Button 1 is "Mine". A chip changes the key at once, without the clock moving, and the search
  // text stays in the next request.
  list.chips()->buttons()[1]->click();
  EXPECT_EQ(screen->key().view, api::ThreadView::mine);
  ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxThreadsAt, "view=mine&q=ra") == 1; }));
}

TEST_F(InboxScreenTest, TheEmptyTextsFollowTheSearchLength) {
  // Must come before the page is built, so that its first load is already empty. open() would wait
  // here for rows that never come.
  rig.service.on("GET", kInboxThreadsAt, FakeAnswer::json(Json{{"data", Json::array()}, {"nextCursor", nullptr}}));
  auto screen = std::make_unique<InboxScreen>(
      *rig.container, std::nullopt, [](const QString&) {}, &host);
  screen->show();
  ThreadList& list = *screen->list();
  // The length that counts is the trimmed one: " a " is three characters but one letter, and still
  // reads as no search. From two letters on, an empty answer means no matches.
  const struct {
    const char* name;
    const char* typed;
    const char* title;
  } cases[] = {{"nothing typed", "", "No conversations"},
               {"one letter between spaces", " a ", "No conversations"},
               {"two letters", "ab", "No matches"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.search()->setText(QString::fromUtf8(c.typed));
    // The full search delay, so the typed text has reached the key before the state is read.
    clock->advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(spinUntil([&] { return list.states()->state() == PageState::empty; }));
    EXPECT_EQ(list.empty()->title(), QString::fromUtf8(c.title));
  }
}

TEST_F(InboxScreenTest, AFailedNextPageShowsTheEndEntryAndItsRetryAsksForTheSamePage) {
  // Answers are given in order: thirty rows with a cursor, a refusal for the next page, then one
  // last row without a cursor.
  rig.service.onSequence(
      "GET", kInboxThreadsAt,
      {FakeAnswer::json(inboxPage(30, "c2")), FakeAnswer::json(Json{{"message", "no"}}, 400),
       FakeAnswer::json(Json{{"data", Json::array({inboxThread("t-99", "Late", 0)})}, {"nextCursor", nullptr}})});
  auto screen = open();
  ThreadList& list = *screen->list();
  // Reaching the bottom of the list is what asks for the next page.
  list.table()->verticalScrollBar()->setValue(list.table()->verticalScrollBar()->maximum());
  ASSERT_TRUE(spinUntil([&] { return list.retryButton()->isVisible(); }));
  EXPECT_EQ(requestsTo(kInboxThreadsAt, "view=all&cursor=c2"), 1u);
  // Leaves the bottom and comes back, which would ask again if a failed page were treated like one
  // not yet loaded. The events are drained first, so that a stray request has time to show up in
  // the count.
  list.table()->verticalScrollBar()->setValue(0);
  list.table()->verticalScrollBar()->setValue(list.table()->verticalScrollBar()->maximum());
  test::drainEvents();
  EXPECT_EQ(requestsTo(kInboxThreadsAt, "view=all&cursor=c2"), 1u) << "scrolling retried by itself";
  list.retryButton()->click();
  // Thirty rows from the first page and one from the retried page. The count of 2 below covers the
  // failed request and the retry, both with cursor c2.
  ASSERT_TRUE(spinUntil([&] { return list.model()->rowCount() == 31; }));
  EXPECT_EQ(requestsTo(kInboxThreadsAt, "view=all&cursor=c2"), 2u);
  EXPECT_FALSE(list.endEntry()->isVisible());
}

TEST_F(InboxScreenTest, MovingBetweenThreadsBumpsTheTickOnceAndTheFirstOpenDoesNot) {
  auto screen = open(QStringLiteral("t-1"));
  // The page alone doesn't ask for the summary. Its count stays 0 here and becomes 1 only after
  // the test starts to listen.
  ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxSummaryAt) == 0 && requestsTo(kInboxCountsAt) == 1; }));
  const int tick = rig.container->read(threadsTickProvider);
  // The subscription is held to the end of the test, so that the summary has a listener when the
  // tick moves and is fetched a second time.
  const Subscription summary =
      rig.container->listen(notificationSummaryProvider, [](const AsyncValue<api::InboxSummaryDto>&) {});
  ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxSummaryAt) == 1; }));
  test::drainEvents();
  EXPECT_EQ(rig.container->read(threadsTickProvider), tick) << "the first open bumped the tick";

  // Kept only to be compared, never followed, since moving to another thread replaces the pane.
  const QWidget* paneBefore = screen->pane();
  screen->routeUpdated(RouteMatch{.params = {{QStringLiteral("id"), QStringLiteral("t-2")}}});
  // The tick moves within routeUpdated itself, so no wait is needed. That one step is what takes
  // the counts, the summary and the list from one request to two.
  EXPECT_EQ(rig.container->read(threadsTickProvider), tick + 1);
  EXPECT_NE(screen->pane(), paneBefore);
  ASSERT_TRUE(spinUntil([&] {
    return requestsTo(kInboxCountsAt) == 2 && requestsTo(kInboxSummaryAt) == 2 &&
           requestsTo(kInboxThreadsAt, "view=all") == 2;
  }));
  // The same thread again changes nothing.
  screen->routeUpdated(RouteMatch{.params = {{QStringLiteral("id"), QStringLiteral("t-2")}}});
  EXPECT_EQ(rig.container->read(threadsTickProvider), tick + 1);
}

TEST_F(InboxScreenTest, TheRefreshInvalidatesTheOpenThreadOnlyWhenOneIsOpen) {
  // Only this test listens to the messages, so only here do they need an answer.
  rig.service.on("GET", "/api/v1/app/threads/t-1/messages",
                 FakeAnswer::json(Json{{"data", Json::array()}, {"hasMore", false}}));
  // details is how many times the open thread itself must be read again after one refresh.
  const struct {
    const char* name;
    std::optional<QString> open;
    size_t details;
  } cases[] = {{"no thread open", std::nullopt, 0}, {"a thread open", QStringLiteral("t-1"), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open(c.open);
    // The open pane watches the detail and the conversation pane to come its messages.
    const Subscription messages =
        rig.container->listen(messagesProvider(QStringLiteral("t-1")), [](const AsyncValue<MessagesState>&) {});
    ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxAssigneesAt) == 1 && requestsTo(kInboxCountsAt) == 1; }));
    // The open thread's first read done too, so the refresh meets a loaded detail.
    ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/v1/app/threads/t-1") >= c.details; }));
    // Lets the first load finish before the requests are cleared. A late one would otherwise be
    // counted as part of the refresh.
    test::drainEvents();
    rig.service.clearRequests();
    screen->refreshButton()->click();
    ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxAssigneesAt) == 1 && requestsTo(kInboxCountsAt) == 1; }));
    ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxThreadsAt) == 1; }));
    // The detail is asked for again on its own turn, which a loaded machine can put after the list's.
    if (c.details > 0) ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/v1/app/threads/t-1") >= c.details; }));
    // The waits above prove that the requests came; draining and then comparing exactly proves
    // that there was no extra one, and none at all when no thread is open.
    test::drainEvents();
    EXPECT_EQ(requestsTo("/api/v1/app/threads/t-1"), c.details);
    // Closes the page and clears the log inside the loop, because the next case again expects
    // exactly one request for the assignees and one for the counts.
    screen.reset();
    test::drainEvents();
    rig.service.clearRequests();
  }
}

TEST_F(InboxScreenTest, WithoutTheRightToReadThePageAsksNothing) {
  answerAccess({"orders.read"});
  // Someone must be listening for the invalidated access to be fetched anew; the wait below
  // depends on it.
  const Subscription access =
      rig.container->listen(accessProvider, [](const AsyncValue<std::optional<ShopAccess>>&) {});
  rig.container->invalidate(accessProvider);
  // During a reload valueOrPrevious can still give the old rights, so the loading check comes
  // first. The wait ends only when the new answer, without messenger.read, is in place.
  ASSERT_TRUE(spinUntil([&] {
    const AsyncValue<std::optional<ShopAccess>>& now = rig.container->read(accessProvider);
    return !now.isLoading() && now.hasValue() && now.valueOrPrevious()->has_value() &&
           !(*now.valueOrPrevious())->can(QStringLiteral("messenger.read"));
  }));
  rig.service.clearRequests();
  InboxScreen screen(
      *rig.container, std::nullopt, [](const QString&) {}, &host);
  screen.show();
  ASSERT_TRUE(spinUntil([&] { return screen.showsForbidden(); }));
  // A count of zero means something only after pending work has had its chance to send a request.
  test::drainEvents();
  EXPECT_EQ(requestsTo(kInboxThreadsAt) + requestsTo(kInboxCountsAt) + requestsTo(kInboxAssigneesAt), 0u);
}

// The shape of a saved reply, used for list rows, for the answer to a new reply and as input to
// SavedReplyDto::fromJson.
Json reply(const std::string& id, const std::string& title, const std::string& body) {
  return Json{{"id", id}, {"title", title}, {"body", body}, {"updatedAt", "2026-12-01T10:00:00Z"}};
}

// Adds two stored replies to the signed-in session. The tests drive the dialog through its own
// buttons and read back what reached the service.
class SavedRepliesDialogTest : public InboxScreenTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function, so the lines below still
    // run; GoogleTest then skips the test body.
    InboxScreenTest::SetUp();
    rig.service.on("GET", kInboxRepliesAt,
                   FakeAnswer::json(Json{{"data", Json::array({reply("r-1", "Delivery", "Two to three days in Dhaka."),
                                                               reply("r-2", "bKash", "Send to 01700-000000.")})},
                                         {"limit", 50}}));
  }
  // Waits for exactly the two replies from SetUp. A test with another list has to build the dialog
  // itself.
  std::unique_ptr<SavedRepliesDialog> dialog(bool canEdit) {
    auto d = std::make_unique<SavedRepliesDialog>(*rig.container, canEdit, &host);
    d->show();
    EXPECT_TRUE(spinUntil([&] { return d->rows()->count() == 2; }));
    return d;
  }
  // Every request so far that is not a GET, in the order sent. Nothing is cleared after sign-in,
  // so the indexes used below count on the sign-in sending no writes.
  std::vector<FakeRequest> writes() {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.method != "GET") out.push_back(r);
    }
    return out;
  }
  // Finds the button by object name, hidden ones included, which the read-only test needs. An
  // unknown name gives null and the callers use the result at once, so the names must match those
  // set in the row.
  QToolButton* rowButton(SavedRepliesDialog& d, int row, const char* name) {
    return d.rows()->rowAt(row)->findChild<QToolButton*>(QString::fromLatin1(name));
  }
};

TEST_F(SavedRepliesDialogTest, TheEditorKeepsTheStoredTitleRefusesPastTheLimitsAndSavesOnlyBothTexts) {
  auto d = dialog(true);
  rowButton(*d, 0, "savedReplyEdit")->click();
  ASSERT_TRUE(d->editing());
  EXPECT_EQ(d->header()->titleLine()->text(), "Delivery");
  d->titleRow()->input()->setText(QStringLiteral("Delivery time"));
  EXPECT_EQ(d->header()->titleLine()->text(), "Delivery") << "the title followed the typing";

  // Texts of only spaces or line breaks count as blank, and either blank field is enough to
  // disable saving.
  const struct {
    const char* name;
    QString title;
    QString body;
    bool enabled;
  } cases[] = {
      {"both", "Delivery", "Soon", true},
      {"blank title", "   ", "Soon", false},
      {"blank body", "Delivery", " \n ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->titleRow()->input()->setText(c.title);
    d->bodyInput()->setPlainText(c.body);
    EXPECT_EQ(d->tail()->actionButton()->isEnabled(), c.enabled);
  }
  // Ten characters past the limit of 80, then a hundred past 2000. QPlainTextEdit has no length
  // limit of its own, so the dialog has to cut the body, and the counter shows the length after
  // the cut.
  d->titleRow()->input()->setText(QString(90, QLatin1Char('t')));
  EXPECT_EQ(d->titleRow()->input()->text().size(), 80);
  d->bodyInput()->setPlainText(QString(2100, QLatin1Char('b')));
  EXPECT_EQ(d->bodyInput()->toPlainText().size(), 2000);
  EXPECT_EQ(d->bodyCounter()->text(), "2000/2000");

  // Back, then a new reply: the fields start empty.
  d->tail()->cancelButton()->click();
  EXPECT_FALSE(d->editing());
  d->addButton()->click();
  EXPECT_EQ(d->header()->titleLine()->text(), "Add a saved reply");
  EXPECT_TRUE(d->titleRow()->input()->text().isEmpty());
  EXPECT_TRUE(d->bodyInput()->toPlainText().isEmpty());
  EXPECT_TRUE(writes().empty());
}

TEST_F(SavedRepliesDialogTest, SaveSendsBothTrimmedTextsAlsoUnchangedAndAFailureKeepsTheEditor) {
  // An edit posts to the reply's own path. The first save is refused and the second succeeds with
  // an empty body, so success here doesn't depend on getting the reply back.
  rig.service.onSequence("POST", std::string(kInboxRepliesAt) + "/r-1",
                         {FakeAnswer::json(Json{{"message", "no"}, {"code", "VALIDATION"}}, 400), FakeAnswer::empty()});
  rig.service.on("POST", kInboxRepliesAt, FakeAnswer::json(reply("r-3", "Sizes", "S M L")));
  auto d = dialog(true);
  rowButton(*d, 0, "savedReplyEdit")->click();
  d->tail()->actionButton()->click();
  // The request is logged before its answer has been handled, so the wait also needs the tail to
  // be idle again.
  ASSERT_TRUE(spinUntil([&] { return writes().size() == 1 && !d->tail()->busy(); }));
  EXPECT_TRUE(d->editing()) << "a failed save left the editor";
  EXPECT_EQ(d->titleRow()->input()->text(), "Delivery");
  d->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !d->editing(); }));
  ASSERT_EQ(writes().size(), 2u);
  // Nothing was typed, and still both fields are sent.
  EXPECT_EQ(Json::parse(writes()[1].body), (Json{{"title", "Delivery"}, {"body", "Two to three days in Dhaka."}}));

  d->addButton()->click();
  d->titleRow()->input()->setText(QStringLiteral("  Sizes "));
  d->bodyInput()->setPlainText(QStringLiteral("\nS M L  "));
  d->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !d->editing(); }));
  ASSERT_EQ(writes().size(), 3u);
  EXPECT_EQ(writes()[2].path, kInboxRepliesAt);
  EXPECT_EQ(Json::parse(writes()[2].body), (Json{{"title", "Sizes"}, {"body", "S M L"}}));
  EXPECT_TRUE(writes()[2].header("idempotency-key").has_value());
  // Counts by path, whatever the method: the first load, the fetch after the edit, the POST of the
  // new reply and the fetch after it make 4. The two edit POSTs go to another path and don't
  // count.
  ASSERT_TRUE(spinUntil([&] { return requestsTo(kInboxRepliesAt) >= 4; })) << "the list was not fetched again";
}

// A new reply, one write per opening of the editor: a lost answer (a 503, then a 2xx that is not
// a reply) keeps the editor frozen and sends the same bytes under the same key; Back then asks
// before closing; a refusal frees it and an edit goes under a new key; a reused key reads as done.
TEST_F(SavedRepliesDialogTest, ANewReplyGoesOnceThroughLostAnswersAndARefusalTakesANewKey) {
  const auto posts = [&] {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == "POST" && r.path == kInboxRepliesAt) out.push_back(r);
    return out;
  };
  // Looks at the method, unlike requestsTo, because the list and a new reply share one path.
  const auto gets = [&] {
    size_t n = 0;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == "GET" && r.path == kInboxRepliesAt) ++n;
    return n;
  };
  // Presses save and waits until the editor has closed or the answer is in. It relies on busy()
  // being set by the time click() returns, or the wait would end at once. The callers check the
  // outcome.
  const auto press = [](SavedRepliesDialog& d) {
    d.tail()->actionButton()->click();
    spinUntil([&] { return !d.editing() || !d.tail()->busy(); });
  };
  const auto type = [](SavedRepliesDialog& d, const char* title, const char* body) {
    d.titleRow()->input()->setText(QString::fromUtf8(title));
    d.bodyInput()->setPlainText(QString::fromUtf8(body));
  };
  {
    SCOPED_TRACE("lost twice, then answered");
    // Plays a service that remembers keys. It sees the second and third POST, both with the same
    // key, and must end with one commit.
    test::FakeIdempotentWrites stored(
        [](const test::FakeIdempotentWrites::Commit&, size_t) { return reply("r-3", "Sizes", "S M L"); });
    // Shared, so that copies of the handler held by the service count on the same number.
    auto seen = std::make_shared<std::atomic<int>>(0);
    rig.service.on("POST", kInboxRepliesAt, [inner = stored.handler(), seen](const FakeRequest& request) {
      const int n = ++*seen;
      if (n == 1) return FakeAnswer::json(Json{{"message", "busy"}}, 503);
      // The second request is stored before its answer is replaced by one that is not a reply.
      // That is the case where the write happened and the dialog can't know it, so only a repeat
      // under the same key avoids a second reply.
      FakeAnswer answer = inner(request);
      return n == 2 ? FakeAnswer::json(Json{{"status", "ok"}}) : answer;
    });
    auto d = dialog(true);
    d->addButton()->click();
    type(*d, "Sizes", "S M L");
    for (const char* lost : {"503", "not a reply"}) {
      SCOPED_TRACE(lost);
      press(*d);
      ASSERT_TRUE(d->editing());
      EXPECT_TRUE(d->frozen());
      EXPECT_FALSE(d->tail()->problemText().isEmpty());
      EXPECT_EQ(d->tail()->actionButton()->label(), QStringLiteral("Try again"));
      EXPECT_TRUE(d->titleRow()->input()->isReadOnly());
      EXPECT_TRUE(d->bodyInput()->isReadOnly());
    }
    // Back while the outcome is unknown asks before anything is dropped; staying keeps it.
    d->tail()->cancelButton()->click();
    ASSERT_TRUE(d->asking());
    // The dialog doesn't hand out its question, so the test looks for it among the top-level
    // windows. The visibility check passes over one that is hidden.
    ConfirmDialog* question = nullptr;
    ASSERT_TRUE(spinUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* q = qobject_cast<ConfirmDialog*>(w); q && q->isVisible()) question = q;
      return question != nullptr;
    }));
    // Rejecting the question means staying, so the editor is still open with its texts and key for
    // the third press.
    question->reject();
    ASSERT_TRUE(spinUntil([&] { return !d->asking(); }));
    EXPECT_TRUE(d->editing());
    press(*d);
    ASSERT_FALSE(d->editing());
    const std::vector<FakeRequest> sent = posts();
    ASSERT_EQ(sent.size(), 3u);
    for (const FakeRequest& r : sent) {
      EXPECT_EQ(r.body, sent[0].body);
      EXPECT_EQ(r.header("idempotency-key"), sent[0].header("idempotency-key"));
    }
    EXPECT_EQ(stored.commits().size(), 1u);
  }
  {
    SCOPED_TRACE("a refusal, then an edit; then a reused key");
    // Replaces the handler of the first block. Both refusals are 422, and the code is what tells
    // them apart: the plain one keeps the editor open with the service's message, while the reused
    // key closes it.
    rig.service.onSequence(
        "POST", kInboxRepliesAt,
        {FakeAnswer::json(Json{{"message", "A reply has this title"}}, 422),
         FakeAnswer::json(reply("r-4", "Sizes S", "S M L")),
         FakeAnswer::json(
             Json{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"message", "This key was used for another request."}}, 422)});
    auto d = dialog(true);
    // The three POSTs of the first block are still in the log, so the indexes start from here: 3
    // is the refused one, 4 the edited one and 5 the reused key.
    const size_t before = posts().size();
    d->addButton()->click();
    type(*d, "Sizes", "S M L");
    press(*d);
    ASSERT_TRUE(d->editing());
    EXPECT_FALSE(d->frozen());
    EXPECT_EQ(d->tail()->problemText(), QStringLiteral("A reply has this title"));
    EXPECT_FALSE(d->titleRow()->input()->isReadOnly());
    d->titleRow()->input()->setText(QStringLiteral("Sizes S"));
    press(*d);
    ASSERT_FALSE(d->editing());
    d->addButton()->click();
    type(*d, "Colours", "Red, blue");
    // Taken just before the press, so that the check below sees a list request made after it.
    const size_t listed = gets();
    press(*d);
    EXPECT_FALSE(d->editing()) << "a reused key reads as done";
    EXPECT_TRUE(spinUntil([&] { return gets() > listed; })) << "the list was not read again";
    const std::vector<FakeRequest> sent = posts();
    ASSERT_EQ(sent.size(), before + 3);
    EXPECT_NE(sent[before + 1].header("idempotency-key"), sent[before].header("idempotency-key"));
    EXPECT_EQ(Json::parse(sent[before + 1].body)["title"], "Sizes S");
    EXPECT_NE(sent[before + 2].header("idempotency-key"), sent[before + 1].header("idempotency-key"))
        << "a new opening of the editor is a new key";
  }
}

TEST_F(SavedRepliesDialogTest, WithoutTheRightToReplyTheListIsReadOnly) {
  auto d = dialog(false);
  EXPECT_FALSE(d->addButton()->isVisible());
  EXPECT_FALSE(rowButton(*d, 0, "savedReplyEdit")->isVisible());
  EXPECT_FALSE(rowButton(*d, 0, "savedReplyDelete")->isVisible());
  // Calls the editor directly, past the hidden buttons: the dialog itself must refuse to open it
  // without the right.
  d->openEditor(std::nullopt);
  EXPECT_FALSE(d->editing());
}

TEST_F(SavedRepliesDialogTest, AnEmptyListShowsItsPlaceholderAndStillOffersToAdd) {
  // Replaces the two replies from SetUp before the dialog asks for them.
  rig.service.on("GET", kInboxRepliesAt, FakeAnswer::json(Json{{"data", Json::array()}, {"limit", 50}}));
  SavedRepliesDialog d(*rig.container, true, &host);
  d.show();
  ASSERT_TRUE(spinUntil([&] { return d.states()->state() == PageState::empty; }));
  EXPECT_EQ(d.empty()->title(), "No saved replies yet");
  EXPECT_TRUE(d.addButton()->isVisible());
}

TEST_F(InboxScreenTest, Screenshots) {
  rig.service.on(
      "GET", kInboxRepliesAt,
      FakeAnswer::json(Json{
          {"data", Json::array({reply("r-1", "Delivery",
                                      "Two to three days in Dhaka, four to six elsewhere. We call before we come."),
                                reply("r-2", "bKash", "Send to 01700-000000 and reply with the last four digits.")})},
          {"limit", 50}}));
  // The body runs once for each look, and the tag keeps the file names of the looks apart. An
  // ASSERT inside leaves only this lambda, not the whole test.
  test::inEachLook(QSize(1200, 760), [&](QWidget& window, const QString& tag) {
    for (const bool withThread : {false, true}) {
      auto* screen = new InboxScreen(
          *rig.container, withThread ? std::optional<QString>(QStringLiteral("t-1")) : std::nullopt,
          [](const QString&) {}, &window);
      screen->resize(window.size());
      screen->show();
      // Both the rows and the waiting badge must be there, as they come from separate requests and
      // the picture should show neither still loading.
      ASSERT_TRUE(spinUntil(
          [&] { return screen->list()->model()->rowCount() == 6 && screen->list()->waiting()->isVisible(); }));
      test::saveScreenshot(*screen, QStringLiteral("inbox_%1_%2").arg(withThread ? u"thread" : u"list", tag));
      // Deleted by hand so that the next page or dialog has the window to itself. If an ASSERT
      // returns earlier, the window as parent still deletes it.
      delete screen;
    }
    auto* d = new SavedRepliesDialog(*rig.container, true, &window);
    d->show();
    ASSERT_TRUE(spinUntil([&] { return d->rows()->count() == 2; }));
    test::saveScreenshot(*d, QStringLiteral("saved_replies_list_%1").arg(tag));
    d->openEditor(api::SavedReplyDto::fromJson(reply("r-1", "Delivery", "Two to three days in Dhaka.")));
    test::saveScreenshot(*d, QStringLiteral("saved_replies_editor_%1").arg(tag));
    delete d;
  });
}

}  // namespace
}  // namespace ivrelt
