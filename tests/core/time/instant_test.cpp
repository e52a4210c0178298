/*
 * Checks Instant by sending text through parsing, writing and parsing again, by feeding it
 * malformed text, and by converting to and from QDateTime. An Instant is a count of microseconds
 * plus a kind, UTC or local, and both take part in equality. For a local one micros() counts the
 * civil time as if it were UTC, and the real moment is worked out from the time zone only on
 * conversion. Tests that depend on the zone therefore set it with a ScopedTimeZone.
 */
#include "core/time/instant.h"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace ivrelt {
namespace {

using test::ScopedTimeZone;

// Seconds since the Unix epoch scaled to microseconds. The LL keeps the product in 64 bits; it
// would overflow a 32-bit integer.
constexpr std::int64_t k2024_03_05T10_20_30Z = 1709634030LL * 1'000'000;

// written can differ from text because output has one form: three fraction digits, or six when the
// microseconds are not whole milliseconds, Z for UTC and no suffix for local.
struct RoundTrip {
  const char* text;
  std::int64_t micros;
  bool local;
  const char* written;
};

TEST(Instant, ParsesAndWritesTheAcceptedForms) {
  // An offset is taken off to reach UTC: 16:20:30+06:00 and 05:50:30-0430 are both 10:20:30Z.
  // Digits beyond microseconds are cut, not rounded, so .123456789 ends in 456. The value -1 makes
  // sure that times before 1970 borrow from the previous second instead of writing a negative
  // fraction.
  const RoundTrip cases[] = {
      {"2024-03-05T10:20:30Z", k2024_03_05T10_20_30Z, false, "2024-03-05T10:20:30.000Z"},
      {"2024-03-05T10:20:30.5Z", k2024_03_05T10_20_30Z + 500'000, false, "2024-03-05T10:20:30.500Z"},
      {"2024-03-05T10:20:30.123456Z", k2024_03_05T10_20_30Z + 123'456, false, "2024-03-05T10:20:30.123456Z"},
      {"2024-03-05T10:20:30.000001Z", k2024_03_05T10_20_30Z + 1, false, "2024-03-05T10:20:30.000001Z"},
      {"2024-03-05T10:20:30.123456789Z", k2024_03_05T10_20_30Z + 123'456, false, "2024-03-05T10:20:30.123456Z"},
      {"2024-03-05T16:20:30+06:00", k2024_03_05T10_20_30Z, false, "2024-03-05T10:20:30.000Z"},
      {"2024-03-05T05:50:30-0430", k2024_03_05T10_20_30Z, false, "2024-03-05T10:20:30.000Z"},
      {"2024-03-05 10:20:30z", k2024_03_05T10_20_30Z, false, "2024-03-05T10:20:30.000Z"},
      {"2024-03-05T10:20:30", k2024_03_05T10_20_30Z, true, "2024-03-05T10:20:30.000"},
      {"2024-03-05T10:20:30.120", k2024_03_05T10_20_30Z + 120'000, true, "2024-03-05T10:20:30.120"},
      {"2024-03-05", k2024_03_05T10_20_30Z - (10 * 3600 + 20 * 60 + 30) * 1'000'000LL, true, "2024-03-05T00:00:00.000"},
      {"1969-12-31T23:59:59.999999Z", -1, false, "1969-12-31T23:59:59.999999Z"},
      {"2024-02-29T00:00:00Z", 1709164800LL * 1'000'000, false, "2024-02-29T00:00:00.000Z"},
      // What a service may send besides the full form: no seconds, an offset of whole hours.
      {"2024-03-05T10:20Z", k2024_03_05T10_20_30Z - 30'000'000, false, "2024-03-05T10:20:00.000Z"},
      {"2024-03-05T16:20+06:00", k2024_03_05T10_20_30Z - 30'000'000, false, "2024-03-05T10:20:00.000Z"},
      {"2024-03-05T10:20", k2024_03_05T10_20_30Z - 30'000'000, true, "2024-03-05T10:20:00.000"},
      {"2024-03-05T16:20:30+06", k2024_03_05T10_20_30Z, false, "2024-03-05T10:20:30.000Z"},
      {"2024-03-05T06:20:30.5-04", k2024_03_05T10_20_30Z + 500'000, false, "2024-03-05T10:20:30.500Z"},
      {"2024-03-05T16:20+06", k2024_03_05T10_20_30Z - 30'000'000, false, "2024-03-05T10:20:00.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Instant::ParseError error;
    const auto parsed = Instant::parseIso8601(QString::fromLatin1(c.text), &error);
    // An assertion, because the lines below dereference the result.
    ASSERT_TRUE(parsed.has_value()) << error.message.toStdString() << " at " << error.offset;
    EXPECT_EQ(parsed->micros(), c.micros);
    EXPECT_EQ(parsed->isLocal(), c.local);
    EXPECT_EQ(parsed->toIso8601(), QString::fromLatin1(c.written));
    const auto again = Instant::parseIso8601(parsed->toIso8601());
    ASSERT_TRUE(again.has_value());
    // Parsing the written text must give back the same count and the same kind, so writing loses
    // nothing. Equal instants must also hash alike to work as keys.
    EXPECT_EQ(*again, *parsed);
    EXPECT_EQ(qHash(*again), qHash(*parsed));
  }
}

TEST(Instant, RefusesMalformedTextNamingTheOffset) {
  const struct {
    const char* text;
    // The position in the decoded text where parsing gave up. In "2024-3-05" it is 6, the dash
    // standing where the second month digit belongs; a month of 13 is well formed but out of
    // range, so it points at the start of the field, 5.
    qsizetype offset;
  } cases[] = {
      {"", 0},
      {"2024-3-05", 6},
      {"2024-13-05", 5},
      {"2023-02-29", 8},
      {"2024-03-05T", 11},
      {"2024-03-05T24:00:00Z", 11},
      {"2024-03-05T10:20.5Z", 16},
      {"2024-03-05T10:20:Z", 17},
      {"2024-03-05T10:20:30+06:", 23},
      {"2024-03-05T10:20:30+0", 21},
      {"2024-03-05T10:20:60Z", 17},
      {"2024-03-05T10:20:30.Z", 20},
      {"2024-03-05T10:20:30.1234567890Z", 29},
      {"2024-03-05T10:20:30+6", 21},
      {"2024-03-05T10:20:30+06:00x", 25},
      {"2024-03-05T10:20:30 UTC", 19},
      {"2024-03-05x", 10},
      {"२०२४-03-05", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Instant::ParseError error;
    // fromUtf8 is needed for the last case, whose digits are Devanagari. They are digits to
    // Unicode, yet only 0 to 9 are accepted.
    EXPECT_FALSE(Instant::parseIso8601(QString::fromUtf8(c.text), &error).has_value());
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_EQ(error.offset, c.offset);
  }
}

TEST(Instant, EqualityNeedsTheSameKind) {
  const auto utc = *Instant::parseIso8601(u"2024-03-05T10:20:30Z");
  const auto local = *Instant::parseIso8601(u"2024-03-05T10:20:30");
  EXPECT_EQ(utc.micros(), local.micros());
  EXPECT_NE(utc, local);
  // With equal counts the kind decides, UTC first, so the order agrees with equality and neither
  // value counts as equivalent to the other.
  EXPECT_LT(utc, local);
  EXPECT_LT(Instant::fromUtcMicros(1), Instant::fromUtcMicros(2));
}

TEST(Instant, LocalTimesKeepTheirCivilTimeInAnyZone) {
  const QString text = QStringLiteral("2024-07-01T09:30:00.250");
  std::optional<Instant> inDhaka, inNewYork;
  {
    ScopedTimeZone tz("Asia/Dhaka");
    inDhaka = Instant::parseIso8601(text);
    // Dhaka is six hours ahead of UTC, so 09:30 there is 03:30Z.
    EXPECT_EQ(inDhaka->toUtc().toIso8601(), QStringLiteral("2024-07-01T03:30:00.250Z"));
  }
  {
    ScopedTimeZone tz("America/New_York");
    inNewYork = Instant::parseIso8601(text);
    EXPECT_EQ(inNewYork->toIso8601(), text);
    // Daylight saving time: four hours behind UTC in July.
    EXPECT_EQ(inNewYork->toUtc().toIso8601(), QStringLiteral("2024-07-01T13:30:00.250Z"));
    // utcMicros() applies the zone in force at the time of the call, so this has to stay inside
    // the scope.
    EXPECT_EQ(inNewYork->utcMicros(), inNewYork->toUtc().micros());
  }
  // Compared after both scopes have ended: the two stand for different moments in their zones but
  // hold the same civil time, and that is what equality looks at.
  EXPECT_EQ(*inDhaka, *inNewYork);
}

TEST(Instant, ConvertsToAndFromQDateTime) {
  const auto utc = *Instant::parseIso8601(u"2024-03-05T10:20:30.123456Z");
  const QDateTime q = utc.toQDateTime();
  EXPECT_EQ(q.timeSpec(), Qt::UTC);
  // QDateTime holds milliseconds, so the trailing 456 microseconds are dropped here and are
  // missing after the way back.
  EXPECT_EQ(q.toMSecsSinceEpoch(), k2024_03_05T10_20_30Z / 1000 + 123);
  EXPECT_EQ(Instant::fromQDateTime(q)->toIso8601(), QStringLiteral("2024-03-05T10:20:30.123Z"));

  // A zone other than UTC, so that mixing up local time and UTC would show on any machine.
  ScopedTimeZone tz("Asia/Dhaka");
  const auto local = *Instant::parseIso8601(u"2024-03-05T10:20:30.500");
  const QDateTime ql = local.toQDateTime();
  EXPECT_EQ(ql.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(ql.time(), QTime(10, 20, 30, 500));
  EXPECT_EQ(*Instant::fromQDateTime(ql), local);

  const QDateTime offset(QDate(2024, 3, 5), QTime(16, 20, 30), QTimeZone(6 * 3600));
  EXPECT_EQ(Instant::fromQDateTime(offset)->toIso8601(), QStringLiteral("2024-03-05T10:20:30.000Z"));
  EXPECT_FALSE(Instant::fromQDateTime(QDateTime()).has_value());
}

TEST(Instant, NowIsUtcAndCurrent) {
  const Instant now = Instant::nowUtc();
  EXPECT_TRUE(now.isUtc());
  // Both sides are in milliseconds, and five seconds of slack keep a slow machine from failing the
  // test.
  EXPECT_LE(std::abs(now.micros() / 1000 - QDateTime::currentMSecsSinceEpoch()), 5000);
}

}  // namespace
}  // namespace ivrelt
