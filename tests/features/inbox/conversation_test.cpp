// The open conversation's rules by table: the reply window and its body, where a saved reply
// lands, bubble labels and ticks, the side panel's tags, owners, durations and rights, and the
// location of an order placed from the chat.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "app/router/location.h"
#include "core/access/shop_access.h"
#include "core/inbox/thread_requests.h"
#include "features/inbox/model/conversation.h"
#include "features/inbox/model/thread_side.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// The parse result is dereferenced unchecked, so the text must be a valid ISO time.
Instant at(const char16_t* iso) { return *Instant::parseIso8601(QStringView(iso)); }

// Builds a thread with the given status and sensible defaults. A key in extra replaces the whole
// top-level value, so a caller that passes "conversation" has to supply all of that object, not
// just the part it changes.
api::ThreadDto thread(const char* status, Json extra = Json::object()) {
  Json json{{"id", "t-1"},
            {"channel", "MESSENGER"},
            {"status", status},
            {"lastMessageAt", "2026-12-17T08:30:00Z"},
            {"tags", Json::array()},
            {"conversation", Json{{"id", "c-1"}, {"mode", "HUMAN"}, {"unreadCount", 0}, {"name", "Rahim"}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) json[it.key()] = it.value();
  return api::ThreadDto::fromJson(json);
}

TEST(Conversation, TheReplyWindowDecidesTheComposerAndTheBody) {
  // Each case sets the two flags the service sends and names the window they must lead to. An
  // allowed plain reply wins over the tag, so the tag is used only when it is the sole way to
  // answer.
  const struct {
    const char* name;
    bool canReply;
    bool canReplyWithTag;
    ReplyWindow window;
    const char* body;  // of the text "  Hi "; nullptr: no composer
  } cases[] = {
      {"open", true, false, ReplyWindow::open, R"({"text":"Hi"})"},
      {"open wins over the tag", true, true, ReplyWindow::open, R"({"text":"Hi"})"},
      {"tag only", false, true, ReplyWindow::humanTag, R"({"text":"Hi","humanAgentTag":true})"},
      {"closed", false, false, ReplyWindow::closed, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    api::ThreadDetailDto detail;
    detail.canReply = c.canReply;
    detail.canReplyWithTag = c.canReplyWithTag;
    const ReplyWindow window = replyWindowOf(detail);
    EXPECT_EQ(window, c.window);
    // A closed window has no composer, so there is no body to build and the rest of the case is
    // skipped.
    if (c.body == nullptr) continue;
    // The spaces around the text are trimmed before sending: "  Hi " goes out as "Hi".
    const std::optional<api::ThreadReplyDto> reply = inbox::textReply(QStringLiteral("  Hi "), taggedReplies(window));
    ASSERT_TRUE(reply);
    // Compared as serialised text, so an extra key would fail too. An open window must leave
    // humanAgentTag out and not send it as false.
    EXPECT_EQ(reply->toJson().dump(), c.body);
    EXPECT_EQ(replyRequest(QStringLiteral("t-1"), *reply).path, QStringLiteral("/api/v1/app/threads/t-1/reply"));
  }
}

TEST(Conversation, ASavedReplyReplacesTheSelectionGoesInAtTheCaretOrAtTheEnd) {
  // The expected value is the new text and the caret after the inserted reply. With "Hello world"
  // and a selection from 6 to 11, "Hello " stays, the six letters of "Thanks" follow, and the
  // caret lands at 12. A selection made backwards, 11 to 6, gives the same. No space is added
  // around the reply, hence "Hello Thanksworld".
  const struct {
    const char* name;
    QString text;
    std::optional<Selection> selection;
    Inserted want;
  } cases[] = {
      {"no selection appends", "Hello ", std::nullopt, {"Hello Thanks", 12}},
      {"empty composer", "", std::nullopt, {"Thanks", 6}},
      {"caret inside", "Hello world", Selection{6, 6}, {"Hello Thanksworld", 12}},
      {"caret at the start", "world", Selection{0, 0}, {"Thanksworld", 6}},
      {"range replaced", "Hello world", Selection{6, 11}, {"Hello Thanks", 12}},
      {"range selected backwards", "Hello world", Selection{11, 6}, {"Hello Thanks", 12}},
      {"selection past the end is clamped", "Hi", Selection{5, 9}, {"HiThanks", 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A selection beyond the text is pulled back to its end: 5 to 9 on the two letters of "Hi"
    // becomes an insertion at 2, which puts the caret at 8.
    EXPECT_EQ(insertReply(c.text, c.selection, QStringLiteral("Thanks")), c.want);
  }
}

TEST(Conversation, BubblesAreLabelledByOriginAndTickedByDelivery) {
  const PosStrings strings(QStringLiteral("en"));
  const Instant now = at(u"2026-12-17T10:00:00Z");
  // The origin decides the label before the sender does: an assistant message reads "Assistant"
  // even though a sender is known. A read time gives the read tick with or without a delivery
  // time, and an inbound message has no tick at all.
  const struct {
    const char* name;
    Json message;
    std::optional<QString> sender;
    bool outbound;
    std::optional<QString> label;
    Tick tick;
  } cases[] = {
      {"the customer", Json{{"origin", "CUSTOMER"}, {"direction", "INBOUND"}}, std::nullopt, false, std::nullopt,
       Tick::none},
      {"the assistant even with a sender", Json{{"origin", "AI"}, {"direction", "OUTBOUND"}, {"sentByUserId", "u-1"}},
       QStringLiteral("Karim"), true, QStringLiteral("Assistant"), Tick::sent},
      {"automatic", Json{{"origin", "SYSTEM"}, {"direction", "OUTBOUND"}}, std::nullopt, true,
       QStringLiteral("Automatic"), Tick::sent},
      {"a member, delivered",
       Json{{"origin", "HUMAN"}, {"direction", "OUTBOUND"}, {"deliveredAt", "2026-12-17T09:01:00Z"}},
       QStringLiteral("Karim"), true, QStringLiteral("Karim"), Tick::delivered},
      {"a member, read without delivery",
       Json{{"origin", "HUMAN"}, {"direction", "OUTBOUND"}, {"readAt", "2026-12-17T09:02:00Z"}}, std::nullopt, true,
       std::nullopt, Tick::read},
      {"read and delivered",
       Json{{"origin", "HUMAN"},
            {"direction", "OUTBOUND"},
            {"deliveredAt", "2026-12-17T09:01:00Z"},
            {"readAt", "2026-12-17T09:02:00Z"}},
       QStringLiteral("Karim"), true, QStringLiteral("Karim"), Tick::read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json json{
        {"id", "m-1"}, {"images", Json::array()}, {"otherAttachment", false}, {"createdAt", "2026-12-17T09:00:00Z"}};
    // The fields of the case are laid over the common ones, so a case names only what matters to
    // it.
    for (auto it = c.message.begin(); it != c.message.end(); ++it) json[it.key()] = it.value();
    const BubbleView bubble = bubbleView(strings, api::ThreadMessageDto::fromJson(json), c.sender, now);
    EXPECT_EQ(bubble.outbound, c.outbound);
    EXPECT_EQ(bubble.label, c.label);
    EXPECT_EQ(bubble.tick, c.tick);
    // Without a label the footer is the time alone, with no separator left in front. The message
    // is from 09:00 and now is 10:00, hence one hour.
    EXPECT_EQ(bubble.footer, c.label ? *c.label + QStringLiteral(" · 1 h ago") : QStringLiteral("1 h ago"));
    // The tip shows local time six hours ahead of UTC, so 09:00Z reads 15:00.
    EXPECT_EQ(bubble.footerTip, QStringLiteral("17/12/2026, 15:00"));
  }
}

TEST(Conversation, OnlyWebPicturesAreShownAndServiceTextStaysAsGiven) {
  const PosStrings strings(QStringLiteral("en"));
  // The picture list mixes two web addresses with a file address, a script address and a blank.
  // The two http and https entries must remain, in the order they were sent.
  const api::ThreadMessageDto message = api::ThreadMessageDto::fromJson(
      Json{{"id", "m-1"},
           {"origin", "CUSTOMER"},
           {"direction", "INBOUND"},
           {"images", Json::array({"https://cdn.example/a.jpg", "file:///etc/passwd", "javascript:alert(1)",
                                   "http://cdn.example/b.png", "  "})},
           {"otherAttachment", true},
           {"text", "<b>bold</b> & more"},
           {"messageTag", "HUMAN_AGENT"},
           {"createdAt", "2026-12-17T09:00:00Z"}});
  const BubbleView bubble = bubbleView(strings, message, std::nullopt, at(u"2026-12-17T09:00:10Z"));
  EXPECT_EQ(bubble.pictures, (std::vector<QString>{"https://cdn.example/a.jpg", "http://cdn.example/b.png"}));
  // The markup characters come back exactly as received, neither removed nor escaped, so whatever
  // displays this string still has the raw text in hand.
  EXPECT_EQ(bubble.text, QStringLiteral("<b>bold</b> & more"));
  EXPECT_TRUE(bubble.attachment);
  // The message tag is passed on as the service's own code and is not translated.
  EXPECT_EQ(bubble.tag, QStringLiteral("HUMAN_AGENT"));
  EXPECT_EQ(pictureAddress(QStringLiteral("ftp://x/y")), std::nullopt);
}

// The bubbles are kept between pages; a message read since, a sender named since or a new minute
// must still show anew.
TEST(Conversation, KeptBubblesFollowChangedMessagesNamesAndTime) {
  const PosStrings strings(QStringLiteral("en"));
  // Only the id and the read time vary between messages. Everything else is equal, so a change in
  // a bubble comes from the read time, the names or the clock.
  const auto message = [](const char* id, bool read) {
    Json json{{"id", id},
              {"origin", "HUMAN"},
              {"direction", "OUTBOUND"},
              {"images", Json::array()},
              {"otherAttachment", false},
              {"createdAt", "2026-12-17T09:00:00Z"},
              {"sentByUserId", "u-1"}};
    if (read) json["readAt"] = "2026-12-17T09:01:00Z";
    return api::ThreadMessageDto::fromJson(json);
  };
  // One cache serves all the calls below on purpose: each call changes one or two inputs, and a
  // bubble kept from the call before would show the old value.
  BubbleCache cache;
  const Instant now = at(u"2026-12-17T10:00:00Z");
  // Messages go in newest first and rows come out oldest first, so m-2 is row 1 from here on. No
  // names are known yet, which leaves the member's message without a label.
  std::vector<MessageRow> rows = cache.rows(strings, {message("m-2", false), message("m-1", false)}, {}, now);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, QStringLiteral("m-1")) << "oldest first";
  EXPECT_EQ(rows[1].bubble.tick, Tick::sent);
  EXPECT_EQ(rows[1].bubble.label, std::nullopt);

  // The ids are the same as before, but m-2 has now been read and u-1 has a name. Row 1 must
  // change its tick and row 0 its label, so the id alone is not enough to reuse a bubble.
  rows = cache.rows(strings, {message("m-2", true), message("m-1", false)}, {{"u-1", "Karim"}}, now);
  EXPECT_EQ(rows[1].bubble.tick, Tick::read);
  EXPECT_EQ(rows[0].bubble.label, QStringLiteral("Karim"));
  EXPECT_EQ(rows[0].bubble.footer, QStringLiteral("Karim · 1 h ago"));

  // Only the clock moves here, by one hour, and the footer has to follow although the messages and
  // the names are unchanged.
  rows = cache.rows(strings, {message("m-2", true), message("m-1", false)}, {{"u-1", "Karim"}},
                    at(u"2026-12-17T11:00:00Z"));
  EXPECT_EQ(rows[0].bubble.footer, QStringLiteral("Karim · 2 h ago"));
  // The language changes with the time left at 11:00. The list also shrinks to one message, and
  // the result must have one row, with nothing left over from m-2.
  rows = cache.rows(PosStrings(QStringLiteral("bn")), {message("m-1", false)}, {}, at(u"2026-12-17T11:00:00Z"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].bubble.footer, QStringLiteral("2 h ago")) << "kept from the other language";
}

TEST(Conversation, TheHeaderNamesTheCustomerAndTheStatus) {
  const PosStrings strings(QStringLiteral("en"));
  const Instant now = at(u"2026-12-17T10:00:00Z");
  // A name made only of spaces counts as no name and falls back to "Customer". The line mentions
  // the customer's last message only when its time is known: 09:55 seen at 10:00 gives 5 minutes.
  const struct {
    const char* name;
    const char* status;
    Json conversation;
    QString title;
    QString line;
    QString badge;
    Tone tone;
  } cases[] = {
      {"open with a last message", "OPEN", Json{{"name", "Rahim"}, {"lastCustomerMessageAt", "2026-12-17T09:55:00Z"}},
       "Rahim", "Messenger · customer wrote 5 min ago", "Open", Tone::good},
      {"snoozed without a name", "SNOOZED", Json{{"name", "  "}}, "Customer", "Messenger", "Snoozed", Tone::info},
      {"closed", "CLOSED", Json::object(), "Customer", "Messenger", "Closed", Tone::neutral},
      {"an unknown status reads as open", "WAITING", Json::object(), "Customer", "Messenger", "Open", Tone::good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The conversation is put together here because thread() replaces that object as a whole. Its
    // defaults leave the name out, so a case without a name tests the fallback.
    Json conversation = Json{{"id", "c-1"}, {"mode", "HUMAN"}, {"unreadCount", 0}};
    for (auto it = c.conversation.begin(); it != c.conversation.end(); ++it) conversation[it.key()] = it.value();
    const ChatHeaderView header = chatHeader(strings, thread(c.status, Json{{"conversation", conversation}}), now);
    EXPECT_EQ(header.name, c.title);
    EXPECT_EQ(header.line, c.line);
    EXPECT_EQ(header.status, c.badge);
    EXPECT_EQ(header.tone, c.tone);
  }
}

TEST(ThreadSide, DurationsRoundToWholeUnits) {
  // The unit is chosen from the seconds first and the number rounded afterwards, halves upwards.
  // So 89 gives 1 min and 90 gives 2 min, while 3599 is still under an hour and reads "60 min"
  // instead of "1 h". In the same way 86399 reads "24 h", and 129600 is a day and a half and reads
  // "2 days".
  const struct {
    qint64 seconds;
    const char* text;
  } cases[] = {{0, "0s"},     {59, "59s"},   {60, "1 min"}, {89, "1 min"},   {90, "2 min"},     {3599, "60 min"},
               {3600, "1 h"}, {5399, "1 h"}, {5400, "2 h"}, {86399, "24 h"}, {86400, "1 days"}, {129600, "2 days"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(formatDuration(c.seconds), QString::fromLatin1(c.text));
  }
}

TEST(ThreadSide, TagsAreNormalisedAndChangedAsTyped) {
  std::vector<QString> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(QStringLiteral("t%1").arg(i));
  // The first ten of the twelve, so the cap must keep the earliest tags and drop t11 and t12.
  std::vector<QString> ten(twelve.begin(), twelve.begin() + 10);
  // Tags are trimmed and put in lower case before they are compared, and repeats go before the cap
  // is applied. In the last case twelve entries hold eleven different tags: the second "a" takes
  // no place, so "j" still fits as the tenth and only "k" is lost.
  const struct {
    const char* name;
    std::vector<QString> in;
    std::vector<QString> out;
  } cases[] = {
      {"case and spaces", {" VIP ", "Wholesale"}, {"vip", "wholesale"}},
      {"blanks dropped", {"", "  ", "eid"}, {"eid"}},
      {"repeats after folding", {"Eid", "eid", " EID "}, {"eid"}},
      {"at most ten", twelve, ten},
      {"repeats do not use up the cap",
       {"a", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normaliseTags(c.in), c.out);
  }

  const std::vector<QString> held{"vip", "late"};
  // The typed tag is normalised like the others and goes to the end, leaving the held tags in
  // their order.
  EXPECT_EQ(tagsWithTyped(held, QStringLiteral("  Wholesale ")), (std::vector<QString>{"vip", "late", "wholesale"}));
  EXPECT_EQ(tagsWithTyped(held, QStringLiteral("VIP")), std::nullopt) << "a tag the thread has sends nothing";
  // Blank input gives nullopt as well, so the caller can tell "nothing to send" from a new list.
  EXPECT_EQ(tagsWithTyped(held, QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(tagsWithSuggestion(held, QStringLiteral("eid")), (std::vector<QString>{"vip", "late", "eid"}));
  EXPECT_EQ(tagsWithout({"a", "b", "a"}, QStringLiteral("a")), (std::vector<QString>{"b", "a"}))
      << "only the first of equal tags goes";
}

TEST(ThreadSide, SuggestionsLeaveOutTheThreadsTagsAndStopAtSix) {
  // All the counts are equal, so the expected order can only be the order in which the tags were
  // given.
  std::vector<api::TagCountDto> inUse;
  for (const char* tag : {"vip", "eid", "late", "dhaka", "cod", "gift", "bulk", "promo"}) {
    api::TagCountDto entry;
    entry.tag = QString::fromLatin1(tag);
    entry.count = 3;
    inUse.push_back(entry);
  }
  // Leaving out "eid" leaves seven candidates, and the limit of six then cuts "promo". The held
  // tags must be removed before the limit: otherwise the next check, where the first seven are
  // held, would find nothing instead of "promo".
  EXPECT_EQ(tagSuggestions(inUse, {"eid"}), (std::vector<QString>{"vip", "late", "dhaka", "cod", "gift", "bulk"}));
  EXPECT_EQ(tagSuggestions(inUse, {"vip", "eid", "late", "dhaka", "cod", "gift", "bulk"}),
            (std::vector<QString>{"promo"}));
  EXPECT_TRUE(tagSuggestions({}, {}).empty());
}

TEST(ThreadSide, OwnerEntriesOfferNobodyTheAssigneesAndAFormerMember) {
  const PosStrings strings(QStringLiteral("en"));
  std::vector<api::AssigneeDto> assignees(2);
  assignees[0].userId = QStringLiteral("u-1");
  assignees[0].name = QStringLiteral("Karim");
  assignees[1].userId = QStringLiteral("u-2");
  assignees[1].name = QStringLiteral("Nasrin");
  // The first entry has an empty id and stands for nobody. An assignee who is not in the list is
  // added at the end, so the current owner can still be shown. While the assignees are not loaded
  // this also applies to a present member, whose id reads as a former one until the list arrives.
  const struct {
    const char* name;
    std::vector<api::AssigneeDto> assignees;
    std::optional<QString> assignee;
    std::vector<OwnerEntry> entries;
  } cases[] = {
      {"unassigned", assignees, std::nullopt, {{"", "Nobody"}, {"u-1", "Karim"}, {"u-2", "Nasrin"}}},
      {"an assignee", assignees, QStringLiteral("u-2"), {{"", "Nobody"}, {"u-1", "Karim"}, {"u-2", "Nasrin"}}},
      {"someone who left",
       assignees,
       QStringLiteral("u-9"),
       {{"", "Nobody"}, {"u-1", "Karim"}, {"u-2", "Nasrin"}, {"u-9", "A former team member"}}},
      {"assignees not loaded", {}, QStringLiteral("u-1"), {{"", "Nobody"}, {"u-1", "A former team member"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ownerEntries(strings, c.assignees, c.assignee), c.entries);
  }
}

TEST(ThreadSide, WhoMayDoWhat) {
  const PosStrings strings(QStringLiteral("en"));
  // Rights not named in these initialisers keep their defaults, and the first case expects the
  // default to allow nothing.
  const SideRights none;
  const SideRights reply{.reply = true};
  const SideRights all{.reply = true, .editCustomer = true, .createOrder = true};
  // The nine flags are matched by position with the checks in the loop, from owner to order. The
  // owner can be edited with the reply right, but taking the thread oneself also needs a known
  // user who does not own it yet. Linking needs the customer right and no linked customer, and
  // unlinking needs the same right and a linked one.
  const struct {
    const char* name;
    SideRights rights;
    const char* status;
    Json extra;
    std::optional<QString> me;
    bool owner, toMe, statusButton, reopens, snooze, tagInput, link, unlink, order;
  } cases[] = {
      {"read only", none, "OPEN", Json::object(), QStringLiteral("u-1"), false, false, false, false, false, false,
       false, false, false},
      {"reply, open, unassigned", reply, "OPEN", Json::object(), QStringLiteral("u-1"), true, true, true, false, true,
       true, false, false, false},
      {"reply, mine", reply, "OPEN", Json{{"assigneeUserId", "u-1"}}, QStringLiteral("u-1"), true, false, true, false,
       true, true, false, false, false},
      {"reply, signed out", reply, "OPEN", Json::object(), std::nullopt, true, false, true, false, true, true, false,
       false, false},
      {"closed: reopen and no snooze", reply, "CLOSED", Json::object(), QStringLiteral("u-1"), true, true, true, true,
       false, true, false, false, false},
      {"snoozed: reopen and snooze", reply, "SNOOZED", Json::object(), QStringLiteral("u-1"), true, true, true, true,
       true, true, false, false, false},
      {"ten tags: no input", reply, "OPEN",
       Json{{"tags", Json::array({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})}}, QStringLiteral("u-1"), true,
       true, true, false, true, false, false, false, false},
      {"every right, unlinked", all, "OPEN", Json::object(), QStringLiteral("u-1"), true, true, true, false, true, true,
       true, false, true},
      {"every right, linked", all, "OPEN", Json{{"customerId", "cu-1"}}, QStringLiteral("u-1"), true, true, true, false,
       true, true, false, true, true},
      {"linked without the right", reply, "OPEN", Json{{"customerId", "cu-1"}}, QStringLiteral("u-1"), true, true, true,
       false, true, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SideView v = sideView(strings, thread(c.status, c.extra), c.rights, c.me, {});
    EXPECT_EQ(v.ownerEditable, c.owner);
    EXPECT_EQ(v.assignToMe, c.toMe);
    EXPECT_EQ(v.statusButton, c.statusButton);
    EXPECT_EQ(v.reopens, c.reopens);
    EXPECT_EQ(v.snooze, c.snooze);
    EXPECT_EQ(v.tagInput, c.tagInput);
    // Deleting a tag depends on the reply right alone. With ten tags the input is gone but the
    // tags can still be removed, which is the way to make room.
    EXPECT_EQ(v.tagDelete, c.rights.reply);
    EXPECT_EQ(v.linkCustomer, c.link);
    EXPECT_EQ(v.unlinkCustomer, c.unlink);
    EXPECT_EQ(v.orderFromChat, c.order);
  }

  // Of the two permissions, messenger.reply gives the reply right and orders.create the right to
  // place an order. The comparison below expects no further right from them.
  const ShopAccess access(api::AppAccessDto::fromJson(Json{{"tenantId", "s-1"},
                                                           {"role", "STAFF"},
                                                           {"posOnly", false},
                                                           {"permissions", {"messenger.reply", "orders.create"}}}));
  EXPECT_EQ(sideRights(&access), (SideRights{.reply = true, .createOrder = true}));
  EXPECT_EQ(sideRights(nullptr), SideRights{}) << "an access not loaded grants nothing";
}

TEST(ThreadSide, TheSnoozeAndAnswerLinesAndTheNotes) {
  const PosStrings strings(QStringLiteral("en"));
  const SideRights reply{.reply = true};
  // A response time of 90.7 seconds is a minute and a half and so rounds up to 2 min. The return
  // time is shown six hours ahead of UTC, which turns 04:00Z into 10:00.
  const SideView snoozed = sideView(
      strings, thread("SNOOZED", Json{{"snoozedUntil", "2026-12-18T04:00:00Z"}, {"lastResponseSeconds", 90.7}}), reply,
      std::nullopt, {});
  EXPECT_EQ(snoozed.snoozedLine, QStringLiteral("Comes back 18/12/2026, 10:00, or when the customer writes."));
  EXPECT_EQ(snoozed.lastAnswered, QStringLiteral("Last answered in 2 min."));
  // The return time is still set although the thread is open again, so the line has to depend on
  // the status and not on the field being present.
  const SideView open =
      sideView(strings, thread("OPEN", Json{{"snoozedUntil", "2026-12-18T04:00:00Z"}}), reply, std::nullopt, {});
  EXPECT_EQ(open.snoozedLine, std::nullopt) << "only a snoozed thread says when it comes back";
  EXPECT_EQ(open.lastAnswered, std::nullopt);
  EXPECT_EQ(open.tagHint, QStringLiteral("e.g. wholesale"));

  const std::map<QString, QString> names{{QStringLiteral("u-1"), QStringLiteral("Karim")}};
  const Instant now = at(u"2026-12-17T10:00:00Z");
  // A null author leaves the key out, which stands for a note that names nobody.
  const auto note = [](const char* author) {
    Json json{{"id", "n-1"}, {"body", "Call after 5"}, {"createdAt", "2026-12-17T09:58:00Z"}};
    if (author) json["authorUserId"] = author;
    return api::ThreadNoteDto::fromJson(json);
  };
  // A note can be deleted when its author is the signed-in user, whether or not that user has a
  // name in the map: u-7 has none, yet may delete the note, and the line then shows only the time.
  // If either the author or the user is missing, the note cannot be deleted.
  const struct {
    const char* name;
    const char* author;
    std::optional<QString> me;
    const char* meta;
    bool deletable;
  } cases[] = {
      {"mine", "u-1", QStringLiteral("u-1"), "Karim · 2 min ago", true},
      {"a colleague's", "u-1", QStringLiteral("u-2"), "Karim · 2 min ago", false},
      {"a former member's", "u-7", QStringLiteral("u-7"), "2 min ago", true},
      {"no author", nullptr, QStringLiteral("u-1"), "2 min ago", false},
      {"signed out", "u-1", std::nullopt, "Karim · 2 min ago", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NoteView v = noteView(strings, note(c.author), names, c.me, now);
    EXPECT_EQ(v.meta, QString::fromUtf8(c.meta));
    EXPECT_EQ(v.deletable, c.deletable);
  }
}

TEST(ThreadSide, AnOrderFromTheChatCarriesTheThreadAndTheNameWhateverTheNameHolds) {
  // The names hold characters that mean something in an address: "&" and "=" would split the
  // query, "#" would end it, and "+" and "%" have readings of their own. Each must come back as
  // part of the name.
  const struct {
    const char* name;
    QString thread;
    std::optional<QString> customer;
  } cases[] = {
      {"plain", "t-1", QStringLiteral("Rahim Uddin")},
      {"a name that tries another thread", "t-1", QStringLiteral("Ann&thread=t-666#x")},
      {"plus, percent and Bengali", "t-1", QStringLiteral("রহিম + 100% ?=")},
      {"no name", "t-2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString location = orderFromChatLocation(c.thread, c.customer);
    ASSERT_TRUE(location.startsWith(QStringLiteral("/orders/new?")));
    // Read back both ways: by the router and by QUrlQuery.
    const Location read = Location::parse(location);
    EXPECT_EQ(read.path, QStringLiteral("/orders/new"));
    // A missing name must read back as an absent key and not as an empty one, since the expected
    // value is then nullopt.
    EXPECT_EQ(read.query.value(QStringLiteral("thread")), c.thread);
    EXPECT_EQ(read.query.value(QStringLiteral("name")), c.customer);
    // The size shows that nothing in the name became a parameter of its own: "Ann&thread=t-666#x"
    // still leaves two entries, the thread and the name.
    EXPECT_EQ(read.query.size(), c.customer ? 2u : 1u);
    const QUrlQuery query(location.mid(location.indexOf(u'?') + 1));
    // All values of "thread" are asked for, not just the first, so a second one brought in through
    // the name would show up in the list.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("thread"), QUrl::FullyDecoded), QStringList{c.thread});
    if (c.customer) EXPECT_EQ(query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), *c.customer);
  }
}

TEST(ThreadSide, TheLinkedCustomerCardFollowsTheRights) {
  const PosStrings strings(QStringLiteral("en"));
  const api::CustomerDto customer = api::CustomerDto::fromJson(Json{{"id", "cu-1"},
                                                                    {"status", "ACTIVE"},
                                                                    {"ordersCount", 7},
                                                                    {"totalSpent", "12500.00"},
                                                                    {"guest", false},
                                                                    {"createdAt", "2026-01-01T00:00:00Z"},
                                                                    {"firstName", "Rahim"},
                                                                    {"phone", "01711-000000"}});
  Json rows = Json::array();
  // Seven orders, numbered 1001 to 1007, are more than the card shows, which lets the cases below
  // see the limit of five.
  for (int i = 1; i <= 7; ++i) {
    rows.push_back(Json{{"id", "o-" + std::to_string(i)},
                        {"orderNumber", std::to_string(1000 + i)},
                        {"status", "DELIVERED"},
                        {"paymentStatus", "PAID"},
                        {"nextStatuses", Json::array()},
                        {"grandTotal", "100.00"},
                        {"currency", "BDT"},
                        {"itemCount", 1},
                        {"placedAt", "2026-12-01T00:00:00Z"},
                        {"source", "WEB"}});
  }
  Json page{{"data", rows},
            {"meta", Json{{"page", 1},
                          {"limit", 10},
                          {"total", 7},
                          {"totalPages", 1},
                          {"hasNextPage", false},
                          {"hasPreviousPage", false}}}};
  const api::AppOrderPageDto orders = api::AppOrderPageDto::fromJson(page);
  // The customer and the orders are passed in every case, so what is left out is left out by the
  // rights alone. Without readCustomer there is no name, without readOrders the seven orders give
  // an empty list, and unlinking follows editCustomer.
  const struct {
    const char* name;
    SideRights rights;
    bool named;
    size_t orders;
    bool unlink;
  } cases[] = {
      {"every right", {.editCustomer = true, .readCustomer = true, .readOrders = true}, true, 5, true},
      {"no customer read", {.editCustomer = true, .readOrders = true}, false, 5, true},
      {"no orders read", {.readCustomer = true}, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkedCustomerView v = linkedCustomerView(strings, &customer, &orders, QStringLiteral("BDT"), c.rights);
    EXPECT_EQ(v.name.has_value(), c.named);
    EXPECT_EQ(v.pageButtonEnabled, c.rights.readCustomer);
    EXPECT_EQ(v.orders.size(), c.orders);
    EXPECT_EQ(v.unlink, c.unlink);
    // The name and contact lines are checked only where the name may be seen.
    if (c.named) {
      EXPECT_EQ(*v.name, QStringLiteral("Rahim"));
      ASSERT_EQ(v.lines.size(), 3u) << "no e-mail line without an e-mail";
      EXPECT_EQ(v.lines[0], std::make_pair(QStringLiteral("Customer phone"), QStringLiteral("01711-000000")));
      EXPECT_EQ(v.lines[1], std::make_pair(QStringLiteral("Orders"), QStringLiteral("7")));
    }
    // The list starts from the front of the page, so 1001 is first, and the view adds the "#"
    // before the number.
    if (c.orders) EXPECT_EQ(v.orders[0].number, QStringLiteral("#1001"));
  }

  // A customer with no name, phone or e-mail, so the picker row has to fall back. The order count
  // comes as 2.0 and must still read as a whole number.
  const api::CustomerDto bare = api::CustomerDto::fromJson(Json{{"id", "cu-2"},
                                                                {"status", "ACTIVE"},
                                                                {"ordersCount", 2.0},
                                                                {"totalSpent", "0"},
                                                                {"guest", true},
                                                                {"createdAt", "2026-01-01T00:00:00Z"}});
  const PickerRow row = pickerRow(strings, bare);
  EXPECT_EQ(row.name, QStringLiteral("Customer"));
  EXPECT_EQ(row.contact, QString()) << "neither phone nor e-mail leaves an empty line";
  EXPECT_EQ(row.orders, QStringLiteral("2 orders"));
  EXPECT_EQ(pickerRow(strings, customer).contact, QStringLiteral("01711-000000"));
}

}  // namespace
}  // namespace ivrelt
