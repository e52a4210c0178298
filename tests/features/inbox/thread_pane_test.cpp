// The open conversation against the fake service: what a reply sends and what it refreshes, the
// key a retried reply keeps, the photo's upload, the side panel's writes, the customer picker's
// answers out of order; and the pane offscreen: its width rule, the composer's keys, screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/router/location.h"
#include "core/access/shop_access.h"
#include "core/media/media_uploader_provider.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/ui/notice_strip.h"
#include "core/ui/screen_timer.h"
#include "features/inbox/model/conversation.h"
#include "features/inbox/model/customer_picker.h"
#include "features/inbox/model/thread_side.h"
#include "features/inbox/model/threads_state.h"
#include "features/inbox/ui/message_list.h"
#include "features/inbox/ui/thread_pane.h"
#include "features/inbox/ui/thread_side_panel.h"
#include "features/sell/fake_clock.h"
#include "session_rig.h"
#include "support/recording_feedback.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Tests the open conversation at two levels. ConversationServiceTest runs the reply commands, side
// panel commands and customer search without widgets; ThreadPaneTest builds on that fixture, adds
// a host window and works the same commands through a real ThreadPane with keys and clicks. Both
// read the outcome from the fake service's log, the threads tick and the recorded feedback. Where
// an answer changes within a test, the service gets the new one first and the provider is
// invalidated after it, since the container otherwise keeps what it has.
constexpr char kDetailAt[] = "/api/v1/app/threads/t-1";
constexpr char kCountsAt[] = "/api/v1/app/threads/counts";
constexpr char kReplyAt[] = "/api/v1/app/threads/t-1/reply";

// Extra keys are laid over the top level only and replace a value whole. To change just the
// customer's name, a caller must pass the complete conversation object; a partial one would lose
// the id, mode and unread count.
Json conversationThread(Json extra = Json::object()) {
  Json thread{{"id", "t-1"},
              {"channel", "MESSENGER"},
              {"status", "OPEN"},
              {"lastMessageAt", "2026-12-17T08:30:00Z"},
              {"tags", Json::array({"vip"})},
              {"conversation", Json{{"id", "c-1"}, {"mode", "HUMAN"}, {"unreadCount", 0}, {"name", "Rahim Uddin"}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) thread[it.key()] = it.value();
  return thread;
}

// The two flags together choose the reply window: true and false is open, false and true is the
// human tag only, false and false is closed. The messages are not part of this answer and come
// from their own path.
Json conversationDetail(bool canReply, bool canReplyWithTag, Json thread = conversationThread()) {
  return Json{
      {"thread", thread}, {"notes", Json::array()}, {"canReply", canReply}, {"canReplyWithTag", canReplyWithTag}};
}

// Signs in over a fake clock and builds the commands by hand from real parts of the container,
// with the feedback and the message refresh replaced by recorders. The builder methods return
// fresh commands for thread t-1, which share the fixture's tick, invalidator and feedback, so what
// one command does is visible to the whole test.
class ConversationServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
    rig.service.on("GET", kCountsAt,
                   FakeAnswer::json(Json{{"mine", 1}, {"unassigned", 0}, {"open", 1}, {"snoozed", 0}, {"waiting", 0}}));
    rig.service.on("GET", kDetailAt, FakeAnswer::json(conversationDetail(true, false)));
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json({{"tenantId", "s-1"},
                                     {"role", "STAFF"},
                                     {"posOnly", false},
                                     {"permissions", {"messenger.read", "messenger.reply"}}}));
    // The container gets the fake clock as its screen scheduler, so a pause that runs on it ends
    // only when a test advances the clock, never by real time passing.
    rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
    // Bound to the rig's container, so it can only be made once the sign-in above has set that
    // container up.
    invalidator = std::make_shared<ContainerInvalidator>(*rig.container);
    new PosStringsScope(&english, PosStrings(QStringLiteral("en")));
  }
  // Counts by method as well as path, because a path may be both read and written. Each comparison
  // adds 0 or 1.
  size_t requestsTo(const std::string& method, const std::string& path) {
    size_t n = 0;
    for (const FakeRequest& r : rig.service.requests()) n += r.method == method && r.path == path;
    return n;
  }
  // Copies in the order of arrival, so index 0 is the first such request and back() the latest.
  // Later requests do not change a list already taken.
  std::vector<FakeRequest> sent(const std::string& method, const std::string& path) {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  std::unique_ptr<ReplyCommands> replies(PhotoPick pick = {}) {
    // The command works through these hooks alone: refreshMessages only counts here, and pick
    // stays empty for the tests that send text. The invalidator is passed by reference, so the
    // fixture's must outlive the commands.
    ReplyDeps deps{.client = rig.container->read(apiProvider),
                   .invalidator = *invalidator,
                   .feedback = feedback,
                   .tick = rig.container->notifier(threadsTickProvider),
                   .refreshMessages = [this] { ++refreshes; },
                   .pick = std::move(pick),
                   .upload = [this](PickedPhoto photo) -> QCoro::Task<api::MediaDto> {
                     // This is a coroutine, and its captured this lives in the lambda rather than
                     // in the coroutine's frame, so the commands that took the lambda must stay
                     // alive until the upload is over. The photo is a by-value parameter and is
                     // kept in the frame.
                     auto item = std::make_shared<media::PendingUpload>(media::PickedFile{photo.path, photo.name});
                     // Held as a shared pointer across the co_await, so the uploader stays alive
                     // until the upload has ended even if the container lets go of it.
                     const std::shared_ptr<media::MediaUploader> uploader =
                         rig.container->read(media::mediaUploaderProvider);
                     api::MediaDto media = co_await uploader->upload(item, QStringLiteral("messenger"));
                     co_return media;
                   }};
    return std::make_unique<ReplyCommands>(std::move(deps), QStringLiteral("t-1"), &english);
  }
  // Unlike the reply commands, these share ownership of the invalidator.
  std::unique_ptr<ThreadSideCommands> side() {
    SideDeps deps{.client = rig.container->read(apiProvider),
                  .invalidator = invalidator,
                  .feedback = feedback,
                  .tick = rig.container->notifier(threadsTickProvider)};
    return std::make_unique<ThreadSideCommands>(std::move(deps), QStringLiteral("t-1"), &english);
  }
  // The detail and the counters watched and loaded, the log cleared.
  std::pair<Subscription, Subscription> watchDetailAndCounts() {
    // Both have to be watched for a stale mark to cause a new fetch, so the caller must keep the
    // returned pair for as long as it wants to see one. Dropping it at once would make the later
    // request counts stay at zero.
    Subscription detail = rig.container->listen(threadDetailProvider(QStringLiteral("t-1")),
                                                [](const AsyncValue<api::ThreadDetailDto>&) {});
    Subscription counts = rig.container->listen(threadCountsProvider, [](const AsyncValue<api::ThreadCountsDto>&) {});
    EXPECT_TRUE(spinUntil([&] { return requestsTo("GET", kDetailAt) == 1 && requestsTo("GET", kCountsAt) == 1; }));
    // A request is logged before its answer has been taken in, so the values are awaited
    // separately. Only then is the log cleared, which makes a later count of one mean a refetch.
    EXPECT_TRUE(spinUntil([&] {
      return rig.container->read(threadDetailProvider(QStringLiteral("t-1"))).hasValue() &&
             rig.container->read(threadCountsProvider).hasValue();
    }));
    rig.service.clearRequests();
    return {std::move(detail), std::move(counts)};
  }

  // The members go in reverse order, so the invalidator, which refers to the rig's container, is
  // gone before the rig is. Commands are locals of a test and go earlier still, before the
  // feedback they write to.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  test::SessionRig rig;
  // The commands' parent, in English.
  QObject english;
  std::shared_ptr<ContainerInvalidator> invalidator;
  test::RecordingFeedback feedback;
  // How often a command asked for the messages to be loaded again.
  int refreshes = 0;
};

TEST_F(ConversationServiceTest, ASentReplyRefreshesOnceBumpsTheTickOnceAndMarksTheThreadAndCountersStale) {
  rig.service.on("POST", kReplyAt, FakeAnswer::json(Json{{"messageId", "m-9"}}));
  // Kept to the end of the test: these listeners are what turn the stale marks into the two
  // requests awaited below.
  const auto watched = watchDetailAndCounts();
  auto commands = replies();
  const int tick = rig.container->read(threadsTickProvider);
  // Whitespace alone counts as nothing to send: the command reports false and no request leaves.
  EXPECT_FALSE(test::run(commands->sendText(QStringLiteral("   \n "), ReplyWindow::open))) << "blank sent";
  EXPECT_EQ(requestsTo("POST", kReplyAt), 0u);
  EXPECT_TRUE(test::run(commands->sendText(QStringLiteral("  Hello there \n"), ReplyWindow::open)));
  ASSERT_EQ(requestsTo("POST", kReplyAt), 1u);
  // The whole body is compared, so this shows the trimmed text and also that no media or tag key
  // goes along with a plain reply in an open window.
  EXPECT_EQ(Json::parse(sent("POST", kReplyAt)[0].body), (Json{{"text", "Hello there"}}));
  EXPECT_TRUE(sent("POST", kReplyAt)[0].header("idempotency-key").has_value());
  EXPECT_EQ(refreshes, 1);
  // Exactly one step: the blank attempt must not have moved the tick either.
  EXPECT_EQ(rig.container->read(threadsTickProvider), tick + 1);
  EXPECT_TRUE(spinUntil([&] { return requestsTo("GET", kDetailAt) == 1 && requestsTo("GET", kCountsAt) == 1; }));
  EXPECT_FALSE(commands->sending());
  EXPECT_TRUE(feedback.problems.empty());
}

// A lost answer keeps the key for the same text; an edit, a success or a refusal take a new one.
TEST_F(ConversationServiceTest, ARetriedReplyKeepsItsKeyUntilItIsKnownOrEdited) {
  // One answer for each step in the table, in the same order, so adding a step means adding an
  // answer. The empty objects are successes without a message id.
  rig.service.onSequence(
      "POST", kReplyAt,
      {FakeAnswer::json(Json{{"message", "down"}}, 503), FakeAnswer::json(Json::object()),
       FakeAnswer::json(Json{{"message", "down"}}, 503), FakeAnswer::json(Json::object()),
       FakeAnswer::json(Json{{"message", "bad"}, {"code", "VALIDATION"}}, 400), FakeAnswer::json(Json::object())});
  auto commands = replies();
  // The key is compared with that of the step before. "Hi" fails with 503 and is repeated, so the
  // key stays. "Hello" follows a success and gets a new one, and so does its edited version. "Bye"
  // is refused with a 400, which is a definite answer, so even the same text starts again with a
  // new key.
  const struct {
    const char* name;
    const char* text;
    bool ok;
    bool sameKeyAsBefore;
  } steps[] = {
      {"first try lost", "Hi", false, false},     {"retry of the same text", "Hi", true, true},
      {"next reply lost", "Hello", false, false}, {"retried after an edit", "Hello, Rahim", true, false},
      {"refused", "Bye", false, false},           {"the same text after a refusal", "Bye", true, false},
  };
  std::optional<std::string> previous;
  size_t n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(test::run(commands->sendText(QString::fromUtf8(s.text), ReplyWindow::open)), s.ok);
    const std::vector<FakeRequest> posts = sent("POST", kReplyAt);
    // Each step must add exactly one POST; a second attempt made inside the client would break the
    // count here.
    ASSERT_EQ(posts.size(), ++n);
    EXPECT_EQ(Json::parse(posts.back().body)["text"], s.text);
    const std::optional<std::string> key = posts.back().header("idempotency-key");
    ASSERT_TRUE(key);
    // The first step has nothing to be compared with, so its flag in the table is not looked at.
    if (previous) EXPECT_EQ(*key == *previous, s.sameKeyAsBefore);
    previous = key;
  }
  // Three steps fail (503, 503, 400) and three succeed; each failure is reported once and each
  // success refreshes once.
  EXPECT_EQ(feedback.problems.size(), 3u);
  EXPECT_EQ(refreshes, 3);
}

TEST_F(ConversationServiceTest, APhotoReplyUploadsIntoTheMessengerFolderThenRepliesWithItsMediaUnderTheTag) {
  // The upload address and the media's own address must point back at the fake service, or the PUT
  // would leave the test.
  const std::string base = rig.service.baseUrl().toStdString();
  rig.service.on("POST", "/api/v1/app/media/presign",
                 FakeAnswer::json({{"id", "m-new"},
                                   {"uploadUrl", base + "/put/m-new"},
                                   {"requiredHeaders", Json::object()},
                                   {"key", "messenger/photo.jpg"},
                                   {"expiresIn", 900}}));
  rig.service.on("PUT", "/put/m-new", FakeAnswer::empty(200));
  rig.service.on("POST", "/api/v1/app/media/m-new/confirm",
                 FakeAnswer::json({{"id", "m-new"},
                                   {"key", "messenger/photo.jpg"},
                                   {"mimeType", "image/jpeg"},
                                   {"size", 100},
                                   {"status", "READY"},
                                   {"createdAt", "2026-12-17T00:00:00.000Z"},
                                   {"url", base + "/put/m-new"}}));
  // Only the reply fails at first; the upload before it succeeds. The second try therefore has a
  // finished upload to build on.
  rig.service.onSequence("POST", kReplyAt,
                         {FakeAnswer::json(Json{{"message", "down"}}, 503), FakeAnswer::json(Json::object())});
  // The upload works from a file path, so a real image is written; the folder and the image are
  // removed when the test ends.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.png"));
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(path));
  int picks = 0;
  // Answers with the same path and name each time it is asked, which is how the second try can be
  // recognised as the same photo.
  auto commands = replies([&]() -> QCoro::Task<std::optional<PickedPhoto>> {
    ++picks;
    co_return PickedPhoto{path, QStringLiteral("photo.png")};
  });

  EXPECT_FALSE(test::run(commands->sendPhoto(ReplyWindow::humanTag)));
  ASSERT_EQ(requestsTo("POST", "/api/v1/app/media/presign"), 1u);
  EXPECT_EQ(Json::parse(sent("POST", "/api/v1/app/media/presign")[0].body).value("folder", ""), "messenger");
  // Upload first, then the reply with its media.
  const std::vector<FakeRequest> all = rig.service.requests();
  // Finds both positions in one copy of the log, as the requests go to different paths and only
  // their place in the full list tells the order.
  size_t confirmAt = 0, replyAt = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].path == "/api/v1/app/media/m-new/confirm") confirmAt = i;
    if (all[i].path == kReplyAt) replyAt = i;
  }
  EXPECT_LT(confirmAt, replyAt);
  // The human tag window adds humanAgentTag to the body; a reply in the open window goes without
  // it, as the text test shows.
  EXPECT_EQ(Json::parse(sent("POST", kReplyAt)[0].body), (Json{{"mediaId", "m-new"}, {"humanAgentTag", true}}));

  // The same photo again after the lost answer: not uploaded again, the same bytes under the same key.
  EXPECT_TRUE(test::run(commands->sendPhoto(ReplyWindow::humanTag)));
  // The photo was asked for both times, yet there is still only one presign request: the earlier
  // upload was reused.
  EXPECT_EQ(picks, 2);
  EXPECT_EQ(requestsTo("POST", "/api/v1/app/media/presign"), 1u);
  const std::vector<FakeRequest> posts = sent("POST", kReplyAt);
  ASSERT_EQ(posts.size(), 2u);
  // Compared as raw bytes and not as parsed JSON, so a retry under the same key repeats exactly
  // what was sent first.
  EXPECT_EQ(posts[1].body, posts[0].body);
  EXPECT_EQ(posts[1].header("idempotency-key"), posts[0].header("idempotency-key"));
  // Only the second try succeeded, so there is only one refresh.
  EXPECT_EQ(refreshes, 1);
}

TEST_F(ConversationServiceTest, ThePanelsWritesSendWhatTheServiceExpects) {
  for (const char* path : {"/assign", "/status", "/customer", "/notes"}) {
    rig.service.on("POST", std::string(kDetailAt) + path, FakeAnswer::empty());
  }
  // Set after the loop so that it replaces the empty answer for notes: adding a note gets the
  // stored note back, while the other writes are content with an empty reply.
  rig.service.on("POST", std::string(kDetailAt) + "/notes",
                 FakeAnswer::json(Json{{"id", "n-1"}, {"body", "x"}, {"createdAt", "2026-12-17T09:00:00Z"}}));
  auto commands = side();
  const int tick = rig.container->read(threadsTickProvider);
  EXPECT_TRUE(test::run(commands->assign(std::nullopt)));
  EXPECT_TRUE(test::run(commands->assign(QStringLiteral("u-2"))));
  EXPECT_TRUE(test::run(commands->setStatus(api::SetThreadStatusDtoStatus::closed)));
  EXPECT_FALSE(test::run(commands->addNote(QStringLiteral("  \n "))));
  EXPECT_TRUE(test::run(commands->addNote(QStringLiteral("  Call after five \n"))));
  // The answers to the next two confirm questions, in order: the first unlink is declined and
  // sends nothing, the second is confirmed.
  feedback.answers = {false, true};
  EXPECT_FALSE(test::run(commands->unlink())) << "a cancelled question sends nothing";
  EXPECT_TRUE(test::run(commands->unlink()));
  // Has neither a first nor a last name, so the toast must fall back to the plain word "Customer".
  api::CustomerDto nameless = api::CustomerDto::fromJson(Json{{"id", "cu-3"},
                                                              {"status", "ACTIVE"},
                                                              {"ordersCount", 0},
                                                              {"totalSpent", "0"},
                                                              {"guest", true},
                                                              {"createdAt", "2026-01-01T00:00:00Z"}});
  EXPECT_TRUE(test::run(commands->link(nameless)));

  const std::vector<FakeRequest> assigns = sent("POST", std::string(kDetailAt) + "/assign");
  ASSERT_EQ(assigns.size(), 2u);
  // Taking the assignee away has to send an explicit null; a body without the key would not match
  // this text. Unlinking the customer works the same way below.
  EXPECT_EQ(assigns[0].body, R"({"userId":null})");
  EXPECT_EQ(Json::parse(assigns[1].body), (Json{{"userId", "u-2"}}));
  EXPECT_EQ(Json::parse(sent("POST", std::string(kDetailAt) + "/status")[0].body), (Json{{"status", "CLOSED"}}));
  const std::vector<FakeRequest> notes = sent("POST", std::string(kDetailAt) + "/notes");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(Json::parse(notes[0].body), (Json{{"body", "Call after five"}}));
  const std::vector<FakeRequest> links = sent("POST", std::string(kDetailAt) + "/customer");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].body, R"({"customerId":null})");
  EXPECT_EQ(Json::parse(links[1].body), (Json{{"customerId", "cu-3"}}));
  // Six writes went through: two assignments, the status, the note, the unlink and the link. The
  // blank note and the declined unlink must not move the tick.
  EXPECT_EQ(rig.container->read(threadsTickProvider), tick + 6);

  // Four toasts for six writes: the note and the unlink succeed without one.
  std::vector<QString> toasts;
  for (const auto& t : feedback.toasts) toasts.push_back(t.message);
  EXPECT_EQ(toasts, (std::vector<QString>{"Unassigned", "Assigned", "Closed", "Linked to Customer"}));
}

TEST_F(ConversationServiceTest, AFailedTagWriteReportsItAndASnoozeSendsItsEnd) {
  // The first write is refused and the second answers with the list of tags. Both send the same
  // tags, so only the answer makes the difference.
  rig.service.onSequence(
      "PUT", std::string(kDetailAt) + "/tags",
      {FakeAnswer::json(Json{{"message", "no"}}, 400), FakeAnswer::json(Json::array({"vip", "eid"}))});
  rig.service.on("POST", std::string(kDetailAt) + "/status", FakeAnswer::empty());
  auto commands = side();
  EXPECT_FALSE(test::run(commands->setTags({"vip", "eid"})));
  EXPECT_EQ(feedback.problems.size(), 1u);
  EXPECT_TRUE(test::run(commands->setTags({"vip", "eid"})));
  // The full list is sent, including the tag the thread already had, and not just the added one.
  EXPECT_EQ(Json::parse(sent("PUT", std::string(kDetailAt) + "/tags")[1].body), (Json{{"tags", {"vip", "eid"}}}));

  EXPECT_TRUE(test::run(commands->snooze(inbox::SnoozePreset::oneHour)));
  // The first status request of this test, since tags go to a path of their own.
  const Json body = Json::parse(sent("POST", std::string(kDetailAt) + "/status")[0].body);
  EXPECT_EQ(body["status"], "SNOOZED");
  // The end is sent in UTC, marked by the Z. The time itself is not compared here.
  EXPECT_TRUE(QString::fromStdString(body["snoozedUntil"].get<std::string>()).endsWith(u'Z'));
  EXPECT_EQ(feedback.toasts.back().message, QStringLiteral("Snoozed"));
}

// The first search goes at once without a text; typing waits for the pause; an older search's
// answer, early or late, changes nothing.
TEST_F(ConversationServiceTest, ThePickerShowsOnlyTheNewestSearchsAnswer) {
  // Atomic because the handler below reads and sets them while it answers, at the same time as the
  // test is waiting on its own thread.
  std::atomic<bool> release{false};
  std::atomic<bool> oldAnswered{false};
  const auto customer = [](const std::string& id, const std::string& first) {
    return Json{{"id", id},          {"status", "ACTIVE"}, {"ordersCount", 1},
                {"totalSpent", "0"}, {"guest", false},     {"createdAt", "2026-01-01T00:00:00Z"},
                {"firstName", first}};
  };
  rig.service.on("GET", "/api/v1/app/customers", [&](const FakeRequest& req) {
    // The ampersand is part of the match: "q=ra&" fits only the finished text "ra", while
    // "q=rahim" begins the same way and must not be held back.
    if (req.query.find("q=ra&") != std::string::npos) {
      // The old search is held until the test releases it, but for ten seconds at most, so a test
      // that gives up early does not leave the service waiting forever.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!release && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      oldAnswered = true;
      return FakeAnswer::json(Json{{"data", Json::array({customer("cu-old", "Old")})}});
    }
    if (req.query.find("q=") == std::string::npos) {
      return FakeAnswer::json(Json{{"data", Json::array({customer("cu-1", "First")})}});
    }
    // True only when something other than the next parameter follows "rahim", which is the case
    // for "rahim u" however its space is encoded. Plain "rahim" falls through to the last answer.
    if (req.query.find("q=rahim") != std::string::npos && req.query.find("q=rahim&") == std::string::npos) {
      return FakeAnswer::json(Json{{"data", Json::array({customer("cu-new2", "Rahim U")})}});
    }
    return FakeAnswer::json(Json{{"data", Json::array({customer("cu-new", "Rahim")})}});
  });
  const auto searches = [&] { return sent("GET", "/api/v1/app/customers"); };
  ThreadCustomerSearch search(rig.container->read(apiProvider), rig.container->read(screenSchedulerProvider));
  // Reports loading even before start, so a picker that has just opened does not look like an
  // empty result.
  EXPECT_TRUE(search.loading());
  search.start();
  ASSERT_TRUE(spinUntil([&] { return search.results().has_value(); }));
  ASSERT_EQ(searches().size(), 1u);
  EXPECT_EQ(searches()[0].query, "page=1&limit=20&sortBy=lastOrderAt&sortOrder=desc");

  // Typing restarts the pause. After 200 ms "r" is still waiting, " ra " takes its place, and 300
  // ms later only that is sent, trimmed. If "r" had kept its own timer, there would be a third
  // request.
  search.typed(QStringLiteral("r"));
  clock->advance(std::chrono::milliseconds(200));
  search.typed(QStringLiteral(" ra "));
  clock->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(spinUntil([&] { return searches().size() == 2u; }));
  EXPECT_EQ(searches()[1].query, "q=ra&page=1&limit=20&sortBy=lastOrderAt&sortOrder=desc")
      << "one request, the later text";
  // Sent while the answer for "ra" is still held back, so two searches are open at once and the
  // newer one finishes first.
  search.typed(QStringLiteral("rahim"));
  clock->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(spinUntil([&] { return search.results() && search.results()->front().id == QStringLiteral("cu-new"); }));
  release = true;
  ASSERT_TRUE(spinUntil([&] { return oldAnswered.load(); }));
  // A search sent after the old answer went out: once its answer is in, so is the old one.
  search.typed(QStringLiteral("rahim u"));
  clock->advance(std::chrono::milliseconds(300));
  // Four requests in all: the one without a text, "ra", "rahim" and "rahim u".
  ASSERT_TRUE(spinUntil([&] { return searches().size() == 4u && !search.results()->empty(); }));
  ASSERT_TRUE(spinUntil([&] { return search.results()->front().id == QStringLiteral("cu-new2"); }));
  // A single row shows that the late answer was neither added to the list nor put in place of it.
  EXPECT_EQ(search.results()->size(), 1u) << "the older answer came last and changed the list";
  EXPECT_EQ(search.problem(), nullptr);
  search.stop();
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// Has no text of its own; text, sender and delivery marks come in through extra, whose keys also
// replace the ones set here. The number gives the id and, by i % 10, the hour.
Json paneMessage(int i, const char* origin, const char* direction, Json extra = Json::object()) {
  Json m{{"id", "m-" + std::to_string(i)}, {"origin", origin},
         {"direction", direction},         {"images", Json::array()},
         {"otherAttachment", false},       {"createdAt", "2026-12-17T0" + std::to_string(i % 10) + ":00:00Z"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
  return m;
}

// Newest first, one message from each origin, so the pane has a human, an automatic, a customer's
// and a system message to draw. There are four of them, the number open() waits for.
Json paneMessages() {
  return Json{
      {"data",
       Json::array(
           {paneMessage(9, "HUMAN", "OUTBOUND",
                        Json{{"text", "Yes, size M is in stock. Shall I hold one for you?"},
                             {"sentByUserId", "u-1"},
                             {"readAt", "2026-12-17T09:05:00Z"}}),
            paneMessage(8, "AI", "OUTBOUND",
                        Json{{"text", "Thanks for writing! A team member will answer soon."},
                             {"deliveredAt", "2026-12-17T08:01:00Z"}}),
            paneMessage(7, "CUSTOMER", "INBOUND",
                        Json{{"text", "Is the blue kurta in size M still there?"}, {"otherAttachment", true}}),
            paneMessage(6, "SYSTEM", "OUTBOUND",
                        Json{{"text", "Your order #1042 is on its way."}, {"messageTag", "POST_PURCHASE_UPDATE"}})})},
      {"hasMore", true}};
}

// Adds what a whole pane needs to the service fixture: wider rights, messages, assignees, tags,
// saved replies and a shown host window. open() gives a pane that is ready for input, and went
// records where the pane wanted to navigate. Tests delete their pane themselves.
class ThreadPaneTest : public ConversationServiceTest {
 protected:
  void SetUp() override {
    // Signs in with the base's narrower rights, so the wider ones set next need the invalidation
    // further down before the container reads them.
    ConversationServiceTest::SetUp();
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json({{"tenantId", "s-1"},
                                     {"role", "STAFF"},
                                     {"posOnly", false},
                                     {"permissions",
                                      {"messenger.read", "messenger.reply", "customers.read", "customers.update",
                                       "orders.read", "orders.create"}}}));
    rig.container->invalidate(accessProvider);
    rig.service.on("GET", std::string(kDetailAt) + "/messages", FakeAnswer::json(paneMessages()));
    rig.service.on("GET", "/api/v1/app/threads/assignees",
                   FakeAnswer::json(Json::array(
                       {Json{{"userId", "u-1"}, {"name", "Karim"}}, Json{{"userId", "u-2"}, {"name", "Nasrin"}}})));
    rig.service.on(
        "GET", "/api/v1/app/threads/tags",
        FakeAnswer::json(Json::array({Json{{"tag", "vip"}, {"count", 4}}, Json{{"tag", "wholesale"}, {"count", 2}},
                                      Json{{"tag", "eid"}, {"count", 1}}})));
    rig.service.on("GET", "/api/v1/app/threads/saved-replies",
                   FakeAnswer::json(Json{{"data", Json::array({Json{{"id", "r-1"},
                                                                    {"title", "Delivery"},
                                                                    {"body", "Two to three days in Dhaka."},
                                                                    {"updatedAt", "2026-12-01T10:00:00Z"}}})},
                                         {"limit", 50}}));
    new PosStringsScope(&host, PosStrings(QStringLiteral("en")));
    host.resize(1000, 720);
    // A child widget counts as visible only if its parents are shown too, so without this each
    // isVisible() check on a pane would be false.
    host.show();
  }
  // Ready means that the four messages are in and the composer shows. A closed reply window has no
  // composer, so a test for that case has to build its own pane instead of calling this.
  ThreadPane* open(int width = 1000) {
    auto* pane = new ThreadPane(
        *rig.container, QStringLiteral("t-1"), [this](const QString& to) { went.push_back(to); }, &host);
    pane->resize(width, 720);
    pane->show();
    EXPECT_TRUE(spinUntil([&] { return pane->chat()->history()->messages()->messageCount() == 4; }));
    EXPECT_TRUE(spinUntil([&] { return pane->chat()->composerRow()->isVisible(); }));
    return pane;
  }
  // A derived class's members go before those of its base, so the host and any pane still inside
  // it are destroyed while the rig's container is alive.
  QWidget host;
  std::vector<QString> went;
};

TEST_F(ThreadPaneTest, FromEightHundredTwentyPixelsTheSidePanelStandsBesideTheChat) {
  // One pixel below the limit: the panel is hidden and reached by a button, and opening it takes
  // the place of the chat.
  ThreadPane* pane = open(819);
  EXPECT_FALSE(pane->wide());
  EXPECT_TRUE(pane->chat()->detailsButton()->isVisible());
  EXPECT_FALSE(pane->side()->isVisible());
  pane->chat()->detailsButton()->click();
  EXPECT_TRUE(pane->side()->isVisible());
  EXPECT_FALSE(pane->chat()->isVisible());
  EXPECT_EQ(pane->backButton()->text(), QStringLiteral("←  Back to the chat"));
  pane->backButton()->click();
  EXPECT_TRUE(pane->chat()->isVisible());

  // The same pane is widened, not a new one made, so this also shows that the layout changes over
  // while the pane is open.
  pane->resize(820, 720);
  test::drainEvents();
  EXPECT_TRUE(pane->wide());
  EXPECT_FALSE(pane->chat()->detailsButton()->isVisible());
  EXPECT_TRUE(pane->side()->isVisible());
  EXPECT_TRUE(pane->chat()->isVisible());
  EXPECT_EQ(pane->side()->width(), kSidePanelWidth);
  delete pane;
}

TEST_F(ThreadPaneTest, EnterSendsShiftEnterBreaksTheLineAndOnlySpacesSendNothing) {
  rig.service.onSequence(
      "POST", kReplyAt,
      {FakeAnswer::json(Json{{"message", "down"}}, 503), FakeAnswer::json(Json{{"messageId", "m-10"}})});
  ThreadPane* pane = open();
  ComposerEdit* composer = pane->chat()->composer();
  composer->setFocus();
  QTest::keyClicks(composer, QStringLiteral("   "));
  QTest::keyClick(composer, Qt::Key_Return);
  test::drainEvents();
  EXPECT_EQ(requestsTo("POST", kReplyAt), 0u) << "spaces were sent";
  // The spaces are still in the editor after the refused send and would otherwise stand before the
  // next text.
  composer->clear();
  QTest::keyClicks(composer, QStringLiteral("Hello"));
  QTest::keyClick(composer, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(composer, QStringLiteral("there"));
  EXPECT_EQ(composer->toPlainText(), QStringLiteral("Hello\nthere"));
  EXPECT_EQ(requestsTo("POST", kReplyAt), 0u);

  QTest::keyClick(composer, Qt::Key_Return);
  // The request is in the log before its answer is handled, so the end of sending is awaited too.
  // Without it the text could be checked before the failure had any effect on it.
  ASSERT_TRUE(spinUntil([&] { return requestsTo("POST", kReplyAt) == 1 && !pane->chat()->commands()->sending(); }));
  EXPECT_EQ(composer->toPlainText(), QStringLiteral("Hello\nthere")) << "a failed reply lost the text";
  // The second try uses the button instead of Enter; both must send the text that is still in the
  // editor.
  pane->chat()->sendButton()->click();
  ASSERT_TRUE(spinUntil([&] { return requestsTo("POST", kReplyAt) == 2 && composer->toPlainText().isEmpty(); }));
  const std::vector<FakeRequest> posts = sent("POST", kReplyAt);
  EXPECT_EQ(Json::parse(posts[1].body), (Json{{"text", "Hello\nthere"}}));
  // The text was not touched between the tries and the first answer was a 503, so the key is kept,
  // as in the command test.
  EXPECT_EQ(posts[1].header("idempotency-key"), posts[0].header("idempotency-key"));
  delete pane;
}

TEST_F(ThreadPaneTest, TheReplyWindowDecidesStripsAndComposer) {
  // The tag-only case keeps the composer and adds a strip, while the closed case swaps the
  // composer for a strip. Both strips are never expected together.
  const struct {
    const char* name;
    bool canReply;
    bool withTag;
    bool closedStrip;
    bool tagStrip;
    bool composer;
  } cases[] = {{"open", true, false, false, false, true},
               {"tag only", false, true, false, true, true},
               {"closed", false, false, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.service.on("GET", kDetailAt, FakeAnswer::json(conversationDetail(c.canReply, c.withTag)));
    // Follows the new answer, so the fetch it causes sees this case's flags and not those of the
    // case before.
    rig.container->invalidate(threadDetailProvider(QStringLiteral("t-1")));
    auto* pane = new ThreadPane(
        *rig.container, QStringLiteral("t-1"), [](const QString&) {}, &host);
    pane->resize(1000, 720);
    pane->show();
    // The thread's earlier detail may still be held when the pane opens, so the window is awaited
    // before the strips are looked at. The expected value is worked out from the same JSON the
    // service sends.
    ASSERT_TRUE(spinUntil([&] {
      return pane->chat()->window() ==
             replyWindowOf(api::ThreadDetailDto::fromJson(conversationDetail(c.canReply, c.withTag)));
    }));
    ASSERT_TRUE(spinUntil([&] { return pane->chat()->composerRow()->isVisible() == c.composer; }));
    EXPECT_EQ(pane->chat()->closedStrip()->isVisible(), c.closedStrip);
    EXPECT_EQ(pane->chat()->tagStrip()->isVisible(), c.tagStrip);
    delete pane;
  }
}

// The menu lists the replies, a divider and the manage entry; without replies a disabled entry
// first. A chosen reply replaces the selection.
TEST_F(ThreadPaneTest, TheSavedRepliesMenuInsertsAtTheSelection) {
  ThreadPane* pane = open();
  ChatView* chat = pane->chat();
  // Without the replies loaded, the menu could open with the wrong first entry.
  ASSERT_TRUE(spinUntil([&] { return rig.container->read(savedRepliesProvider).hasValue(); }));
  // Writes a divider as "|" and marks a disabled entry with " (off)", so the order, dividers and
  // state of a menu compare as one list.
  const auto menuTexts = [&](QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
      out.push_back(a->isSeparator() ? QStringLiteral("|") : a->text() + (a->isEnabled() ? "" : " (off)"));
    }
    return out;
  };
  ComposerEdit* composer = chat->composer();
  composer->setFocus();
  QTest::keyClicks(composer, QStringLiteral("Hi there"));
  QTextCursor cursor = composer->textCursor();
  // In "Hi there" positions 3 to 8 span the word "there", so the inserted reply must replace that
  // word and leave "Hi " in front.
  cursor.setPosition(3);
  cursor.setPosition(8, QTextCursor::KeepAnchor);
  composer->setTextCursor(cursor);
  chat->savedRepliesButton()->click();
  QMenu* menu = chat->findChild<QMenu*>(QStringLiteral("savedRepliesMenu"));
  ASSERT_NE(menu, nullptr);
  // The entry for the reply has an empty action text, so the first string is blank; its working is
  // tested by triggering it.
  EXPECT_EQ(menuTexts(menu), (QStringList{"", "|", "Manage saved replies…"})) << "one reply entry, the divider, manage";
  menu->actions().front()->trigger();
  EXPECT_EQ(composer->toPlainText(), QStringLiteral("Hi Two to three days in Dhaka."));
  EXPECT_EQ(composer->textCursor().position(), composer->toPlainText().size());
  menu->close();
  // Lets the closed menu be deleted. The next search goes by the same object name and could
  // otherwise find the old one.
  test::drainEvents();

  rig.service.on("GET", "/api/v1/app/threads/saved-replies",
                 FakeAnswer::json(Json{{"data", Json::array()}, {"limit", 50}}));
  rig.container->invalidate(savedRepliesProvider);
  // While the new fetch runs, valueOrPrevious still hands out the old replies, so the wait is for
  // a list that is really empty.
  ASSERT_TRUE(spinUntil([&] {
    const auto* replies = rig.container->read(savedRepliesProvider).valueOrPrevious();
    return replies && replies->empty();
  }));
  chat->savedRepliesButton()->click();
  // The first menu went when it closed.
  QMenu* empty = chat->findChild<QMenu*>(QStringLiteral("savedRepliesMenu"));
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(empty->isVisible());
  EXPECT_EQ(menuTexts(empty), (QStringList{"No saved replies yet (off)", "|", "Manage saved replies…"}));
  empty->close();
  delete pane;
}

TEST_F(ThreadPaneTest, LinkingPicksACustomerFromTheSearchAndSendsItsId) {
  rig.service.on("GET", "/api/v1/app/customers",
                 FakeAnswer::json(Json{{"data", Json::array({Json{{"id", "cus-7"},
                                                                  {"status", "ACTIVE"},
                                                                  {"ordersCount", 3},
                                                                  {"totalSpent", "900.00"},
                                                                  {"guest", false},
                                                                  {"createdAt", "2026-01-01T00:00:00Z"},
                                                                  {"firstName", "Salma"}}})}}));
  rig.service.on("POST", std::string(kDetailAt) + "/customer", FakeAnswer::empty());
  ThreadPane* pane = open();
  ASSERT_TRUE(spinUntil([&] { return pane->side()->linkButton()->isVisible(); }));
  test::drainEvents();
  // Taken after the drain, so that fetches belonging to the opening of the pane are counted in it
  // and not mistaken for the refetch after linking.
  const size_t before = requestsTo("GET", kDetailAt);
  pane->side()->linkButton()->click();
  CustomerPickerDialog* picker = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    // Looked up from the window, not the pane, and searched again on each spin until the dialog
    // exists and its first search has filled one row.
    picker = host.window()->findChild<CustomerPickerDialog*>();
    return picker && picker->rows()->count() == 1;
  }));
  EXPECT_EQ(sent("GET", "/api/v1/app/customers")[0].query, "page=1&limit=20&sortBy=lastOrderAt&sortOrder=desc");
  // Emits the list's own signal for an activated row, in place of a double click or Enter, which
  // would depend on the platform's style.
  picker->rows()->itemActivated(picker->rows()->item(0));
  ASSERT_TRUE(spinUntil([&] { return requestsTo("POST", std::string(kDetailAt) + "/customer") == 1; }));
  EXPECT_EQ(Json::parse(sent("POST", std::string(kDetailAt) + "/customer")[0].body), (Json{{"customerId", "cus-7"}}));
  // The write settled: the thread is fetched again.
  ASSERT_TRUE(spinUntil([&] { return requestsTo("GET", kDetailAt) > before; }));
  delete pane;
}

TEST_F(ThreadPaneTest, TheOrderFromTheChatKeepsAnAwkwardNameInsideItsOwnKey) {
  // Replaces the fixture's detail before the pane opens. The whole conversation object is given,
  // since extra keys are not merged below the top level.
  rig.service.on(
      "GET", kDetailAt,
      FakeAnswer::json(conversationDetail(
          true, false,
          conversationThread(
              Json{{"conversation",
                    Json{{"id", "c-1"}, {"mode", "HUMAN"}, {"unreadCount", 0}, {"name", "Ann & Co&thread=t-666"}}}}))));
  ThreadPane* pane = open();
  ASSERT_TRUE(spinUntil([&] { return pane->side()->orderButton()->isVisible(); }));
  pane->side()->orderButton()->click();
  ASSERT_EQ(went.size(), 1u);
  // Parsed back the way the router would see it. If the name were put in unescaped, its ampersands
  // would end the value early and its last part would read as a second thread parameter.
  const Location location = Location::parse(went[0]);
  EXPECT_EQ(location.path, QStringLiteral("/orders/new"));
  EXPECT_EQ(location.query.value(QStringLiteral("thread")), QStringLiteral("t-1"));
  EXPECT_EQ(location.query.value(QStringLiteral("name")), QStringLiteral("Ann & Co&thread=t-666"));
  delete pane;
}

TEST_F(ThreadPaneTest, AFailedTagWriteKeepsTheTypedTagAndASuccessClearsIt) {
  rig.service.onSequence(
      "PUT", std::string(kDetailAt) + "/tags",
      {FakeAnswer::json(Json{{"message", "no"}}, 400), FakeAnswer::json(Json::array({"vip", "late"}))});
  ThreadPane* pane = open();
  ThreadSidePanel* side = pane->side();
  ASSERT_TRUE(spinUntil([&] { return side->tagInput()->isVisible(); }));
  side->tagInput()->setText(QStringLiteral("  Late "));
  QTest::keyClick(side->tagInput(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return requestsTo("PUT", std::string(kDetailAt) + "/tags") == 1; }));
  // Gives the refusal time to be handled, so the check that follows would notice if it had cleared
  // the field.
  test::drainEvents();
  EXPECT_EQ(side->tagInput()->text(), QStringLiteral("  Late ")) << "the failed tag was lost";
  side->addTagButton()->click();
  ASSERT_TRUE(spinUntil([&] { return side->tagInput()->text().isEmpty(); }));
  // The field held "  Late " and the tag goes out as "late", trimmed and in lower case, behind the
  // one the thread already has.
  EXPECT_EQ(Json::parse(sent("PUT", std::string(kDetailAt) + "/tags")[1].body), (Json{{"tags", {"vip", "late"}}}));
  delete pane;
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// A null phone or email leaves the key out, while an empty name is sent as an empty string, so the
// pictures can include a customer with no name or contact at all.
Json shotCustomer(const std::string& id, const std::string& first, const std::string& last, const char* phone,
                  const char* email, int orders) {
  Json c{{"id", id},
         {"status", "ACTIVE"},
         {"ordersCount", orders},
         {"totalSpent", "18450.00"},
         {"guest", false},
         {"createdAt", "2026-01-01T00:00:00Z"},
         {"firstName", first},
         {"lastName", last}};
  if (phone) c["phone"] = phone;
  if (email) c["email"] = email;
  return c;
}

// Only the number and the status differ between orders; the number serves as both the id and the
// order number.
Json shotOrder(int n, const char* status) {
  return Json{{"id", "o-" + std::to_string(n)},
              {"orderNumber", std::to_string(n)},
              {"status", status},
              {"paymentStatus", "PAID"},
              {"nextStatuses", Json::array()},
              {"grandTotal", "1250.00"},
              {"currency", "BDT"},
              {"itemCount", 2},
              {"placedAt", "2026-12-10T10:00:00Z"},
              {"source", "WEB"}};
}

TEST_F(ThreadPaneTest, Screenshots) {
  QImage photo(520, 390, QImage::Format_RGB32);
  photo.fill(QColor(0x4a, 0x90, 0x7c));
  QByteArray png;
  {
    // The inner block closes the buffer before its bytes are used, so the finished PNG is what
    // gets served.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
  }
  rig.service.on("GET", "/img/kurta.png", FakeAnswer::text(png.toStdString(), 200, "image/png"));
  Json messages = paneMessages();
  // Inserted as the third message, after the automatic one and before the customer's text. It
  // makes five messages, the number awaited below; open() waits for four and would not fit here.
  messages["data"].insert(messages["data"].begin() + 2,
                          paneMessage(5, "CUSTOMER", "INBOUND",
                                      Json{{"images", {rig.service.baseUrl().toStdString() + "/img/kurta.png"}}}));
  rig.service.on("GET", std::string(kDetailAt) + "/messages", FakeAnswer::json(messages));
  rig.service.on("GET", "/api/v1/app/customers/cu-1",
                 FakeAnswer::json(shotCustomer("cu-1", "Rahim", "Uddin", "01711-000000", "rahim@example.com", 7)));
  rig.service.on("GET", "/api/v1/app/orders",
                 FakeAnswer::json(Json{{"data", Json::array({shotOrder(1042, "DELIVERED"), shotOrder(1031, "SHIPPED"),
                                                             shotOrder(1017, "CANCELLED")})},
                                       {"meta", Json{{"page", 1},
                                                     {"limit", 10},
                                                     {"total", 3},
                                                     {"totalPages", 1},
                                                     {"hasNextPage", false},
                                                     {"hasPreviousPage", false}}}}));
  rig.service.on(
      "GET", "/api/v1/app/customers",
      FakeAnswer::json(
          Json{{"data", Json::array({shotCustomer("cu-1", "Rahim", "Uddin", "01711-000000", "rahim@example.com", 7),
                                     shotCustomer("cu-2", "Nasrin", "Akter", "01811-222333", nullptr, 2),
                                     shotCustomer("cu-3", "", "", nullptr, nullptr, 0)})}}));
  const Json notes = Json::array({Json{{"id", "n-1"},
                                       {"body", "Wants the blue one held until Friday."},
                                       {"createdAt", "2026-12-17T09:10:00Z"},
                                       {"authorUserId", "u-1"}},
                                  Json{{"id", "n-2"},
                                       {"body", "Paid by bKash last time."},
                                       {"createdAt", "2026-12-16T15:00:00Z"},
                                       {"authorUserId", "u-2"}}});
  // Makes both the service's answer and the value the pane is compared with, so the two cannot
  // drift apart. The tags given here replace the default ones.
  const auto detail = [&](bool canReply, bool withTag) {
    Json d = conversationDetail(canReply, withTag,
                                conversationThread(Json{{"tags", {"vip", "wholesale"}},
                                                        {"customerId", "cu-1"},
                                                        {"assigneeUserId", "u-1"},
                                                        {"lastResponseSeconds", 420}}));
    d["notes"] = notes;
    return d;
  };
  const struct {
    const char* name;
    bool canReply;
    bool withTag;
  } windows[] = {{"open", true, false}, {"tagged", false, true}, {"closed", false, false}};
  test::inEachLook(QSize(1100, 760), [&](QWidget& window, const QString& tag) {
    for (const auto& w : windows) {
      // The answer comes before the invalidation, and both before the pane, so the pane settles on
      // this window's flags.
      rig.service.on("GET", kDetailAt, FakeAnswer::json(detail(w.canReply, w.withTag)));
      rig.container->invalidate(threadDetailProvider(QStringLiteral("t-1")));
      // One pane a window, shot wide and then narrowed.
      auto* pane = new ThreadPane(
          *rig.container, QStringLiteral("t-1"), [](const QString&) {}, &window);
      pane->resize(1100, 760);
      pane->show();
      // The messages and the detail are fetched separately; both must be in, and the linked
      // customer after them, before a picture is worth taking.
      ASSERT_TRUE(spinUntil([&] {
        return pane->chat()->history()->messages()->messageCount() == 5 &&
               pane->chat()->window() == replyWindowOf(api::ThreadDetailDto::fromJson(detail(w.canReply, w.withTag)));
      }));
      ASSERT_TRUE(spinUntil([&] { return pane->side()->findChild<QWidget*>("linkedCustomerName")->isVisible(); }));
      test::saveScreenshot(*pane, QStringLiteral("thread_pane_%1_wide_%2").arg(QString::fromLatin1(w.name), tag));
      // 700 is below the 820 at which the panel stands beside the chat, so the same pane turns
      // narrow.
      pane->resize(700, 760);
      test::saveScreenshot(*pane, QStringLiteral("thread_pane_%1_narrow_%2").arg(QString::fromLatin1(w.name), tag));
      // This file name has no window in it, so a shot for each of the three would overwrite the
      // last one; the open window alone is taken.
      if (w.canReply) {
        pane->chat()->detailsButton()->click();
        test::saveScreenshot(*pane, QStringLiteral("thread_side_narrow_%1").arg(tag));
      }
      // Removed before the next round, so the window holds one pane at a time.
      delete pane;
    }
    auto* picker = new CustomerPickerDialog(*rig.container, &window);
    picker->show();
    // Three rows: a full customer, one without an email, and one with neither name nor contact.
    ASSERT_TRUE(spinUntil([&] { return picker->rows()->count() == 3; }));
    test::saveScreenshot(*picker, QStringLiteral("customer_picker_%1").arg(tag));
    delete picker;
  });
}

}  // namespace
}  // namespace ivrelt
