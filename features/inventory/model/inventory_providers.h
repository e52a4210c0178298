#pragma once
// The stock data every stock screen reads and refreshes through: a page per query and a
// variant's recent changes per location (both kept until a write marks them stale), the shop's
// figures and its stock locations (dropped when no screen shows them), the adjustment, the
// look-up of a scanned code, and the one refresh that every stock write runs.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/inventory.h"
#include "core/state/provider_container.h"
#include "features/inventory/model/inventory_query.h"

namespace ivrelt {
class Invalidator;
namespace api {
class AppClient;
}
}  // namespace ivrelt

namespace ivrelt::inventory {

inline constexpr int kStockPageLimit = 50;
inline constexpr int kMovementsLimit = 25;
inline constexpr int kLookupLimit = 20;

// One variant at one location: the key of a stock row and of its movements.
struct StockPair {
  QString variantId;
  QString locationId;
  friend bool operator==(const StockPair&, const StockPair&) = default;
};
size_t qHash(const StockPair& pair, size_t seed = 0) noexcept;
StockPair pairOf(const api::StockLevelDto& level);

extern const Family<FutureProvider<api::GetApiV1AppInventoryResponse>, InventoryQuery> stockPageProvider;
extern const Family<FutureProvider<std::vector<api::MovementDto>>, StockPair> movementsProvider;
extern const FutureProvider<api::InventorySummaryDto> inventorySummaryProvider;
// Stock control's own list of locations, never the shop floor's provider of the same purpose.
extern const FutureProvider<std::vector<api::LocationDto>> locationsProvider;

// Every stock write asks this: loaded access, "inventory.adjust", and not limited to the counter.
bool mayAdjustStock(const std::optional<ShopAccess>* access);
bool mayAdjustStock(ProviderContainer& container);

// Marks stale, in this order: every stock page, the figures, every movements list, the home
// dashboard, every products page, the products' figures, the product's detail when an id is
// given, and the counter's stock pages.
void invalidateStock(Invalidator& invalidator, const std::optional<QString>& productId = std::nullopt);

// Posts the change under the caller's key; only a stored change refreshes the stock views.
QCoro::Task<api::StockLevelDto> adjustStock(std::shared_ptr<api::AppClient> client,
                                            std::shared_ptr<Invalidator> invalidator, QString key, int quantity,
                                            std::optional<QString> reason, api::StockLevelDto level,
                                            api::AdjustStockDtoType type);

// The rows a scanned or typed code names: the code as given, any stock, at most 20.
QCoro::Task<std::vector<api::StockLevelDto>> lookupCode(std::shared_ptr<api::AppClient> client, QString code,
                                                        std::optional<QString> locationId);

// The export of a query's filters, as saveCsv runs it.
std::function<QCoro::Task<QString>()> inventoryExport(std::shared_ptr<api::AppClient> client,
                                                      const InventoryQuery& query);

// The product name and the variant name, each only when not empty, joined by " — ".
QString stockRowTitle(const api::StockLevelDto& level);

}  // namespace ivrelt::inventory
