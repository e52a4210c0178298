#pragma once
#include <QString>

#include <optional>
#include <ostream>

#include "core/api/json.h"
#include "core/time/instant.h"

namespace ivrelt::auth {

// The refresh session kept in secure storage between runs.
struct StoredSession {
  QString refreshToken;
  // As the service gave it: UTC, or local when it came without a zone.
  Instant expiresAt;

  // {"refreshToken": ..., "expiresAt": ...}, in that order.
  Json toJson() const;
  // Nothing unless "refreshToken" is non-empty text and "expiresAt" reads as a date and time;
  // other members are ignored.
  static std::optional<StoredSession> fromJson(const Json& json);

  // An expiry equal to now counts as expired.
  bool isExpired(Instant now = Instant::nowUtc()) const;

  // "StoredSession(refreshToken: ***, expiresAt: 2030-01-01T00:00:00.000Z)"
  QString toString() const;

  friend bool operator==(const StoredSession&, const StoredSession&) = default;
};

std::ostream& operator<<(std::ostream& out, const StoredSession& session);

}  // namespace ivrelt::auth
