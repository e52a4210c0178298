/*
 * Works out what may be paid to a supplier or taken back from one, and builds the requests for
 * both. Everything hangs on the sign of the balance: above zero the shop owes the supplier, below
 * zero the supplier owes the shop, so the refund side negates it first. Typed amounts for both
 * directions pass through payAmount, which keeps the button text, the readiness check and the
 * bodies in agreement on what counts as an amount.
 */
#include "features/suppliers/model/supplier_money.h"

#include "core/api/endpoint_support.h"
#include "core/format/money_input.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

QString supplierEnumText(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

QString supplierMoneyPath(const QString& supplierId, const char* tail) {
  return QStringLiteral("/api/v1/app/pos/suppliers/") + api::detail::pathSegment(supplierId) +
         QString::fromLatin1(tail);
}

}  // namespace

QString plainDecimal(const Decimal& value) { return value.toString(); }

QString supplierMethodLabel(const PosStrings& strings, const QString& value) {
  return strings(QStringLiteral("tender.") + value);
}

QString paymentMethodValue(api::SupplierPaymentInputDtoMethod method) { return supplierEnumText(method.toJson()); }

QString refundMethodValue(api::SupplierRefundInputDtoMethod method) { return supplierEnumText(method.toJson()); }

// With the method previous and a blank amount, a balance of 250.00 fills in 250, while a balance
// of -40 leaves the field blank, since nothing is owed to the supplier.
QString payAmountOnMethod(const QString& amount, api::SupplierPaymentInputDtoMethod method, const QString& balance) {
  if (method != api::SupplierPaymentInputDtoMethod::previous || !amount.trimmed().isEmpty()) return amount;
  const Decimal owed = parseMoney(balance);
  if (owed.isZero() || owed.isNegative()) return amount;
  return plainDecimal(owed);
}

// Unreadable text, zero and negative amounts all give no value, so callers have a single case to
// test.
std::optional<Decimal> payAmount(const QString& typed) {
  const std::optional<Decimal> amount = parseMoneyInput(typed);
  if (!amount || amount->isZero() || amount->isNegative()) return std::nullopt;
  return amount;
}

QString payButtonLabel(const PosStrings& strings, const SupplierPayForm& form, const QString& currency) {
  const std::optional<Decimal> amount = payAmount(form.amount);
  if (!amount) return strings("sf.sup.pay");
  return strings("sf.sup.payAmount", {{QStringLiteral("amount"), money(*amount, currency)}});
}

std::vector<api::PurchaseOrderDto> payableOrders(const api::SupplierDetailDto& supplier) {
  std::vector<api::PurchaseOrderDto> out;
  for (const api::PurchaseOrderDto& o : supplier.purchaseOrders) {
    if (o.status == api::PurchaseOrderDtoStatus::draft || o.status == api::PurchaseOrderDtoStatus::cancelled) continue;
    out.push_back(o);
  }
  return out;
}

// An amount that payAmount refuses would go out as zero, so the form has to be checked before this
// is called.
api::SupplierPaymentInputDto payBody(const SupplierPayForm& form) {
  api::SupplierPaymentInputDto body;
  body.amount = payAmount(form.amount).value_or(Decimal()).toString();
  body.method = form.method;
  const QString note = form.note.trimmed();
  if (!note.isEmpty()) body.note = note;
  body.purchaseOrderId = form.orderId;
  // The form may still hold a register picked before the method was changed, so it is copied for
  // cash alone.
  if (form.method == api::SupplierPaymentInputDtoMethod::cash) body.registerId = form.registerId;
  return body;
}

KeyedRequest payRequest(const QString& supplierId, const SupplierPayForm& form) {
  return KeyedRequest{"POST", supplierMoneyPath(supplierId, "/payments"), writeBody(payBody(form).toJson())};
}

// A balance of -150.50 gives 150.5; a balance of zero or above gives an empty text, as the
// supplier owes nothing.
QString refundPrefill(const QString& balance) {
  const Decimal owed = -parseMoney(balance);
  if (owed.isZero() || owed.isNegative()) return QString();
  return plainDecimal(owed);
}

bool refundReady(const SupplierRefundForm& form, const QString& balance) {
  const std::optional<Decimal> amount = payAmount(form.amount);
  if (!amount) return false;
  // When the balance is zero or above, this is zero or negative, and any amount above zero is then
  // refused by the comparison below.
  const Decimal owed = -parseMoney(balance);
  // Compared as decimals: 150.50 owed takes 150.5 and refuses 151.
  if (!(owed - *amount).isZero() && (owed - *amount).isNegative()) return false;
  if (form.method == api::SupplierRefundInputDtoMethod::cash && !form.registerId) return false;
  return true;
}

// Like payBody, this falls back to zero for an unreadable amount, so refundReady has to hold
// first.
api::SupplierRefundInputDto refundBody(const SupplierRefundForm& form) {
  api::SupplierRefundInputDto body;
  body.amount = payAmount(form.amount).value_or(Decimal()).toString();
  body.method = form.method;
  if (form.method == api::SupplierRefundInputDtoMethod::cash) body.registerId = form.registerId;
  return body;
}

KeyedRequest refundRequest(const QString& supplierId, const SupplierRefundForm& form) {
  return KeyedRequest{"POST", supplierMoneyPath(supplierId, "/refunds"), writeBody(refundBody(form).toJson())};
}

}  // namespace ivrelt
