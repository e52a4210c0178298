#pragma once
// The courier dialog's rules: what it starts with, what stops a save, and what a save sends. A
// new connection sends its keys, name and sandbox choice; an update carries only what changed,
// the booking defaults written over the stored settings.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/shipping.h"
#include "core/api/json.h"
#include "core/form/opening_key.h"
#include "features/connections/model/credential_form.h"

namespace ivrelt {

struct CourierForm {
  CredentialValues credentials;
  QString label;
  QString pickup;
  QString deliveryType;
  QString weight;
  bool sandbox = false;
};

// Every credential blank; the booking defaults as stored (the weight 500 when absent or not a
// number, a fraction cut).
CourierForm courierFormStart(const api::CourierCatalogueDto& entry,
                             const std::optional<api::CourierConnectionDto>& existing);
Json courierStoredSettings(const std::optional<api::CourierConnectionDto>& existing);

// A required credential blank (connecting), or a weight out of range (editing).
bool courierFormStops(const std::vector<CredentialField>& fields, const CourierForm& form, bool editing);

Json courierCreateBody(const api::CourierCatalogueDto& entry, const std::vector<CredentialField>& fields,
                       const CourierForm& form);
// {} when nothing changed.
Json courierUpdateBody(const api::CourierCatalogueDto& entry, const api::CourierConnectionDto& existing,
                       const std::vector<CredentialField>& fields, const CourierForm& form);
KeyedRequest courierWriteRequest(const api::CourierCatalogueDto& entry,
                                 const std::optional<api::CourierConnectionDto>& existing,
                                 const std::vector<CredentialField>& fields, const CourierForm& form);

// The text key of the hint under the delivery type, by courier code.
const char* deliveryTypeHintKey(const QString& courierCode);
// The id, address and phone of a pickup point, those present, joined by " · ".
QString pickupSubText(const api::PickupStoreDto& point);
// The point whose id is the trimmed text; none when nothing matches.
std::optional<int> chosenPickup(const std::vector<api::PickupStoreDto>& points, const QString& pickupText);

}  // namespace ivrelt
