/*
 * Holds the bill's lines for a list view, paints each line by hand and turns a mouse release into
 * the part that was hit. layoutOf() is the single source of the rectangles: sizeHint() takes the
 * height from it, paint() draws into it and partAt() tests points against it, so what is seen and
 * what reacts stay together. The delegate reads whole rows straight from the model, not through
 * data(). Taps leave through the callback given to the constructor; nothing here changes the bill.
 */
#include "features/till/ui/bill_lines.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/money/money.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/till/model/bill_math.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Pixel measures for layoutOf(): outer padding, side of the thumbnail, height of one text line,
// and side of the − and + buttons.
constexpr int kPad = 10;
constexpr int kThumb = 40;
constexpr int kLine = 19;
constexpr int kStep = 28;

bool sameRow(const BillLineRow& a, const BillLineRow& b) {
  return a.line.toJson() == b.line.toJson() && a.total == b.total && a.discount == b.discount;
}

}  // namespace

// Serves only the name, as display text and for screen readers. The delegate gets amounts and
// flags from row().
QVariant BillLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return rows_[index.row()].line.name;
  return {};
}

void BillLinesModel::setRows(QList<BillLineRow> rows) {
  // With another number of rows the indexes views hold no longer fit, so the swap happens inside a
  // reset.
  if (rows.size() != rows_.size()) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    return;
  }
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (sameRow(rows_[i], rows[i])) continue;
    rows_[i] = rows[i];
    emit dataChanged(index(int(i)), index(int(i)));
  }
}

struct BillLineDelegate::Layout {
  QRect thumb;
  QRect name;
  QRect remove;
  QRect price;
  QList<QRect> extras;
  int serialExtra = -1;  // which extra line is the serial text
  QRect minus;
  QRect quantity;
  QRect plus;
  QRect total;
};

// The model is held by plain pointer and not owned, so it must live as long as the delegate is
// used.
BillLineDelegate::BillLineDelegate(const BillLinesModel* model, QString currency, Pressed pressed, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), currency_(std::move(currency)), pressed_(std::move(pressed)) {}

// The order is a contract with paint(), which walks the same conditions in the same order, and
// with layoutOf(), which takes the serial text to be last. A new kind of line has to be added in
// all these places.
QStringList BillLineDelegate::extraLines(const BillLineRow& row) const {
  const PosStrings s = PosStringsScope::of(this);
  QStringList out;
  if (row.discount > Decimal()) out << QStringLiteral("−") + money(row.discount, currency_);
  if (!row.line.note.isEmpty()) out << row.line.note;
  // Tests whether a count is present, not its size, so a shelf count of 0 still gets its line.
  if (row.shortOnShelf) out << s("bill.onShelf", {{QStringLiteral("count"), *row.shortOnShelf}});
  if (row.line.trackSerials) {
    // While serials are still to be scanned the line shows progress, such as 1 serial for a
    // quantity of 3; otherwise it lists the serials.
    out << (row.scanSerials ? s("cart.scanSerials", {{QStringLiteral("count"), int(row.line.serials.size())},
                                                     {QStringLiteral("quantity"), row.line.quantity}})
                            : s("receipt.serial") + QStringLiteral(" ") + row.line.serials.join(QStringLiteral(", ")));
  }
  return out;
}

// For a 300 wide rect at 0,0 the text column runs from 60 to 288, the name sits at y 10 to 29 and
// the price at 30 to 48. Without extra lines the buttons start at y 55, and each extra line moves
// them down by 19. QRect's right() and bottom() are the last pixel inside, hence the + 1 wherever
// one box follows another.
BillLineDelegate::Layout BillLineDelegate::layoutOf(const QRect& rect, const BillLineRow& row) const {
  Layout l;
  const int left = rect.left() + kPad + kThumb + 10;
  const int right = rect.right() - kPad;
  l.thumb = QRect(rect.left() + kPad, rect.top() + kPad, kThumb, kThumb);
  l.remove = QRect(right - 24, rect.top() + kPad - 2, 24, 24);
  l.name = QRect(left, rect.top() + kPad, l.remove.left() - 6 - left, kLine + 1);
  l.price = QRect(left, l.name.bottom() + 1, right - left, kLine);
  int y = l.price.bottom() + 1;
  const QStringList extras = extraLines(row);
  for (qsizetype i = 0; i < extras.size(); ++i) {
    l.extras.append(QRect(left, y, right - left, kLine));
    y += kLine;
  }
  // The serial text is the last extra: with a discount and a note before it, there are three lines
  // and the index is 2.
  if (row.line.trackSerials) l.serialExtra = int(extras.size()) - 1;
  // The buttons start below whichever reaches lower, the texts or the thumbnail.
  y = std::max(y, l.thumb.bottom()) + 6;
  l.minus = QRect(left, y, kStep, kStep);
  l.quantity = QRect(l.minus.right() + 1, y, 44, kStep);
  l.plus = QRect(l.quantity.right() + 1, y, kStep, kStep);
  l.total = QRect(l.plus.right() + 8, y, right - l.plus.right() - 8, kStep);
  return l;
}

QSize BillLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const BillLineRow& row = model_->row(index.row());
  // Laid out from y 0, so the bottom of the buttons gives the height directly: 82 + 10 + 1 = 93
  // for a line without extras. The floor of 300 keeps the boxes from getting negative widths when
  // the view has none yet; the height does not depend on the width.
  const Layout l = layoutOf(QRect(0, 0, std::max(option.rect.width(), 300), 0), row);
  return {option.rect.width(), l.minus.bottom() + kPad + 1};
}

void BillLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const BillLineRow& row = model_->row(index.row());
  const AppColors& c = themeColorsOrLight();
  const Layout l = layoutOf(option.rect, row);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(option.rect, c.surface);
  painter->setPen(c.divider);
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

  QPainterPath tile;
  tile.addRoundedRect(l.thumb, 8, 8);
  painter->fillPath(tile, c.brandTint);
  const QString trimmed = row.line.name.trimmed();
  // A blank name gets a question mark, otherwise its first character in upper case.
  const QString initial = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
  QFont font = option.font;
  QFont bold = font;
  bold.setBold(true);
  painter->setFont(bold);
  painter->setPen(c.brandInk);
  painter->drawText(l.thumb, Qt::AlignCenter, initial);

  const QFontMetrics boldMetrics(bold);
  painter->setPen(c.ink);
  painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                    boldMetrics.elidedText(row.line.name, Qt::ElideRight, l.name.width()));

  painter->setFont(font);
  const QFontMetrics metrics(font);
  QString price = money(row.unitPrice, currency_);
  painter->setPen(c.inkSoft);
  // x moves along the price row: each text is drawn at x and its measured width is added, so the
  // struck list price and the label follow without overlapping.
  int x = l.price.left();
  painter->drawText(QRect(x, l.price.top(), l.price.width(), l.price.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    price);
  x += metrics.horizontalAdvance(price);
  if (row.overridden) {
    QFont struck = font;
    struck.setStrikeOut(true);
    painter->setFont(struck);
    painter->setPen(c.inkMuted);
    x += metrics.horizontalAdvance(QStringLiteral("  "));
    const QString list = money(row.line.listPrice, currency_);
    // A long price can push x past the right edge; the width then stays at 0 instead of going
    // negative.
    painter->drawText(QRect(x, l.price.top(), std::max(0, l.price.right() - x), l.price.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, list);
    x += QFontMetrics(struck).horizontalAdvance(list);
    painter->setFont(font);
  }
  if (row.line.label && !row.line.label->isEmpty()) {
    painter->setPen(c.inkSoft);
    // The label comes last on the row and is elided to the space that remains.
    painter->drawText(
        QRect(x, l.price.top(), std::max(0, l.price.right() - x), l.price.height()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(QStringLiteral(" · ") + *row.line.label, Qt::ElideRight, std::max(0, l.price.right() - x)));
  }

  const QStringList extras = extraLines(row);
  // Index into both l.extras and extras. Each block below must repeat its condition from
  // extraLines() and advance e, or later texts land in the wrong colour and place.
  int e = 0;
  if (row.discount > Decimal()) {
    painter->setPen(c.good);
    painter->drawText(l.extras[e], Qt::AlignLeft | Qt::AlignVCenter, extras[e]);
    ++e;
  }
  if (!row.line.note.isEmpty()) {
    QFont italic = font;
    italic.setItalic(true);
    painter->setFont(italic);
    painter->setPen(c.inkSoft);
    painter->drawText(l.extras[e], Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(italic).elidedText(extras[e], Qt::ElideRight, l.extras[e].width()));
    painter->setFont(font);
    ++e;
  }
  if (row.shortOnShelf) {
    painter->setPen(c.warn);
    painter->drawText(l.extras[e], Qt::AlignLeft | Qt::AlignVCenter, extras[e]);
    ++e;
  }
  if (row.line.trackSerials) {
    painter->setPen(row.scanSerials ? c.warn : c.inkSoft);
    painter->drawText(l.extras[e], Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(extras[e], Qt::ElideRight, l.extras[e].width()));
  }

  // The cross is drawn 4 pixels inside its 24 pixel box, so the area that reacts is larger than
  // the sign.
  paintGlyph(*painter, Glyph::close, QRectF(l.remove).adjusted(4, 4, -4, -4), c.inkMuted);
  painter->setPen(c.border);
  // The half-pixel inset puts the one-pixel outline on whole pixels inside the box, which keeps it
  // sharp under antialiasing.
  painter->drawRoundedRect(QRectF(l.minus).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter->drawRoundedRect(QRectF(l.plus).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter->setPen(c.ink);
  painter->drawText(l.minus, Qt::AlignCenter, QStringLiteral("−"));
  painter->drawText(l.plus, Qt::AlignCenter, QStringLiteral("+"));
  painter->drawText(l.quantity, Qt::AlignCenter, QString::number(row.line.quantity));
  painter->setFont(bold);
  painter->drawText(l.total, Qt::AlignRight | Qt::AlignVCenter, money(row.total, currency_));
  painter->restore();
}

LinePart BillLineDelegate::partAt(const QRect& rect, int row, const QPoint& point) const {
  const BillLineRow& r = model_->row(row);
  const Layout l = layoutOf(rect, r);
  // Tested before the price because the two boxes overlap slightly: in a line at y 0 the remove
  // box spans 8 to 31 while the price row starts at 30 and runs to the same right edge.
  if (l.remove.contains(point)) return LinePart::remove;
  if (l.minus.contains(point)) return LinePart::minus;
  if (l.plus.contains(point)) return LinePart::plus;
  if (l.name.contains(point) || l.price.contains(point)) return LinePart::edit;
  // The index is -1 for a line without serial tracking, so it is checked before it is used on the
  // list.
  if (l.serialExtra >= 0 && l.extras[l.serialExtra].contains(point)) return LinePart::edit;
  return LinePart::none;
}

// Reacts to the release of the left button only. Returning false for everything else leaves the
// event to the view's own handling.
bool BillLineDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const LinePart part = partAt(option.rect, index.row(), mouse->position().toPoint());
  if (part == LinePart::none) return false;
  // The callback runs inside the view's event handling, so a receiver that changes the model
  // should do so later, as BillPanel::linePressed does.
  pressed_(index.row(), part);
  return true;
}

}  // namespace ivrelt

#include "moc_bill_lines.cpp"
