#pragma once
// One purchase order and the returns made on it, each dropped when no screen watches it. The
// order's editor invalidates the order after a save.
#include <QString>

#include <vector>

#include "core/api/generated/models/purchases.h"
#include "core/state/provider_container.h"

namespace ivrelt {

extern const Family<FutureProvider<api::PurchaseOrderDetailDto>, QString> purchaseProvider;
extern const Family<FutureProvider<std::vector<api::PurchaseReturnDto>>, QString> purchaseReturnsProvider;

}  // namespace ivrelt
