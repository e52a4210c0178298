/*
 * Loads one page of a party's ledger and offers it as a provider family, with the key choosing
 * party, page and period. The loader turns the period into a time window, then asks the customer
 * or the supplier endpoint and passes the answer through apiCall.
 */
#include "features/ledgers/public/party_ledger_provider.h"

#include <memory>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

size_t qHash(const PartyLedgerKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.partyId, key.page, static_cast<int>(key.party), key.period);
}

namespace {

QCoro::Task<api::PartyLedgerDto> loadPartyLedger(Ref& ref, const PartyLedgerKey& key) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  // Both calls send the same window; a period still open leaves query.to unset.
  const LedgerWindow w = window(key.period);
  if (key.party == LedgerParty::customer) {
    api::AppLedgersCustomerQuery query;
    query.to = w.to;
    co_return co_await apiCall(client->appLedgersCustomer(key.partyId, key.page, kPartyLedgerLimit, w.from, query));
  }
  api::AppLedgersSupplierQuery query;
  query.to = w.to;
  co_return co_await apiCall(client->appLedgersSupplier(key.partyId, key.page, kPartyLedgerLimit, w.from, query));
}

}  // namespace

const Family<FutureProvider<api::PartyLedgerDto>, PartyLedgerKey> partyLedgerProvider{
    "partyLedgerProvider", loadPartyLedger, Lifetime::autoDispose};

}  // namespace ivrelt
