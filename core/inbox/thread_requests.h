#pragma once
// What the inbox sends about a thread that needs working out: the "before" of the next older
// page of messages, the snooze times it offers, and replies that hold exactly one thing.
#include <QString>

#include <optional>

#include "core/api/generated/models/threads.h"
#include "core/time/instant.h"

namespace ivrelt::inbox {

// The "before" of the page older than the message created at `createdAt`: that moment in UTC
// with milliseconds (microseconds when not zero) and "Z". A time without a zone is taken on
// the shop's clock, never on this computer's.
QString messagesBefore(const Instant& createdAt);

enum class SnoozePreset {
  oneHour,
  tomorrowMorning,  // 10:00 of the next day on the shop's clock
  oneWeek,
};

// When a thread snoozed at `now` comes back, in UTC.
Instant snoozeUntil(SnoozePreset preset, const Instant& now);
// The status change that snoozes a thread until then.
api::SetThreadStatusDto snoozeStatus(SnoozePreset preset, const Instant& now);

// A reply with the composer's text, trimmed; nothing for text that is blank. The human-agent
// tag is set only when the thread allows tagged replies alone, and never sent as false.
std::optional<api::ThreadReplyDto> textReply(const QString& text, bool underHumanAgentTag);
// A reply with one uploaded photo; nothing without a media id.
std::optional<api::ThreadReplyDto> photoReply(const QString& mediaId, bool underHumanAgentTag);

}  // namespace ivrelt::inbox
