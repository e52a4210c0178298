// The core providers in one root container over the fake service on 127.0.0.1.
#include "core/providers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::q;
using test::run;
using test::SessionRig;

// The tenant header of the last request to `path`.
std::optional<std::string> tenantOfLast(SessionRig& rig, const std::string& path) {
  const auto requests = rig.service.requests();
  for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
    if (it->path == path) return it->header("x-tenant-id");
  }
  ADD_FAILURE() << "no request to " << path;
  return std::nullopt;
}

TEST(CoreProviders, TheTenantHeaderFollowsTheActiveShopWithoutANewClient) {
  SessionRig rig;
  rig.service.on("GET", test::kProfilePath, FakeAnswer::json(test::userJson("u-1")));
  rig.startSettled();
  ProviderContainer& c = *rig.container;
  const auto http = c.read(httpClientProvider);
  const auto send = [&] {
    run(api::AppClient(http).appMeProfile());
    return tenantOfLast(rig, test::kProfilePath);
  };

  run(rig.controller().signIn(test::sessionFor("u-1", {})));
  EXPECT_EQ(send(), std::nullopt);
  EXPECT_EQ(rig.service.requests().back().header("authorization"), "Bearer access-1");

  rig.service.on("GET", test::kShopsPath, FakeAnswer::json(test::shopsJson({"s-1", "s-2"})));
  run(rig.controller().reloadShops());
  EXPECT_EQ(send(), "s-1");

  run(rig.controller().selectShop(q("s-2")));
  EXPECT_EQ(send(), "s-2");
  EXPECT_EQ(c.read(httpClientProvider), http);
}

TEST(CoreProviders, OnlyANewShopIdRebuildsTheEndpointClients) {
  SessionRig rig;
  rig.service.on("GET", test::kProfilePath, FakeAnswer::json(test::userJson("u-1")));
  rig.service.on("GET", test::kShopsPath, FakeAnswer::json(test::shopsJson({"s-1", "s-2"})));
  rig.startSettled();
  ProviderContainer& c = *rig.container;
  int apiBuilds = 0;
  int posBuilds = 0;
  auto apiSub = c.listen(apiProvider, [&](const auto&) { ++apiBuilds; });
  auto posSub = c.listen(posApiProvider, [&](const auto&) { ++posBuilds; });
  const auto http = c.read(httpClientProvider);
  const auto bare = c.read(bareHttpClientProvider);
  const auto coordinator = c.read(refreshCoordinatorProvider);

  run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
  EXPECT_EQ(apiBuilds, 1);
  EXPECT_EQ(posBuilds, 1);

  // A new state with the same shop (fresh user and shops).
  const auto api = c.read(apiProvider);
  run(rig.controller().reloadShops());
  EXPECT_EQ(rig.state().signedIn()->shops.size(), 2u);
  EXPECT_EQ(apiBuilds, 1);
  EXPECT_EQ(c.read(apiProvider), api);

  run(rig.controller().signOut());
  EXPECT_EQ(c.read(activeShopIdProvider), std::nullopt);
  EXPECT_EQ(apiBuilds, 2);
  EXPECT_EQ(posBuilds, 2);
  EXPECT_NE(c.read(apiProvider), api);
  EXPECT_EQ(c.read(httpClientProvider), http);
  EXPECT_EQ(c.read(bareHttpClientProvider), bare);
  EXPECT_EQ(c.read(refreshCoordinatorProvider), coordinator);
  EXPECT_EQ(c.read(apiProvider)->httpClient(), http);
  EXPECT_EQ(c.read(posApiProvider)->httpClient(), http);
  EXPECT_EQ(c.read(bareApiProvider)->httpClient(), bare);
}

TEST(CoreProviders, TheEndOfTheContainerEndsTheSessionLostEvents) {
  SessionRig rig;
  rig.startSettled();
  const auto coordinator = rig.container->read(refreshCoordinatorProvider);
  int lost = 0;
  coordinator->onSessionLost([&] { ++lost; });

  EXPECT_FALSE(run(coordinator->refresh()));  // no stored session: lost
  test::drainEvents();
  EXPECT_EQ(lost, 1);

  rig.sub.close();
  rig.container.reset();
  EXPECT_FALSE(run(coordinator->refresh()));
  test::drainEvents();
  EXPECT_EQ(lost, 1);
}

TEST(CoreProviders, TheTokenStoreNeedsARegisteredSecureStorage) {
  platform::PlatformServices empty;
  ProviderContainer c{override(platformServicesProvider, &empty)};
  EXPECT_THROW(c.read(tokenStoreProvider), StateError);
}

}  // namespace
}  // namespace ivrelt
