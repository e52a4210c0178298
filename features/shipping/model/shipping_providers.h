#pragma once
// The couriers' data of the active shop: the booking connections, the parcel pages by filter,
// the figures by period and one parcel by id. Each reads the active shop's client, so a shop
// switch fetches them again.
#include <QString>

#include <vector>

#include "core/api/generated/models/shipping.h"
#include "core/state/provider_container.h"
#include "features/shipping/model/shipments_query.h"

namespace ivrelt {

// Dropped when no dialog watches it: each opening lists the connections afresh.
extern const FutureProvider<std::vector<api::AppCourierDto>> couriersProvider;
extern const Family<FutureProvider<api::GetApiV1AppShipmentsResponse>, ShipmentsQuery> shipmentsListProvider;
extern const Family<FutureProvider<api::ShippingStatsDto>, int> shippingStatsProvider;

}  // namespace ivrelt
