#pragma once
// An invoice as A4 page elements (794 × 1123 logical px each), in print order: its sheets and,
// as the design places the policy, full policy pages. Orders, quotations and vouchers print
// through the same pages: the inputs are only the data, the design with its images, the time and
// the texts.
#include <QString>

#include "core/time/instant.h"
#include "features/printing/model/invoice/invoice_layout.h"
#include "features/printing/public/document/element.h"
#include "features/printing/public/invoice/invoice_data.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/invoice/policy_markup.h"
#include "l10n/strings.h"

namespace ivrelt::invoice {

inline constexpr qreal kPageWidth = 794;
inline constexpr qreal kPageHeight = 1123;
inline constexpr qreal kPxPerMm = kPageWidth / 210;

// The room on a sheet in quarter pixels, measured with the layout kit: each line's row as it wraps,
// what the lines of a sheet may fill, and what the last sheet needs under its lines beyond that
// (the totals and signatures, and the footer policy when it stays there).
struct SheetRoom {
  std::vector<int> lines;
  int capacity = 0;
  int totals = 0;
  int footer = 0;
};
SheetRoom measureSheets(const InvoiceAssets& assets, const InvoiceData& data, const QString& footerPolicy,
                        const PosStrings& strings);

// What a design makes of an invoice before anything is drawn.
struct PagePlan {
  Layout layout = Layout::plain;
  Placement placement = Placement::off;
  QString footerPolicy;  // the policy printed at the foot of the last sheet, when it stays there
  SheetSplit split;
  std::vector<PrintPage> order;
};
PagePlan planPages(const InvoiceAssets& assets, const InvoiceData& data, const PosStrings& strings);

// Money as printed on an invoice: the tolerant reading, Indian grouping, two decimals.
QString invoiceAmount(const std::optional<QString>& text);

// With a policy cache (a preview built again and again on one thread), the policy's blocks that
// did not change since the last build are not laid out anew; pages for print are built without.
doc::Elements invoicePages(const InvoiceAssets& assets, const InvoiceData& data, const Instant& printTime,
                           const PosStrings& strings, PolicyBlockCache* policyCache = nullptr);

}  // namespace ivrelt::invoice
