// The refresh coordinator over the real HTTP client, the fake service and the secure token store.
#include "core/auth/session_refresh_coordinator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/auth.h"
#include "core/api/model_read_error.h"
#include "core/net/net_test_support.h"
#include "core/net/qt_http_client.h"
#include "core/platform/in_memory_secure_storage.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::auth {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeService;

constexpr char kRefreshPath[] = "/api/v1/app/auth/refresh";

// The parse result is dereferenced unchecked, so callers must pass a valid ISO 8601 literal.
Instant at(const char* iso) { return *Instant::parseIso8601(QString::fromLatin1(iso)); }

// The secure store, which can be made to fail as a locked keyring does.
class FailingStore final : public TokenStore {
 public:
  // Keeps only a reference, so the wrapped store must outlive this one; the fixture declares
  // `secure` before `store` for that reason.
  explicit FailingStore(TokenStore& inner) : inner_(inner) {}
  bool failing = false;

  QCoro::Task<std::optional<StoredSession>> read() override {
    // There is no co_await or co_return here, so this is a plain function and the exception leaves
    // the call itself, before a task exists.
    if (failing) throw TokenStoreUnavailable("read the session");
    return inner_.read();
  }
  // Writes and clears go through whatever `failing` says; only reads can be made to fail.
  QCoro::Task<void> write(StoredSession session) override { return inner_.write(std::move(session)); }
  QCoro::Task<void> clear() override { return inner_.clear(); }

 private:
  TokenStore& inner_;
};

// What one caller of refresh() got. An empty `token` alone is ambiguous: with `error` unset the
// refresh ended without a token, with it set the refresh threw.
struct Outcome {
  bool done = false;
  std::optional<QString> token;
  std::exception_ptr error;
};

// Wires a coordinator to a real HTTP client, a store that can fail, a token holder and a clock
// that reads `now` on each call. Tests arrange and inspect the session through `secure`, beneath
// the failing wrapper, so `failing` affects the coordinator's reads but not the test's own.
class RefreshCoordinatorTest : public ::testing::Test {
 protected:
  RefreshCoordinatorTest() {
    http = net::testing::makeClient(service.baseUrl());
    client = std::make_unique<api::AppClient>(http);
    coordinator = std::make_unique<SessionRefreshCoordinator>(
        [this](QString refreshToken) { return client->appAuthRefresh(refreshBody(refreshToken)); }, store, holder,
        [this] { return now; });
    coordinator->onSessionLost([this] { ++lostEvents; });
  }

  static api::AppRefreshDto refreshBody(const QString& token) { return api::AppRefreshDto{.refreshToken = token}; }

  // Builds the service's answer to a refresh. Without `rotated` the refreshToken key is left out
  // altogether rather than set to null, and `expiresIn` is Json so that a test can send a fraction
  // such as 900.9.
  static Json tokens(std::optional<const char*> rotated, Json expiresIn = 900) {
    Json j = Json::object();
    j["accessToken"] = "access-2";
    j["expiresIn"] = expiresIn;
    j["tokenType"] = "Bearer";
    if (rotated) j["refreshToken"] = *rotated;
    j["refreshExpiresAt"] = "2026-09-01T00:00:00.000Z";
    return j;
  }

  // The default expiry is a month after the fixture's clock, so the session counts as usable
  // unless a test passes an earlier time.
  void storeSession(const char* expiresAt = "2026-07-01T00:00:00.000Z") {
    test::run(secure.write(StoredSession{QStringLiteral("refresh-1"), at(expiresAt)}));
  }
  std::optional<StoredSession> stored() { return test::run(secure.read()); }

  // Starts `count` callers at once and waits for all of them.
  std::vector<Outcome> refreshConcurrently(int count) {
    // Sized once up front: the callers hold references to the elements, which a later reallocation
    // would invalidate.
    std::vector<Outcome> outcomes(count);
    // Captures nothing and takes its objects as parameters, because a coroutine lambda's captures
    // live in the closure and not in the coroutine's frame.
    auto caller = [](SessionRefreshCoordinator& c, Outcome& out) -> QCoro::Task<void> {
      try {
        out.token = co_await c.refresh();
      } catch (...) {
        // Kept per caller, so a test can check that each waiter received the failure.
        out.error = std::current_exception();
      }
      out.done = true;
    };
    std::vector<QCoro::Task<void>> tasks;
    // A QCoro task starts running when it is called, so every caller has reached its first
    // suspension before the event loop turns below.
    for (auto& out : outcomes) tasks.push_back(caller(*coordinator, out));
    EXPECT_TRUE(test::spinUntil([&] {
      for (const auto& out : outcomes)
        if (!out.done) return false;
      return true;
    }));
    return outcomes;
  }

  // Lets the posted session-lost deliveries run.
  void deliverEvents() {
    for (int i = 0; i < 3; ++i) test::drainEvents();
  }

  // Declaration order matters: members are destroyed in reverse, so the coordinator goes first,
  // while the client, store and holder it was given still exist.
  FakeService service;
  std::shared_ptr<net::QtHttpClient> http;
  std::unique_ptr<api::AppClient> client;
  platform::InMemorySecureStorage storage;
  SecureTokenStore secure{storage};
  FailingStore store{secure};
  AccessTokenHolder holder;
  Instant now = at("2026-06-01T12:00:00.000Z");
  int lostEvents = 0;
  std::unique_ptr<SessionRefreshCoordinator> coordinator;
};

TEST_F(RefreshCoordinatorTest, ConcurrentCallersShareOneExchangeAndTheRotatedSessionIsStored) {
  storeSession();
  // The delay keeps the exchange open while all five callers join it; an instant answer would
  // prove less about sharing.
  service.on("POST", kRefreshPath, FakeAnswer::json(tokens("refresh-2")).withDelay(50ms));

  for (const auto& out : refreshConcurrently(5)) {
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.token, QStringLiteral("access-2"));
  }
  ASSERT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(service.requests()[0].body, R"({"refreshToken":"refresh-1"})");
  EXPECT_FALSE(service.requests()[0].header("authorization"));
  // Both halves come from the answer: the rotated token and its refreshExpiresAt, not the July
  // expiry stored before.
  EXPECT_EQ(stored(), (StoredSession{QStringLiteral("refresh-2"), at("2026-09-01T00:00:00.000Z")}));
  ASSERT_TRUE(holder.current());
  EXPECT_EQ(holder.current()->token, QStringLiteral("access-2"));
  EXPECT_FALSE(coordinator->isRefreshing());

  // No outcome is remembered: the next call exchanges again, with the rotated token.
  EXPECT_EQ(test::run(coordinator->refresh()), QStringLiteral("access-2"));
  ASSERT_EQ(service.requestCount(), 2u);
  EXPECT_EQ(service.requests()[1].body, R"({"refreshToken":"refresh-2"})");
  deliverEvents();
  EXPECT_EQ(lostEvents, 0);
}

// A sign-in while the old session's exchange runs: the newer session keeps its token and its
// stored refresh session, and the waiting callers get the newer token.
TEST_F(RefreshCoordinatorTest, AnExchangeOvertakenByANewerSessionReplacesNothing) {
  storeSession();
  service.on("POST", kRefreshPath, FakeAnswer::json(tokens("refresh-2")).withDelay(200ms));
  Outcome out;
  auto caller = [](SessionRefreshCoordinator& c, Outcome& o) -> QCoro::Task<void> {
    o.token = co_await c.refresh();
    o.done = true;
  };
  auto task = caller(*coordinator, out);
  // Waiting for the request to arrive makes sure the old refresh token has already been read and
  // sent. Replacing the session earlier would make this an ordinary refresh of the new one.
  ASSERT_TRUE(test::spinUntil([&] { return service.requestCount() == 1; }));

  // Stands in for a sign-in: token and stored session change behind the coordinator's back while
  // its answer is still 200 ms away.
  holder.set(AccessToken::withLifetime(QStringLiteral("access-new"), 900s, now));
  test::run(secure.write(StoredSession{QStringLiteral("refresh-new"), at("2026-08-01T00:00:00.000Z")}));
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));

  // The service answered access-2, yet the caller gets the token held by the newer session.
  EXPECT_EQ(out.token, QStringLiteral("access-new"));
  ASSERT_TRUE(holder.current());
  EXPECT_EQ(holder.current()->token, QStringLiteral("access-new"));
  EXPECT_EQ(stored(), (StoredSession{QStringLiteral("refresh-new"), at("2026-08-01T00:00:00.000Z")}));
}

TEST_F(RefreshCoordinatorTest, WithoutARotatedTokenTheStoredSessionStaysAndTheLifetimeIsWholeSeconds) {
  const Json lifetimes[] = {900, 900.9};
  for (const auto& lifetime : lifetimes) {
    storeSession();
    service.on("POST", kRefreshPath, FakeAnswer::json(tokens(std::nullopt, lifetime)));
    EXPECT_EQ(test::run(coordinator->refresh()), QStringLiteral("access-2"));
    EXPECT_EQ(stored(), (StoredSession{QStringLiteral("refresh-1"), at("2026-07-01T00:00:00.000Z")}));
    ASSERT_TRUE(holder.current());
    // 900 seconds after 12:00:00 is 12:15:00. The 900.9 case must give the same instant, so the
    // fraction is cut off and not rounded up or kept as milliseconds.
    EXPECT_EQ(holder.current()->expiresAt, at("2026-06-01T12:15:00.000Z")) << lifetime.dump();
    // The margin is 60 seconds and inclusive: at 12:13:59 there are 61 seconds left and the token
    // still counts as good, at 12:14:00 exactly 60 are left and it does not.
    EXPECT_FALSE(holder.current()->expiresWithin(at("2026-06-01T12:13:59.000Z")));
    EXPECT_TRUE(holder.current()->expiresWithin(at("2026-06-01T12:14:00.000Z")));
  }
}

TEST_F(RefreshCoordinatorTest, ARefusalLosesTheSessionOnceForAllWaiters) {
  for (int status : {400, 401, 403}) {
    SCOPED_TRACE(status);
    // Each round puts the session and token back, because the refusal before it removed both.
    storeSession();
    holder.set(AccessToken::withLifetime(QStringLiteral("access-1"), 10s, now));
    lostEvents = 0;
    service.on("POST", kRefreshPath, FakeAnswer::json(Json{{"message", "no"}}, status).withDelay(20ms));

    for (const auto& out : refreshConcurrently(3)) {
      EXPECT_FALSE(out.error);
      // A refusal is not an error to the callers: they get an empty token and no exception.
      EXPECT_EQ(out.token, std::nullopt);
    }
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(holder.current());
    // The loss is delivered through the event loop, so the count means something only after
    // draining.
    deliverEvents();
    EXPECT_EQ(lostEvents, 1);
  }
}

TEST_F(RefreshCoordinatorTest, OtherFailuresReachTheCallersAndKeepTheSession) {
  struct Case {
    const char* name;
    FakeAnswer answer;
    // True when the callers should see net::HttpFailure, false when they should see
    // api::ModelReadError.
    bool httpFailure;
    std::optional<int> status;
  };
  // A successful answer that lacks one required field: the exchange worked, but its result cannot
  // be read.
  Json incomplete = tokens("refresh-2");
  incomplete.erase("refreshExpiresAt");
  const Case cases[] = {
      {"500", FakeAnswer::json(Json{{"message", "down"}}, 500), true, 500},
      {"429", FakeAnswer::json(Json{{"message", "slow down"}}, 429), true, 429},
      {"connection dropped", FakeAnswer::dropped(), true, std::nullopt},
      {"malformed result", FakeAnswer::json(incomplete), false, std::nullopt},
  };
  // Stored once, outside the loop, since no case may change it; damage done by one case would show
  // in the checks that follow.
  storeSession();
  holder.set(AccessToken::withLifetime(QStringLiteral("access-1"), 10s, now));
  const auto heldBefore = holder.current();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    service.on("POST", kRefreshPath, c.answer);
    for (const auto& out : refreshConcurrently(2)) {
      ASSERT_TRUE(out.error);
      try {
        // Only the two expected types are caught, so an exception of another type escapes and
        // fails the test.
        std::rethrow_exception(out.error);
      } catch (const net::HttpFailure& failure) {
        EXPECT_TRUE(c.httpFailure);
        // A dropped connection has no response, which is compared as an empty status.
        EXPECT_EQ(failure.response() ? std::optional<int>(failure.response()->status) : std::nullopt, c.status);
      } catch (const api::ModelReadError&) {
        EXPECT_FALSE(c.httpFailure);
      }
    }
    // The network layer may resend once on a connection closed before any answer.
    if (c.status || !c.httpFailure) {
      EXPECT_EQ(service.requestCount(), 1u);
    }
    EXPECT_EQ(stored(), (StoredSession{QStringLiteral("refresh-1"), at("2026-07-01T00:00:00.000Z")}));
    EXPECT_EQ(holder.current(), heldBefore);
  }
  deliverEvents();
  EXPECT_EQ(lostEvents, 0);
}

TEST_F(RefreshCoordinatorTest, NoUsableStoredSessionLosesWithoutARequest) {
  // A good answer is ready, so a request sent by mistake would succeed and be seen in the token
  // and the request count.
  service.on("POST", kRefreshPath, FakeAnswer::json(tokens("refresh-2")));
  // Expiring exactly now counts as expired.
  for (std::optional<const char*> expiry :
       {std::optional<const char*>(), std::optional<const char*>("2026-06-01T11:00:00.000Z"),
        std::optional<const char*>("2026-06-01T12:00:00.000Z")}) {
    SCOPED_TRACE(expiry.value_or("none"));
    // The first round stores nothing and finds the store still empty; the later ones store a
    // session an hour old in expiry and one expiring at the clock's own instant.
    if (expiry) storeSession(*expiry);
    holder.set(AccessToken::withLifetime(QStringLiteral("access-1"), 10s, now));
    lostEvents = 0;
    EXPECT_EQ(test::run(coordinator->refresh()), std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(holder.current());
    deliverEvents();
    EXPECT_EQ(lostEvents, 1);
  }
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(RefreshCoordinatorTest, AnUnavailableStoreIsNoLostSession) {
  storeSession();
  holder.set(AccessToken::withLifetime(QStringLiteral("access-1"), 10s, now));
  store.failing = true;
  // The failure goes to the caller instead of counting as an absent session, which would have
  // thrown away a session that is still good.
  EXPECT_THROW(test::run(coordinator->refresh()), TokenStoreUnavailable);
  store.failing = false;
  EXPECT_TRUE(stored());
  EXPECT_TRUE(holder.current());
  EXPECT_EQ(service.requestCount(), 0u);
  deliverEvents();
  EXPECT_EQ(lostEvents, 0);
}

TEST_F(RefreshCoordinatorTest, EventsGoToTheListenersOfTheMomentAndStopAfterDispose) {
  test::run(coordinator->refresh());  // no stored session: lost
  int late = 0;
  // Added after the loss but before its delivery, so this listener must miss the first event and
  // get the second.
  coordinator->onSessionLost([&] { ++late; });
  deliverEvents();
  EXPECT_EQ(lostEvents, 1);
  EXPECT_EQ(late, 0);

  // A request already under way when the session went: its refresh loses again.
  test::run(coordinator->refresh());
  deliverEvents();
  EXPECT_EQ(lostEvents, 2);
  EXPECT_EQ(late, 1);

  test::run(coordinator->refresh());
  // Disposed between the loss and its delivery: the event already posted must be dropped too.
  coordinator->dispose();
  deliverEvents();
  EXPECT_EQ(lostEvents, 2);
  EXPECT_EQ(test::run(coordinator->refresh()), std::nullopt);
  deliverEvents();
  EXPECT_EQ(lostEvents, 2);
}

TEST_F(RefreshCoordinatorTest, ADisposedCoordinatorTouchesNeitherTheStoreNorTheService) {
  // The answer, the session and the token are all usable, which leaves the disposal as the only
  // reason for an empty result.
  service.on("POST", kRefreshPath, FakeAnswer::json(tokens("refresh-2")));
  storeSession();
  holder.set(AccessToken::withLifetime(QStringLiteral("access-1"), 10s, now));
  coordinator->dispose();
  store.failing = true;  // a read would throw
  EXPECT_EQ(test::run(coordinator->refresh()), std::nullopt);
  store.failing = false;
  EXPECT_TRUE(stored());
  EXPECT_TRUE(holder.current());
  EXPECT_EQ(service.requestCount(), 0u);
}

}  // namespace
}  // namespace ivrelt::auth
