/*
 * Turns a stock location into its row texts, and edited fields into the request that creates or
 * changes one. LocationForm::of() copies a location into editable fields and request() later reads
 * them; whether `editing` is set picks between the two endpoints and bodies. codeFilter() stands
 * apart from both: request() does not call it, so typed text has to pass through it before it
 * reaches the form.
 */
#include "features/inventory/model/location_form.h"

#include <QStringList>

#include "core/api/endpoint_support.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

// Compares against ASCII ranges, since QChar::isLetterOrNumber() would also let in letters such as
// é. Other characters are dropped, not replaced: "A 1é-b" becomes "A1-b".
QString codeFilter(const QString& text) {
  QString out;
  for (const QChar c : text) {
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    const bool digit = c >= u'0' && c <= u'9';
    if (letter || digit || c == u'_' || c == u'-') out.push_back(c);
  }
  return out;
}

std::vector<LocationBadge> locationBadges(const PosStrings& strings, const api::LocationDto& location) {
  std::vector<LocationBadge> out;
  if (location.isDefault) out.push_back({strings("desk.inventory.default"), Tone::brand});
  if (!location.isActive) out.push_back({strings("desk.inventory.inactive"), Tone::neutral});
  if (!location.fulfillsOnlineOrders) out.push_back({strings("desk.inventory.notOnline"), Tone::warn});
  return out;
}

QString locationDetail(const PosStrings& strings, const api::LocationDto& location) {
  QStringList parts{location.code};
  if (location.phone && !location.phone->isEmpty()) parts.push_back(*location.phone);
  parts.push_back(
      strings("desk.inventory.variantsHere", {{QStringLiteral("count"), qint64(location.variantCount.toInt64())}}));
  return parts.join(QStringLiteral(" · "));
}

LocationForm LocationForm::of(const std::optional<api::LocationDto>& location) {
  LocationForm form;
  form.editing = location;
  if (location) {
    form.name = location->name;
    form.code = location->code;
    form.phone = location->phone.value_or(QString());
    form.active = location->isActive;
    form.online = location->fulfillsOnlineOrders;
  }
  return form;
}

// Creating leaves a blank phone out and sends no active flag; the code goes out in capitals, so "
// ab-1 " is sent as "AB-1".
KeyedRequest LocationForm::request() const {
  const QString phoneText = phone.trimmed();
  if (!editing) {
    api::CreateLocationDto body;
    body.name = name.trimmed();
    body.code = code.trimmed().toUpper();
    if (!phoneText.isEmpty()) body.phone = phoneText;
    body.fulfillsOnlineOrders = online;
    return KeyedRequest{"POST", QStringLiteral("/api/v1/app/inventory/locations"), writeBody(body.toJson())};
  }
  api::UpdateLocationDto body;
  body.name = name.trimmed();
  // Always sent: an empty phone clears it.
  body.phone = phoneText;
  body.isActive = active;
  body.fulfillsOnlineOrders = online;
  return KeyedRequest{"POST",
                      QStringLiteral("/api/v1/app/inventory/locations/") + api::detail::pathSegment(editing->id),
                      writeBody(body.toJson())};
}

}  // namespace ivrelt::inventory
