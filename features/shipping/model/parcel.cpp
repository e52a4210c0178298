/*
 * Reduces the two shipment shapes the service sends to one Parcel, and decides from its status,
 * direction and cash which actions a row offers. parcelLineView works from the full shipment
 * instead and builds the row's title, subtitle and status. Both sides use parcelHasCod, so the
 * cash action and the cash text agree on what counts as cash to collect.
 */
#include "features/shipping/public/parcel.h"

#include <QStringList>

#include "core/format/dates.h"
#include "core/format/web_link.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

bool parcelHasCod(const std::optional<QString>& codAmount) { return parseMoney(codAmount) > Decimal(); }

Parcel parcelFromShipment(const api::ShipmentDto& shipment) {
  return Parcel{.id = shipment.id,
                .status = enumCode(shipment.status),
                .forward = enumCode(shipment.kind) == u"FORWARD",
                .codAmount = shipment.codAmount,
                .codCollected = shipment.codCollectedAt.has_value(),
                .trackingUrl = shipment.trackingUrl};
}

// A summary is taken as a forward parcel, so once delivered it can offer collect-back and
// exchange.
Parcel parcelFromSummary(const api::OrderShipmentSummaryDto& summary) {
  return Parcel{.id = summary.id,
                .status = enumCode(summary.status),
                .forward = true,
                .codAmount = summary.codAmount,
                .codCollected = summary.codCollectedAt.has_value(),
                .trackingUrl = summary.trackingUrl};
}

ParcelButtons parcelButtons(const Parcel& parcel, std::optional<bool> canManage) {
  ParcelButtons b;
  // A tracking page that is no web address is not offered: it could not be opened safely.
  b.track = safeLink(parcel.trackingUrl).has_value();
  // A permission not yet known counts as refused, which leaves tracking as the one button
  // possible.
  if (!canManage.value_or(false)) return b;
  const bool delivered = parcel.status == u"DELIVERED";
  // An unknown status counts as under way: the courier may still hold the parcel.
  const bool ended = parcel.status == u"FAILED" || parcel.status == u"CANCELLED" || parcel.status == u"RETURNED";
  b.sync = true;
  b.cancel = !ended && !delivered;
  // A delivered parcel with "500.00" to collect offers this until the cash is marked collected;
  // from then on the badge shows instead.
  b.codCollected = delivered && parcelHasCod(parcel.codAmount) && !parcel.codCollected;
  b.codDoneBadge = parcel.codCollected;
  // A parcel that is itself a return or an exchange gets neither this nor the exchange below.
  b.collectBack = delivered && parcel.forward;
  b.exchange = b.collectBack;
  return b;
}

ParcelLineView parcelLineView(const PosStrings& strings, const api::ShipmentDto& shipment) {
  const MobileStrings m(strings);
  ParcelLineView v;
  QStringList title;
  if (shipment.orderNumber) title.push_back(u'#' + *shipment.orderNumber);
  title.push_back(courierName(enumCode(shipment.provider)));
  const QString kind = enumCode(shipment.kind);
  // The ordinary forward kind goes unnamed; only other kinds add their label to the title.
  if (!kind.isEmpty() && kind != u"FORWARD") title.push_back(strings(QStringLiteral("desk.shipments.kind.") + kind));
  // Drops an empty courier name, which would otherwise leave a dangling separator after the order
  // number.
  title.removeAll(QString());
  v.title = title.join(QStringLiteral(" · "));

  QStringList sub{shortDateTime(shipment.bookedAt.value_or(shipment.createdAt))};
  // The consignment id stands in when there is no tracking number; with neither, the subtitle goes
  // without this part.
  if (const std::optional<QString>& tracking =
          shipment.trackingNumber ? shipment.trackingNumber : shipment.consignmentId)
    sub.push_back(*tracking);
  if (parcelHasCod(shipment.codAmount))
    sub.push_back(strings("m.codAmount") + QStringLiteral(": ") + money(shipment.codAmount, shipment.currency));
  v.subtitle = sub.join(QStringLiteral(" · "));
  const QString status = enumCode(shipment.status);
  v.status = shipmentStatusLabel(m, status);
  v.tone = shipmentStatusTone(status);
  return v;
}

}  // namespace ivrelt
