/*
 * Turns a courier connection into editable text and turns the edited form back into a request.
 * courierFormStart fills the form, courierFormStops decides whether it may be sent, and
 * courierWriteRequest picks the create or update body. Both the start and the update read the
 * stored settings through courierStoredSettings, so they compare against the same base.
 */
#include "features/connections/model/courier_form.h"

#include <QStringList>
#include <QUrl>

#include <cmath>

#include "core/settings/settings_values.h"
#include "features/connections/model/courier_shelves.h"

namespace ivrelt {

namespace {

// Missing and null both become empty text; a value that is not a string is shown as its JSON, so a
// stored 12 reads "12".
QString storedText(const Json& settings, const char* key) {
  const auto it = settings.find(key);
  if (it == settings.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

Json courierCredentialsJson(const api::JsonMap<QString>& credentials) {
  Json out = Json::object();
  for (const auto& [key, value] : credentials) out[key.toStdString()] = value.toStdString();
  return out;
}

}  // namespace

// Without a connection or settings the result is an empty object, so callers can look up keys
// without a check.
Json courierStoredSettings(const std::optional<api::CourierConnectionDto>& existing) {
  if (!existing || !existing->settings) return Json::object();
  return settings::asJsonMap(existing->settings->json());
}

CourierForm courierFormStart(const api::CourierCatalogueDto& entry,
                             const std::optional<api::CourierConnectionDto>& existing) {
  const Json stored = courierStoredSettings(existing);
  CourierForm form;
  form.label = existing && !existing->label.isEmpty() ? existing->label : entry.label;
  form.pickup = storedText(stored, "defaultPickupStoreId");
  form.deliveryType = storedText(stored, "defaultDeliveryType");
  // The finite and 1e9 checks come before the cast because converting a double outside the range
  // of long long is undefined. A stored 750.9 becomes "750"; a stored 60000 is shown as it is and
  // then fails parseWeight.
  const std::optional<double> weight = settings::asNum(stored.value("defaultWeightGrams", Json()));
  form.weight = QString::number(weight && std::isfinite(*weight) && std::abs(*weight) < 1e9
                                    ? static_cast<long long>(std::trunc(*weight))
                                    : kDefaultWeightGrams);
  form.sandbox = existing ? existing->sandbox : false;
  return form;
}

bool courierFormStops(const std::vector<CredentialField>& fields, const CourierForm& form, bool editing) {
  if (!missingCredentials(fields, form.credentials, editing).empty()) return true;
  // The weight matters just when editing, since the create body does not carry it.
  return editing && !parseWeight(form.weight).has_value();
}

Json courierCreateBody(const api::CourierCatalogueDto& entry, const std::vector<CredentialField>& fields,
                       const CourierForm& form) {
  Json body = Json::object();
  body["provider"] = courierCode(entry).toStdString();
  body["credentials"] = courierCredentialsJson(credentialPayload(fields, form.credentials));
  const QString label = form.label.trimmed();
  // A blank name is left out of the body instead of being sent as an empty string.
  if (!label.isEmpty()) body["label"] = label.toStdString();
  // Sent even when false, provided the courier has a sandbox at all.
  if (courierCap(entry, "sandbox")) body["sandbox"] = form.sandbox;
  return body;
}

Json courierUpdateBody(const api::CourierCatalogueDto& entry, const api::CourierConnectionDto& existing,
                       const std::vector<CredentialField>& fields, const CourierForm& form) {
  Json body = Json::object();
  const QString label = form.label.trimmed();
  // Clearing the name sends nothing, so it does not ask for the stored name to be removed.
  if (!label.isEmpty() && label != existing.label) body["label"] = label.toStdString();
  if (courierCap(entry, "sandbox") && form.sandbox != existing.sandbox) body["sandbox"] = form.sandbox;
  const api::JsonMap<QString> credentials = credentialPayload(fields, form.credentials);
  // No credentials in the payload means no "credentials" key, so an edit of the name alone does
  // not send an empty set of keys.
  if (!credentials.isEmpty()) body["credentials"] = courierCredentialsJson(credentials);
  const Json stored = courierStoredSettings(existing);
  // Built from the whole stored map, so settings this form does not show are sent back along with
  // the changed ones. The default weight covers a caller that did not ask courierFormStops first.
  const Json next =
      courierSettings(stored, form.deliveryType, form.pickup, parseWeight(form.weight).value_or(kDefaultWeightGrams));
  if (next.dump() != stored.dump()) body["settings"] = next;
  return body;
}

KeyedRequest courierWriteRequest(const api::CourierCatalogueDto& entry,
                                 const std::optional<api::CourierConnectionDto>& existing,
                                 const std::vector<CredentialField>& fields, const CourierForm& form) {
  const QString base = QStringLiteral("/api/v1/app/shipping/connections");
  if (!existing) return {.method = "POST", .path = base, .body = writeBody(courierCreateBody(entry, fields, form))};
  // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb". The encoded bytes are
  // plain ASCII, so reading them as Latin-1 loses nothing.
  const QString id = QString::fromLatin1(QUrl::toPercentEncoding(existing->id));
  return {.method = "POST",
          .path = base + QLatin1Char('/') + id,
          .body = writeBody(courierUpdateBody(entry, *existing, fields, form))};
}

const char* deliveryTypeHintKey(const QString& courierCode) {
  if (courierCode == u"PATHAO") return "desk.settings.shipping.deliveryType.PATHAO";
  if (courierCode == u"CARRYBEE") return "desk.settings.shipping.deliveryType.CARRYBEE";
  if (courierCode == u"STEADFAST") return "desk.settings.shipping.deliveryType.STEADFAST";
  return "desk.settings.shipping.deliveryType.other";
}

QString pickupSubText(const api::PickupStoreDto& point) {
  // The id is kept even when address and phone are absent, so the line then is the id alone.
  QStringList parts{point.id};
  if (point.address && !point.address->isEmpty()) parts << *point.address;
  if (point.phone && !point.phone->isEmpty()) parts << *point.phone;
  return parts.join(QStringLiteral(" · "));
}

std::optional<int> chosenPickup(const std::vector<api::PickupStoreDto>& points, const QString& pickupText) {
  const QString id = pickupText.trimmed();
  // Returning early keeps blank text from matching a point whose id is empty.
  if (id.isEmpty()) return std::nullopt;
  // The result is an index into points, the first match if an id repeats, and is valid for that
  // list and order.
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].id == id) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace ivrelt
