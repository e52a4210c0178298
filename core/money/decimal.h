#pragma once
// Exact decimal numbers for money: an arbitrary-precision unscaled integer and a count of
// fraction digits. Never passes through binary floating point except to build a JSON number.
#include <gmpxx.h>
#include <QHashFunctions>
#include <QString>

#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/api/json.h"

namespace ivrelt {

enum class RoundingMode {
  halfAwayFromZero,  // 2.345 -> 2.35, -2.345 -> -2.35
  towardZero,        // cuts the digits off
  floor,             // toward minus infinity
  ceiling,           // toward plus infinity
};

class Decimal {
 public:
  // Longest text parse() reads and largest exponent it accepts: outside text must not be
  // able to make a number of millions of digits.
  static constexpr std::size_t kMaxTextLength = 100;
  static constexpr int kMaxExponent = 100;

  Decimal() = default;
  template <std::integral I>
  requires(!std::same_as<I, bool>) Decimal(I value)
      : unscaled_(fromInteger(value)) {}  // NOLINT(google-explicit-constructor)
  // A binary fraction is never an exact amount: parse its text instead.
  template <std::floating_point F>
  Decimal(F) = delete;

  // Plain decimal text: an optional sign, digits with an optional fraction ("5", "-1.50",
  // ".5", "5.") and an optional exponent ("1e3", "2.5E-2"). No blanks, no other digits.
  static std::optional<Decimal> parse(std::string_view text);
  static std::optional<Decimal> parse(const QString& text);
  static std::optional<Decimal> parse(const char* text) { return parse(std::string_view(text)); }

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }

  // This divided by the divisor, rounded to `places` fraction digits.
  // Throws std::domain_error when the divisor is zero.
  Decimal divide(const Decimal& divisor, int places, RoundingMode mode = RoundingMode::halfAwayFromZero) const;

  Decimal abs() const;
  // Rounded to `places` fraction digits (a negative count rounds to tens, hundreds, ...).
  Decimal round(int places = 2, RoundingMode mode = RoundingMode::halfAwayFromZero) const;
  Decimal roundMoney() const { return round(2); }

  bool isZero() const { return sgn(unscaled_) == 0; }
  bool isNegative() const { return sgn(unscaled_) < 0; }
  bool isWhole() const { return scale_ == 0; }
  // Fraction digits of the shortest exact form (1.50 has 1).
  int scale() const { return scale_; }

  // Shortest exact text without exponent: "1250.5", "-0.001", "7".
  std::string toStdString() const;
  QString toString() const;
  // Rounded half away from zero and padded to exactly `places` fraction digits: "1250.00".
  QString toStringFixed(int places) const;

  // A JSON real read from this number's text (1250.5 dumps as 1250.5, 1250 as 1250.0).
  // Throws std::out_of_range when the value lies beyond a double's range.
  Json toJsonNumber() const;
  // A JSON integer when the value is whole and fits 64 bits, else as toJsonNumber().
  Json toJsonNumberWholeAsInteger() const;

  friend bool operator==(const Decimal& a, const Decimal& b) {
    return a.scale_ == b.scale_ && a.unscaled_ == b.unscaled_;
  }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  friend size_t qHash(const Decimal& d, size_t seed) noexcept;

 private:
  Decimal(mpz_class unscaled, int scale);
  template <std::integral I>
  static mpz_class fromInteger(I value) {
    if constexpr (std::is_signed_v<I>)
      return fromSigned(value);
    else
      return fromUnsigned(value);
  }
  // gmpxx takes only `long`, which has 32 bits on Windows.
  static mpz_class fromSigned(long long value);
  static mpz_class fromUnsigned(unsigned long long value);
  // Drops trailing zero fraction digits, so that equal values have equal fields.
  void normalize();

  mpz_class unscaled_;  // value = unscaled_ / 10^scale_
  int scale_ = 0;       // never negative
};

size_t qHash(const Decimal& d, size_t seed = 0) noexcept;

}  // namespace ivrelt

template <>
struct std::hash<ivrelt::Decimal> {
  size_t operator()(const ivrelt::Decimal& d) const noexcept { return qHash(d); }
};
