/*
 * Checks the conversion from instants to the shop's clock, which is six hours ahead of UTC, and
 * what is built on it: day starts, day windows, counts of owed days and display texts. Most cases
 * sit around 18:00 UTC, where the shop's date changes, since an error in the offset or in rounding
 * shows up there as a wrong day.
 */
#include "core/format/dates.h"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.h"

#include <ctime>

namespace ivrelt {
namespace {

using test::ScopedTimeZone;

// The parse result is dereferenced unchecked, so pass only texts that are valid ISO 8601.
Instant utc(const char* text) { return *Instant::parseIso8601(QString::fromLatin1(text)); }

// Fractions are cut towards the earlier second, also before 1970. Half a second before 18:00 UTC
// on 31 December 1969 must read 23:59:59; cutting towards zero would give midnight on 1 January.
TEST(ShopClock, WallClockIsUtcPlusSixWithoutSubseconds) {
  EXPECT_EQ(inDhaka(utc("2025-12-31T18:30:00Z")), (ShopDateTime{QDate(2026, 1, 1), QTime(0, 30)}));
  EXPECT_EQ(inDhaka(utc("2025-03-05T08:07:59.999999Z")), (ShopDateTime{QDate(2025, 3, 5), QTime(14, 7, 59)}));
  EXPECT_EQ(inDhaka(utc("2025-03-05T14:07:00+06:00")), (ShopDateTime{QDate(2025, 3, 5), QTime(14, 7)}));
  EXPECT_EQ(inDhaka(utc("1969-12-31T17:59:59.5Z")), (ShopDateTime{QDate(1969, 12, 31), QTime(23, 59, 59)}));
  EXPECT_EQ(dhakaToday(utc("2024-02-28T18:00:00Z")), (ShopDateTime{QDate(2024, 2, 29), QTime(0, 0)}));
}

TEST(ShopClock, LocalTimesAreTakenToUtcFirst) {
  // Fixes the zone used for texts without an offset, so 20:30 on 1 July is four hours behind UTC
  // on any computer. It has to stay in scope for the whole test.
  ScopedTimeZone tz("America/New_York");
  const auto local = parseInstant(u"2025-07-01T20:30:00"_qs);  // 00:30 UTC on 2 July
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(inDhaka(*local), (ShopDateTime{QDate(2025, 7, 2), QTime(6, 30)}));
  EXPECT_EQ(shortDateTime(*local), u"02/07/2025, 06:30");
  EXPECT_EQ(dhakaMidnight(*local), utc("2025-07-01T18:00:00Z"));
  // The moment falls on 2 July in the shop and the second instant is 06:00 on 3 July there, hence
  // one day.
  EXPECT_EQ(owedDays(*local, utc("2025-07-03T00:00:00Z")), 1);
}

TEST(ShopClock, DaysBeginAt1800UtcOfTheDayBefore) {
  EXPECT_EQ(dhakaDayStart(QDate(2025, 5, 1)), utc("2025-04-30T18:00:00Z"));
  // The time of day is ignored: 23:59 on 1 January gives the same start as midnight would.
  EXPECT_EQ(dhakaDayStart(ShopDateTime{QDate(2025, 1, 1), QTime(23, 59)}), utc("2024-12-31T18:00:00Z"));
  const struct {
    const char* at;
    const char* dayStart;
  } cases[] = {
      {"2025-05-01T17:59:59.999999Z", "2025-04-30T18:00:00Z"}, {"2025-05-01T18:00:00Z", "2025-05-01T18:00:00Z"},
      {"2025-05-01T18:00:00.000001Z", "2025-05-01T18:00:00Z"}, {"2025-05-02T05:00:00Z", "2025-05-01T18:00:00Z"},
      {"1970-01-01T00:00:00Z", "1969-12-31T18:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(dhakaMidnight(utc(c.at)), utc(c.dayStart));
  }
  // The window ends where the day after the last one starts, so 1 to 3 May spans three full days.
  EXPECT_EQ(shopWindow(QDate(2025, 5, 1), QDate(2025, 5, 3)),
            (InstantWindow{utc("2025-04-30T18:00:00Z"), utc("2025-05-03T18:00:00Z")}));
  EXPECT_EQ(shopWindow(QDate(2025, 12, 31), QDate(2025, 12, 31)),
            (InstantWindow{utc("2025-12-30T18:00:00Z"), utc("2025-12-31T18:00:00Z")}));
}

// Days are counted between shop dates, not in blocks of 24 hours. From 17:59:59 UTC on 1 May to
// now is about 16 hours, yet it counts as one day because shop midnight lies between.
TEST(ShopClock, OwedDaysCountsShopDaysWithinBounds) {
  const Instant now = utc("2025-05-02T10:00:00Z");  // 16:00 on 2 May, shop day from 1 May 18:00 UTC
  const struct {
    const char* at;
    int days;
  } cases[] = {
      {"2025-05-01T18:00:00Z", 0},                               // earlier in today's shop day
      {"2025-05-02T09:59:00Z", 0}, {"2025-05-01T17:59:59Z", 1},  // the shop day before
      {"2025-04-30T18:00:00Z", 1}, {"2025-04-02T12:00:00Z", 30},      {"2025-05-02T10:00:01Z", 0},  // the future
      {"2025-05-09T00:00:00Z", 0}, {"1000-01-01T00:00:00Z", 374'495},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(owedDays(utc(c.at), now), c.days);
  }
  // About 5,000 years back: more days than the bound.
  EXPECT_EQ(owedDays(Instant::fromUtcMicros(-5'000LL * 365 * 86'400 * 1'000'000), now), kMaxOwedDays);
}

TEST(ShopClock, TextsUseBritishPatternsOnTheShopClock) {
  const Instant at = utc("2025-03-05T08:07:00Z");
  EXPECT_EQ(shortDate(at), u"5 Mar");
  EXPECT_EQ(shortDateTime(at), u"05/03/2025, 14:07");
  EXPECT_EQ(shortTime(at), u"14:07");
  EXPECT_EQ(receiptDateTime(at), u"5 Mar 2025, 14:07");
  // Past 18:00 UTC the shop is already on the next day.
  const Instant late = utc("2025-09-30T18:05:00Z");
  EXPECT_EQ(shortDate(late), u"1 Oct");
  EXPECT_EQ(shortDateTime(late), u"01/10/2025, 00:05");
  // September is shortened to four letters, unlike the three of the other months seen here.
  EXPECT_EQ(receiptDateTime(utc("2025-09-10T01:00:00Z")), u"10 Sept 2025, 07:00");
  EXPECT_EQ(calendarDate(QDate(2025, 12, 31)), u"31 Dec 2025");
}

TEST(ParseInstant, ReadsIsoTextsElseNothing) {
  EXPECT_EQ(parseInstant(u"2025-03-05T08:07:00.000Z"_qs), utc("2025-03-05T08:07:00Z"));
  EXPECT_EQ(parseInstant(u"2025-03-05T14:07:00+06:00"_qs), utc("2025-03-05T08:07:00Z"));
  const auto local = parseInstant(u"2025-03-05T14:07:00"_qs);
  ASSERT_TRUE(local.has_value());
  // A text without an offset is still read, but the instant remembers that it is local.
  EXPECT_TRUE(local->isLocal());
  EXPECT_EQ(parseInstant(std::nullopt), std::nullopt);
  EXPECT_EQ(parseInstant(u""_qs), std::nullopt);
  EXPECT_EQ(parseInstant(u"yesterday"_qs), std::nullopt);
  EXPECT_EQ(parseInstant(u"2025-13-01T00:00:00Z"_qs), std::nullopt);
}

}  // namespace
}  // namespace ivrelt
