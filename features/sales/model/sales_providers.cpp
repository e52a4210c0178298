/*
 * Fetches what the sales screens watch: a page of the list, the profit of a range and one sale.
 * Each loader takes the client from posApiProvider, sends one request through apiCall() and lets
 * the family keep the answer under its key.
 */
#include "features/sales/model/sales_providers.h"

#include <memory>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// The client is watched, not just read, so a change of posApiProvider loads the page again.
QCoro::Task<api::SalePageDto> loadSalesPage(Ref& ref, const SalesFilter& filter) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosSales(kSalesPageSize, salesQuery(filter)));
}

QCoro::Task<api::SalesReportDto> loadProfit(Ref& ref, const DayRange& range) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  // The same conversion as in salesQuery(), so the profit covers the same span as the list.
  const InstantWindow window = shopWindow(range.first, range.last);
  co_return co_await apiCall(client->appPosSalesReport(window.start, window.end));
}

QCoro::Task<api::SaleDetailDto> loadSale(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosSale(id));
}

}  // namespace

const Family<FutureProvider<api::SalePageDto>, SalesFilter> salesPageProvider{"salesPageProvider", loadSalesPage,
                                                                              Lifetime::autoDispose};
// Keyed by the days alone: turning a page or typing a search asks for no new report.
const Family<FutureProvider<api::SalesReportDto>, DayRange> salesProfitProvider{"salesProfitProvider", loadProfit,
                                                                                Lifetime::autoDispose};
const NotifierProvider<SalesShown> salesShownProvider{"salesShownProvider"};
const Family<FutureProvider<api::SaleDetailDto>, QString> saleProvider{"saleProvider", loadSale, Lifetime::autoDispose};

}  // namespace ivrelt
