#pragma once
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>

#include "core/time/instant.h"

namespace ivrelt::auth {

// The short-lived bearer credential; it lives in memory only.
struct AccessToken {
  // A token counts as expiring this long before its expiry, so it is renewed before requests fail.
  static constexpr std::chrono::seconds kExpiryMargin{60};

  QString token;
  Instant expiresAt;

  // The expiry is taken from the local clock when the token arrives: now plus its lifetime.
  static AccessToken withLifetime(QString token, std::chrono::seconds lifetime, Instant now = Instant::nowUtc());

  // True once now + 60 s is not before the expiry: exactly 60 s left counts as expiring.
  bool expiresWithin(Instant now = Instant::nowUtc()) const;

  // "AccessToken(token: ***, expiresAt: 2030-01-01T00:00:00.000Z)"
  QString toString() const;

  friend bool operator==(const AccessToken&, const AccessToken&) = default;
};

std::ostream& operator<<(std::ostream& out, const AccessToken& token);

// The one slot for the current access token, shared by the whole program. The slot is replaced
// whole, so a reader holding a copy never sees half of a new token.
class AccessTokenHolder {
 public:
  AccessTokenHolder() = default;
  AccessTokenHolder(const AccessTokenHolder&) = delete;
  AccessTokenHolder& operator=(const AccessTokenHolder&) = delete;

  std::optional<AccessToken> current() const { return current_; }
  void set(AccessToken token) {
    current_ = std::move(token);
    ++version_;
  }
  void clear() {
    current_.reset();
    ++version_;
  }
  // Counts every set and clear: a refresh that began at another version has been overtaken by
  // a newer session (or a sign-out) and must not replace it.
  std::uint64_t version() const { return version_; }

 private:
  std::optional<AccessToken> current_;
  std::uint64_t version_ = 0;
};

}  // namespace ivrelt::auth
