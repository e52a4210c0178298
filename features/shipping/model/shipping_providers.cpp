/*
 * Defines the page's data sources as providers over the service's client. Each loader watches
 * apiProvider, which ties its result to the current client, then makes one request and hands back
 * the answer. The family providers keep a separate result for each key: a filter, a number of days
 * or a parcel id.
 */
#include "features/shipping/model/shipping_providers.h"

#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/shipping/public/shipment_detail_provider.h"

namespace ivrelt {

namespace {

QCoro::Task<std::vector<api::AppCourierDto>> loadCouriers(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appCouriersCouriers());
}

QCoro::Task<api::GetApiV1AppShipmentsResponse> loadShipments(Ref& ref, const ShipmentsQuery& query) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  // A local of the coroutine, so the parameters stay alive while the request runs. The page goes
  // separately, since the shared filter conversion does not set it.
  const api::AppCouriersShipmentsQuery params = shipmentsListParams(query);
  co_return co_await apiCall(client->appCouriersShipments(query.page, params));
}

QCoro::Task<api::ShippingStatsDto> loadStats(Ref& ref, const int& days) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appShippingStats(QString::number(days)));
}

QCoro::Task<api::ShipmentDto> loadShipment(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appCouriersShipment(id));
}

}  // namespace

const FutureProvider<std::vector<api::AppCourierDto>> couriersProvider{"couriersProvider", loadCouriers,
                                                                       Lifetime::autoDispose};
// The whole query is the key, page included, so each page of each filter is its own entry; this
// relies on its operator== and qHash.
const Family<FutureProvider<api::GetApiV1AppShipmentsResponse>, ShipmentsQuery> shipmentsListProvider{
    "shipmentsListProvider", loadShipments};
const Family<FutureProvider<api::ShippingStatsDto>, int> shippingStatsProvider{"shippingStatsProvider", loadStats};
const Family<FutureProvider<api::ShipmentDto>, QString> shipmentDetailProvider{"shipmentDetailProvider", loadShipment};

}  // namespace ivrelt
