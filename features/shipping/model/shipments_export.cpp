/*
 * Turns the page's filters into a callable for the CSV request. The filters become parameters at
 * once, so later changes on the page do not reach a callable already made.
 */
#include "features/shipping/model/shipments_export.h"

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"

namespace ivrelt {

namespace {

// Both arguments come by value and live in the coroutine's frame, so they outlast the callable.
QCoro::Task<QString> fetchShipments(std::shared_ptr<api::AppClient> client,
                                    api::AppExportsExportShipmentsQuery params) {
  co_return co_await apiCall(client->appExportsExportShipments(params));
}

}  // namespace

std::function<QCoro::Task<QString>()> shipmentsExportFetch(std::shared_ptr<api::AppClient> client,
                                                           const ShipmentsQuery& query) {
  const api::AppExportsExportShipmentsQuery params = shipmentsExportParams(query);
  return [client = std::move(client), params] { return fetchShipments(client, params); };
}

}  // namespace ivrelt
