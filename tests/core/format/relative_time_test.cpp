// The short "how long ago" texts at each of their boundaries.
#include "core/format/relative_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ivrelt {
namespace {

TEST(RelativeTime, EachStepAtItsBoundary) {
  const PosStrings en(QStringLiteral("en"));
  const Instant now = *Instant::parseIso8601(QStringLiteral("2025-03-12T08:00:00.000Z"));
  constexpr std::int64_t kSecond = 1'000'000;
  struct Case {
    const char* name;
    std::int64_t ago;  // microseconds
    const char* text;
  };
  const Case cases[] = {
      {"thirty seconds", 30 * kSecond, "just now"},
      {"a microsecond short of a minute", 60 * kSecond - 1, "just now"},
      {"in the future", -90 * kSecond, "just now"},
      {"one minute", 60 * kSecond, "1 min ago"},
      {"59 min 59 s", (59 * 60 + 59) * kSecond, "59 min ago"},
      {"60 minutes", 3600 * kSecond, "1 h ago"},
      {"23 h 59 min", (23 * 3600 + 59 * 60) * kSecond, "23 h ago"},
      // 08:00 UTC is 14:00 in the shop; two days back is Monday the 10th.
      {"two days", 2 * 86400 * kSecond, "Mon 14:00"},
      {"six days and a bit", (6 * 86400 + 3600) * kSecond, "Thu 13:00"},
      {"exactly seven days", 7 * 86400 * kSecond, "5 Mar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Instant then = Instant::fromUtcMicros(now.utcMicros() - c.ago);
    EXPECT_EQ(relativeTime(en, then, now), QString::fromUtf8(c.text));
  }
  // The weekday stays English in Bengali; the other steps follow the language.
  const PosStrings bn(QStringLiteral("bn"));
  EXPECT_EQ(relativeTime(bn, Instant::fromUtcMicros(now.utcMicros() - 2 * 86400 * kSecond), now),
            QStringLiteral("Mon 14:00"));
  EXPECT_EQ(relativeTime(bn, Instant::fromUtcMicros(now.utcMicros() - 120 * kSecond), now),
            bn("m.minutesAgo", {{QStringLiteral("n"), 2}}));
}

}  // namespace
}  // namespace ivrelt
