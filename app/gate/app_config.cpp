#include <memory>

#include "app/gate/app_gate.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/config.h"
#include "core/async/settled.h"
#include "core/clock_skew.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// The skew is taken here, as the answer arrives: read later, the device clock would have moved
// on and every sale would carry the moment of this fetch.
QCoro::Task<std::optional<api::AppConfigDto>> fetchConfig(std::shared_ptr<api::AppClient> client, auth::Clock clock,
                                                          std::shared_ptr<ServerClock> serverClock) {
  std::optional<api::AppConfigDto> config;
  // Not before the first page is drawn: start-up never waits on the service.
  co_await whenSettled();
  const Instant sent = clock();
  try {
    config = co_await client->appConfigCurrent();
  } catch (...) {
    // Start-up never waits on the service: an unreachable or confused one leaves the gate open.
  }
  const Instant received = clock();
  if (config && config->serverTime.toQDateTime().isValid())
    serverClock->skew = skewOf(config->serverTime, sent, received);
  co_return config;
}

}  // namespace

const FutureProvider<std::optional<api::AppConfigDto>> appConfigProvider{
    "appConfigProvider", [](Ref& ref) -> QCoro::Task<std::optional<api::AppConfigDto>> {
      return fetchConfig(ref.watch(bareApiProvider), ref.read(clockProvider), ref.read(serverClockProvider));
    }};

const Provider<AppGate> appGateProvider{"appGateProvider", [](Ref& ref) {
                                          const AppEnv& env = ref.watch(appEnvProvider);
                                          return evaluateGate(currentConfig(ref.watch(appConfigProvider)), env.version,
                                                              env.platform);
                                        }};

}  // namespace ivrelt
