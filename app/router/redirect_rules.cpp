/*
 * Decides whether a path may be shown by running its checks in order and letting the first that
 * applies answer. While something still has to be settled, one path is allowed and all others are
 * sent there. Each answer is a single hop: the router asks again with the new path until a call
 * returns nothing.
 */
#include "app/router/redirect_rules.h"

#include <utility>

namespace ivrelt {

namespace {

// Allows `only` and sends every other location there.
std::optional<QString> onlyAt(const QString& location, const QString& only) {
  if (location == only) return std::nullopt;
  return only;
}

}  // namespace

std::optional<QString> resolveRedirect(const RedirectInput& in, const QString& location) {
  const QString gate = QStringLiteral("/gate");
  const QString splash = QStringLiteral("/splash");
  const QString start = QStringLiteral("/start");

  if (in.gate != GateState::open) return onlyAt(location, gate);
  // An opened gate leads on in two hops: with the settings loaded and a signed-in user ready to
  // work, "/gate" becomes "/splash" and the next call turns that into "/start".
  if (location == gate) return splash;
  if (!in.settingsLoaded) return onlyAt(location, splash);
  if (in.session == SessionKind::restoring || in.session == SessionKind::unavailable) {
    return onlyAt(location, splash);
  }
  if (in.session == SessionKind::signedOut) return onlyAt(location, QStringLiteral("/sign-in"));
  if (in.passwordChangeRequired) return onlyAt(location, QStringLiteral("/set-password"));
  if (!in.hasActiveShop) return onlyAt(location, QStringLiteral("/shops"));
  if (location == splash || location == QStringLiteral("/sign-in") || location == QStringLiteral("/shops") ||
      location == QStringLiteral("/set-password")) {
    return start;
  }
  // counterRoute accepts "/start" itself, so this redirect settles on the next call instead of
  // repeating.
  if (in.counterOnly && !counterRoute(location)) return start;
  return std::nullopt;
}

bool counterRoute(const QString& location) {
  return location.startsWith(QStringLiteral("/pos/")) || location == QStringLiteral("/settings/security") ||
         location == QStringLiteral("/start");
}

RedirectFunction redirectRules(std::function<RedirectInput()> readInput) {
  return [read = std::move(readInput)](const Location& target) { return resolveRedirect(read(), target.path); };
}

}  // namespace ivrelt
