/*
 * Builds the values and bodies that thread requests carry. Times pass through inUtc first, so the
 * arithmetic after it works on UTC alone; the reply builders return nothing rather than an empty
 * reply.
 */
#include "core/inbox/thread_requests.h"

#include <cstdint>

#include "core/api/generated/models/threads.h"
#include "core/format/dates.h"

namespace ivrelt::inbox {
namespace {

constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kShopOffset = 6 * 3600 * kSecond;

Instant later(const Instant& utc, std::int64_t seconds) {
  return Instant::fromUtcMicros(utc.micros() + seconds * kSecond);
}

Instant inUtc(const Instant& instant) {
  // Without a zone the microseconds count the shop's clock reading, so 16:00 becomes 10:00 UTC.
  return instant.isUtc() ? instant : Instant::fromUtcMicros(instant.micros() - kShopOffset);
}

}  // namespace

QString messagesBefore(const Instant& createdAt) { return inUtc(createdAt).toIso8601(); }

Instant snoozeUntil(SnoozePreset preset, const Instant& now) {
  const Instant utc = inUtc(now);
  switch (preset) {
    case SnoozePreset::oneHour:
      return later(utc, 3600);
    case SnoozePreset::tomorrowMorning:
      // The day is taken on the shop's clock: Monday 20:00 UTC is already Tuesday 02:00 there, so
      // the thread returns on Wednesday at 10:00, which is 04:00 UTC.
      return later(dhakaDayStart(inDhaka(utc).date.addDays(1)), 10 * 3600);
    case SnoozePreset::oneWeek:
      return later(utc, 7 * 24 * 3600);
  }
  // Reached only by a value outside the enumerators.
  return utc;
}

api::SetThreadStatusDto snoozeStatus(SnoozePreset preset, const Instant& now) {
  return {.status = api::SetThreadStatusDtoStatus::snoozed, .snoozedUntil = snoozeUntil(preset, now).toIso8601()};
}

std::optional<api::ThreadReplyDto> textReply(const QString& text, bool underHumanAgentTag) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  api::ThreadReplyDto reply{.text = trimmed};
  if (underHumanAgentTag) reply.humanAgentTag = true;
  return reply;
}

std::optional<api::ThreadReplyDto> photoReply(const QString& mediaId, bool underHumanAgentTag) {
  if (mediaId.isEmpty()) return std::nullopt;
  api::ThreadReplyDto reply{.mediaId = mediaId};
  if (underHumanAgentTag) reply.humanAgentTag = true;
  return reply;
}

}  // namespace ivrelt::inbox
