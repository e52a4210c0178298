// The core providers in one root container over the fake service on 127.0.0.1.
#include "core/providers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/models/account.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/common.h"
#include "core/observability/error_reporter_provider.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::q;
using test::run;
using test::SessionRig;

// The tenant header of the last request to `path`.
std::optional<std::string> tenantOfLast(SessionRig& rig, const std::string& path) {
  // Walks backwards so that the newest matching request wins. An empty result can mean that the
  // request carried no tenant header or that there was no such request; the latter also records a
  // failure, so a test that expects no header cannot pass by accident.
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
  // Read once, before sign-in, and used for every request below. The header can therefore change
  // only if the client looks up the active shop for each request, not when it is built.
  const auto http = c.read(httpClientProvider);
  const auto send = [&] {
    run(api::AppClient(http).appMeProfile());
    return tenantOfLast(rig, test::kProfilePath);
  };

  // Signed in without a shop: the access token is sent already, but there is no tenant to name.
  run(rig.controller().signIn(test::sessionFor("u-1", {})));
  EXPECT_EQ(send(), std::nullopt);
  EXPECT_EQ(rig.service.requests().back().header("authorization"), "Bearer access-1");

  rig.service.on("GET", test::kShopsPath, FakeAnswer::json(test::shopsJson({"s-1", "s-2"})));
  // With no shop active before, the first of the reloaded list becomes the active one.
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
  // The counters go up on changes after this point, not for the value present when listening
  // starts: going from no shop to s-1 at sign-in gives exactly 1.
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
  // Shows that the reload really changed the session state, from one shop to two. Without this, an
  // unchanged build count would prove nothing.
  EXPECT_EQ(rig.state().signedIn()->shops.size(), 2u);
  EXPECT_EQ(apiBuilds, 1);
  EXPECT_EQ(c.read(apiProvider), api);

  run(rig.controller().signOut());
  EXPECT_EQ(c.read(activeShopIdProvider), std::nullopt);
  // Signing out takes the active shop from s-1 to none, which is the second change of id.
  EXPECT_EQ(apiBuilds, 2);
  EXPECT_EQ(posBuilds, 2);
  EXPECT_NE(c.read(apiProvider), api);
  // What does not depend on the shop outlives both changes. A new HTTP client or coordinator here
  // would mean that one of them had started to watch the active shop.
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
  // Held by the test itself, because it is called again after the container has gone.
  const auto coordinator = rig.container->read(refreshCoordinatorProvider);
  int lost = 0;
  coordinator->onSessionLost([&] { ++lost; });

  EXPECT_FALSE(run(coordinator->refresh()));  // no stored session: lost
  test::drainEvents();
  EXPECT_EQ(lost, 1);

  // The subscription is closed before its container is destroyed, the same order as in the rig's
  // destructor.
  rig.sub.close();
  rig.container.reset();
  // The refresh fails just as before, but the listener is no longer told, so the count stays at 1.
  EXPECT_FALSE(run(coordinator->refresh()));
  test::drainEvents();
  EXPECT_EQ(lost, 1);
}

// A repeat after a 401 (the authorisation step) and a retried read (the retry step) go through
// the steps before them again, which keep the headers they set the first time.
TEST(CoreProviders, ARepeatedRequestKeepsItsIdsAndTenant) {
  SessionRig rig;
  rig.service.on("POST", test::kRefreshPath, FakeAnswer::json(test::tokensJson()));
  // The first answer forces a token refresh and a repeat. The service then sees the password
  // change, the refresh and the password change again, as requests 0, 1 and 2.
  rig.service.onSequence("POST", "/api/v1/app/me/password",
                         {FakeAnswer::json({{"message", "expired"}}, 401), FakeAnswer::json({{"message", "ok"}})});
  rig.service.onSequence("GET", test::kProfilePath,
                         {FakeAnswer::json({{"message", "busy"}}, 503), FakeAnswer::json(test::userJson("u-1"))});
  rig.startSignedIn({"s-1"});
  api::AppClient client(rig.container->read(httpClientProvider));

  api::ChangePasswordDto body;
  body.currentPassword = q("old-secret");
  body.newPassword = q("new-secret");
  run(client.appMeChangePassword(body));
  run(client.appMeProfile());

  for (const char* path : {"/api/v1/app/me/password", test::kProfilePath}) {
    SCOPED_TRACE(path);
    std::vector<test::FakeRequest> sent;
    for (const auto& r : rig.service.requests()) {
      if (r.path == path) sent.push_back(r);
    }
    // Has to stop the test when it fails, since both entries are indexed below.
    ASSERT_EQ(sent.size(), 2u);
    for (const char* header : {"x-request-id", "x-tenant-id", "idempotency-key"}) {
      // Two missing headers also compare equal, so the presence of the idempotency key on the
      // password change is checked separately after the loop.
      EXPECT_EQ(sent[0].header(header), sent[1].header(header)) << header;
    }
    EXPECT_EQ(sent[1].header("x-tenant-id"), "s-1");
  }
  EXPECT_TRUE(rig.service.requests().front().header("idempotency-key"));
  EXPECT_EQ(rig.service.requests().front().header("authorization"), "Bearer access-1");
  // Request 2 is the repeat after the refresh. The ids stay the same, but the authorisation header
  // must change to the new token, or the repeat would be refused again.
  EXPECT_EQ(rig.service.requests().at(2).header("authorization"), "Bearer access-2");
}

// Qt takes a plain function pointer as message handler, so the lines cannot go into a captured
// local and are kept here. The test clears them for each flavour.
std::vector<QString> gLines;
void keepLine(QtMsgType, const QMessageLogContext&, const QString& line) { gLines.push_back(line); }

TEST(CoreProviders, OnlyFlavoursOtherThanProdWriteTheDevelopmentLog) {
  for (const Flavor flavor : {Flavor::prod, Flavor::staging, Flavor::dev}) {
    SCOPED_TRACE(flavorName(flavor).toStdString());
    SessionRig rig(flavor);
    rig.service.on("GET", test::kProfilePath, FakeAnswer::json(test::userJson("u-1")));
    rig.startSignedIn({"s-1"});
    // Drops what start-up and sign-in logged, leaving only the two requests below to count.
    gLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLine);
    run(api::AppClient(rig.container->read(httpClientProvider)).appMeProfile());
    run(api::AppClient(rig.container->read(bareHttpClientProvider)).appMeProfile());
    // Put back before the checks, so that later messages do not end up in gLines.
    qInstallMessageHandler(previous);
    const auto logged = std::count_if(gLines.begin(), gLines.end(),
                                      [](const QString& l) { return l.startsWith(q("[api] GET /api/v1/app/me")); });
    // One line from each of the two clients, the ordinary and the bare one.
    EXPECT_EQ(logged, flavor == Flavor::prod ? 0 : 2);
  }
}

TEST(CoreProviders, TheInstalledReporterSendsCriticalMessagesOnTheBareClientOutsideDev) {
  constexpr char kReports[] = "/api/v1/app/diagnostics/errors";
  for (const Flavor flavor : {Flavor::dev, Flavor::staging}) {
    SCOPED_TRACE(flavorName(flavor).toStdString());
    SessionRig rig(flavor);
    rig.service.on("POST", kReports, FakeAnswer::empty(201));
    rig.startSignedIn({"s-1"});
    const auto reporter = installErrorReporter(*rig.container);
    EXPECT_TRUE(reporter->installed());
    EXPECT_EQ(reporter, rig.container->read(errorReporterProvider));

    // Goes through Qt's own logging, not through a call on the reporter, so it also shows that the
    // installed handler is in the path.
    qCritical("printer queue vanished");
    if (flavor == Flavor::dev) {
      // Gives a report that was wrongly queued the chance to go out before the count is checked.
      test::drainEvents();
      EXPECT_EQ(rig.requestsTo(kReports), 0u);
      continue;
    }
    // The report is sent asynchronously. The test must stop if it never arrives, because the last
    // request is then taken to be the report.
    ASSERT_TRUE(test::spinUntil([&] { return rig.requestsTo(kReports) == 1; }));
    const auto sent = rig.service.requests().back();
    // u-1 is signed in at s-1, so the ordinary client would have added both headers; their absence
    // shows that the bare client was used.
    EXPECT_FALSE(sent.header("authorization"));
    EXPECT_FALSE(sent.header("x-tenant-id"));
    EXPECT_NE(sent.body.find("printer queue vanished"), std::string::npos);
  }
}

TEST(CoreProviders, TheTokenStoreNeedsARegisteredSecureStorage) {
  platform::PlatformServices empty;
  // Building the container succeeds even with an empty registry; the error comes only when the
  // token store is read.
  ProviderContainer c{override(platformServicesProvider, &empty)};
  EXPECT_THROW(c.read(tokenStoreProvider), StateError);
}

}  // namespace
}  // namespace ivrelt
