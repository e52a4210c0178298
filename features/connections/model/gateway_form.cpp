#include "features/connections/model/gateway_form.h"

#include <QUrl>

#include <cmath>
#include <cstdint>

#include "core/settings/settings_values.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

Json gatewayStoredSettings(const std::optional<api::PaymentConnectionDto>& existing) {
  if (!existing || !existing->settings) return Json::object();
  return settings::asJsonMap(existing->settings->json());
}

bool offersEmi(const api::GatewayCatalogueEntryDto& entry) { return entry.capabilities.emi; }

Json gatewaySettingsOf(const api::GatewayCatalogueEntryDto& entry,
                       const std::optional<api::PaymentConnectionDto>& existing, const GatewayForm& form) {
  const std::optional<bool> emi = offersEmi(entry) ? std::optional<bool>(form.emi) : std::nullopt;
  const Json stored = existing && existing->settings ? existing->settings->json() : Json();
  return gatewaySettings(stored, emi, isBankTransfer(entry) ? form.instructions : QString(), form.max, form.min);
}

// A whole amount goes out as an integer, the way the service stores and sends it back, so an
// untouched amount compares equal to the stored one and the settings are not sent again.
Json amountJson(double amount) {
  if (std::trunc(amount) == amount && std::abs(amount) < 9e15) return static_cast<std::int64_t>(amount);
  return amount;
}

Json credentialsJson(const api::JsonMap<QString>& credentials) {
  Json out = Json::object();
  for (const auto& [key, value] : credentials) out[key.toStdString()] = value.toStdString();
  return out;
}

}  // namespace

Json gatewaySettings(const Json& existing, std::optional<bool> emi, const QString& instructions, const QString& maxText,
                     const QString& minText) {
  Json out = settings::asJsonMap(existing);
  for (const char* owned : {"minAmount", "maxAmount", "instructions", "emiEnabled"}) out.erase(owned);
  if (const std::optional<double> min = settings::parseAmount(minText)) out["minAmount"] = amountJson(*min);
  if (const std::optional<double> max = settings::parseAmount(maxText)) out["maxAmount"] = amountJson(*max);
  const QString text = instructions.trimmed();
  if (!text.isEmpty()) out["instructions"] = text.toStdString();
  if (emi) out["emiEnabled"] = *emi;
  return out;
}

bool amountRangeValid(const QString& minText, const QString& maxText) {
  const std::optional<double> min = settings::parseAmount(minText);
  const std::optional<double> max = settings::parseAmount(maxText);
  if (!min || !max) return true;
  return *min <= *max;
}

bool isBankTransfer(const api::GatewayCatalogueEntryDto& entry) {
  return !entry.provider.isUnknown() && entry.provider.toString() == u"BANK_TRANSFER";
}

GatewayForm gatewayFormStart(const api::GatewayCatalogueEntryDto& entry,
                             const std::optional<api::PaymentConnectionDto>& existing) {
  const Json stored = gatewayStoredSettings(existing);
  GatewayForm form;
  form.displayName = existing && !existing->displayName.isEmpty() ? existing->displayName : entry.label;
  form.min = settings::amountText(stored.value("minAmount", Json()));
  form.max = settings::amountText(stored.value("maxAmount", Json()));
  const Json instructions = stored.value("instructions", Json());
  if (instructions.is_string())
    form.instructions = QString::fromStdString(instructions.get<std::string>());
  else if (!instructions.is_null())
    form.instructions = QString::fromStdString(instructions.dump());
  form.sandbox = existing ? existing->sandbox : false;
  const Json emi = stored.value("emiEnabled", Json());
  form.emi = emi.is_boolean() && emi.get<bool>();
  return form;
}

std::optional<QString> minAmountError(const PosStrings& strings, const GatewayForm& form) {
  if (settings::amountProblem(form.min)) return strings("desk.settings.amount.invalid");
  return std::nullopt;
}

std::optional<QString> maxAmountError(const PosStrings& strings, const GatewayForm& form) {
  if (settings::amountProblem(form.max)) return strings("desk.settings.amount.invalid");
  if (!amountRangeValid(form.min, form.max)) return strings("desk.settings.payments.rangeError");
  return std::nullopt;
}

bool gatewayFormStops(const std::vector<CredentialField>& fields, const GatewayForm& form, bool editing) {
  if (!missingCredentials(fields, form.credentials, editing).empty()) return true;
  if (settings::amountProblem(form.min) || settings::amountProblem(form.max)) return true;
  return !amountRangeValid(form.min, form.max);
}

Json gatewayCreateBody(const api::GatewayCatalogueEntryDto& entry, const std::vector<CredentialField>& fields,
                       const GatewayForm& form) {
  Json body = Json::object();
  body["provider"] = entry.provider.toString().toStdString();
  body["credentials"] = credentialsJson(credentialPayload(fields, form.credentials));
  body["sandbox"] = form.sandbox;
  // A new connection waits on the second shelf until the shop switches it on.
  body["enabled"] = false;
  const QString name = form.displayName.trimmed();
  if (!name.isEmpty()) body["displayName"] = name.toStdString();
  body["settings"] = gatewaySettingsOf(entry, std::nullopt, form);
  return body;
}

Json gatewayUpdateBody(const api::GatewayCatalogueEntryDto& entry, const api::PaymentConnectionDto& existing,
                       const std::vector<CredentialField>& fields, const GatewayForm& form) {
  Json body = Json::object();
  const QString name = form.displayName.trimmed();
  if (!name.isEmpty() && name != existing.displayName) body["displayName"] = name.toStdString();
  if (form.sandbox != existing.sandbox) body["sandbox"] = form.sandbox;
  const api::JsonMap<QString> credentials = credentialPayload(fields, form.credentials);
  if (!credentials.isEmpty()) body["credentials"] = credentialsJson(credentials);
  const Json next = gatewaySettingsOf(entry, existing, form);
  if (next.dump() != gatewayStoredSettings(existing).dump()) body["settings"] = next;
  return body;
}

KeyedRequest gatewayWriteRequest(const api::GatewayCatalogueEntryDto& entry,
                                 const std::optional<api::PaymentConnectionDto>& existing,
                                 const std::vector<CredentialField>& fields, const GatewayForm& form) {
  const QString base = QStringLiteral("/api/v1/app/payments/connections");
  if (!existing) return {.method = "POST", .path = base, .body = writeBody(gatewayCreateBody(entry, fields, form))};
  const QString id = QString::fromLatin1(QUrl::toPercentEncoding(existing->id));
  return {.method = "POST",
          .path = base + QLatin1Char('/') + id,
          .body = writeBody(gatewayUpdateBody(entry, *existing, fields, form))};
}

}  // namespace ivrelt
