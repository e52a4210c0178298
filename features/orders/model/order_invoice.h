#pragma once
// An online order's compact invoice sheet: its content as document elements, rendered at a fixed
// width and cut into A5 pages of one PDF; and the address lines the designed invoice and the
// customer card share.
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/generated/models/orders_detail.h"
#include "features/printing/public/document/element.h"

namespace ivrelt {

class MobileStrings;

// At most three: line1, line2, and area, city and district joined by ", "; only text values,
// blank lines dropped; none when the address is not a JSON object.
QStringList addressLines(const api::AppOrderDetailDto& order);

struct InvoiceRow {
  QString label;
  QString value;
  bool strong = false;
  friend bool operator==(const InvoiceRow&, const InvoiceRow&) = default;
};
// The sheet's totals; refunds never lower what is still owed.
std::vector<InvoiceRow> invoiceTotals(const MobileStrings& strings, const api::AppOrderDetailDto& order);

// The sheet as it prints, laid out at kInvoiceSheetWidth.
doc::ElementPtr invoiceSheet(const MobileStrings& strings, const api::AppOrderDetailDto& order, const QString& shopName,
                             const std::optional<QString>& shopPhone);

inline constexpr qreal kInvoiceSheetWidth = 484;  // logical px, rendered at 3 px each
inline constexpr qreal kInvoiceSheetRatio = 3;

// One A5 page (148 × 210 mm) with 1 cm margins; the PDF and the printer use the same numbers.
struct InvoicePageGeometry {
  QSizeF page{419.53, 595.28};
  qreal margin = 28.35;
  QRectF content() const { return QRectF(margin, margin, page.width() - 2 * margin, page.height() - 2 * margin); }
};

// How many pages an image of these pixels fills laid at the content width; at least 1.
int invoicePageCount(int pixelWidth, int pixelHeight, const InvoicePageGeometry& geometry = {});
// The image rows page `index` shows: [first, end).
std::pair<int, int> invoiceSlice(int pixelWidth, int pixelHeight, int index, const InvoicePageGeometry& geometry = {});
// The A5 PDF of a rendered sheet, each page showing its own slice of the image.
QByteArray invoicePdf(const QImage& image, const QString& title, const InvoicePageGeometry& geometry = {});

// "Invoice #1042" in the strings' language.
QString invoiceJobTitle(const MobileStrings& strings, const api::AppOrderDetailDto& order);

}  // namespace ivrelt
