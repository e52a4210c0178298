#include <memory>

#include "app/gate/app_gate.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/config.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<std::optional<api::AppConfigDto>> fetchConfig(std::shared_ptr<api::AppClient> client) {
  try {
    auto config = co_await client->appConfigCurrent();
    co_return config;
  } catch (...) {
    // Start-up never waits on the service: an unreachable or confused one leaves the gate open.
    co_return std::nullopt;
  }
}

}  // namespace

const FutureProvider<std::optional<api::AppConfigDto>> appConfigProvider{
    "appConfigProvider",
    [](Ref& ref) -> QCoro::Task<std::optional<api::AppConfigDto>> { return fetchConfig(ref.watch(bareApiProvider)); }};

const Provider<AppGate> appGateProvider{"appGateProvider", [](Ref& ref) {
                                          const AppEnv& env = ref.watch(appEnvProvider);
                                          return evaluateGate(currentConfig(ref.watch(appConfigProvider)), env.version,
                                                              env.platform);
                                        }};

}  // namespace ivrelt
