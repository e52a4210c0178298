/*
 * Pins the value types that API models are built from, together with the reader, writer, read
 * error and path encoder around them. The common rule is that equality goes by value while output
 * keeps the form it was given: 2 equals 2.0, yet each prints as it came. Where equal values are
 * hashed here, their hashes must match too, or lookups in hashed containers would miss. Optional
 * fields and decimals are also read from parsed objects through ModelReader, which shows how they
 * behave inside a model.
 */
#include "core/api/model_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/api/endpoint_support.h"

namespace ivrelt::api {
namespace {

TEST(JsonNumber, EqualsByValueAndKeepsItsKind) {
  const struct {
    Json a, b;
    // The pairs around 2^63 rule out comparing through double: 9223372036854775809 converted to
    // double becomes 9223372036854775808.0 and would wrongly equal it, while the unsigned
    // 9223372036854775808 is an exact match.
    bool equal;
  } cases[] = {
      {2, 2.0, true},
      {2, 2.5, false},
      {-3, -3.0, true},
      {0, -0.0, true},
      {Json(std::uint64_t{9223372036854775809ULL}), 9223372036854775808.0, false},
      {Json(std::uint64_t{9223372036854775808ULL}), 9223372036854775808.0, true},
      {Json(std::uint64_t{5}), 5, true},
      {1e300, 1e300, true},
      {0.1, 0.1, true},
      // The three kinds share their storage: the same bits of another kind are another value.
      {-1, Json(std::numeric_limits<std::uint64_t>::max()), false},
      {Json(std::int64_t{4607182418800017408}), 1.0, false},
      {Json(std::numeric_limits<std::uint64_t>::max()), Json(std::numeric_limits<std::uint64_t>::max()), true},
      {Json(std::numeric_limits<std::int64_t>::min()), -9223372036854775808.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.dump() + " vs " + c.b.dump());
    // Every table entry is a JSON number, so the optional is filled and may be dereferenced.
    const JsonNumber a = *JsonNumber::fromJson(c.a);
    const JsonNumber b = *JsonNumber::fromJson(c.b);
    EXPECT_EQ(a == b, c.equal);
    // Only equal pairs must share a hash; unequal ones may collide, so nothing is asked of them.
    if (c.equal) {
      EXPECT_EQ(qHash(a), qHash(b));
    }
    // The dump tells the kinds apart: an input of 2.0 has to come back as "2.0" and not as "2".
    EXPECT_EQ(a.toJson().dump(), c.a.dump());
    EXPECT_EQ(a.toString().toStdString(), c.a.dump());
  }
  EXPECT_FALSE(JsonNumber::fromJson("2").has_value());
  EXPECT_TRUE(JsonNumber(2.0).isReal());
  EXPECT_TRUE(JsonNumber(2).isInteger());
  // Conversion cuts the fraction towards zero, and a value beyond the range stops at the largest
  // int64 instead of going through an undefined cast.
  EXPECT_EQ(JsonNumber(2.9).toInt64(), 2);
  EXPECT_EQ(JsonNumber(1e300).toInt64(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(JsonNumber(7).toDouble(), 7.0);
  EXPECT_TRUE(JsonNumber().isInteger());
  EXPECT_EQ(JsonNumber().toString(), QStringLiteral("0"));
  const JsonNumber huge(std::numeric_limits<unsigned long long>::max());
  EXPECT_TRUE(huge.isInteger());
  EXPECT_EQ(huge.toInt64(), std::numeric_limits<std::int64_t>::max());
  // The largest uint64 has no exact double, so both sides round to 2^64 before they are compared.
  EXPECT_EQ(huge.toDouble(), 18446744073709551615.0);
  EXPECT_EQ(huge.toString(), QStringLiteral("18446744073709551615"));
  // An assignment takes the other's kind with its value.
  JsonNumber changed(5);
  changed = JsonNumber(2.5);
  EXPECT_TRUE(changed.isReal());
  EXPECT_EQ(changed.toString(), QStringLiteral("2.5"));
  changed = huge;
  EXPECT_EQ(changed, huge);
  EXPECT_EQ(qHash(changed), qHash(huge));
}

TEST(AnyJson, IgnoresKeyOrderButNotListOrder) {
  const AnyJson a(Json::parse(R"({"x": 1, "y": {"p": [1, 2], "q": null}})"));
  // Besides the swapped keys, one list element is 1.0 instead of 1, so equality and hash must look
  // past key order and number kind at the same time.
  const AnyJson reordered(Json::parse(R"({"y": {"q": null, "p": [1.0, 2]}, "x": 1})"));
  const AnyJson listSwapped(Json::parse(R"({"x": 1, "y": {"p": [2, 1], "q": null}})"));
  const AnyJson extraKey(Json::parse(R"({"x": 1, "y": {"p": [1, 2], "q": null}, "z": 0})"));
  EXPECT_EQ(a, reordered);
  EXPECT_EQ(qHash(a), qHash(reordered));
  EXPECT_NE(a, listSwapped);
  EXPECT_NE(a, extraKey);
  EXPECT_NE(AnyJson(Json("1")), AnyJson(Json(1)));
  // Comparing loosely does not normalise the content: key order and the 1.0 are written as they
  // were read.
  EXPECT_EQ(reordered.toJson().dump(), R"({"y":{"q":null,"p":[1.0,2]},"x":1})");
}

TEST(JsonMap, KeepsInsertionOrderAndComparesWithoutIt) {
  JsonMap<QString> m{{"b", "2"}, {"a", "1"}};
  // Inserting an existing key replaces its value in place: the size stays 2 and "b" stays in
  // front, now with "3".
  m.insert(QStringLiteral("b"), QStringLiteral("3"));
  EXPECT_EQ(m.size(), 2);
  EXPECT_EQ(m.entries().front().first, QStringLiteral("b"));
  EXPECT_EQ(*m.find(QStringLiteral("b")), QStringLiteral("3"));
  EXPECT_EQ(m.find(QStringLiteral("c")), nullptr);
  const JsonMap<QString> other{{"a", "1"}, {"b", "3"}};
  EXPECT_EQ(m, other);
  EXPECT_EQ(qHash(m), qHash(other));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_NE(m, (JsonMap<QString>{{"a", "1"}, {"b", "4"}}));
  EXPECT_EQ(detail::toJsonValue(m).dump(), R"({"b":"3","a":"1"})");
}

TEST(Tristate, DistinguishesAbsentNullAndValue) {
  const Tristate<QString> absent;
  const Tristate<QString> null = api::null;
  const Tristate<QString> value = "x";
  EXPECT_TRUE(absent.isAbsent());
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(value.value(), QStringLiteral("x"));
  EXPECT_NE(absent, null);
  EXPECT_NE(null, value);
  EXPECT_EQ(value, Tristate<QString>(QStringLiteral("x")));
  // Asking for the value of a null throws, so callers must check the state first.
  EXPECT_THROW(null.value(), std::bad_optional_access);

  // Read back, a JSON null stays apart from a missing key.
  const Json object = Json::parse(R"({"a": null, "b": "x"})");
  detail::ModelReader reader(object, "Cleared");
  Tristate<QString> a, b, c;
  reader.read("a", a);
  reader.read("b", b);
  reader.read("c", c);
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(b, value);
  EXPECT_TRUE(c.isAbsent());
  detail::ObjectWriter writer;
  writer.put("a", a);
  writer.put("b", b);
  writer.put("c", c);
  // The source object has no "c", so this holds only if put leaves an absent field out and still
  // writes null for "a".
  EXPECT_EQ(writer.take(), object);
}

TEST(Decimal, ToJsonNumberGoesThroughTheText) {
  const struct {
    const char* text;
    // When set, an amount without a fractional part is written as an integer: "1250.00" gives 1250
    // instead of 1250.0, while "99.5" is unaffected. The twenty-digit case is whole as well but
    // lies beyond int64, so it comes out as a double and loses its last digits.
    bool whole;
    const char* json;
  } cases[] = {
      {"1250", false, "1250.0"}, {"1250.00", false, "1250.0"},
      {"1250.00", true, "1250"}, {"99.5", true, "99.5"},
      {"99.50", false, "99.5"},  {"0.1", false, "0.1"},
      {"-2.50", false, "-2.5"},  {"-3.00", true, "-3"},
      {"0", true, "0"},          {"12345678901234567890", true, "1.2345678901234567e+19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimalTextToJsonNumber(QString::fromLatin1(c.text), c.whole).dump(), c.json);
  }
  // The accepted form is narrower than a JSON number: "1e3" is refused for its exponent, and
  // Bengali digits are refused although they are Unicode digits.
  for (const char* bad : {"", "1.", ".5", "1e3", "+1", "1,5", " 1", "1 ", "--1", "১২"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(isPlainDecimal(QString::fromUtf8(bad)));
    EXPECT_THROW(decimalTextToJsonNumber(QString::fromUtf8(bad), false), std::invalid_argument);
  }
}

TEST(Decimal, FixedTwoRoundsHalvesAwayFromZero) {
  const struct {
    const char* text;
    // Rounding can carry into the whole part, 9.995 to 10.00. A result of zero drops its minus
    // sign, and leading zeros go, so 007.1 gives 7.10.
    const char* fixed;
  } cases[] = {
      {"1250", "1250.00"}, {"99.5", "99.50"},  {"2.345", "2.35"},  {"-2.345", "-2.35"}, {"2.344", "2.34"},
      {"0.005", "0.01"},   {"-0.004", "0.00"}, {"9.995", "10.00"}, {"007.1", "7.10"},   {"0", "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimalTextFixed2(QString::fromLatin1(c.text)), QString::fromLatin1(c.fixed));
  }
  EXPECT_THROW(decimalTextFixed2(QStringLiteral("1e2")), std::invalid_argument);
}

TEST(Decimal, DecimalNumberComparesByValueAndReadsBackNumbers) {
  EXPECT_EQ(DecimalNumber("1250"), DecimalNumber("1250.00"));
  EXPECT_EQ(DecimalNumber("01250.0"), DecimalNumber("1250"));
  EXPECT_EQ(DecimalNumber("-0.00"), DecimalNumber("0"));
  EXPECT_EQ(qHash(DecimalNumber("1250")), qHash(DecimalNumber("1250.000")));
  EXPECT_NE(DecimalNumber("1250.01"), DecimalNumber("1250.1"));
  EXPECT_NE(DecimalNumber("-1"), DecimalNumber("1"));

  const Json object = Json::parse(R"({"a": 1e20, "b": 1.5e-7, "c": 12, "d": "12"})");
  detail::ModelReader reader(object, "Amounts");
  DecimalNumber a, b, c;
  reader.read("a", a);
  reader.read("b", b);
  reader.read("c", c);
  // The exponent is written out in full, since the text form is a plain decimal.
  EXPECT_EQ(a.text(), QStringLiteral("100000000000000000000"));
  EXPECT_EQ(b.text(), QStringLiteral("0.00000015"));
  EXPECT_EQ(c.text(), QStringLiteral("12"));
  // Digits inside a JSON text do not count as a number here.
  EXPECT_THROW(reader.read("d", c), ModelReadError);
}

TEST(ModelReadError, NamesModelKeyAndCauseOnly) {
  const Json secret = Json::parse(R"({"accessToken": 42})");
  const ModelReadError withKey(QStringLiteral("AppSessionDto"), QStringLiteral("accessToken"),
                               QStringLiteral("expected text"), secret);
  // The message names the model, the key and the cause but not the value 42, so printing it does
  // not expose the token. The offending JSON is available through json() alone.
  EXPECT_STREQ(withKey.what(), "ModelReadError(AppSessionDto.accessToken: expected text)");
  EXPECT_EQ(withKey.json(), secret);
  // With an empty key the dot after the model name goes too.
  EXPECT_STREQ(ModelReadError(QStringLiteral("X"), {}, QStringLiteral("the answer is not a JSON object")).what(),
               "ModelReadError(X: the answer is not a JSON object)");
}

TEST(EndpointSupport, PathSegmentsEncodeReservedCharacters) {
  const struct {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"abc-1_2.3~", "abc-1_2.3~"}, {"a/b", "a%2Fb"}, {"a?b#c", "a%3Fb%23c"},
      {"a b+c", "a%20b%2Bc"},       {"%", "%25"},     {"ক", "%E0%A6%95"},
  };
  // A slash inside an id has to become %2F, or it would start a new path segment. A space becomes
  // %20 and a plus %2B, and a Bengali letter is encoded as its three UTF-8 bytes.
  for (const auto& c : cases)
    EXPECT_EQ(detail::pathSegment(QString::fromUtf8(c.value)), QString::fromLatin1(c.encoded));
}

}  // namespace
}  // namespace ivrelt::api
