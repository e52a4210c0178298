/*
 * Fetches the analytics figures from the server, one call per value. Each loader watches the API
 * client, turns its family key into the arguments of the call and awaits the answer through
 * apiCall. Three loaders take a period and ask for its window as two instants; the fraud loader
 * takes a day count and asks for a fixed window.
 */
#include "features/analytics/model/analytics_providers.h"

#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// The clock is read, not watched, so passing time alone does not rebuild a value; the window's end
// stays as it was when the loader ran.
AnalyticsWindow analyticsWindowNow(Ref& ref, AnalyticsRange range) {
  return analyticsWindow(range, ref.read(clockProvider)());
}

// ref and range are references, which the coroutine does not copy, so they are used before the
// await only. The client is a shared_ptr in the coroutine's own frame and stays alive until the
// answer is in.
QCoro::Task<api::OrderStatsDto> loadOrderStats(Ref& ref, const AnalyticsRange& range) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const AnalyticsWindow window = analyticsWindowNow(ref, range);
  co_return co_await apiCall(client->appStoreAdminOrderStats(window.from, window.to));
}

QCoro::Task<std::vector<api::OrderSourceDto>> loadOrderSources(Ref& ref, const AnalyticsRange& range) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const AnalyticsWindow window = analyticsWindowNow(ref, range);
  co_return co_await apiCall(client->appStoreAdminOrderSources(window.from, window.to));
}

QCoro::Task<api::ReportsOverviewDto> loadPnl(Ref& ref, const AnalyticsRange& range) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const AnalyticsWindow window = analyticsWindowNow(ref, range);
  co_return co_await apiCall(client->appAnalyticsPnl(window.from, window.to));
}

// Needs no clock, since the window follows from the count alone. Two counts covered by the same
// fixed window are still two keys, each with its own request.
QCoro::Task<api::FraudAnalyticsDto> loadFraud(Ref& ref, const int& count) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appAnalyticsFraudReport(fraudWindow(count)));
}

}  // namespace

const NotifierProvider<AnalyticsRangeController> analyticsRangeProvider{"analyticsRangeProvider"};

const Family<FutureProvider<api::OrderStatsDto>, AnalyticsRange> orderStatsProvider{
    "orderStatsProvider", loadOrderStats, Lifetime::autoDispose};
const Family<FutureProvider<std::vector<api::OrderSourceDto>>, AnalyticsRange> orderSourcesProvider{
    "orderSourcesProvider", loadOrderSources, Lifetime::autoDispose};
const Family<FutureProvider<api::ReportsOverviewDto>, AnalyticsRange> pnlProvider{"pnlProvider", loadPnl,
                                                                                  Lifetime::autoDispose};
const Family<FutureProvider<api::FraudAnalyticsDto>, int> fraudReportProvider{"fraudReportProvider", loadFraud,
                                                                              Lifetime::autoDispose};

}  // namespace ivrelt
