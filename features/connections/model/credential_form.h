#pragma once
// The credential form of a connection (a payment gateway, a courier): its rows come from the
// schema the service's catalogue sends, since the client knows no gateway's credentials. Stored
// credentials never come back: an edited connection starts blank, a blank input keeps what is
// stored, and only what was typed is sent.
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "core/api/json.h"
#include "core/api/model_support.h"

namespace ivrelt {

namespace api {
struct GatewayCredentialFieldDto;
}

class PosStrings;

struct CredentialField {
  QString key;  // never empty
  QString label;
  bool secret = false;
  bool required = false;
  bool multiline = false;
  std::optional<QString> help;

  static CredentialField fromGateway(const api::GatewayCredentialFieldDto& field);

  friend bool operator==(const CredentialField&, const CredentialField&) = default;
};

// The rows of a JSON schema: a list of objects with "key", "label", "secret", "required",
// "multiline" and "help". Anything else gives no rows; elements without a key are skipped, and
// of two rows with one key the first wins (they would share one input).
std::vector<CredentialField> credentialFieldsFrom(const Json& schema);
// The rows of a gateway's typed schema, the first of a repeated key kept.
std::vector<CredentialField> credentialFieldsOf(const std::vector<api::GatewayCredentialFieldDto>& schema);

// The typed texts by field key.
using CredentialValues = std::map<QString, QString>;

// The required fields still blank, in field order; none when editing, which never requires one.
std::vector<CredentialField> missingCredentials(const std::vector<CredentialField>& fields,
                                                const CredentialValues& values, bool editing);

// What is sent, in field order: a secret exactly as typed (spaces and line breaks kept), any
// other value trimmed; a blank one is left out, never sent as empty text.
api::JsonMap<QString> credentialPayload(const std::vector<CredentialField>& fields, const CredentialValues& values);

// A new connection with a schema cannot be sent before at least one credential is typed;
// editing never holds the button back for credentials.
bool credentialsHoldBack(const std::vector<CredentialField>& fields, const CredentialValues& values, bool editing);

// How one input of the form shows.
struct CredentialRowView {
  QString caption;
  std::optional<QString> help;
  QString hint;                  // inside the empty input
  std::optional<QString> error;  // "Required"
  bool obscured = false;         // each character drawn as a dot
  bool toggle = false;           // the reveal button
  bool revealed = false;         // the toggle's state: the struck-out eye

  friend bool operator==(const CredentialRowView&, const CredentialRowView&) = default;
};

// The opening line of a PEM private key: the hint of a new multi-line field.
extern const char kPemKeyOpening[];

CredentialRowView credentialRowView(const PosStrings& strings, const CredentialField& field, const QString& text,
                                    bool editing, bool showErrors, bool revealed);

}  // namespace ivrelt
