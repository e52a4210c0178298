// What the inbox sends about a thread: the "before" of older messages, the snooze times, and
// replies holding exactly one thing.
#include <gtest/gtest.h>

#include "core/api/generated/models/threads.h"
#include "core/inbox/thread_requests.h"
#include "support/scoped_time_zone.h"

namespace ivrelt::inbox {
namespace {

// Dereferences the parse result unchecked, so the text must be valid; one without an offset is
// allowed.
Instant at(const char16_t* iso) { return *Instant::parseIso8601(iso); }

// A time without an offset is taken as shop time, so 10:15 becomes 04:15 UTC; read in the New York
// zone set here it would be 15:15. The text has at least three decimals, and six when there are
// microseconds, so the moment sent is not rounded.
TEST(ThreadRequests, BeforeIsTheMessagesMomentInUtcWithMilliseconds) {
  // This computer's zone must not matter: the shop's clock is UTC+6 wherever the program runs.
  const test::ScopedTimeZone zone("America/New_York");
  const struct {
    const char* name;
    const char16_t* createdAt;
    const char* before;
  } cases[] = {
      {"on the shop's clock", u"2026-12-15T10:15:30.250+06:00", "2026-12-15T04:15:30.250Z"},
      {"a shop time without a zone", u"2026-12-15T10:15:30.250", "2026-12-15T04:15:30.250Z"},
      {"already in UTC", u"2026-12-15T04:15:30.250Z", "2026-12-15T04:15:30.250Z"},
      {"whole seconds still carry milliseconds", u"2026-12-15T10:15:30+06:00", "2026-12-15T04:15:30.000Z"},
      {"microseconds kept", u"2026-12-15T10:15:30.250123+06:00", "2026-12-15T04:15:30.250123Z"},
      {"across midnight into the day before", u"2026-01-01T05:59:59.999+06:00", "2025-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messagesBefore(at(c.createdAt)).toStdString(), c.before);
  }
}

// An hour and a week are added to the exact moment, milliseconds included. Tomorrow morning is
// 10:00 on the next shop day, which is 04:00 UTC. At 18:00 UTC on 15 December the shop is already
// on the 16th, so the result is the 17th; a millisecond earlier it is the 16th.
TEST(ThreadRequests, SnoozePresetsCountFromTheMomentOfTheChoice) {
  const test::ScopedTimeZone zone("Europe/London");
  const struct {
    const char* name;
    SnoozePreset preset;
    const char16_t* now;
    const char* until;
  } cases[] = {
      {"one hour", SnoozePreset::oneHour, u"2026-12-15T10:15:30.250+06:00", "2026-12-15T05:15:30.250Z"},
      {"one week", SnoozePreset::oneWeek, u"2026-12-15T10:15:30.250+06:00", "2026-12-22T04:15:30.250Z"},
      {"tomorrow morning from a shop morning", SnoozePreset::tomorrowMorning, u"2026-12-15T09:00:00+06:00",
       "2026-12-16T04:00:00.000Z"},
      {"tomorrow morning from a shop evening", SnoozePreset::tomorrowMorning, u"2026-12-15T23:59:59.999+06:00",
       "2026-12-16T04:00:00.000Z"},
      // 18:00 UTC is already the next shop day: its tomorrow is a day later.
      {"tomorrow morning just after shop midnight", SnoozePreset::tomorrowMorning, u"2026-12-15T18:00:00Z",
       "2026-12-17T04:00:00.000Z"},
      {"tomorrow morning just before shop midnight", SnoozePreset::tomorrowMorning, u"2026-12-15T17:59:59.999Z",
       "2026-12-16T04:00:00.000Z"},
      {"tomorrow morning at the year's end", SnoozePreset::tomorrowMorning, u"2026-12-31T12:00:00+06:00",
       "2027-01-01T04:00:00.000Z"},
      {"tomorrow morning from a shop night at the year's end", SnoozePreset::tomorrowMorning, u"2026-12-31T17:30:00Z",
       "2027-01-01T04:00:00.000Z"},
      // Before 10:00 on the shop's clock it is still the next day's 10:00, not the same day's.
      {"tomorrow morning from the small hours", SnoozePreset::tomorrowMorning, u"2026-12-15T02:30:00+06:00",
       "2026-12-16T04:00:00.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snoozeUntil(c.preset, at(c.now)).toIso8601().toStdString(), c.until);
    // Compares the whole body as text, so an extra field or a time written differently from
    // snoozeUntil's own would fail.
    EXPECT_EQ(snoozeStatus(c.preset, at(c.now)).toJson().dump(),
              std::string(R"({"status":"SNOOZED","snoozedUntil":")") + c.until + "\"}");
  }
}

// The tag is left out when false instead of being sent as false. Text is trimmed before it is
// judged, so blanks alone give no reply even with the tag set, and neither does an empty media id.
TEST(ThreadRequests, RepliesHoldTextOrPhotoAndTheTagOnlyWhenTrue) {
  const struct {
    const char* name;
    std::optional<api::ThreadReplyDto> reply;
    const char* body;  // nullptr: nothing to send
  } cases[] = {
      {"text, trimmed", textReply("  Hello \n", false), R"({"text":"Hello"})"},
      {"tagged text", textReply("Hello", true), R"({"text":"Hello","humanAgentTag":true})"},
      {"blank text", textReply(" \t\n", true), nullptr},
      {"photo", photoReply("m-1", false), R"({"mediaId":"m-1"})"},
      {"tagged photo", photoReply("m-1", true), R"({"mediaId":"m-1","humanAgentTag":true})"},
      {"no photo", photoReply("", false), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.body) {
      // Stops the test if no reply was built, since the next check dereferences it.
      ASSERT_TRUE(c.reply);
      EXPECT_EQ(c.reply->toJson().dump(), c.body);
    } else {
      EXPECT_FALSE(c.reply);
    }
  }
}

}  // namespace
}  // namespace ivrelt::inbox
