#include "core/auth/session_refresh_coordinator.h"

#include <QMetaObject>

#include <chrono>
#include <utility>

#include "core/api/generated/models/auth.h"
#include "core/net/http_types.h"

namespace ivrelt::auth {

// The shared outcome of one exchange and the callers waiting for it.
struct SessionRefreshCoordinator::Flight {
  bool done = false;
  std::optional<QString> token;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;
};

struct SessionRefreshCoordinator::FlightAwaiter {
  explicit FlightAwaiter(std::shared_ptr<Flight> f) : flight(std::move(f)) {}
  std::shared_ptr<Flight> flight;

  bool await_ready() const noexcept { return flight->done; }
  void await_suspend(std::coroutine_handle<> handle) { flight->waiters.push_back(handle); }
  std::optional<QString> await_resume() const {
    if (flight->error) std::rethrow_exception(flight->error);
    return flight->token;
  }
};

namespace {

bool refusesSession(const net::HttpFailure& failure) {
  if (!failure.response()) return false;
  const int status = failure.response()->status;
  return status == 400 || status == 401 || status == 403;
}

StoredSession rotatedSession(const api::AppTokensDto& tokens) {
  return StoredSession{*tokens.refreshToken, tokens.refreshExpiresAt};
}

}  // namespace

SessionRefreshCoordinator::SessionRefreshCoordinator(RefreshCall refreshCall, TokenStore& store,
                                                     AccessTokenHolder& holder, Clock clock)
    : refreshCall_(std::move(refreshCall)), store_(store), holder_(holder), clock_(std::move(clock)) {}

SessionRefreshCoordinator::~SessionRefreshCoordinator() = default;

QCoro::Task<std::optional<QString>> SessionRefreshCoordinator::refresh() {
  auto flight = inFlight_;
  if (!flight) {
    flight = std::make_shared<Flight>();
    inFlight_ = flight;
    drive(flight);
  }
  co_return co_await FlightAwaiter(flight);
}

// Runs the exchange, then frees the slot before waking the waiters, so that any of them may
// start the next exchange at once.
QCoro::Task<void> SessionRefreshCoordinator::drive(std::shared_ptr<Flight> flight) {
  try {
    flight->token = co_await run();
  } catch (...) {
    flight->error = std::current_exception();
  }
  flight->done = true;
  if (inFlight_ == flight) inFlight_.reset();
  // A waiter may destroy the coordinator: only the flight is touched from here on.
  auto waiters = std::move(flight->waiters);
  for (auto handle : waiters) handle.resume();
}

QCoro::Task<std::optional<QString>> SessionRefreshCoordinator::run() {
  // Once its container has ended, the store's storage may be gone with it: a request still in
  // flight (a read waiting to be retried) goes on without a token.
  if (disposed_) co_return std::nullopt;
  const std::uint64_t startedAt = holder_.version();
  const std::optional<StoredSession> stored = co_await store_.read();
  if (!stored || stored->isExpired(clock_())) {
    co_await lose();
    co_return std::nullopt;
  }

  api::AppTokensDto tokens;
  bool refused = false;
  try {
    tokens = co_await refreshCall_(stored->refreshToken);
  } catch (const net::HttpFailure& failure) {
    if (!refusesSession(failure)) throw;
    refused = true;
  }
  if (refused) {
    co_await lose();
    co_return std::nullopt;
  }

  // A sign-in (or sign-out) while the exchange ran owns the session now: neither its stored
  // session nor its token may be replaced by the old session's.
  if (holder_.version() != startedAt) {
    const std::optional<AccessToken> newer = holder_.current();
    co_return newer ? std::optional<QString>(newer->token) : std::nullopt;
  }
  if (tokens.refreshToken) {
    co_await store_.write(rotatedSession(tokens));
    if (holder_.version() != startedAt) {
      const std::optional<AccessToken> newer = holder_.current();
      co_return newer ? std::optional<QString>(newer->token) : std::nullopt;
    }
  }
  const auto lifetime = std::chrono::seconds(tokens.expiresIn.toInt64());
  holder_.set(AccessToken::withLifetime(tokens.accessToken, lifetime, clock_()));
  co_return QString(tokens.accessToken);
}

QCoro::Task<void> SessionRefreshCoordinator::lose() {
  co_await store_.clear();
  holder_.clear();
  postSessionLost();
}

void SessionRefreshCoordinator::postSessionLost() {
  if (disposed_) return;
  std::vector<ListenerId> ids;
  for (const auto& [id, listener] : listeners_) ids.push_back(id);
  QMetaObject::invokeMethod(
      &context_,
      [this, ids = std::move(ids)] {
        for (ListenerId id : ids) {
          if (disposed_) return;
          auto it = listeners_.find(id);
          if (it == listeners_.end()) continue;
          auto listener = it->second;  // the listener may unsubscribe itself
          listener();
        }
      },
      Qt::QueuedConnection);
}

SessionRefreshCoordinator::ListenerId SessionRefreshCoordinator::onSessionLost(std::function<void()> listener) {
  const ListenerId id = nextListener_++;
  if (!disposed_) listeners_.emplace(id, std::move(listener));
  return id;
}

void SessionRefreshCoordinator::removeSessionLostListener(ListenerId id) { listeners_.erase(id); }

void SessionRefreshCoordinator::dispose() {
  disposed_ = true;
  listeners_.clear();
}

}  // namespace ivrelt::auth
