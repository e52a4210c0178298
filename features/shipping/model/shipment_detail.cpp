/*
 * Turns one shipment into the ready-made texts and tones the parcel pane shows. shipmentEvents
 * first reads the courier's loosely typed JSON into events, tolerating missing or wrongly typed
 * fields, and shipmentDetailView then turns those into timeline lines. Facts that are absent
 * either lose their row or show a placeholder, depending on the row.
 */
#include "features/shipping/model/shipment_detail.h"

#include <QStringList>

#include <algorithm>

#include "core/format/dates.h"
#include "core/format/web_link.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "features/shipping/public/parcel.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// A missing key, a null or a number gives nothing; an empty string is still a value and comes back
// as empty text.
std::optional<QString> textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

std::vector<ShipmentEvent> shipmentEvents(const std::optional<Json>& events) {
  std::vector<ShipmentEvent> out;
  if (!events || !events->is_array()) return out;
  for (const Json& element : *events) {
    if (!element.is_object()) continue;
    ShipmentEvent e;
    e.status = textAt(element, "status").value_or(QString());
    e.rawStatus = textAt(element, "rawStatus");
    e.note = textAt(element, "note");
    e.source = textAt(element, "source");
    // An event without a time is kept, and its timeline line then has an empty time.
    if (const std::optional<QString> at = textAt(element, "at")) e.at = Instant::parseIso8601(*at);
    out.push_back(std::move(e));
  }
  // The order rests on the list alone: the times are not compared, so a list that is not oldest
  // first comes out equally unsorted.
  std::reverse(out.begin(), out.end());
  return out;
}

ShipmentDetailView shipmentDetailView(const PosStrings& strings, const api::ShipmentDto& s, bool canReadOrders) {
  const MobileStrings m(strings);
  ShipmentDetailView v;
  v.heading = courierName(enumCode(s.provider));
  if (s.orderNumber) v.heading += QStringLiteral(" · #") + *s.orderNumber;
  v.openOrder = canReadOrders;

  const QString status = enumCode(s.status);
  v.badges.push_back({shipmentStatusLabel(m, status), shipmentStatusTone(status)});
  const QString kind = enumCode(s.kind);
  if (!kind.isEmpty() && kind != u"FORWARD")
    v.badges.push_back({strings(QStringLiteral("desk.shipments.kind.") + kind), Tone::info});
  const bool cod = parcelHasCod(s.codAmount);
  if (cod) {
    // Cash to collect shows as owed until a collection time exists, then as handed over. A parcel
    // without cash gets neither badge.
    v.badges.push_back(s.codCollectedAt ? ShipmentBadge{strings("desk.shipments.cashHandedOver"), Tone::good}
                                        : ShipmentBadge{strings("desk.shipments.cashOwed"), Tone::warn});
  }

  const QString dash = QStringLiteral("—");
  v.rows.push_back({strings("desk.shipments.courierSays"), s.rawStatus.value_or(dash)});
  // The last value marks the row as copyable. The consignment id takes the place of a missing
  // tracking number, and with neither the row is left out.
  if (const std::optional<QString>& tracking = s.trackingNumber ? s.trackingNumber : s.consignmentId)
    v.rows.push_back({strings("desk.shipments.tracking"), *tracking, true});
  if (cod) v.rows.push_back({strings("m.codAmount"), money(s.codAmount, s.currency)});
  // Depends on the collection time alone, so it can appear even when the amount row above does
  // not.
  if (s.codCollectedAt) v.rows.push_back({strings("desk.shipments.cashHandedOver"), shortDateTime(*s.codCollectedAt)});
  // A missing cost is put in words rather than as a dash; a cost of zero is present and so shows
  // as money.
  v.rows.push_back(
      {strings("desk.shipments.cost"), s.cost ? money(s.cost, s.currency) : strings("desk.shipments.notReported")});
  v.rows.push_back(
      {strings("desk.shipments.weight"), s.weightGrams ? s.weightGrams->toString() + QStringLiteral(" g") : dash});
  v.rows.push_back({strings("desk.shipments.booked"), shortDateTime(s.bookedAt.value_or(s.createdAt))});
  if (s.deliveredAt) v.rows.push_back({strings("m.shipDelivered"), shortDateTime(*s.deliveredAt)});
  if (s.lastSyncedAt) v.rows.push_back({strings("desk.shipments.lastSynced"), shortDateTime(*s.lastSyncedAt)});
  if (s.failureMessage && !s.failureMessage->isEmpty()) v.failure = *s.failureMessage;
  // A label address that safeLink rejects leaves labelUrl unset, so the pane has no link to offer.
  if (const std::optional<QUrl> label = safeLink(s.labelUrl)) v.labelUrl = label->toString();

  const std::optional<Json> events = s.events ? std::optional<Json>(s.events->json()) : std::nullopt;
  for (const ShipmentEvent& e : shipmentEvents(events)) {
    QStringList sub;
    if (e.rawStatus) sub.push_back(*e.rawStatus);
    if (e.note) sub.push_back(*e.note);
    if (e.source) {
      const QString key = QStringLiteral("desk.shipments.source.") + *e.source;
      // A source with no translation shows as the service sent it, so a new source value still
      // reads as something.
      sub.push_back(strings.has(key) ? strings(key) : *e.source);
    }
    // An event without a status gets a dash as its title, but its raw status, note and source
    // still show below.
    v.timeline.push_back({e.status.isEmpty() ? dash : shipmentStatusLabel(m, e.status), sub.join(QStringLiteral(" · ")),
                          e.at ? shortDateTime(*e.at) : QString(), shipmentStatusTone(e.status)});
  }
  return v;
}

}  // namespace ivrelt
