/*
 * Declares the ready-to-draw values for one sale and the functions that fill them from the fetched
 * sale. The structs hold finished text, already translated and formatted, so the screen has
 * nothing left to compute; an unset optional means that part has nothing to show.
 */
#pragma once
// What the detail of one counter sale shows and offers.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/pos_sales.h"
#include "features/pos/public/pos_context.h"
#include "features/sales/model/sales_list.h"
#include "l10n/strings.h"

namespace ivrelt {

// Everything but printing starts off and is switched on by saleActions() when its checks pass.
struct SaleActions {
  bool print = true;  // a receipt can always be printed again
  bool releaseDue = false;
  bool addItems = false;
  bool returnItems = false;
  friend bool operator==(const SaleActions&, const SaleActions&) = default;
};
// `now` is a parameter so that a caller can fix the moment against which adding items is judged;
// left out, it is the current UTC time.
SaleActions saleActions(const PosContext& context, const api::SaleDetailDto& sale,
                        const QDateTime& now = QDateTime::currentDateTimeUtc());

// Whether any line still has units that have not come back.
bool hasUnitsLeft(const api::SaleDetailDto& sale);

struct SaleItemView {
  QString name;
  QString sub;  // variant · SKU
  std::optional<QString> note;
  QString unitPrice;
  QString quantity;
  // Set only when at least one unit was refunded.
  std::optional<QString> returned;
  // Carries its own minus sign, or is an em dash when there is no discount.
  QString discount;
  QString total;
};
std::vector<SaleItemView> saleItemViews(const PosStrings& strings, const api::SaleDetailDto& sale);

struct SaleRefundView {
  QString when;
  // Empty when the refund has no reason.
  QString reason;
  QString amount;
};
std::vector<SaleRefundView> saleRefundViews(const api::SaleDetailDto& sale);

// Filled by position, so the order of the fields matters to saleMoneyLines().
struct MoneyLineView {
  QString label;
  QString value;
  bool emphasised = false;
  bool dividerAfter = false;
  friend bool operator==(const MoneyLineView&, const MoneyLineView&) = default;
};
std::vector<MoneyLineView> saleMoneyLines(const PosStrings& strings, const api::SaleDetailDto& sale);

struct SaleDetailsView {
  QString customer;
  // Set whenever the sale has a customer id, even if `customer` is empty.
  std::optional<QString> customerRoute;
  std::optional<QString> owesNow;
  std::optional<QString> cashier;
  std::optional<QString> counter;
  // Never set without `counter`.
  std::optional<QString> counterRoute;
  std::optional<QString> note;
};
SaleDetailsView saleDetailsView(const PosStrings& strings, const api::SaleDetailDto& sale);

// The header's title, badge and time.
struct SaleHeaderView {
  QString title;
  StatusLabel status;
  QString placedAt;
};
SaleHeaderView saleHeaderView(const PosStrings& strings, const api::SaleDetailDto& sale);

}  // namespace ivrelt
