// The ledger period's window and query, its presets and chip label on a fixed day, the closing
// balance's words and the suggested file names.
#include <gtest/gtest.h>

#include <QSet>

#include "features/ledgers/public/ledger_common.h"

namespace ivrelt {
namespace {

// Tables of cases drive the ledger's free functions with a fixed instant or day, so the expected
// dates and texts do not depend on when the suite runs. One check in LastDaysEndToday reads the
// real shop date instead. Shop days run at UTC+6, so a day's first instant is written as 18:00Z on
// the day before. The ISO parser's result is dereferenced unchecked, so a literal given to the
// helper must parse.
Instant at(const char* iso) { return *Instant::parseIso8601(QString::fromLatin1(iso)); }

// Both ends are included: 1 to 31 March closes at the start of 1 April in the shop,
// 2025-03-31T18:00Z.
LedgerPeriod days(QDate first, QDate last) { return LedgerPeriod::of({first, last}); }

// The end bound is sent once it lies in the past. March closes at 18:00Z on the 31st: at 17:59:59Z
// the query leaves it out, one millisecond after 18:00Z it carries it. All time still sends a
// "from", the start of 1 January 2000 in the shop.
TEST(LedgerPeriod, WindowAndQuery) {
  struct Case {
    const char* name;
    LedgerPeriod period;
    const char* now;
    const char* from;
    const char* to;  // nullptr: no "to"
  };
  const Case cases[] = {
      {"all time", LedgerPeriod::everything(), "2025-04-02T10:00:00Z", "1999-12-31T18:00:00.000Z", nullptr},
      {"March once past", days({2025, 3, 1}, {2025, 3, 31}), "2025-04-02T10:00:00Z", "2025-02-28T18:00:00.000Z",
       "2025-03-31T18:00:00.000Z"},
      {"March on its last shop day", days({2025, 3, 1}, {2025, 3, 31}), "2025-03-31T17:59:59Z",
       "2025-02-28T18:00:00.000Z", nullptr},
      {"March the instant its end passed", days({2025, 3, 1}, {2025, 3, 31}), "2025-03-31T18:00:00.001Z",
       "2025-02-28T18:00:00.000Z", "2025-03-31T18:00:00.000Z"},
      {"a range ending in the future", days({2025, 3, 1}, {2025, 5, 1}), "2025-04-02T10:00:00Z",
       "2025-02-28T18:00:00.000Z", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LedgerQuery q = query(c.period, at(c.now));
    EXPECT_EQ(q.value(QStringLiteral("from")), QString::fromLatin1(c.from));
    // Presence is checked apart from the value, so a missing "to" cannot pass for an empty one.
    EXPECT_EQ(q.contains(QStringLiteral("to")), c.to != nullptr);
    if (c.to) {
      EXPECT_EQ(q.value(QStringLiteral("to")), QString::fromLatin1(c.to));
    }
    // Counting the keys catches an extra one that the lookups above would not notice.
    EXPECT_EQ(q.size(), c.to ? 2 : 1);
    EXPECT_EQ(window(c.period, at(c.now)).to.has_value(), c.to != nullptr);
  }
}

TEST(LedgerPeriod, LastDaysEndToday) {
  const QDate today(2025, 3, 10);
  // The count includes today, so one day is today alone; 30 days up to 10 March are 20 in
  // February, from the 9th, plus 10 in March.
  EXPECT_EQ(lastDays(1, today), days(today, today));
  EXPECT_EQ(lastDays(30, today), days({2025, 2, 9}, today));
  // A range ending today never carries "to", whatever the hour on the shop clock.
  const QDate shopToday = dhakaToday().date;
  EXPECT_FALSE(query(lastDays(90, shopToday)).contains(QStringLiteral("to")));
}

TEST(LedgerPeriod, EqualityAndHashKeyOnBothFields) {
  const LedgerPeriod march = days({2025, 3, 1}, {2025, 3, 31});
  EXPECT_EQ(march, days({2025, 3, 1}, {2025, 3, 31}));
  EXPECT_NE(march, days({2025, 3, 1}, {2025, 3, 30}));
  EXPECT_NE(march, LedgerPeriod::everything());
  // The same dates with the flag set make another period. The extra parentheses keep the comma
  // inside the braces from splitting the macro's arguments.
  EXPECT_NE((LedgerPeriod{march.range, true}), march);
  // Three values go in and the repeated March collapses, which needs equal periods to hash alike.
  const QSet<LedgerPeriod> keys{march, days({2025, 3, 1}, {2025, 3, 31}), LedgerPeriod::everything()};
  EXPECT_EQ(keys.size(), 2);
}

// The order of the presets is checked too, because the label takes the earlier of two that match.
// The 90 days ending 10 March 2025 are 21 in December, 31, 28 and 10, so they start on 11
// December.
TEST(LedgerPeriodPicker, PresetsOnAFixedDay) {
  struct Case {
    const char* name;
    QDate today;
    bool allowAllTime;
    std::vector<std::pair<const char*, LedgerPeriod>> want;
  };
  const Case cases[] = {
      {"mid March with all time",
       {2025, 3, 10},
       true,
       {{"dlg.range.30d", days({2025, 2, 9}, {2025, 3, 10})},
        {"dlg.range.90d", days({2024, 12, 11}, {2025, 3, 10})},
        {"sf.range.month", days({2025, 3, 1}, {2025, 3, 10})},
        {"sf.range.lastMonth", days({2025, 2, 1}, {2025, 2, 28})},
        {"sf.range.year", days({2025, 1, 1}, {2025, 3, 10})},
        {"lg.allTime", LedgerPeriod::everything()}}},
      {"January: last month is the previous December",
       {2025, 1, 15},
       false,
       {{"dlg.range.30d", days({2024, 12, 17}, {2025, 1, 15})},
        {"dlg.range.90d", days({2024, 10, 18}, {2025, 1, 15})},
        {"sf.range.month", days({2025, 1, 1}, {2025, 1, 15})},
        {"sf.range.lastMonth", days({2024, 12, 1}, {2024, 12, 31})},
        {"sf.range.year", days({2025, 1, 1}, {2025, 1, 15})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LedgerPreset> presets = ledgerPresets(c.today, c.allowAllTime);
    // Fatal, because the loop uses one index for both lists and would read past the end of a
    // shorter one.
    ASSERT_EQ(presets.size(), c.want.size());
    for (size_t i = 0; i < presets.size(); ++i) {
      EXPECT_STREQ(presets[i].key, c.want[i].first);
      EXPECT_EQ(presets[i].period, c.want[i].second) << c.want[i].first;
    }
  }
}

// The name is found by comparing dates with the presets of the given day, so a range picked by
// hand takes a preset's name when both ends match; otherwise its two dates are written out.
TEST(LedgerPeriodPicker, ChipLabel) {
  const PosStrings en(QStringLiteral("en"));
  const QDate today(2025, 3, 10);
  struct Case {
    const char* name;
    LedgerPeriod value;
    const char* want;
  };
  const Case cases[] = {
      {"a custom range equal to a preset", days({2025, 2, 9}, today), "Last 30 days"},
      {"equal to none", days({2025, 1, 5}, {2025, 1, 20}), "5 Jan 2025 – 20 Jan 2025"},
      {"all time", LedgerPeriod::everything(), "All time"},
      {"this year", days({2025, 1, 1}, today), "This year"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ledgerPeriodLabel(en, c.value, today), QString::fromUtf8(c.want));
  }
  // On 1 January "This month" and "This year" are the same days: the earlier preset names it.
  EXPECT_EQ(ledgerPeriodLabel(en, days({2025, 1, 1}, {2025, 1, 1}), {2025, 1, 1}), QStringLiteral("This month"));
  // All time reads "All time" also where the chip does not offer it.
  EXPECT_EQ(ledgerPresets(today, false).size(), 5u);
  EXPECT_EQ(ledgerPeriodLabel(PosStrings(QStringLiteral("bn")), LedgerPeriod::everything(), today),
            PosStrings(QStringLiteral("bn"))("lg.allTime"));
}

// A replaced character becomes one hyphen and runs are not merged: blank, ampersand, blank gives
// three. The Bengali letter gives one as well, although it takes three bytes in UTF-8.
TEST(LedgerFiles, SuggestedNameKeepsOnlyPortableCharacters) {
  struct Case {
    const char* name;
    const char* base;
    LedgerFormat format;
    const char* want;
  };
  const Case cases[] = {
      {"ampersand and blanks", "Green & Co-ledger", LedgerFormat::pdf, "Green---Co-ledger.pdf"},
      {"dots, digits and underscores stay", "cash_2025.03-x", LedgerFormat::xlsx, "cash_2025.03-x.xlsx"},
      {"another script", "দ-ledger", LedgerFormat::pdf, "--ledger.pdf"},
      {"path separators", "a/b\\c", LedgerFormat::xlsx, "a-b-c.xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ledgerFileName(QString::fromUtf8(c.base), c.format), QString::fromUtf8(c.want));
  }
}

// The sign reads differently for the two parties: 120 is owed by a customer but owed to a
// supplier. Negative zero compares equal to zero, so it is settled too.
TEST(OwesLabel, BySignAndParty) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    double amount;
    bool customer;
    const char* want;
  };
  const Case cases[] = {{0, true, "Settled"},    {0, false, "Settled"},       {120, true, "They owe"},
                        {120, false, "You owe"}, {-50, true, "You owe them"}, {-50, false, "They owe you"},
                        {-0.0, false, "Settled"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + (c.customer ? " customer" : " supplier"));
    EXPECT_EQ(owesLabel(en, c.customer, c.amount), QString::fromLatin1(c.want));
  }
}

}  // namespace
}  // namespace ivrelt
