/*
 * Builds session states around shared immutable values and answers shop lookups on a signed-in
 * one. The restoring and signed-out kinds each reuse one static value, while the other two
 * allocate a new one per construction. Since isSameValue compares pointers, two SignedIn states
 * built separately differ even when their fields match.
 */
#include "core/auth/session_state.h"

#include "core/api/generated/models/auth.h"

#include <algorithm>

namespace ivrelt {

namespace {

// Built on first use and kept until the program ends, so each restoring state holds the same
// pointer.
const std::shared_ptr<const SessionState::Kind>& restoringValue() {
  static const auto value = std::make_shared<const SessionState::Kind>(SessionRestoring{});
  return value;
}

const std::shared_ptr<const SessionState::Kind>& signedOutValue() {
  static const auto value = std::make_shared<const SessionState::Kind>(SignedOut{});
  return value;
}

}  // namespace

// The result points into `shops`, so it is valid only while this SignedIn lives and its list is
// unchanged. An id matching no shop also gives nullptr.
const api::TenantSummaryDto* SignedIn::activeShop() const {
  if (!activeShopId) return nullptr;
  auto it = std::find_if(shops.begin(), shops.end(), [&](const auto& shop) { return shop.id == *activeShopId; });
  return it == shops.end() ? nullptr : &*it;
}

bool SignedIn::hasShop(const QString& id) const {
  return std::any_of(shops.begin(), shops.end(), [&](const auto& shop) { return shop.id == id; });
}

// The new id is not checked against `shops`; hasShop can tell beforehand whether activeShop()
// would find it.
SignedIn SignedIn::copyWith(std::optional<QString> newActiveShopId, std::optional<bool> newOffline) const {
  SignedIn next = *this;
  if (newActiveShopId) next.activeShopId = std::move(newActiveShopId);
  if (newOffline) next.offline = *newOffline;
  return next;
}

SessionState::SessionState(SessionRestoring) : value_(restoringValue()) {}
SessionState::SessionState(SignedOut) : value_(signedOutValue()) {}
SessionState::SessionState(SessionUnavailable unavailable)
    : value_(std::make_shared<const Kind>(std::move(unavailable))) {}
SessionState::SessionState(SignedIn signedIn) : value_(std::make_shared<const Kind>(std::move(signedIn))) {}

QString SessionState::toString() const {
  if (is<SessionRestoring>()) return QStringLiteral("SessionRestoring");
  if (is<SignedOut>()) return QStringLiteral("SignedOut");
  if (const auto* u = as<SessionUnavailable>())
    return QStringLiteral("SessionUnavailable(%1)").arg(u->problem.toString());
  // The three other kinds have returned above, so the pointer cannot be null here; a new kind
  // needs its own branch before this line.
  const SignedIn& s = *signedIn();
  return QStringLiteral("SignedIn(user: %1, activeShopId: %2, shops: %3, offline: %4)")
      .arg(s.user.id, s.activeShopId.value_or(QStringLiteral("null")))
      .arg(s.shops.size())
      .arg(s.offline ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace ivrelt
