#pragma once
// The texts and figures a receipt prints, worked out from the sale without laying anything out.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "l10n/strings.h"

namespace ivrelt {

// The comparison form of a footer: trimmed, lower case, trailing dots, "!" and blanks dropped.
QString plainFooter(QStringView text);

// The footer to print: the thank-you text for an empty footer, and in Bengali for the English
// default footer; otherwise the footer as typed, trimmed.
QString footerOf(const std::optional<QString>& footer, QStringView language, const QString& thanks);

// The tender's code as the service writes it; for a code this program does not know, the code
// it was read from (empty when none).
QString tenderCode(const api::SaleTenderDtoTender& tender);
// "Cash", or the bare code without a text, with " (reference)" when there is one.
QString tenderLabel(const api::SaleTenderDto& tender, const PosStrings& texts);

// "S/N X1 · Warranty until 5 Mar 2026" for each sold serial of the item, in order.
QStringList serialLines(const api::SaleItemDto& item, const PosStrings& texts);

// The sale's figures a receipt derives once.
struct ReceiptFigures {
  Decimal subtotal;
  Decimal discount;
  Decimal tax;
  Decimal total;
  Decimal refunded;
  Decimal dueBalance;
  Decimal change;                 // the sum of every tender's change
  bool pricesIncludeVat = false;  // VAT charged and already inside the total

  static ReceiptFigures of(const api::SaleDetailDto& sale);

  Decimal valueBeforeVat(const api::SaleItemDto& item) const;
  // "15.0%", or "—" when the item carries no VAT.
  QString vatRate(const api::SaleItemDto& item) const;
};

}  // namespace ivrelt
