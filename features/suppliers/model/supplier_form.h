#pragma once
// The supplier form's rules: its five fields with their limits, when Save is offered, and the
// request a save sends (a new supplier's texts only when typed; a change sends all five).
#include <QString>

#include <memory>
#include <optional>

#include "core/api/generated/models/suppliers.h"
#include "core/form/form_draft.h"
#include "core/form/opening_key.h"

namespace ivrelt {

namespace supplier_field {
inline const QString name = QStringLiteral("name");
inline const QString phone = QStringLiteral("phone");
inline const QString email = QStringLiteral("email");
inline const QString address = QStringLiteral("address");
inline const QString note = QStringLiteral("note");
}  // namespace supplier_field

inline constexpr int kSupplierNameMax = 150;
inline constexpr int kSupplierPhoneMax = 24;
inline constexpr int kSupplierEmailMax = 320;
inline constexpr int kSupplierAddressMax = 500;
inline constexpr int kSupplierNoteMax = 5000;

// The five fields in the order shown, each starting with the edited supplier's value (an absent
// one empty), or empty for a new supplier.
void fillSupplierDraft(FormDraft& draft, const std::optional<api::SupplierDetailDto>& supplier);

// Save is offered while no save runs and the trimmed name is not empty.
bool supplierSavable(const FormDraft& draft);

api::CreateSupplierDto newSupplierBody(const FormDraft& draft);
// Every text trimmed, the empty ones too (that is how a field is cleared); never the switch.
api::UpdateSupplierDto changedSupplierBody(const FormDraft& draft);

// The write of one save: a POST of a new supplier, or a PATCH of the edited one.
KeyedRequest supplierWriteRequest(const FormDraft& draft, const std::optional<QString>& supplierId);

}  // namespace ivrelt
