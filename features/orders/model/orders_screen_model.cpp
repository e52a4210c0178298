/*
 * Turns an OrdersQuery and loaded orders into what the orders screen displays: tabs with counts,
 * filter chips, addresses, table rows and short messages. Apart from the fixed tab list nothing is
 * stored here; results are computed from the arguments. Choosing a tab or removing a chip yields a
 * new query and leaves the given one unchanged, and ordersLocation can turn such a query into an
 * address. Texts are looked up by key in the strings passed in, so they follow the language of
 * that object.
 */
#include "features/orders/model/orders_screen_model.h"

#include <QUrlQuery>

#include "core/format/dates.h"
#include "core/format/day_range.h"
#include "core/list/query_record.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

OrdersTab tab(const char* key, const char* status, bool held = false) {
  OrdersTab out{key, std::nullopt, held};
  // The check keeps "no status" as none; fromLatin1 on a null pointer would give an empty string,
  // which equals no unfiltered query.
  if (status != nullptr) out.status = QString::fromLatin1(status);
  return out;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so references to it stay
// valid. Its order also defines the index that selectedTab returns.
const std::vector<OrdersTab>& ordersTabs() {
  static const std::vector<OrdersTab> tabs{
      tab("m.ordersAll", nullptr),
      tab("m.statusPENDING", "PENDING"),
      tab("m.ordersHeld", nullptr, true),
      tab("m.statusCONFIRMED", "CONFIRMED"),
      tab("m.statusPROCESSING", "PROCESSING"),
      tab("m.statusSHIPPED", "SHIPPED"),
      tab("m.statusDELIVERED", "DELIVERED"),
      tab("m.statusRETURN_REQUESTED", "RETURN_REQUESTED"),
      tab("m.statusCANCELLED", "CANCELLED"),
      tab("m.statusRETURNED", "RETURNED"),
      tab("m.statusREFUNDED", "REFUNDED"),
  };
  return tabs;
}

// None means there is no number to show: the counts are not there yet, or the tab has neither a
// status nor the held mark. Held is tested first because that tab has no status either.
std::optional<qint64> countFor(const OrdersTab& tab, const api::OrderStatusCountsDto* counts) {
  if (counts == nullptr) return std::nullopt;
  if (tab.held) return counts->held.toInt64();
  if (!tab.status) return std::nullopt;
  for (const api::OrderStatusCountDto& entry : counts->byStatus) {
    try {
      const Json value = entry.status.toJson();
      if (value.is_string() && QString::fromStdString(value.get<std::string>()) == *tab.status) {
        return entry.count.toInt64();
      }
    } catch (...) {
      // A status without a value belongs to no tab.
    }
  }
  // The counts have arrived but do not list this status, so the number is a real zero rather than
  // none.
  return 0;
}

// Status and held must both match. A query for PENDING with held switched on fits no tab and gives
// none.
std::optional<std::size_t> selectedTab(const OrdersQuery& query) {
  const std::vector<OrdersTab>& tabs = ordersTabs();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].status == query.status && tabs[i].held == query.held) return i;
  }
  return std::nullopt;
}

OrdersQuery withTab(const OrdersQuery& query, const OrdersTab& tab) {
  OrdersQueryEdit edit;
  // Assigning the tab's optional sets the outer one even when the tab has no status, so the first
  // tab clears the status instead of leaving the old one. Filters, search and sort are carried
  // over.
  edit.status = tab.status;
  edit.held = tab.held;
  return query.copyWith(edit);
}

// Text other than FRAUD or REVIEW gets the label for real, so callers check first whether there is
// a class at all.
QString fraudLabel(const PosStrings& strings, const QString& fraudClass) {
  if (fraudClass == u"FRAUD") return strings("m.fraudFraud");
  if (fraudClass == u"REVIEW") return strings("m.fraudReview");
  return strings("m.fraudReal");
}

QString sortLabel(const PosStrings& strings, const OrdersQuery& query) {
  if (query.sortBy == u"grandTotal") return strings("m.sortHighestTotal");
  // Sorting by order number shares the newest and oldest wording with sorting by date.
  return strings(query.ascending ? "m.sortOldest" : "m.sortNewest");
}

// Each chip pairs its label with the query that results from removing it, so a click needs no
// further work on the filters.
std::vector<OrdersFilterChip> filterChips(const PosStrings& strings, const OrdersQuery& query) {
  const MobileStrings m(strings);
  std::vector<OrdersFilterChip> chips;
  const QString colon = QStringLiteral(": ");
  // Each call starts from the original query, so one chip's removal never includes another's.
  auto edited = [&query](auto set) {
    OrdersQueryEdit edit;
    set(edit);
    return query.copyWith(edit);
  };
  if (query.range != OrdersRange::all) {
    // Going back to all also makes copyWith drop the custom days.
    chips.push_back({rangeLabel(strings, query), edited([](OrdersQueryEdit& e) { e.range = OrdersRange::all; })});
  }
  if (query.paymentStatus) {
    chips.push_back({strings("m.paymentLabel") + colon + paymentStatusLabel(m, query.paymentStatus),
                     edited([](OrdersQueryEdit& e) { e.paymentStatus = std::optional<QString>(); })});
  }
  if (query.fraudClass) {
    chips.push_back({strings("m.fraudCheckLabel") + colon + fraudLabel(strings, *query.fraudClass),
                     edited([](OrdersQueryEdit& e) { e.fraudClass = std::optional<QString>(); })});
  }
  if (query.flagged) {
    chips.push_back({strings("m.flaggedOnly"), edited([](OrdersQueryEdit& e) { e.flagged = false; })});
  }
  if (query.duplicate) {
    chips.push_back({strings("m.repeatsOnly"), edited([](OrdersQueryEdit& e) { e.duplicate = false; })});
  }
  if (query.shipmentStatus) {
    chips.push_back({strings("m.shipment") + colon + shipmentStatusLabel(m, query.shipmentStatus),
                     edited([](OrdersQueryEdit& e) { e.shipmentStatus = std::optional<QString>(); })});
  }
  // Field and direction share one chip, as they share one count in filterCount, and removing it
  // resets both.
  if (query.sortBy != u"placedAt" || query.ascending) {
    chips.push_back({sortLabel(strings, query), edited([](OrdersQueryEdit& e) {
                       e.sortBy = QStringLiteral("placedAt");
                       e.ascending = false;
                     })});
  }
  // An edit has no customer field, so this chip builds a new query. It keeps the tab and drops the
  // search and the other filters along with the customer.
  if (query.customerId) {
    OrdersQuery tabOnly;
    tabOnly.status = query.status;
    tabOnly.held = query.held;
    chips.push_back({strings("desk.orders.oneCustomer"), tabOnly});
  }
  return chips;
}

QString ordersLocation(const std::optional<QString>& orderId, const OrdersQuery& query) {
  // The id is percent-encoded so that it stays one path segment: "a/b" becomes "a%2Fb".
  const QString path = orderId ? QStringLiteral("/orders/") + QString::fromUtf8(QUrl::toPercentEncoding(*orderId))
                               : QStringLiteral("/orders");
  return list_detail::locationText(path, query.toUri());
}

// With A, B, C listed and B open, +1 gives C. From C, +1 is clamped back to C and the result is
// none, so nothing is reopened. When no order is open, or the open one is not in the list, the
// first id is the target whatever the delta.
std::optional<QString> stepTarget(const QStringList& ids, const std::optional<QString>& openId, int delta) {
  if (ids.isEmpty()) return std::nullopt;
  const qsizetype at = openId ? ids.indexOf(*openId) : -1;
  const qsizetype target = at < 0 ? 0 : std::clamp<qsizetype>(at + delta, 0, ids.size() - 1);
  if (openId && ids[target] == *openId) return std::nullopt;
  return ids[target];
}

QString numberOf(const std::vector<api::AppOrderRowDto>& rows, const QString& id) {
  for (const api::AppOrderRowDto& row : rows) {
    if (row.id == id) return row.orderNumber;
  }
  // An order that is not among the loaded rows is shown by the first eight characters of its id.
  return id.left(8);
}

std::vector<BulkProblemLine> bulkProblemLines(const std::vector<api::AppOrderRowDto>& rows,
                                              const std::vector<api::BulkOrderFailureDto>& failures) {
  std::vector<BulkProblemLine> out;
  out.reserve(failures.size());
  for (const api::BulkOrderFailureDto& failure : failures) {
    out.push_back({QStringLiteral("#") + numberOf(rows, failure.id), failure.reason});
  }
  return out;
}

QString bulkConfirmToast(const PosStrings& strings, const api::BulkOrderStatusResultDto& result) {
  const MobileStrings m(strings);
  // Failed orders are counted with the skipped ones: 5 updated, 2 skipped and 1 failed are
  // reported as 5 and 3.
  return m.bulkResult(result.updated.toInt64(), result.skipped.toInt64() + static_cast<qint64>(result.failed.size()));
}

QString bulkBookToast(const PosStrings& strings, const api::BulkBookShipmentsResultDto& result) {
  return strings("m.bulkQueued", {{QStringLiteral("count"), static_cast<qint64>(result.queued.toInt64())}});
}

// The date is the Dhaka day: an export at 20:00 UTC on 1 May is named for 2 May.
QString ordersExportName(const Instant& now) {
  return QStringLiteral("orders-") + apiDay(dhakaToday(now)) + QStringLiteral(".csv");
}

// One flexible column is enough because orderTableRow packs the whole order into a single cell.
std::vector<ColumnSpec> ordersColumns() { return {{"m.tabOrders", {.flex = 1}}}; }

namespace {

template <class E>
std::optional<QString> codeOf(const std::optional<E>& value) {
  // Unknown values are turned away before toJson, as they may have no JSON value to give.
  if (!value || value->isUnknown()) return std::nullopt;
  // `template` is required here because the type that toJson returns depends on E.
  return QString::fromStdString(value->toJson().template get<std::string>());
}

}  // namespace

// Builds one cell: number and marks with the total at the end, customer and item count with the
// time below, then the badges in the order they are pushed.
TableRow orderTableRow(const PosStrings& strings, const api::AppOrderRowDto& row) {
  const MobileStrings m(strings);
  TableCell cell{QStringLiteral("#") + row.orderNumber};
  QStringList tips;
  QString csv = cell.text;
  // A real or missing classification adds no mark. The fraud label goes into both the tip and the
  // exported text, while the repeat note further down goes into the tip only.
  if (row.fraudClassification == u"REVIEW" || row.fraudClassification == u"FRAUD") {
    cell.marks.push_back({Glyph::shield, row.fraudClassification == u"FRAUD" ? Tone::bad : Tone::warn});
    tips.push_back(fraudLabel(strings, *row.fraudClassification));
    csv += u' ' + tips.back();
  }
  if (row.duplicateOfNumber) {
    cell.marks.push_back({Glyph::repeat, Tone::warn});
    tips.push_back(strings("m.duplicateOf", {{QStringLiteral("number"), *row.duplicateOfNumber}}));
  }
  if (!tips.isEmpty()) cell.tip = tips.join(u'\n');
  cell.csv = csv;
  cell.end = money(row.grandTotal, row.currency);
  // An empty name is treated like a missing one. The parentheses are needed because + binds
  // tighter than the conditional.
  cell.sub = (row.customerName && !row.customerName->isEmpty() ? *row.customerName : m.customerFallback()) +
             QStringLiteral(" \u00B7 ") + m.items(row.itemCount.toInt64());
  cell.endSub = shortDateTime(row.placedAt);
  cell.badges.push_back({orderStatusLabel(m, row.status), orderStatusTone(row.status)});
  cell.badges.push_back({paymentStatusLabel(m, row.paymentStatus), paymentStatusTone(row.paymentStatus)});
  // Without a shipment there is no badge. A courier whose name comes out empty is left off
  // together with its separator.
  if (row.shipmentStatus) {
    const QString courier = row.courier ? courierName(row.courier) : QString();
    cell.badges.push_back({(courier.isEmpty() ? QString() : courier + QStringLiteral(" \u00B7 ")) +
                               shipmentStatusLabel(m, row.shipmentStatus),
                           shipmentStatusTone(row.shipmentStatus)});
  }
  cell.badges.push_back({placedOnLabel(m, row.source, codeOf(row.placedOn)), Tone::neutral});
  const std::optional<QString> traffic = codeOf(row.traffic);
  // Traffic earns a badge only when its code has a label, unlike the place of the order, which is
  // shown on each row.
  if (const std::optional<QString> label = trafficLabel(m, traffic)) {
    cell.badges.push_back({*label, trafficTone(traffic)});
  }
  return TableRow{row.id, {cell}};
}

// The row count is cast to qint64 so that both numbers enter the text as the same type.
QString shownLine(const PosStrings& strings, std::size_t shown, qint64 total) {
  return strings("desk.orders.shown",
                 {{QStringLiteral("shown"), static_cast<qint64>(shown)}, {QStringLiteral("total"), total}});
}

}  // namespace ivrelt
