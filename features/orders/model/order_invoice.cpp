/*
 * Lays an order out as a printable invoice and cuts a rendered image of such a sheet into PDF
 * pages. invoiceSheet builds a tree of document elements from top to bottom, drawing its address
 * lines, totals and title from the smaller functions here. invoicePdf works on a finished image:
 * invoicePageCount says how many pages it takes, and invoiceSlice says which pixel rows go on
 * each. Those two must use the same geometry, or rows would be lost or pages left empty.
 */
#include "features/orders/model/order_invoice.h"

#include <QtMath>

#include <algorithm>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/printing/public/image_pdf.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

const QString kSheetMinus = QStringLiteral("\u2212 ");
constexpr qreal kBody = 10.5;
constexpr qreal kLineHeight = 1.4;

// A missing key and a value that isn't a string both give none, so a malformed address leaves gaps
// instead of throwing.
std::optional<QString> textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// An address that is not a JSON object counts as no address, which lets callers look up keys
// without checking its kind.
std::optional<Json> addressObject(const api::AppOrderDetailDto& order) {
  if (!order.shippingAddress || !order.shippingAddress->json().is_object()) return std::nullopt;
  return order.shippingAddress->json();
}

doc::ElementPtr sheetText(const QString& text, qreal size = kBody, int weight = 0,
                          Qt::Alignment align = Qt::AlignLeft) {
  return doc::text({{.text = text, .size = size, .weight = weight}},
                   {.align = align, .lineHeight = kLineHeight, .face = doc::Face::sans});
}

bool sheetAbove0(const QString& amount) { return parseMoney(amount) > Decimal(); }

}  // namespace

QStringList addressLines(const api::AppOrderDetailDto& order) {
  const std::optional<Json> address = addressObject(order);
  if (!address) return {};
  QStringList lines;
  // Blank lines are dropped, but a kept line stays as written, outer spaces included.
  auto keep = [&lines](const QString& line) {
    if (!line.trimmed().isEmpty()) lines.push_back(line);
  };
  keep(textAt(*address, "line1").value_or(QString()));
  keep(textAt(*address, "line2").value_or(QString()));
  QStringList place;
  // Missing or blank parts leave no stray comma: an area "North", no city and a district "East"
  // give "North, East".
  for (const char* key : {"area", "city", "district"}) {
    const std::optional<QString> part = textAt(*address, key);
    if (part && !part->trimmed().isEmpty()) place.push_back(*part);
  }
  keep(place.join(QStringLiteral(", ")));
  return lines;
}

// Subtotal, shipping, total and balance are listed whatever their value; discount, tax, paid and
// refunded rows appear only above zero. The balance is worked out from the grand total and the
// amount paid, while the refund is shown only as its own row.
std::vector<InvoiceRow> invoiceTotals(const MobileStrings& strings, const api::AppOrderDetailDto& order) {
  const QString& c = order.currency;
  std::vector<InvoiceRow> rows;
  rows.push_back({strings.subtotal(), money(order.subtotal, c)});
  if (sheetAbove0(order.discountTotal))
    rows.push_back({strings.discounts(), kSheetMinus + money(order.discountTotal, c)});
  rows.push_back({strings.shipping(), money(order.shippingTotal, c)});
  if (sheetAbove0(order.taxTotal)) rows.push_back({strings.tax(), money(order.taxTotal, c)});
  rows.push_back({strings.total(), money(order.grandTotal, c), true});
  if (sheetAbove0(order.totalPaid)) rows.push_back({strings.paid(), money(order.totalPaid, c)});
  if (sheetAbove0(order.totalRefunded))
    rows.push_back({strings.refunded(), kSheetMinus + money(order.totalRefunded, c)});
  rows.push_back({strings.balanceDue(), money(balanceDue(order.grandTotal, order.totalPaid), c), true});
  return rows;
}

doc::ElementPtr invoiceSheet(const MobileStrings& strings, const api::AppOrderDetailDto& order, const QString& shopName,
                             const std::optional<QString>& shopPhone) {
  const std::optional<Json> address = addressObject(order);
  doc::Elements shop{sheetText(shopName, 15, 600)};
  if (shopPhone && !shopPhone->isEmpty()) shop.push_back(sheetText(*shopPhone));
  doc::Elements title{sheetText(invoiceJobTitle(strings, order), 12, 600, Qt::AlignRight),
                      sheetText(receiptDateTime(order.placedAt), kBody, 0, Qt::AlignRight)};
  doc::Elements parts;
  parts.push_back(doc::row({doc::flexible(doc::column(shop)), doc::column(title, 0, Qt::AlignRight)}, 12));
  parts.push_back(doc::spacer(14));

  // The order's own customer name wins and the address's contact name fills in. The phone below
  // goes the other way round: the address's number first, then the order's.
  QString name = order.customerName.value_or(QString());
  if (name.isEmpty() && address) name = textAt(*address, "contactName").value_or(QString());
  if (!name.isEmpty()) parts.push_back(sheetText(name, kBody, 600));
  QString phone = address ? textAt(*address, "phone").value_or(QString()) : QString();
  if (phone.isEmpty()) phone = order.phone;
  if (!phone.isEmpty()) parts.push_back(sheetText(phone));
  for (const QString& line : addressLines(order)) parts.push_back(sheetText(line));
  parts.push_back(doc::spacer(14));

  std::vector<doc::Elements> head{{sheetText(strings.itemsTitle(), kBody, 600),
                                   sheetText(QStringLiteral("×"), kBody, 600, Qt::AlignRight),
                                   sheetText(strings.total(), kBody, 600, Qt::AlignRight)}};
  std::vector<doc::Elements> items;
  for (const api::OrderItemDto& item : order.items) {
    QStringList sub;
    if (item.variantLabel && !item.variantLabel->isEmpty()) sub.push_back(doc::isolated(*item.variantLabel));
    sub.push_back(QStringLiteral("@ ") + money(item.unitPrice, order.currency));
    items.push_back({doc::column({sheetText(item.name), sheetText(sub.join(QStringLiteral(" · ")), 9)}),
                     sheetText(item.quantity.toString(), kBody, 0, Qt::AlignRight),
                     sheetText(money(item.lineTotal, order.currency), kBody, 0, Qt::AlignRight)});
  }
  // A count or an amount never wraps: its column is as wide as the widest it holds on the sheet,
  // and the name's column gives up the room.
  const auto widest = [&](size_t column, qreal atLeast) {
    // Starts from the minimum and takes in both headings and items, since the two are separate
    // tables that must line up. With a minimum of 96 and a widest amount of 110, the column
    // becomes 110. Each row needs a cell at this index.
    qreal width = atLeast;
    for (const auto* rows : {&head, &items}) {
      for (const doc::Elements& row : *rows) width = std::max(width, row[column]->naturalWidth());
    }
    return width;
  };
  const std::vector<doc::TableColumn> columns{{.flex = 1},
                                              {.flex = 0, .width = widest(1, 36), .align = Qt::AlignRight},
                                              {.flex = 0, .width = widest(2, 96), .align = Qt::AlignRight}};
  // Headings and items are separate tables so that a rule can stand between them; sharing the same
  // columns keeps them aligned.
  parts.push_back(doc::table(columns, head, 8));
  parts.push_back(doc::rule(0.75));
  parts.push_back(doc::spacer(4));
  parts.push_back(doc::table(columns, items, 8, 6));
  parts.push_back(doc::spacer(4));
  parts.push_back(doc::rule(0.75));
  parts.push_back(doc::spacer(4));
  for (const InvoiceRow& total : invoiceTotals(strings, order)) {
    const int weight = total.strong ? 600 : 0;
    parts.push_back(doc::row(
        {doc::flexible(sheetText(total.label, kBody, weight)), sheetText(total.value, kBody, weight, Qt::AlignRight)},
        8));
  }
  parts.push_back(doc::spacer(14));
  parts.push_back(doc::box(sheetText(strings.wrapInstruction()), {.padding = QMarginsF(8, 6, 8, 6), .border = 0.75}));
  return doc::column(parts, 2);
}

// The image is scaled to the content width first. For 1000 by 3000 pixels in a content box of 500
// by 700, the laid height is 1500, or about 2.14 pages, so three are needed. An empty image still
// counts as one page, and returning early avoids dividing by a zero width.
int invoicePageCount(int pixelWidth, int pixelHeight, const InvoicePageGeometry& geometry) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return 1;
  const QRectF box = geometry.content();
  const qreal laidHeight = pixelHeight * box.width() / pixelWidth;
  // A hair over a page from rounding must not start an empty one.
  return std::max(1, static_cast<int>(std::ceil(laidHeight / box.height() - 1e-9)));
}

// Gives the first row and the row after the last. With 1000 by 3000 pixels and a 500 by 700 box, a
// page holds 1400 rows, so the slices are 0 to 1400, 1400 to 2800 and 2800 to 3000. Each edge is
// rounded from the page index, not added up, so one slice ends exactly where the next begins and
// rounding errors don't build up.
std::pair<int, int> invoiceSlice(int pixelWidth, int pixelHeight, int index, const InvoicePageGeometry& geometry) {
  const QRectF box = geometry.content();
  const qreal rowsPerPage = box.height() * pixelWidth / box.width();
  const int first = std::min(pixelHeight, static_cast<int>(std::lround(index * rowsPerPage)));
  const int end = std::min(pixelHeight, static_cast<int>(std::lround((index + 1) * rowsPerPage)));
  return {first, end};
}

QByteArray invoicePdf(const QImage& image, const QString& title, const InvoicePageGeometry& geometry) {
  ImagePdf pdf(title);
  const QRectF box = geometry.content();
  const int pages = invoicePageCount(image.width(), image.height(), geometry);
  // Converted once before the loop, so the slices share one format: 8-bit grey stays as it is, and
  // anything else becomes RGB32, which has no alpha channel.
  const QImage pixels =
      image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_RGB32);
  for (int n = 0; n < pages; ++n) {
    const auto [first, end] = invoiceSlice(image.width(), image.height(), n, geometry);
    // Rounding can leave the last page without a row: at 1400.6 rows a page, an image 1401 high
    // takes two pages, but the second starts and ends at 1401. The minimum of one keeps the slice
    // from being empty. A short last slice is laid at its own height, not stretched to fill the
    // page.
    const QImage slice = pixels.copy(0, first, pixels.width(), std::max(1, end - first));
    // The slice keeps the image's scale: laid at the content width from the box's top.
    const QRectF place(box.left(), box.top(), box.width(), slice.height() * box.width() / slice.width());
    pdf.addPage(geometry.page, place, slice);
  }
  return pdf.finish();
}

// The sheet's heading uses this too, so the print job and the paper carry the same number.
QString invoiceJobTitle(const MobileStrings& strings, const api::AppOrderDetailDto& order) {
  return strings.invoiceTitle() + QStringLiteral(" #") + order.orderNumber;
}

}  // namespace ivrelt
