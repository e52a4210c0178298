// The app's router over a real root container: the fake service on 127.0.0.1 answers the
// configuration, the session and the access.
#include "app/router/router_provider.h"

#include <gtest/gtest.h>

#include "app/gate/app_gate.h"
#include "app/settings/device_settings.h"
#include "core/observability/error_reporter_provider.h"
#include "core/session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::q;
using test::run;
using test::SessionRig;
using test::spinUntil;

// With null the maintenance key is left out altogether, which the tests use as the open state; a
// text there closes the gate.
Json routerProviderConfigJson(const char* maintenance = nullptr) {
  const Json platforms = {{"android", "1.0.0"}, {"ios", "1.0.0"}, {"windows", "1.0.0"}, {"linux", "1.0.0"}};
  Json j = {{"minSupported", platforms},
            {"latest", platforms},
            {"pushEnabled", false},
            {"downloads", Json::object()},
            {"serverTime", "2026-12-15T06:00:00.000Z"}};
  if (maintenance) j["maintenance"] = maintenance;
  return j;
}

std::string describeGate(const AppGate& gate) {
  if (std::holds_alternative<GateOpen>(gate)) return "open";
  return std::holds_alternative<GateMaintenance>(gate) ? "maintenance" : "updateRequired";
}

class RouterProviderTest : public ::testing::Test {
 protected:
  // The answers are registered before rig_.start(), so that they are in place for whatever the
  // running container asks. The access names the same shop id, "s-1", that the tests sign in with,
  // and posOnly false leaves the back-office pages open.
  Router& start() {
    rig_.service.on("GET", "/api/v1/app/config", FakeAnswer::json(routerProviderConfigJson()));
    rig_.service.on("GET", "/api/v1/app/me/access",
                    FakeAnswer::json(Json{{"tenantId", "s-1"},
                                          {"role", "CASHIER"},
                                          {"posOnly", false},
                                          {"permissions", {"pos.sell", "store.read"}}}));
    ProviderContainer& c = rig_.start();
    Router& r = *c.read(routerProvider);
    r.start();
    return r;
  }
  // Moves that follow a provider or an answer of the service come later through the event loop, so
  // they are waited for; a go() in these tests is checked at once.
  bool at(Router& r, const char* location) {
    return spinUntil([&] { return r.location() == QLatin1String(location); });
  }
  // The new answer has to be in place before the invalidation, or the next fetch could still get
  // the old one.
  void setConfig(const char* maintenance) {
    rig_.service.on("GET", "/api/v1/app/config", FakeAnswer::json(routerProviderConfigJson(maintenance)));
    rig_.container->invalidate(appConfigProvider);
  }

  SessionRig rig_;
};

TEST_F(RouterProviderTest, FollowsTheSessionFromSplashToSignInToStartAndBack) {
  Router& r = start();
  // Checked without waiting: the session is not settled yet, so the router is still at its first
  // stop.
  EXPECT_EQ(r.location(), QStringLiteral("/splash"));
  ASSERT_TRUE(at(r, "/sign-in")) << r.location().toStdString();

  run(rig_.controller().signIn(test::sessionFor("u-1", {"s-1"})));
  ASSERT_TRUE(at(r, "/start")) << r.location().toStdString();
  // The error reporter has been told of the route on which the router settled.
  EXPECT_EQ(rig_.container->read(errorReporterProvider)->lastRoute(), QStringLiteral("/start"));
  r.go(QStringLiteral("/orders/o-1"));
  EXPECT_EQ(r.location(), QStringLiteral("/orders/o-1"));

  // The lock turned on while a back-office page is shown.
  run(rig_.container->notifier(deviceSettingsProvider).setPosLock(true));
  // Nobody navigates here: the setting alone makes the router judge "/orders/o-1" again and move
  // to "/start".
  ASSERT_TRUE(at(r, "/start"));
  r.go(QStringLiteral("/home"));
  EXPECT_EQ(r.location(), QStringLiteral("/start"));
  r.go(QStringLiteral("/pos/sell"));
  EXPECT_EQ(r.location(), QStringLiteral("/pos/sell"));

  run(rig_.controller().signOut());
  ASSERT_TRUE(at(r, "/sign-in")) << r.location().toStdString();
}

TEST_F(RouterProviderTest, MaintenanceTakesEveryPageToTheGateUntilARetryReopensIt) {
  Router& r = start();
  ASSERT_TRUE(at(r, "/sign-in"));
  run(rig_.controller().signIn(test::sessionFor("u-1", {"s-1"})));
  ASSERT_TRUE(at(r, "/start"));
  r.go(QStringLiteral("/pos/sell"));

  setConfig("Stocktaking");
  ASSERT_TRUE(at(r, "/gate"));
  // With the gate closed a new navigation is sent back too, not just the page that was open.
  r.go(QStringLiteral("/pos/sell"));
  EXPECT_EQ(r.location(), QStringLiteral("/gate"));

  setConfig(nullptr);
  // An open gate sends "/gate" to "/splash", and a ready session goes on from there to "/start";
  // the earlier "/pos/sell" is not restored.
  ASSERT_TRUE(at(r, "/start")) << r.location().toStdString() << " "
                               << describeGate(rig_.container->read(appGateProvider)) << " "
                               << rig_.service.requestCount();
}

}  // namespace
}  // namespace ivrelt
