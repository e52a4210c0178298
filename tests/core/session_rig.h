/*
 * Sets up a session for tests with everything around it scripted, and gives the helpers to prepare
 * and inspect it. The JSON builders make the service's answers, and SessionRig joins the service,
 * database and storage in one container. A test usually scripts answers and stores a session or
 * cache first, then calls one of the start methods, and after that drives the controller and reads
 * the state. The storage and database exist from the constructor on, but whatever reads the
 * container needs a start method to have run.
 */
#pragma once
// A root container as the entry point makes it, over the fake service on 127.0.0.1, a database
// file in a temporary folder and an in-memory secure storage.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/generated/models/auth.h"
#include "core/api/json.h"
#include "core/auth/session_controller.h"
#include "core/auth/token_store.h"
#include "core/db/app_database.h"
#include "core/db/raw_sqlite.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::test {

inline constexpr char kRefreshPath[] = "/api/v1/app/auth/refresh";
inline constexpr char kLogoutPath[] = "/api/v1/app/auth/logout";
inline constexpr char kProfilePath[] = "/api/v1/app/me";
inline constexpr char kShopsPath[] = "/api/v1/app/me/shops";

inline QString q(const char* text) { return QString::fromUtf8(text); }

inline Json userJson(const std::string& id) {
  return Json{{"id", id},
              {"status", "ACTIVE"},
              {"twoFactorEnabled", false},
              {"emailVerified", true},
              {"email", id + "@example.com"}};
}

inline Json shopJson(const std::string& id) {
  return Json{{"id", id}, {"slug", id}, {"name", "Shop " + id}, {"role", "OWNER"}, {"status", "ACTIVE"}};
}

inline Json shopsJson(const std::vector<std::string>& ids) {
  // Made an array explicitly, so that no shops gives an empty array and not null. The order of the
  // ids is kept, and it matters: the first shop can become the active one.
  Json out = Json::array();
  for (const auto& id : ids) out.push_back(shopJson(id));
  return out;
}

inline Json tokensJson() {
  // Differs from the access-1 that sessionFor hands out, so a test can tell from a request's
  // authorisation header whether a refresh took place.
  return Json{{"accessToken", "access-2"},
              {"expiresIn", 900},
              {"tokenType", "Bearer"},
              {"refreshExpiresAt", "2099-01-01T00:00:00.000Z"}};
}

// A sign-in result for `userId` with those shops.
inline api::AppSessionDto sessionFor(const std::string& userId, const std::vector<std::string>& shops,
                                     const std::string& refreshToken = "refresh-1") {
  // Built by parsing JSON, so the test data passes through the same conversion as a real answer.
  return api::AppSessionDto::fromJson(Json{{"accessToken", "access-1"},
                                           {"expiresIn", 900},
                                           {"tokenType", "Bearer"},
                                           {"user", userJson(userId)},
                                           {"tenants", shopsJson(shops)},
                                           {"refreshToken", refreshToken},
                                           {"refreshExpiresAt", "2099-01-01T00:00:00.000Z"}});
}

// "SignedIn(u-1 at s-2, offline)", "SessionUnavailable(network 500)", "SignedOut".
inline std::string brief(const SessionState& state) {
  if (const SignedIn* in = state.signedIn()) {
    // A user without an active shop shows as "SignedIn(u-1 at none)".
    return "SignedIn(" + in->user.id.toStdString() + " at " + in->activeShopId.value_or(q("none")).toStdString() +
           (in->offline ? ", offline)" : ")");
  }
  if (const auto* u = state.as<SessionUnavailable>()) {
    std::string out = "SessionUnavailable(" + apiProblemKindName(u->problem.kind()).toStdString();
    // The status is added only when the problem has one; otherwise the text ends after the kind.
    if (u->problem.status()) out += " " + std::to_string(*u->problem.status());
    return out + ")";
  }
  // The last name is the fallback for any state not matched above.
  return state.is<SignedOut>() ? "SignedOut" : "SessionRestoring";
}

class SessionRig {
 public:
  explicit SessionRig(Flavor flavor = Flavor::prod) {
    auto storage = std::make_unique<platform::InMemorySecureStorage>();
    // Taken before the move, while the unique_ptr still holds the object. The registry owns the
    // storage from then on.
    storage_ = storage.get();
    services_.add(std::move(storage));
    env_.flavor = flavor;
    env_.apiBaseUrl = service.baseUrl();
    env_.version = q("1.1.5");
    env_.buildNumber = q("10");
    env_.userAgent = q("IvreltPOS/1.1.5 (Linux; test-box)");
    env_.platform = q("linux");
    // Opened in the body because the path comes from dir_, which is declared after db and so is
    // not yet constructed when db is initialised.
    db = std::make_shared<AppDatabase>(dbPath());
  }
  // Members are destroyed in reverse order of declaration, which would remove the services and the
  // temporary folder before the container and the database that use them. Closing these three by
  // hand, from the user down to what it uses, avoids that.
  ~SessionRig() {
    sub.close();
    container.reset();
    db.reset();
  }

  QString dbPath() const { return dir_.filePath(q("ivrelt_pos.sqlite")); }

  // The root container; every state the session goes through is recorded in `states`.
  ProviderContainer& start(std::vector<Override> extra = {}) {
    // The registry is passed by address, so the container and services() refer to the same one and
    // it must outlive the container.
    std::vector<Override> overrides{override(appEnvProvider, env_), override(databaseProvider, db),
                                    override(platformServicesProvider, &services_)};
    for (auto& o : extra) overrides.push_back(std::move(o));
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    // The callback captures this and appends to states, so the subscription must be closed while
    // the rig is still whole.
    sub = container->listen(
        sessionProvider, [this](const SessionState& s) { states.push_back(brief(s)); }, true);
    return *container;
  }
  // Starts and waits for the restore to end.
  ProviderContainer& startSettled(std::vector<Override> extra = {}) {
    start(std::move(extra));
    // An EXPECT, since a fatal assertion cannot be used in a function that returns a value. After
    // a timeout the test carries on with a session that is still restoring.
    EXPECT_TRUE(spinUntil([this] { return !state().is<SessionRestoring>(); })) << "the restore never ended";
    return *container;
  }
  // Starts, waits for the restore and signs u-1 in with those shops.
  ProviderContainer& startSignedIn(const std::vector<std::string>& shops, std::vector<Override> extra = {}) {
    startSettled(std::move(extra));
    run(controller().signIn(sessionFor("u-1", shops)));
    return *container;
  }

  // Like state() and now(), this dereferences the container and so needs a start method to have
  // run first.
  SessionController& controller() { return container->notifier(sessionProvider); }
  const SessionState& state() { return container->read(sessionProvider); }
  std::string now() { return brief(state()); }

  // Scripts a reachable service: refresh, profile and shops succeed.
  void answerOnline(const std::string& userId, const std::vector<std::string>& shops) {
    service.on("POST", kRefreshPath, FakeAnswer::json(tokensJson()));
    service.on("GET", kProfilePath, FakeAnswer::json(userJson(userId)));
    service.on("GET", kShopsPath, FakeAnswer::json(shopsJson(shops)));
  }

  void storeSession(const char* expiresAt = "2099-01-01T00:00:00.000Z") {
    // A separate token store over the same storage, so the session is written in the form the
    // application reads.
    auth::SecureTokenStore store(*storage_);
    // The parsed time is dereferenced unchecked, so expiresAt must be a valid ISO 8601 time. Pass
    // one in the past for an expired session.
    run(store.write(auth::StoredSession{q("refresh-1"), *Instant::parseIso8601(q(expiresAt))}));
  }
  std::optional<auth::StoredSession> storedSession() {
    auth::SecureTokenStore store(*storage_);
    return run(store.read());
  }
  platform::InMemorySecureStorage& storage() { return *storage_; }
  // The platform's services the container reads; a test adds the ones its screen needs.
  platform::PlatformServices& services() { return services_; }

  void cacheSession(const std::string& userId, const std::vector<std::string>& shops) {
    // The user and the shops share a single cache entry, so they are replaced together.
    const Json entry{{"user", userJson(userId)}, {"shops", shopsJson(shops)}};
    writeCache("_user", "session", entry.dump());
  }
  void writeCache(const char* scope, const char* key, const std::string& json) {
    run(db->writeJson(q(scope), q(key), QString::fromStdString(json)));
  }
  std::optional<QString> cache(const char* scope, const char* key) {
    auto row = run(db->readJson(q(scope), q(key)));
    if (!row) return std::nullopt;
    return row->json;
  }
  // The next statement on the cache table fails, as on a damaged file.
  void breakCache() {
    // Without this first read the table might not exist yet, and the DROP below would fail
    // instead.
    run(db->pref(q("lastShopId")));  // the schema is in place
    // A second, short-lived connection to the same file. It closes at the end of the statement,
    // while db stays open and unaware that its table has gone.
    RawSqlite(dbPath()).exec("DROP TABLE cache_entries");
  }
  std::optional<QString> pref(const char* key) { return run(db->pref(q(key))); }
  void setPref(const char* key, const char* value) { run(db->setPref(q(key), q(value))); }

  size_t requestsTo(const std::string& path) {
    size_t n = 0;
    // Compares the whole path and ignores the method, so a GET and a POST to the same path both
    // count.
    for (const auto& r : service.requests()) n += r.path == path ? 1 : 0;
    return n;
  }

  FakeService service;
  std::shared_ptr<AppDatabase> db;
  std::unique_ptr<ProviderContainer> container;
  Subscription sub;
  std::vector<std::string> states;

 private:
  QTemporaryDir dir_;
  platform::PlatformServices services_;
  // Not owned: it points into services_. Adding another secure storage through services() would
  // replace this one in the registry, and the helpers would no longer work on what the container
  // reads.
  platform::InMemorySecureStorage* storage_ = nullptr;
  AppEnv env_;
};

}  // namespace ivrelt::test
