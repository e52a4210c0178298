/*
 * Converts a refresh session to JSON and back and decides whether it has expired. Reading demands
 * a text token but accepts an expiry of another JSON type if its text parses, and a missing or
 * unsuitable member gives nothing. The printed form masks the token, and the stream operator goes
 * through it.
 */
#include "core/auth/stored_session.h"

namespace ivrelt::auth {

namespace {

// A non-text value is read through its JSON text, so 20300101 is tried as "20300101".
std::optional<QString> textForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Caught before dump(), which would turn null into the text "null".
  if (value.is_null()) return std::nullopt;
  return QString::fromStdString(value.dump());
}

}  // namespace

Json StoredSession::toJson() const {
  Json out = Json::object();
  out["refreshToken"] = refreshToken.toStdString();
  out["expiresAt"] = expiresAt.toIso8601().toStdString();
  return out;
}

std::optional<StoredSession> StoredSession::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto token = json.find("refreshToken");
  // The type test must come before get_ref, which throws when the value is not a string.
  if (token == json.end() || !token->is_string() || token->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  const auto expiry = json.find("expiresAt");
  if (expiry == json.end()) return std::nullopt;
  const auto text = textForm(*expiry);
  if (!text) return std::nullopt;
  const auto at = Instant::parseIso8601(*text);
  if (!at) return std::nullopt;
  return StoredSession{QString::fromStdString(token->get<std::string>()), *at};
}

// With an expiry at microsecond 1000, now = 999 is still valid and now = 1000 is expired.
bool StoredSession::isExpired(Instant now) const { return now.utcMicros() >= expiresAt.utcMicros(); }

QString StoredSession::toString() const {
  return QStringLiteral("StoredSession(refreshToken: ***, expiresAt: %1)").arg(expiresAt.toIso8601());
}

std::ostream& operator<<(std::ostream& out, const StoredSession& session) {
  return out << session.toString().toStdString();
}

}  // namespace ivrelt::auth
