/*
 * Turns old due entries into table rows and the dialog's typed texts into add, correct and void
 * requests. An entry's state is derived from its void and replacement fields, and that state
 * decides whether the row offers its buttons or shows a badge. The readiness check, the button
 * label and the bodies read the amount through the same helper, so they accept the same texts.
 */
#include "features/suppliers/model/supplier_old_dues.h"

#include "core/api/endpoint_support.h"
#include "core/api/generated/models/suppliers.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

// An empty entry id leaves the path at the supplier's whole list, which is what adding needs. With
// an entry id the tail follows it, as in old-dues/ID/void.
QString oldDuePath(const QString& supplierId, const QString& entryId, const char* tail) {
  QString path =
      QStringLiteral("/api/v1/app/pos/suppliers/") + api::detail::pathSegment(supplierId) + QStringLiteral("/old-dues");
  if (!entryId.isEmpty()) path += u'/' + api::detail::pathSegment(entryId);
  return path + QString::fromLatin1(tail);
}

std::optional<QString> oldDueNote(const QString& typed) {
  const QString note = typed.trimmed();
  if (note.isEmpty()) return std::nullopt;
  return note;
}

std::optional<Decimal> oldDueAmount(const QString& typed) {
  const std::optional<Decimal> amount = parseMoneyInput(typed);
  if (!amount || amount->isZero() || amount->isNegative()) return std::nullopt;
  return amount;
}

}  // namespace

// The replacement is looked at only once the entry is voided: a corrected entry is a voided one
// that also names its successor.
OldDueState oldDueState(const api::SupplierOldDueDto& entry) {
  if (!entry.voidedAt) return OldDueState::inForce;
  return entry.replacedById ? OldDueState::corrected : OldDueState::voided;
}

// Blank parts are left out before joining, so a missing name or reason leaves no stray separator,
// and with both missing the tip is empty.
QString oldDueVoidTip(const api::SupplierOldDueDto& entry) {
  QStringList parts;
  if (entry.voidedBy && !entry.voidedBy->name.trimmed().isEmpty()) parts << entry.voidedBy->name;
  if (entry.voidReason && !entry.voidReason->trimmed().isEmpty()) parts << *entry.voidReason;
  return parts.join(QStringLiteral(" \u00b7 "));
}

// The order must match the cells built in oldDueRow, and the last two positions must stay 4 and 5,
// the values of kOldDueEditColumn and kOldDueVoidColumn.
std::vector<ColumnSpec> oldDueColumns() {
  return {
      {"sf.po.date", {.flex = 2}},
      {"sf.sup.note", {.flex = 3}},
      {"sf.sup.amount", {.flex = 2, .numeric = true}},
      {"", {.flex = 2, .badge = true}},
      {"", {.width = 40, .iconButton = true}},
      {"", {.width = 40, .iconButton = true}},
  };
}

TableRow oldDueRow(const PosStrings& strings, const api::SupplierOldDueDto& entry, const QString& currency,
                   bool canManage) {
  const OldDueState state = oldDueState(entry);
  const std::optional<Instant> at = parseInstant(entry.createdAt);
  TableRow row;
  row.id = entry.id;
  // A time that cannot be parsed is shown as the service sent it rather than left blank.
  TableCell date{at ? shortDateTime(*at) : entry.createdAt};
  TableCell note{entry.note && !entry.note->trimmed().isEmpty() ? *entry.note : QStringLiteral("\u2014")};
  note.small = true;
  TableCell amount{money(entry.amount, currency)};
  // These three cells are put in the row even when they stay empty, so that each row has six cells
  // and the later ones keep their column.
  TableCell badge;
  TableCell edit;
  TableCell cut;
  if (state == OldDueState::inForce) {
    amount.strong = true;
    if (canManage) {
      edit.marks = {{Glyph::noteEdit, Tone::neutral}};
      edit.tip = strings("sf.sup.oldDueEdit");
      cut.marks = {{Glyph::close, Tone::neutral}};
      cut.tip = strings("sf.sup.oldDueVoid");
    }
  } else {
    amount.struck = true;
    // The amount's tip carries the reason alone, while the badge's tip adds who voided the entry.
    amount.tip = entry.voidReason.value_or(QString());
    badge.text = strings(state == OldDueState::corrected ? "sf.sup.oldDueCorrected" : "sf.sup.oldDueVoided");
    badge.tone = Tone::neutral;
    badge.tip = oldDueVoidTip(entry);
  }
  row.cells = {date, note, amount, badge, edit, cut};
  return row;
}

// The reason is asked for only in a correction; when adding, whatever it holds is ignored here and
// is not sent.
bool oldDueReady(const OldDueForm& form, bool correcting) {
  if (!oldDueAmount(form.amount)) return false;
  return !correcting || !form.reason.trimmed().isEmpty();
}

QString oldDueButtonLabel(const PosStrings& strings, const OldDueForm& form, bool correcting, const QString& currency) {
  if (correcting) return strings("sf.sup.oldDueEditSave");
  const std::optional<Decimal> amount = oldDueAmount(form.amount);
  if (!amount) return strings("sf.sup.oldDue");
  return strings("sf.sup.oldDueAdd", {{QStringLiteral("amount"), money(*amount, currency)}});
}

// An amount that does not read above zero would be sent as zero, so oldDueReady has to be true
// before this or the edit request is built.
KeyedRequest oldDueAddRequest(const QString& supplierId, const OldDueForm& form) {
  api::SupplierOldDueInputDto body;
  body.amount = oldDueAmount(form.amount).value_or(Decimal()).toString();
  body.note = oldDueNote(form.note);
  return KeyedRequest{"POST", oldDuePath(supplierId, QString(), ""), writeBody(body.toJson())};
}

KeyedRequest oldDueEditRequest(const QString& supplierId, const QString& entryId, const OldDueForm& form) {
  api::SupplierOldDueEditInputDto body;
  body.amount = oldDueAmount(form.amount).value_or(Decimal()).toString();
  body.reason = form.reason.trimmed();
  body.note = oldDueNote(form.note);
  return KeyedRequest{"PATCH", oldDuePath(supplierId, entryId, ""), writeBody(body.toJson())};
}

// The reason is trimmed but not checked here: a blank one is sent as an empty text.
KeyedRequest oldDueVoidRequest(const QString& supplierId, const QString& entryId, const QString& reason) {
  api::SupplierPaymentVoidInputDto body;
  body.reason = reason.trimmed();
  return KeyedRequest{"POST", oldDuePath(supplierId, entryId, "/void"), writeBody(body.toJson())};
}

}  // namespace ivrelt
