/*
 * Turns an order's serials data and the typed scan texts into a card to draw, and the same texts
 * into the body to save. Both sides read a field through parseSerials by order item id, so the
 * scanned count and the saved serials agree. The remaining functions are thin requests that take
 * their arguments by value, which keeps the client and ids alive while the task is suspended.
 */
#include "features/orders/model/order_serials.h"

#include <QLocale>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/serials.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

// The day is the one in Dhaka, not in UTC: an end at 20:00 UTC on 1 January reads as 2 January.
// Text that does not parse is shown unchanged.
QString warrantyDate(const QString& text) {
  const std::optional<Instant> end = parseInstant(text);
  if (!end) return text;
  return calendarDate(inDhaka(*end).date);
}

}  // namespace

SerialsCardView serialsCardView(const MobileStrings& strings, SerialsLoad load, const api::OrderSerialsDto* data,
                                const QString& status, bool canUpdate, const QHash<QString, QString>& fields) {
  SerialsCardView v;
  if (load == SerialsLoad::failed) {
    // Hiding the card would let an order ship without anyone seeing its units are unscanned.
    v.shown = true;
    v.failed = true;
    return v;
  }
  // While loading, without data, or when the order has neither units nor missing serials, the card
  // stays hidden. The checks below may therefore dereference `data`.
  if (load != SerialsLoad::loaded || data == nullptr || (data->units.empty() && data->missing.empty())) return v;
  v.shown = true;
  // Scanning needs both the permission and one of these three statuses; in any other status
  // missing lines appear as plain warnings.
  v.entryOpen = canUpdate && (status == u"PENDING" || status == u"CONFIRMED" || status == u"PROCESSING");
  // Depends on what the service still lacks, not on what is typed, so saving can be offered while
  // serialsToSave has nothing to give.
  v.save = v.entryOpen && !data->missing.empty();
  v.hint = data->missing.empty() ? strings.serialsDoneHint() : strings.serialsToScanHint();
  for (const api::OrderSerialUnitDto& unit : data->units) {
    v.units.push_back({unit.serial, unit.warrantyEndsAt
                                        ? strings.serialsWarrantyUntil(warrantyDate(*unit.warrantyEndsAt))
                                        : strings.serialsNoWarranty()});
  }
  for (const api::OrderSerialsMissingDto& line : data->missing) {
    SerialLineView row;
    row.orderItemId = line.orderItemId;
    row.name = line.name;
    row.missing = line.missing.toInt64();
    row.field = v.entryOpen;
    if (row.field) {
      row.label = line.name;
      // A line nobody has typed in has no entry in `fields`; value() then gives an empty string.
      // Two serials read for a line missing three are counted as 2 against 3.
      row.scanned = strings.serialsScanned(parseSerials(fields.value(line.orderItemId)).size(), row.missing);
    } else {
      row.label = strings.serialsStillToScan(line.name, row.missing);
    }
    v.lines.push_back(std::move(row));
  }
  return v;
}

std::optional<api::AssignSerialsDto> serialsToSave(const api::OrderSerialsDto& data,
                                                   const QHash<QString, QString>& fields) {
  api::AssignSerialsDto body;
  for (const api::OrderSerialsMissingDto& line : data.missing) {
    const QStringList serials = parseSerials(fields.value(line.orderItemId));
    // Untouched lines are left out, so with three lines missing and one filled in the body carries
    // that one line.
    if (serials.isEmpty()) continue;
    api::AssignSerialsLineDto out;
    out.orderItemId = line.orderItemId;
    out.serials = std::vector<QString>(serials.begin(), serials.end());
    body.lines.push_back(std::move(out));
  }
  // An empty result lets the caller skip the request instead of sending a body without lines.
  if (body.lines.empty()) return std::nullopt;
  return body;
}

QCoro::Task<api::OrderSerialsDto> fetchOrderSerials(std::shared_ptr<api::AppClient> client, QString orderId) {
  co_return co_await apiCall(client->appLotsListOrderSerials(orderId));
}

QCoro::Task<api::OrderSerialsDto> assignOrderSerials(std::shared_ptr<api::AppClient> client, QString orderId,
                                                     api::AssignSerialsDto body) {
  co_return co_await apiCall(client->appLotsAssignOrderSerials(orderId, body));
}

QCoro::Task<std::vector<api::ShipmentDto>> fetchOrderShipments(std::shared_ptr<api::AppClient> client,
                                                               QString orderId) {
  co_return co_await apiCall(client->appShippingOrderShipments(orderId));
}

}  // namespace ivrelt
