#pragma once
// What the back-office lists read besides their pages: today on the shop's clock, the timers of
// the lists and the shop's stock locations.
#include <QDate>

#include <functional>
#include <memory>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// The shop's calendar day now; tests fix it.
extern const Provider<std::function<QDate()>> shopTodayProvider;

// The active shop's stock locations in the service's order, fetched again for a new shop and
// dropped when no screen watches them.
extern const FutureProvider<std::vector<api::LocationDto>> locationsProvider;

}  // namespace ivrelt
