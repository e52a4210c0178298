#pragma once
// The purchase orders list's pages, keyed by the whole filter and dropped when unwatched.
#include "core/api/generated/models/purchases.h"
#include "core/state/provider_container.h"
#include "features/purchases/model/purchases_list.h"
#include "features/purchases/public/purchase_providers.h"

namespace ivrelt {

extern const Family<FutureProvider<api::PurchasePageDto>, PurchasesFilter> purchasesPageProvider;

}  // namespace ivrelt
