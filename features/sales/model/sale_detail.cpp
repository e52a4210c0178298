/*
 * Turns one fetched sale into the texts its screen shows and into the actions it may offer. Money
 * arrives as text: it is parsed to Decimal wherever it has to be compared or added, then formatted
 * in the sale's own currency. Optional fields pass through present(), so a missing text and an
 * empty one lead to the same result. The functions share no state and may be called in any order;
 * each reads the sale and returns a new value.
 */
#include "features/sales/model/sale_detail.h"

#include <QStringList>

#include "app/router/routes.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

namespace {

// True guarantees that the optional holds a value, so callers may dereference it right after the
// check.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// A time that does not parse is shown as it came, so the row still says something about when.
QString shopTime(const QString& iso) {
  const std::optional<Instant> at = parseInstant(iso);
  return at ? shortDateTime(*at) : iso;
}

// U+2212, the minus sign proper and not the hyphen. Callers format a positive amount and put this
// in front.
QString minus() { return QString(QChar(0x2212)); }

}  // namespace

// Compares sold with refunded units line by line: 3 sold and 2 refunded leave 1, which answers
// true at once; 3 and 3 leave 0 and the loop goes on. A sale without lines gives false.
bool hasUnitsLeft(const api::SaleDetailDto& sale) {
  for (const api::SaleItemDto& item : sale.items) {
    if (item.quantity.toInt64() - item.refundedQuantity.toInt64() > 0) return true;
  }
  return false;
}

SaleActions saleActions(const PosContext& context, const api::SaleDetailDto& sale, const QDateTime& now) {
  SaleActions actions;
  const bool closed = sale.status == u"RETURNED" || sale.status == u"REFUNDED" || sale.status == u"CANCELLED";
  // All four must hold: the right to refund, a closed sale, a customer on it and a due above zero.
  // A closed sale without a customer id therefore does not offer this, whatever its due.
  actions.releaseDue =
      context.canRefund() && closed && present(sale.customerId) && parseMoney(sale.amountDue) > Decimal(0);
  // A text that is no ISO time gives an invalid QDateTime; isValid() below then stops the check
  // before canAddToSale() sees it.
  const QDateTime placed = QDateTime::fromString(sale.placedAt, Qt::ISODateWithMs);
  actions.addItems = context.canSell() && placed.isValid() &&
                     canAddToSale(context.isManager(), placed, sale.status, sale.totalRefunded, now);
  // The status REFUNDED rules a return out even when the line quantities still show units left.
  actions.returnItems = context.canRefund() && sale.status != u"REFUNDED" && hasUnitsLeft(sale);
  return actions;
}

std::vector<SaleItemView> saleItemViews(const PosStrings& strings, const api::SaleDetailDto& sale) {
  std::vector<SaleItemView> out;
  for (const api::SaleItemDto& item : sale.items) {
    SaleItemView view;
    view.name = item.name;
    QStringList sub;
    if (present(item.variantLabel)) sub.push_back(*item.variantLabel);
    if (!item.sku.isEmpty()) sub.push_back(item.sku);
    // Joining puts the dot only between parts that exist: "Red" and "A1" give "Red · A1", the SKU
    // alone gives "A1".
    view.sub = sub.join(QStringLiteral(" \u00b7 "));
    if (present(item.note)) view.note = item.note;
    view.unitPrice = money(item.unitPrice, sale.currency);
    view.quantity = QStringLiteral("\u00d7 ") + item.quantity.toString();
    if (item.refundedQuantity.toInt64() > 0) {
      view.returned = strings("sale.returnedQty", {{QStringLiteral("count"), item.refundedQuantity.toString()}});
    }
    const Decimal discount = parseMoney(item.discountTotal);
    // Without a discount the column shows an em dash, not a zero amount.
    view.discount = discount > Decimal(0) ? minus() + money(discount, sale.currency) : QString(QChar(0x2014));
    view.total = money(item.lineTotal, sale.currency);
    out.push_back(view);
  }
  return out;
}

std::vector<SaleRefundView> saleRefundViews(const api::SaleDetailDto& sale) {
  std::vector<SaleRefundView> out;
  for (const api::SaleRefundDto& refund : sale.refunds) {
    out.push_back({shopTime(refund.createdAt), refund.reason.value_or(QString()), money(refund.amount, sale.currency)});
  }
  return out;
}

// The order of the push_back calls is the order on screen. Subtotal, VAT and total are listed even
// at zero; discount, change and refunded appear only above zero.
std::vector<MoneyLineView> saleMoneyLines(const PosStrings& strings, const api::SaleDetailDto& sale) {
  const QString& currency = sale.currency;
  std::vector<MoneyLineView> out;
  out.push_back({strings("receipt.subtotal"), money(sale.subtotal, currency)});
  // As the receipt of the sale shows them: the discount taken off with its minus sign, and each
  // tender as the customer handed it, the change after them.
  const Decimal discount = parseMoney(sale.discountTotal);
  if (discount > Decimal(0)) out.push_back({strings("receipt.discount"), minus() + money(discount, currency)});
  out.push_back({strings("receipt.vat"), money(sale.taxTotal, currency)});
  out.push_back({strings("receipt.total"), money(sale.grandTotal, currency), true, true});
  Decimal change;
  for (const api::SaleTenderDto& tender : sale.tenders) {
    QString label = saleTenderLabel(strings, tender.tender);
    if (present(tender.reference)) label += QStringLiteral(" (") + *tender.reference + QStringLiteral(")");
    // The tender's amount leaves the change out, so it is added back: an amount of 480 with 20
    // change shows 500, and the 20 joins the sum for the change line.
    out.push_back({label, money(parseMoney(tender.amount) + parseMoney(tender.changeGiven), currency)});
    change += parseMoney(tender.changeGiven);
  }
  if (change > Decimal(0)) out.push_back({strings("sale.changeGiven"), money(change, currency)});
  const Decimal refunded = parseMoney(sale.totalRefunded);
  if (refunded > Decimal(0)) out.push_back({strings("receipt.refunded"), minus() + money(refunded, currency)});
  return out;
}

SaleDetailsView saleDetailsView(const PosStrings& strings, const api::SaleDetailDto& sale) {
  SaleDetailsView view;
  // The customer id decides, not the name: with an id but neither name nor phone the text stays
  // empty while the ledger link is still set.
  if (present(sale.customerId)) {
    QStringList parts;
    if (present(sale.customerName)) parts.push_back(*sale.customerName);
    if (present(sale.phone)) parts.push_back(*sale.phone);
    view.customer = parts.join(QStringLiteral(" \u00b7 "));
    view.customerRoute = Routes::ledger(*sale.customerId);
  } else {
    view.customer = strings("sales.walkIn");
  }
  if (parseMoney(sale.customerDueBalance) > Decimal(0)) view.owesNow = money(sale.customerDueBalance, sale.currency);
  if (sale.cashier) view.cashier = sale.cashier->name;
  if (present(sale.registerName)) {
    view.counter = sale.registerName;
    // The session link belongs to the counter's text, so a session id without a register name
    // gives no link.
    if (present(sale.sessionId)) view.counterRoute = Routes::session(*sale.sessionId);
  }
  if (present(sale.note)) view.note = sale.note;
  return view;
}

// The payment status goes before the sale's status; both are QString, so swapping them would
// compile and give a wrong badge.
SaleHeaderView saleHeaderView(const PosStrings& strings, const api::SaleDetailDto& sale) {
  return {strings("sale.title", {{QStringLiteral("number"), sale.orderNumber}}),
          saleStatus(strings, sale.paymentStatus, sale.status, sale.totalRefunded), shopTime(sale.placedAt)};
}

}  // namespace ivrelt
