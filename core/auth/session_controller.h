#pragma once
// Restores the session at start-up, takes over a fresh sign-in, switches the active shop,
// reloads the profile and shops, signs out, and signs out by itself when the session is lost.
//
// Commands are ordered by generation: restore, signIn, signOut and a lost session each start a
// new one, and a command overtaken by a newer generation writes and sets nothing more. While
// one of those runs, selectShop and reloadShops wait for it to end and then act on the state it
// left. So a shop switch racing a sign-out never brings the session back, and a sign-in during
// a restore wins.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "core/api/generated/models/auth.h"
#include "core/auth/session_state.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class SessionController : public Notifier<SessionState> {
 public:
  // Scope and key of the cached session: {"user": ..., "shops": [...]}.
  static constexpr char kUserScope[] = "_user";
  static constexpr char kSessionKey[] = "session";
  static constexpr char kLastShopPref[] = "lastShopId";

  SessionController() = default;

  // SessionRestoring; restore runs from the event loop, not inside the build.
  SessionState build() override;

  // Ends in SignedOut, SignedIn (offline when the service could not be reached and a cached
  // session stood in) or SessionUnavailable; never fails.
  QCoro::Task<void> restore();
  // Fails with the error of a storage or database step; the state is then unchanged.
  QCoro::Task<void> signIn(api::AppSessionDto session);
  // Waits for a running restore, sign-in, sign-out or session loss; then does nothing unless
  // signed in with another of the user's shops.
  QCoro::Task<void> selectShop(QString id);
  // Waits like selectShop; then fails with StateError when not signed in, else with the
  // ApiProblem of either request (the state is then unchanged).
  QCoro::Task<void> reloadShops();
  // Tells the service when it can; the device forgets the session either way and always ends
  // SignedOut. What could not be removed (the secure store, the cache) is reported, not thrown.
  QCoro::Task<void> signOut();

 protected:
  bool updateShouldNotify(const SessionState& previous, const SessionState& next) const override {
    return !previous.isSameValue(next);
  }

 private:
  using Generation = std::uint64_t;

  // Counts a generation command as running for as long as it lives in the command's frame; the
  // last one to end wakes the commands waiting for it.
  class Leading {
   public:
    explicit Leading(SessionController& owner) : owner_(owner) { ++owner_.leading_; }
    ~Leading() {
      if (--owner_.leading_ == 0) owner_.wakeIdleWaiters();
    }
    Leading(const Leading&) = delete;
    Leading& operator=(const Leading&) = delete;

   private:
    SessionController& owner_;
  };
  struct UntilIdle;

  QCoro::Task<void> settle(api::AuthenticatedUserDto user, std::vector<api::TenantSummaryDto> shops, Generation gen);
  QCoro::Task<void> loadFromServer(Generation gen);
  QCoro::Task<std::optional<SignedIn>> saved();
  // Removes each part it can and reports each it cannot; never fails.
  QCoro::Task<void> clearLocal();
  // Returns once no generation command runs.
  QCoro::Task<void> untilIdle();
  void wakeIdleWaiters();
  QCoro::Task<void> onSessionLost();

  // Whether a command of generation `gen` may still set the state.
  bool current(Generation gen) const { return mounted() && gen == generation_; }
  // Database or storage failures nobody else sees: the debug output and the error reporter.
  void reportFailure(const QString& context, const std::exception_ptr& error) const;

  Generation generation_ = 0;
  // Generation commands still running, and the commands waiting for them to end.
  int leading_ = 0;
  std::vector<std::coroutine_handle<>> idleWaiters_;
  // The context of the deferred restore: it dies with the controller.
  QObject context_;
};

}  // namespace ivrelt
