#pragma once
// What the app may show, decided in one fixed order: the gate, the device settings, the session,
// the forced password change, the active shop, the counter-only mode.
#include <QString>

#include <functional>
#include <optional>

#include "app/router/router.h"

namespace ivrelt {

enum class GateState { open, maintenance, updateRequired };
enum class SessionKind { restoring, unavailable, signedOut, signedIn };

// Read at the moment of each decision.
struct RedirectInput {
  GateState gate = GateState::open;
  bool settingsLoaded = false;
  SessionKind session = SessionKind::restoring;
  bool passwordChangeRequired = false;
  bool hasActiveShop = false;
  // The device's counter lock, or the member's counter-only flag for the active shop.
  bool counterOnly = false;
};

// Given the path (without query), the path to go to instead, or nothing to allow it.
std::optional<QString> resolveRedirect(const RedirectInput& input, const QString& location);

// The paths counter-only mode allows.
bool counterRoute(const QString& location);

// The router's redirect function over inputs read afresh on every call.
RedirectFunction redirectRules(std::function<RedirectInput()> readInput);

}  // namespace ivrelt
