#pragma once
// The gateway dialog's rules: what it starts with, what it checks, and what a save sends. A
// create always starts hidden from checkout; an update carries only what changed.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/payments.h"
#include "core/api/json.h"
#include "core/form/opening_key.h"
#include "features/connections/model/credential_form.h"

namespace ivrelt {

class PosStrings;

inline constexpr int kGatewayNameMax = 60;

// The settings keys the dialog owns are dropped and added again after the stored ones, in the
// order minAmount, maxAmount, instructions, emiEnabled; every other key is kept as it was. A
// blank amount or instruction removes its key; no EMI choice removes "emiEnabled".
Json gatewaySettings(const Json& existing, std::optional<bool> emi, const QString& instructions, const QString& maxText,
                     const QString& minText);

// False only when both read as amounts and the minimum is above the maximum.
bool amountRangeValid(const QString& minText, const QString& maxText);

// What the dialog holds, as typed.
struct GatewayForm {
  CredentialValues credentials;
  QString displayName;
  QString min;
  QString max;
  QString instructions;
  bool sandbox = false;
  bool emi = false;
};

// The form as the dialog opens: every credential blank, also when editing.
GatewayForm gatewayFormStart(const api::GatewayCatalogueEntryDto& entry,
                             const std::optional<api::PaymentConnectionDto>& existing);

bool isBankTransfer(const api::GatewayCatalogueEntryDto& entry);

// "Enter an amount, or leave it blank." under either amount; "The maximum is below the minimum."
// under the maximum.
std::optional<QString> minAmountError(const PosStrings& strings, const GatewayForm& form);
std::optional<QString> maxAmountError(const PosStrings& strings, const GatewayForm& form);

// The save stops before sending: a required credential blank (creating) or an amount wrong.
bool gatewayFormStops(const std::vector<CredentialField>& fields, const GatewayForm& form, bool editing);

// The body of the save.
Json gatewayCreateBody(const api::GatewayCatalogueEntryDto& entry, const std::vector<CredentialField>& fields,
                       const GatewayForm& form);
// {} when nothing changed.
Json gatewayUpdateBody(const api::GatewayCatalogueEntryDto& entry, const api::PaymentConnectionDto& existing,
                       const std::vector<CredentialField>& fields, const GatewayForm& form);
KeyedRequest gatewayWriteRequest(const api::GatewayCatalogueEntryDto& entry,
                                 const std::optional<api::PaymentConnectionDto>& existing,
                                 const std::vector<CredentialField>& fields, const GatewayForm& form);

}  // namespace ivrelt
