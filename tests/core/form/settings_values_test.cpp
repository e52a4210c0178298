// The settings readers of free JSON and the typed-amount checks, at their edges.
#include "core/settings/settings_values.h"

#include <gtest/gtest.h>

namespace ivrelt::settings {
namespace {

TEST(SettingsAmounts, AmountProblemByTable) {
  struct Case {
    const char* name;
    QString text;
    std::optional<AmountProblem> want;
  };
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
  EXPECT_EQ(asJsonMap(map).dump(), R"({"5":"five","city":"Dhaka","a":null})");
  EXPECT_EQ(asJsonMap(Json::array({1, 2})), Json::object());
  EXPECT_EQ(asJsonMap(nullptr), Json::object());
  EXPECT_EQ(asJsonMap("text"), Json::object());
}

}  // namespace
}  // namespace ivrelt::settings
