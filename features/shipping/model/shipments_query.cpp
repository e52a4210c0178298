/*
 * Holds the page's filter as a value and derives from it what the screen needs. The with…
 * functions take a query and return a changed one, which goes through one shared conversion into
 * the parameters of the list or of the export. The rest turns the service's answers into display
 * texts: card figures, courier rows, page count and total. It keeps no state besides two constant
 * code lists, so results depend on the arguments alone.
 */
#include "features/shipping/model/shipments_query.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "features/shipping/public/parcel.h"
#include "l10n/strings.h"

namespace ivrelt {

// Covers the same six fields as operator==, so equal queries hash alike. An unset provider and an
// empty one hash the same too; equality still tells them apart.
size_t qHash(const ShipmentsQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.firstDay.value_or(QDate()), query.lastDay.value_or(QDate()), query.page,
                    query.provider.value_or(QString()), query.q, query.status.value_or(QString()));
}

ShipmentsQuery withStatus(ShipmentsQuery query, std::optional<QString> status) {
  query.status = std::move(status);
  query.page = 1;
  return query;
}

ShipmentsQuery withProvider(ShipmentsQuery query, std::optional<QString> provider) {
  query.provider = std::move(provider);
  query.page = 1;
  return query;
}

// Trimming here makes " 1042 " and "1042" the same query, so they share one key in the list
// provider.
ShipmentsQuery withSearch(ShipmentsQuery query, const QString& text) {
  query.q = text.trimmed();
  query.page = 1;
  return query;
}

ShipmentsQuery withDays(ShipmentsQuery query, std::optional<QDate> first, std::optional<QDate> last) {
  query.firstDay = first;
  query.lastDay = last;
  query.page = 1;
  return query;
}

// Zero and negative pages become 1. There is no upper limit here, as the query does not know the
// answer's page count.
ShipmentsQuery withPage(ShipmentsQuery query, int page) {
  query.page = std::max(1, page);
  return query;
}

ShipmentsWindow shipmentsWindow(const ShipmentsQuery& query) {
  // One day alone gives no window, so the list is then not limited by date at all.
  if (!query.hasRange()) return {};
  const InstantWindow window = shopWindow(*query.firstDay, *query.lastDay);
  // Takes 1000 microseconds, one millisecond, off the window's end: an end of 18:00:00.000 UTC is
  // sent as 17:59:59.999.
  const Instant last = Instant::fromUtcMicros(window.end.utcMicros() - 1000);
  return {window.start.toUtc().toIso8601(), last.toIso8601()};
}

namespace {

// Leaves the search out of the request when it is empty, instead of sending an empty text.
std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// One body for both parameter types keeps the list and the export on the same filters. Each type
// must therefore have the fields status, provider, from, to and q; a new filter added here reaches
// both. The page is left to the caller.
template <class Params>
Params filterParams(const ShipmentsQuery& query) {
  Params p;
  if (query.status) p.status = api::Status2::fromJson(*query.status);
  if (query.provider) p.provider = api::Provider::fromJson(*query.provider);
  const ShipmentsWindow window = shipmentsWindow(query);
  p.from = window.from;
  p.to = window.to;
  p.q = nonEmpty(query.q);
  return p;
}

}  // namespace

api::AppCouriersShipmentsQuery shipmentsListParams(const ShipmentsQuery& query) {
  return filterParams<api::AppCouriersShipmentsQuery>(query);
}

api::AppExportsExportShipmentsQuery shipmentsExportParams(const ShipmentsQuery& query) {
  return filterParams<api::AppExportsExportShipmentsQuery>(query);
}

QString shipmentsExportName(const QDate& today) {
  return QStringLiteral("shipments-") + calendarDate(today).replace(u' ', u'-') + QStringLiteral(".csv");
}

// Adds up the counts before dividing, so large couriers weigh more. With 90 of 100 and 1 of 10
// delivered it gives 91/110, about 83%, where the mean of the two rates would be 50%. Parcels
// still on the way are in neither sum.
std::optional<double> overallDeliveryRate(const std::vector<api::ShippingProviderStatsDto>& byProvider) {
  std::int64_t delivered = 0;
  std::int64_t settled = 0;
  for (const api::ShippingProviderStatsDto& row : byProvider) {
    delivered += row.delivered.toInt64();
    settled += row.delivered.toInt64() + row.returned.toInt64() + row.failed.toInt64();
  }
  // Without settled parcels the division would be 0/0 and give NaN; none shows as a dash instead.
  if (settled == 0) return std::nullopt;
  return static_cast<double>(delivered) / static_cast<double>(settled);
}

QString percentText(std::optional<double> rate) {
  if (!rate) return QStringLiteral("—");
  // Rounded as a decimal of twelve digits: 23/40 as a double is 57.4999…%, which must show 58%.
  const std::optional<Decimal> percent = Decimal::parse(QString::number(*rate * 100.0, 'g', 12));
  if (!percent) return QStringLiteral("—");
  // Halves go away from zero, so 12.5 becomes 13%.
  return percent->round(0, RoundingMode::halfAwayFromZero).toStringFixed(0) + u'%';
}

namespace {

// The courier table shows the rates the service sent for each row; the overall rate on the card is
// computed from the counts instead.
QString rateOf(const std::optional<api::JsonNumber>& rate) {
  return percentText(rate ? std::optional<double>(rate->toDouble()) : std::nullopt);
}

QString parcelCount(const PosStrings& strings, std::int64_t count) {
  return strings("desk.shipments.parcelCount", {{QStringLiteral("count"), static_cast<qint64>(count)}});
}

}  // namespace

std::vector<ShippingCard> shippingCards(const PosStrings& strings, const api::ShippingStatsDto& stats,
                                        const QString& currency) {
  std::int64_t inFlight = 0;
  // Open parcels come counted by status; the card shows their sum, so 3 booked and 4 in transit
  // give 7.
  for (const auto& [status, count] : stats.open) inFlight += count;
  // Each entry is label, value, hint and the status a tap filters by; none in the last place
  // leaves the card without a filter.
  return {
      {strings("desk.shipments.inFlight"), QString::number(inFlight), strings("desk.shipments.inFlightHint"),
       std::nullopt},
      {strings("desk.shipments.deliveryRate"), percentText(overallDeliveryRate(stats.byProvider)),
       strings("desk.shipments.measured", {{QStringLiteral("n"), static_cast<qint64>(stats.days.toInt64())}}),
       std::nullopt},
      {strings("desk.shipments.codWithCouriers"), money(stats.cod.pendingAmount, currency),
       parcelCount(strings, stats.cod.pendingCount.toInt64()), QStringLiteral("DELIVERED")},
      {strings("desk.shipments.codCollected"), money(stats.cod.collectedAmount, currency),
       parcelCount(strings, stats.cod.collectedCount.toInt64()), std::nullopt},
      {strings("m.shipFailed"), QString::number(stats.failed.toInt64()), strings("desk.shipments.failedHint"),
       QStringLiteral("FAILED")},
  };
}

std::vector<CourierStatsRow> courierStatsRows(const api::ShippingStatsDto& stats) {
  std::vector<CourierStatsRow> rows;
  for (const api::ShippingProviderStatsDto& p : stats.byProvider) {
    // enumCode gives an empty text for a provider this program does not know, so the raw value is
    // taken there and the row can still be named by it.
    const QString code = p.provider.isUnknown() ? p.provider.unknownValue().value_or(QString()) : enumCode(p.provider);
    rows.push_back({courierName(code), QString::number(p.total.toInt64()), QString::number(p.delivered.toInt64()),
                    QString::number(p.returned.toInt64()), QString::number(p.failed.toInt64()), rateOf(p.deliveryRate),
                    rateOf(p.returnRate)});
  }
  return rows;
}

int shipmentsPageCount(const api::GetApiV1AppShipmentsResponse& answer) {
  if (!answer.meta) return 1;
  // Clamped as 64 bits before the cast, so a huge count cannot overflow int; 0 pages for an empty
  // list becomes 1.
  return static_cast<int>(std::clamp<std::int64_t>(answer.meta->totalPages.toInt64(), 1, kMaxListPages));
}

QString shipmentsTotalText(const PosStrings& strings, const api::GetApiV1AppShipmentsResponse& answer) {
  const std::int64_t count =
      answer.meta ? answer.meta->total.toInt64() : static_cast<std::int64_t>(answer.data ? answer.data->size() : 0);
  return strings("desk.shipments.total", {{QStringLiteral("count"), static_cast<qint64>(count)}});
}

// Built on the first call and kept, so the reference stays valid. The texts must match the
// service's JSON values, because a chosen one goes through Status2::fromJson.
const std::vector<QString>& shipmentStatusCodes() {
  static const std::vector<QString> codes{
      QStringLiteral("DRAFT"),      QStringLiteral("BOOKED"),           QStringLiteral("PICKED_UP"),
      QStringLiteral("IN_TRANSIT"), QStringLiteral("OUT_FOR_DELIVERY"), QStringLiteral("DELIVERED"),
      QStringLiteral("RETURNED"),   QStringLiteral("CANCELLED"),        QStringLiteral("FAILED")};
  return codes;
}

// The same holds here: a chosen code goes through Provider::fromJson.
const std::vector<QString>& courierCodes() {
  static const std::vector<QString> codes{
      QStringLiteral("PATHAO"),   QStringLiteral("REDX"),      QStringLiteral("STEADFAST"),
      QStringLiteral("CARRYBEE"), QStringLiteral("PAPERFLY"),  QStringLiteral("SUNDARBAN"),
      QStringLiteral("ECOURIER"), QStringLiteral("OWN_FLEET"), QStringLiteral("MANUAL")};
  return codes;
}

}  // namespace ivrelt
