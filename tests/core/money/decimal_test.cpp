/*
 * Exercises Decimal through its public interface: reading text, rounding, arithmetic, comparison,
 * hashing and output as text or JSON. Most tests walk a table of cases and build inputs through
 * the helper d, which throws on unreadable text, so a mistyped case fails loudly. Results are
 * compared by value where the scale does not matter, and as text where the exact digits do. The
 * later tests repeat the same operations around the limits of long long, so a change to one
 * operation should be checked against both groups.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <climits>
#include <compare>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "core/money/decimal.h"

namespace ivrelt {
// Readable failures.
void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toStdString(); }
}  // namespace ivrelt

namespace {

using ivrelt::Decimal;
using ivrelt::Json;
using ivrelt::RoundingMode;

// Throws with the offending text instead of dereferencing an empty result, so a bad literal in a
// table is named in the failure.
Decimal d(std::string_view text) {
  auto v = Decimal::parse(text);
  if (!v) throw std::invalid_argument(std::string(text));
  return *v;
}

TEST(DecimalParse, ReadsPlainDecimalText) {
  struct Case {
    const char* text;
    const char* value;
  };
  // Zeros that carry no value are dropped on both ends, and an exponent only moves the point:
  // "12e-1" gives 1.2 and "123.456e1" gives 1234.56. Zero has a single form, so "-0" loses its
  // sign and "0e100" is not padded with zeros.
  const Case cases[] = {
      {"0", "0"},          {"-0", "0"},      {"+1.50", "1.5"},      {"1250.00", "1250"}, {"-7", "-7"},
      {".5", "0.5"},       {"5.", "5"},      {"0001.0100", "1.01"}, {"1e3", "1000"},     {"2.5E-2", "0.025"},
      {"-1.2e+2", "-120"}, {"12e-1", "1.2"}, {"1e0", "1"},          {"0e100", "0"},      {"123.456e1", "1234.56"},
  };
  for (const auto& c : cases) {
    auto v = Decimal::parse(c.text);
    // Must be an ASSERT: the next line dereferences v, which is empty when the text was refused.
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->toStdString(), c.value) << c.text;
  }
  // 100 is the largest exponent accepted in either direction; 101 is refused in the next test.
  // Output never uses an exponent here, so 1e-100 is written with 99 zeros between the point and
  // the 1.
  EXPECT_EQ(d("1e100").toStdString(), "1" + std::string(100, '0'));
  EXPECT_EQ(d("1e-100").toStdString(), "0." + std::string(99, '0') + "1");
  // The length limit is inclusive: exactly kMaxTextLength digits are read and come back unchanged,
  // while one digit more is refused below.
  EXPECT_EQ(Decimal::parse(std::string(Decimal::kMaxTextLength, '9')).value().toStdString(),
            std::string(Decimal::kMaxTextLength, '9'));
}

TEST(DecimalParse, RefusesEverythingElse) {
  // Parsing is strict: blanks are not trimmed, grouping marks are not skipped, and digits outside
  // ASCII do not count. "1e0001x" makes sure that leading zeros in an exponent do not hide the
  // stray character after them.
  const char* cases[] = {
      "",  " 1", "1 ", "\t1", "1e100000", "1e101", "1e-101", "abc",  "1.2.3", "--1", "+-1",   "+",       "-",
      ".", "e5", "1e", "1e+", "1e1.5",    "1,5",   "1 000",  "0x10", "inf",   "nan", "1_000", "1e0001x", "١٢",
  };
  for (const char* text : cases) EXPECT_FALSE(Decimal::parse(text)) << text;
  EXPECT_FALSE(Decimal::parse(std::string(Decimal::kMaxTextLength + 1, '1')));
  // An exponent with many leading zeros still counts against the length, not the bound.
  EXPECT_FALSE(Decimal::parse("1e" + std::string(200, '0') + "1"));
}

TEST(DecimalParse, QStringTakesLatinDigitsOnly) {
  EXPECT_EQ(Decimal::parse(QStringLiteral("-12.50")), d("-12.5"));
  EXPECT_FALSE(Decimal::parse(QString::fromUtf8("১২৫")));  // Bengali digits
  // A no-break space at the end is refused like a plain blank, not trimmed.
  EXPECT_FALSE(Decimal::parse(QString::fromUtf8("12\u00a0")));
  EXPECT_FALSE(Decimal::parse(QString(int(Decimal::kMaxTextLength) + 1, QLatin1Char('1'))));
}

TEST(DecimalRound, HalvesGoAwayFromZero) {
  struct Case {
    const char* value;
    int places;
    const char* expected;
  };
  // A negative place count rounds to the left of the point, so 1235 at -1 becomes 1240. 2.3449999
  // must give 2.34: rounding digit by digit would pass through 2.345 and end at 2.35. -0.004
  // becomes a plain zero, and 99.995 carries through every digit to 100.
  const Case cases[] = {
      {"2.345", 2, "2.35"},   {"-2.345", 2, "-2.35"},   {"2.344", 2, "2.34"}, {"0.005", 2, "0.01"},
      {"-0.005", 2, "-0.01"}, {"2.3449999", 2, "2.34"}, {"-0.004", 2, "0"},   {"2.3", 2, "2.3"},
      {"1.5", 0, "2"},        {"-1.5", 0, "-2"},        {"0.49", 0, "0"},     {"1234.5", -1, "1230"},
      {"1235", -1, "1240"},   {"99.995", 2, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(d(c.value).round(c.places), d(c.expected)) << c.value << " to " << c.places;
  // As a double, 1.005 lies slightly below the half and would round to 1. Both short forms must
  // match two places with halves away from zero.
  EXPECT_EQ(d("1.005").roundMoney(), d("1.01"));
  EXPECT_EQ(d("1.005").round(), d("1.01"));
}

TEST(DecimalRound, OtherModes) {
  EXPECT_EQ(d("-2.349").round(2, RoundingMode::towardZero), d("-2.34"));
  EXPECT_EQ(d("2.349").round(2, RoundingMode::towardZero), d("2.34"));
  // The dropped part is far below a half, so rounding to nearest would give -2.34; only a true
  // floor gives -2.35. The signs are mixed because toward zero agrees with floor for positive
  // values and with ceiling for negative ones.
  EXPECT_EQ(d("-2.341").round(2, RoundingMode::floor), d("-2.35"));
  EXPECT_EQ(d("2.349").round(2, RoundingMode::floor), d("2.34"));
  EXPECT_EQ(d("2.341").round(2, RoundingMode::ceiling), d("2.35"));
  EXPECT_EQ(d("-2.349").round(2, RoundingMode::ceiling), d("-2.34"));
}

TEST(DecimalArithmetic, IsExact) {
  EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
  EXPECT_EQ(Decimal(1) - d("0.9"), d("0.1"));
  EXPECT_EQ(d("1.10") * 3, d("3.3"));
  EXPECT_EQ(d("-0.5") * d("-0.5"), d("0.25"));
  // The carry runs through all 22 digits, and the result equals a value written with an exponent.
  EXPECT_EQ(d("99999999999999999999.99") + d("0.01"), d("1e20"));
  EXPECT_EQ(-d("2.5"), d("-2.5"));
  EXPECT_EQ(d("-2.5").abs(), d("2.5"));
  EXPECT_EQ(d("2.5").abs(), d("2.5"));

  // Relies on a default Decimal being zero. Ten additions of 0.1 give exactly 1, where doubles
  // would fall just short; then 1 - 0.25 = 0.75, and 0.75 * 4 = 3.
  Decimal total;
  for (int i = 0; i < 10; ++i) total += d("0.1");
  EXPECT_EQ(total, 1);
  total -= d("0.25");
  total *= 4;
  EXPECT_EQ(total, 3);
}

TEST(DecimalArithmetic, WholeNumbersOfEveryWidth) {
  // LLONG_MIN has no positive counterpart in long long, so a conversion that negates first would
  // overflow. ULLONG_MAX does not fit a signed 64-bit value at all.
  EXPECT_EQ(Decimal(LLONG_MIN).toStdString(), std::to_string(LLONG_MIN));
  EXPECT_EQ(Decimal(LLONG_MAX).toStdString(), std::to_string(LLONG_MAX));
  EXPECT_EQ(Decimal(ULLONG_MAX).toStdString(), std::to_string(ULLONG_MAX));
  EXPECT_EQ(Decimal(-3), d("-3"));
  EXPECT_EQ(Decimal(LLONG_MAX) + 1, d("9223372036854775808"));
}

TEST(DecimalArithmetic, DivisionRoundsToTheStatedPlaces) {
  struct Case {
    const char* a;
    const char* b;
    int places;
    RoundingMode mode;
    const char* expected;
  };
  const auto half = RoundingMode::halfAwayFromZero;
  // The quotient is rounded once, from its exact value: 1 / 8 = 0.125 is a true half and gives
  // 0.13. Negative places work as in round: 12345 / 0.5 = 24690, which at -2 becomes 24700. The
  // sign follows from both operands, so -1 / -8 is positive.
  const Case cases[] = {
      {"10", "3", 2, half, "3.33"},
      {"2", "3", 2, half, "0.67"},
      {"-2", "3", 2, half, "-0.67"},
      {"1", "8", 2, half, "0.13"},
      {"1", "-8", 2, half, "-0.13"},
      {"-1", "-8", 2, half, "0.13"},
      {"7", "2", 0, half, "4"},
      {"2", "3", 2, RoundingMode::towardZero, "0.66"},
      {"1.5", "0.25", 2, half, "6"},
      {"0.001", "3", 4, half, "0.0003"},
      {"12345", "0.5", -2, half, "24700"},
      {"-2", "3", 2, RoundingMode::floor, "-0.67"},
  };
  for (const auto& c : cases) EXPECT_EQ(d(c.a).divide(d(c.b), c.places, c.mode), d(c.expected)) << c.a << " / " << c.b;
  // Division by zero throws rather than returning some value. The cast marks the result as
  // deliberately unused.
  EXPECT_THROW((void)d("1").divide(Decimal(), 2), std::domain_error);
}

TEST(DecimalCompare, ByValue) {
  EXPECT_EQ(d("1.50"), d("1.5"));
  EXPECT_EQ(d("-0.00"), Decimal());
  // Guards the alignment of scales: comparing bare digits would put 105 above 15 and get the order
  // wrong.
  EXPECT_LT(d("1.05"), d("1.5"));
  EXPECT_LT(d("-2"), d("-1.99"));
  EXPECT_GT(d("0.001"), 0);
  EXPECT_EQ(d("10.000") <=> 10, std::strong_ordering::equal);
  EXPECT_TRUE(d("-0.00").isZero());
  EXPECT_FALSE(d("-0.00").isNegative());
  EXPECT_TRUE(d("-0.01").isNegative());
  EXPECT_TRUE(d("12.00").isWhole());
  EXPECT_FALSE(d("12.01").isWhole());
}

TEST(DecimalCompare, EqualValuesHashAlike) {
  // Equal values have to hash alike whatever text they came from, or a hashed set would miss an
  // element it holds. The same must hold under a seed.
  EXPECT_EQ(qHash(d("1.50")), qHash(d("1.5")));
  EXPECT_EQ(qHash(d("1.50"), 7), qHash(d("15e-1"), 7));
  EXPECT_EQ(qHash(d("-0")), qHash(Decimal()));
  QSet<Decimal> set{d("1.5"), d("2"), d("-2")};
  EXPECT_TRUE(set.contains(d("1.500")));
  EXPECT_TRUE(set.contains(d("2.0")));
  // 0.2 and 2 share their only significant digit, so the scale has to take part in equality.
  EXPECT_FALSE(set.contains(d("0.2")));
  std::unordered_set<Decimal> stdSet{d("0.30")};
  EXPECT_TRUE(stdSet.contains(d("0.1") + d("0.2")));
}

TEST(DecimalText, PlainAndFixed) {
  EXPECT_EQ(d("1e-3").toString(), "0.001");
  EXPECT_EQ(d("-0.05").toString(), "-0.05");
  EXPECT_EQ(d("2.5e2").toString(), "250");
  struct Case {
    const char* value;
    int places;
    const char* expected;
  };
  // The sign is settled after rounding, so -0.001 prints as 0.00. Places below zero act as zero
  // here: 7.25 at -1 prints 7, while rounding to tens would give 10.
  const Case cases[] = {
      {"1250.5", 2, "1250.50"}, {"1250", 2, "1250.00"}, {"-0.001", 2, "0.00"},
      {"2.345", 2, "2.35"},     {"-2.345", 2, "-2.35"}, {"2.5", 0, "3"},
      {"0.07", 3, "0.070"},     {"-12", 1, "-12.0"},    {"7.25", -1, "7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(d(c.value).toStringFixed(c.places), c.expected) << c.value << " to " << c.places;
}

TEST(DecimalJson, NumbersComeFromTheDecimalText) {
  EXPECT_EQ(d("1250.50").toJsonNumber().dump(), "1250.5");
  // This form stays a floating-point number even for a whole value, hence the ".0"; the variant
  // tested below turns whole values into integers.
  EXPECT_EQ(d("1250.00").toJsonNumber().dump(), "1250.0");
  EXPECT_TRUE(d("1250.00").toJsonNumber().is_number_float());
  EXPECT_EQ((d("0.1") + d("0.2")).toJsonNumber().dump(), "0.3");
  EXPECT_EQ(d("-0.01").toJsonNumber().dump(), "-0.01");

  EXPECT_EQ(d("1250.00").toJsonNumberWholeAsInteger().dump(), "1250");
  EXPECT_TRUE(d("1250.00").toJsonNumberWholeAsInteger().is_number_integer());
  EXPECT_EQ(d("-3").toJsonNumberWholeAsInteger().dump(), "-3");
  EXPECT_EQ(d("1250.50").toJsonNumberWholeAsInteger().dump(), "1250.5");
  EXPECT_EQ(Decimal(LLONG_MIN).toJsonNumberWholeAsInteger(), Json(LLONG_MIN));
  EXPECT_EQ(Decimal(LLONG_MAX).toJsonNumberWholeAsInteger(), Json(LLONG_MAX));
  // Beyond 64 bits a whole number still goes out as a number, not as wrapped bits.
  EXPECT_TRUE(d("1e30").toJsonNumberWholeAsInteger().is_number_float());

  Json body = {{"amount", d("99.90").toJsonNumber()}, {"qty", Decimal(2).toJsonNumberWholeAsInteger()}};
  EXPECT_EQ(body.dump(), R"({"amount":99.9,"qty":2})");
}

TEST(DecimalJson, BeyondDoubleRangeThrows) {
  // Parsing stops at an exponent of 100, so 1e400 has to be built by multiplying. A double ends
  // near 1.8e308.
  const Decimal huge = d("1e100") * d("1e100") * d("1e100") * d("1e100");
  EXPECT_THROW((void)huge.toJsonNumber(), std::out_of_range);
}

// Values are held in 64 bits while they fit and in GMP beyond; every operation must give the
// same value, and the same equality and hash, on either side of the edge.
TEST(DecimalEdges, ResultsCrossingThe64BitEdge) {
  const Decimal max = Decimal(LLONG_MAX);
  const Decimal min = Decimal(LLONG_MIN);
  // The operation is stored as a function so that it runs inside the loop, where SCOPED_TRACE
  // names the case if it throws.
  struct Case {
    const char* name;
    std::function<Decimal()> compute;
    const char* expected;
  };
  // 3037000499 is the largest whole number whose square fits a signed 64-bit value, so the two
  // squares sit on either side of the edge. The "18 digits" cases turn on powers of ten: 10^18
  // fits in 64 bits and 10^19 does not, so aligning 1 with a value of 19 decimals cannot be done
  // there. Other rows leave the range in the result, or only in a step on the way to it.
  const Case cases[] = {
      {"max + 1", [&] { return max + 1; }, "9223372036854775808"},
      {"max + 0.1 needs a rescale", [&] { return max + d("0.1"); }, "9223372036854775807.1"},
      {"min + -1", [&] { return min + Decimal(-1); }, "-9223372036854775809"},
      {"min - 1", [&] { return min - 1; }, "-9223372036854775809"},
      {"0 - min", [&] { return Decimal() - min; }, "9223372036854775808"},
      {"-min", [&] { return -min; }, "9223372036854775808"},
      {"max - -1", [&] { return max - Decimal(-1); }, "9223372036854775808"},
      {"max * 2", [&] { return max * 2; }, "18446744073709551614"},
      {"min * -1", [&] { return min * Decimal(-1); }, "9223372036854775808"},
      {"square just beyond the edge", [] { return Decimal(3037000500) * Decimal(3037000500); }, "9223372037000250000"},
      {"square just inside the edge", [] { return Decimal(3037000499) * Decimal(3037000499); }, "9223372030926249001"},
      {"fractions whose product overflows", [] { return d("92233720368.54775807") * d("100.5"); },
       "9269488897039.049686035"},
      {"rescale that overflows", [] { return d("922337203685477580.7") + d("0.01"); }, "922337203685477580.71"},
      {"rescale beyond 18 digits", [] { return Decimal(1) + d("0.0000000000000000001"); }, "1.0000000000000000001"},
      {"subtract with a rescale beyond 18 digits", [] { return d("0.0000000000000000001") - Decimal(1); },
       "-0.9999999999999999999"},
      {"back inside after a round trip", [&] { return (max + 1) - 1; }, "9223372036854775807"},
      {"round up over the edge", [] { return d("9223372036854775807.5").round(0); }, "9223372036854775808"},
      {"round down over the edge", [] { return d("-9223372036854775808.5").round(0); }, "-9223372036854775809"},
      {"round a large value to tens", [&] { return max.round(-1); }, "9223372036854775810"},
      {"round dropping more than 18 digits", [] { return d("0.00000000000000000005").round(2); }, "0"},
      {"divide over the edge", [&] { return max.divide(d("0.5"), 0); }, "18446744073709551614"},
      {"divide a large value back inside", [&] { return (max * 4).divide(Decimal(4), 2); }, "9223372036854775807"},
      {"divide with a shift beyond 18 digits", [] { return Decimal(1).divide(Decimal(3), 25); },
       "0.3333333333333333333333333"},
      {"18 digits parse", [] { return d("999999999999999999"); }, "999999999999999999"},
      {"19 digits parse", [] { return d("9999999999999999999"); }, "9999999999999999999"},
      {"the smallest parses", [] { return d("-9223372036854775808"); }, "-9223372036854775808"},
      {"a large exponent", [] { return d("5e20"); }, "500000000000000000000"},
      {"a large negative exponent", [] { return d("5e-20"); }, "0.00000000000000000005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decimal got = c.compute();
    EXPECT_EQ(got.toStdString(), c.expected);
    // The same number read from text is the reference. A result could print correctly and still be
    // held differently, which would show up in equality, hash or ordering.
    const Decimal parsed = d(c.expected);
    EXPECT_EQ(got, parsed);
    EXPECT_EQ(qHash(got, 3), qHash(parsed, 3));
    EXPECT_EQ(got <=> parsed, std::strong_ordering::equal);
  }
  EXPECT_EQ(d("-9223372036854775808"), min);
  EXPECT_EQ(qHash((max + 1) - 1), qHash(max));
  EXPECT_EQ((max + 1).toStringFixed(2), "9223372036854775808.00");
  EXPECT_EQ(min.toStringFixed(1), "-9223372036854775808.0");
  // An unsigned 64-bit integer could hold this value, but only the signed range goes out as an
  // integer.
  EXPECT_TRUE((max + 1).toJsonNumberWholeAsInteger().is_number_float());
  EXPECT_EQ(((max + 1) - 1).toJsonNumberWholeAsInteger(), Json(LLONG_MAX));
  EXPECT_FALSE((max + 1).isNegative());
  EXPECT_TRUE((min - 1).isNegative());
  // Two large values that cancel must leave an ordinary zero without a sign.
  EXPECT_FALSE(((max + 1) - (max + 1)).isNegative());
  EXPECT_TRUE(((max + 1) - (max + 1)).isZero());
  EXPECT_EQ(Decimal(ULLONG_MAX) - Decimal(ULLONG_MAX), Decimal());
}

TEST(DecimalEdges, CompareAcrossTheEdge) {
  const Decimal max = Decimal(LLONG_MAX);
  struct Case {
    const char* name;
    Decimal a;
    Decimal b;
    std::strong_ordering want;
  };
  // Aligning max with 9223372036854775806.99 means multiplying it by 100, which leaves 64 bits;
  // the order must still come out right.
  const Case cases[] = {
      {"max below max + 1", max, max + 1, std::strong_ordering::less},
      {"a fraction above max", max + d("0.1"), max, std::strong_ordering::greater},
      {"alignment that overflows 64 bits", d("9223372036854775806.99"), max, std::strong_ordering::less},
      {"negative beyond the edge", Decimal(LLONG_MIN) - 1, Decimal(LLONG_MIN), std::strong_ordering::less},
      {"scales more than 18 apart", Decimal(1), d("1.0000000000000000001"), std::strong_ordering::less},
      {"equal across scales", d("2.50"), d("2.5"), std::strong_ordering::equal},
      {"small against large negative", Decimal(-1), -(max * max), std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a <=> c.b, c.want);
    // Swapping the operands must mirror the answer, with equal staying equal.
    EXPECT_EQ(c.b <=> c.a, c.want == std::strong_ordering::less      ? std::strong_ordering::greater
                           : c.want == std::strong_ordering::greater ? std::strong_ordering::less
                                                                     : std::strong_ordering::equal);
  }
}

TEST(DecimalEdges, CopiesOfLargeValuesAreIndependent) {
  // The value is far beyond 64 bits. If a and b shared storage after the copy, b += 1 would change
  // a as well.
  Decimal a = d("123456789012345678901234567890.5");
  Decimal b = a;
  b += 1;
  EXPECT_EQ(a.toStdString(), "123456789012345678901234567890.5");
  EXPECT_EQ(b.toStdString(), "123456789012345678901234567891.5");
  Decimal c = std::move(b);
  EXPECT_EQ(c.toStdString(), "123456789012345678901234567891.5");
  // The assignments cover large over large, small over large, and finally an object onto itself
  // through a reference, which must keep its value.
  a = c;
  EXPECT_EQ(a, c);
  a = Decimal(5);
  EXPECT_EQ(a, 5);
  c = a;
  EXPECT_EQ(c, 5);
  Decimal& self = c;
  c = self;
  EXPECT_EQ(c, 5);
}

}  // namespace
