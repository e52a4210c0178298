/*
 * Lays an invoice out as A4 page elements, using real measured heights. The sheet's blocks are
 * first built once to be measured; lines too tall for a sheet are cut into pieces, and the
 * resulting heights go to the sheet-splitting arithmetic. The plan that comes back is then
 * replayed to build the sheets and policy pages in print order. Measuring and printing share the
 * same block builders, margins and layout choice, and they have to stay shared, or the planned
 * rows would no longer fit the printed sheet.
 */
#include "features/printing/public/invoice/invoice_pages.h"

#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/printing/public/invoice/amount_in_words.h"
#include "features/printing/public/invoice/policy_markup.h"

namespace ivrelt::invoice {

namespace {

constexpr qreal kBase = 12.5;
constexpr qreal kLine = 0.8;
// Used when the settings give no accent colour or one that is not six hex digits.
const QColor kDefaultAccent(0x1F, 0x4E, 0x9C);

qreal mm(qreal millimetres) { return millimetres * kPxPerMm; }

// A child held to a fixed width (the width given, when less).
class FixedWidth final : public doc::Element {
 public:
  FixedWidth(doc::ElementPtr child, qreal width) : child_(std::move(child)), width_(width) {}
  // Reports the fixed width whatever the child would like, so neighbours in a row are placed by
  // it.
  qreal naturalWidth() const override { return width_; }
  void paintArea(QPainter& painter, const QRectF& area) const override { child_->paintArea(painter, area); }

 protected:
  // The child is wrapped at the smaller of the two widths and only its height is used. The element
  // keeps its full width even around a short text, which lets right-aligned figures line up.
  QSizeF layout(qreal width) override {
    const qreal w = std::min(width, width_);
    return {w, child_->measure(w).height()};
  }

 private:
  doc::ElementPtr child_;
  qreal width_;
};

// Vertical lines between the columns of a child laid out in these widths (one < 0 takes the
// rest), as tall as the child.
class ColumnLines final : public doc::Element {
 public:
  ColumnLines(doc::ElementPtr child, std::vector<qreal> widths)
      : child_(std::move(child)), widths_(std::move(widths)) {}
  qreal naturalWidth() const override { return child_->naturalWidth(); }
  void paintArea(QPainter& painter, const QRectF& area) const override {
    // The child goes first so that the lines lie on top of any background it paints.
    child_->paintArea(painter, area);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Each line is centred on its column boundary, half its thickness to either side, and runs the
    // full height of the child.
    for (qreal x : lines_) painter.drawRect(QRectF(x - kLine / 2, 0, kLine, size().height()));
    painter.restore();
  }

 protected:
  // Works out the line positions that paintArea uses, so the element must be measured before it is
  // painted. At width 700, the widths 36, -1, 52, 86 and 92 leave 434 for the open column and put
  // lines at 36, 470, 522 and 608.
  QSizeF layout(qreal width) override {
    const QSizeF size = child_->measure(width);
    qreal fixed = 0;
    for (qreal w : widths_) fixed += std::max<qreal>(0, w);
    // An element may be measured more than once, and old positions would otherwise stay.
    lines_.clear();
    qreal x = 0;
    // Stops before the last column, whose right edge belongs to the surrounding border.
    for (size_t i = 0; i + 1 < widths_.size(); ++i) {
      x += widths_[i] < 0 ? std::max<qreal>(0, width - fixed) : widths_[i];
      lines_.push_back(x);
    }
    return size;
  }

 private:
  doc::ElementPtr child_;
  std::vector<qreal> widths_;
  std::vector<qreal> lines_;
};

doc::ElementPtr fixedWidth(doc::ElementPtr child, qreal width) {
  return std::make_shared<FixedWidth>(std::move(child), width);
}

constexpr int kSemiBold = 600;

// What label applies to a text. Callers name only the fields that differ from these defaults.
struct Style {
  qreal size = kBase;
  bool bold = false;
  Qt::Alignment align = Qt::AlignLeft;
  QColor color = Qt::black;
  qreal lineHeight = 1.3;
  int weight = 0;  // semi-bold: kSemiBold
  bool italic = false;
  bool underline = false;
};

// Invoices print in the proportional face.
doc::ElementPtr label(const QString& text, const Style& style = {}) {
  return doc::text(
      {{.text = text,
        .size = style.size,
        .bold = style.bold,
        .italic = style.italic,
        .underline = style.underline,
        .weight = style.weight}},
      {.align = style.align, .lineHeight = style.lineHeight, .color = style.color, .face = doc::Face::sans});
}

doc::ElementPtr padded(doc::ElementPtr child, qreal left, qreal top, qreal right, qreal bottom) {
  return doc::box(std::move(child), {.padding = QMarginsF(left, top, right, bottom)});
}

// An image scaled to fit a box, kept in proportion.
doc::ElementPtr fitted(const QImage& image, qreal maxWidth, qreal maxHeight) {
  // Returns null for an image without pixels, which also avoids dividing by zero. Callers test the
  // pointer and leave the image out.
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
  // The tighter side decides: 600 × 200 in a box of 210 × 60 allows 0.35 and 0.3, so it is drawn
  // at 180 × 60. The scale has no upper limit, so small images are enlarged to the box.
  const qreal scale = std::min(maxWidth / image.width(), maxHeight / image.height());
  return doc::image(image, image.width() * scale, image.height() * scale);
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

QColor accentOf(const api::InvoiceSettingsDto& design) {
  if (!design.accentColor) return kDefaultAccent;
  QString hex = *design.accentColor;
  // The leading # is optional. Short forms such as #FFF do not match and give the default accent.
  if (hex.startsWith(u'#')) hex.remove(0, 1);
  static const QRegularExpression six(QStringLiteral("^[0-9A-Fa-f]{6}$"));
  if (!six.match(hex).hasMatch()) return kDefaultAccent;
  return QColor::fromRgb(hex.toUInt(nullptr, 16));
}

QString shopDate(const Instant& instant) { return inDhaka(instant).date.toString(QStringLiteral("dd/MM/yyyy")); }
QString shopTime(const Instant& instant) {
  // The C locale keeps AM and PM in English whatever language the invoice is printed in.
  return QLocale::c().toString(inDhaka(instant).time, QStringLiteral("h:mm AP"));
}

// The invoice settings' own address goes before the store's. The result can be empty, so callers
// check it before printing.
QString emailOf(const api::InvoiceSettingsDto& design) {
  if (present(design.email)) return *design.email;
  return design.store.email.value_or(QString());
}

// ---- letterheads and the footer band

doc::ElementPtr plainHeader(const api::InvoiceSettingsDto& design) {
  const api::InvoiceStoreDto& store = design.store;
  const Style small{.size = 11, .align = Qt::AlignHCenter};
  doc::Elements lines{label(store.name, {.size = 26, .bold = true, .align = Qt::AlignHCenter})};
  if (present(store.address)) lines.push_back(label(QStringLiteral("Address: ") + *store.address, small));
  // The contact details share one centred line, and absent ones leave no gap or label behind.
  QStringList contact;
  if (present(store.phone)) contact << QStringLiteral("Phone: ") + doc::isolated(*store.phone);
  if (present(design.fax)) contact << QStringLiteral("Fax: ") + doc::isolated(*design.fax);
  if (const QString email = emailOf(design); !email.isEmpty())
    contact << QStringLiteral("E-mail: ") + doc::isolated(email);
  if (present(design.website)) contact << QStringLiteral("Web: ") + doc::isolated(*design.website);
  if (!contact.isEmpty()) lines.push_back(label(contact.join(QStringLiteral("    ")), small));
  if (present(store.bin)) lines.push_back(label(QStringLiteral("BIN: ") + *store.bin, small));
  return doc::column(std::move(lines), 0, Qt::AlignHCenter);
}

doc::ElementPtr padHeader(const InvoiceAssets& assets, const QColor& accent) {
  const api::InvoiceSettingsDto& design = assets.settings;
  const api::InvoiceStoreDto& store = design.store;
  doc::Elements parts;
  // A logo that is missing or cannot be shown takes its spacer with it, so the name starts at the
  // left margin.
  if (doc::ElementPtr logo = fitted(assets.image(store.logoUrl), mm(60), mm(16))) {
    parts.push_back(logo);
    parts.push_back(doc::spacer(0, 10));
  }
  doc::Elements name{label(store.name, {.size = 26, .bold = true, .color = accent})};
  if (present(design.tagline)) name.push_back(label(*design.tagline, {.size = 11, .italic = true}));
  // The name and tagline take the width left between the logo and the facts, which pushes the
  // facts to the right edge.
  parts.push_back(doc::flexible(doc::column(std::move(name))));
  doc::Elements facts;
  const Style right{.size = 10.5, .align = Qt::AlignRight};
  const auto add = [&](const QString& text) {
    if (!text.isEmpty()) facts.push_back(label(text, right));
  };
  add(store.address.value_or(QString()));
  add(store.phone.value_or(QString()));
  add(emailOf(design));
  add(design.website.value_or(QString()));
  if (present(design.fax)) add(QStringLiteral("Fax: ") + *design.fax);
  if (present(store.bin)) add(QStringLiteral("BIN: ") + *store.bin);
  if (!facts.empty()) parts.push_back(doc::column(std::move(facts), 0, Qt::AlignRight));
  // Row parts of different heights stand on a common bottom edge just above the accent rule.
  return doc::column({padded(doc::row(std::move(parts), 0, Qt::AlignBottom), 0, 0, 0, 6), doc::rule(2, accent)});
}

doc::ElementPtr padFooter(const InvoiceAssets& assets, const QColor& accent) {
  const api::InvoiceSettingsDto& design = assets.settings;
  QString footer;
  // A footer text that is set replaces the composed line even when it is empty, which is how the
  // line can be left out altogether.
  if (design.footerText) {
    footer = *design.footerText;
  } else {
    QStringList parts;
    if (present(design.store.address)) parts << QStringLiteral("Shop address: ") + doc::isolated(*design.store.address);
    if (const QString email = emailOf(design); !email.isEmpty()) parts << doc::isolated(email);
    if (present(design.store.phone)) parts << QStringLiteral("Mobile: ") + doc::isolated(*design.store.phone);
    footer = parts.join(QStringLiteral("  ·  "));
  }
  doc::Elements inside;
  if (!footer.isEmpty()) inside.push_back(label(footer, {.size = 10.5, .align = Qt::AlignHCenter}));
  doc::Elements logos;
  for (const api::InvoiceImageDto& logo : design.brandLogos) {
    if (doc::ElementPtr image = fitted(assets.image(logo.url), mm(20), mm(9))) {
      // Flexible gaps go only between logos, spreading them from edge to edge. A logo that fails
      // to load is skipped together with its gap.
      if (!logos.empty()) logos.push_back(doc::flexible(doc::spacer(0)));
      // Each logo is centred in a slot of equal width, so the spacing does not depend on the
      // shapes of the images.
      logos.push_back(fixedWidth(doc::column({image}, 0, Qt::AlignHCenter), mm(20)));
    }
  }
  if (!logos.empty()) {
    inside.push_back(doc::spacer(6));
    inside.push_back(doc::row(std::move(logos), 0, Qt::AlignVCenter));
  }
  return doc::column({doc::spacer(6), doc::rule(1.5, accent), padded(doc::column(std::move(inside)), 0, 5, 0, 5)});
}

// ---- the blocks of a sheet

doc::ElementPtr metaTable(const std::vector<std::pair<QString, QString>>& rows) {
  std::vector<doc::Elements> cells;
  for (const auto& [name, value] : rows) {
    cells.push_back({padded(label(name, {.weight = kSemiBold}), 0, 0, 10, 1), padded(label(value), 0, 0, 0, 1)});
  }
  return doc::table({{.width = -1}, {.flex = 1}}, std::move(cells));
}

// One row of the items table: a whole line, or a part of a line too tall for a sheet, which
// continues on the next.
struct LinePiece {
  InvoiceLine line;        // what this row shows of the line
  int number = 0;          // the line's number on the invoice
  bool continued = false;  // a later part: marked, without the number and the figures
};

// Also called with no pieces, to measure the header alone, and with a single piece, to measure one
// row. The VAT column is optional, so widths, header cells and body cells must add it at the same
// position: after the unit price and before the line total.
doc::ElementPtr itemsTable(const std::vector<LinePiece>& pieces, bool vatColumn, const PosStrings& t) {
  // The open description column takes the rest of the width. The same list places the columns and
  // the lines between them.
  std::vector<qreal> widths{36, -1, 52, 86};
  if (vatColumn) widths.push_back(72);
  widths.push_back(92);
  std::vector<doc::TableColumn> columns;
  for (size_t i = 0; i < widths.size(); ++i) {
    columns.push_back(
        {.flex = 1, .width = widths[i] < 0 ? 0 : widths[i], .align = i < 2 ? Qt::AlignLeft : Qt::AlignRight});
  }
  const auto cell = [](doc::ElementPtr child) { return padded(std::move(child), 5, 2, 5, 2); };
  const auto right = [&](const QString& text, const Style& style = {}) {
    // Works on a copy, so the caller's style keeps its own alignment.
    Style s = style;
    s.align = Qt::AlignRight;
    return cell(label(text, s));
  };
  const Style head{.size = 11.5, .bold = true};
  doc::Elements header{cell(label(t("inv.sl"), head)), cell(label(t("inv.description"), head)),
                       right(t("inv.qty"), head), right(t("inv.unitPrice"), head)};
  if (vatColumn) header.push_back(right(t("inv.vat"), head));
  header.push_back(right(t("inv.lineTotal"), head));

  std::vector<doc::Elements> body;
  for (const LinePiece& piece : pieces) {
    const InvoiceLine& line = piece.line;
    doc::Elements description;
    if (piece.continued) description.push_back(label(t("inv.lineContinued"), {.size = 11, .italic = true}));
    // A first part prints its name even when empty. A later part prints one only if some of the
    // name was carried over to it.
    if (!line.name.isEmpty() || !piece.continued) description.push_back(label(line.name, {.weight = kSemiBold}));
    if (present(line.variant)) description.push_back(label(*line.variant, {.size = 11}));
    if (line.warrantyDays && *line.warrantyDays > 0)
      description.push_back(label(t("inv.warrantyDays", {{"days", *line.warrantyDays}}), {.size = 11}));
    // Three serials share one text line, the same grouping InvoiceLine::rows counts with; seven
    // serials take three lines.
    for (qsizetype s = 0; s < line.serials.size(); s += 3) {
      QStringList serials;
      for (const QString& serial : line.serials.mid(s, 3)) serials << doc::isolated(serial);
      description.push_back(label(t("inv.serial") + QStringLiteral(": ") + serials.join(QStringLiteral(", ")),
                                  {.size = 11, .weight = kSemiBold}));
    }
    if (present(line.note)) description.push_back(label(*line.note, {.size = 11, .italic = true}));
    if (line.returnedQuantity > 0)
      description.push_back(
          label(t("inv.returned", {{"count", line.returnedQuantity}}), {.size = 11, .weight = kSemiBold}));
    if (piece.continued) {
      // The line's number and figures print once, with its first part.
      doc::Elements cells{cell(label(QString())), cell(doc::column(std::move(description)))};
      body.push_back(std::move(cells));
      continue;
    }
    doc::Elements cells{cell(label(QString::number(piece.number))), cell(doc::column(std::move(description))),
                        right(QString::number(line.quantity)), right(invoiceAmount(line.unitPrice))};
    if (vatColumn) cells.push_back(right(invoiceAmount(line.vat)));
    cells.push_back(right(invoiceAmount(line.lineTotal)));
    body.push_back(std::move(cells));
  }
  doc::Elements parts{doc::table(columns, {std::move(header)}), doc::rule(kLine)};
  // The body is a second table with the same columns, left out when there are no pieces. The
  // bordered header is then the whole element, and subtracting its height from that of a one-row
  // table gives the row's height.
  if (!body.empty()) parts.push_back(doc::table(columns, std::move(body)));
  return doc::box(std::make_shared<ColumnLines>(doc::column(std::move(parts)), widths),
                  {.padding = {}, .border = kLine});
}

// The totals' first text: the words' line when shown, else the figures' first row.
QString amountWordsLine(const InvoiceData& data, const PosStrings& t) {
  // The words spell the net total, so after a refund they match the last total printed and not the
  // original bill. Bangla has no capital letters, so raising the case changes only Latin text.
  const QString words = amountInWords(data.netTotal(), t.isBangla() ? QStringLiteral("bn") : QStringLiteral("en"));
  return (t("inv.inWords") + QStringLiteral(": ") + words).toUpper();
}

// Words and the account box stand on the left, the figures on the right in a fixed 250. Its height
// depends on which optional rows appear, which is why measure builds it from the invoice's real
// data.
doc::ElementPtr totalsBlock(const InvoiceData& data, const api::InvoiceSettingsDto& design, const PosStrings& t) {
  doc::Elements left;
  if (design.showAmountInWords) left.push_back(label(amountWordsLine(data, t), {.bold = true}));
  if (design.showDueSummary && data.dueBox) {
    const InvoiceDueBox& due = *data.dueBox;
    const std::pair<const char*, QString> rows[] = {{"inv.previousDue", due.previousDue},
                                                    {"inv.salesAmount", due.salesAmount},
                                                    {"inv.collection", due.collection},
                                                    {"inv.netOutstanding", due.netOutstanding}};
    doc::Elements lines;
    for (const auto& [key, amount] : rows) {
      // Compared as text: the keys are char pointers, and a plain == would compare addresses.
      const bool strong = std::string_view(key) == "inv.netOutstanding";
      // Rules go between rows only, as the outer box already draws the top edge.
      if (!lines.empty()) lines.push_back(doc::rule(kLine));
      lines.push_back(doc::row(
          {doc::flexible(padded(label(t(QLatin1StringView(key)), {.bold = strong}), 6, 1.5, 6, 1.5)),
           fixedWidth(padded(label(invoiceAmount(amount), {.bold = strong, .align = Qt::AlignRight}), 6, 1.5, 6, 1.5),
                      110)}));
    }
    left.push_back(doc::spacer(10));
    // The 110 here has to match the width of the amounts in the rows above, so that the dividing
    // line falls between label and amount, at 250 - 110 = 140.
    left.push_back(
        fixedWidth(doc::box(std::make_shared<ColumnLines>(doc::column(std::move(lines)), std::vector<qreal>{-1, 110}),
                            {.padding = {}, .border = kLine}),
                   250));
  }

  doc::Elements right;
  const auto line = [&](const QString& name, const QString& value, bool strong) {
    right.push_back(padded(doc::row({doc::flexible(label(name, {.bold = strong})),
                                     label(value, {.bold = strong, .align = Qt::AlignRight})}),
                           0, 1.5, 0, 1.5));
  };
  const Decimal zero;
  line(t("inv.subtotal"), invoiceAmount(data.subtotal), false);
  // Discount and delivery get a row only above zero, while the VAT row is printed even when it is
  // zero.
  if (parseMoney(data.discountTotal) > zero)
    line(t("inv.discount"), QStringLiteral("− ") + invoiceAmount(data.discountTotal), false);
  if (parseMoney(data.shippingTotal) > zero) line(t("inv.delivery"), invoiceAmount(data.shippingTotal), false);
  line(t("inv.vatTotal"), invoiceAmount(data.taxTotal), false);
  right.push_back(doc::rule(1.6));
  right.push_back(
      padded(doc::row({doc::flexible(label(t("inv.grandTotal"), {.size = 14.5, .bold = true})),
                       label(invoiceAmount(data.grandTotal), {.size = 14.5, .bold = true, .align = Qt::AlignRight})}),
             0, 3, 0, 3));
  // The builders in this program set a refund only when it is above zero, so both rows appear
  // together or not at all.
  if (data.refunded) {
    line(t("inv.refunded"), QStringLiteral("− ") + invoiceAmount(data.refunded), false);
    line(t("inv.netTotal"), invoiceAmount(data.netTotal()), true);
  }
  // A sale shown with the account box has neither of these amounts, so the same balance is not
  // printed twice.
  if (data.paid) line(t("inv.paid"), invoiceAmount(data.paid), false);
  if (parseMoney(data.due) > zero) line(t("inv.due"), invoiceAmount(data.due), true);

  return padded(doc::row({doc::flexible(doc::column(std::move(left))), doc::spacer(0, 24),
                          fixedWidth(doc::column(std::move(right)), 250)},
                         0, Qt::AlignTop),
                0, 10, 0, 0);
}

doc::ElementPtr signatureLine(const QString& text) {
  return fixedWidth(doc::column({doc::rule(kLine), padded(label(text, {.size = 11, .weight = kSemiBold}), 3, 3, 3, 3)}),
                    210);
}

doc::ElementPtr signatures(const InvoiceAssets& assets, const PosStrings& t) {
  const api::InvoiceSettingsDto& design = assets.settings;
  doc::Elements signatory;
  if (design.signature) {
    // A signature image that cannot be shown leaves the plain line to sign on.
    if (doc::ElementPtr image = fitted(assets.image(design.signature->url), 210, mm(14))) signatory.push_back(image);
  }
  signatory.push_back(signatureLine(present(design.signatoryLabel) ? *design.signatoryLabel : t("inv.manager")));
  // Bottom alignment keeps both signature lines level, although only the right one may carry an
  // image above it.
  return doc::row(
      {signatureLine(present(design.receiverLabel) ? *design.receiverLabel : t("inv.receiver")),
       doc::flexible(doc::spacer(0)), fixedWidth(doc::column(std::move(signatory), 0, Qt::AlignRight), 210)},
      0, Qt::AlignBottom);
}

QString policyTitle(const api::InvoiceSettingsDto& design) {
  return present(design.policyTitle) ? *design.policyTitle : QStringLiteral("Terms & policy");
}

doc::ElementPtr policyFooter(const QString& policy, const api::InvoiceSettingsDto& design) {
  const PolicyStyle style{.size = 9.5, .lineHeight = 1.3, .face = doc::Face::sans};
  // The same estimate picks the columns when the footer is measured and when it is printed. Its
  // row count is not used here, because the height is measured from the built element.
  const FooterLayout layout = footerLayout(policy);
  doc::ElementPtr items;
  if (layout.columns == 2) {
    auto [left, right] = policyElementColumns(policy, style, layout.split);
    items = doc::row({doc::flexible(doc::column(std::move(left))), doc::spacer(0, mm(6)),
                      doc::flexible(doc::column(std::move(right)))},
                     0, Qt::AlignTop);
  } else {
    items = doc::column(policyElements(policy, style));
  }
  return doc::column(
      {doc::spacer(8), doc::rule(kLine),
       padded(doc::column({label(policyTitle(design), {.size = 9.5, .bold = true}), items}), 4, 4, 4, 4)});
}

// A white A4 page: `top` from the top margin down, `bottom` standing on the bottom margin.
doc::ElementPtr page(doc::ElementPtr top, doc::ElementPtr bottom, const QMarginsF& margins,
                     std::optional<doc::StackChild> behind) {
  // Children are stacked from back to front: the white sheet, then the watermark, then the
  // content. The first one has no position and a spacer of the full page height, which gives the
  // stack its size.
  std::vector<doc::StackChild> children{
      {doc::box(doc::spacer(kPageHeight), {.padding = {}, .background = QColor(Qt::white)})}};
  if (behind) children.push_back(std::move(*behind));
  children.push_back(
      {std::move(top), doc::Position{.left = margins.left(), .top = margins.top(), .right = margins.right()}});
  // Policy pages pass no bottom block.
  if (bottom)
    children.push_back({std::move(bottom),
                        doc::Position{.left = margins.left(), .right = margins.right(), .bottom = margins.bottom()}});
  return doc::stack(std::move(children));
}

// The watermark, centred behind everything at 7 % opacity.
std::optional<doc::StackChild> watermark(const InvoiceAssets& assets) {
  const api::InvoiceSettingsDto& design = assets.settings;
  if (design.layout != Layout::digitalPad || !design.watermark || !design.watermarkImage) return std::nullopt;
  const QImage source = assets.image(design.watermarkImage->url);
  if (source.isNull()) return std::nullopt;
  // The faint copy is made here: the layout kit paints images opaque.
  QImage faint(source.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
  // it.
  faint.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is handed on.
    QPainter painter(&faint);
    painter.setOpacity(0.07);
    painter.drawImage(0, 0, source);
  }
  const qreal width = mm(125);
  // The height is capped at the page and the width is then worked back from it, so a tall image
  // keeps its proportions. An image three times as high as wide would need 375 mm at 125 mm wide;
  // it is drawn 297 mm high and 99 mm wide.
  const qreal height = std::min(width * faint.height() / faint.width(), kPageHeight);
  const qreal drawn = height * faint.width() / faint.height();
  return doc::StackChild{doc::image(faint, drawn, height),
                         doc::Position{.left = (kPageWidth - drawn) / 2, .top = (kPageHeight - height) / 2}};
}

struct SheetInput {
  std::vector<LinePiece> pieces;
  int number = 1;
  int count = 1;
  // Empty when the sheet carries no footer policy.
  QString footerPolicy;
};

// A layout value this program does not know is printed as plain.
Layout layoutOf(const api::InvoiceSettingsDto& design) {
  return design.layout.isUnknown() ? Layout::plain : design.layout.member();
}

// The stored margins apply to the preprinted layout only. The other layouts use fixed ones, so
// changing the stored values does not move their content.
QMarginsF marginsOf(const api::InvoiceSettingsDto& design) {
  if (layoutOf(design) == Layout::preprinted)
    return QMarginsF(mm(design.marginLeftMm.toDouble()), mm(design.marginTopMm.toDouble()),
                     mm(design.marginRightMm.toDouble()), mm(design.marginBottomMm.toDouble()));
  return QMarginsF(mm(12), mm(10), mm(12), mm(10));
}

// A store with a BIN gets both the VAT column and, unless the data brings its own title, the tax
// invoice title.
bool taxedOf(const api::InvoiceSettingsDto& design) { return present(design.store.bin); }

// What every sheet prints above its items: the letterhead, the title row and the facts.
doc::Elements sheetHead(const InvoiceAssets& assets, const InvoiceData& data, int number, int count,
                        const PosStrings& t) {
  const api::InvoiceSettingsDto& design = assets.settings;
  const Layout layout = layoutOf(design);
  // The preprinted layout adds no letterhead of its own; its stored top margin is what keeps that
  // space clear.
  doc::Elements top;
  if (layout == Layout::digitalPad) top.push_back(padHeader(assets, accentOf(design)));
  if (layout == Layout::plain) top.push_back(plainHeader(design));
  top.push_back(doc::spacer(8));
  // A title in the data wins, which is how a quotation names itself; then comes the tax invoice
  // title, then the ordinary one.
  const QString title = data.title ? *data.title : taxedOf(design) ? t("receipt.taxInvoice") : t("inv.title");
  std::vector<doc::StackChild> titleRow{
      {label(title, {.size = 16, .bold = true, .align = Qt::AlignHCenter, .underline = true})}};
  // A single sheet is not numbered. The count is positioned over the title row so that it adds no
  // height, which measure relies on when it builds the head for sheet 1 of 1.
  if (count >= 2) {
    titleRow.push_back({label(t("inv.page", {{"page", number}, {"pages", count}}), {.size = 11}),
                        doc::Position{.top = 4, .right = 0}});
  }
  top.push_back(doc::stack(std::move(titleRow)));
  top.push_back(doc::spacer(8));

  // These four rows are printed even when their values are empty, while the table on the right
  // grows only by what is known.
  std::vector<std::pair<QString, QString>> facts{{t("inv.number"), data.number},
                                                 {t("inv.buyer"), data.customerName.value_or(QString())},
                                                 {t("inv.address"), data.address.value_or(QString())},
                                                 {t("inv.phone"), data.phone.value_or(QString())}};
  std::vector<std::pair<QString, QString>> when{{t("inv.date"), shopDate(data.date)},
                                                {t("inv.time"), shopTime(data.date)}};
  if (data.cashier) when.emplace_back(t("inv.soldBy"), *data.cashier);
  if (present(data.payment)) when.emplace_back(t("inv.payment"), *data.payment);
  if (present(data.note)) when.emplace_back(t("inv.remarks"), *data.note);
  top.push_back(doc::row({doc::flexible(metaTable(facts)), doc::spacer(0, 24), fixedWidth(metaTable(when), 230)}));
  top.push_back(doc::spacer(10));
  return top;
}

// Printed under the items on each sheet but the last. Its height is taken off the capacity of them
// all.
doc::Elements continuedNote(const PosStrings& t) {
  return {doc::spacer(4), label(t("inv.continued"), {.size = 11, .align = Qt::AlignRight, .italic = true})};
}

// What every sheet prints at its foot: the print line and the designed footer band.
doc::Elements sheetFoot(const InvoiceAssets& assets, const InvoiceData& data, const Instant& printTime,
                        const PosStrings& t) {
  doc::Elements bottom{
      doc::spacer(6),
      label(t("inv.printed", {{"time", shopDate(printTime) + QStringLiteral(", ") + shopTime(printTime)}}) +
                QStringLiteral(" · ") + data.number,
            {.size = 9.5})};
  if (layoutOf(assets.settings) == Layout::digitalPad) bottom.push_back(padFooter(assets, accentOf(assets.settings)));
  return bottom;
}

doc::ElementPtr sheet(const InvoiceAssets& assets, const InvoiceData& data, const SheetInput& in,
                      const Instant& printTime, const PosStrings& t) {
  const api::InvoiceSettingsDto& design = assets.settings;
  // Totals, footer policy and signatures belong to the last sheet alone; the others end with the
  // continued note.
  const bool last = in.number == in.count;

  doc::Elements top = sheetHead(assets, data, in.number, in.count, t);
  top.push_back(itemsTable(in.pieces, taxedOf(design), t));
  if (last) {
    top.push_back(totalsBlock(data, design, t));
  } else {
    for (doc::ElementPtr& part : continuedNote(t)) top.push_back(std::move(part));
  }

  // Stacked upwards from the bottom margin, so the print line and footer band keep their place on
  // each sheet while the policy and signatures grow above them.
  doc::Elements bottom;
  if (last && !in.footerPolicy.isEmpty()) bottom.push_back(policyFooter(in.footerPolicy, design));
  if (last && design.showSignatures) bottom.push_back(signatures(assets, t));
  for (doc::ElementPtr& part : sheetFoot(assets, data, printTime, t)) bottom.push_back(std::move(part));
  return page(doc::column(std::move(top)), doc::column(std::move(bottom)), marginsOf(design), watermark(assets));
}

const QMarginsF kPolicyMargins(14 * kPxPerMm, 14 * kPxPerMm, 14 * kPxPerMm, 14 * kPxPerMm);

doc::ElementPtr policyHeading(const api::InvoiceSettingsDto& design, const QString& number, const PosStrings& t) {
  const doc::ElementPtr heading =
      padded(doc::row({doc::flexible(label(policyTitle(design), {.size = 17, .bold = true})),
                       label(t("inv.policyFor", {{"number", number}}), {.size = 10.5})},
                      0, Qt::AlignBottom),
             0, 0, 0, 5);
  return doc::column({heading, doc::rule(kLine), doc::spacer(8)});
}

// The whole policy on as many pages as it takes, each under the heading; a page ends between
// two lines of text, never through one.
doc::Elements policyPages(const QString& policy, const api::InvoiceSettingsDto& design, const QString& number,
                          const PosStrings& t, PolicyBlockCache* cache) {
  static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
  // A long policy is set in smaller type. The limit of 3200 characters counts the text without its
  // tags.
  const qreal size = QString(policy).remove(tags).size() > 3200 ? 10.5 : 12;
  const qreal width = kPageWidth - kPolicyMargins.left() - kPolicyMargins.right();
  const qreal room = kPageHeight - kPolicyMargins.top() - kPolicyMargins.bottom();
  // The policy is laid out once as a single tall column, and each page shows one band of it.
  const doc::ElementPtr items =
      doc::column(policyElements(policy, {.size = size, .lineHeight = 1.4, .face = doc::Face::sans}, cache));
  // Measured at the page's inner width first, so the bands are cut from lines wrapped as they will
  // print.
  items->measure(width);
  const qreal headingHeight = policyHeading(design, number, t)->measure(width).height();
  doc::Elements pages;
  // The heading is repeated on each page, so its height is taken off the room for the first band
  // and for the later ones alike.
  for (const auto& [from, to] : doc::flowBands(*items, room - headingHeight, room - headingHeight)) {
    pages.push_back(page(doc::column({policyHeading(design, number, t), doc::band(items, from, to)}), nullptr,
                         kPolicyMargins, std::nullopt));
  }
  return pages;
}

// Heights are planned in quarter pixels: whole pixels rounded up line by line would waste a line
// or two of a sheet.
constexpr qreal kUnitsPerPx = 4;
// Needed heights round up and available room rounds down, so planned rows cannot add up to more
// than the sheet holds. 10.1 px become 41 units as a need and 40 as room. The small tolerance
// keeps floating-point noise around an exact quarter from costing a unit.
int upUnits(qreal px) { return static_cast<int>(std::ceil(px * kUnitsPerPx - 1e-6)); }
int downUnits(qreal px) { return static_cast<int>(std::floor(px * kUnitsPerPx + 1e-6)); }

qreal heightOf(doc::Elements parts, qreal width) { return doc::column(std::move(parts))->measure(width).height(); }

}  // namespace

QString invoiceAmount(const std::optional<QString>& text) {
  // The bn locale is used whatever language the labels are in, so the figures look the same on
  // English and Bangla invoices.
  return formatMoney(parseMoney(text), u"", {.locale = QStringLiteral("bn")});
}

namespace {

// A text in pieces that joined give it back: each word with the blanks after it, a word longer
// than a row cut into parts.
QStringList textChunks(const QString& text) {
  constexpr qsizetype kLongestChunk = 40;
  static const QRegularExpression word(QStringLiteral(R"(\s*\S+\s*)"));
  QStringList chunks;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString w = it.next().captured();
    for (qsizetype at = 0; at < w.size();) {
      // A word of 95 characters becomes chunks of 40, 40 and 15.
      qsizetype take = std::min(kLongestChunk, w.size() - at);
      // Never between the halves of a surrogate pair.
      if (at + take < w.size() && w[at + take].isLowSurrogate()) --take;
      chunks << w.mid(at, take);
      at += take;
    }
  }
  // A text of blanks alone matches no word, and is kept as one chunk so that joining still gives
  // it back.
  if (chunks.isEmpty() && !text.isEmpty()) chunks << text;
  return chunks;
}

// The parts of a line's description in print order, each a step at which a part of the line may
// end: the name's chunks, the variant, the warranty, each serial, the note's chunks, the returned
// count.
struct LineSteps {
  QStringList name;
  int variant = 0;
  int warranty = 0;
  int serials = 0;
  QStringList note;
  int returned = 0;

  // The conditions are those itemsTable prints by, so a step stands for something visible. The
  // variant, the warranty and the returned count are single steps that cannot be cut.
  explicit LineSteps(const InvoiceLine& line)
      : name(textChunks(line.name)),
        variant(present(line.variant) ? 1 : 0),
        warranty(line.warrantyDays && *line.warrantyDays > 0 ? 1 : 0),
        serials(static_cast<int>(line.serials.size())),
        note(present(line.note) ? textChunks(*line.note) : QStringList()),
        returned(line.returnedQuantity > 0 ? 1 : 0) {}

  int count() const {
    return static_cast<int>(name.size()) + variant + warranty + serials + static_cast<int>(note.size()) + returned;
  }

  // Steps [from, to) of the line, its figures kept.
  LinePiece piece(const InvoiceLine& line, int number, int from, int to) const {
    // A part that does not start at step 0 is marked as continued, and itemsTable then leaves out
    // its number and figures.
    LinePiece out{line, number, from > 0};
    // Runs through the blocks as take is called, so each block must be taken once and in print
    // order, even when it is empty. With 3 name chunks, a variant and 2 serials, steps [2, 5) give
    // the last name chunk, the variant and the first serial.
    int at = 0;
    // The part of [at, at + size) inside [from, to), as a range of that block.
    const auto take = [&](int size) {
      const int first = std::clamp(from - at, 0, size);
      const int end = std::clamp(to - at, 0, size);
      at += size;
      return std::pair<int, int>(first, std::max(first, end));
    };
    const auto joinedChunks = [](const QStringList& chunks, std::pair<int, int> range) {
      // Chunks still carry their own blanks, so they are joined without a separator and only the
      // ends are trimmed.
      return chunks.mid(range.first, range.second - range.first).join(QString()).trimmed();
    };
    out.line.name = joinedChunks(name, take(static_cast<int>(name.size())));
    // An empty range means this block lies in another part, so it is removed from the copy.
    if (const auto r = take(variant); r.first == r.second) out.line.variant.reset();
    if (const auto r = take(warranty); r.first == r.second) out.line.warrantyDays.reset();
    const auto s = take(serials);
    out.line.serials = line.serials.mid(s.first, s.second - s.first);
    const auto n = take(static_cast<int>(note.size()));
    out.line.note = n.first < n.second ? std::optional<QString>(joinedChunks(note, n)) : std::nullopt;
    if (const auto r = take(returned); r.first == r.second) out.line.returnedQuantity = 0;
    return out;
  }
};

struct MeasuredSheets {
  SheetRoom room;
  std::vector<LinePiece> pieces;  // one a row of room.lines
};

// Gives the room of a sheet and the height of each row in quarter pixels, cutting lines that are
// taller than a sheet. It builds the very blocks the sheets print, so anything added to a sheet
// has to be added here as well, or the plan will promise room that is not there.
MeasuredSheets measure(const InvoiceAssets& assets, const InvoiceData& data, const QString& footerPolicy,
                       const PosStrings& t) {
  const api::InvoiceSettingsDto& design = assets.settings;
  const QMarginsF margins = marginsOf(design);
  const qreal width = kPageWidth - margins.left() - margins.right();
  const bool taxed = taxedOf(design);
  // Only the height of the print line matters here, so any time will do.
  const Instant anyTime;
  MeasuredSheets out;
  SheetRoom& room = out.room;
  // The head is the same on every sheet (the page count sits beside the title, not under it).
  const qreal head = heightOf(sheetHead(assets, data, 1, 1, t), width);
  // The header with its rule and border, present on each sheet and taken off again from single-row
  // tables.
  const qreal table = itemsTable({}, taxed, t)->measure(width).height();
  const qreal foot = heightOf(sheetFoot(assets, data, anyTime, t), width);
  const qreal continued = heightOf(continuedNote(t), width);
  // The room left for rows after everything a sheet repeats. The continued note is included
  // although the last sheet lacks it; the totals get that height back below.
  room.capacity = downUnits(kPageHeight - margins.top() - margins.bottom() - head - table - foot - continued);
  // A row's real wrapped height: in a table of its own at the sheet's width.
  const auto rowHeight = [&](const LinePiece& piece) {
    return upUnits(itemsTable({piece}, taxed, t)->measure(width).height() - table);
  };
  room.lines.reserve(data.lines.size());
  // What the sheet being filled holds so far, filled as splitSheets fills it.
  int used = 0;
  // Must follow the rule of splitSheets: a row that does not fit starts a new sheet. With a
  // capacity of 100 and 70 used, a row of 40 leaves 40 used. If the two differed, parts would be
  // cut for room their sheet does not have.
  const auto place = [&](int height) { used = used > 0 && used + height > room.capacity ? height : used + height; };
  for (size_t i = 0; i < data.lines.size(); ++i) {
    const InvoiceLine& line = data.lines[i];
    const int number = static_cast<int>(i) + 1;
    const LinePiece whole{line, number, false};
    const int wholeHeight = rowHeight(whole);
    // A line that fits an empty sheet is never cut. If the current sheet has too little left, the
    // line moves to the next one whole.
    if (wholeHeight <= room.capacity) {
      out.pieces.push_back(whole);
      room.lines.push_back(wholeHeight);
      place(wholeHeight);
      continue;
    }
    // Taller than a sheet: it starts in what is left of the sheet being filled and goes on over
    // the next, each part the most steps that fit (a part's height grows with its steps), at
    // least one step each.
    const LineSteps steps(line);
    for (int from = 0; from < steps.count();) {
      int fits = room.capacity - used;
      // If not even one step fits in what is left, the part is planned for a fresh sheet with the
      // full capacity.
      if (fits <= 0 || rowHeight(steps.piece(line, number, from, from + 1)) > fits) fits = room.capacity;
      // Starting from one step guarantees progress, even when that step alone is too tall.
      int best = from + 1;
      // Looks for the largest end that fits by halving the range, since each trial lays out a
      // table. With 20 steps from 0 it tries 11 first, then 16 if that fits.
      for (int low = from + 2, high = steps.count(); low <= high;) {
        const int mid = low + (high - low) / 2;
        if (rowHeight(steps.piece(line, number, from, mid)) <= fits) {
          best = mid;
          low = mid + 1;
        } else {
          high = mid - 1;
        }
      }
      out.pieces.push_back(steps.piece(line, number, from, best));
      // The limit takes effect only for a forced single step taller than the room, which is then
      // counted as filling it exactly.
      room.lines.push_back(std::min(fits, rowHeight(out.pieces.back())));
      place(room.lines.back());
      from = best;
    }
  }
  qreal last = totalsBlock(data, design, t)->measure(width).height();
  if (design.showSignatures) last += signatures(assets, t)->measure(width).height();
  // The last sheet prints no continued note, so the height already set aside for it counts towards
  // the totals.
  room.totals = upUnits(last - continued);
  // Kept apart from the totals so that splitWithFooter can compare the plan with and without it.
  room.footer = footerPolicy.isEmpty() ? 0 : upUnits(policyFooter(footerPolicy, design)->measure(width).height());
  return out;
}

PagePlan planOf(const InvoiceAssets& assets, const InvoiceData& data, const PosStrings& strings,
                std::vector<LinePiece>* pieces) {
  const api::InvoiceSettingsDto& design = assets.settings;
  PagePlan plan;
  plan.layout = layoutOf(design);
  const QString policy = design.policyHtml.value_or(QString());
  // The policy is off unless it is enabled, has text and has a placement this program knows.
  plan.placement = design.policyEnabled && !policy.isEmpty() && !design.policyPlacement.isUnknown()
                       ? design.policyPlacement.member()
                       : Placement::off;
  // Set for the footer placement only. For the others the measured footer is 0, and
  // splitWithFooter then never asks for a footer page.
  if (plan.placement == Placement::footer) plan.footerPolicy = policy;
  MeasuredSheets measured = measure(assets, data, plan.footerPolicy, strings);
  // All four inputs are in quarter pixels. The sheet counts that come back count pieces, so a cut
  // line counts once for each of its parts.
  plan.split = splitWithFooter(measured.room.lines, measured.room.capacity, measured.room.footer, measured.room.totals);
  plan.order = printOrder(static_cast<int>(plan.split.sheets.size()), plan.placement, plan.split.footerPage);
  if (pieces != nullptr) *pieces = std::move(measured.pieces);
  return plan;
}

}  // namespace

SheetRoom measureSheets(const InvoiceAssets& assets, const InvoiceData& data, const QString& footerPolicy,
                        const PosStrings& t) {
  return measure(assets, data, footerPolicy, t).room;
}

PagePlan planPages(const InvoiceAssets& assets, const InvoiceData& data, const PosStrings& strings) {
  return planOf(assets, data, strings, nullptr);
}

// Replays the plan: each entry of the order builds either the next sheet or the whole run of
// policy pages. The pieces come from the same measuring pass as the plan, so the counts and the
// pieces match.
doc::Elements invoicePages(const InvoiceAssets& assets, const InvoiceData& data, const Instant& printTime,
                           const PosStrings& strings, PolicyBlockCache* policyCache) {
  const api::InvoiceSettingsDto& design = assets.settings;
  std::vector<LinePiece> pieces;
  const PagePlan plan = planOf(assets, data, strings, &pieces);
  const QString policy = design.policyHtml.value_or(QString());
  const int count = static_cast<int>(plan.split.sheets.size());
  doc::Elements pages;
  // Index of the next sheet; offset is the first piece not yet printed. Policy pages move neither.
  int next = 0;
  int offset = 0;
  for (PrintPage kind : plan.order) {
    if (kind == PrintPage::policy) {
      // With a policy after each sheet these pages are built again every time, through the same
      // cache.
      for (doc::ElementPtr& part : policyPages(policy, design, data.number, strings, policyCache))
        pages.push_back(std::move(part));
      continue;
    }
    SheetInput in;
    const int take = plan.split.sheets[static_cast<size_t>(next)];
    // The sheet counts add up to the number of pieces, so the range stays inside the vector.
    // Counts {3, 0} give the first sheet pieces 0 to 2 and the second none, only the totals.
    in.pieces.assign(pieces.begin() + offset, pieces.begin() + offset + take);
    in.number = next + 1;
    in.count = count;
    // A footer policy that was moved to its own page is printed by the policy branch, so the last
    // sheet must not print it too.
    in.footerPolicy = plan.split.footerPage ? QString() : plan.footerPolicy;
    pages.push_back(sheet(assets, data, in, printTime, strings));
    offset += take;
    ++next;
  }
  // Called once, after the last page, so that the policy pages of one invoice count as a single
  // build.
  if (policyCache != nullptr) policyCache->endBuild();
  return pages;
}

}  // namespace ivrelt::invoice
