/*
 * Finds the wait a response asks for, trying a header first and the JSON details second. Both
 * paths give whole seconds from zero up, and a value that is negative, malformed or too large
 * gives nothing.
 */
#include "core/net/retry_after.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ivrelt::net {

std::optional<std::chrono::seconds> parseRetryAfterSeconds(const QString& text) {
  QStringView digits = QStringView(text).trimmed();
  if (digits.startsWith(QLatin1Char('+'))) digits = digits.mid(1);
  if (digits.isEmpty()) return std::nullopt;
  // Checked by hand because toLongLong() accepts a sign itself: "+-5" would otherwise get through
  // after its plus is cut.
  for (QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qlonglong n = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return std::chrono::seconds(n);
}

std::optional<std::chrono::seconds> retryAfterFrom(const HttpHeaders& headers, const Json& details) {
  std::optional<QString> value = headers.value(QStringLiteral("retry-after"));
  if (!value) {
    // Looked for only when the plain header is absent. A plain header holding a date leads
    // straight to the details, even if a prefixed one is there.
    for (const auto& [name, v] : headers.entries()) {
      if (name.toLower().startsWith(QLatin1String("retry-after-"))) {
        value = v;
        break;
      }
    }
  }
  if (value)
    if (auto seconds = parseRetryAfterSeconds(*value)) return seconds;

  if (details.is_object()) {
    const auto it = details.find("retryAfterSeconds");
    if (it != details.end() && it->is_number()) {
      // Tested first because is_number_integer() is true for unsigned values too. Above the signed
      // maximum the count would not fit the duration.
      if (it->is_number_unsigned()) {
        const auto n = it->get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::chrono::seconds(n);
        return std::nullopt;
      }
      if (it->is_number_integer()) {
        const auto n = it->get<std::int64_t>();
        return n >= 0 ? std::optional(std::chrono::seconds(n)) : std::nullopt;
      }
      // 2^63 is exactly representable; anything at or above it fits no duration.
      const double s = std::trunc(it->get<double>());
      // 2.9 becomes 2, and -0.5 is cut to zero and accepted. The upper bound must come before the
      // cast, which is undefined for a double out of range.
      if (std::isfinite(s) && s >= 0 && s < 9223372036854775808.0)
        return std::chrono::seconds(static_cast<std::int64_t>(s));
    }
  }
  return std::nullopt;
}

}  // namespace ivrelt::net
