#pragma once
// What the online orders list shows: the tab, the held view, the search, one customer, the
// payment, fraud-check and shipment filters, the flagged and repeats switches, the date range
// and the sort. One value is at once the address's query string, the key of the list state,
// the source of the list and export request parameters, and what the filters dialog edits.
// Days are shop days on the fixed UTC+6 clock.
#include <QDate>
#include <QHashFunctions>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/orders_decl.h"
#include "core/time/instant.h"

namespace ivrelt {

class PosStrings;

namespace api {
struct AppOrderRowDto;
}

enum class OrdersRange { all, today, week, month, custom };

// "all", "today", "week", "month", "custom": the form in addresses and cache keys.
QString ordersRangeName(OrdersRange range);
// "OrdersRange.week".
QString ordersRangeText(OrdersRange range);
std::optional<OrdersRange> ordersRangeNamed(const QString& name);

using OrdersParams = QMap<QString, QString>;
// The query string's pairs in the order they are written.
using OrdersUri = std::vector<std::pair<QString, QString>>;

// An edit of a query: a field given (the outer optional set) is replaced, also by none.
struct OrdersQueryEdit {
  std::optional<std::optional<QString>> status;
  std::optional<std::optional<QString>> paymentStatus;
  std::optional<std::optional<QString>> fraudClass;
  std::optional<std::optional<QString>> shipmentStatus;
  std::optional<std::optional<QDate>> firstDay;
  std::optional<std::optional<QDate>> lastDay;
  std::optional<bool> held;
  std::optional<bool> flagged;
  std::optional<QString> q;
  std::optional<bool> duplicate;
  std::optional<OrdersRange> range;
  std::optional<QString> sortBy;
  std::optional<bool> ascending;
};

struct OrdersWindow {
  std::optional<Instant> from;
  std::optional<Instant> to;
  friend bool operator==(const OrdersWindow&, const OrdersWindow&) = default;
};

struct OrdersQuery {
  std::optional<QString> status;
  bool held = false;
  bool flagged = false;
  std::optional<QString> paymentStatus;
  QString q;  // trimmed; empty when not searching
  std::optional<QString> customerId;
  std::optional<QString> fraudClass;
  bool duplicate = false;
  OrdersRange range = OrdersRange::all;
  std::optional<QDate> firstDay;  // only with a custom range
  std::optional<QDate> lastDay;
  QString sortBy = QStringLiteral("placedAt");
  bool ascending = false;
  std::optional<QString> shipmentStatus;

  // Never fails; unknown keys are ignored.
  static OrdersQuery fromUri(const OrdersParams& params);
  // Empty for the default query.
  OrdersUri toUri() const;
  // The customer cannot change here; the days stay only while the range is custom.
  OrdersQuery copyWith(const OrdersQueryEdit& edit) const;
  // The dialog's filters reset; the tab, the search and the customer stay.
  OrdersQuery cleared() const;
  // The dialog filters in force (not the tab, the search or the customer).
  int filterCount() const;
  bool filtered() const { return filterCount() > 0 || !q.isEmpty(); }
  // Whether a changed row still belongs here, as far as the row can tell.
  bool admits(const api::AppOrderRowDto& row) const;
  // The local-cache key of the first page; the search is not part of it.
  QString cacheKey() const;
  // The instants sent for the range, at `now`.
  OrdersWindow window(const Instant& now = Instant::nowUtc()) const;

  // The endpoint's enumerations; a text they do not know gives their catch-all, which cannot be
  // sent (the request fails before it leaves).
  std::optional<api::Status> statusParam() const;
  std::optional<api::PaymentStatus> paymentParam() const;
  std::optional<api::FraudClassification> fraudParam() const;
  std::optional<api::ShipmentStatusFilter> shipmentParam() const;
  api::SortBy sortParam() const;

  friend bool operator==(const OrdersQuery&, const OrdersQuery&) = default;
};
size_t qHash(const OrdersQuery& query, size_t seed = 0) noexcept;

// The range in the language shown: "Any", "Today", "Last 7 days", "Last 30 days", one day or
// "first – last".
QString rangeLabel(const PosStrings& strings, const OrdersQuery& query);

namespace orders_detail {
// "yyyy-MM-dd" with ASCII digits; out-of-range months and days roll over.
std::optional<QDate> parseDay(const QString& text);
}  // namespace orders_detail

}  // namespace ivrelt
