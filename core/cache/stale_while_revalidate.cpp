/*
 * Carries values between the cached-read stream and its database rows: stored text and times on
 * the way in, encoded text and local times on the way out.
 */
#include "core/cache/stale_while_revalidate.h"

#include <QDateTime>

#include "core/api/json_text.h"

namespace ivrelt::cache_detail {

std::optional<Json> storedObject(const QString& text) {
  std::optional<Json> json = parseJson(text);
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

QString encodeText(const Json& json) { return QString::fromStdString(json.dump()); }

Instant localNow() {
  const Instant utc = Instant::nowUtc();
  // At UTC+2 the offset is 7200 s, so 7,200,000,000 µs are added before the sum is taken as civil
  // time.
  const qint64 offsetSeconds = QDateTime::fromMSecsSinceEpoch(utc.micros() / 1000).offsetFromUtc();
  return Instant::fromLocalCivilMicros(utc.micros() + offsetSeconds * 1'000'000);
}

QDateTime toLocalDateTime(const Instant& instant) { return instant.toQDateTime(); }

Instant fromRowTime(const QDateTime& savedAt) {
  // A time that cannot be converted becomes a default Instant, so it does not cost the reader the
  // stored value.
  return Instant::fromQDateTime(savedAt.toLocalTime()).value_or(Instant());
}

}  // namespace ivrelt::cache_detail
