#include "core/money/decimal.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace ivrelt {

namespace {

mpz_class pow10(int n) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n));
  return r;
}

// n / d rounded to a whole number; d is not zero.
mpz_class divideRounded(mpz_class n, mpz_class d, RoundingMode mode) {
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
  const bool negative = sgn(n) < 0;
  const mpz_class magnitude = abs(n);
  mpz_class r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), magnitude.get_mpz_t(), d.get_mpz_t());
  if (2 * r >= d) ++q;
  return negative ? mpz_class(-q) : q;
}

std::string format(const mpz_class& unscaled, int scale) {
  std::string digits = mpz_class(abs(unscaled)).get_str();
  if (scale > 0) {
    if (digits.size() <= static_cast<std::size_t>(scale))
      digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
  }
  if (sgn(unscaled) < 0) digits.insert(0, 1, '-');
  return digits;
}

std::optional<std::int64_t> toInt64(const mpz_class& z) {
  if (mpz_sizeinbase(z.get_mpz_t(), 2) > 63) return std::nullopt;
  std::uint64_t magnitude = 0;
  mpz_export(&magnitude, nullptr, -1, sizeof magnitude, 0, 0, z.get_mpz_t());
  const auto value = static_cast<std::int64_t>(magnitude);
  return sgn(z) < 0 ? -value : value;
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

Decimal::Decimal(mpz_class unscaled, int scale) : unscaled_(std::move(unscaled)), scale_(scale) {
  if (scale_ < 0) {
    unscaled_ *= pow10(-scale_);
    scale_ = 0;
  }
  normalize();
}

void Decimal::normalize() {
  if (sgn(unscaled_) == 0) {
    scale_ = 0;
    return;
  }
  while (scale_ > 0 && mpz_divisible_ui_p(unscaled_.get_mpz_t(), 10)) {
    mpz_divexact_ui(unscaled_.get_mpz_t(), unscaled_.get_mpz_t(), 10);
    --scale_;
  }
}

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
  if (digits.empty()) return std::nullopt;

  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) {
      exponent = exponent * 10 + (text[i++] - '0');
      if (exponent > kMaxExponent) return std::nullopt;
    }
    if (i == start) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  mpz_class unscaled(digits, 10);
  if (negative) unscaled = -unscaled;
  return Decimal(std::move(unscaled), fractionDigits - exponent);
}

std::optional<Decimal> Decimal::parse(const QString& text) {
  if (text.isEmpty() || static_cast<std::size_t>(text.size()) > kMaxTextLength) return std::nullopt;
  for (QChar c : text)
    if (c.unicode() > 0x7F) return std::nullopt;
  const QByteArray latin = text.toLatin1();
  return parse(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  if (a.scale_ >= b.scale_) return Decimal(a.unscaled_ + b.unscaled_ * pow10(a.scale_ - b.scale_), a.scale_);
  return Decimal(a.unscaled_ * pow10(b.scale_ - a.scale_) + b.unscaled_, b.scale_);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal(a.unscaled_ * b.unscaled_, a.scale_ + b.scale_);
}

Decimal Decimal::operator-() const { return Decimal(-unscaled_, scale_); }

Decimal Decimal::abs() const { return isNegative() ? -*this : *this; }

Decimal Decimal::divide(const Decimal& divisor, int places, RoundingMode mode) const {
  if (divisor.isZero()) throw std::domain_error("Decimal: division by zero");
  // (u1 / 10^s1) / (u2 / 10^s2) with `places` digits is u1 * 10^(s2 + places - s1) / u2.
  const int shift = divisor.scale_ + places - scale_;
  mpz_class numerator = unscaled_;
  mpz_class denominator = divisor.unscaled_;
  if (shift >= 0)
    numerator *= pow10(shift);
  else
    denominator *= pow10(-shift);
  return Decimal(divideRounded(std::move(numerator), std::move(denominator), mode), places);
}

Decimal Decimal::round(int places, RoundingMode mode) const {
  if (places >= scale_) return *this;
  return Decimal(divideRounded(unscaled_, pow10(scale_ - places), mode), places);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  int c;
  if (a.scale_ == b.scale_)
    c = cmp(a.unscaled_, b.unscaled_);
  else if (a.scale_ > b.scale_)
    c = cmp(a.unscaled_, b.unscaled_ * pow10(a.scale_ - b.scale_));
  else
    c = cmp(a.unscaled_ * pow10(b.scale_ - a.scale_), b.unscaled_);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::string Decimal::toStdString() const { return format(unscaled_, scale_); }

QString Decimal::toString() const { return QString::fromStdString(toStdString()); }

QString Decimal::toStringFixed(int places) const {
  if (places < 0) places = 0;
  const Decimal r = round(places);
  return QString::fromStdString(format(r.unscaled_ * pow10(places - r.scale_), places));
}

Json Decimal::toJsonNumber() const {
  const std::string text = toStdString();
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    throw std::out_of_range("Decimal: beyond the range of a JSON number");
  return Json(value);
}

Json Decimal::toJsonNumberWholeAsInteger() const {
  if (isWhole())
    if (const auto whole = toInt64(unscaled_)) return Json(*whole);
  return toJsonNumber();
}

size_t qHash(const Decimal& d, size_t seed) noexcept {
  const mpz_srcptr z = d.unscaled_.get_mpz_t();
  const size_t limbs = qHashBits(mpz_limbs_read(z), mpz_size(z) * sizeof(mp_limb_t), seed);
  return qHashMulti(seed, limbs, mpz_sgn(z), d.scale_);
}

}  // namespace ivrelt
