#pragma once
// The printable content of one A4 invoice, made from a counter sale, an online order, a
// quotation, or the fixed sample of the design preview. Amounts are texts with two decimals; the
// ones worked out here are exact decimals, floored at zero where a bill cannot owe less.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/time/instant.h"

namespace ivrelt {

namespace api {
struct SaleDetailDto;
struct AppOrderDetailDto;
struct OrderSerialsDto;
struct QuotationDto;
}  // namespace api

namespace invoice {

struct InvoiceLine {
  QString name{};
  std::optional<QString> variant = std::nullopt;
  int quantity = 0;
  QString unitPrice{};
  QString vat{};
  QString lineTotal{};
  std::optional<int> warrantyDays = std::nullopt;
  QStringList serials{};
  std::optional<QString> note = std::nullopt;
  int returnedQuantity = 0;

  // Its height in table rows: the name (48 characters a row, 1 to 4 rows), the variant, the
  // warranty, the serials three to a row, the note, the returned count.
  int rows() const;
  friend bool operator==(const InvoiceLine&, const InvoiceLine&) = default;
};

// The customer's running due account for this bill.
struct InvoiceDueBox {
  QString previousDue;
  QString salesAmount;  // this bill net of refunds
  QString collection;   // collected on this bill net of money paid back
  QString netOutstanding;
  friend bool operator==(const InvoiceDueBox&, const InvoiceDueBox&) = default;
};

struct InvoiceData {
  QString number;
  Instant date;
  QString currency;
  std::optional<QString> cashier = std::nullopt;
  std::optional<QString> note = std::nullopt;
  std::optional<QString> payment = std::nullopt;
  std::optional<QString> customerName = std::nullopt;
  std::optional<QString> phone = std::nullopt;
  std::optional<QString> address = std::nullopt;
  std::vector<InvoiceLine> lines;
  QString subtotal;
  QString discountTotal;
  std::optional<QString> shippingTotal = std::nullopt;
  QString taxTotal;
  QString grandTotal;
  std::optional<QString> refunded = std::nullopt;  // only above 0
  std::optional<InvoiceDueBox> dueBox = std::nullopt;
  std::optional<QString> paid = std::nullopt;
  std::optional<QString> due = std::nullopt;
  std::optional<QString> title = std::nullopt;  // none: the layout's own title

  static InvoiceData fromSale(const api::SaleDetailDto& sale);
  // `serials` is none when their fetch failed; `addressLines` the delivery address as printed.
  static InvoiceData fromOrder(const api::AppOrderDetailDto& order, const api::OrderSerialsDto* serials,
                               const QStringList& addressLines);
  static InvoiceData fromQuotation(const api::QuotationDto& quotation, const QString& title,
                                   const QString& validityLine, const QString& walkInName);

  // The grand total less what was refunded.
  QString netTotal() const;
  friend bool operator==(const InvoiceData&, const InvoiceData&) = default;
};

// The sample the invoice design shows and test-prints.
InvoiceData sampleInvoice(const Instant& now = Instant::nowUtc());

// An amount text read tolerantly (absent, empty or unreadable is 0) and written with two decimals.
QString fixedAmount(const std::optional<QString>& text);

}  // namespace invoice
}  // namespace ivrelt
