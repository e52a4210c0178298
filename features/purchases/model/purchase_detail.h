#pragma once
// The rules of one purchase order's page: which actions its status allows, the money panel, the
// lines with what has arrived, the details and the payments against it.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/purchases.h"
#include "core/api/generated/models/supplier_money.h"
#include "core/money/decimal.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

// A count as digits: 2.0 shows as 2.
QString plainNumber(const api::JsonNumber& n);

// The buttons of the heading, in their order; each shown only with the permission.
struct PurchaseActions {
  bool edit = false;
  bool place = false;
  bool receive = false;
  bool reviewPrices = false;
  bool returnGoods = false;
  bool cancel = false;
  friend bool operator==(const PurchaseActions&, const PurchaseActions&) = default;
};
// `status` is the upper-case value, the empty text for an unknown one (which allows nothing).
PurchaseActions purchaseActions(const QString& status, const std::vector<api::PurchaseItemDto>& items,
                                const QString& receivedTotal, bool canManage);

// What went back to the supplier on the order's returns, VAT included.
Decimal returnedValue(const std::vector<api::PurchaseReturnDto>& returns);

struct PurchaseMoneyRow {
  QString label;
  QString value;
  bool strong = false;
  friend bool operator==(const PurchaseMoneyRow&, const PurchaseMoneyRow&) = default;
};
std::vector<PurchaseMoneyRow> moneyRows(const PosStrings& strings, const api::PurchaseOrderDetailDto& order,
                                        const std::vector<api::PurchaseReturnDto>& returns, const QString& currency);
// The details panel: written, placed, expected, completed, and the note when there is one.
std::vector<PurchaseMoneyRow> detailRows(const PosStrings& strings, const api::PurchaseOrderDetailDto& order);

struct PurchaseHeader {
  QString title;
  QString meta;
};
PurchaseHeader purchaseHeader(const PosStrings& strings, const api::PurchaseOrderDetailDto& order);

std::vector<ColumnSpec> purchaseItemColumns();
// A short received count is in the warn colour once the order is placed.
TableRow purchaseItemRow(const PosStrings& strings, const api::PurchaseItemDto& item, const QString& status,
                         const QString& currency);
std::vector<ColumnSpec> purchasePaymentColumns();
TableRow purchasePaymentRow(const PosStrings& strings, const api::SupplierPaymentDto& payment, const QString& currency);

}  // namespace ivrelt
