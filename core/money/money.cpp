#include "core/money/money.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <mutex>
#include <system_error>
#include <utility>

namespace ivrelt {

namespace {

// The number-format locale: both write Latin digits, "en_IN" groups Indian-style.
enum class NumberLocale { en, enIN };

NumberLocale latinDigits(QStringView locale) {
  return locale.startsWith(u"bn") ? NumberLocale::enIN : NumberLocale::en;
}

// What stands before the number: the symbol, or the code and a blank.
QString symbolPrefix(QStringView currencyCode) {
  const QString symbol = currencySymbol(currencyCode);
  // No code, no symbol and no blank before the number.
  if (symbol.isEmpty()) return {};
  return symbol == currencyCode ? symbol + u' ' : symbol;
}

// Digits of a whole number with commas: threes, or Indian (last three, then twos).
QString group(const QString& digits, NumberLocale locale) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    const qsizetype left = n - i;  // digits from here to the end
    if (i > 0) {
      const bool boundary =
          locale == NumberLocale::en ? left % 3 == 0 : (left == 3 || (left > 3 && (left - 3) % 2 == 0));
      if (boundary) out += u',';
    }
    out += digits[i];
  }
  return out;
}

// The power of ten of a positive number's first significant digit (0 for 1 to 9.99, -2 for 0.05).
int exponent10(const Decimal& value) {
  if (value.isZero()) return 0;
  const QString text = value.toString();
  const qsizetype point = text.indexOf(u'.');
  const QStringView whole = point < 0 ? QStringView(text) : QStringView(text).first(point);
  if (whole != u"0") return static_cast<int>(whole.size()) - 1;
  qsizetype zeros = 0;
  while (text[point + 1 + zeros] == u'0') ++zeros;
  return -static_cast<int>(zeros) - 1;
}

Decimal decimalPow10(int n) {
  Decimal r(1);
  for (int i = 0; i < n; ++i) r *= Decimal(10);
  return r;
}

// Rounded to a whole number, but keeping at least two significant digits.
Decimal compactRound(const Decimal& value) { return value.round(std::max(0, 1 - exponent10(value))); }

struct CompactPattern {
  int divisorExponent;
  const char* suffix;
};

// The English (India) short forms by the number's power of ten, from 3; higher powers keep the
// last form.
constexpr std::array<CompactPattern, 12> kCompactPatterns{{
    {3, "K"},
    {3, "K"},  // thousands
    {5, "L"},
    {5, "L"},  // lakhs
    {7, "Cr"},
    {7, "Cr"},
    {7, "Cr"},  // crores
    {10, "KCr"},
    {10, "KCr"},  // thousands of crores
    {12, "LCr"},
    {12, "LCr"},
    {12, "LCr"},  // lakhs of crores
}};

struct Compact {
  Decimal scaled;  // rounded
  int divisorExponent = 0;
  const char* suffix = "";
};

Compact compact(const Decimal& value) {
  const int e = exponent10(value);
  if (e < 3) return {compactRound(value)};
  const auto& pattern = kCompactPatterns[static_cast<std::size_t>(std::min(e, 14) - 3)];
  return {compactRound(value.divide(decimalPow10(pattern.divisorExponent), 14)), pattern.divisorExponent,
          pattern.suffix};
}

}  // namespace

Decimal parseMoney(const std::optional<QString>& text) {
  if (!text) return Decimal();
  return Decimal::parse(text->trimmed()).value_or(Decimal());
}

Decimal balanceDue(const std::optional<QString>& total, const std::optional<QString>& paid) {
  const Decimal due = parseMoney(total) - parseMoney(paid);
  return due.isNegative() ? Decimal() : due;
}

QString currencySymbol(QStringView currencyCode) {
  static const std::pair<QStringView, QStringView> table[] = {
      {u"BDT", u"৳"}, {u"USD", u"$"}, {u"EUR", u"€"}, {u"GBP", u"£"}, {u"INR", u"₹"},
  };
  for (const auto& [code, symbol] : table)
    if (code == currencyCode) return symbol.toString();
  return currencyCode.toString();
}

QString formatMoney(const Decimal& amount, QStringView currencyCode, const MoneyFormat& format) {
  const int decimals = format.wholeWhenRound && amount.isWhole() ? 0 : 2;
  // Rounded first, so that an amount that rounds to zero shows no minus sign.
  const Decimal rounded = amount.round(decimals);
  const QString fixed = rounded.abs().toStringFixed(decimals);
  const qsizetype point = fixed.indexOf(u'.');
  QString number = group(point < 0 ? fixed : fixed.left(point), latinDigits(format.locale));
  if (point >= 0) number += QStringView(fixed).sliced(point);
  return (rounded.isNegative() ? QStringLiteral("-") : QString()) + symbolPrefix(currencyCode) + number;
}

QString formatMoneyCompact(const Decimal& amount, QStringView currencyCode) {
  Compact c = compact(amount.abs());
  // Rounding may carry into the next form: 99,999 rounds to 100K, which is 1L.
  c = compact(c.scaled * decimalPow10(c.divisorExponent));
  return (amount.isNegative() ? QStringLiteral("-") : QString()) + symbolPrefix(currencyCode) + c.scaled.toString() +
         QString::fromLatin1(c.suffix);
}

QString money(const Decimal& value, QStringView currencyCode) {
  return formatMoney(value, currencyCode, {.locale = QStringLiteral("bn")});
}

namespace {

// A value that is there but cannot be read is never shown as an amount (a zero would be a wrong
// figure on a bill): the text as it came, reported once per text.
QString unreadableAmount(const QString& text, const QString& shown) {
  static std::mutex guard;
  static QSet<QString> reported;
  {
    const std::lock_guard lock(guard);
    // Bounded: a run that meets ever new texts stops reporting them, not showing them.
    if (reported.size() < 100 && !reported.contains(text)) {
      reported.insert(text);
      qCritical().noquote() << QStringLiteral("An amount that cannot be read: ") + text;
    }
  }
  return shown;
}

// Bidirectional controls: embeddings, overrides, isolates and marks.
bool isBidiControl(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The text as one first-strong isolate: the embeddings and overrides it opens end at its close,
// the isolates it opens are closed, and a close it has no opening for (which would end ours
// early) is dropped. Text without controls stays as it came.
QString isolatedText(const QString& text) {
  if (std::none_of(text.begin(), text.end(), [](QChar c) { return isBidiControl(c.unicode()); })) return text;
  constexpr char16_t kFirstStrongIsolate = 0x2068;
  constexpr char16_t kPopIsolate = 0x2069;
  QString out{QChar(kFirstStrongIsolate)};
  int open = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == kPopIsolate) {
      if (open == 0) continue;
      --open;
    } else if (u >= 0x2066 && u <= 0x2068) {
      ++open;
    }
    out += c;
  }
  for (; open > 0; --open) out += QChar(kPopIsolate);
  out += QChar(kPopIsolate);
  return out;
}

QString unreadableAmount(const QString& text) { return unreadableAmount(text, isolatedText(text)); }

// Where a number in plain decimal notation lies that the decimal type does not take.
struct BeyondRange {
  enum class Kind { notANumber, zero, huge, readable };
  Kind kind = Kind::notANumber;
  bool negative = false;
  std::optional<Decimal> value;  // readable: the value, truncated past the third decimal
};

// One rule for a number beyond the decimal type's exponent range: below a thousandth it shows
// as zero (two decimals cannot tell it from zero), at 10^101 and beyond it is out of range, and
// what lies between is read again from its significant digits.
BeyondRange beyondRange(QStringView text) {
  BeyondRange out;
  qsizetype i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) out.negative = text[i++] == u'-';
  std::string digits;   // significant digits, no leading zeros
  qint64 exponent = 0;  // of the last digit
  bool any = false;
  const auto isDigit = [&](qsizetype at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
  for (; isDigit(i); ++i) {
    any = true;
    if (!digits.empty() || text[i] != u'0') digits += char(text[i].unicode());
  }
  if (i < text.size() && text[i] == u'.') {
    for (++i; isDigit(i); ++i) {
      any = true;
      --exponent;
      if (!digits.empty() || text[i] != u'0') digits += char(text[i].unicode());
    }
  }
  if (!any) return out;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negativeExponent = text[i++] == u'-';
    if (!isDigit(i)) return out;
    qint64 e = 0;
    for (; isDigit(i); ++i) e = std::min<qint64>(e * 10 + (text[i].unicode() - u'0'), 1'000'000'000);
    exponent += negativeExponent ? -e : e;
  }
  if (i != text.size()) return out;
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (digits.empty()) {
    out.kind = BeyondRange::Kind::zero;
    return out;
  }
  const qint64 magnitude = exponent + qint64(digits.size()) - 1;  // the power of ten of the first digit
  if (magnitude < -3) {
    out.kind = BeyondRange::Kind::zero;
  } else if (magnitude > 100) {
    out.kind = BeyondRange::Kind::huge;
  } else {
    // Rounding half away from zero to two decimals looks no further than the third.
    if (exponent < -3) {
      digits.resize(digits.size() - std::size_t(-3 - exponent));
      exponent = -3;
    }
    // Up to 104 digits remain, more than one text parse() takes: read them in pieces and add.
    constexpr std::size_t kPiece = 64;
    Decimal value;
    bool read = true;
    for (std::size_t end = digits.size(); end > 0 && read;) {
      const std::size_t start = end > kPiece ? end - kPiece : 0;
      const qint64 pieceExponent = exponent + qint64(digits.size() - end);
      const std::string piece =
          (out.negative ? "-" : "") + digits.substr(start, end - start) + "e" + std::to_string(pieceExponent);
      const std::optional<Decimal> parsed = Decimal::parse(piece);
      if (parsed) value += *parsed;
      read = parsed.has_value();
      end = start;
    }
    if (read) out.value = value;
    out.kind = read ? BeyondRange::Kind::readable : BeyondRange::Kind::notANumber;
  }
  return out;
}

// "≥৳10¹⁰¹", "≤-৳10¹⁰¹": the bound it passes, in the amount's own form, never its exponent text.
QString outOfRange(bool negative, QStringView currencyCode) {
  return (negative ? QStringLiteral("\u2264-") : QStringLiteral("\u2265")) + symbolPrefix(currencyCode) +
         QStringLiteral("10\u00B9\u2070\u00B9");
}

// A number that the decimal type does not take but plainly has a value: shown by the rule above;
// anything else is unreadable.
QString beyondRangeAmount(const QString& text, QStringView currencyCode) {
  const BeyondRange read = beyondRange(QStringView(text).trimmed());
  switch (read.kind) {
    case BeyondRange::Kind::zero:
      return money(Decimal(), currencyCode);
    case BeyondRange::Kind::readable:
      return money(*read.value, currencyCode);
    case BeyondRange::Kind::huge:
      return unreadableAmount(text, outOfRange(read.negative, currencyCode));
    case BeyondRange::Kind::notANumber:
      break;
  }
  return unreadableAmount(text);
}

// The dash stands for a value that is not even text or a number.
constexpr char16_t kNoAmount[] = u"\u2014";

}  // namespace

QString money(const QString& value, QStringView currencyCode) {
  const QString trimmed = value.trimmed();
  if (trimmed.isEmpty()) return money(Decimal(), currencyCode);
  const std::optional<Decimal> parsed = Decimal::parse(trimmed);
  return parsed ? money(*parsed, currencyCode) : beyondRangeAmount(value, currencyCode);
}

QString money(const std::optional<QString>& value, QStringView currencyCode) {
  return value ? money(*value, currencyCode) : money(Decimal(), currencyCode);
}

QString money(double value, QStringView currencyCode) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (result.ec != std::errc()) return unreadableAmount(QString::number(value));
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  if (!std::isfinite(value))
    return unreadableAmount(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  const auto parsed = Decimal::parse(text);
  if (!parsed)
    return beyondRangeAmount(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), currencyCode);
  return money(*parsed, currencyCode);
}

QString money(const Json& value, QStringView currencyCode) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) return money(Decimal(value.get<std::uint64_t>()), currencyCode);
    return money(Decimal(value.get<std::int64_t>()), currencyCode);
  }
  if (value.is_number_float()) return money(value.get<double>(), currencyCode);
  if (value.is_string()) return money(QString::fromStdString(value.get<std::string>()), currencyCode);
  if (value.is_null()) return money(Decimal(), currencyCode);
  return unreadableAmount(QString::fromStdString(value.dump()), QString::fromUtf16(kNoAmount));
}

}  // namespace ivrelt
