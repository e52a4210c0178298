// Thread models: a thread reads back as sent, what a reply must hold to read, and the request
// bodies that must never go out as they are.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/api/generated/models/threads.h"
#include "support/read_failure.h"
#include "support/round_trip.h"
#include "thread_fixtures.h"

namespace ivrelt::api {
namespace {

using test::expectSpoiledReadFailures;
using test::readFailure;

// Round trips work in both directions: reading must lose nothing, and writing must add nothing.
// The bare thread matters for the second half, since an absent optional key must not come back as
// a null.
TEST(ThreadModels, AThreadReadsBackAsSentWithEveryKeyOrOnlyTheRequiredOnes) {
  {
    SCOPED_TRACE("every key");
    test::expectRoundTrip<ThreadDto>(fullThreadJson());
  }
  {
    SCOPED_TRACE("required keys only");
    test::expectRoundTrip<ThreadDto>(minimalThreadJson());
  }
  const auto bare = ThreadDto::fromJson(minimalThreadJson());
  // One check covers four optional fields: if a single one held a value, the whole expression
  // would be true and the test would fail.
  EXPECT_FALSE(bare.preview || bare.assigneeUserId || bare.awaitingSince || bare.snoozedUntil);
  // The full thread gives 42.5 here, which has to stay a real number and not be cut to 42.
  EXPECT_TRUE(ThreadDto::fromJson(fullThreadJson()).lastResponseSeconds->isReal());
}

TEST(ThreadModels, UnlistedValuesReadAsTheCatchAllAndPagesEndWithoutACursor) {
  // Starts from the full thread because the bare one has no preview, and the preview's origin is
  // one of the four values replaced below.
  Json thread = fullThreadJson();
  thread["status"] = "ARCHIVED";
  thread["channel"] = "WHATSAPP";
  thread["conversation"]["mode"] = "BOT";
  thread["preview"]["origin"] = "PARTNER";
  // An unlisted value must not fail the read, so that a service which adds a status or channel
  // does not make whole threads unreadable.
  const auto read = ThreadDto::fromJson(thread);
  EXPECT_TRUE(read.status.isUnknown() && read.channel.isUnknown() && read.conversation.mode.isUnknown() &&
              read.preview->origin.isUnknown());

  // A missing cursor and a null one both mean the last page. The page is built anew in each pass,
  // so the first pass has no nextCursor key at all.
  for (const bool asNull : {false, true}) {
    SCOPED_TRACE(asNull ? "cursor null" : "cursor missing");
    Json page = Json{{"data", Json::array({minimalThreadJson()})}};
    if (asNull) page["nextCursor"] = nullptr;
    EXPECT_FALSE(ThreadPageDto::fromJson(page).nextCursor);
  }
  const auto messages = ThreadMessagePageDto::fromJson(Json{{"data", Json::array()}, {"hasMore", false}});
  EXPECT_TRUE(messages.data.empty());
  EXPECT_FALSE(messages.hasMore);
}

// A single bad key anywhere makes the whole reply fail, and the error names the model that holds
// the key, not the outer one that was asked for.
TEST(ThreadModels, AReplyFailsWholeNamingTheInnermostModelAndKey) {
  // A reply that reads well as it stands. Each row below spoils one thing in it, so the failure
  // can come only from that change.
  const Json detail = Json{
      {"thread", fullThreadJson()},
      {"notes", Json::array({Json{{"id", "n-1"}, {"body", "Asked twice"}, {"createdAt", "2026-12-15T04:00:00.000Z"}}})},
      {"canReply", false},
      {"canReplyWithTag", true}};
  // Optional does not mean unchecked. A thread may lack a preview or a snooze time, as the bare
  // one does, but a preview that is present needs its hasAttachment, and a snoozedUntil that is
  // present must parse. The unread count given as "2" fails too, because text is not turned into a
  // number.
  expectSpoiledReadFailures<ThreadDetailDto>(
      detail,
      {{"thread without tags", [](Json& d) { d["thread"].erase("tags"); }, "ThreadDto", "tags"},
       {"thread without conversation", [](Json& d) { d["thread"].erase("conversation"); }, "ThreadDto", "conversation"},
       {"unread count as text", [](Json& d) { d["thread"]["conversation"]["unreadCount"] = "2"; },
        "ThreadConversationDto", "unreadCount"},
       {"preview without its attachment flag", [](Json& d) { d["thread"]["preview"].erase("hasAttachment"); },
        "ThreadPreviewDto", "hasAttachment"},
       {"snooze time that does not parse", [](Json& d) { d["thread"]["snoozedUntil"] = "later"; }, "ThreadDto",
        "snoozedUntil"},
       {"note without time", [](Json& d) { d["notes"][0].erase("createdAt"); }, "ThreadNoteDto", "createdAt"},
       {"no tag flag", [](Json& d) { d.erase("canReplyWithTag"); }, "ThreadDetailDto", "canReplyWithTag"}});
  expectSpoiledReadFailures<ThreadMessagePageDto>(
      Json{{"data", Json::array({messageJson("m-1", "2026-12-15T04:15:30.250Z")})}, {"hasMore", true}},
      {{"no hasMore", [](Json& p) { p.erase("hasMore"); }, "ThreadMessagePageDto", "hasMore"},
       {"message without images", [](Json& p) { p["data"][0].erase("images"); }, "ThreadMessageDto", "images"},
       {"an image that is no text", [](Json& p) { p["data"][0]["images"] = Json::array({1}); }, "ThreadMessageDto",
        "images"}});
  // The open count of 2.5 is not what fails here: the error names the missing waiting key, so a
  // fractional count is accepted.
  EXPECT_EQ(readFailure([] {
              ThreadCountsDto::fromJson(Json{{"mine", 1}, {"unassigned", 0}, {"open", 2.5}, {"snoozed", 0}});
            }),
            "ThreadCountsDto.waiting");
  expectSpoiledReadFailures<SavedReplyListDto>(
      Json{{"data",
            Json::array(
                {Json{{"id", "r-1"}, {"title", "Hi"}, {"body", "Hello"}, {"updatedAt", "2026-12-15T04:00:00.000Z"}}})},
           {"limit", 50}},
      {{"saved reply without time", [](Json& l) { l["data"][0].erase("updatedAt"); }, "SavedReplyDto", "updatedAt"},
       {"no limit", [](Json& l) { l.erase("limit"); }, "SavedReplyListDto", "limit"}});
  EXPECT_EQ(readFailure([] { TagCountDto::fromJson(Json{{"tag", "eid"}, {"count", "3"}}); }), "TagCountDto.count");
  EXPECT_TRUE(SavedReplyListDto::fromJson(Json{{"data", Json::array()}, {"limit", 50}}).data.empty());
}

// The reply type can hold both fields at once, so the rule is enforced when the body is made.
TEST(ThreadModels, AReplyNeverCarriesBothTextAndPhoto) {
  const struct {
    const char* name;
    ThreadReplyDto reply;
    const char* body;  // nullptr: refused
  } cases[] = {
      {"text", {.text = "Hello"}, R"({"text":"Hello"})"},
      {"tagged text", {.text = "Hello", .humanAgentTag = true}, R"({"text":"Hello","humanAgentTag":true})"},
      {"photo", {.mediaId = "m-1"}, R"({"mediaId":"m-1"})"},
      {"tagged photo", {.mediaId = "m-1", .humanAgentTag = true}, R"({"mediaId":"m-1","humanAgentTag":true})"},
      {"text and photo", {.text = "Hello", .mediaId = "m-1"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the dumped text also fixes the order of the keys, with humanAgentTag last.
    if (c.body) {
      EXPECT_EQ(c.reply.toJson().dump(), c.body);
    } else {
      // The refusal is an exception from toJson, so there is no body that could be sent.
      EXPECT_THROW(c.reply.toJson(), std::logic_error);
    }
  }
}

}  // namespace
}  // namespace ivrelt::api
