// The settings readers of free JSON, the typed-amount checks and the "ago" text, at their edges.
#include "core/settings/settings_values.h"

#include <gtest/gtest.h>

namespace ivrelt::settings {
namespace {

// Checks the small conversions behind the settings screens: typed text to an amount or a problem,
// loose JSON to a number, a text or an object, and a time to its "ago" wording. Each test passes
// inputs straight to the functions and compares the results, mostly from a table whose row name is
// put in the trace of a failure. No state is shared, and the current time is handed in as an
// argument, so the results do not depend on the clock or on the order of the tests.
TEST(SettingsAmounts, AmountProblemByTable) {
  struct Case {
    const char* name;
    QString text;
    std::optional<AmountProblem> want;
  };
  // No value in the last column means no problem, so a field left empty is accepted. "-0" passes
  // because its value is not below zero, while "." and "-" fail for want of a digit. "1e3" is
  // refused although a general number parser would take it as 1000.
  const Case cases[] = {
      {"empty", QString(), std::nullopt},
      {"blank", QStringLiteral("   "), std::nullopt},
      {"Bengali digits with blanks around", QStringLiteral("  ১২৫.৫০ "), std::nullopt},
      {"two decimals", QStringLiteral("12.50"), std::nullopt},
      {"zero", QStringLiteral("0"), std::nullopt},
      {"trailing point", QStringLiteral("5."), std::nullopt},
      {"leading point", QStringLiteral(".5"), std::nullopt},
      {"minus zero", QStringLiteral("-0"), std::nullopt},
      {"three decimals", QStringLiteral("12.345"), AmountProblem::invalid},
      {"a thousands comma", QStringLiteral("1,000"), AmountProblem::invalid},
      {"a lone point", QStringLiteral("."), AmountProblem::invalid},
      {"a lone minus", QStringLiteral("-"), AmountProblem::invalid},
      {"a minus and a point", QStringLiteral("-."), AmountProblem::invalid},
      {"letters", QStringLiteral("12a"), AmountProblem::invalid},
      {"an exponent", QStringLiteral("1e3"), AmountProblem::invalid},
      {"negative", QStringLiteral("-5"), AmountProblem::negative},
      {"negative with decimals", QStringLiteral("-0.01"), AmountProblem::negative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(amountProblem(c.text), c.want);
  }
  EXPECT_EQ(toString(AmountProblem::negative), QStringLiteral("AmountProblem.negative"));
}

TEST(SettingsAmounts, ParseAmountByTable) {
  struct Case {
    const char* name;
    QString text;
    std::optional<double> want;
  };
  // Here no value means that no number could be read, so empty text gives nothing rather than 0.
  // The last three rows require a finite result: "inf" and "nan" are spellings many parsers
  // accept, and 1e400 is beyond the range of a double.
  const Case cases[] = {
      {"empty", QString(), std::nullopt},
      {"letters", QStringLiteral("abc"), std::nullopt},
      {"trailing point", QStringLiteral("5."), 5.0},
      {"leading point", QStringLiteral(".5"), 0.5},
      {"Bengali ten", QStringLiteral("১০"), 10.0},
      {"blanks around", QStringLiteral(" 12.25 "), 12.25},
      {"negative", QStringLiteral("-3"), -3.0},
      {"infinity", QStringLiteral("inf"), std::nullopt},
      {"not a number", QStringLiteral("nan"), std::nullopt},
      {"too large to be finite", QStringLiteral("1e400"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact comparison works because the expected numbers, such as 0.5 and 12.25, have exact
    // binary forms.
    EXPECT_EQ(parseAmount(c.text), c.want);
  }
}

TEST(SettingsJson, AsNumAndAmountTextReadAnyValueLeniently) {
  struct Case {
    const char* name;
    Json value;
    std::optional<double> num;
    const char* text;
  };
  // Both readers are checked on the same value: where asNum finds no number, amountText gives "".
  // Text is read as a number first, so "12.50" becomes 12.5 and is written "12.5". A flag is not
  // taken as 1, nor a list as its one element.
  const Case cases[] = {
      {"a real that is whole", 12.0, 12.0, "12"}, {"an integer", 120, 120.0, "120"},
      {"a fraction", 12.5, 12.5, "12.5"},         {"a text with trailing zero", "12.50", 12.5, "12.5"},
      {"a short fraction", 0.1, 0.1, "0.1"},      {"a whole text", "60", 60.0, "60"},
      {"letters", "free", std::nullopt, ""},      {"null", nullptr, std::nullopt, ""},
      {"a flag", true, std::nullopt, ""},         {"a list", Json::array({1}), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(asNum(c.value), c.num);
    EXPECT_EQ(amountText(c.value), QString::fromLatin1(c.text));
  }
}

TEST(SettingsJson, AsJsonMapKeepsEntriesInOrderAndReadsAnythingElseAsEmpty) {
  const Json map = Json::parse(R"({"5": "five", "city": "Dhaka", "a": null})");
  // Comparing the dumped text checks the order as well: sorted keys would put "a" before "city".
  // The null entry has to survive too.
  EXPECT_EQ(asJsonMap(map).dump(), R"({"5":"five","city":"Dhaka","a":null})");
  EXPECT_EQ(asJsonMap(Json::array({1, 2})), Json::object());
  EXPECT_EQ(asJsonMap(nullptr), Json::object());
  EXPECT_EQ(asJsonMap("text"), Json::object());
}

}  // namespace
}  // namespace ivrelt::settings

namespace ivrelt::settings {
namespace {

TEST(SettingsRelativeTime, ByTable) {
  const PosStrings en(QStringLiteral("en"));
  // A fixed moment in microseconds; the rows step back from it.
  const Instant now = Instant::fromUtcMicros(1'800'000'000'000'000);
  struct Case {
    const char* name;
    std::int64_t agoMicros;
    const char* want;
  };
  constexpr std::int64_t s = 1'000'000;
  // Time is cut to whole seconds, then rounded half up at each unit. 89.9 s counts as 89, where 90
  // would give 1.5 minutes and so "2m ago". 3569 s is 59.48 minutes and stays 59, but 3570 s is
  // 59.5, becomes 60 and moves on to hours. 47 h 30 min is 47.5, becomes 48 and moves on to days.
  const Case cases[] = {
      {"a time in the future", -3600 * s, "just now"},
      {"89 seconds", 89 * s, "just now"},
      {"89.9 seconds count as 89", 89 * s + 900'000, "just now"},
      {"90 seconds: 1.5 minutes round up", 90 * s, "2m ago"},
      {"3,569 seconds", 3569 * s, "59m ago"},
      {"3,570 seconds: 59.5 minutes round to an hour", 3570 * s, "1h ago"},
      {"47 hours 29 minutes", (47 * 3600 + 29 * 60) * s, "47h ago"},
      {"47 hours 30 minutes: 48 hours, then 2 days", (47 * 3600 + 30 * 60) * s, "2d ago"},
      {"ten days", 10 * 86400 * s, "10d ago"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A negative agoMicros lands after now, which gives the row in the future.
    EXPECT_EQ(relativeTime(en, Instant::fromUtcMicros(now.utcMicros() - c.agoMicros), now), QString::fromUtf8(c.want));
  }
  const PosStrings bn(QStringLiteral("bn"));
  // The expected text comes from the string table with a count of 3, so a new translation does not
  // break the test; what is checked is the choice of unit and number.
  EXPECT_EQ(relativeTime(bn, Instant::fromUtcMicros(now.utcMicros() - 3 * 3600 * s), now),
            bn("desk.settings.ago.hours", {{QStringLiteral("count"), 3}}));
  // Fails if Bengali were to show the English wording for "just now".
  EXPECT_NE(relativeTime(bn, now, now), relativeTime(en, now, now));
}

}  // namespace
}  // namespace ivrelt::settings
