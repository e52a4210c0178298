/*
 * Asks the service for products on a repeating timer and takes any reply that comes without an
 * exception as a sign to go online, whereupon markOnline stops the timer.
 */
#include "features/till/model/reachability_probe.h"

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/till/model/till_controller.h"

namespace ivrelt {

ReachabilityProbe::ReachabilityProbe(TillController& till, std::shared_ptr<Scheduler> scheduler)
    : till_(till), timer_(std::move(scheduler)) {}

void ReachabilityProbe::start() {
  timer_.start(kProbeEvery, [this] { runDetached(once()); });
}

QCoro::Task<> ReachabilityProbe::once() {
  // The till owns this probe: keeping it keeps both.
  auto self = till_.keep();
  const std::optional<QString> registerId = till_.state().registerId;
  // Without a register this tick does nothing; the timer keeps running.
  if (!registerId) co_return;
  std::shared_ptr<api::AppPosClient> client = till_.ref().read(posApiProvider);
  bool reached = false;
  try {
    co_await client->appPosProducts(*registerId, 1);
    reached = true;
  } catch (...) {
  }
  // The till may have been disposed during the await.
  if (reached && till_.mounted()) till_.markOnline();
}

}  // namespace ivrelt
