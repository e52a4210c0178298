// The member's access and the shop's currency in a real root container: the fake service on
// 127.0.0.1 and a database file.
#include "core/access/shop_access.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/api/generated/models/account.h"
#include "core/net/http_types.h"
#include "session_rig.h"
#include "support/store_record.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::q;
using test::run;
using test::SessionRig;
using test::spinUntil;

// Drives the access, store and currency providers through a session rig that pairs a fake HTTP
// service with a real container and cache. Most tests follow one path: script the service's
// answers, start the session, listen to a provider, spin until the expected state is there, then
// compare values, headers and cache entries. The answers have to be scripted before the session
// starts or the provider is listened to, since either may send requests. The first test needs no
// rig and checks the permission lookup alone.
constexpr char kAccessPath[] = "/api/v1/app/me/access";
constexpr char kStorePath[] = "/api/v1/app/store";

Json accessJson(const std::string& shop, std::vector<std::string> permissions) {
  return Json{{"tenantId", shop}, {"role", "MANAGER"}, {"posOnly", false}, {"permissions", permissions}};
}

ShopAccess accessOf(std::vector<std::string> permissions) {
  return ShopAccess(api::AppAccessDto::fromJson(accessJson("s-1", std::move(permissions))));
}

TEST(ShopAccessTest, AsksForExactKeys) {
  // The repeated key separates the two views: the lookup set folds it into one, giving 2, while
  // the DTO keeps the list as it came, giving 3.
  const ShopAccess access = accessOf({"orders.read", "orders.read", "pos.sell"});
  EXPECT_EQ(access.permissions.size(), 2);
  EXPECT_EQ(access.dto.permissions.size(), 3u);
  struct Case {
    std::vector<QString> keys;
    bool any;
  };
  // Matching is exact in case and in length: "Orders.Read" and the bare prefix "orders" both fail
  // against "orders.read". One held key among several is enough, and an empty list grants nothing.
  const std::vector<Case> cases{
      {{q("orders.read")}, true},
      {{q("Orders.Read")}, false},
      {{q("store.read"), q("pos.sell")}, true},
      {{q("store.read"), q("orders")}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // front() on an empty vector is undefined, so the row without keys needs its own label.
    SCOPED_TRACE(c.keys.empty() ? std::string("empty") : c.keys.front().toStdString());
    EXPECT_EQ(access.canAny(c.keys), c.any);
    if (c.keys.size() == 1) {
      // With a single key, can and canAny have to agree, so the one expected flag serves both.
      EXPECT_EQ(access.can(c.keys.front()), c.any);
    }
  }
}

// Records every value and error the access stream delivers.
struct AccessLog {
  // The inner nullopt records a delivery without a shop, which differs from a shop whose
  // permission list is empty.
  std::vector<std::optional<std::vector<QString>>> values;
  std::exception_ptr error;
  bool done = false;
  Subscription sub;

  void follow(ProviderContainer& c) {
    // The callback captures this, so a log must stay at its address once follow has run. The tests
    // declare it after the rig, so it is destroyed before the container.
    sub = c.listen(
        accessProvider,
        [this](const AsyncValue<std::optional<ShopAccess>>& v) {
          // Loading states are skipped so that the size of values counts settled deliveries only,
          // which the waits below rely on.
          if (v.isLoading()) return;
          // The error is looked at before the value, so a state carrying an error beside an
          // earlier value does not push that value a second time.
          if (v.hasError()) {
            error = v.error();
            return;
          }
          if (!v.hasValue()) return;
          const auto& access = v.value();
          values.push_back(access ? std::optional(access->dto.permissions) : std::nullopt);
        },
        true);
  }
};

TEST(AccessProviderTest, WithoutAShopDeliversNothingAndAsksNothing) {
  SessionRig rig;
  rig.startSettled();
  AccessLog log;
  log.follow(*rig.container);
  ASSERT_TRUE(spinUntil([&] { return !log.values.empty(); }));
  // Pending events run first, so that a late second delivery or a stray request would show in the
  // two checks below.
  test::drainEvents();
  EXPECT_EQ(log.values, (std::vector<std::optional<std::vector<QString>>>{std::nullopt}));
  EXPECT_EQ(rig.requestsTo(kAccessPath), 0u);
}

TEST(AccessProviderTest, DeliversTheCachedAccessThenTheFetchedOneAndStoresIt) {
  SessionRig rig;
  rig.service.on("GET", kAccessPath, FakeAnswer::json(accessJson("s-1", {"orders.read", "pos.sell"})));
  rig.startSignedIn({"s-1"});
  // Written before anything listens, and with one permission against the service's two, so the
  // cached and the fetched delivery can be told apart.
  rig.writeCache("s-1", "access", accessJson("s-1", {"orders.read"}).dump());

  AccessLog log;
  log.follow(*rig.container);
  ASSERT_TRUE(spinUntil([&] { return log.values.size() == 2; }));
  EXPECT_EQ(log.values[0], (std::vector<QString>{q("orders.read")}));
  EXPECT_EQ(log.values[1], (std::vector<QString>{q("orders.read"), q("pos.sell")}));
  EXPECT_FALSE(log.error);
  EXPECT_EQ(rig.service.requests().back().header("x-tenant-id"), "s-1");
  // The entry held one permission at the start; two now means that the fetched answer replaced it.
  EXPECT_EQ(Json::parse(rig.cache("s-1", "access")->toStdString())["permissions"].size(), 2u);
}

TEST(AccessProviderTest, AnOfflineRestartKeepsTheCachedRightsBesideTheError) {
  SessionRig rig;
  // Both the token refresh and the access request lose their connection, so only what is stored on
  // the device can supply the rights.
  rig.service.on("POST", test::kRefreshPath, FakeAnswer::dropped());
  rig.service.on("GET", kAccessPath, FakeAnswer::dropped());
  rig.storeSession();
  rig.cacheSession("u-1", {"s-1"});
  rig.writeCache("s-1", "access", accessJson("s-1", {"pos.sell"}).dump());
  rig.startSettled();
  // The rest of the test means something only if the session came up from its cache, offline.
  ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1, offline)");

  AccessLog log;
  log.follow(*rig.container);
  ASSERT_TRUE(spinUntil([&] { return log.error != nullptr; }, std::chrono::seconds(10)));
  EXPECT_EQ(log.values, (std::vector<std::optional<std::vector<QString>>>{std::vector<QString>{q("pos.sell")}}));
  // The problem every screen knows how to show, not the HTTP client's failure.
  const auto& now = rig.container->read(accessProvider);
  ASSERT_NE(now.errorAs<ApiProblem>(), nullptr);
  EXPECT_EQ(now.errorAs<ApiProblem>()->kind(), ApiProblemKind::network);
  // valueOrPrevious gives a pointer to an optional, hence the two steps below: one through the
  // pointer and one through the optional.
  ASSERT_NE(now.valueOrPrevious(), nullptr);
  EXPECT_TRUE((*now.valueOrPrevious())->can(q("pos.sell")));
}

TEST(AccessProviderTest, SwitchingShopsFetchesTheNewShopsAccessWithItsTenant) {
  SessionRig rig;
  // The permission is built from the tenant header, so "s-2.perm" can only come from a request
  // sent for s-2; a request without the header would give "none.perm".
  rig.service.on("GET", kAccessPath, [](const test::FakeRequest& r) {
    const std::string shop = r.header("x-tenant-id").value_or("none");
    return FakeAnswer::json(accessJson(shop, {shop + ".perm"}));
  });
  rig.startSignedIn({"s-1", "s-2"});
  AccessLog log;
  log.follow(*rig.container);
  ASSERT_TRUE(spinUntil([&] { return log.values.size() == 1; }));
  // The first shop's entry has to exist before the switch, or its absence afterwards would prove
  // nothing.
  ASSERT_TRUE(rig.cache("s-1", "access"));

  run(rig.controller().selectShop(q("s-2")));
  ASSERT_TRUE(spinUntil([&] { return log.values.size() == 2; }));
  EXPECT_EQ(log.values[1], (std::vector<QString>{q("s-2.perm")}));
  EXPECT_FALSE(rig.cache("s-1", "access"));
  EXPECT_TRUE(rig.cache("s-2", "access"));
}

TEST(CurrencyProviderTest, IsBdtUntilTheRecordArrivesAndKeepsTheLastOneAfterAFailedReload) {
  SessionRig rig;
  // The answers are used in order: the first load gets the USD record and the reload after
  // invalidate gets the 500.
  rig.service.onSequence(
      "GET", kStorePath,
      {FakeAnswer::json(test::storeRecordJson({{"currency", "USD"}, {"name", "Shop"}, {"settings", {{"x", 1}}}})),
       FakeAnswer::json({{"message", "down"}}, 500)});
  rig.startSignedIn({"s-1"});
  ProviderContainer& c = *rig.container;
  std::vector<QString> seen;
  auto sub = c.listen(
      currencyProvider, [&](const QString& v) { seen.push_back(v); }, true);
  // back() needs a non-empty list, so this wait relies on the listener having been handed the
  // starting value already.
  ASSERT_TRUE(spinUntil([&] { return seen.back() == q("USD"); }));
  EXPECT_EQ(seen.front(), q("BDT"));
  EXPECT_EQ(rig.service.requests().back().header("x-tenant-id"), "s-1");

  c.invalidate(storeProvider);
  ASSERT_TRUE(spinUntil([&] { return c.read(storeProvider).hasError(); }));
  EXPECT_EQ(c.read(currencyProvider), q("USD"));
  EXPECT_NE(c.read(storeProvider).errorAs<ApiProblem>(), nullptr);
}

// The kept currency belongs to the shop it came from: a switch never carries it over, also not
// when the new shop's record cannot be fetched.
TEST(CurrencyProviderTest, AfterAShopSwitchIsTheNewShopsOwnOrBdt) {
  // Before the rig: its service may still answer, and read this, while the rig shuts down.
  std::atomic<bool> storeDown = false;
  SessionRig rig;
  rig.service.on("GET", kStorePath, [&storeDown](const test::FakeRequest& r) {
    // The second shop fails from the start, the first one only once the flag is set.
    if (storeDown.load() || r.header("x-tenant-id") == "s-2") return FakeAnswer::json({{"message", "down"}}, 500);
    return FakeAnswer::json(test::storeRecordJson({{"currency", "USD"}}));
  });
  rig.startSignedIn({"s-1", "s-2"});
  ProviderContainer& c = *rig.container;
  // The callback is empty because the test reads the provider directly; the subscription keeps it
  // listened to across both switches.
  auto sub = c.listen(
      currencyProvider, [](const QString&) {}, true);
  ASSERT_TRUE(spinUntil([&] { return c.read(currencyProvider) == q("USD"); }));

  run(rig.controller().selectShop(q("s-2")));
  // Waiting for the error makes sure that the BDT below is the answer to a failed fetch and not to
  // one still under way.
  ASSERT_TRUE(spinUntil([&] { return c.read(storeProvider).hasError(); }));
  EXPECT_EQ(c.read(currencyProvider), q("BDT"));

  // Back at the first shop, whose record was seen: its currency even while the fetch fails.
  storeDown = true;
  // The flag is already set here, so a USD seen from now on cannot come from a new record. It is
  // checked right after the switch and again once the fetch has failed.
  run(rig.controller().selectShop(q("s-1")));
  EXPECT_EQ(c.read(currencyProvider), q("USD"));
  ASSERT_TRUE(spinUntil([&] { return c.read(storeProvider).hasError(); }));
  EXPECT_EQ(c.read(currencyProvider), q("USD"));
}

}  // namespace
}  // namespace ivrelt
