/*
 * Fetches one page of suppliers for each distinct filter, through the shop's API client.
 */
#include "features/suppliers/model/suppliers_providers.h"

#include <memory>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<api::SupplierPageDto> loadSuppliersPage(Ref& ref, const SuppliersFilter& filter) {
  // The local shared pointer lives in the coroutine's frame, so the client stays alive until the
  // awaited call has answered.
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopSuppliers(kSuppliersPageSize, suppliersQuery(filter)));
}

}  // namespace

const Family<FutureProvider<api::SupplierPageDto>, SuppliersFilter> suppliersPageProvider{
    "suppliersPageProvider", loadSuppliersPage, Lifetime::autoDispose};

}  // namespace ivrelt
