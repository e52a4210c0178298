#pragma once
// The one place that exchanges the stored refresh token for a new access token.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/auth.h"
#include "core/auth/access_token.h"
#include "core/auth/clock.h"
#include "core/auth/refresh_coordinator.h"
#include "core/auth/token_store.h"

namespace ivrelt::auth {

// At most one exchange runs at a time: callers arriving meanwhile share it and its outcome.
// A refusal by the service (400, 401, 403), or no usable stored session, loses the session:
// the store is cleared, the holder emptied and one session-lost event sent. Any other failure,
// also TokenStoreUnavailable, reaches the callers unchanged and keeps the session. UI thread only.
class SessionRefreshCoordinator final : public RefreshCoordinator {
 public:
  using RefreshCall = std::function<QCoro::Task<api::AppTokensDto>(QString refreshToken)>;
  using ListenerId = std::uint64_t;

  // The store and the holder must outlive the coordinator.
  SessionRefreshCoordinator(RefreshCall refreshCall, TokenStore& store, AccessTokenHolder& holder,
                            Clock clock = systemClock());
  ~SessionRefreshCoordinator() override;
  SessionRefreshCoordinator(const SessionRefreshCoordinator&) = delete;
  SessionRefreshCoordinator& operator=(const SessionRefreshCoordinator&) = delete;

  QCoro::Task<std::optional<QString>> refresh() override;

  // Each loss is delivered later from the event loop, to the listeners subscribed when it
  // happened (and still subscribed).
  ListenerId onSessionLost(std::function<void()> listener);
  void removeSessionLostListener(ListenerId id);

  // No event is sent after this.
  void dispose();

  bool isRefreshing() const { return static_cast<bool>(inFlight_); }

 private:
  struct Flight;
  struct FlightAwaiter;

  QCoro::Task<void> drive(std::shared_ptr<Flight> flight);
  QCoro::Task<std::optional<QString>> run();
  QCoro::Task<void> lose();
  void postSessionLost();

  RefreshCall refreshCall_;
  TokenStore& store_;
  AccessTokenHolder& holder_;
  Clock clock_;
  std::shared_ptr<Flight> inFlight_;
  std::map<ListenerId, std::function<void()>> listeners_;
  ListenerId nextListener_ = 1;
  bool disposed_ = false;
  // The context of posted deliveries: they die with the coordinator.
  QObject context_;
};

}  // namespace ivrelt::auth
