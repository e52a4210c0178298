/*
 * Checks how the app configuration from the service becomes one of three gate states: open,
 * maintenance or update required. The first tests hand evaluateGate a built configuration, a
 * running version and a platform name, with no network. The fixture's tests go the whole road: a
 * fake HTTP service answers the config request, appConfigProvider holds the outcome and
 * appGateProvider derives the gate from it. There the answer has to be scripted before the first
 * provider read, because that read builds the container and sets off the request.
 */
#include "app/gate/app_gate.h"

#include <gtest/gtest.h>

#include "core/api/generated/models/config.h"
#include "core/providers.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// The mobile entries stand far above the versions these tests run as, so a gate that read the
// wrong platform's minimum would demand an update and fail the case.
api::AppPlatformVersionsDto versions(const char* windows, const char* linux_) {
  api::AppPlatformVersionsDto v;
  v.android = QStringLiteral("9.9.9");
  v.ios = QStringLiteral("9.9.9");
  v.windows = QString::fromLatin1(windows);
  v.linux = QString::fromLatin1(linux_);
  return v;
}

// Leaving `maintenance` out gives nullopt, while QString() gives a message that is present but
// empty; the table below tells the two apart.
api::AppConfigDto config(const char* minimum, const char* latest, std::optional<QString> maintenance = {}) {
  api::AppConfigDto c;
  c.minSupported = versions(minimum, minimum);
  c.latest = versions(latest, latest);
  c.maintenance = std::move(maintenance);
  return c;
}

// Turns the gate into text so that a failed case prints something readable. The latest version and
// the maintenance message are part of the text, so comparing descriptions compares them too.
std::string describe(const AppGate& gate) {
  if (const auto* open = std::get_if<GateOpen>(&gate))
    return open->latest ? "open(latest " + open->latest->toStdString() + ")" : "open";
  if (const auto* m = std::get_if<GateMaintenance>(&gate)) return "maintenance(" + m->message.toStdString() + ")";
  return "updateRequired";
}

// Minimum and latest are set against the running version number by number: 1.10.0 passes a minimum
// of 1.9.0, although as text it would sort below it. What follows "+" or "-" does not count, so
// 1.1.5+10 meets a minimum of 1.1.5+11. Maintenance wins over a required update, but only when its
// message still has text after trimming.
TEST(EvaluateGate, DecidesInOrderFromTheRunningVersion) {
  struct Case {
    const char* name;
    std::optional<api::AppConfigDto> config;
    const char* version;
    AppGate expected;
  };
  const std::vector<Case> cases = {
      {"no configuration", std::nullopt, "1.1.5", GateOpen{}},
      {"minimum above running", config("1.2.0", "1.2.0"), "1.1.5", GateUpdateRequired{}},
      {"minimum and latest equal to running", config("1.1.5", "1.1.5"), "1.1.5", GateOpen{}},
      {"latest above running", config("1.0.0", "1.3.0"), "1.1.5", GateOpen{QStringLiteral("1.3.0")}},
      {"latest below running", config("1.0.0", "1.0.9"), "1.1.5", GateOpen{}},
      {"build number only differs", config("1.1.5+11", "1.1.5-rc1"), "1.1.5+10", GateOpen{}},
      {"numbers compare by value", config("1.9.0", "1.10.0"), "1.10.0", GateOpen{}},
      {"maintenance before update", config("2.0.0", "2.0.0", QStringLiteral("  Back at noon \n")), "1.1.5",
       GateMaintenance{QStringLiteral("Back at noon")}},
      {"blank maintenance", config("1.0.0", "1.0.0", QStringLiteral(" \t\n")), "1.1.5", GateOpen{}},
      {"empty maintenance then update", config("1.2.0", "1.2.0", QString()), "1.1.5", GateUpdateRequired{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(evaluateGate(c.config, QString::fromLatin1(c.version), QStringLiteral("linux"))),
              describe(c.expected))
        << c.name;
  }
}

// Each platform gets one telling entry: Windows a minimum of 2.0.0, Linux a latest of 1.4.0.
// Running 1.1.5, only Windows must update and only Linux hears of a newer version.
TEST(EvaluateGate, ReadsOnlyTheEntriesOfItsPlatform) {
  api::AppConfigDto c = config("1.0.0", "1.0.0");
  c.minSupported.windows = QStringLiteral("2.0.0");
  c.latest.linux = QStringLiteral("1.4.0");
  EXPECT_EQ(evaluateGate(c, QStringLiteral("1.1.5"), QStringLiteral("linux")),
            AppGate(GateOpen{QStringLiteral("1.4.0")}));
  EXPECT_EQ(evaluateGate(c, QStringLiteral("1.1.5"), QStringLiteral("windows")), AppGate(GateUpdateRequired{}));
}

// Minimum and latest share one version. A null `maintenance` leaves the key out instead of sending
// a JSON null.
Json configJson(const char* minimum, const char* maintenance = nullptr) {
  auto platforms = [](const char* v) { return Json{{"android", v}, {"ios", v}, {"windows", v}, {"linux", v}}; };
  Json j = {{"minSupported", platforms(minimum)},
            {"latest", platforms(minimum)},
            {"pushEnabled", false},
            {"downloads", Json::object()},
            {"serverTime", "2026-12-15T06:00:00.000Z"}};
  if (maintenance) j["maintenance"] = maintenance;
  return j;
}

class GateProviderTest : public ::testing::Test {
 protected:
  // Built on first use, so a test can script the service beforehand. After container_.reset() the
  // next call makes a new container that remembers no earlier configuration.
  ProviderContainer& container() {
    if (!container_) {
      AppEnv env;
      env.apiBaseUrl = service_.baseUrl();
      env.version = QStringLiteral("1.1.5");
      env.userAgent = QStringLiteral("IvreltPOS/1.1.5 (test; test)");
      env.platform = QStringLiteral("linux");
      container_ = std::make_unique<ProviderContainer>(std::vector<Override>{override(appEnvProvider, env)});
    }
    return *container_;
  }
  // Settled means arrived or failed. The read goes through container(), so polling this also
  // builds the container when there is none.
  bool configSettled() { return !container().read(appConfigProvider).isLoading(); }

  // Declared before the container, so it is destroyed after it and outlives the providers that
  // send requests to it.
  test::FakeService service_;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(GateProviderTest, OpenUntilTheConfigurationArrivesThenFollowsIt) {
  // The delay keeps the answer away long enough for the next read to see the gate while the
  // configuration is still loading.
  service_.on("GET", "/api/v1/app/config",
              FakeAnswer::json(configJson("1.0.0", "Stocktaking")).withDelay(std::chrono::milliseconds(50)));
  EXPECT_EQ(container().read(appGateProvider), AppGate(GateOpen{}));
  ASSERT_TRUE(spinUntil([&] { return configSettled(); }));
  EXPECT_EQ(container().read(appGateProvider), AppGate(GateMaintenance{QStringLiteral("Stocktaking")}));
  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].header("authorization"));
}

TEST_F(GateProviderTest, AFailedOrUnreadableConfigurationLeavesTheGateOpen) {
  const std::vector<FakeAnswer> answers = {
      FakeAnswer::json(Json{{"message", "down"}}, 503),
      FakeAnswer::json([] {
        // The body says both "Closed" and a minimum of 9.0.0, so if it were accepted without
        // serverTime the gate would shut and the test would notice.
        Json j = configJson("9.0.0", "Closed");
        j.erase("serverTime");
        return j;
      }()),
      FakeAnswer::dropped(),
  };
  for (const auto& answer : answers) {
    service_.on("GET", "/api/v1/app/config", answer);
    // Without a new container the outcome of the previous answer would still be held, and this
    // answer would never be asked for.
    container_.reset();
    ASSERT_TRUE(spinUntil([&] { return configSettled(); }));
    EXPECT_FALSE(container().read(appConfigProvider).value().has_value());
    EXPECT_EQ(container().read(appGateProvider), AppGate(GateOpen{}));
  }
}

TEST_F(GateProviderTest, ARetryKeepsTheLastConfigurationUntilTheNewOneArrives) {
  service_.onSequence("GET", "/api/v1/app/config",
                      {FakeAnswer::json(configJson("2.0.0")),
                       FakeAnswer::json(configJson("1.0.0")).withDelay(std::chrono::milliseconds(50))});
  ASSERT_TRUE(spinUntil([&] { return configSettled(); }));
  EXPECT_EQ(container().read(appGateProvider), AppGate(GateUpdateRequired{}));

  // Unlike the first load, a reload does not fall back to open: the 2.0.0 minimum holds until the
  // delayed second answer lowers it to 1.0.0.
  container().invalidate(appConfigProvider);
  EXPECT_EQ(container().read(appGateProvider), AppGate(GateUpdateRequired{}));
  ASSERT_TRUE(spinUntil([&] { return configSettled(); }));
  EXPECT_EQ(container().read(appGateProvider), AppGate(GateOpen{}));
  EXPECT_EQ(service_.requestCount(), 2u);
}

}  // namespace
}  // namespace ivrelt
