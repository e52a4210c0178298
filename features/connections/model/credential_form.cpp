#include "features/connections/model/credential_form.h"

#include "core/api/generated/models/payments.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

QString credentialTextOf(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

bool credentialFlag(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::vector<CredentialField> firstOfEachKey(std::vector<CredentialField> fields) {
  std::vector<CredentialField> out;
  QSet<QString> seen;
  for (CredentialField& field : fields) {
    if (seen.contains(field.key)) continue;
    seen.insert(field.key);
    out.push_back(std::move(field));
  }
  return out;
}

QString credentialValueOf(const CredentialValues& values, const QString& key) {
  const auto it = values.find(key);
  return it == values.end() ? QString() : it->second;
}

}  // namespace

const char kPemKeyOpening[] = "-----BEGIN PRIVATE KEY-----";

CredentialField CredentialField::fromGateway(const api::GatewayCredentialFieldDto& field) {
  return CredentialField{.key = field.key,
                         .label = field.label,
                         .secret = field.secret,
                         .required = field.requiredValue,
                         .multiline = field.multiline.value_or(false),
                         .help = field.help};
}

std::vector<CredentialField> credentialFieldsFrom(const Json& schema) {
  std::vector<CredentialField> out;
  if (!schema.is_array()) return out;
  static const Json kNothing = Json::object();
  for (const Json& element : schema) {
    const Json& object = element.is_object() ? element : kNothing;
    const auto keyAt = object.find("key");
    const QString key = keyAt == object.end() ? QString() : credentialTextOf(*keyAt);
    if (key.isEmpty()) continue;
    const auto labelAt = object.find("label");
    const bool hasLabel = labelAt != object.end() && !labelAt->is_null();
    const auto helpAt = object.find("help");
    std::optional<QString> help;
    if (helpAt != object.end() && helpAt->is_string()) help = QString::fromStdString(helpAt->get<std::string>());
    out.push_back(CredentialField{.key = key,
                                  .label = hasLabel ? credentialTextOf(*labelAt) : key,
                                  .secret = credentialFlag(object, "secret"),
                                  .required = credentialFlag(object, "required"),
                                  .multiline = credentialFlag(object, "multiline"),
                                  .help = help});
  }
  return firstOfEachKey(std::move(out));
}

std::vector<CredentialField> credentialFieldsOf(const std::vector<api::GatewayCredentialFieldDto>& schema) {
  std::vector<CredentialField> out;
  out.reserve(schema.size());
  for (const api::GatewayCredentialFieldDto& item : schema) {
    // An item without a key names no input.
    if (item.key.isEmpty()) continue;
    out.push_back(CredentialField::fromGateway(item));
  }
  return firstOfEachKey(std::move(out));
}

std::vector<CredentialField> missingCredentials(const std::vector<CredentialField>& fields,
                                                const CredentialValues& values, bool editing) {
  std::vector<CredentialField> out;
  if (editing) return out;
  for (const CredentialField& field : fields)
    if (field.required && credentialValueOf(values, field.key).trimmed().isEmpty()) out.push_back(field);
  return out;
}

api::JsonMap<QString> credentialPayload(const std::vector<CredentialField>& fields, const CredentialValues& values) {
  api::JsonMap<QString> out;
  for (const CredentialField& field : fields) {
    const QString value = credentialValueOf(values, field.key);
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) continue;
    out.insert(field.key, field.secret ? value : trimmed);
  }
  return out;
}

bool credentialsHoldBack(const std::vector<CredentialField>& fields, const CredentialValues& values, bool editing) {
  return !editing && !fields.empty() && credentialPayload(fields, values).isEmpty();
}

CredentialRowView credentialRowView(const PosStrings& strings, const CredentialField& field, const QString& text,
                                    bool editing, bool showErrors, bool revealed) {
  CredentialRowView view;
  view.caption = field.required && !editing ? field.label + QStringLiteral(" *") : field.label;
  view.help = field.help;
  if (editing)
    view.hint = strings("desk.settings.cred.unchanged");
  else if (field.multiline)
    view.hint = QString::fromLatin1(kPemKeyOpening);
  if (showErrors && !editing && field.required && text.trimmed().isEmpty()) view.error = strings("desk.required");
  // A private key is a secret too: hidden like the one-line secrets, with its own toggle.
  view.toggle = field.secret;
  view.revealed = field.secret && revealed;
  view.obscured = field.secret && !revealed;
  return view;
}

}  // namespace ivrelt
