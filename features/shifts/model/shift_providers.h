#pragma once
// The data of the shift screens: pages of the shift history, one shift in full, and (from the kit)
// the shop's stock locations for the register dialog. Each is dropped when no screen watches it.
#include <QString>

#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/list/shop_floor_providers.h"  // locationsProvider, shared with the shop-floor screens
#include "core/state/provider_container.h"

namespace ivrelt {

// The shift history, newest first, 20 a page; keyed by the page from 1.
extern const Family<FutureProvider<api::SessionPageDto>, int> sessionsPageProvider;

// One shift by its id.
extern const Family<FutureProvider<api::SessionDetailDto>, QString> shiftSessionProvider;

}  // namespace ivrelt
