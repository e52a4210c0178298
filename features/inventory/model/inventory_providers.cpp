/*
 * Loads stock pages, movements, summary figures and locations through providers, and holds the one
 * path by which a stock change is posted. The loaders take the client from apiProvider, while
 * adjustStock, lookupCode and the export are handed theirs by the caller. A write runs in a fixed
 * order: the post must succeed before invalidateStock marks every view that shows stock figures.
 * The permission check is separate, so callers ask mayAdjustStock themselves; adjustStock does
 * not.
 */
#include "features/inventory/model/inventory_providers.h"

#include <QHashFunctions>
#include <QStringList>

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "features/counter_stock/public/counter_stock_pages.h"
#include "features/home/public/home_data.h"
#include "features/products/public/products_providers.h"

namespace ivrelt::inventory {

namespace {

// The query's filters and page go into params, while the page size is fixed by kStockPageLimit.
// The query reference is not used after the co_await.
QCoro::Task<api::GetApiV1AppInventoryResponse> loadInventoryPage(Ref& ref, const InventoryQuery& query) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const api::AppInventoryListQuery params = stockListQuery(query);
  co_return co_await apiCall(client->appInventoryList(kStockPageLimit, params));
}

QCoro::Task<std::vector<api::MovementDto>> loadMovements(Ref& ref, const StockPair& pair) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::AppInventoryMovementsQuery params;
  params.variantId = pair.variantId;
  params.locationId = pair.locationId;
  const api::GetApiV1AppInventoryMovementsResponse answer =
      co_await apiCall(client->appInventoryMovements(kMovementsLimit, params));
  // An answer without data becomes an empty list, so a missing history reads like one with no
  // movements.
  co_return answer.data.value_or(std::vector<api::MovementDto>{});
}

QCoro::Task<api::InventorySummaryDto> loadSummary(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appInventorySummary());
}

QCoro::Task<std::vector<api::LocationDto>> loadLocations(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appInventoryLocations());
}

// Takes its arguments by value, so the coroutine owns them while it waits and does not depend on
// the lambda that started it. The call is not wrapped in apiCall, so errors leave here as the
// client raises them.
QCoro::Task<QString> fetchInventoryCsv(std::shared_ptr<api::AppClient> client,
                                       api::AppExportsExportInventoryQuery params) {
  co_return co_await client->appExportsExportInventory(params);
}

}  // namespace

// Covers both fields that equality compares; the same variant at two locations gives two separate
// entries.
size_t qHash(const StockPair& pair, size_t seed) noexcept { return qHashMulti(seed, pair.variantId, pair.locationId); }

StockPair pairOf(const api::StockLevelDto& level) { return {level.variantId, level.locationId}; }

const Family<FutureProvider<api::GetApiV1AppInventoryResponse>, InventoryQuery> stockPageProvider{
    "inventoryStockPageProvider", loadInventoryPage, Lifetime::keepAlive};
const Family<FutureProvider<std::vector<api::MovementDto>>, StockPair> movementsProvider{
    "inventoryMovementsProvider", loadMovements, Lifetime::keepAlive};
const FutureProvider<api::InventorySummaryDto> inventorySummaryProvider{"inventorySummaryProvider", loadSummary,
                                                                        Lifetime::autoDispose};
const FutureProvider<std::vector<api::LocationDto>> locationsProvider{"inventoryLocationsProvider", loadLocations,
                                                                      Lifetime::autoDispose};

bool mayAdjustStock(const std::optional<ShopAccess>* access) {
  if (access == nullptr || !access->has_value()) return false;
  const ShopAccess& a = **access;
  // Both conditions must hold: someone with "inventory.adjust" whose access is posOnly still gets
  // false.
  return a.can(QStringLiteral("inventory.adjust")) && !a.dto.posOnly;
}

bool mayAdjustStock(ProviderContainer& container) {
  // Takes the access as it stands at this moment. With valueOrPrevious the last loaded access
  // still counts during a reload, and if none was ever loaded the answer is no.
  const AsyncValue<std::optional<ShopAccess>>& access = container.read(accessProvider);
  return mayAdjustStock(access.valueOrPrevious());
}

void invalidateStock(Invalidator& invalidator, const std::optional<QString>& productId) {
  invalidator.invalidate(stockPageProvider);
  invalidator.invalidate(inventorySummaryProvider);
  invalidator.invalidate(movementsProvider);
  invalidator.invalidate(homeProvider);
  invalidator.invalidate(productsPageProvider);
  invalidator.invalidate(productStatsProvider);
  // Without an id no product detail is marked stale, so a caller that knows the product should
  // pass it.
  if (productId) invalidator.invalidate(productDetailProvider(*productId));
  // The counter keeps its stock pages alive too; without this it would show the old figures.
  invalidateCounterStock(invalidator);
}

// Every argument is taken by value or shared pointer, so the coroutine holds them through the
// request even if the caller has gone.
QCoro::Task<api::StockLevelDto> adjustStock(std::shared_ptr<api::AppClient> client,
                                            std::shared_ptr<Invalidator> invalidator, QString key, int quantity,
                                            std::optional<QString> reason, api::StockLevelDto level,
                                            api::AdjustStockDtoType type) {
  api::AdjustStockDto body;
  body.variantId = level.variantId;
  body.quantity = quantity;
  body.type = type;
  body.locationId = level.locationId;
  body.reason = std::move(reason);
  // A failed request throws here, which skips the invalidation below and leaves the cached views
  // as they were.
  const api::StockLevelDto answer = co_await apiCall(client->appInventoryAdjust(body, key));
  invalidateStock(*invalidator, level.productId);
  co_return api::StockLevelDto(answer);
}

QCoro::Task<std::vector<api::StockLevelDto>> lookupCode(std::shared_ptr<api::AppClient> client, QString code,
                                                        std::optional<QString> locationId) {
  // No stock flag is set, so rows with no stock left are found too.
  api::AppInventoryListQuery params;
  params.q = code;
  params.locationId = std::move(locationId);
  const api::GetApiV1AppInventoryResponse answer = co_await apiCall(client->appInventoryList(kLookupLimit, params));
  co_return answer.data.value_or(std::vector<api::StockLevelDto>{});
}

// The filters are turned into params when the function is made, not when it runs; a later change
// on the screen does not alter an export already prepared. The captured shared pointer keeps the
// client alive until then.
std::function<QCoro::Task<QString>()> inventoryExport(std::shared_ptr<api::AppClient> client,
                                                      const InventoryQuery& query) {
  return [client, params = stockExportQuery(query)] { return fetchInventoryCsv(client, params); };
}

// "Tea" with variant "250 g" gives "Tea — 250 g"; if one name is empty the other stands alone
// without the dash, and if both are the title is empty.
QString stockRowTitle(const api::StockLevelDto& level) {
  QStringList parts;
  if (!level.productName.isEmpty()) parts.push_back(level.productName);
  if (level.variantName && !level.variantName->isEmpty()) parts.push_back(*level.variantName);
  return parts.join(QStringLiteral(" — "));
}

}  // namespace ivrelt::inventory
