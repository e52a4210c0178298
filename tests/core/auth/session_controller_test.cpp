// The session controller in a real root container: the fake service on 127.0.0.1, a database
// file and an in-memory secure storage.
#include "core/auth/session_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::q;
using test::run;
using test::SessionRig;
using test::spinUntil;

// How the stored refresh session looks at start-up.
enum class Stored { none, expired, valid };

// One start-up situation and its outcome. An empty `refresh` or `profile` keeps the rig's online
// answer, and `expected` is the state in the text form that rig.now() gives.
struct StartCase {
  const char* name;
  Stored stored;
  std::optional<FakeAnswer> refresh;  // nothing: the service is reachable and answers
  std::optional<FakeAnswer> profile;
  bool cached;
  std::string expected;
  size_t profileRequests;
};

// The cached session is a fallback only when the refresh gets no answer. A 500 on the profile
// gives SessionUnavailable despite the cache, and a 401 on the refresh signs out despite it. A
// missing or expired stored session ends signed out before anything is sent.
TEST(SessionRestore, EndsInTheStateTheStartCalls) {
  const std::vector<StartCase> cases{
      {"no stored session", Stored::none, {}, {}, true, "SignedOut", 0},
      {"expired session", Stored::expired, {}, {}, true, "SignedOut", 0},
      {"online", Stored::valid, {}, {}, true, "SignedIn(u-1 at s-2)", 1},
      {"offline with a cached session",
       Stored::valid,
       FakeAnswer::dropped(),
       {},
       true,
       "SignedIn(u-1 at s-2, offline)",
       0},
      {"offline without a cached session",
       Stored::valid,
       FakeAnswer::dropped(),
       {},
       false,
       "SessionUnavailable(network)",
       0},
      {"profile answered 500",
       Stored::valid,
       {},
       FakeAnswer::json({{"message", "boom"}}, 500),
       true,
       "SessionUnavailable(server 500)",
       1},
      {"refresh refused", Stored::valid, FakeAnswer::json({{"message", "expired"}}, 401), {}, true, "SignedOut", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.answerOnline("u-1", {"s-1", "s-2"});
    // Registered after answerOnline, so that the case's answer takes the place of the default for
    // the same path.
    if (c.refresh) rig.service.on("POST", test::kRefreshPath, *c.refresh);
    if (c.profile) rig.service.on("GET", test::kProfilePath, *c.profile);
    // The two expiries lie decades apart, so no case depends on the day the test runs.
    if (c.stored != Stored::none)
      rig.storeSession(c.stored == Stored::expired ? "2020-01-01T00:00:00.000Z" : "2099-01-01T00:00:00.000Z");
    if (c.cached) rig.cacheSession("u-1", {"s-1", "s-2"});
    // The second shop is the remembered one, so ending at s-2 shows that the preference was used
    // and not simply the first shop in the list.
    rig.setPref("lastShopId", "s-2");

    rig.start();
    ASSERT_TRUE(spinUntil([&] { return rig.now() == c.expected; })) << rig.now();
    // The state is checked again after draining, to catch a late change that would replace the
    // expected one.
    test::drainEvents();
    EXPECT_EQ(rig.now(), c.expected);
    EXPECT_EQ(rig.states.front(), "SessionRestoring");
    EXPECT_EQ(rig.requestsTo(test::kProfilePath), c.profileRequests);
    // Without a usable stored session nothing is sent at all.
    if (c.stored != Stored::valid) {
      EXPECT_EQ(rig.service.requestCount(), 0u);
    }
  }
}

// With no stored session the start counts as signed out, and data left from an earlier user must
// not survive it: the cached session, the shop's entries and the last shop go, while a setting of
// the device such as the locale stays.
TEST(SessionRestore, FirstStartEmptiesTheCacheAndLastShopButKeepsOtherPreferences) {
  SessionRig rig;
  rig.cacheSession("u-1", {"s-1"});
  rig.writeCache("s-1", "access", "{}");
  rig.setPref("lastShopId", "s-1");
  rig.setPref("locale", "en");

  rig.startSettled();
  // The whole list is compared, so an extra state in between would fail too.
  EXPECT_EQ(rig.states, (std::vector<std::string>{"SessionRestoring", "SignedOut"}));
  EXPECT_FALSE(rig.cache("_user", "session"));
  EXPECT_FALSE(rig.cache("s-1", "access"));
  EXPECT_FALSE(rig.pref("lastShopId"));
  EXPECT_EQ(rig.pref("locale"), q("en"));
}

TEST(SessionRestore, AnOnlineRestoreCachesTheSessionInItsFixedShape) {
  SessionRig rig;
  rig.answerOnline("u-1", {"s-1"});
  rig.storeSession();
  rig.startSettled();
  ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");

  const Json entry = Json::parse(rig.cache("_user", "session").value().toStdString());
  std::vector<std::string> keys;
  for (const auto& [key, value] : entry.items()) keys.push_back(key);
  // Order counts here: sorted keys would put "shops" first, so this also holds the entry to the
  // order in which it was written.
  EXPECT_EQ(keys, (std::vector<std::string>{"user", "shops"}));
  EXPECT_EQ(entry["user"], test::userJson("u-1"));
  EXPECT_EQ(entry["shops"], test::shopsJson({"s-1"}));
  // No shop was remembered beforehand; the one chosen by the restore is written back as the last
  // shop.
  EXPECT_EQ(rig.pref("lastShopId"), q("s-1"));
  // The profile went out with the refreshed token.
  EXPECT_EQ(rig.service.requests().at(1).header("authorization"), "Bearer access-2");
}

// A database that fails while the restore falls back to the cached session.
TEST(SessionRestore, AnUnreadableCacheStillEndsWithTheNetworkProblem) {
  SessionRig rig;
  rig.service.on("POST", test::kRefreshPath, FakeAnswer::dropped());
  rig.storeSession();
  rig.breakCache();

  rig.start();
  // Waits for the restoring state to end rather than for the expected text, so a wrong outcome is
  // reported as itself and only a hang as "stuck restoring".
  ASSERT_TRUE(spinUntil([&] { return !rig.state().is<SessionRestoring>(); })) << "stuck restoring";
  // The problem shown is the dropped refresh, not the database failure met while looking for a
  // fallback.
  EXPECT_EQ(rig.now(), "SessionUnavailable(network)");
}

// One sign-in with a given list of shops. `otherScopeKept` is about the cached entry of s-9, the
// shop remembered before the sign-in.
struct SignInCase {
  const char* name;
  std::vector<std::string> shops;
  std::string expected;
  std::optional<QString> lastShopAfter;
  bool otherScopeKept;
};

// Each case starts with s-9 remembered and entries cached for s-9 and s-3. With no shops nothing
// is chosen, so the preference and both entries stay. With s-1 and s-2 the remembered shop is
// gone, the first is taken and both entries go. With s-1 and s-9 the remembered shop wins over the
// first, and only the entry of s-3 goes.
TEST(SessionSignIn, ChoosesTheShopAndTrimsTheCache) {
  const std::vector<SignInCase> cases{
      {"no shops", {}, "SignedIn(u-1 at none)", q("s-9"), true},
      {"last shop gone", {"s-1", "s-2"}, "SignedIn(u-1 at s-1)", q("s-1"), false},
      {"last shop kept", {"s-1", "s-9"}, "SignedIn(u-1 at s-9)", q("s-9"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.startSettled();
    // Set after the start has settled, because a start without a stored session clears the last
    // shop and the cache.
    rig.setPref("lastShopId", "s-9");
    rig.writeCache("s-9", "orders", "{}");
    rig.writeCache("s-3", "orders", "{}");

    run(rig.controller().signIn(test::sessionFor("u-1", c.shops)));
    EXPECT_EQ(rig.now(), c.expected);
    EXPECT_FALSE(rig.state().signedIn()->offline);
    EXPECT_EQ(rig.pref("lastShopId"), c.lastShopAfter);
    EXPECT_EQ(rig.cache("s-9", "orders").has_value(), c.otherScopeKept);
    // Never one of the user's shops, s-3 keeps its entry only when the list is empty and no
    // trimming takes place.
    EXPECT_EQ(rig.cache("s-3", "orders").has_value(), c.shops.empty());
    EXPECT_TRUE(rig.cache("_user", "session"));
    EXPECT_EQ(rig.storedSession()->refreshToken, q("refresh-1"));
    EXPECT_EQ(rig.container->read(accessTokenProvider)->current()->token, q("access-1"));
    // Signing in works from the session it is handed; it asks the service for nothing.
    EXPECT_EQ(rig.service.requestCount(), 0u);
  }
}

TEST(SessionSelectShop, IgnoresTheActiveShopAndShopsTheUserLacks) {
  SessionRig rig;
  rig.startSettled();
  run(rig.controller().selectShop(q("s-1")));  // signed out: nothing to switch
  run(rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"})));
  // Written after the sign-in, which settled on s-1 and would have trimmed this entry away.
  rig.writeCache("s-2", "orders", "{}");
  // Comparing the number of states also catches a repeated announcement of an equal state, which
  // comparing the state itself would miss.
  const size_t seen = rig.states.size();

  // s-1 is already active and s-7 is not in the user's list; both calls must return without
  // touching the preference or the cache.
  for (const char* id : {"s-1", "s-7"}) {
    SCOPED_TRACE(id);
    run(rig.controller().selectShop(q(id)));
    EXPECT_EQ(rig.states.size(), seen);
    EXPECT_EQ(rig.pref("lastShopId"), q("s-1"));
    EXPECT_TRUE(rig.cache("s-2", "orders"));
  }
}

// The dropped refresh makes the start fall back to the cached session, which is how the offline
// flag gets set. The switch must carry that flag over, drop the entries of s-1 and leave the
// cached session itself in place, since another offline start needs it.
TEST(SessionSelectShop, SwitchingKeepsOnlyTheNewShopsEntriesAndTheOfflineFlag) {
  SessionRig rig;
  rig.service.on("POST", test::kRefreshPath, FakeAnswer::dropped());
  rig.storeSession();
  rig.cacheSession("u-1", {"s-1", "s-2"});
  rig.setPref("lastShopId", "s-1");
  rig.writeCache("s-1", "access", "{}");
  // Cached before the start and expected after the switch, so the restore at s-1 must leave it
  // alone as well.
  rig.writeCache("s-2", "access", "{}");
  rig.startSettled();
  ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1, offline)");

  run(rig.controller().selectShop(q("s-2")));
  EXPECT_EQ(rig.now(), "SignedIn(u-1 at s-2, offline)");
  EXPECT_EQ(rig.pref("lastShopId"), q("s-2"));
  EXPECT_FALSE(rig.cache("s-1", "access"));
  EXPECT_TRUE(rig.cache("s-2", "access"));
  EXPECT_TRUE(rig.cache("_user", "session"));
}

TEST(SessionReloadShops, AFailureReachesTheCallerAndKeepsTheState) {
  SessionRig rig;
  rig.service.on("GET", test::kProfilePath, FakeAnswer::json(test::userJson("u-1")));
  rig.service.on("GET", test::kShopsPath, FakeAnswer::json({{"message", "no"}}, 403));
  rig.startSignedIn({"s-1"});
  // Taken before the failing call, so that the comparison covers the whole state and not only its
  // text.
  const SessionState before = rig.state();

  EXPECT_THROW(run(rig.controller().reloadShops()), ApiProblem);
  EXPECT_TRUE(rig.state().isSameValue(before));

  // With the shops answered properly the same call succeeds, so the earlier failure has not left
  // the controller stuck.
  rig.service.on("GET", test::kShopsPath, FakeAnswer::json(test::shopsJson({"s-1", "s-4"})));
  run(rig.controller().reloadShops());
  EXPECT_EQ(rig.state().signedIn()->shops.size(), 2u);
  // Requests made while signed in name the active shop in this header.
  EXPECT_EQ(rig.service.requests().back().header("x-tenant-id"), "s-1");
}

// The logout request gets no answer, and the local sign-out must finish all the same. What can be
// fetched again goes: the cached session, the till's snapshot and its catalogue. Work that exists
// only on this device stays: held bills and queued sales, along with the locale and printer
// settings.
TEST(SessionSignOut, ForgetsTheSessionWhenTheServiceIsUnreachableAndKeepsTheTillsWork) {
  SessionRig rig;
  rig.service.on("POST", test::kLogoutPath, FakeAnswer::dropped());
  rig.startSettled();
  // A distinct refresh token shows below that the logout request carried the stored one, which
  // therefore has to be read before it is removed.
  run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"}, "refresh-77")));
  rig.setPref("locale", "en");
  rig.setPref("printer", "{\"name\":\"P1\"}");
  run(rig.db->tillWrite(q("s-1"), q("snapshot"), q("{}")));
  run(rig.db->tillWrite(q("s-1"), q("catalogue:products"), q("{}")));
  run(rig.db->tillWrite(q("s-1"), q("heldBills"), q("[]")));
  // A pending sale not yet sent; losing it in a sign-out would lose the sale.
  run(rig.db->enqueue(QueuedSalesCompanion::insert(
      q("sale-1"), q("s-1"), q("r-1"), q("{}"), QDateTime::currentDateTimeUtc(), q("10.00"), q("Sale"), q("pending"))));

  run(rig.controller().signOut());
  EXPECT_EQ(rig.now(), "SignedOut");
  // The transport may send the dropped request once more by itself.
  ASSERT_GE(rig.requestsTo(test::kLogoutPath), 1u);
  EXPECT_EQ(Json::parse(rig.service.requests().front().body)["refreshToken"], "refresh-77");
  EXPECT_FALSE(rig.storedSession());
  EXPECT_FALSE(rig.container->read(accessTokenProvider)->current());
  EXPECT_FALSE(rig.cache("_user", "session"));
  EXPECT_FALSE(rig.pref("lastShopId"));
  EXPECT_EQ(rig.pref("locale"), q("en"));
  EXPECT_EQ(rig.pref("printer"), q("{\"name\":\"P1\"}"));
  EXPECT_FALSE(run(rig.db->tillRead(q("s-1"), q("snapshot"))));
  EXPECT_FALSE(run(rig.db->tillRead(q("s-1"), q("catalogue:products"))));
  EXPECT_TRUE(run(rig.db->tillRead(q("s-1"), q("heldBills"))));
  EXPECT_EQ(run(rig.db->queued(q("s-1"))).size(), 1u);
}

// A secure storage that cannot be read or cleared (a locked or broken keyring); writes work.
class BrokenStorage final : public platform::SecureStorage {
 public:
  // The co_return after the throw is never reached, but it makes this a coroutine, so the
  // exception is carried in the task and surfaces when that is awaited instead of at the call.
  QCoro::Task<std::optional<QString>> read(QString key) override {
    throw platform::SecureStorageError("reading " + key.toStdString());
    co_return std::nullopt;
  }
  // Finishes without an error but keeps nothing, so a sign-in over this storage succeeds.
  QCoro::Task<void> write(QString, QString) override { co_return; }
  QCoro::Task<void> remove(QString key) override {
    throw platform::SecureStorageError("removing " + key.toStdString());
    co_return;
  }
};

// Neither the restore's "Try again" nor "Sign out" may depend on the store being readable: the
// sign-out removes what it can, reports the rest and always ends signed out.
TEST(SessionSignOut, EndsSignedOutWhenTheSecureStoreCannotBeReadOrCleared) {
  SessionRig rig(Flavor::staging);
  // Gives the error reports an endpoint to reach, so the test can count them.
  rig.service.on("POST", "/api/v1/app/diagnostics/errors", FakeAnswer::empty(201));
  BrokenStorage broken;
  const std::shared_ptr<auth::TokenStore> store = std::make_shared<auth::SecureTokenStore>(broken);
  rig.cacheSession("u-1", {"s-1"});
  rig.startSettled({override(tokenStoreProvider, store)});
  // A cached session exists, but an unreadable store is neither a dropped connection nor an absent
  // session, so the start neither goes offline nor signs out.
  ASSERT_EQ(rig.now(), "SessionUnavailable(unknown)");

  run(rig.controller().signOut());
  EXPECT_EQ(rig.now(), "SignedOut");
  EXPECT_FALSE(rig.cache("_user", "session"));
  // The refresh token could not be read, so there is nothing to send in a logout request.
  EXPECT_EQ(rig.requestsTo(test::kLogoutPath), 0u);

  // Signed in again over the same store: the sign-out still ends signed out and says why.
  run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
  ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
  run(rig.controller().signOut());
  EXPECT_EQ(rig.now(), "SignedOut");
  EXPECT_FALSE(rig.container->read(accessTokenProvider)->current());
  EXPECT_FALSE(rig.cache("_user", "session"));
  // Reports arrive on their own time after the sign-out, hence the wait; the lower bound leaves
  // open exactly how many failures are reported.
  EXPECT_TRUE(spinUntil([&] { return rig.requestsTo("/api/v1/app/diagnostics/errors") >= 2; }));
}

// A shop switch or a reload asked for while a command runs waits for it and then acts, instead
// of returning as if done.
TEST(SessionOrdering, AShopSwitchOrReloadDuringASignInWaitsAndThenActs) {
  SessionRig rig;
  rig.startSettled();
  rig.service.on("GET", test::kProfilePath, FakeAnswer::json(test::userJson("u-1")));
  rig.service.on("GET", test::kShopsPath, FakeAnswer::json(test::shopsJson({"s-1", "s-2", "s-3"})));

  // All three commands are started before any is waited for. If the switch ran at once it would
  // find nobody signed in and do nothing, and the reload would fail; s-2 active with three shops
  // shows that each waited its turn.
  QCoro::Task<void> signIn = rig.controller().signIn(test::sessionFor("u-1", {"s-1", "s-2"}));
  QCoro::Task<void> select = rig.controller().selectShop(q("s-2"));
  QCoro::Task<void> reload = rig.controller().reloadShops();
  run(std::move(signIn));
  run(std::move(select));
  run(std::move(reload));
  // The reload replaces the list of shops but keeps the shop chosen just before it.
  EXPECT_EQ(rig.now(), "SignedIn(u-1 at s-2)");
  EXPECT_EQ(rig.state().signedIn()->shops.size(), 3u);
  EXPECT_EQ(rig.pref("lastShopId"), q("s-2"));

  // After a sign-out there is nothing to reload: a clear failure, not a silent return.
  QCoro::Task<void> signOut = rig.controller().signOut();
  // Asked for while the user is still being signed out, so the failure has to come from the state
  // found after waiting.
  QCoro::Task<void> late = rig.controller().reloadShops();
  run(std::move(signOut));
  EXPECT_THROW(run(std::move(late)), StateError);
  EXPECT_EQ(rig.now(), "SignedOut");
}

TEST(SessionLost, SignsOutEvenWhenTheLocalCleanUpFailsAndReportsTheFailure) {
  SessionRig rig(Flavor::staging);
  rig.service.on("POST", "/api/v1/app/diagnostics/errors", FakeAnswer::empty(201));
  rig.startSignedIn({"s-1"});
  // Broken only after the sign-in has succeeded, so the failure falls in the clean-up.
  rig.breakCache();

  // The service refuses the session at the next refresh.
  rig.service.on("POST", test::kRefreshPath, FakeAnswer::json({{"message", "revoked"}}, 401));
  // The refresh is called on the coordinator directly, so the controller learns of the loss only
  // through its event; that is why the state is waited for below.
  EXPECT_FALSE(run(rig.container->read(refreshCoordinatorProvider)->refresh()));
  ASSERT_TRUE(spinUntil([&] { return rig.now() == "SignedOut"; })) << rig.now();
  EXPECT_TRUE(spinUntil([&] { return rig.requestsTo("/api/v1/app/diagnostics/errors") == 1; }));
  // The stored session is gone although the cache could not be emptied: one failed step does not
  // stop the others.
  EXPECT_FALSE(rig.storedSession());
}

// A shop switch racing a sign-out, in both orders: the sign-out wins and nothing of the shop
// comes back.
TEST(SessionOrdering, AShopSwitchRacingASignOutNeverBringsTheSessionBack) {
  for (const bool switchFirst : {true, false}) {
    SCOPED_TRACE(switchFirst ? "switch first" : "sign-out first");
    SessionRig rig;
    rig.startSignedIn({"s-1", "s-2"});
    run(rig.storage().remove(q(auth::SecureTokenStore::kKey)));  // no sign-out request to wait for

    // Calling starts the first command before the second one exists, so the flag really decides
    // the order.
    QCoro::Task<void> first = switchFirst ? rig.controller().selectShop(q("s-2")) : rig.controller().signOut();
    QCoro::Task<void> second = switchFirst ? rig.controller().signOut() : rig.controller().selectShop(q("s-2"));
    run(std::move(first));
    run(std::move(second));
    test::drainEvents();
    EXPECT_EQ(rig.now(), "SignedOut");
    // With the switch first, s-2 may already have been remembered, and the sign-out has to clear
    // it; with the sign-out first, the late switch must not write it.
    EXPECT_FALSE(rig.pref("lastShopId"));
    EXPECT_FALSE(rig.cache("_user", "session"));
  }
}

TEST(SessionOrdering, ASignInDuringARestoreWins) {
  SessionRig rig;
  // Settles signed out with an empty store, so the restore below can be started by hand with a
  // session to work on.
  rig.startSettled();
  rig.answerOnline("u-1", {"s-1"});
  Json rotated = test::tokensJson();
  rotated["refreshToken"] = "refresh-1-rotated";
  // The delay leaves time for a complete sign-in, and the rotated token would overwrite the stored
  // session if the late answer were still applied.
  rig.service.on("POST", test::kRefreshPath, FakeAnswer::json(rotated).withDelay(std::chrono::milliseconds(200)));
  rig.storeSession();

  QCoro::Task<void> restore = rig.controller().restore();
  // The restore must be past reading the old session and waiting on the service; a sign-in before
  // that would not overtake anything.
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(test::kRefreshPath) == 1; }));
  run(rig.controller().signIn(test::sessionFor("u-2", {"s-5"}, "refresh-2")));
  run(std::move(restore));
  test::drainEvents();
  EXPECT_EQ(rig.now(), "SignedIn(u-2 at s-5)");
  // The restore's late token and stored session are the old session's: neither replaces the new.
  ASSERT_TRUE(rig.container->read(accessTokenProvider)->current());
  EXPECT_EQ(rig.container->read(accessTokenProvider)->current()->token, q("access-1"));
  EXPECT_EQ(rig.storedSession()->refreshToken, q("refresh-2"));
  EXPECT_EQ(rig.pref("lastShopId"), q("s-5"));
  EXPECT_NE(rig.cache("_user", "session")->indexOf(q("u-2")), -1);
  // The profile would be the restore's next request after the refresh, so none shows that it
  // stopped there.
  EXPECT_EQ(rig.requestsTo(test::kProfilePath), 0u);
}

}  // namespace
}  // namespace ivrelt
