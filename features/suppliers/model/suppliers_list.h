#pragma once
// The rules of the suppliers list: the filter that keys a page, what it sends, a row of the
// table and the frame's view.
#include <QHashFunctions>
#include <QString>

#include <vector>

#include "core/api/generated/models/suppliers.h"
#include "core/list/query_record.h"
#include "core/state/async_value.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

inline constexpr int kSuppliersPageSize = 20;

// One page of the list: every change of it is a new page to fetch.
struct SuppliersFilter {
  bool all = false;  // switched-off suppliers too
  int page = 1;
  QString q;  // trimmed

  friend bool operator==(const SuppliersFilter&, const SuppliersFilter&) = default;
};
size_t qHash(const SuppliersFilter& filter, size_t seed = 0) noexcept;
const QueryRecord<SuppliersFilter>& suppliersFilterRecord();

// A segment or a search goes back to page 1; a page keeps the rest.
SuppliersFilter withSuppliersAll(SuppliersFilter filter, bool all);
SuppliersFilter withSuppliersSearch(SuppliersFilter filter, const QString& typed);
SuppliersFilter withSuppliersPage(SuppliersFilter filter, int page);

// The optional part of the query: no "q" for an empty search, "includeInactive" only when true.
api::AppShopSuppliersQuery suppliersQuery(const SuppliersFilter& filter);

// The two segments; the value "all" chooses the switched-off suppliers too.
std::vector<Choice> supplierSegments(const PosStrings& strings);
inline const QString kSuppliersAllValue = QStringLiteral("all");

std::vector<ColumnSpec> suppliersColumns();
TableRow supplierTableRow(const PosStrings& strings, const api::SupplierDto& supplier, const QString& currency);

ListFrameView suppliersListView(const PosStrings& strings, const SuppliersFilter& filter,
                                const AsyncValue<api::SupplierPageDto>* page);

}  // namespace ivrelt
