/*
 * Builds the data an invoice prints from a point-of-sale detail, an online order or a quotation,
 * and supplies a fixed sample. Sums that need arithmetic go from text to Decimal and back to text
 * with two decimals, while figures that need none are taken over as they came. A refund, a due box
 * and paid or due amounts are set only where the source yields them, and that presence decides
 * later which rows are printed.
 */
#include "features/printing/public/invoice/invoice_data.h"

#include <QHash>

#include <algorithm>

#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "features/printing/model/receipt_text.h"

namespace ivrelt::invoice {

namespace {

// Missing or unparsable text counts as zero, so one bad field does not stop the invoice. Blanks
// around the number are accepted.
Decimal amountOf(const std::optional<QString>& text) {
  if (!text) return Decimal();
  return Decimal::parse(text->trimmed()).value_or(Decimal());
}

// Rounds as money first, then writes two decimals, so computed sums share one form.
QString written(const Decimal& amount) { return amount.roundMoney().toStringFixed(2); }

// Turns a negative balance into zero, for sums that must not print below it.
Decimal floored(const Decimal& amount) { return amount.isNegative() ? Decimal() : amount; }

int whole(const api::JsonNumber& number) { return static_cast<int>(number.toInt64()); }

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

// A timestamp that cannot be parsed becomes the current time, so the invoice still has a date.
Instant parsedOrNow(const QString& text) { return Instant::parseIso8601(text).value_or(Instant::nowUtc()); }

// Holds a value only when something was really refunded. netTotal and the printed refund rows test
// for presence, not for an amount above zero.
std::optional<QString> refundedOf(const Decimal& refunded) {
  if (refunded > Decimal()) return written(refunded);
  return std::nullopt;
}

}  // namespace

QString fixedAmount(const std::optional<QString>& text) { return written(amountOf(text)); }

// Estimates table rows from text lengths. The name takes one row per 48 characters, at least 1 and
// at most 4; serials take one row per three. A 60-character name with a variant and 4 serials
// gives 2 + 1 + 2 = 5.
int InvoiceLine::rows() const {
  int count = std::clamp(static_cast<int>((name.size() + 47) / 48), 1, 4);
  if (variant && !variant->isEmpty()) ++count;
  if (warrantyDays && *warrantyDays > 0) ++count;
  count += static_cast<int>((serials.size() + 2) / 3);
  if (note && !note->isEmpty()) ++count;
  if (returnedQuantity > 0) ++count;
  return count;
}

QString InvoiceData::netTotal() const {
  if (!refunded) return grandTotal;
  return written(amountOf(grandTotal) - amountOf(refunded));
}

InvoiceData InvoiceData::fromSale(const api::SaleDetailDto& sale) {
  InvoiceData data;
  data.number = sale.orderNumber;
  data.date = parsedOrNow(sale.placedAt);
  data.currency = sale.currency;
  if (sale.cashier) data.cashier = sale.cashier->name;
  data.note = sale.note;
  data.customerName = sale.customerName;
  data.phone = sale.phone;
  data.address = sale.customerAddress;

  QStringList codes;
  for (const api::SaleTenderDto& tender : sale.tenders) {
    const QString code = tenderCode(tender.tender);
    // DUE is left out because it is not a way of paying. A code used by two tenders is listed
    // twice.
    if (!code.isEmpty() && code != u"DUE") codes << code;
  }
  data.payment = codes.join(QStringLiteral(", "));

  for (const api::SaleItemDto& item : sale.items) {
    InvoiceLine line;
    line.name = item.name;
    line.variant = item.variantLabel;
    line.quantity = whole(item.quantity);
    line.unitPrice = item.unitPrice;
    line.vat = item.taxTotal;
    line.lineTotal = item.lineTotal;
    // Stated days win over months. Otherwise 1.5 months give 45 days, and with neither the line
    // gets 0, which prints no warranty.
    if (item.warrantyDays) {
      line.warrantyDays = whole(*item.warrantyDays);
    } else {
      // A month of warranty prints as 30 days.
      line.warrantyDays = item.warrantyMonths ? static_cast<int>(item.warrantyMonths->toDouble() * 30) : 0;
    }
    for (const api::SaleSerialDto& unit : item.serials) {
      // Units in any other status are not listed on the invoice.
      if (unit.status == api::SaleSerialDtoStatus::sold || unit.status == api::SaleSerialDtoStatus::returned)
        line.serials << unit.serial;
    }
    line.note = item.note;
    line.returnedQuantity = whole(item.refundedQuantity);
    data.lines.push_back(std::move(line));
  }
  data.subtotal = sale.subtotal;
  data.discountTotal = sale.discountTotal;
  data.taxTotal = sale.taxTotal;
  data.grandTotal = sale.grandTotal;

  const Decimal refunded = amountOf(sale.totalRefunded);
  data.refunded = refundedOf(refunded);
  // The bill shrinks by the value refunded, but the money collected shrinks only by what was paid
  // back, and the two may differ. With a total of 1000, 200 refunded and 200 paid back out of 1000
  // paid, bill and collected are both 800.
  const Decimal bill = amountOf(sale.grandTotal) - refunded;
  Decimal paidBack;
  for (const api::SaleRefundDto& refund : sale.refunds) paidBack += amountOf(refund.paidBack);
  const Decimal collected = floored(amountOf(sale.totalPaid) - paidBack);
  // A sale with a previous due gets the account box and no paid or due amount; a sale without one
  // gets those two instead. With 500 due before, a bill of 800 and 600 collected, the box ends at
  // 700.
  if (sale.previousDue) {
    const Decimal previous = amountOf(sale.previousDue);
    // The running account may go below zero: the customer then holds credit.
    data.dueBox =
        InvoiceDueBox{*sale.previousDue, written(bill), written(collected), written(previous + bill - collected)};
  } else {
    data.paid = written(collected);
    data.due = written(floored(bill - collected));
  }
  return data;
}

InvoiceData InvoiceData::fromOrder(const api::AppOrderDetailDto& order, const api::OrderSerialsDto* serials,
                                   const QStringList& addressLines) {
  // Serials are grouped by order item so that each line can look up its own. Units without an item
  // are skipped, and a line with no entry gets an empty list.
  QHash<QString, QStringList> serialsOf;
  if (serials) {
    for (const api::OrderSerialUnitDto& unit : serials->units)
      if (unit.orderItemId) serialsOf[*unit.orderItemId] << unit.serial;
  }
  InvoiceData data;
  data.number = order.orderNumber;
  data.date = order.placedAt;
  data.currency = order.currency;
  data.note = order.customerNote;
  data.customerName = order.customerName;
  data.phone = order.phone;
  if (!addressLines.isEmpty()) data.address = addressLines.join(QStringLiteral(", "));
  // Only the first payment names the method, even when there are several.
  if (order.payments && !order.payments->empty()) {
    const QString provider = order.payments->front().provider;
    data.payment = provider == u"COD" ? QStringLiteral("Cash on delivery") : provider;
  }
  for (const api::OrderItemDto& item : order.items) {
    InvoiceLine line;
    line.name = item.name;
    line.variant = item.variantLabel;
    line.quantity = whole(item.quantity);
    line.unitPrice = item.unitPrice;
    // The line's VAT is a fixed zero; the order's tax appears only in the tax total.
    line.vat = QStringLiteral("0.00");
    line.lineTotal = item.lineTotal;
    line.serials = serialsOf.value(item.id);
    line.returnedQuantity = whole(item.refundedQuantity);
    data.lines.push_back(std::move(line));
  }
  data.subtotal = order.subtotal;
  data.discountTotal = order.discountTotal;
  data.shippingTotal = order.shippingTotal;
  data.taxTotal = order.taxTotal;
  data.grandTotal = order.grandTotal;
  const Decimal refunded = amountOf(order.totalRefunded);
  // The refund is taken off the paid sum and again off the bill, so it cancels out of the due:
  // 1000 billed, 900 paid and 200 refunded leave 700 paid and 100 due.
  const Decimal paid = amountOf(order.totalPaid) - refunded;
  data.refunded = refundedOf(refunded);
  data.paid = written(paid);
  data.due = written(floored(amountOf(order.grandTotal) - refunded - paid));
  return data;
}

// Sets no refund, paid, due or account box, so the totals end with the grand total.
InvoiceData InvoiceData::fromQuotation(const api::QuotationDto& quotation, const QString& title,
                                       const QString& validityLine, const QString& walkInName) {
  InvoiceData data;
  data.number = quotation.number;
  data.date = parsedOrNow(quotation.createdAt);
  data.currency = quotation.currency;
  data.cashier = quotation.createdBy.name;
  data.customerName = nonEmpty(quotation.customerName).value_or(walkInName);
  data.phone = quotation.phone;
  data.title = title;
  // The validity line comes first, which also ensures the note holds a value before the
  // quotation's own note is appended.
  data.note = validityLine;
  if (quotation.note && !quotation.note->isEmpty()) *data.note += QStringLiteral(" · ") + *quotation.note;
  for (const api::QuotationLineDto& item : quotation.lines) {
    InvoiceLine line;
    line.name = item.name;
    line.variant = item.variantLabel;
    line.quantity = whole(item.quantity);
    line.unitPrice = item.unitPrice;
    line.vat = QStringLiteral("0.00");
    line.lineTotal = item.total;
    line.note = item.note;
    data.lines.push_back(std::move(line));
  }
  data.subtotal = quotation.subtotal;
  data.discountTotal = quotation.discountTotal;
  data.taxTotal = quotation.taxTotal;
  data.grandTotal = quotation.grandTotal;
  return data;
}

// The figures agree with each other and must be changed together: 3150 + 11 × 5 + 15 × 19 = 3490,
// collected in full, which leaves nothing outstanding.
InvoiceData sampleInvoice(const Instant& now) {
  InvoiceData data;
  data.number = QStringLiteral("INV-TEST-0001");
  data.date = now;
  data.currency = QStringLiteral("BDT");
  data.cashier = QStringLiteral("Counter");
  data.payment = QStringLiteral("CASH");
  data.customerName = QStringLiteral("Sample customer");
  data.phone = QStringLiteral("01700-000000");
  data.address = QStringLiteral("Victoria Road, Tangail");
  data.lines = {
      {.name = QStringLiteral("Router TP-Link Dual Band Archer C6"),
       .quantity = 1,
       .unitPrice = QStringLiteral("3150.00"),
       .vat = QStringLiteral("0.00"),
       .lineTotal = QStringLiteral("3150.00"),
       .warrantyDays = 330,
       .serials = {QStringLiteral("2262432008392")}},
      {.name = QStringLiteral("RJ-45 Connector"),
       .quantity = 11,
       .unitPrice = QStringLiteral("5.00"),
       .vat = QStringLiteral("0.00"),
       .lineTotal = QStringLiteral("55.00")},
      {.name = QStringLiteral("Xtreme CAT-6 Cable"),
       .quantity = 15,
       .unitPrice = QStringLiteral("19.00"),
       .vat = QStringLiteral("0.00"),
       .lineTotal = QStringLiteral("285.00")},
  };
  data.subtotal = QStringLiteral("3490.00");
  data.discountTotal = QStringLiteral("0.00");
  data.taxTotal = QStringLiteral("0.00");
  data.grandTotal = QStringLiteral("3490.00");
  data.dueBox = InvoiceDueBox{QStringLiteral("0.00"), QStringLiteral("3490.00"), QStringLiteral("3490.00"),
                              QStringLiteral("0.00")};
  return data;
}

}  // namespace ivrelt::invoice
