/*
 * Keeps the state of the purchase orders list in a PurchasesFilter value and derives the query,
 * the routes and the frame's view from it. A change of status, search or page takes the filter by
 * value and returns the changed copy, so the caller's filter stays as it was until it is replaced.
 * The table side turns an order into cells that match the columns by position.
 */
#include "features/purchases/model/purchases_list.h"

#include <QUrl>

#include <algorithm>

#include "app/router/routes.h"
#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"
#include "core/ui/shop_floor.h"

namespace ivrelt {

// Ties each filter field to its text name, and qHash goes through this record too. A field added
// to PurchasesFilter belongs here as well: operator== compares it by default, but filters that
// differ only in an unlisted field would hash alike.
const QueryRecord<PurchasesFilter>& purchasesFilterRecord() {
  static const QueryRecord<PurchasesFilter> record =
      QueryRecord<PurchasesFilter>()
          .text(QStringLiteral("q"), &PurchasesFilter::q)
          .optionalText(QStringLiteral("status"), &PurchasesFilter::status)
          .optionalText(QStringLiteral("supplierId"), &PurchasesFilter::supplierId)
          .number(QStringLiteral("page"), &PurchasesFilter::page);
  return record;
}

size_t qHash(const PurchasesFilter& filter, size_t seed) noexcept { return purchasesFilterRecord().hash(filter, seed); }

PurchasesFilter startPurchasesFilter(const std::optional<QString>& supplierId) {
  PurchasesFilter filter;
  // An empty id is stored as no supplier, because the routes below test only whether supplierId is
  // set.
  if (supplierId && !supplierId->isEmpty()) filter.supplierId = supplierId;
  return filter;
}

PurchasesFilter withPurchaseStatus(PurchasesFilter filter, const std::optional<QString>& status) {
  return withField(std::move(filter), &PurchasesFilter::status, status);
}

PurchasesFilter withPurchaseSearch(PurchasesFilter filter, const QString& typed) {
  // Trimming first makes " abc " and "abc" the same search, and purchasesQuery can then test for a
  // blank one with isEmpty alone.
  return withField(std::move(filter), &PurchasesFilter::q, typed.trimmed());
}

PurchasesFilter withPurchasePage(PurchasesFilter filter, int page) {
  // Pages count from 1, so 0 or -2 becomes 1; there is no upper bound here.
  filter.page = std::max(page, 1);
  return filter;
}

api::AppShopPurchasesListQuery purchasesQuery(const PurchasesFilter& filter) {
  api::AppShopPurchasesListQuery query;
  if (!filter.q.isEmpty()) query.q = filter.q;
  if (filter.status) {
    // The filter holds the status as text, the query as an enum member, so the member is found by
    // its JSON text. "ORDERED" finds one; a text that matches none leaves query.status unset and
    // the list is not narrowed by status.
    for (const api::PurchaseStatusFilter& member : api::PurchaseStatusFilter::valuesDefined()) {
      if (QString::fromStdString(member.toJson().get<std::string>()) == *filter.status) query.status = member;
    }
  }
  query.supplierId = filter.supplierId;
  return query;
}

const std::vector<QString>& purchaseStatuses() {
  // Each value also ends a string key in purchaseStatusChoices, so a status added here needs its
  // "sf.po.status." text.
  static const std::vector<QString> statuses{QStringLiteral("DRAFT"), QStringLiteral("ORDERED"),
                                             QStringLiteral("PARTIAL"), QStringLiteral("RECEIVED"),
                                             QStringLiteral("CANCELLED")};
  return statuses;
}

std::vector<Choice> purchaseStatusChoices(const PosStrings& strings) {
  // The first chip carries nullopt, the same value the filter uses for no chosen status.
  std::vector<Choice> choices{{strings("sf.po.allStatuses"), std::nullopt}};
  for (const QString& status : purchaseStatuses()) {
    choices.push_back({strings(QStringLiteral("sf.po.status.") + status), status});
  }
  return choices;
}

std::optional<QString> purchasesBackRoute(const PurchasesFilter& filter) {
  if (!filter.supplierId) return std::nullopt;
  return Routes::supplier(*filter.supplierId);
}

QString newPurchaseRoute(const PurchasesFilter& filter) {
  QString route = QStringLiteral("/shop/purchases/new");
  if (filter.supplierId) {
    // The id is encoded because it stands in a query value: "a&b" becomes "a%26b", where a bare
    // "&" would end the value early.
    route += QStringLiteral("?supplier=") + QString::fromLatin1(QUrl::toPercentEncoding(*filter.supplierId));
  }
  return route;
}

QString purchaseStatusValue(const api::PurchaseOrderDtoStatus& status) {
  return status.isUnknown() ? QString() : QString::fromStdString(status.toJson().get<std::string>());
}

QString purchaseStatusValue(const api::PurchaseOrderDetailDtoStatus& status) {
  return status.isUnknown() ? QString() : QString::fromStdString(status.toJson().get<std::string>());
}

std::vector<ColumnSpec> purchasesColumns() {
  // The order here must match the cells in purchaseTableRow, which carry no column key.
  return {
      {"sf.po.order", {.flex = 2}},
      {"sf.sup.supplier", {.flex = 3}},
      {"sf.po.status", {.flex = 2, .badge = true}},
      {"sf.po.date", {.flex = 2}},
      {"sf.po.ordered", {.flex = 2, .numeric = true}},
      {"sf.po.received", {.flex = 2, .numeric = true}},
  };
}

TableRow purchaseTableRow(const PosStrings& strings, const api::PurchaseOrderDto& order, const QString& currency) {
  const BadgeText badge = poStatus(strings, purchaseStatusValue(order.status));
  // A placed order is dated by its placing, a draft by its writing.
  const QString& dated = order.orderedAt ? *order.orderedAt : order.createdAt;
  // If the date does not parse, its cell shows the raw text instead.
  const std::optional<Instant> at = parseInstant(dated);
  // The received column shows what was kept: 500.00 received with 120.00 returned gives 380.00.
  const Decimal kept = parseMoney(order.receivedTotal) - parseMoney(order.returnedTotal);
  TableRow row;
  row.id = order.id;
  row.cells = {
      TableCell{order.number},
      TableCell{order.supplier.name},
      TableCell{badge.label, std::nullopt, badge.tone},
      TableCell{at ? shortDateTime(*at) : dated},
      TableCell{money(order.orderedTotal, currency)},
      TableCell{money(kept, currency)},
  };
  return row;
}

ListFrameView purchasesListView(const PosStrings& strings, const PurchasesFilter& filter,
                                const PurchasesListInput& input) {
  ListFrameView view;
  view.title = strings("sf.po.title");
  view.subtitle = strings("sf.po.description");
  view.exportShown = false;
  view.emptyTitle = strings("sf.po.none");
  view.emptyBody = strings("sf.po.noneBody");
  view.page = filter.page;
  // Without a page input the view goes out with its texts and page number, and its state stays at
  // the default.
  if (input.page == nullptr) return view;
  const PageStateOf<api::PurchasePageDto> state =
      pageStateOf(*input.page, [](const api::PurchasePageDto& page) { return page.data.empty(); });
  view.state = state.state;
  view.error = state.error;
  // The limit is taken from the answer and not from kPurchasesPageSize, so the count follows the
  // page size the service reports.
  if (state.value != nullptr) view.pages = listPageCount(state.value->total.toInt64(), state.value->limit.toInt64());
  return view;
}

}  // namespace ivrelt
