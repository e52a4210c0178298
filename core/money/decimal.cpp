/*
 * Does exact decimal arithmetic on a whole number and a scale: 12.5 is 125 with scale 1. Numbers
 * that fit 64 bits stay in small_, and larger ones go to a GMP number behind big_. Results pass
 * through fromWide or the mpz constructor, which strip trailing zeros and choose the storage, so
 * equal values share one form, on which the hash relies. Arithmetic takes a 128-bit path where
 * operands and scales allow it and GMP otherwise; both have to give the same answer.
 */
#include "core/money/decimal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace ivrelt {

namespace {

using Wide = __int128;

bool fits64(Wide v) {
  return v >= Wide(std::numeric_limits<std::int64_t>::min()) && v <= Wide(std::numeric_limits<std::int64_t>::max());
}

mpz_class pow10(int n) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n));
  return r;
}

mpz_class wideToMpz(Wide v) {
  const bool negative = v < 0;
  // The magnitude of the smallest 128-bit value does not fit signed; it does fit unsigned.
  unsigned __int128 magnitude = negative ? 0 - static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  // Low word first, which is the word order that the -1 passed to mpz_import stands for.
  const std::uint64_t words[2] = {static_cast<std::uint64_t>(magnitude), static_cast<std::uint64_t>(magnitude >> 64)};
  mpz_class r;
  mpz_import(r.get_mpz_t(), 2, -1, sizeof(std::uint64_t), 0, 0, words);
  if (negative) r = -r;
  return r;
}

std::optional<std::int64_t> toInt64(const mpz_class& z) {
  // Counts the bits of the magnitude without the sign, so 63 or fewer fit whichever sign the
  // number has.
  const std::size_t bits = mpz_sizeinbase(z.get_mpz_t(), 2);
  if (bits > 64) return std::nullopt;
  if (bits == 64) {
    // Only -2^63 has 64 bits of magnitude and fits.
    if (sgn(z) > 0 || mpz_scan1(z.get_mpz_t(), 0) != 63) return std::nullopt;
    return std::numeric_limits<std::int64_t>::min();
  }
  // Has to start at 0, because mpz_export writes nothing for a zero.
  std::uint64_t magnitude = 0;
  mpz_export(&magnitude, nullptr, -1, sizeof magnitude, 0, 0, z.get_mpz_t());
  const auto value = static_cast<std::int64_t>(magnitude);
  return sgn(z) < 0 ? -value : value;
}

// n / d rounded to a whole number; d is not zero.
mpz_class divideRounded(mpz_class n, mpz_class d, RoundingMode mode) {
  // The sign moves to n, so the rounding below deals with a positive divisor only.
  if (sgn(d) < 0) {
    n = -n;
    d = -d;
  }
  mpz_class q;
  switch (mode) {
    case RoundingMode::towardZero:
      mpz_tdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
      return q;
    case RoundingMode::floor:
      mpz_fdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
      return q;
    case RoundingMode::ceiling:
      mpz_cdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
      return q;
    case RoundingMode::halfAwayFromZero:
      break;
  }
  // Works on the magnitude so that a tie moves away from zero on both sides: for -25 / 10 the
  // quotient is 2 and the remainder 5, 2 * 5 >= 10 raises it to 3, and the result is -3.
  const bool negative = sgn(n) < 0;
  const mpz_class magnitude = abs(n);
  mpz_class r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), magnitude.get_mpz_t(), d.get_mpz_t());
  if (2 * r >= d) ++q;
  return negative ? mpz_class(-q) : q;
}

// The same in 64 or 128 bits; |n| and |d| stay below half the type's range, so 2|r| cannot
// overflow.
template <class Int>
Int divideRounded(Int n, Int d, RoundingMode mode) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Integer division cuts toward zero, so floor steps down only for a negative remainder and
  // ceiling up only for a positive one: -7 / 2 gives q = -3 and r = -1, from which floor makes -4
  // and ceiling keeps -3.
  Int q = n / d;
  const Int r = n % d;  // the sign of n
  if (r == 0) return q;
  switch (mode) {
    case RoundingMode::towardZero:
      return q;
    case RoundingMode::floor:
      return r < 0 ? q - 1 : q;
    case RoundingMode::ceiling:
      return r > 0 ? q + 1 : q;
    case RoundingMode::halfAwayFromZero:
      if (2 * (r < 0 ? -r : r) >= d) q += r < 0 ? -1 : 1;
      return q;
  }
  return q;
}

// Returns the digits without a sign and reports the sign through `negative`. `small` counts only
// when `big` is null.
std::string digitsOf(std::int64_t small, const mpz_class* big, bool& negative) {
  if (big) {
    negative = sgn(*big) < 0;
    return mpz_class(abs(*big)).get_str();
  }
  negative = small < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(small) : static_cast<std::uint64_t>(small);
  return std::to_string(magnitude);
}

std::string format(std::string digits, bool negative, int scale) {
  // Zeros are put in front until one digit stands before the point: "5" with scale 3 becomes
  // "0005" and then "0.005".
  if (scale > 0) {
    if (digits.size() <= static_cast<std::size_t>(scale))
      digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
  }
  if (negative) digits.insert(0, 1, '-');
  return digits;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace
mpz_class Decimal::fromUnsigned(unsigned long long value) {
  mpz_class r;
  mpz_import(r.get_mpz_t(), 1, -1, sizeof value, 0, 0, &value);
  return r;
}

mpz_class Decimal::fromSigned(long long value) {
  // The magnitude of the smallest value does not fit a long long; it does fit unsigned.
  const auto magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  mpz_class r = fromUnsigned(magnitude);
  if (value < 0) r = -r;
  return r;
}

mpz_class Decimal::unscaled() const { return big_ ? *big_ : fromSigned(small_); }

Decimal::Decimal(mpz_class unscaled, int scale) : scale_(scale) {
  // A negative scale stands for zeros at the end of a whole number: 12 with scale -3 becomes 12000
  // with scale 0.
  if (scale_ < 0) {
    unscaled *= pow10(-scale_);
    scale_ = 0;
  }
  // Zero gives up its scale, so 0 and 0.00 end as the same value.
  if (sgn(unscaled) == 0) {
    scale_ = 0;
    return;
  }
  // 1500 with scale 3 ends as 15 with scale 1. The loop stops at scale 0, so a whole number keeps
  // its own zeros.
  while (scale_ > 0 && mpz_divisible_ui_p(unscaled.get_mpz_t(), 10)) {
    mpz_divexact_ui(unscaled.get_mpz_t(), unscaled.get_mpz_t(), 10);
    --scale_;
  }
  if (const auto small = toInt64(unscaled))
    small_ = *small;
  else
    big_ = new mpz_class(std::move(unscaled));
}

Decimal Decimal::fromWide(Wide u, int scale) {
  if (scale < 0) {
    if (-scale > kMaxSmallPow || __builtin_mul_overflow(u, Wide(kPow10[-scale]), &u))
      return Decimal(wideToMpz(u), scale);
    scale = 0;
  }
  if (u == 0) return Decimal();
  while (scale > 0 && u % 10 == 0) {
    u /= 10;
    --scale;
  }
  // Tested after the stripping, since losing zeros can bring a number back into 64 bits.
  if (!fits64(u)) return Decimal(wideToMpz(u), scale);
  Decimal d;
  d.small_ = static_cast<std::int64_t>(u);
  d.scale_ = scale;
  return d;
}

// Takes a sign, digits with an optional point and an optional exponent, and the whole text has to
// match. "-12.50e1" gives the digits 1250, two fraction digits and exponent 1, so -1250 with scale
// 1, which is -125.
std::optional<Decimal> Decimal::parse(std::string_view text) {
  if (text.empty() || text.size() > kMaxTextLength) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';

  std::string digits;
  while (i < text.size() && isDigit(text[i])) digits += text[i++];
  int fractionDigits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      digits += text[i++];
      ++fractionDigits;
    }
  }
  // Either side of the point may be empty, as in ".5" or "5.", but not both.
  if (digits.empty()) return std::nullopt;

  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) {
      exponent = exponent * 10 + (text[i++] - '0');
      // Checked at each digit, so a long run of digits is refused early instead of growing the
      // number further.
      if (exponent > kMaxExponent) return std::nullopt;
    }
    if (i == start) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  // Leading zeros count here too. That only picks the path, as both ways end in the same normal
  // form.
  if (digits.size() <= static_cast<std::size_t>(kMaxSmallPow)) {
    std::int64_t small = 0;
    for (const char c : digits) small = small * 10 + (c - '0');
    return fromWide(negative ? -Wide(small) : Wide(small), fractionDigits - exponent);
  }
  mpz_class unscaled(digits, 10);
  if (negative) unscaled = -unscaled;
  return Decimal(std::move(unscaled), fractionDigits - exponent);
}

std::optional<Decimal> Decimal::parse(const QString& text) {
  if (text.isEmpty() || static_cast<std::size_t>(text.size()) > kMaxTextLength) return std::nullopt;
  // Refused before the conversion, because toLatin1 cannot represent digits of other scripts.
  for (QChar c : text)
    if (c.unicode() > 0x7F) return std::nullopt;
  const QByteArray latin = text.toLatin1();
  return parse(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

Decimal Decimal::add(const Decimal& a, const Decimal& b) {
  // Both sides are brought to the larger scale before adding: 1.5 + 0.25 becomes 150 + 25 = 175 at
  // scale 2, or 1.75.
  const int scale = std::max(a.scale_, b.scale_);
  if (!a.big_ && !b.big_ && scale - std::min(a.scale_, b.scale_) <= kMaxSmallPow)
    return fromWide(Wide(a.small_) * kPow10[scale - a.scale_] + Wide(b.small_) * kPow10[scale - b.scale_], scale);
  if (a.scale_ >= b.scale_) return Decimal(a.unscaled() + b.unscaled() * pow10(a.scale_ - b.scale_), a.scale_);
  return Decimal(a.unscaled() * pow10(b.scale_ - a.scale_) + b.unscaled(), b.scale_);
}

Decimal Decimal::subtract(const Decimal& a, const Decimal& b) {
  const int scale = std::max(a.scale_, b.scale_);
  if (!a.big_ && !b.big_ && scale - std::min(a.scale_, b.scale_) <= kMaxSmallPow)
    return fromWide(Wide(a.small_) * kPow10[scale - a.scale_] - Wide(b.small_) * kPow10[scale - b.scale_], scale);
  if (a.scale_ >= b.scale_) return Decimal(a.unscaled() - b.unscaled() * pow10(a.scale_ - b.scale_), a.scale_);
  return Decimal(a.unscaled() * pow10(b.scale_ - a.scale_) - b.unscaled(), b.scale_);
}

Decimal Decimal::multiply(const Decimal& a, const Decimal& b) {
  // The product of two 64-bit numbers fits 128 bits, and the scales add up: 1.5 * 0.25 is 15 * 25
  // = 375 at scale 3, or 0.375.
  if (!a.big_ && !b.big_) return fromWide(Wide(a.small_) * Wide(b.small_), a.scale_ + b.scale_);
  return Decimal(a.unscaled() * b.unscaled(), a.scale_ + b.scale_);
}

Decimal Decimal::operator-() const {
  // Widened first, because the smallest 64-bit value has no 64-bit counterpart above zero; its
  // negation moves to big_.
  if (!big_) return fromWide(-Wide(small_), scale_);
  return Decimal(mpz_class(-*big_), scale_);
}

Decimal Decimal::abs() const { return isNegative() ? -*this : *this; }

// For 1 / 3 to two places the shift is 0 + 2 - 0 = 2, so 100 / 3 rounds to 33 and the result is
// 0.33. A negative shift enlarges the denominator instead, so no digit is lost before the single
// rounding.
Decimal Decimal::divide(const Decimal& divisor, int places, RoundingMode mode) const {
  if (divisor.isZero()) throw std::domain_error("Decimal: division by zero");
  // (u1 / 10^s1) / (u2 / 10^s2) with `places` digits is u1 * 10^(s2 + places - s1) / u2.
  const int shift = divisor.scale_ + places - scale_;
  if (!big_ && !divisor.big_ && shift >= -kMaxSmallPow && shift <= kMaxSmallPow) {
    Wide numerator = small_;
    Wide denominator = divisor.small_;
    if (shift >= 0)
      numerator *= kPow10[shift];
    else
      denominator *= kPow10[-shift];
    // 64-bit division is several times cheaper than 128-bit; amounts nearly always fit.
    constexpr Wide kHalf64 = Wide(1) << 62;
    if (numerator > -kHalf64 && numerator < kHalf64 && denominator > -kHalf64 && denominator < kHalf64)
      return fromWide(divideRounded<std::int64_t>(std::int64_t(numerator), std::int64_t(denominator), mode), places);
    return fromWide(divideRounded<Wide>(numerator, denominator, mode), places);
  }
  mpz_class numerator = unscaled();
  mpz_class denominator = divisor.unscaled();
  if (shift >= 0)
    numerator *= pow10(shift);
  else
    denominator *= pow10(-shift);
  return Decimal(divideRounded(std::move(numerator), std::move(denominator), mode), places);
}

Decimal Decimal::roundAway(int places, RoundingMode mode) const {
  // `places` must not exceed scale_, because drop is an index into kPow10. Rounding 2.345 to two
  // places drops one digit: 2345 / 10 becomes 235 with halves going away from zero, or 2.35.
  const int drop = scale_ - places;
  if (!big_ && drop <= kMaxSmallPow) {
    constexpr std::int64_t kHalf64 = std::int64_t(1) << 62;
    if (small_ > -kHalf64 && small_ < kHalf64)
      return fromWide(divideRounded<std::int64_t>(small_, kPow10[drop], mode), places);
    return fromWide(divideRounded<Wide>(Wide(small_), Wide(kPow10[drop]), mode), places);
  }
  return Decimal(divideRounded(unscaled(), pow10(drop), mode), places);
}

std::strong_ordering Decimal::compare(const Decimal& a, const Decimal& b) {
  // Unscaled numbers compare only at a common scale: 2 and 1.5 are stored as 2 and 15, and are
  // compared as 20 and 15.
  const int scale = std::max(a.scale_, b.scale_);
  if (!a.big_ && !b.big_ && scale - std::min(a.scale_, b.scale_) <= kMaxSmallPow)
    return Wide(a.small_) * kPow10[scale - a.scale_] <=> Wide(b.small_) * kPow10[scale - b.scale_];
  int c;
  if (a.scale_ == b.scale_)
    c = cmp(a.unscaled(), b.unscaled());
  else if (a.scale_ > b.scale_)
    c = cmp(a.unscaled(), b.unscaled() * pow10(a.scale_ - b.scale_));
  else
    c = cmp(a.unscaled() * pow10(b.scale_ - a.scale_), b.unscaled());
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::string Decimal::toStdString() const {
  bool negative = false;
  std::string digits = digitsOf(small_, big_, negative);
  return format(std::move(digits), negative, scale_);
}

QString Decimal::toString() const { return QString::fromStdString(toStdString()); }

QString Decimal::toStringFixed(int places) const {
  if (places < 0) places = 0;
  const Decimal r = round(places);
  // The sign comes from the rounded value, so an amount that rounds to zero prints without a
  // minus.
  bool negative = false;
  std::string digits = digitsOf(r.small_, r.big_, negative);
  // Normal form has dropped the trailing zeros, so they are put back: 2.5 to two places has the
  // digits 25, gains one zero and prints as 2.50.
  digits.append(static_cast<std::size_t>(places - r.scale_), '0');
  return QString::fromStdString(format(std::move(digits), negative, places));
}

Json Decimal::toJsonNumber() const {
  const std::string text = toStdString();
  double value = 0;
  // Gives the nearest double, so digits beyond its precision are lost without an error; only a
  // value out of range throws.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    throw std::out_of_range("Decimal: beyond the range of a JSON number");
  return Json(value);
}

Json Decimal::toJsonNumberWholeAsInteger() const {
  // A value in GMP never fits 64 bits.
  if (isWhole() && !big_) return Json(small_);
  // Reached by fractions and by whole numbers beyond 64 bits, which both go out as a double.
  return toJsonNumber();
}

size_t qHash(const Decimal& d, size_t seed) noexcept {
  if (!d.big_) return qHashMulti(seed, d.small_, d.scale_);
  const mpz_srcptr z = d.big_->get_mpz_t();
  // The limbs hold the magnitude alone, so the sign is mixed in below; otherwise a number and its
  // negative would hash alike.
  const size_t limbs = qHashBits(mpz_limbs_read(z), mpz_size(z) * sizeof(mp_limb_t), seed);
  return qHashMulti(seed, limbs, mpz_sgn(z), d.scale_);
}

}  // namespace ivrelt
