#pragma once
// Dues carried over from the shop's old software: an entry's state (in force, voided, or
// corrected by a newer entry), how its row reads, and the dialog's rules and bodies for adding
// one, correcting one and voiding one. Entries are never deleted.
#include <QString>

#include <vector>

#include "core/api/generated/models/supplier_money.h"
#include "core/form/opening_key.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

inline constexpr int kOldDueTextMax = 250;

enum class OldDueState { inForce, voided, corrected };
OldDueState oldDueState(const api::SupplierOldDueDto& entry);

// The voider's name and the reason, those present, joined by " · ".
QString oldDueVoidTip(const api::SupplierOldDueDto& entry);

// The table's columns: date, note, amount, state, and the Edit and Void buttons.
std::vector<ColumnSpec> oldDueColumns();
inline constexpr int kOldDueEditColumn = 4;
inline constexpr int kOldDueVoidColumn = 5;
// An entry no longer in force reads struck through with its badge; Edit and Void only on one in
// force, for a member who may manage.
TableRow oldDueRow(const PosStrings& strings, const api::SupplierOldDueDto& entry, const QString& currency,
                   bool canManage);

struct OldDueForm {
  QString amount;
  QString note;
  QString reason;  // correcting only
};

// Above 0 and, when correcting, a reason that is not blank; a correction may keep the amount.
bool oldDueReady(const OldDueForm& form, bool correcting);
// "Save correction"; "Add ৳5,000.00" while the amount is valid, else "Add old due".
QString oldDueButtonLabel(const PosStrings& strings, const OldDueForm& form, bool correcting, const QString& currency);

KeyedRequest oldDueAddRequest(const QString& supplierId, const OldDueForm& form);
KeyedRequest oldDueEditRequest(const QString& supplierId, const QString& entryId, const OldDueForm& form);
KeyedRequest oldDueVoidRequest(const QString& supplierId, const QString& entryId, const QString& reason);

}  // namespace ivrelt
