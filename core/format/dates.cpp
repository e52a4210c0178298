/*
 * Converts between UTC instants and the shop's calendar by plain arithmetic on microseconds. Going
 * to the shop clock adds the fixed offset before cutting into days; going back subtracts it after.
 * The computer's own zone plays no part in these conversions, and the texts are made from the
 * shifted fields.
 */
#include "core/format/dates.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ivrelt {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerHour = 3'600 * kMicrosPerSecond;
constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;
constexpr std::int64_t kShopOffset = 6 * kMicrosPerHour;

// Rounds down where C++ division rounds towards zero. One microsecond before the epoch, -1 /
// kMicrosPerDay is 0 but the day wanted is -1; without this, shop times before 1970 would land on
// the wrong day.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

const QLocale& britishEnglish() {
  static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
  return locale;
}

QString onShopClock(const Instant& instant, const QString& pattern) {
  const ShopDateTime shop = inDhaka(instant);
  // The fields are already shifted to the shop's clock. Tagging them as UTC keeps Qt from reading
  // them in the computer's zone, where a daylight-saving gap could make a time invalid.
  return britishEnglish().toString(QDateTime(shop.date, shop.time, QTimeZone::utc()), pattern);
}

}  // namespace

ShopDateTime inDhaka(const Instant& instant) {
  const std::int64_t shopMicros = instant.utcMicros() + kShopOffset;
  const std::int64_t days = floorDiv(shopMicros, kMicrosPerDay);
  // The days were rounded down, so the rest is not negative and the seconds stay within 0 to
  // 86399, as QTime needs.
  const std::int64_t seconds = (shopMicros - days * kMicrosPerDay) / kMicrosPerSecond;
  const QDate date = QDate(1970, 1, 1).addDays(days);
  return {date, QTime(0, 0).addSecs(static_cast<int>(seconds))};
}

ShopDateTime dhakaToday(const Instant& now) { return inDhaka(now); }

Instant dhakaDayStart(const QDate& day) {
  // For 1 January 1970 the day count is 0 and the result is minus six hours: 18:00 UTC on 31
  // December 1969.
  return Instant::fromUtcMicros(QDate(1970, 1, 1).daysTo(day) * kMicrosPerDay - kShopOffset);
}

Instant dhakaDayStart(const ShopDateTime& value) { return dhakaDayStart(value.date); }

Instant dhakaMidnight(const Instant& instant) {
  const std::int64_t shopMicros = instant.utcMicros() + kShopOffset;
  return Instant::fromUtcMicros(floorDiv(shopMicros, kMicrosPerDay) * kMicrosPerDay - kShopOffset);
}

InstantWindow shopWindow(const QDate& first, const QDate& last) {
  return {dhakaDayStart(first), dhakaDayStart(last.addDays(1))};
}

int owedDays(const Instant& instant, const Instant& now) {
  // Compares day starts, not the instants: 23:59 yesterday and 00:01 today are one day apart,
  // though only two minutes passed.
  const std::int64_t hours = (dhakaMidnight(now).micros() - dhakaMidnight(instant).micros()) / kMicrosPerHour;
  const auto days = static_cast<std::int64_t>(std::llround(static_cast<double>(hours) / 24.0));
  return static_cast<int>(std::clamp<std::int64_t>(days, 0, kMaxOwedDays));
}

QString calendarDate(const QDate& date) { return britishEnglish().toString(date, QStringLiteral("d MMM yyyy")); }

QString shortDate(const Instant& instant) { return onShopClock(instant, QStringLiteral("d MMM")); }

QString shortDateTime(const Instant& instant) { return onShopClock(instant, QStringLiteral("dd/MM/yyyy, HH:mm")); }

QString shortTime(const Instant& instant) { return onShopClock(instant, QStringLiteral("HH:mm")); }

QString receiptDateTime(const Instant& instant) { return onShopClock(instant, QStringLiteral("d MMM yyyy, HH:mm")); }

std::optional<Instant> parseInstant(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return Instant::parseIso8601(*text);
}

}  // namespace ivrelt
