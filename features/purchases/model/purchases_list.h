#pragma once
// The rules of the purchase orders list: the filter that keys a page, what it sends, the status
// chips, a row of the table and the frame's view.
#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/purchases.h"
#include "core/list/query_record.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

inline constexpr int kPurchasesPageSize = 20;

// One page of the list: every change of it is a new page to fetch.
struct PurchasesFilter {
  int page = 1;
  QString q;                          // trimmed
  std::optional<QString> status;      // an upper-case status value
  std::optional<QString> supplierId;  // fixed by the route

  friend bool operator==(const PurchasesFilter&, const PurchasesFilter&) = default;
};
size_t qHash(const PurchasesFilter& filter, size_t seed = 0) noexcept;
const QueryRecord<PurchasesFilter>& purchasesFilterRecord();

// The first visit: page 1 of every status, no search, the route's supplier.
PurchasesFilter startPurchasesFilter(const std::optional<QString>& supplierId);
// A chip or a search goes back to page 1 (also the chip already chosen); a page keeps the rest.
PurchasesFilter withPurchaseStatus(PurchasesFilter filter, const std::optional<QString>& status);
PurchasesFilter withPurchaseSearch(PurchasesFilter filter, const QString& typed);
PurchasesFilter withPurchasePage(PurchasesFilter filter, int page);

// The optional part of the query: an empty search and an unknown status are left out.
api::AppShopPurchasesListQuery purchasesQuery(const PurchasesFilter& filter);

// The statuses in the chips' order, after "All".
const std::vector<QString>& purchaseStatuses();
std::vector<Choice> purchaseStatusChoices(const PosStrings& strings);

// Where the heading leads for a list filtered by a supplier (none unfiltered), and where "New
// purchase order" goes: the editor reads the supplier as "supplier".
std::optional<QString> purchasesBackRoute(const PurchasesFilter& filter);
QString newPurchaseRoute(const PurchasesFilter& filter);

// A status as its upper-case value; an unknown one is the empty text.
QString purchaseStatusValue(const api::PurchaseOrderDtoStatus& status);
QString purchaseStatusValue(const api::PurchaseOrderDetailDtoStatus& status);

std::vector<ColumnSpec> purchasesColumns();
TableRow purchaseTableRow(const PosStrings& strings, const api::PurchaseOrderDto& order, const QString& currency);

struct PurchasesListInput {
  bool canManage = false;
  const AsyncValue<api::PurchasePageDto>* page = nullptr;
};
ListFrameView purchasesListView(const PosStrings& strings, const PurchasesFilter& filter,
                                const PurchasesListInput& input);

}  // namespace ivrelt
