// Ranges of shop days: their window for the service, the chooser's presets and the day texts.
#include "core/format/day_range.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace ivrelt {
namespace {

// Shop midnight is 18:00 UTC on the day before. June 2025 therefore runs from 31 May 18:00 to 30
// June 18:00, the second being the start of 1 July in the shop. A single day gives a window of 24
// hours, never an empty one.
TEST(DayRange, TheWindowRunsFromTheFirstShopDayToTheStartOfTheDayAfterTheLast) {
  struct Case {
    const char* name;
    DayRange range;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"June 2025", {QDate(2025, 6, 1), QDate(2025, 6, 30)}, "2025-05-31T18:00:00.000Z", "2025-06-30T18:00:00.000Z"},
      {"31 Dec 2025 alone",
       {QDate(2025, 12, 31), QDate(2025, 12, 31)},
       "2025-12-30T18:00:00.000Z",
       "2025-12-31T18:00:00.000Z"},
      {"over a leap day",
       {QDate(2024, 2, 29), QDate(2024, 3, 1)},
       "2024-02-28T18:00:00.000Z",
       "2024-03-01T18:00:00.000Z"},
      {"1 Jan starts on the year before",
       {QDate(2025, 1, 1), QDate(2025, 1, 1)},
       "2024-12-31T18:00:00.000Z",
       "2025-01-01T18:00:00.000Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RangeParams params = rangeParams(c.range);
    EXPECT_EQ(params.from, QString::fromLatin1(c.from));
    EXPECT_EQ(params.to, QString::fromLatin1(c.to));
  }
}

// Each case goes both ways: from a preset's key to its range, then from that range back to a key.
// The two keys may differ, since presets can coincide on some dates and the range does not record
// which one was chosen.
TEST(DayRange, PresetsAndTheLabelKeyOfARange) {
  struct Case {
    const char* name;
    QDate today;
    const char* key;  // the preset asked for
    DayRange want;
    const char* label;  // the key a chooser shows for that range
  };
  const Case cases[] = {
      {"last month in a leap March",
       QDate(2024, 3, 15),
       "sf.range.lastMonth",
       {QDate(2024, 2, 1), QDate(2024, 2, 29)},
       "sf.range.lastMonth"},
      {"last month in January",
       QDate(2025, 1, 10),
       "sf.range.lastMonth",
       {QDate(2024, 12, 1), QDate(2024, 12, 31)},
       "sf.range.lastMonth"},
      {"last 7 days over a month end",
       QDate(2025, 3, 3),
       "sf.range.week",
       {QDate(2025, 2, 25), QDate(2025, 3, 3)},
       "sf.range.week"},
      {"this month on the 1st reads today",
       QDate(2025, 6, 1),
       "sf.range.month",
       {QDate(2025, 6, 1), QDate(2025, 6, 1)},
       "sf.range.today"},
      {"this year on 1 January reads today",
       QDate(2026, 1, 1),
       "sf.range.year",
       {QDate(2026, 1, 1), QDate(2026, 1, 1)},
       "sf.range.today"},
      {"this year in January reads this month",
       QDate(2026, 1, 20),
       "sf.range.year",
       {QDate(2026, 1, 1), QDate(2026, 1, 20)},
       "sf.range.month"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<DayRange> got;
    // A key that no preset carries leaves the result empty, and the assertion after the loop then
    // stops the test before the range is dereferenced.
    for (const RangePreset& preset : rangePresets(c.today)) {
      if (QString::fromLatin1(preset.key) == QString::fromLatin1(c.key)) got = preset.range;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
    // Where several presets give the same range, the shortest one names it. On 20 January both the
    // month and the year run from the 1st to the 20th, and the month wins; on the 1st of a month,
    // today wins.
    const std::optional<const char*> label = presetKeyOf(*got, c.today);
    ASSERT_TRUE(label.has_value());
    EXPECT_STREQ(*label, c.label);
  }
  EXPECT_EQ(rangePresets(QDate(2025, 6, 4)).size(), 5u);
  // The current month ends today, not on its last day, so 17 June gives 1 to 17 June.
  EXPECT_EQ(thisMonth(QDate(2025, 6, 17)), (DayRange{QDate(2025, 6, 1), QDate(2025, 6, 17)}));
  // A single day that is not today is no preset, and shows its date twice.
  const DayRange june4{QDate(2025, 6, 4), QDate(2025, 6, 4)};
  // The range is compared with presets worked out for the given day: 4 June alone would be today's
  // preset on 4 June, but on 10 June it matches none.
  EXPECT_FALSE(presetKeyOf(june4, QDate(2025, 6, 10)).has_value());
  EXPECT_EQ(dayRangeText(june4), QStringLiteral("4 Jun 2025 \u2013 4 Jun 2025"));
}

// The day is written as year, month and day, with the year padded to four digits, so year 987
// becomes 0987. No zone conversion takes place, whichever kind of value is passed.
TEST(ApiDay, UsesTheValuesOwnFieldsPadded) {
  struct Case {
    const char* name;
    // Holds the finished text, not the input, because the cases call apiDay with different
    // argument types that one field could not hold.
    QString got;
    const char* want;
  };
  // 23:30 in New York is already the next day in UTC: the value's own fields count.
  const QDateTime newYork(QDate(2025, 3, 7), QTime(23, 30), QTimeZone("America/New_York"));
  const Case cases[] = {
      {"a plain day", apiDay(QDate(2025, 3, 7)), "2025-03-07"},
      {"a three-digit year", apiDay(QDate(987, 1, 2)), "0987-01-02"},
      {"a zone other than the shop's", apiDay(newYork), "2025-03-07"},
      {"a shop date and time", apiDay(ShopDateTime{QDate(2025, 12, 31), QTime(23, 59)}), "2025-12-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, QString::fromLatin1(c.want));
  }
}

// These windows are plain dates with both ends included, so the last day is named itself, unlike
// the instant windows above that end at the start of the next day. Ninety days start 89 days back:
// from 15 March 2025 that is 16 December 2024, but 17 December in the leap year case.
TEST(AccountsWindow, RollsOverMonthAndYearEnds) {
  struct Case {
    const char* name;
    AccountsPeriod period;
    // Passed in rather than read from the clock, which lets the cases pin leap years and year
    // ends.
    QDate today;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"this month, 15 March", AccountsPeriod::thisMonth, QDate(2025, 3, 15), "2025-03-01", "2025-03-15"},
      {"last month, common year", AccountsPeriod::lastMonth, QDate(2025, 3, 15), "2025-02-01", "2025-02-28"},
      {"last month, leap year", AccountsPeriod::lastMonth, QDate(2024, 3, 15), "2024-02-01", "2024-02-29"},
      {"90 days, common year", AccountsPeriod::days90, QDate(2025, 3, 15), "2024-12-16", "2025-03-15"},
      {"90 days, leap year", AccountsPeriod::days90, QDate(2024, 3, 15), "2023-12-17", "2024-03-15"},
      {"last month in January", AccountsPeriod::lastMonth, QDate(2025, 1, 5), "2024-12-01", "2024-12-31"},
      {"this month on its first day", AccountsPeriod::thisMonth, QDate(2025, 1, 1), "2025-01-01", "2025-01-01"},
      {"90 days across a year", AccountsPeriod::days90, QDate(2025, 1, 5), "2024-10-08", "2025-01-05"},
      {"last month of 31 days", AccountsPeriod::lastMonth, QDate(2025, 8, 31), "2025-07-01", "2025-07-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AccountsWindow window = accountsWindow(c.period, c.today);
    EXPECT_EQ(window.from, QString::fromLatin1(c.from));
    EXPECT_EQ(window.to, QString::fromLatin1(c.to));
    // Both ends count: 90 days are 90 calendar days.
    if (c.period == AccountsPeriod::days90) {
      // From 16 December to 15 March daysTo gives 89, the number of steps between the dates;
      // adding one counts the first day too.
      EXPECT_EQ(QDate::fromString(window.from, Qt::ISODate).daysTo(c.today) + 1, 90);
    }
  }
}

}  // namespace
}  // namespace ivrelt
