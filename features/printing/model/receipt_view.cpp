/*
 * Lays a receipt out as one column of document elements, for a 58 or 80 mm roll or for A4.
 * ReceiptView::build passes itself to a Builder, whose constructor fixes the paper's look, the
 * parsed figures and whether this is a tax invoice. The section methods then append their blocks
 * in the order they are printed, and the finished column is wrapped in a white box. Two small
 * element classes support this: one limits how wide an amount may grow, the other draws the cells
 * of the VAT table.
 */
#include "features/printing/public/receipt_view.h"

#include <QPainter>

#include <algorithm>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/printing/model/document/codes.h"
#include "features/printing/model/receipt_text.h"

namespace ivrelt {

namespace {

using doc::ElementPtr;
using doc::Elements;
using doc::TextRun;

// What changes with the paper.
struct PaperLook {
  // The full width, padding included: on A4, 718 less 2 × 12 leaves 694 for the content.
  qreal width;
  qreal padding;
  // The body text size. The shop name, the emphasised rows, the table headings and the serial
  // lines are all sized relative to it.
  qreal base;
  const char* numberKey;
  qreal barcodeHeight;
  // Together with taxInvoice_, chooses the VAT table over the item blocks.
  bool a4;
};

// Whatever is neither 58 nor 80 gets the A4 look, 0 included, so a new roll size needs a line of
// its own here.
PaperLook lookOf(int paper) {
  if (paper == 58) return {181, 0, 11, "receipt.receipt", 34, false};
  if (paper == 80) return {272, 0, 12, "receipt.receipt", 34, false};
  return {718, 12, 14, "receipt.invoice", 40, true};
}

constexpr qreal kLineHeight = 1.35;
// The part of the content width an amount may take in a row. On the 80 mm roll that is 272 × 0.62,
// about 169, which leaves the label roughly 95 after the gap of 8.
constexpr qreal kAmountShare = 0.62;

// A child given at most `cap` of the room, however wide it would like to be: a long amount
// wraps instead of pushing its label off the paper.
class Capped final : public doc::Element {
 public:
  Capped(ElementPtr child, qreal cap) : child_(std::move(child)), cap_(cap) {}
  // The natural width has to be capped as well as the layout, because the row reads it to see how
  // much room is left for the flexible label.
  qreal naturalWidth() const override { return std::min(child_->naturalWidth(), cap_); }
  void paintArea(QPainter& painter, const QRectF& area) const override { child_->paintArea(painter, area); }

 protected:
  // The size returned is the child's own, so both share one origin and painting needs no shift.
  QSizeF layout(qreal width) override { return child_->measure(std::min(width, cap_)); }

 private:
  ElementPtr child_;
  qreal cap_;
};

// A cell of the VAT table: padded 2 px aside and 3 px above and below, its content at the start or
// the end of the whole column width, optionally with the header's hairline under it. Cells fill
// their column so that the hairlines of a row join up.
class VatCell final : public doc::Element {
 public:
  VatCell(ElementPtr child, bool atEnd, bool underline)
      : child_(std::move(child)), atEnd_(atEnd), underline_(underline) {}
  qreal naturalWidth() const override { return child_->naturalWidth() + 2 * kSide; }
  // The area arrives in the cell's coordinates. Once the painter has moved to the child's corner,
  // the area is moved back by the same offset so that it still covers the same spot.
  void paintArea(QPainter& painter, const QRectF& area) const override {
    painter.save();
    painter.translate(at_);
    child_->paintArea(painter, area.translated(-at_));
    painter.restore();
    if (underline_) painter.fillRect(QRectF(0, size().height() - kLine, size().width(), kLine), Qt::black);
  }

 protected:
  // Sets at_, which painting relies on, so a cell must be measured before it is painted.
  QSizeF layout(qreal width) override {
    const qreal inner = std::max<qreal>(0, width - 2 * kSide);
    // Content at the end is measured at its natural width, so that there is room left to push it
    // across; content wider than the cell gets the inner width and wraps.
    const QSizeF child = child_->measure(atEnd_ ? std::min(child_->naturalWidth(), inner) : inner);
    // In a column 60 wide the inner width is 56, so content 30 wide at the end starts at 2 + 26 =
    // 28 and stops 2 short of the edge.
    at_ = QPointF(kSide + (atEnd_ ? inner - child.width() : 0), kTop);
    return {width, child.height() + 2 * kTop + (underline_ ? kLine : 0)};
  }

 private:
  static constexpr qreal kSide = 2;
  static constexpr qreal kTop = 3;
  static constexpr qreal kLine = 0.6;
  ElementPtr child_;
  bool atEnd_;
  bool underline_;
  QPointF at_;
};

// Collects the blocks of one receipt. It is good for a single build, which moves the collected
// blocks out.
class Builder {
 public:
  explicit Builder(const ReceiptView& view)
      : v_(view),
        look_(lookOf(view.paper)),
        sale_(view.receipt.sale),
        figures_(ReceiptFigures::of(view.receipt.sale)),
        taxInvoice_(view.receipt.store.bin && !view.receipt.store.bin->isEmpty() && !view.provisional) {}

  ElementPtr build() {
    header();
    rule();
    particulars();
    rule();
    items();
    rule();
    totals();
    codes();
    closing();
    ElementPtr body = doc::column(std::move(blocks_));
    const qreal p = look_.padding;
    return doc::box(body, {.padding = QMarginsF(p, p, p, p), .background = QColor(Qt::white)});
  }

 private:
  QString t(const char* key) const { return v_.texts(QLatin1StringView(key)); }
  QString money(const Decimal& amount) const { return ivrelt::money(amount, sale_.currency); }
  QString minus(const Decimal& amount) const { return QStringLiteral("−") + money(amount); }

  ElementPtr text(const QString& s, qreal size, bool bold, Qt::Alignment align = Qt::AlignLeft) const {
    return doc::text({TextRun{s, size, bold}}, {.align = align, .lineHeight = kLineHeight});
  }
  ElementPtr styled(const TextRun& run) const { return doc::text({run}, {.lineHeight = kLineHeight}); }
  ElementPtr base(const QString& s, Qt::Alignment align = Qt::AlignLeft) const {
    return text(s, look_.base, false, align);
  }
  ElementPtr centred(const QString& s, bool bold = false) const { return text(s, look_.base, bold, Qt::AlignHCenter); }
  ElementPtr small(const QString& s, bool bold, Qt::Alignment align) const { return text(s, 10, bold, align); }

  void add(ElementPtr e) { blocks_.push_back(std::move(e)); }
  void space(qreal h) { add(doc::spacer(h)); }
  void rule() {
    space(6);
    add(doc::dashedRule(1, 3, 3));
    space(6);
  }

  // Label on the left taking the free room, the value on the right.
  ElementPtr row(const QString& label, const QString& value, bool emphasised = false) const {
    const qreal size = emphasised ? look_.base + 1 : look_.base;
    // The cap is worked out from the width inside the padding, the same room the row itself is
    // laid out in.
    ElementPtr amount = std::make_shared<Capped>(text(value, size, emphasised, Qt::AlignRight),
                                                 (look_.width - 2 * look_.padding) * kAmountShare);
    return doc::column({doc::row({doc::flexible(text(label, size, emphasised)), amount}, 8), doc::spacer(1)});
  }
  void addRow(const QString& label, const QString& value, bool emphasised = false) {
    add(row(label, value, emphasised));
  }

  // Centred at its own width.
  static ElementPtr centredBox(ElementPtr e) {
    // The two empty flexible ends share the leftover room equally, which puts the element in the
    // middle.
    return doc::row({doc::flexible(doc::spacer(0)), std::move(e), doc::flexible(doc::spacer(0))});
  }

  void header() {
    const api::ReceiptStoreDto& store = v_.receipt.store;
    const api::ShopSettingsDto& settings = v_.receipt.settings;
    if (v_.test) {
      add(centredBox(
          doc::box(text(QStringLiteral("TEST"), look_.base, true), {.padding = QMarginsF(8, 2, 8, 2), .border = 1})));
      space(6);
    }
    if (v_.provisional) {
      add(centred(t("receipt.provisional"), true));
      space(4);
    }
    if (!v_.logo.isNull() && settings.receiptLogo && v_.logo.height() > 0) {
      // The logo is 48 high and keeps its proportions: an image of 288 × 144 becomes 96 × 48. The
      // height test above protects the division, and 48.0 keeps it from being done in whole
      // numbers.
      add(centredBox(doc::image(v_.logo, 48.0 * v_.logo.width() / v_.logo.height(), 48)));
      space(4);
    }
    add(text(store.name, look_.base + 4, true, Qt::AlignHCenter));
    if (store.address && !store.address->isEmpty()) add(centred(*store.address));
    if (store.phone && !store.phone->isEmpty()) add(centred(*store.phone));
    // The number can be read without a check of its own, because taxInvoice_ is true only when the
    // store has one that is not empty.
    if (taxInvoice_) add(centred(t("receipt.bin") + QStringLiteral(": ") + *store.bin));
    if (settings.receiptHeader && !settings.receiptHeader->isEmpty()) add(centred(*settings.receiptHeader));
    if (taxInvoice_) {
      space(4);
      add(centred(t("receipt.taxInvoice"), true));
    }
  }

  void particulars() {
    // A local number, where there is one, takes the place of the order number.
    addRow(t(look_.numberKey), v_.localNumber.value_or(sale_.orderNumber));
    const std::optional<Instant> placed = parseInstant(sale_.placedAt);
    // A sale time that cannot be parsed gives way to the time of printing, so the date row is
    // never blank.
    addRow(t("receipt.date"), receiptDateTime(placed.value_or(v_.printTime)));
    if (sale_.cashier) addRow(t("receipt.cashier"), sale_.cashier->name);
    if (sale_.registerName && !sale_.registerName->isEmpty()) addRow(t("receipt.counter"), *sale_.registerName);
    QStringList customer;
    if (sale_.customerName && !sale_.customerName->isEmpty()) customer << *sale_.customerName;
    if (sale_.phone && !sale_.phone->isEmpty()) customer << *sale_.phone;
    // Each part is isolated before the join, so that a right-to-left name cannot pull the
    // separator or the phone number out of place.
    for (QString& part : customer) part = doc::isolated(part);
    if (!customer.isEmpty()) addRow(t("receipt.customer"), customer.join(QStringLiteral(" · ")));
  }

  // Each outside text isolated: a right-to-left mark in the name leaves the variant as typed.
  QString itemTitle(const api::SaleItemDto& item) const {
    QString title = doc::isolated(item.name);
    if (item.variantLabel && !item.variantLabel->isEmpty())
      title += QStringLiteral(" (") + doc::isolated(*item.variantLabel) + u')';
    return title;
  }

  void items() {
    // Only an A4 tax invoice gets the table. An A4 receipt without a BIN, or a provisional one,
    // lists its items in blocks as a roll does.
    if (look_.a4 && taxInvoice_) {
      add(vatTable());
      return;
    }
    for (const api::SaleItemDto& item : sale_.items) {
      add(itemBlock(item));
      space(5);
    }
  }

  ElementPtr itemBlock(const api::SaleItemDto& item) const {
    Elements lines;
    lines.push_back(styled({.text = itemTitle(item), .size = look_.base, .weight = 600}));
    const Decimal discount = parseMoney(item.discountTotal);
    // The first item of the test print reads 2 × 450.00 − 50.00 on the left, each amount in the
    // currency's format, with its line total of 850.00 on the right.
    QString quantity = item.quantity.toString() + QStringLiteral(" × ") + money(parseMoney(item.unitPrice));
    if (discount > Decimal()) quantity += QStringLiteral(" − ") + money(discount);
    lines.push_back(row(quantity, money(parseMoney(item.lineTotal))));
    // A roll has no room for VAT columns, so the rate and amount get a row under the item; an item
    // without VAT gets none.
    if (taxInvoice_ && !look_.a4 && parseMoney(item.taxTotal) > Decimal())
      lines.push_back(row(t("receipt.vat") + u' ' + figures_.vatRate(item), money(parseMoney(item.taxTotal))));
    if (item.note && !item.note->isEmpty())
      lines.push_back(styled({.text = *item.note, .size = look_.base, .italic = true}));
    for (const QString& serial : serialLines(item, v_.texts)) lines.push_back(text(serial, look_.base * 0.9, false));
    if (item.refundedQuantity.toInt64() > 0)
      lines.push_back(base(v_.texts(u"receipt.returned", {{"count", item.refundedQuantity.toString()}})));
    return doc::column(std::move(lines));
  }

  ElementPtr vatTable() const {
    // One flexible column for the item and seven for its figures. The columns, the heading keys
    // and the cells of each row must stay eight in number and in the same order.
    std::vector<doc::TableColumn> columns{{.flex = 3}};
    for (int i = 0; i < 7; ++i) columns.push_back({.width = -1});
    std::vector<Elements> rows;
    Elements header;
    const char* keys[] = {"receipt.item",      "receipt.qty",     "receipt.rate", "receipt.discount",
                          "receipt.beforeVat", "receipt.vatRate", "receipt.vat",  "receipt.amount"};
    for (int i = 0; i < 8; ++i)
      header.push_back(std::make_shared<VatCell>(text(t(keys[i]), look_.base - 2, true), i > 0, true));
    rows.push_back(std::move(header));
    for (const api::SaleItemDto& item : sale_.items) {
      // Title, note and serials are stacked inside the first cell, so that an item remains a
      // single table row however much text it has.
      Elements first;
      first.push_back(text(itemTitle(item), look_.base, false));
      if (item.note && !item.note->isEmpty())
        first.push_back(styled({.text = *item.note, .size = look_.base, .italic = true}));
      for (const QString& serial : serialLines(item, v_.texts)) first.push_back(text(serial, look_.base * 0.9, false));
      const Decimal discount = parseMoney(item.discountTotal);
      // Figures sit at the end of their column, as the headings after the first do.
      const auto number = [&](const QString& s) { return std::make_shared<VatCell>(base(s), true, false); };
      rows.push_back({std::make_shared<VatCell>(doc::column(std::move(first)), false, false),
                      number(item.quantity.toString()), number(money(parseMoney(item.unitPrice))),
                      number(discount > Decimal() ? money(discount) : QStringLiteral("—")),
                      number(money(figures_.valueBeforeVat(item))), number(figures_.vatRate(item)),
                      number(money(parseMoney(item.taxTotal))), number(money(parseMoney(item.lineTotal)))});
    }
    return doc::table(std::move(columns), std::move(rows));
  }

  // Subtotal and total are printed for every sale; discount, VAT, change, refund and due balance
  // appear only when above zero.
  void totals() {
    addRow(t("receipt.subtotal"), money(figures_.subtotal));
    if (figures_.discount > Decimal()) addRow(t("receipt.discount"), minus(figures_.discount));
    if (figures_.tax > Decimal()) {
      QString label = t("receipt.vat");
      // Tells the customer that the VAT shown is already part of the prices and is not to be added
      // to the subtotal.
      if (figures_.pricesIncludeVat) label += QStringLiteral(" · ") + t("receipt.vatIncluded");
      addRow(label, money(figures_.tax));
    }
    addRow(t("receipt.total"), money(figures_.total), true);
    // The change is added back to each tender so that its row shows what was handed over; the
    // change row below then accounts for the difference.
    for (const api::SaleTenderDto& tender : sale_.tenders)
      addRow(tenderLabel(tender, v_.texts), money(parseMoney(tender.amount) + parseMoney(tender.changeGiven)));
    if (figures_.change > Decimal()) addRow(t("receipt.change"), money(figures_.change));
    if (figures_.refunded > Decimal()) {
      addRow(t("receipt.refunded"), minus(figures_.refunded));
      // With a total of 1250.00 and 400.00 refunded, the net total is 850.00. It is emphasised
      // like the total because it replaces it as the final figure.
      addRow(t("inv.netTotal"), money(figures_.total - figures_.refunded), true);
    }
    if (figures_.dueBalance > Decimal()) addRow(t("receipt.dueBalance"), money(figures_.dueBalance), true);
  }

  void codes() {
    // The bars hold the order number, so a provisional receipt goes without them.
    if (v_.receipt.settings.receiptBarcode && !v_.provisional) {
      space(10);
      // A generous module width is narrowed to fill the middle 80 %.
      add(doc::row({doc::flexible(doc::spacer(0), 1),
                    doc::flexible(doc::code128(sale_.orderNumber, look_.barcodeHeight, 100), 8),
                    doc::flexible(doc::spacer(0), 1)}));
    }
    // Depends on the view's QR entry alone, so unlike the barcode it is also printed on a
    // provisional receipt.
    if (v_.qr) {
      space(10);
      add(centredBox(doc::box(doc::qrCode(v_.qr->link, 80), {.padding = {}, .background = QColor(Qt::white)})));
      space(2);
      add(small(v_.texts(v_.qr->labelKey), true, Qt::AlignHCenter));
    }
  }

  void closing() {
    if (v_.provisional) {
      space(8);
      add(centred(t("receipt.provisionalNote")));
    }
    space(10);
    add(centred(footerOf(v_.receipt.settings.receiptFooter, v_.texts.locale(), t("receipt.thanks"))));
    // Comes from the invoice design, which printReceipt may have replaced before the view was
    // built. A policy of blanks counts as none and also drops the rule above it.
    const QString policy = v_.receipt.invoice.thermalPolicy.value_or(QString()).trimmed();
    if (!policy.isEmpty()) {
      rule();
      add(small(policy, false, Qt::AlignLeft));
    }
    space(6);
    add(small(v_.texts(u"receipt.printed", {{"time", shortDateTime(v_.printTime)}}), false, Qt::AlignHCenter));
  }

  // This and sale_ refer into the caller's view, which has to outlive the Builder.
  const ReceiptView& v_;
  PaperLook look_;
  const api::SaleDetailDto& sale_;
  ReceiptFigures figures_;
  // True for a store with a BIN unless the receipt is provisional; a test print does not clear it.
  // It brings the BIN line, the tax invoice title and the VAT details of the items.
  bool taxInvoice_;
  Elements blocks_;
};

}  // namespace

// Read from the same look the Builder uses, so that the width given to callers and the one laid
// out for agree.
qreal ReceiptView::widthFor(int paper) { return lookOf(paper).width; }

doc::ElementPtr ReceiptView::build() const { return Builder(*this).build(); }

}  // namespace ivrelt
