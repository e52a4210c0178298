#pragma once
// What the shipments page lists and counts, as plain values: the list's filter, the request and
// export parameters it gives, the figures of the period's cards and the courier table.
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/shipping.h"

namespace ivrelt {

class PosStrings;

inline constexpr int kShipmentsPageSize = 25;

struct ShipmentsQuery {
  std::optional<QDate> firstDay;
  std::optional<QDate> lastDay;
  int page = 1;
  std::optional<QString> provider;  // a courier's JSON value
  QString q;                        // trimmed; empty for none
  std::optional<QString> status;    // a shipment status's JSON value

  bool hasRange() const { return firstDay && lastDay; }
  friend bool operator==(const ShipmentsQuery&, const ShipmentsQuery&) = default;
};
size_t qHash(const ShipmentsQuery& query, size_t seed = 0) noexcept;

// Every change but paging goes back to page 1 and keeps the other filters.
ShipmentsQuery withStatus(ShipmentsQuery query, std::optional<QString> status);
ShipmentsQuery withProvider(ShipmentsQuery query, std::optional<QString> provider);
ShipmentsQuery withSearch(ShipmentsQuery query, const QString& text);
ShipmentsQuery withDays(ShipmentsQuery query, std::optional<QDate> first, std::optional<QDate> last);
ShipmentsQuery withPage(ShipmentsQuery query, int page);

// The shop days as ISO-8601 UTC texts, the end inclusive to the millisecond; none without both days.
struct ShipmentsWindow {
  std::optional<QString> from;
  std::optional<QString> to;
};
ShipmentsWindow shipmentsWindow(const ShipmentsQuery& query);
api::AppCouriersShipmentsQuery shipmentsListParams(const ShipmentsQuery& query);
// The same filters; the export has its own page and size.
api::AppExportsExportShipmentsQuery shipmentsExportParams(const ShipmentsQuery& query);
// "shipments-5-Mar-2025.csv" on that shop day.
QString shipmentsExportName(const QDate& today);

// Delivered over delivered, returned and failed, over every courier; none when nothing settled.
std::optional<double> overallDeliveryRate(const std::vector<api::ShippingProviderStatsDto>& byProvider);
// "90%", "13%" for 0.125; "—" for none.
QString percentText(std::optional<double> rate);

// The five cards; a tap sets the status filter, when the card has one.
struct ShippingCard {
  QString label;
  QString value;
  QString hint;
  std::optional<QString> status;
};
std::vector<ShippingCard> shippingCards(const PosStrings& strings, const api::ShippingStatsDto& stats,
                                        const QString& currency);

struct CourierStatsRow {
  QString courier;
  QString total;
  QString delivered;
  QString returned;
  QString failed;
  QString deliveryRate;
  QString returnRate;
};
std::vector<CourierStatsRow> courierStatsRows(const api::ShippingStatsDto& stats);

// The pages the pager offers: the answer's, 1 without one, within 1 and 2^20.
int shipmentsPageCount(const api::GetApiV1AppShipmentsResponse& answer);
// "{count} parcels": the answer's total, else the rows it holds.
QString shipmentsTotalText(const PosStrings& strings, const api::GetApiV1AppShipmentsResponse& answer);

// The filter drop-downs' values in the order shown.
const std::vector<QString>& shipmentStatusCodes();
const std::vector<QString>& courierCodes();

}  // namespace ivrelt
