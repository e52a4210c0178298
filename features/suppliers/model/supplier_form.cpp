/*
 * Moves a supplier's texts into a form draft and turns the edited draft back into the JSON of a
 * create or an update. Both the check behind Save and the two bodies read the draft through one
 * trimming helper, so a name of spaces counts as empty everywhere. Whether a supplier id is passed
 * decides which body is built and where it is sent.
 */
#include "features/suppliers/model/supplier_form.h"

#include "core/api/endpoint_support.h"

namespace ivrelt {

namespace {

QString supplierTrimmed(const FormDraft& draft, const QString& key) { return draft.text(key).trimmed(); }

// Text that is blank after trimming becomes no value, which lets a create body tell an untyped
// field from a typed one.
std::optional<QString> supplierTyped(const FormDraft& draft, const QString& key) {
  const QString text = supplierTrimmed(draft, key);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QString supplierStart(const std::optional<QString>& value) { return value.value_or(QString()); }

}  // namespace

void fillSupplierDraft(FormDraft& draft, const std::optional<api::SupplierDetailDto>& supplier) {
  const auto start = [&](const std::optional<QString>& value) {
    return Json(supplier ? supplierStart(value).toStdString() : std::string());
  };
  // The supplier is tested before its name is read, because arguments are evaluated before the
  // helper runs; the same holds for the four lines below.
  draft.addField(supplier_field::name, start(supplier ? std::optional<QString>(supplier->name) : std::nullopt),
                 FormDraft::trimmed);
  draft.addField(supplier_field::phone, start(supplier ? supplier->phone : std::nullopt), FormDraft::trimmed);
  draft.addField(supplier_field::email, start(supplier ? supplier->email : std::nullopt), FormDraft::trimmed);
  draft.addField(supplier_field::address, start(supplier ? supplier->address : std::nullopt), FormDraft::trimmed);
  draft.addField(supplier_field::note, start(supplier ? supplier->note : std::nullopt), FormDraft::trimmed);
}

bool supplierSavable(const FormDraft& draft) { return !supplierTrimmed(draft, supplier_field::name).isEmpty(); }

api::CreateSupplierDto newSupplierBody(const FormDraft& draft) {
  api::CreateSupplierDto body;
  body.name = supplierTrimmed(draft, supplier_field::name);
  body.phone = supplierTyped(draft, supplier_field::phone);
  body.email = supplierTyped(draft, supplier_field::email);
  body.address = supplierTyped(draft, supplier_field::address);
  body.note = supplierTyped(draft, supplier_field::note);
  return body;
}

// Unlike the create body, each text is assigned even when empty. isActive stays unset here;
// SupplierCommands::toggleActive is what sends it.
api::UpdateSupplierDto changedSupplierBody(const FormDraft& draft) {
  api::UpdateSupplierDto body;
  body.name = supplierTrimmed(draft, supplier_field::name);
  body.phone = supplierTrimmed(draft, supplier_field::phone);
  body.email = supplierTrimmed(draft, supplier_field::email);
  body.address = supplierTrimmed(draft, supplier_field::address);
  body.note = supplierTrimmed(draft, supplier_field::note);
  return body;
}

KeyedRequest supplierWriteRequest(const FormDraft& draft, const std::optional<QString>& supplierId) {
  const QString base = QStringLiteral("/api/v1/app/pos/suppliers");
  if (!supplierId) return KeyedRequest{"POST", base, writeBody(newSupplierBody(draft).toJson())};
  return KeyedRequest{"PATCH", base + u'/' + api::detail::pathSegment(*supplierId),
                      writeBody(changedSupplierBody(draft).toJson())};
}

}  // namespace ivrelt
