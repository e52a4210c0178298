#pragma once
// Who is signed in, to which shops, and which shop is open.
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/auth.h"

namespace ivrelt {

// The stored session is being restored; also the first state.
struct SessionRestoring {};

// Nobody is signed in.
struct SignedOut {};

// The session could not be restored and no cached copy could stand in.
struct SessionUnavailable {
  ApiProblem problem;
};

struct SignedIn {
  api::AuthenticatedUserDto user;
  // In the order the service sent them.
  std::vector<api::TenantSummaryDto> shops;
  // Empty only when `shops` is.
  std::optional<QString> activeShopId;
  // Rebuilt from the cached copy because the service could not be reached at start-up.
  bool offline = false;

  // The first shop whose id is activeShopId, or nullptr.
  const api::TenantSummaryDto* activeShop() const;
  bool hasShop(const QString& id) const;
  // Each argument left out (or nothing) keeps its value: the active shop can change, never clear.
  SignedIn copyWith(std::optional<QString> activeShopId = std::nullopt,
                    std::optional<bool> offline = std::nullopt) const;
};

// One of the four kinds. States have no value equality: two states are the same only when they
// are the very same value, and the two empty kinds each have one shared value, so setting
// SignedOut while signed out changes nothing.
class SessionState {
 public:
  using Kind = std::variant<SessionRestoring, SignedOut, SessionUnavailable, SignedIn>;

  SessionState(SessionRestoring);                // NOLINT(google-explicit-constructor)
  SessionState(SignedOut);                       // NOLINT(google-explicit-constructor)
  SessionState(SessionUnavailable unavailable);  // NOLINT(google-explicit-constructor)
  SessionState(SignedIn signedIn);               // NOLINT(google-explicit-constructor)

  const Kind& kind() const { return *value_; }
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(*value_);
  }
  template <class K>
  const K* as() const {
    return std::get_if<K>(value_.get());
  }
  const SignedIn* signedIn() const { return as<SignedIn>(); }

  bool isSameValue(const SessionState& other) const { return value_ == other.value_; }

  // "SignedIn(user: u-1, activeShopId: s-1, shops: 2, offline: false)", for logs and tests.
  QString toString() const;

 private:
  explicit SessionState(std::shared_ptr<const Kind> value) : value_(std::move(value)) {}
  std::shared_ptr<const Kind> value_;
};

}  // namespace ivrelt
