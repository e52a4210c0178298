/*
 * Picks the wording by the elapsed microseconds, trying the shortest span first, so each test
 * relies on the ones before it.
 */
#include "core/format/relative_time.h"

#include <QLocale>

#include <cstdint>

#include "core/format/dates.h"

namespace ivrelt {

QString relativeTime(const PosStrings& strings, const Instant& time, const Instant& now) {
  constexpr std::int64_t kMinute = 60'000'000;
  constexpr std::int64_t kHour = 60 * kMinute;
  constexpr std::int64_t kDay = 24 * kHour;
  const std::int64_t elapsed = now.utcMicros() - time.utcMicros();
  if (elapsed < kMinute) return strings("desk.home.justNow");
  if (elapsed < kHour) return strings("m.minutesAgo", {{QStringLiteral("n"), qlonglong(elapsed / kMinute)}});
  if (elapsed < kDay) return strings("m.hoursAgo", {{QStringLiteral("n"), qlonglong(elapsed / kHour)}});
  // Whole days count: 6 days 23 hours still shows a weekday.
  if (elapsed / kDay > 6) return shortDate(time);
  const ShopDateTime shop = inDhaka(time);
  static const QLocale british(QLocale::English, QLocale::UnitedKingdom);
  // UTC only labels the shop's clock reading here, so this computer's zone cannot shift it.
  return british.toString(QDateTime(shop.date, shop.time, Qt::UTC), QStringLiteral("ddd HH:mm"));
}

}  // namespace ivrelt
