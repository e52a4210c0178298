#pragma once
// Exact decimal numbers for money: an unscaled integer and a count of fraction digits. Never
// passes through binary floating point except to build a JSON number. The unscaled integer
// is held in 64 bits while it fits (every amount a shop meets) and in GMP beyond, so that
// the till's arithmetic allocates nothing; results that overflow 64 bits move to GMP.
#include <gmpxx.h>
#include <QHashFunctions>
#include <QString>

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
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
  requires(!std::same_as<I, bool>) Decimal(I value) {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t)) {
      small_ = static_cast<std::int64_t>(value);
    } else if (value <= static_cast<I>(std::numeric_limits<std::int64_t>::max())) {
      small_ = static_cast<std::int64_t>(value);
    } else {
      big_ = new mpz_class(fromUnsigned(value));
    }
  }
  Decimal(const Decimal& other) : small_(other.small_), scale_(other.scale_), big_(cloneBig(other.big_)) {}
  Decimal(Decimal&& other) noexcept : small_(other.small_), scale_(other.scale_), big_(other.big_) {
    other.big_ = nullptr;
  }
  Decimal& operator=(const Decimal& other) {
    if (this != &other) {
      mpz_class* copy = cloneBig(other.big_);
      delete big_;
      big_ = copy;
      small_ = other.small_;
      scale_ = other.scale_;
    }
    return *this;
  }
  Decimal& operator=(Decimal&& other) noexcept {
    if (this != &other) {
      delete big_;
      big_ = other.big_;
      other.big_ = nullptr;
      small_ = other.small_;
      scale_ = other.scale_;
    }
    return *this;
  }
  ~Decimal() { delete big_; }
  // A binary fraction is never an exact amount: parse its text instead.
  template <std::floating_point F>
  Decimal(F) = delete;

  // Plain decimal text: an optional sign, digits with an optional fraction ("5", "-1.50",
  // ".5", "5.") and an optional exponent ("1e3", "2.5E-2"). No blanks, no other digits.
  static std::optional<Decimal> parse(std::string_view text);
  static std::optional<Decimal> parse(const QString& text);
  static std::optional<Decimal> parse(const char* text) { return parse(std::string_view(text)); }

  friend Decimal operator+(const Decimal& a, const Decimal& b) {
    std::int64_t x, y, r;
    int scale;
    if (alignSmall(a, b, x, y, scale) && !__builtin_add_overflow(x, y, &r)) return fromSmall(r, scale);
    return add(a, b);
  }
  friend Decimal operator-(const Decimal& a, const Decimal& b) {
    std::int64_t x, y, r;
    int scale;
    if (alignSmall(a, b, x, y, scale) && !__builtin_sub_overflow(x, y, &r)) return fromSmall(r, scale);
    return subtract(a, b);
  }
  friend Decimal operator*(const Decimal& a, const Decimal& b) {
    std::int64_t r;
    if (!a.big_ && !b.big_ && !__builtin_mul_overflow(a.small_, b.small_, &r)) return fromSmall(r, a.scale_ + b.scale_);
    return multiply(a, b);
  }
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }

  // This divided by the divisor, rounded to `places` fraction digits.
  // Throws std::domain_error when the divisor is zero.
  Decimal divide(const Decimal& divisor, int places, RoundingMode mode = RoundingMode::halfAwayFromZero) const;

  Decimal abs() const;
  // Rounded to `places` fraction digits (a negative count rounds to tens, hundreds, ...).
  Decimal round(int places = 2, RoundingMode mode = RoundingMode::halfAwayFromZero) const {
    if (places >= scale_) return *this;
    return roundAway(places, mode);
  }
  Decimal roundMoney() const { return round(2); }

  // A value held in GMP never fits 64 bits, so zero is always small.
  bool isZero() const { return !big_ && small_ == 0; }
  bool isNegative() const { return big_ ? sgn(*big_) < 0 : small_ < 0; }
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

  // Both sides are in their one form (no trailing fraction zeros, 64 bits whenever they fit),
  // so equal values have equal fields.
  friend bool operator==(const Decimal& a, const Decimal& b) {
    if (a.scale_ != b.scale_) return false;
    if (!a.big_ && !b.big_) return a.small_ == b.small_;
    return a.big_ && b.big_ && *a.big_ == *b.big_;
  }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    std::int64_t x, y;
    int scale;
    if (alignSmall(a, b, x, y, scale)) return x <=> y;
    return compare(a, b);
  }

  friend size_t qHash(const Decimal& d, size_t seed) noexcept;

 private:
  // Normalised: trailing fraction zeros dropped, held in 64 bits when it fits.
  Decimal(mpz_class unscaled, int scale);
  static Decimal fromSmall(std::int64_t unscaled, int scale) {
    Decimal d;
    if (unscaled == 0) return d;
    while (scale > 0 && unscaled % 10 == 0) {
      unscaled /= 10;
      --scale;
    }
    d.small_ = unscaled;
    d.scale_ = scale;
    return d;
  }
  // The exact value unscaled / 10^scale (scale may be negative), normalised.
  static Decimal fromWide(__int128 unscaled, int scale);
  static constexpr int kMaxSmallPow = 18;
  static constexpr std::int64_t kPow10[kMaxSmallPow + 1] = {1,
                                                            10,
                                                            100,
                                                            1000,
                                                            10000,
                                                            100000,
                                                            1000000,
                                                            10000000,
                                                            100000000,
                                                            1000000000,
                                                            10000000000,
                                                            100000000000,
                                                            1000000000000,
                                                            10000000000000,
                                                            100000000000000,
                                                            1000000000000000,
                                                            10000000000000000,
                                                            100000000000000000,
                                                            1000000000000000000};
  // Both unscaled values at the larger scale in 64 bits; false when either is in GMP or
  // the rescale overflows.
  static bool alignSmall(const Decimal& a, const Decimal& b, std::int64_t& x, std::int64_t& y, int& scale) {
    if (a.big_ || b.big_) return false;
    x = a.small_;
    y = b.small_;
    scale = a.scale_;
    if (a.scale_ == b.scale_) return true;
    if (a.scale_ > b.scale_) {
      const int k = a.scale_ - b.scale_;
      return k <= kMaxSmallPow && !__builtin_mul_overflow(b.small_, kPow10[k], &y);
    }
    scale = b.scale_;
    const int k = b.scale_ - a.scale_;
    return k <= kMaxSmallPow && !__builtin_mul_overflow(a.small_, kPow10[k], &x);
  }
  Decimal roundAway(int places, RoundingMode mode) const;
  static mpz_class* cloneBig(const mpz_class* big) { return big ? new mpz_class(*big) : nullptr; }
  // The general cases: different scales, values in GMP, 64-bit overflow.
  static Decimal add(const Decimal& a, const Decimal& b);
  static Decimal subtract(const Decimal& a, const Decimal& b);
  static Decimal multiply(const Decimal& a, const Decimal& b);
  static std::strong_ordering compare(const Decimal& a, const Decimal& b);
  // gmpxx takes only `long`, which has 32 bits on Windows.
  static mpz_class fromSigned(long long value);
  static mpz_class fromUnsigned(unsigned long long value);
  mpz_class unscaled() const;

  std::int64_t small_ = 0;    // value = small_ / 10^scale_ while big_ is null
  int scale_ = 0;             // never negative
  mpz_class* big_ = nullptr;  // value = *big_ / 10^scale_; set only when it does not fit 64 bits
};

size_t qHash(const Decimal& d, size_t seed = 0) noexcept;

}  // namespace ivrelt

template <>
struct std::hash<ivrelt::Decimal> {
  size_t operator()(const ivrelt::Decimal& d) const noexcept { return qHash(d); }
};
