/*
 * Gives the lists the shop's present day and its stock locations, the latter loaded through the
 * watched API client.
 */
#include "core/list/shop_floor_providers.h"

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/inventory.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<std::vector<api::LocationDto>> loadLocations(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appInventoryLocations());
}

}  // namespace

// Yields a function rather than a date, so a screen left open past midnight gets the new day at
// its next call.
const Provider<std::function<QDate()>> shopTodayProvider{
    "shopTodayProvider", [](Ref&) -> std::function<QDate()> { return [] { return dhakaToday().date; }; }};

const FutureProvider<std::vector<api::LocationDto>> locationsProvider{"locationsProvider", loadLocations,
                                                                      Lifetime::autoDispose};

}  // namespace ivrelt
