#pragma once
// The rules of the orders screen without widgets: the status tabs and their counts, the filter
// chips, the address of a query, stepping through the loaded rows, the bulk results, the
// export's name and a row of the list.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/shipping.h"
#include "core/time/instant.h"
#include "core/ui/table_model.h"
#include "features/orders/model/orders_query.h"

namespace ivrelt {

class PosStrings;

struct OrdersTab {
  const char* labelKey;
  std::optional<QString> status;
  bool held = false;
};
// All, Pending, Held, then the other statuses in the service's order.
const std::vector<OrdersTab>& ordersTabs();
// None while the counts are not loaded, for All, and (0 shown as nothing) a status without entry.
std::optional<qint64> countFor(const OrdersTab& tab, const api::OrderStatusCountsDto* counts);
// The first tab of the query's status and held flag; none when no tab matches.
std::optional<std::size_t> selectedTab(const OrdersQuery& query);
// The tab's status and held flag; everything else stays.
OrdersQuery withTab(const OrdersQuery& query, const OrdersTab& tab);

struct OrdersFilterChip {
  QString label;
  OrdersQuery without;  // applied by the chip's delete button
};
std::vector<OrdersFilterChip> filterChips(const PosStrings& strings, const OrdersQuery& query);
QString fraudLabel(const PosStrings& strings, const QString& fraudClass);
QString sortLabel(const PosStrings& strings, const OrdersQuery& query);

// "/orders" or "/orders/<id>", with the query's pairs as its query string when it has any.
QString ordersLocation(const std::optional<QString>& orderId, const OrdersQuery& query);

// The row to open for Alt+Up (-1) or Alt+Down (+1): the first row when the open order is not
// loaded; none when nothing changes (no rows, or already at that end).
std::optional<QString> stepTarget(const QStringList& ids, const std::optional<QString>& openId, int delta);

// The order number of a loaded row, else the id cut to 8 characters.
QString numberOf(const std::vector<api::AppOrderRowDto>& rows, const QString& id);

struct BulkProblemLine {
  QString title;  // "#" and the number
  QString reason;
  friend bool operator==(const BulkProblemLine&, const BulkProblemLine&) = default;
};
std::vector<BulkProblemLine> bulkProblemLines(const std::vector<api::AppOrderRowDto>& rows,
                                              const std::vector<api::BulkOrderFailureDto>& failures);
// "{updated} updated, {skipped} skipped", the skipped counting the failed ones too.
QString bulkConfirmToast(const PosStrings& strings, const api::BulkOrderStatusResultDto& result);
QString bulkBookToast(const PosStrings& strings, const api::BulkBookShipmentsResultDto& result);

// "orders-2025-03-05.csv" of today's shop date.
QString ordersExportName(const Instant& now = Instant::nowUtc());

// The master list's one column, and an order as one row of it: the number with its risk and
// repeat marks and the total, the customer and the placed time, then the badges.
std::vector<ColumnSpec> ordersColumns();
// Two lines of text and up to two lines of badges.
inline constexpr int kOrderRowHeight = 104;
TableRow orderTableRow(const PosStrings& strings, const api::AppOrderRowDto& row);

// What the list body shows for the state: "{shown} of {total}" under loaded rows.
QString shownLine(const PosStrings& strings, std::size_t shown, qint64 total);

}  // namespace ivrelt
