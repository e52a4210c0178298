#pragma once
// One courier parcel by id, kept until a refresh invalidates it.
#include <QString>

#include "core/api/generated/models/shipping.h"
#include "core/state/provider_container.h"

namespace ivrelt {

extern const Family<FutureProvider<api::ShipmentDto>, QString> shipmentDetailProvider;

}  // namespace ivrelt
