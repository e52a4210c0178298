#pragma once
// What the inventory screen and the stock panel show of stock levels, without widgets: the
// table's columns and rows, the badge of a row, the six figures, the page state with its
// footer, a movement's line and the panel's figures and info lines.
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/state/async_value.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"
#include "features/inventory/model/inventory_query.h"

namespace ivrelt {
class PosStrings;
}

namespace ivrelt::inventory {

// The buy-price column is shown only while the table is at least this wide.
inline constexpr int kBuyPriceFromWidth = 860;

enum StockColumn {
  productColumn,
  locationColumn,
  buyPriceColumn,
  onHandColumn,
  reservedColumn,
  availableColumn,
  alertAtColumn,
  adjustColumn
};

// The row key: one variant at one location.
QString stockRowKey(const api::StockLevelDto& level);

struct StockBadge {
  QString text;
  Tone tone = Tone::neutral;
  friend bool operator==(const StockBadge&, const StockBadge&) = default;
};
// Not tracked, then out (also when low), then low, then in stock.
StockBadge availableBadge(const PosStrings& strings, const api::StockLevelDto& level);
// The panel's tone of what is available; tracking plays no part there.
Tone availableTone(const api::StockLevelDto& level);

std::vector<ColumnSpec> stockColumns();
TableRow stockTableRow(const PosStrings& strings, const api::StockLevelDto& level, bool mayAdjust);

// The six figures; cards 1 to 3 set the view through `choose`, keeping search and location.
std::vector<ListStat> summaryCards(const PosStrings& strings, const api::InventorySummaryDto* summary,
                                   const QString& currency, const InventoryQuery& query,
                                   const std::function<void(const InventoryQuery&)>& choose);

struct InventoryListInput {
  const AsyncValue<api::GetApiV1AppInventoryResponse>* page = nullptr;
  const api::InventorySummaryDto* summary = nullptr;  // none while loading or failed
  QString currency;
  std::function<void(const InventoryQuery&)> choose = {};
};
// A page held stays shown while it reloads and after a reload failed.
ListFrameView inventoryListView(const PosStrings& strings, const InventoryQuery& query,
                                const InventoryListInput& input);

// The row of the page with the picked level's key, else the picked level as it was stored.
api::StockLevelDto panelLevel(const api::StockLevelDto& picked, const api::GetApiV1AppInventoryResponse* page);

// A movement's type as text; an unlisted code (also a listed one in lower case) in words.
QString movementLabel(const PosStrings& strings, const QString& type);

struct MovementLine {
  QString title;
  std::optional<QString> boughtAt;
  QString meta;  // when, by whom, why
  QString quantity;
  bool negative = false;
  QString after;
};
MovementLine movementLine(const PosStrings& strings, const api::MovementDto& movement, const QString& currency);

struct InfoLine {
  QString label;
  QString value;
};
std::vector<InfoLine> panelInfo(const PosStrings& strings, const api::StockLevelDto& level);

}  // namespace ivrelt::inventory
