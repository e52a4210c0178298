/*
 * Moves the session between restoring, signed in, signed out and unavailable, keeping the token
 * store, the in-memory access token, the database and the published state in step. Restore,
 * sign-in, sign-out and a lost session each take a new generation number and hold a Leading while
 * they run; the number tells a command after a suspension whether a later one has overtaken it.
 * Shop selection and reload wait until no such command runs and work under the number they find.
 * Restore, reload and sign-in meet in settle, which caches the user and shops, picks the active
 * shop and publishes last.
 */
#include "core/auth/session_controller.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/common.h"
#include "core/api/json_text.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/observability/error_reporter_provider.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

SessionState unavailable(ApiProblem problem) { return SessionUnavailable{std::move(problem)}; }

SignedIn signedIn(api::AuthenticatedUserDto user, std::vector<api::TenantSummaryDto> shops,
                  std::optional<QString> activeShopId, bool offline) {
  return SignedIn{std::move(user), std::move(shops), std::move(activeShopId), offline};
}

auth::StoredSession storedSessionOf(const api::AppSessionDto& session) {
  return auth::StoredSession{session.refreshToken, session.refreshExpiresAt};
}

auth::AccessToken accessTokenOf(const api::AppSessionDto& session) {
  return auth::AccessToken::withLifetime(session.accessToken, std::chrono::seconds(session.expiresIn.toInt64()));
}

api::AppLogoutDto logoutBody(const QString& refreshToken) {
  api::AppLogoutDto body;
  body.refreshToken = refreshToken;
  return body;
}

QString cachedSessionText(const api::AuthenticatedUserDto& user, const std::vector<api::TenantSummaryDto>& shops) {
  Json out = Json::object();
  out["user"] = user.toJson();
  Json list = Json::array();
  for (const auto& shop : shops) list.push_back(shop.toJson());
  out["shops"] = std::move(list);
  // The replace handler puts U+FFFD in place of invalid UTF-8; the default strict handler would
  // throw, and a sign-in would fail over its cached copy.
  return QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// What cachedSessionText writes, read back. The active shop is not part of it: saved() works it
// out from the last-shop preference.
struct CachedSession {
  api::AuthenticatedUserDto user;
  std::vector<api::TenantSummaryDto> shops;
};

// Throws when the text is not the cached session's shape.
CachedSession parseCachedSession(const QString& text) {
  const std::optional<Json> parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) throw std::runtime_error("the cached session is not an object");
  const Json& json = *parsed;
  // Looked up with find because indexing a const Json by a missing key is undefined behaviour;
  // each iterator is compared with end() before it is used.
  const auto user = json.find("user");
  const auto shops = json.find("shops");
  if (user == json.end() || !user->is_object()) throw std::runtime_error("the cached user is not an object");
  if (shops == json.end() || !shops->is_array()) throw std::runtime_error("the cached shops are not a list");
  CachedSession out{api::AuthenticatedUserDto::fromJson(*user), {}};
  for (const auto& shop : *shops) {
    if (!shop.is_object()) throw std::runtime_error("a cached shop is not an object");
    out.shops.push_back(api::TenantSummaryDto::fromJson(shop));
  }
  return out;
}

// The remembered shop when the user still has it, else the first one, else nothing.
std::optional<QString> chooseShop(const std::vector<api::TenantSummaryDto>& shops, const std::optional<QString>& last) {
  // With shops A and B, a remembered B stays, a remembered C gives A, and an empty list gives
  // nothing whatever was remembered.
  if (last && std::any_of(shops.begin(), shops.end(), [&](const auto& s) { return s.id == *last; })) return last;
  if (shops.empty()) return std::nullopt;
  return shops.front().id;
}

QString describeFailure(const std::exception_ptr& error) { return ReportedError::fromException(error).text; }

}  // namespace

// Returns the restoring state at once and queues the real work. A task runs as soon as it is
// called, so calling restore() directly would set a state before build() had returned its own.
SessionState SessionController::build() {
  const std::shared_ptr<auth::SessionRefreshCoordinator> coordinator = ref().read(refreshCoordinatorProvider);
  // Weak, so that neither the coordinator's listener nor the queued call keeps the controller
  // alive; both check that it is still mounted when they run.
  const std::weak_ptr<NotifierBase> weak = weak_from_this();
  const auto id = coordinator->onSessionLost([weak] {
    if (auto self = weak.lock(); self && self->mounted()) {
      auto task = static_cast<SessionController&>(*self).onSessionLost();
    }
  });
  ref().onDispose([coordinator = std::weak_ptr(coordinator), id] {
    if (auto c = coordinator.lock()) c->removeSessionLostListener(id);
  });
  // Dropped with the controller when it goes before the event loop comes round.
  QMetaObject::invokeMethod(
      &context_,
      [weak] {
        if (auto self = weak.lock(); self && self->mounted()) {
          auto task = static_cast<SessionController&>(*self).restore();
        }
      },
      Qt::QueuedConnection);
  return SessionRestoring{};
}

// Exchanges the stored refresh token for an access token, then loads the user and shops from the
// server. If the network fails or times out, the cached session is shown as offline; any other
// problem ends as unavailable without looking at the cache.
QCoro::Task<void> SessionController::restore() {
  // Held in the frame until the coroutine ends, because `this` is used after suspensions and the
  // task dropped in build() keeps nothing alive.
  auto self = retain();
  // If this restore is number 4 and a sign-in takes 5 while it waits, the checks against 4 fail
  // from then on and the restore publishes nothing more.
  const Generation gen = ++generation_;
  const Leading lead(*this);
  setState(SessionRestoring{});
  // Failures are carried out of the try block because C++ forbids co_await inside a handler, and
  // the fallback has to await saved().
  std::optional<ApiProblem> problem;
  std::exception_ptr error;
  try {
    const auto store = ref().read(tokenStoreProvider);
    const auto coordinator = ref().read(refreshCoordinatorProvider);
    const std::optional<auth::StoredSession> stored = co_await store->read();
    if (!stored || stored->isExpired()) {
      co_await clearLocal();
      if (current(gen)) setState(SignedOut{});
      co_return;
    }
    const std::optional<QString> token = co_await apiCall(coordinator->refresh());
    // A lost session: the coordinator's event signs out.
    if (!token || !current(gen)) co_return;
    co_await loadFromServer(gen);
    co_return;
  } catch (const ApiProblem& p) {
    problem = p;
  } catch (...) {
    // Reached by failures outside apiCall, such as one of the token store; whatever fails inside
    // apiCall arrives above as an ApiProblem.
    error = std::current_exception();
  }

  if (problem) {
    if (!current(gen)) co_return;
    if (problem->kind() == ApiProblemKind::network || problem->kind() == ApiProblemKind::timeout) {
      std::optional<SignedIn> cached;
      try {
        cached = co_await saved();
      } catch (...) {
        // The restore still ends: with the network problem, as when no copy was cached.
        reportFailure(QStringLiteral("session restore: the cached session could not be read"),
                      std::current_exception());
      }
      if (cached && current(gen)) {
        // No new shop is given; the second argument marks the session offline, which saved() left
        // false.
        setState(cached->copyWith(std::nullopt, true));
        co_return;
      }
    }
    if (current(gen)) setState(unavailable(*problem));
    co_return;
  }

  qDebug().noquote() << QStringLiteral("session restore failed: ") + describeFailure(error) + QStringLiteral("\nnull");
  if (current(gen)) setState(unavailable(ApiProblem(ApiProblemKind::unknown)));
}

QCoro::Task<std::optional<SignedIn>> SessionController::saved() {
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  // A failure of this read is the caller's.
  const std::optional<CachedJson> row =
      co_await db->readJson(QString::fromLatin1(kUserScope), QString::fromLatin1(kSessionKey));
  std::optional<SignedIn> out;
  if (!row) co_return out;
  try {
    CachedSession cached = parseCachedSession(row->json);
    // Inside the try as well, so a failed read of the preference also counts as having no cached
    // copy.
    const std::optional<QString> last = co_await db->pref(QString::fromLatin1(kLastShopPref));
    // Chosen before the next statement moves the shop list away.
    std::optional<QString> active = chooseShop(cached.shops, last);
    out = signedIn(std::move(cached.user), std::move(cached.shops), std::move(active), false);
  } catch (...) {
    // An unreadable copy counts as none; the next sign-in overwrites it.
    out.reset();
  }
  co_return out;
}

// Puts the new access token in the holder, stores the refresh token, then leaves caching and
// publishing to settle(). A failed store write is rethrown to the caller before any state is
// published. The session is taken by value because its user and shops are still needed after the
// write suspends.
QCoro::Task<void> SessionController::signIn(api::AppSessionDto session) {
  auto self = retain();
  const Generation gen = ++generation_;
  const Leading lead(*this);
  const auto store = ref().read(tokenStoreProvider);
  const auto holder = ref().read(accessTokenProvider);
  // Set before the store is written: a refresh of the old session finishing meanwhile then
  // sees it was overtaken and writes nothing.
  const std::optional<auth::AccessToken> before = holder->current();
  holder->set(accessTokenOf(session));
  std::exception_ptr failed;
  try {
    co_await store->write(storedSessionOf(session));
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    if (before)
      holder->set(*before);
    else
      holder->clear();
    std::rethrow_exception(failed);
  }
  if (!current(gen)) co_return;
  co_await settle(std::move(session.user), std::move(session.tenants), gen);
}

// The order matters: keepOnlyShop must succeed before the choice is remembered, and the state is
// published only after both, so a failure on the way leaves the previous state showing. With no
// shops, both shop steps are skipped and the user is signed in without an active shop.
QCoro::Task<void> SessionController::settle(api::AuthenticatedUserDto user, std::vector<api::TenantSummaryDto> shops,
                                            Generation gen) {
  // Each step looks again, so an overtaken command writes nothing a sign-out has wiped.
  if (!current(gen)) co_return;
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  const QString lastShopKey = QString::fromLatin1(kLastShopPref);
  co_await db->writeJson(QString::fromLatin1(kUserScope), QString::fromLatin1(kSessionKey),
                         cachedSessionText(user, shops));
  if (!current(gen)) co_return;
  const std::optional<QString> last = co_await db->pref(lastShopKey);
  const std::optional<QString> chosen = chooseShop(shops, last);
  if (chosen) {
    if (!current(gen)) co_return;
    co_await db->keepOnlyShop(*chosen);
    if (!current(gen)) co_return;
    co_await db->setPref(lastShopKey, chosen);
  }
  if (current(gen)) setState(signedIn(std::move(user), std::move(shops), chosen, false));
}

// Parks the awaiting coroutine in idleWaiters_ until wakeIdleWaiters() queues its resumption; when
// leading_ is already 0 it does not suspend at all.
struct SessionController::UntilIdle {
  SessionController& owner;
  bool await_ready() const noexcept { return owner.leading_ == 0; }
  void await_suspend(std::coroutine_handle<> handle) { owner.idleWaiters_.push_back(handle); }
  void await_resume() const noexcept {}
};

// Does not retain the controller itself: its callers hold `self` across the wait, and a new caller
// must do the same.
QCoro::Task<void> SessionController::untilIdle() {
  // Another command may start between the wake-up and this check.
  while (leading_ > 0) co_await UntilIdle{*this};
}

void SessionController::wakeIdleWaiters() {
  // From the event loop: the last command is still inside its own frame here.
  for (std::coroutine_handle<> handle : std::exchange(idleWaiters_, {})) {
    QMetaObject::invokeMethod(
        &context_, [handle] { handle.resume(); }, Qt::QueuedConnection);
  }
}

// Does nothing when the user is not signed in, the shop is already active, or the shop is not one
// of the user's. These checks come after the wait, since the command waited for may have changed
// the session.
QCoro::Task<void> SessionController::selectShop(QString id) {
  auto self = retain();
  co_await untilIdle();
  if (!mounted()) co_return;
  // A copy, because `in` points into it and is used after two suspensions, by which time the live
  // state may have been replaced.
  const SessionState taken = state();
  const SignedIn* in = taken.signedIn();
  if (!in || in->activeShopId == id || !in->hasShop(id)) co_return;
  // Read without incrementing: a selection overtakes no command, but one that starts during its
  // database steps stops it.
  const Generation gen = generation_;
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  co_await db->keepOnlyShop(id);
  if (!current(gen)) co_return;
  co_await db->setPref(QString::fromLatin1(kLastShopPref), id);
  if (current(gen)) setState(in->copyWith(id));
}

// Unlike selectShop(), this throws when nobody is signed in after the wait. Server failures reach
// the caller as an ApiProblem, and the state stays as it was.
QCoro::Task<void> SessionController::reloadShops() {
  auto self = retain();
  co_await untilIdle();
  if (!mounted() || !state().signedIn()) throw StateError("the shops can only be reloaded while signed in");
  co_await loadFromServer(generation_);
}

QCoro::Task<void> SessionController::loadFromServer(Generation gen) {
  // A named local, so that the client outlives both calls. Both answers must arrive before
  // settle() writes anything; a failure of either leaves the cache untouched.
  api::AppClient client(ref().read(httpClientProvider));
  api::AuthenticatedUserDto user = co_await apiCall(client.appMeProfile());
  std::vector<api::TenantSummaryDto> shops = co_await apiCall(client.appMeShops());
  co_await settle(std::move(user), std::move(shops), gen);
}

// The stored session is read first because the logout request carries its refresh token, which
// clearLocal() then removes. The signed-out state is published only after the local wipe has run.
QCoro::Task<void> SessionController::signOut() {
  auto self = retain();
  const Generation gen = ++generation_;
  const Leading lead(*this);
  const auto store = ref().read(tokenStoreProvider);
  const auto bare = ref().read(bareApiProvider);
  std::optional<auth::StoredSession> stored;
  try {
    stored = co_await store->read();
  } catch (...) {
    // Without the refresh token the service cannot be told; the device still forgets.
    reportFailure(QStringLiteral("sign-out: the stored session could not be read"), std::current_exception());
  }
  if (stored) {
    try {
      co_await bare->appAuthLogout(logoutBody(stored->refreshToken));
    } catch (...) {
      // The device forgets the session even when the service cannot be told.
    }
  }
  co_await clearLocal();
  if (current(gen)) setState(SignedOut{});
}

// Reports a failed removal instead of throwing it, so that the callers still reach SignedOut when
// something could not be deleted. It checks no generation itself; callers do so before they
// publish.
QCoro::Task<void> SessionController::clearLocal() {
  const auto store = ref().read(tokenStoreProvider);
  const auto holder = ref().read(accessTokenProvider);
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  // Emptied before the first suspension, so the token is gone from memory while the removals run.
  // This also advances the holder's version, which marks a refresh under way as overtaken.
  holder->clear();
  // Each part on its own: one that cannot be removed must not keep the others.
  try {
    co_await store->clear();
  } catch (...) {
    reportFailure(QStringLiteral("sign-out: the stored session could not be removed"), std::current_exception());
  }
  try {
    co_await db->wipeForSignOut();
  } catch (...) {
    reportFailure(QStringLiteral("sign-out: the cached session could not be removed"), std::current_exception());
  }
  try {
    co_await db->forgetTillDevice();
  } catch (...) {
    reportFailure(QStringLiteral("sign-out: the till's offline data could not be removed"), std::current_exception());
  }
}

// Called by the listener that build() registers. Its new generation stops the command whose
// refresh lost the session, leaving this one to publish the signed-out state.
QCoro::Task<void> SessionController::onSessionLost() {
  auto self = retain();
  const Generation gen = ++generation_;
  const Leading lead(*this);
  // The service has ended the session whatever is left on the device.
  co_await clearLocal();
  if (current(gen)) setState(SignedOut{});
}

// The reporter is given only the error, so the context goes to the debug output first. The error
// text follows there when the controller is unmounted or the reporter fails. The inner try matters
// because clearLocal() calls this from its handlers: an exception escaping here would skip the
// removals that remain.
void SessionController::reportFailure(const QString& context, const std::exception_ptr& error) const {
  qDebug().noquote() << context;
  if (mounted()) {
    try {
      ref().read(errorReporterProvider)->reportUncaught(error);
      return;
    } catch (...) {
      // No reporter: the debug line below is all there is.
    }
  }
  qDebug().noquote() << unexpectedErrorLine(describeFailure(error), std::nullopt);
}

}  // namespace ivrelt
