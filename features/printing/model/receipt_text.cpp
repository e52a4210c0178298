/*
 * Works out a receipt's wording and amounts from the sale, with no layout. The footer, tender and
 * serial functions build strings from the sale and the till's texts. ReceiptFigures::of parses the
 * sale's money strings once and settles whether VAT is inside the prices; the two per-item methods
 * depend on that flag.
 */
#include "features/printing/model/receipt_text.h"

#include <QRegularExpression>

#include "core/format/dates.h"
#include "core/money/money.h"

namespace ivrelt {

QString plainFooter(QStringView text) {
  static const QRegularExpression trailing(QStringLiteral("[.!\\s]+$"));
  QString out = text.trimmed().toString().toLower();
  out.remove(trailing);
  return out;
}

QString footerOf(const std::optional<QString>& footer, QStringView language, const QString& thanks) {
  const QString trimmed = footer.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) return thanks;
  // Both sides go through plainFooter, so the default matches whatever its case and closing marks,
  // as in "THANK YOU FOR SHOPPING WITH US!".
  if (language == u"bn" && plainFooter(trimmed) == plainFooter(u"Thank you for shopping with us")) return thanks;
  return trimmed;
}

QString tenderCode(const api::SaleTenderDtoTender& tender) {
  if (tender.isUnknown()) return tender.unknownValue().value_or(QString());
  return QString::fromStdString(tender.toJson().get<std::string>());
}

QString tenderLabel(const api::SaleTenderDto& tender, const PosStrings& texts) {
  QString label = texts.tender(tenderCode(tender.tender));
  if (tender.reference && !tender.reference->isEmpty()) label += QStringLiteral(" (") + *tender.reference + u')';
  return label;
}

QStringList serialLines(const api::SaleItemDto& item, const PosStrings& texts) {
  QStringList lines;
  for (const api::SaleSerialDto& serial : item.serials) {
    if (serial.status != api::SaleSerialDtoStatus::sold) continue;
    QString line = texts(u"receipt.serial") + u' ' + serial.serial;
    // An end that cannot be parsed drops only the warranty part; the serial is still printed. The
    // day is the one in Dhaka: 20:00 UTC on 4 March prints as 5 March.
    if (const std::optional<Instant> end = parseInstant(serial.warrantyEndsAt))
      line += QStringLiteral(" · ") + texts(u"receipt.warrantyUntil", {{"date", calendarDate(inDhaka(*end).date)}});
    lines << line;
  }
  return lines;
}

ReceiptFigures ReceiptFigures::of(const api::SaleDetailDto& sale) {
  ReceiptFigures f;
  f.subtotal = parseMoney(sale.subtotal);
  f.discount = parseMoney(sale.discountTotal);
  f.tax = parseMoney(sale.taxTotal);
  f.total = parseMoney(sale.grandTotal);
  f.refunded = parseMoney(sale.totalRefunded);
  f.dueBalance = parseMoney(sale.customerDueBalance);
  for (const api::SaleTenderDto& t : sale.tenders) f.change += parseMoney(t.changeGiven);
  // Subtotal 115, tax 15 and total 115 differ by 0, so VAT is inside the prices; subtotal 100 with
  // the same tax and total differs by 15, so it was added on top.
  f.pricesIncludeVat = f.tax > Decimal() && (f.subtotal - f.discount - f.total).abs() < *Decimal::parse("0.01");
  return f;
}

Decimal ReceiptFigures::valueBeforeVat(const api::SaleItemDto& item) const {
  const Decimal line = parseMoney(item.lineTotal);
  return pricesIncludeVat ? line - parseMoney(item.taxTotal) : line;
}

QString ReceiptFigures::vatRate(const api::SaleItemDto& item) const {
  const Decimal base = valueBeforeVat(item);
  const Decimal lineTax = parseMoney(item.taxTotal);
  // Also keeps the division below from a zero base. A line of 115 with 15 VAT inside has a base of
  // 100 and gives 15.0%.
  if (base <= Decimal() || lineTax <= Decimal()) return QStringLiteral("—");
  return (lineTax * Decimal(100)).divide(base, 1).toStringFixed(1) + u'%';
}

}  // namespace ivrelt
