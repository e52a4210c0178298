/*
 * Computes a bearer token's expiry and renewal point in UTC microseconds, and prints tokens with
 * the secret masked.
 */
#include "core/auth/access_token.h"

namespace ivrelt::auth {

namespace {

constexpr std::int64_t micros(std::chrono::seconds s) {
  return std::chrono::duration_cast<std::chrono::microseconds>(s).count();
}

}  // namespace

AccessToken AccessToken::withLifetime(QString token, std::chrono::seconds lifetime, Instant now) {
  // A lifetime of 3600 s puts the expiry 3,600,000,000 microseconds after now; a lifetime of 60 s
  // or less already counts as expiring.
  return AccessToken{std::move(token), Instant::fromUtcMicros(now.utcMicros() + micros(lifetime))};
}

bool AccessToken::expiresWithin(Instant now) const {
  return now.utcMicros() + micros(kExpiryMargin) >= expiresAt.utcMicros();
}

QString AccessToken::toString() const {
  return QStringLiteral("AccessToken(token: ***, expiresAt: %1)").arg(expiresAt.toIso8601());
}

std::ostream& operator<<(std::ostream& out, const AccessToken& token) { return out << token.toString().toStdString(); }

}  // namespace ivrelt::auth
