/*
 * Turns the suppliers list's filter into an API query, and a loaded page into what the table and
 * its frame show. One record names the filter's fields, and hashing goes through it. The functions
 * that change a filter take it by value and return the changed copy, so the caller's own stays as
 * it was. Apart from that constant record nothing is shared: results depend only on the arguments.
 */
#include "features/suppliers/model/suppliers_list.h"

#include <algorithm>

#include "core/format/page_count.h"
#include "core/money/money.h"

namespace ivrelt {

// Built on the first call and kept, so code that runs during the static initialisation of another
// file can already use it.
const QueryRecord<SuppliersFilter>& suppliersFilterRecord() {
  static const QueryRecord<SuppliersFilter> record = QueryRecord<SuppliersFilter>()
                                                         .flag(QStringLiteral("all"), &SuppliersFilter::all)
                                                         .text(QStringLiteral("q"), &SuppliersFilter::q)
                                                         .number(QStringLiteral("page"), &SuppliersFilter::page);
  return record;
}

size_t qHash(const SuppliersFilter& filter, size_t seed) noexcept { return suppliersFilterRecord().hash(filter, seed); }

SuppliersFilter withSuppliersAll(SuppliersFilter filter, bool all) {
  return withField(std::move(filter), &SuppliersFilter::all, all);
}

// Trimming here makes " ali " and "ali" equal filters, so both lead to the same page key.
SuppliersFilter withSuppliersSearch(SuppliersFilter filter, const QString& typed) {
  return withField(std::move(filter), &SuppliersFilter::q, typed.trimmed());
}

SuppliersFilter withSuppliersPage(SuppliersFilter filter, int page) {
  // Only the lower end is held: 0 or -3 becomes 1, while a page past the last one is passed on, as
  // the total is not known here.
  filter.page = std::max(page, 1);
  return filter;
}

api::AppShopSuppliersQuery suppliersQuery(const SuppliersFilter& filter) {
  api::AppShopSuppliersQuery query;
  if (!filter.q.isEmpty()) query.q = filter.q;
  if (filter.all) query.includeInactive = true;
  query.page = filter.page;
  return query;
}

std::vector<Choice> supplierSegments(const PosStrings& strings) {
  // The first segment carries no value, which stands for active suppliers only.
  return {{strings("sf.sup.active"), std::nullopt}, {strings("sf.sup.all"), kSuppliersAllValue}};
}

std::vector<ColumnSpec> suppliersColumns() {
  return {
      {"sf.sup.supplier", {.flex = 4}},
      {"sf.sup.phone", {.flex = 2}},
      {"sf.sup.orders", {.flex = 2, .numeric = true}},
      {"sf.sup.youOwe", {.flex = 2, .numeric = true}},
  };
}

TableRow supplierTableRow(const PosStrings& strings, const api::SupplierDto& supplier, const QString& currency) {
  TableCell name{supplier.name};
  if (!supplier.isActive) name.badgeAfter = CellBadge{strings("sf.sup.off"), Tone::neutral};
  TableCell owe{money(supplier.balance, currency)};
  owe.strong = true;
  // What the shop still owes needs attention; nothing owed or a credit does not.
  const Decimal balance = parseMoney(supplier.balance);
  // A balance of 12.50 gets the warning tone; 0.00 and -3.00 keep the cell's default one.
  if (!balance.isZero() && !balance.isNegative()) owe.tone = Tone::warn;
  // A phone made only of blanks counts as missing and shows the dash.
  const bool hasPhone = supplier.phone && !supplier.phone->trimmed().isEmpty();
  TableRow row;
  row.id = supplier.id;
  row.cells = {
      name,
      TableCell{hasPhone ? *supplier.phone : QStringLiteral("\u2014")},
      TableCell{QString::number(supplier.purchaseCount.toInt64())},
      owe,
  };
  return row;
}

ListFrameView suppliersListView(const PosStrings& strings, const SuppliersFilter& filter,
                                const AsyncValue<api::SupplierPageDto>* page) {
  ListFrameView view;
  view.title = strings("sf.sup.title");
  view.subtitle = strings("sf.sup.description");
  view.exportShown = false;
  // An empty list has two meanings: no suppliers at all, or none that match the search.
  view.emptyTitle = strings(filter.q.isEmpty() ? "sf.sup.none" : "sf.sup.noMatch");
  view.emptyBody = strings("sf.sup.noneBody");
  view.page = filter.page;
  // Without a page the frame still has its titles and page number, since those come from the
  // filter alone.
  if (page == nullptr) return view;
  const PageStateOf<api::SupplierPageDto> state =
      pageStateOf(*page, [](const api::SupplierPageDto& p) { return p.data.empty(); });
  view.state = state.state;
  view.error = state.error;
  // The page count needs a loaded value; until there is one the view keeps its default.
  if (state.value != nullptr) view.pages = listPageCount(state.value->total.toInt64(), state.value->limit.toInt64());
  return view;
}

}  // namespace ivrelt
