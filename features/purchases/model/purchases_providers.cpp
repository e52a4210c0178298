/*
 * Fetches list pages, single orders and the returns of an order through the point-of-sale client,
 * and exposes each as a provider family. The family's argument, a filter or an order id, is handed
 * to the loader and decides what is fetched. The loaders watch posApiProvider, so their results
 * depend on the current client.
 */
#include "features/purchases/model/purchases_providers.h"

#include <memory>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<api::PurchasePageDto> loadPurchasesPage(Ref& ref, const PurchasesFilter& filter) {
  // The local shared_ptr lives in the coroutine's frame and keeps the client alive until the
  // awaited call is done.
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  // Page and page size are passed separately because purchasesQuery does not set them.
  co_return co_await apiCall(client->appShopPurchasesList(filter.page, kPurchasesPageSize, purchasesQuery(filter)));
}

QCoro::Task<api::PurchaseOrderDetailDto> loadPurchase(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopPurchase(id));
}

QCoro::Task<std::vector<api::PurchaseReturnDto>> loadPurchaseReturns(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPartnersPurchaseReturns(id));
}

}  // namespace

const Family<FutureProvider<api::PurchasePageDto>, PurchasesFilter> purchasesPageProvider{
    "purchasesPageProvider", loadPurchasesPage, Lifetime::autoDispose};
const Family<FutureProvider<api::PurchaseOrderDetailDto>, QString> purchaseProvider{"purchaseProvider", loadPurchase,
                                                                                    Lifetime::autoDispose};
const Family<FutureProvider<std::vector<api::PurchaseReturnDto>>, QString> purchaseReturnsProvider{
    "purchaseReturnsProvider", loadPurchaseReturns, Lifetime::autoDispose};

}  // namespace ivrelt
