#pragma once
// The rules of paying a supplier and of money a supplier hands back: the methods offered, the
// prefilled amounts, when the button is offered and what it says, and the bodies sent. Amounts
// are typed under the kit's money input rule and read as decimals.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/suppliers.h"
#include "core/form/opening_key.h"
#include "core/money/decimal.h"
#include "l10n/strings.h"

namespace ivrelt {

inline constexpr int kSupplierPayNoteMax = 250;

// A decimal without grouping, currency or trailing zeros: 150.5, 1200.
QString plainDecimal(const Decimal& value);

struct SupplierPayForm {
  QString amount;
  api::SupplierPaymentInputDtoMethod method = api::SupplierPaymentInputDtoMethod::cash;
  std::optional<QString> registerId;  // kept across methods, sent only with cash
  std::optional<QString> orderId;
  QString note;
};

// The method's label: "tender." and its service value.
QString supplierMethodLabel(const PosStrings& strings, const QString& value);
QString paymentMethodValue(api::SupplierPaymentInputDtoMethod method);
QString refundMethodValue(api::SupplierRefundInputDtoMethod method);

// The amount after a change of method: "Settled in old software" fills a blank amount with what
// is owed when something is owed; a typed amount is never replaced.
QString payAmountOnMethod(const QString& amount, api::SupplierPaymentInputDtoMethod method, const QString& balance);
// The typed amount above 0, else none.
std::optional<Decimal> payAmount(const QString& typed);
// "Pay ৳250.00" while the amount reads above 0, else "Pay".
QString payButtonLabel(const PosStrings& strings, const SupplierPayForm& form, const QString& currency);
// The supplier's orders that can be paid against: neither drafts nor cancelled.
std::vector<api::PurchaseOrderDto> payableOrders(const api::SupplierDetailDto& supplier);
api::SupplierPaymentInputDto payBody(const SupplierPayForm& form);
KeyedRequest payRequest(const QString& supplierId, const SupplierPayForm& form);

struct SupplierRefundForm {
  QString amount;
  api::SupplierRefundInputDtoMethod method = api::SupplierRefundInputDtoMethod::cash;
  std::optional<QString> registerId;
};

// What the supplier owes the shop (the negated balance) as the amount to start with.
QString refundPrefill(const QString& balance);
// Above 0, at most what is owed, and with cash a register chosen.
bool refundReady(const SupplierRefundForm& form, const QString& balance);
api::SupplierRefundInputDto refundBody(const SupplierRefundForm& form);
KeyedRequest refundRequest(const QString& supplierId, const SupplierRefundForm& form);

}  // namespace ivrelt
