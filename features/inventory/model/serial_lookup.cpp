/*
 * Turns one looked-up serial-numbered unit into display text, and fetches units by serial.
 * unitLines builds the card from top to bottom and takes its warranty line from warrantyText;
 * optional parts are joined with one shared separator. lookupSerial passes on the string it gets
 * unchanged, so blank input has to be stopped by serialToFind before it. No state is kept between
 * calls.
 */
#include "features/inventory/model/serial_lookup.h"

#include <QStringList>

#include "app/router/routes.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

const QString kJoin = QStringLiteral(" · ");

// Text that does not parse as an instant is shown as it came, so the line is not left blank.
QString serialWhen(const QString& text) {
  const std::optional<Instant> at = parseInstant(text);
  return at ? shortDateTime(*at) : text;
}

}  // namespace

SerialBadge serialStatusBadge(const PosStrings& strings, const api::SerialLookupDtoStatus& status) {
  using S = api::SerialLookupDtoStatus;
  struct Known {
    S::Member member;
    const char* key;
    Tone tone;
  };
  // A status without a row here falls through to the wording made from its raw value, in the
  // neutral tone.
  static constexpr Known kKnown[] = {
      {S::inStock, "sf.ser.status.IN_STOCK", Tone::good},
      {S::sold, "sf.ser.status.SOLD", Tone::info},
      {S::returned, "sf.ser.status.RETURNED", Tone::neutral},
      {S::rma, "sf.ser.status.RMA", Tone::warn},
      {S::damaged, "sf.ser.status.DAMAGED", Tone::warn},
      {S::returnedToSupplier, "sf.ser.status.RETURNED_TO_SUPPLIER", Tone::neutral},
  };
  for (const Known& known : kKnown) {
    if (status == known.member) return {strings(known.key), known.tone};
  }
  // Underscores become spaces and only the first letter is raised: ON_LOAN gives "On loan".
  // Without a raw value the text stays empty, hence the check before words[0] is touched.
  QString words = status.unknownValue().value_or(QString()).toLower().replace(u'_', u' ');
  if (!words.isEmpty()) words[0] = words[0].toUpper();
  return {words, Tone::neutral};
}

WarrantyText warrantyText(const PosStrings& strings, const api::SerialLookupDto& unit) {
  WarrantyText out;
  if (!unit.warrantyDaysLeft) {
    out.text = strings("sf.ser.noWarranty");
  } else {
    const qint64 days = unit.warrantyDaysLeft->toInt64();
    // Zero days left still counts as covered; only a negative number has run out. The sign is
    // flipped for the text, so -3 is passed on as 3.
    out.ranOut = days < 0;
    out.text = days < 0 ? strings("sf.ser.ranOut", {{QStringLiteral("days"), -days}})
                        : strings("sf.ser.daysLeft", {{QStringLiteral("days"), days}});
  }
  if (const std::optional<Instant> end = parseInstant(unit.warrantyEndsAt)) {
    // The day is taken in Dhaka time, six hours ahead of UTC: an end at 20:00 UTC on the 1st is
    // shown as the 2nd.
    out.text += kJoin + strings("sf.ser.until", {{QStringLiteral("date"), calendarDate(inDhaka(*end).date)}});
  }
  return out;
}

QString unitTitle(const api::SerialLookupDto& unit) { return unit.productName + kJoin + unit.serial; }

std::vector<UnitLine> unitLines(const PosStrings& strings, const api::SerialLookupDto& unit, const QString& currency) {
  std::vector<UnitLine> lines;
  lines.push_back({QStringLiteral("SKU"), unit.sku});
  const WarrantyText warranty = warrantyText(strings, unit);
  lines.push_back({strings("sf.ser.warranty"), warranty.text, warranty.ranOut});
  if (unit.soldAt) {
    UnitLine sold{strings("sf.ser.soldOn"), serialWhen(*unit.soldAt)};
    // The link needs both: an id to open and a number to show.
    if (unit.orderId && !unit.orderId->isEmpty() && unit.orderNumber && !unit.orderNumber->isEmpty()) {
      sold.linkText = u'#' + *unit.orderNumber;
      sold.linkTo = Routes::order(*unit.orderId);
    }
    lines.push_back(sold);
  }
  QStringList customer;
  if (unit.customerName && !unit.customerName->isEmpty()) customer.push_back(*unit.customerName);
  if (unit.customerPhone && !unit.customerPhone->isEmpty()) customer.push_back(*unit.customerPhone);
  if (!customer.isEmpty()) lines.push_back({strings("sf.ser.customer"), customer.join(kJoin)});
  lines.push_back({strings("sf.ser.location"), unit.locationName});
  // The receiving time comes first and is there for each unit; supplier and cost follow only when
  // known.
  QStringList bought{serialWhen(unit.receivedAt)};
  if (unit.supplierName && !unit.supplierName->isEmpty()) bought.push_back(*unit.supplierName);
  if (unit.unitCost) bought.push_back(money(*unit.unitCost, currency));
  lines.push_back({strings("sf.ser.bought"), bought.join(kJoin)});
  if (unit.note && !unit.note->trimmed().isEmpty()) lines.push_back({strings("sf.sup.note"), *unit.note});
  return lines;
}

std::optional<QString> serialToFind(const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Both parameters are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<std::vector<api::SerialLookupDto>> lookupSerial(std::shared_ptr<api::AppClient> client, QString serial) {
  co_return co_await apiCall(client->appLotsSerialLookup(serial));
}

}  // namespace ivrelt::inventory
