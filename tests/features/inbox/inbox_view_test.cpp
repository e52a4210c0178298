// What the inbox page shows, by table: the chips' counts, the waiting badge, a thread's tile,
// the list's part and its end; and the saved replies' rules and writes against the fake service.
#include "features/inbox/model/inbox_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "features/inbox/model/saved_replies.h"
#include "session_rig.h"
#include "support/recording_feedback.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Apart from the saved reply commands, these are pure checks: a DTO or state is built in place,
// one function is called with the English strings, and the result is compared with a table row or
// a literal. SCOPED_TRACE puts the row's name into a failure, since the rows of a table share the
// same expectations. The command tests need more: a fixture signs a session in against the fake
// service, runs a deletion to its end and counts the requests the service recorded. There the
// feedback object plays the user, giving queued answers and keeping the questions and problems it
// was handed.
const PosStrings kViewStrings(QStringLiteral("en"));

// Unassigned is fixed at 0 and snoozed at 5, so the chips always have one count to hide and one to
// show besides those passed in.
api::ThreadCountsDto viewCounts(int open, int mine, int waiting) {
  return api::ThreadCountsDto::fromJson(
      Json{{"mine", mine}, {"unassigned", 0}, {"open", open}, {"snoozed", 5}, {"waiting", waiting}});
}

TEST(InboxView, ChipsCountOnlyWhatIsLoadedAndAboveZeroAndNeverTheClosedOnes) {
  // With open and unassigned at 0 no chip may show a zero, while mine at 3 and snoozed at 5 give
  // "Mine · 3" and "Snoozed · 5".
  const api::ThreadCountsDto counts = viewCounts(0, 3, 0);
  const struct {
    const char* name;
    // Null stands for counts not loaded yet; otherwise it points at the local above, which
    // outlives the table.
    const api::ThreadCountsDto* counts;
    std::vector<QString> labels;
  } cases[] = {
      {"loaded", &counts, {"All", "Mine · 3", "Unassigned", "Snoozed · 5", "Closed"}},
      {"not loaded", nullptr, {"All", "Mine", "Unassigned", "Snoozed", "Closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QString> labels;
    std::vector<QString> values;
    for (const Choice& chip : threadChips(kViewStrings, c.counts)) {
      labels.push_back(chip.label);
      // A chip without a value becomes an empty string, so it fails the comparison below instead
      // of being read while empty.
      values.push_back(chip.value.value_or(QString()));
    }
    EXPECT_EQ(labels, c.labels);
    // The same values are expected in both rows: counts may change a label but not the value a
    // chip selects by.
    EXPECT_EQ(values, (std::vector<QString>{"all", "mine", "unassigned", "snoozed", "closed"}));
  }
  EXPECT_EQ(threadViewOf(QStringLiteral("snoozed")), api::ThreadView::snoozed);
  EXPECT_EQ(threadViewOf(QStringLiteral("bogus")), api::ThreadView::all);
}

TEST(InboxView, TheWaitingBadgeShowsFromOneWaitingThread) {
  // Both cases have one open thread, so a badge built from the open count would show up here as a
  // failure.
  const api::ThreadCountsDto none = viewCounts(1, 0, 0);
  const api::ThreadCountsDto two = viewCounts(1, 0, 2);
  EXPECT_EQ(waitingBadge(kViewStrings, nullptr), std::nullopt);
  EXPECT_EQ(waitingBadge(kViewStrings, &none), std::nullopt);
  EXPECT_EQ(waitingBadge(kViewStrings, &two), QStringLiteral("2 waiting for a reply"));
}

// The keys of extra are written last and replace the defaults whole: a "tags" in extra takes the
// place of the empty array and is not appended to it.
Json tileThread(Json conversation, Json extra = Json::object()) {
  Json thread{{"id", "t-1"},           {"channel", "MESSENGER"},
              {"status", "OPEN"},      {"lastMessageAt", "2026-12-17T09:50:00Z"},
              {"tags", Json::array()}, {"conversation", conversation}};
  for (auto it = extra.begin(); it != extra.end(); ++it) thread[it.key()] = it.value();
  return thread;
}

TEST(InboxView, ATileNamesPreviewsAndLabelsTheThread) {
  // A fixed clock makes the relative times exact: 09:50 gives "10 min ago", and awaitingSince at
  // 09:48 gives "Waiting 12 min ago".
  const Instant now = *Instant::parseIso8601(QStringLiteral("2026-12-17T10:00:00Z"));
  const Json named{{"id", "c"}, {"mode", "HUMAN"}, {"unreadCount", 0}, {"name", "Rahim <b>"}};
  // The text is taken as Json so that a row can pass nullptr for a message without text.
  const auto preview = [](const char* origin, Json text, bool attachment) {
    return Json{{"preview", Json{{"origin", origin}, {"hasAttachment", attachment}, {"text", text}}}};
  };
  const struct {
    const char* name;
    Json thread;
    std::optional<QString> assignee;
    QString title;
    bool unread;
    // Without a preview the line is empty. CUSTOMER text stands alone, while HUMAN, AI and SYSTEM
    // get "You: " in front; a null text becomes "Attachment" if there is one, and otherwise leaves
    // the bare prefix.
    QString line;
    // Order matters: waiting, then assignee, then at most three tags in their stored order, so
    // "late" and "bulk" drop out of the five.
    std::vector<QString> labels;
  } cases[] = {
      {"a name kept as plain text", tileThread(named), std::nullopt, "Rahim <b>", false, "", {}},
      {"no name",
       tileThread(Json{{"id", "c"}, {"mode", "AI"}, {"unreadCount", 3}}),
       std::nullopt,
       "Customer",
       true,
       "",
       {}},
      {"the customer wrote last",
       tileThread(named, preview("CUSTOMER", "Hello", false)),
       std::nullopt,
       "Rahim <b>",
       false,
       "Hello",
       {}},
      {"the shop wrote last",
       tileThread(named, preview("HUMAN", "On its way", false)),
       std::nullopt,
       "Rahim <b>",
       false,
       "You: On its way",
       {}},
      {"the assistant wrote last",
       tileThread(named, preview("AI", nullptr, true)),
       std::nullopt,
       "Rahim <b>",
       false,
       "You: Attachment",
       {}},
      {"the system wrote last, nothing to show",
       tileThread(named, preview("SYSTEM", nullptr, false)),
       std::nullopt,
       "Rahim <b>",
       false,
       "You: ",
       {}},
      {"waiting, assigned, five tags show three",
       tileThread(named, Json{{"awaitingSince", "2026-12-17T09:48:00Z"},
                              {"tags", Json::array({"vip", "eid", "dhaka", "late", "bulk"})}}),
       QStringLiteral("Karim"),
       "Rahim <b>",
       false,
       "",
       {"Waiting 12 min ago", "→ Karim", "#vip", "#eid", "#dhaka"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ThreadTileView tile = threadTile(kViewStrings, api::ThreadDto::fromJson(c.thread), c.assignee, now);
    EXPECT_EQ(tile.name, c.title);
    EXPECT_EQ(tile.unread, c.unread);
    EXPECT_EQ(tile.preview, c.line);
    std::vector<QString> labels;
    for (const TileLabel& label : tile.labels) labels.push_back(label.text);
    EXPECT_EQ(labels, c.labels);
    // No row replaces lastMessageAt, so one literal serves them all.
    EXPECT_EQ(tile.time, QStringLiteral("10 min ago"));
  }
}

TEST(InboxView, TheAvatarShowsTheFirstCharacterAsItIsSeen) {
  const struct {
    const char* name;
    QString input;
    // The Bengali letter and its vowel sign are two code points seen as one character, so cutting
    // after the first would lose the sign. Input of spaces alone counts as empty and gives "?".
    QString letter;
  } cases[] = {{"latin", "rahim", "R"}, {"a Bengali letter with its vowel sign", "নাসরিন", "না"}, {"empty", "  ", "?"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(avatarLetter(c.input), c.letter);
  }
}

TEST(InboxView, TheListPartAndItsEndFollowTheStateAndTheSearch) {
  ThreadsState rows;
  rows.rows.push_back(api::ThreadDto::fromJson(tileThread(Json{{"id", "c"}, {"mode", "AI"}, {"unreadCount", 0}})));
  rows.nextCursor = QStringLiteral("c2");
  // Copied only after the row and the cursor are set, so this state and the failed one differ from
  // rows by a single flag.
  ThreadsState loading = rows;
  loading.loadingMore = true;
  ThreadsState failed = rows;
  failed.loadMoreFailed = true;
  const auto data = [](ThreadsState s) { return AsyncValue<ThreadsState>::data(std::move(s)); };
  const AsyncValue<ThreadsState> error =
      AsyncValue<ThreadsState>::failure(std::make_exception_ptr(ApiProblem(ApiProblemKind::unknown)));
  const struct {
    const char* name;
    AsyncValue<ThreadsState> list;
    // One letter still gives "No conversations" and two give "No matches", so the title treats "a"
    // as no search yet.
    QString q;
    PageState state;
    QString title;
    ListEnd end;
    // The cursor alone is not enough: the last two rows still hold "c2" but expect false, because
    // a page is loading or has failed.
    bool more;
  } cases[] = {
      {"loading", AsyncValue<ThreadsState>::loading(), "", PageState::loading, "", ListEnd::none, false},
      {"failed", error, "", PageState::failed, "", ListEnd::none, false},
      {"a reload that failed keeps the rows", data(rows).toError(error.error()), "", PageState::content, "",
       ListEnd::none, true},
      {"empty, no search", data({}), "", PageState::empty, "No conversations", ListEnd::none, false},
      {"empty, one letter", data({}), "a", PageState::empty, "No conversations", ListEnd::none, false},
      {"empty, a search", data({}), "ab", PageState::empty, "No matches", ListEnd::none, false},
      {"rows", data(rows), "", PageState::content, "", ListEnd::none, true},
      {"a next page loading", data(loading), "", PageState::content, "", ListEnd::loading, false},
      {"a next page failed", data(failed), "", PageState::content, "", ListEnd::failed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ThreadListView view = threadListView(kViewStrings, c.list, c.q);
    EXPECT_EQ(view.state, c.state);
    EXPECT_EQ(view.emptyTitle, c.title);
    EXPECT_EQ(view.end, c.end);
    EXPECT_EQ(view.mayLoadMore, c.more);
  }
}

TEST(SavedReplyRules, SaveNeedsBothTextsAndTheEditorKeepsTheStoredTitle) {
  EXPECT_TRUE(savedReplyReady(QStringLiteral(" a "), QStringLiteral("b")));
  // Whitespace alone does not count as text, in the title or in the body.
  EXPECT_FALSE(savedReplyReady(QStringLiteral(" \t"), QStringLiteral("b")));
  EXPECT_FALSE(savedReplyReady(QStringLiteral("a"), QStringLiteral("\n")));
  EXPECT_EQ(savedReplyEditorTitle(kViewStrings, std::nullopt), QStringLiteral("Add a saved reply"));
  api::SavedReplyDto stored;
  stored.title = QStringLiteral("Sizes");
  EXPECT_EQ(savedReplyEditorTitle(kViewStrings, stored), QStringLiteral("Sizes"));
  EXPECT_EQ(deleteReplyQuestion(kViewStrings, stored).title, QStringLiteral("Delete “Sizes”?"));
  EXPECT_TRUE(deleteReplyQuestion(kViewStrings, stored).danger);
}

// Members are destroyed in reverse order, so the commands go first and the rig, whose container
// the invalidator was built on, goes last. Keep that order when adding a field.
class SavedReplyCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered before the session starts, so that a request for the stream already finds its
    // answer.
    rig.service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
    rig.startSettled();
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
    invalidator = std::make_shared<ContainerInvalidator>(*rig.container);
    commands =
        std::make_unique<SavedReplyCommands>(SavedReplyDeps{rig.container->read(apiProvider), invalidator, feedback});
  }
  // Counts over the whole test and whatever the path, so the expected numbers add up: 0, 1, then
  // 2.
  size_t deletes() {
    size_t n = 0;
    for (const FakeRequest& r : rig.service.requests()) n += r.method == "DELETE";
    return n;
  }

  test::SessionRig rig;
  test::RecordingFeedback feedback;
  std::shared_ptr<ContainerInvalidator> invalidator;
  std::unique_ptr<SavedReplyCommands> commands;
};

TEST_F(SavedReplyCommandsTest, ADeletionAsksFirstAndShowsAFailure) {
  // The answers are used up by requests, not by calls: the refused deletion sends nothing, so the
  // 404 is still there for the second call and the empty success for the third.
  rig.service.onSequence("DELETE", "/api/v1/app/threads/saved-replies/r-1",
                         {FakeAnswer::json(Json{{"message", "gone"}}, 404), FakeAnswer::empty()});
  api::SavedReplyDto reply;
  reply.id = QStringLiteral("r-1");
  reply.title = QStringLiteral("Sizes");
  // One answer for each call of remove: no, yes, yes.
  feedback.answers = {false, true, true};
  test::run(commands->remove(reply));
  EXPECT_EQ(deletes(), 0u) << "deleted without a yes";
  test::run(commands->remove(reply));
  EXPECT_EQ(deletes(), 1u);
  EXPECT_EQ(feedback.problems.size(), 1u);
  test::run(commands->remove(reply));
  EXPECT_EQ(deletes(), 2u);
  // Still the one problem from the 404, so the deletion that worked reported none.
  EXPECT_EQ(feedback.problems.size(), 1u);
  EXPECT_EQ(feedback.questions.size(), 3u);
}

}  // namespace
}  // namespace ivrelt
