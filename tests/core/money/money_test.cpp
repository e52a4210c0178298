/*
 * Tests the helpers that turn amounts into text for display: parsing, the balance due, currency
 * symbols, full and compact formats, and the general money function. Two policies meet here:
 * parseMoney turns whatever it cannot read into zero, while money shows such a value in some
 * visible form and reports it as a critical Qt message. To observe the reports, tests install
 * keepCritical, which fills the shared list gCritical, and put the earlier handler back at the
 * end. Tests that count reports must clear that list before each case.
 */
#include "core/money/money.h"

#include "core/money/decimal.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace ivrelt {
namespace {

// The text must be one that Decimal::parse accepts, since the result is dereferenced unchecked.
Decimal dec(const char* text) { return *Decimal::parse(text); }

TEST(ParseMoney, ReadsPlainDecimalsAndGivesZeroForAnythingElse) {
  // Blanks around the text are allowed here, although Decimal::parse itself refuses them. Grouped
  // digits, a currency sign, Bengali digits and a missing text all end as zero.
  const struct {
    std::optional<QString> text;
    const char* expected;
  } cases[] = {
      {u" 12.50 "_qs, "12.5"}, {u"-3"_qs, "-3"}, {u"1.5e2"_qs, "150"}, {u"1,250.00"_qs, "0"}, {u"৳100"_qs, "0"},
      {u"১২"_qs, "0"},         {u"."_qs, "0"},   {u""_qs, "0"},        {std::nullopt, "0"},   {u"12.5.1"_qs, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or(u"<none>"_qs).toStdString());
    EXPECT_EQ(parseMoney(c.text), dec(c.expected));
  }
}

TEST(BalanceDue, IsTotalLessPaidNeverNegative) {
  // 100 - 120 would be -20 and is held at zero. A missing amount counts as zero on either side.
  EXPECT_EQ(balanceDue(u"100.00"_qs, u"120"_qs), Decimal(0));
  EXPECT_EQ(balanceDue(u"100"_qs, std::nullopt), Decimal(100));
  EXPECT_EQ(balanceDue(u"250.75"_qs, u"100.25"_qs), dec("150.5"));
  EXPECT_EQ(balanceDue(std::nullopt, u"5"_qs), Decimal(0));
}

TEST(CurrencySymbol, TableElseTheCodeWithoutBlank) {
  EXPECT_EQ(currencySymbol(u"BDT"), u"৳");
  EXPECT_EQ(currencySymbol(u"USD"), u"$");
  EXPECT_EQ(currencySymbol(u"EUR"), u"€");
  EXPECT_EQ(currencySymbol(u"GBP"), u"£");
  EXPECT_EQ(currencySymbol(u"INR"), u"₹");
  // A code without a symbol comes back bare; the blank in "JPY 1,250.00" belongs to the
  // formatting.
  EXPECT_EQ(currencySymbol(u"JPY"), u"JPY");
}

TEST(FormatMoney, GroupsRoundsAndSignsAsTheLocaleDoes) {
  const MoneyFormat bn{.locale = u"bn"_qs};
  const MoneyFormat bnBD{.locale = u"bn_BD"_qs};
  const MoneyFormat whole{.wholeWhenRound = true};
  // The locale decides the grouping: both Bengali ones keep the last three digits together and
  // then group by two, the default groups by three. Digits stay Latin in each case. wholeWhenRound
  // looks at the amount before rounding, so 1250 loses its decimals but 1250.001 still shows
  // ".00".
  const struct {
    const char* amount;
    const char* code;
    MoneyFormat format;
    QString expected;
  } cases[] = {
      {"1234567.5", "BDT", bn, u"৳12,34,567.50"_qs},
      {"1234567.5", "BDT", bnBD, u"৳12,34,567.50"_qs},
      {"1234567.5", "BDT", {}, u"৳1,234,567.50"_qs},
      {"1250", "BDT", whole, u"৳1,250"_qs},
      {"1250.5", "BDT", whole, u"৳1,250.50"_qs},
      {"1250", "BDT", {}, u"৳1,250.00"_qs},
      {"1250", "JPY", whole, u"JPY 1,250"_qs},
      {"-1234567.5", "BDT", bn, u"-৳12,34,567.50"_qs},
      {"-5", "USD", {}, u"-$5.00"_qs},
      {"0", "BDT", bn, u"৳0.00"_qs},
      {"999", "BDT", bn, u"৳999.00"_qs},
      {"1000", "BDT", bn, u"৳1,000.00"_qs},
      {"100000", "BDT", bn, u"৳1,00,000.00"_qs},
      {"123456789012", "INR", bn, u"₹1,23,45,67,89,012.00"_qs},
      {"123456789012", "INR", {}, u"₹123,456,789,012.00"_qs},
      // More than two decimals: half away from zero, and no minus sign on a rounded zero.
      {"2.345", "BDT", {}, u"৳2.35"_qs},
      {"-2.345", "BDT", {}, u"-৳2.35"_qs},
      {"-0.004", "BDT", {}, u"৳0.00"_qs},
      {"1250.001", "BDT", whole, u"৳1,250.00"_qs},
  };
  for (const auto& c : cases) {
    // The locale is part of the trace because the same amount and code appear with several
    // formats.
    SCOPED_TRACE(std::string(c.amount) + " " + c.code + " " + c.format.locale.toStdString());
    EXPECT_EQ(formatMoney(dec(c.amount), QString::fromLatin1(c.code), c.format), c.expected);
  }
}

TEST(FormatMoneyCompact, ShortensThousandsLakhsAndCrores) {
  // The amount is scaled to K (1,000), L (100,000) or Cr (10,000,000), with one decimal below ten
  // and none from ten on: 1234567 is 12.3 lakh and shows as 12L. Rounding may carry into the next
  // unit, so 999.5 becomes 1K and 99999 becomes 1L, not 100K. Large crore counts are shortened
  // again: 12345678901 is about 1234.6 crore, shown as 1.2KCr. Nothing follows LCr, so the number
  // in front of it just grows to 1235.
  const struct {
    const char* amount;
    const char* code;
    QString expected;
  } cases[] = {
      {"0", "BDT", u"৳0"_qs},
      {"5", "BDT", u"৳5"_qs},
      {"5.55", "BDT", u"৳5.6"_qs},
      {"0.5", "BDT", u"৳0.5"_qs},
      {"12.5", "BDT", u"৳13"_qs},
      {"999", "BDT", u"৳999"_qs},
      {"999.5", "BDT", u"৳1K"_qs},
      {"1000", "BDT", u"৳1K"_qs},
      {"1234", "BDT", u"৳1.2K"_qs},
      {"1250", "BDT", u"৳1.3K"_qs},
      {"9999", "BDT", u"৳10K"_qs},
      {"99999", "BDT", u"৳1L"_qs},
      {"123456", "BDT", u"৳1.2L"_qs},
      {"999999", "BDT", u"৳10L"_qs},
      {"1234567", "BDT", u"৳12L"_qs},
      {"12345678", "BDT", u"৳1.2Cr"_qs},
      {"1234567890", "BDT", u"৳123Cr"_qs},
      {"12345678901", "BDT", u"৳1.2KCr"_qs},
      {"1234567890123", "BDT", u"৳1.2LCr"_qs},
      {"123456789012345", "BDT", u"৳123LCr"_qs},
      {"1234567890123456", "BDT", u"৳1235LCr"_qs},
      {"-1234", "BDT", u"-৳1.2K"_qs},
      {"1234", "JPY", u"JPY 1.2K"_qs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(formatMoneyCompact(dec(c.amount), QString::fromLatin1(c.code)), c.expected);
  }
}

TEST(Money, ReadsEveryKindOfValueAndGroupsIndianStyle) {
  EXPECT_EQ(money(dec("1234567.5"), u"BDT"), u"৳12,34,567.50");
  EXPECT_EQ(money(u"1250.00"_qs, u"BDT"), u"৳1,250.00");
  // Missing text, empty text and JSON null mean "no amount" and show as zero, unlike text that is
  // present but unreadable.
  EXPECT_EQ(money(std::nullopt, u"BDT"), u"৳0.00");
  EXPECT_EQ(money(u""_qs, u"BDT"), u"৳0.00");
  EXPECT_EQ(money(1250.1, u"BDT"), u"৳1,250.10");  // the shortest text, not the binary fraction
  // The sum is 0.30000000000000004 as a double, which two decimals bring back to 0.30.
  EXPECT_EQ(money(0.1 + 0.2, u"BDT"), u"৳0.30");
  // Indian grouping applies whatever the currency.
  EXPECT_EQ(money(1000000, u"USD"), u"$10,00,000.00");
  EXPECT_EQ(money(Json(12.5), u"BDT"), u"৳12.50");
  EXPECT_EQ(money(Json(-7), u"BDT"), u"-৳7.00");
  EXPECT_EQ(money(Json("99.9"), u"BDT"), u"৳99.90");
  EXPECT_EQ(money(Json(nullptr), u"BDT"), u"৳0.00");
}

// A Qt message handler is a plain function pointer and cannot capture, so the collected messages
// live outside it. Messages of other levels are dropped while it is installed.
QStringList gCritical;
void keepCritical(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg) gCritical << message;
}

// A wrong zero on a bill is worse than odd text: what cannot be read is shown as it came and
// reported once.
TEST(Money, NeverShowsAValueItCannotReadAsZero) {
  // The call is wrapped in a function so that it runs only after the handler is installed and the
  // list cleared; calling money while building the table would lose the report.
  const struct {
    const char* name;
    std::function<QString()> shown;
    QString expected;
  } cases[] = {
      {"text too large", [] { return money(u"1e101"_qs, u"BDT"); }, u"\u2265৳10\u00B9\u2070\u00B9"_qs},
      {"grouped text", [] { return money(u"1,250.00"_qs, u"BDT"); }, u"1,250.00"_qs},
      {"optional text", [] { return money(std::optional(u"৳5"_qs), u"BDT"); }, u"৳5"_qs},
      {"number too large", [] { return money(1e101, u"BDT"); }, u"\u2265৳10\u00B9\u2070\u00B9"_qs},
      {"JSON number too large", [] { return money(Json::parse("2e101"), u"BDT"); }, u"\u2265৳10\u00B9\u2070\u00B9"_qs},
      {"text with an override", [] { return money(u"12\u202E34 taka"_qs, u"BDT"); }, u"\u206812\u202E34 taka\u2069"_qs},
      {"JSON text", [] { return money(Json("12 taka"), u"BDT"); }, u"12 taka"_qs},
      {"JSON list", [] { return money(Json::array(), u"BDT"); }, u"\u2014"_qs},
      {"not a number", [] { return money(std::nan(""), u"BDT"); }, u"nan"_qs},
  };
  const QtMessageHandler previous = qInstallMessageHandler(keepCritical);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gCritical.clear();
    EXPECT_EQ(c.shown(), c.expected);
    // The second identical call must show the same text and add no report, so the count after both
    // calls is still one.
    EXPECT_EQ(c.shown(), c.expected);
    EXPECT_EQ(gCritical.size(), 1) << gCritical.join(u'|').toStdString();
  }
  // The loop uses only EXPECT, which does not return early on a failure, so this line is reached
  // and later tests log as before.
  qInstallMessageHandler(previous);
}

// One rule for a number that reads but lies beyond the decimal type's exponent range: below a
// thousandth it is zero to two decimals, from 10^101 it is out of range, and between (a text too
// long for the type) it is read from its significant digits. Never its exponent text.
TEST(Money, ANumberBeyondTheDecimalRangeShowsAsZeroOrOutOfRange) {
  const QString huge = u"\u2265৳10\u00B9\u2070\u00B9"_qs;
  // Tiny values report nothing, since 0.00 is their correct display; values out of range report
  // once. The long texts check that rounding happens once: 5 with a hundred zeros and e-103 is
  // 0.005 and gives 0.01, while .0049 must give .00, although going through three decimals would
  // make it .005 and then .01. Long expected values are put together by arithmetic, such as 1e100
  // + 1.
  const struct {
    const char* name;
    std::function<QString()> shown;
    QString expected;
    int reported;
  } cases[] = {
      {"tiny text", [] { return money(u"1e-101"_qs, u"BDT"); }, u"৳0.00"_qs, 0},
      {"tiny negative text", [] { return money(u" -7.5E-150 "_qs, u"BDT"); }, u"৳0.00"_qs, 0},
      {"smallest double", [] { return money(5e-324, u"BDT"); }, u"৳0.00"_qs, 0},
      {"smallest double from JSON", [] { return money(Json::parse("4.9e-324"), u"BDT"); }, u"৳0.00"_qs, 0},
      {"zero with a huge exponent", [] { return money(u"0e999"_qs, u"BDT"); }, u"৳0.00"_qs, 0},
      {"huge text", [] { return money(u"1.0e+101"_qs, u"BDT"); }, huge, 1},
      {"huge negative text", [] { return money(u"-3.5e200"_qs, u"USD"); }, u"\u2264-$10\u00B9\u2070\u00B9"_qs, 1},
      {"huge exponent past any integer", [] { return money(u"1e99999999999999999999"_qs, u"BDT"); }, huge, 1},
      {"largest double", [] { return money(1.7976931348623157e308, u"BDT"); }, huge, 1},
      {"largest negative double", [] { return money(-1.7976931348623157e308, u"JPY"); },
       u"\u2264-JPY 10\u00B9\u2070\u00B9"_qs, 1},
      {"too long for the type, a plain amount",
       [] { return money(u"125"_qs + QString(100, u'0') + u"e-100"_qs, u"BDT"); }, u"৳125.00"_qs, 0},
      {"too long, a half paisa rounds away from zero",
       [] { return money(u"5"_qs + QString(100, u'0') + u"e-103"_qs, u"BDT"); }, u"৳0.01"_qs, 0},
      {"too long, under half a paisa", [] { return money(u"0.00"_qs + QString(100, u'4') + u"9"_qs, u"BDT"); },
       u"৳0.00"_qs, 0},
      // About a hundred significant digits below 10^101: shown like the same value in a shorter text.
      {"a hundred nines behind a zero", [] { return money(u"0"_qs + QString(100, u'9'), u"BDT"); },
       money(*Decimal::parse(std::string(100, '9')), u"BDT"), 0},
      {"a hundred and one significant digits", [] { return money(u"1"_qs + QString(99, u'0') + u"1"_qs, u"BDT"); },
       money(*Decimal::parse("1e100") + Decimal(1), u"BDT"), 0},
      {"a hundred and one nines and a half", [] { return money(QString(101, u'9') + u".5"_qs, u"BDT"); },
       money(*Decimal::parse("1e100") * Decimal(10) - *Decimal::parse("0.5"), u"BDT"), 0},
      {"ninety-seven nines and a half paisa", [] { return money(QString(97, u'9') + u".125"_qs, u"BDT"); },
       money(*Decimal::parse(std::string(97, '9') + ".13"), u"BDT"), 0},
      {"negative, a half paisa past 10^99", [] { return money(u"-1"_qs + QString(99, u'0') + u".005"_qs, u"USD"); },
       money(-(*Decimal::parse("1e99") + *Decimal::parse("0.01")), u"USD"), 0},
      {"a hundred and four digits, the last past the third decimal",
       [] { return money(u"1"_qs + QString(100, u'0') + u".0049"_qs, u"BDT"); },
       money(*Decimal::parse("1e100"), u"BDT"), 0},
  };
  const QtMessageHandler previous = qInstallMessageHandler(keepCritical);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gCritical.clear();
    EXPECT_EQ(c.shown(), c.expected);
    EXPECT_EQ(gCritical.size(), c.reported) << gCritical.join(u'|').toStdString();
  }
  qInstallMessageHandler(previous);
}

// An unreadable text is shown as it came, but as one isolate: a control inside cannot reorder
// the bill's text around it, nor end the isolate early.
TEST(Money, AnUnreadableTextWithBidiControlsIsShownIsolated) {
  const struct {
    const char* name;
    QString text;
    QString expected;
  } cases[] = {
      {"right-to-left override", u"12\u202E34"_qs, u"\u206812\u202E34\u2069"_qs},
      {"embedding and mark", u"\u202B5\u200F taka"_qs, u"\u2068\u202B5\u200F taka\u2069"_qs},
      {"arabic letter mark", u"\u061C12,5"_qs, u"\u2068\u061C12,5\u2069"_qs},
      {"a close with no opening is dropped", u"\u2069\u202Eabc"_qs, u"\u2068\u202Eabc\u2069"_qs},
      {"an isolate it opens is closed", u"\u2067x"_qs, u"\u2068\u2067x\u2069\u2069"_qs},
      {"a balanced isolate stays", u"\u2066a\u2069b"_qs, u"\u2068\u2066a\u2069b\u2069"_qs},
      {"no control: as it came", u"12 taka"_qs, u"12 taka"_qs},
  };
  // Installed only to keep the expected reports out of the test output; they are not counted here.
  const QtMessageHandler previous = qInstallMessageHandler(keepCritical);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(money(c.text, u"BDT"), c.expected);
    // The same text inside a JSON string must take the same path as a QString.
    EXPECT_EQ(money(Json(c.text.toStdString()), u"BDT"), c.expected);
  }
  qInstallMessageHandler(previous);
}

}  // namespace
}  // namespace ivrelt
