/*
 * Loads the list of payment gateways and gives it to coroutines that need it settled. It also
 * builds the keyed refund write and holds the one set of TransactionsHooks that
 * setTransactionsHooks() replaces. A call that fails with an ApiProblem yields an empty list, so
 * callers must cope with entries that are not found.
 */
#include "features/transactions/model/gateway_catalogue.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/transactions/model/refund_form.h"
#include "features/transactions/public/gateway_refund.h"

namespace ivrelt {

namespace {

using Catalogue = std::vector<api::GatewayCatalogueEntryDto>;

QCoro::Task<Catalogue> loadCatalogue(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  try {
    Catalogue list = co_await apiCall(client->appPaymentsCatalogue());
    co_return list;
  } catch (const ApiProblem&) {
    // Only the names and the refund notes depend on it: the screens go on without.
    co_return Catalogue();
  }
}

// The static is built at the first call, so it is ready whatever the order of other static
// objects.
TransactionsHooks& hooksValue() {
  static TransactionsHooks value;
  return value;
}

}  // namespace

const FutureProvider<Catalogue> gatewayCatalogueProvider{"gatewayCatalogueProvider", loadCatalogue,
                                                         Lifetime::autoDispose};

// The pointer returned points into `catalogue` and is valid only while that vector stays
// unchanged.
const api::GatewayCatalogueEntryDto* catalogueEntry(const Catalogue& catalogue, const QString& providerCode) {
  for (const api::GatewayCatalogueEntryDto& entry : catalogue)
    if (!entry.provider.isUnknown() && entry.provider.toString() == providerCode) return &entry;
  return nullptr;
}

QCoro::Task<Catalogue> awaitGatewayCatalogue(ProviderContainer& container) {
  auto promise = std::make_shared<QPromise<void>>();
  auto settled = std::make_shared<bool>(false);
  promise->start();
  const Subscription watching = container.listen(
      gatewayCatalogueProvider,
      [promise, settled](const AsyncValue<Catalogue>& value) {
        // A reload in progress is waited out even if an older list is there; `settled` keeps
        // finish() to one call.
        if (value.isLoading() || *settled) return;
        *settled = true;
        promise->finish();
      },
      true);
  // The callback may already have run inside listen(); then there is nothing to wait for.
  if (!*settled) co_await promise->future();
  const AsyncValue<Catalogue>& value = container.read(gatewayCatalogueProvider);
  const Catalogue* list = value.valueOrPrevious();
  co_return list != nullptr ? Catalogue(*list) : Catalogue();
}

KeyedWrite gatewayRefundWrite(const std::shared_ptr<api::AppClient>& client) {
  KeyedWrite write;
  write.send = keyedSender(client->httpClient());
  write.readable = refundAnswerReadable;
  return write;
}

void setTransactionsHooks(TransactionsHooks hooks) { hooksValue() = std::move(hooks); }

const TransactionsHooks& transactionsHooks() { return hooksValue(); }

}  // namespace ivrelt
