/*
 * Builds a complete receipt on the device from the cart, the tenders and the counter context,
 * without asking the service. provisionalReceipt() first spreads the change over the cash rows,
 * then fills in the customer, the lines through itemOf() and the totals. Tax is 0.00 throughout,
 * and the sale's id and number both come from the idempotency key.
 */
#include "features/till/model/provisional_receipt.h"

#include <algorithm>

#include "core/api/generated/models/common.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/time/instant.h"
#include "features/printing/public/receipt_printing.h"
#include "features/till/model/bill_math.h"

namespace ivrelt {

namespace {

std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<QString> trimmedOrNone(const QString& text) { return nonEmpty(text.trimmed()); }

// The picked customer's value, else the typed-in customer's when not empty.
std::optional<QString> customerValue(const std::optional<QString>& picked, const std::optional<NewCustomer>& typed,
                                     QString NewCustomer::*field) {
  // Decided field by field: a picked customer without a phone still gets the typed-in phone if the
  // cart holds both.
  if (picked) return picked;
  if (typed) return nonEmpty((*typed).*field);
  return std::nullopt;
}

api::SaleItemDto itemOf(const CartLine& line) {
  api::SaleItemDto item;
  item.id = line.variantId;
  item.name = line.name;
  item.sku = line.sku;
  item.unitPrice = receiptAmount(line.unitPrice.value_or(line.listPrice));
  item.quantity = line.quantity;
  const Decimal discount = lineDiscountOf(line);
  item.discountTotal = receiptAmount(discount);
  item.taxTotal = QStringLiteral("0.00");
  // A gross of 30.00 with a line discount of 4.50 prints 25.50.
  item.lineTotal = receiptAmount(round2(lineGrossOf(line) - discount));
  item.refundedQuantity = 0;
  item.variantId = line.variantId;
  item.variantLabel = line.label;
  item.note = trimmedOrNone(line.note);
  for (const QString& serial : line.serials) {
    api::SaleSerialDto s;
    s.serial = serial;
    s.status = api::SaleSerialDtoStatus::sold;
    item.serials.push_back(s);
  }
  return item;
}

}  // namespace

api::ReceiptDto provisionalReceipt(const CartState& cart, const Decimal& change, const QDateTime& soldAt,
                                   const PosContext& context, const QString& idempotencyKey,
                                   const std::optional<QString>& registerName, const QList<TenderRecord>& tenders,
                                   const Decimal& total) {
  const Decimal subtotal = subtotalOf(cart);
  // Whatever separates the lines' subtotal from the total: 100.00 against 90.00 shows 10.00. A
  // total above the subtotal shows zero, not a negative discount.
  const Decimal discount = std::max(round2(subtotal - total), Decimal());

  api::SaleDetailDto sale;
  // Change still to be placed, taken from cash rows in order and at most each row's amount. With
  // 15 change over CASH 10 and CASH 50, the first prints 0.00 with 10.00 given back, the second
  // 45.00 with 5.00.
  Decimal changeLeft = change;
  for (const TenderRecord& row : tenders) {
    const Decimal rowChange = row.tender == u"CASH" ? std::min(changeLeft, row.amount) : Decimal();
    changeLeft -= rowChange;
    api::SaleTenderDto tender;
    tender.tender = api::SaleTenderDtoTender::fromJson(row.tender);
    tender.amount = receiptAmount(row.amount - rowChange);
    tender.changeGiven = receiptAmount(rowChange);
    tender.reference = row.reference;
    sale.tenders.push_back(tender);
  }

  const std::optional<QString> pickedName = cart.customer ? cart.customer->name : std::nullopt;
  const std::optional<QString> pickedPhone = cart.customer ? cart.customer->phone : std::nullopt;
  sale.customerName = customerValue(pickedName, cart.newCustomer, &NewCustomer::name);
  sale.phone = customerValue(pickedPhone, cart.newCustomer, &NewCustomer::phone);

  for (const CartLine& line : cart.lines) sale.items.push_back(itemOf(line));

  sale.id = idempotencyKey;
  sale.orderNumber = localNumberOf(idempotencyKey);
  const std::optional<Instant> at = Instant::fromQDateTime(soldAt);
  // A time that cannot be converted leaves this empty instead of printing a wrong date.
  sale.placedAt = at ? at->toUtc().toIso8601() : QString();
  sale.status = QStringLiteral("PENDING_SYNC");
  sale.paymentStatus = QStringLiteral("PAID");
  sale.grandTotal = receiptAmount(total);
  // The total, not the sum handed over: 50.00 in cash for a 45.00 bill still reads 45.00 paid.
  sale.totalPaid = receiptAmount(total);
  sale.totalRefunded = QStringLiteral("0.00");
  sale.duePaid = QStringLiteral("0.00");
  sale.taxTotal = QStringLiteral("0.00");
  sale.currency = context.store.currency;
  sale.itemCount = api::JsonNumber(static_cast<long long>(unitsOf(cart)));
  sale.subtotal = receiptAmount(subtotal);
  sale.discountTotal = receiptAmount(discount);
  sale.registerName = registerName;
  sale.cashier = api::PersonRefDto{QString::fromLatin1(kZeroId), context.memberName};
  sale.note = trimmedOrNone(cart.note);

  api::ReceiptDto receipt;
  receipt.store.name = context.store.name;
  receipt.store.phone = context.store.phone;
  receipt.settings = context.settings;
  receipt.sale = std::move(sale);
  receipt.invoice = plainInvoiceSettings(context.store.name, context.store.phone);
  return receipt;
}

}  // namespace ivrelt
