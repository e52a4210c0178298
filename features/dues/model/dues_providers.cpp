/*
 * Loads pages of the dues list and of a customer's ledger, and keeps each under its key.
 * duesProvider is keyed by the whole DuesFilter and dueLedgerProvider by customer and page, so
 * another page is another entry.
 */
#include "features/dues/model/dues_providers.h"

#include <memory>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<api::DuePageDto> loadDuesPage(Ref& ref, const DuesFilter& filter) {
  // Watched rather than read, which ties the kept page to the client it was loaded with.
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosDueList(kDuesPageSize, duesQuery(filter)));
}

QCoro::Task<api::DueLedgerDto> loadDueLedger(Ref& ref, const DueLedgerKey& key) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosDueLedger(key.customerId, QString::number(key.page)));
}

}  // namespace

// Covers the same two fields as the key's equality; a field added to DueLedgerKey belongs here
// too.
size_t qHash(const DueLedgerKey& key, size_t seed) noexcept { return qHashMulti(seed, key.customerId, key.page); }

const Family<FutureProvider<api::DuePageDto>, DuesFilter> duesProvider{"duesProvider", loadDuesPage,
                                                                       Lifetime::keepAlive};
const Family<FutureProvider<api::DueLedgerDto>, DueLedgerKey> dueLedgerProvider{"dueLedgerProvider", loadDueLedger,
                                                                                Lifetime::keepAlive};

}  // namespace ivrelt
