/*
 * Draws a list as a table and turns clicks and keys on it into ticks, links and opened rows.
 * paintEvent has the delegate refresh its fonts through beginPaint, then Qt calls paint per cell,
 * which reads the TableModel directly and takes shaped text from a cache. Inserted or reset rows
 * are first fitted in height, then the ticks and header box are brought in line. The tick set
 * belongs to the table; the delegate reads it through a pointer that is null while ticks are
 * hidden. mouseReleaseEvent repeats the delegate's offsets, so both must change together.
 */
#include "core/ui/data_table.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/live.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

// Padding at both sides of a cell and the gap after a tick box or picture; the hit tests in
// mouseReleaseEvent count on the same value.
constexpr int kInset = 10;
constexpr int kTickBox = 16;
constexpr int kMark = 40;
constexpr int kChevron = 20;
constexpr int kMarkGlyph = 16;
constexpr int kGap = 6;
// Enough for the texts of several screens of rows; past it the kept lines start again.
constexpr qsizetype kShapedLines = 4096;

// Where currentTheme throws a logic_error, the caller's own font stands in, so a table can still
// be measured and painted.
QFont styleFont(TextStyle TextTheme::*style, const QFont& fallback) {
  try {
    return (currentTheme().text.*style).font();
  } catch (const std::logic_error&) {
    return fallback;
  }
}

// What one further line of a cell adds to its row: a small line and the gap above it.
int extraLineHeight(const QFont& fallback) {
  return QFontMetrics(styleFont(&TextTheme::bodySmall, fallback)).height() + 2;
}

// The line's own width at `align` inside `box`, centred on the box's height.
QPointF linePlace(const QRect& box, Qt::Alignment align, const QStaticText& line) {
  // QRect::right() is the last pixel inside the box, so the true edge is one further. A 41-px line
  // centred in a box from 10, 100 wide, comes to 39.5 and is rounded to 40.
  const QSizeF size = line.size();
  const qreal left = align & Qt::AlignRight     ? box.right() + 1 - size.width()
                     : align & Qt::AlignHCenter ? box.left() + (box.width() - size.width()) / 2
                                                : box.left();
  // Whole pixels: glyphs drawn at fractions of one are rasterised again for each fraction.
  return {std::round(left), std::round(box.top() + (box.height() - size.height()) / 2)};
}

}  // namespace

TableDelegate::TableDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Has to run before the cells of a paint are drawn: it sets the fonts and heights that paint and
// paintLines use. The three theme faces are compared because the struck, mark, link and mono ones
// derive from them; if nothing changed, the cache survives.
void TableDelegate::beginPaint(const QFont& fallback) {
  const QFont body = styleFont(&TextTheme::bodyMedium, fallback);
  const QFont small = styleFont(&TextTheme::bodySmall, fallback);
  const QFont badge = styleFont(&TextTheme::labelSmall, fallback);
  if (facesRead_ && body == body_ && small == small_ && badge == badge_) return;
  facesRead_ = true;
  // Another theme or language: the kept lines were shaped in the old faces.
  lines_.clear();
  body_ = body;
  small_ = small;
  smallStruck_ = small_;
  smallStruck_.setStrikeOut(true);
  badge_ = badge;
  mark_ = body_;
  mark_.setWeight(QFont::DemiBold);
  link_ = body_;
  mono_ = body_;
  mono_.setFamilies({QString::fromLatin1(kGeistMonoFamily), QString::fromLatin1(kBengaliFamily)});
  bodyHeight_ = QFontMetrics(body_).height();
  smallHeight_ = QFontMetrics(small_).height();
  badgeHeight_ = QFontMetrics(badge_).height();
}

const QFont& TableDelegate::font(Face face) const {
  switch (face) {
    case Face::small:
      return small_;
    case Face::smallStruck:
      return smallStruck_;
    case Face::badge:
      return badge_;
    case Face::mark:
      return mark_;
    case Face::link:
      return link_;
    case Face::mono:
      return mono_;
    case Face::body:
      break;
  }
  return body_;
}

// Returns the text shaped as one line in `face`, cut with an ellipsis where it is wider than
// `width`. The result refers into lines_, and a further call may clear or rehash that, so a caller
// must finish with one line before asking for the next, or copy it as paintLines does.
const QStaticText& TableDelegate::line(const QString& text, Face face, int width) const {
  const LineKey key{text, face, width};
  const auto kept = lines_.constFind(key);
  if (kept != lines_.cend()) return *kept;
  if (lines_.size() >= kShapedLines) lines_.clear();
  const QFont& in = font(face);
  QString single = text;
  single.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QStaticText shaped;
  shaped.setTextFormat(Qt::PlainText);
  shaped.setText(single);
  // Preparing in the face makes size() measure that font; a new text loses the layout, so the cut
  // one is prepared again below.
  shaped.prepare(QTransform(), in);
  if (shaped.size().width() > width) {
    shaped.setText(QFontMetrics(in).elidedText(single, Qt::ElideRight, width));
    shaped.prepare(QTransform(), in);
  }
  return *lines_.insert(key, shaped);
}

QSize TableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return QStyledItemDelegate::sizeHint(option, index);
}

// Draws one cell, from its fills to its text. The column's layout picks a branch, in the order
// chevron, icon, mark, badge, and each of these returns early; what is left goes to paintLines or
// to the plain text at the end. The cast below is unchecked, so the index must come from a
// TableModel and not from a proxy.
void TableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painted_.insert(index.row());
  const AppColors& colors = themeColorsOrLight();
  // Each way out below has a matching restore; a new early return needs one too, or pens and hints
  // leak into the next cell.
  painter->save();
  // The cell itself, not a QVariant per role: a page of rows is drawn from it alone.
  const auto* model = static_cast<const TableModel*>(index.model());
  const TableRow& row = model->rowAt(index.row());
  const auto column = static_cast<std::size_t>(index.column());
  // A row with fewer cells than there are columns draws blanks for the rest.
  static const TableCell kNoCell;
  const TableCell& cell = column < row.cells.size() ? row.cells[column] : kNoCell;
  const ColumnSpec& columnSpec = model->columns()[column];
  // The fills and edges take the whole row; in a row grown for further lines every cell keeps to
  // the table's own row height at the top (so its line sits beside the others' first lines), and
  // a cell with lines of its own takes them on under it.
  const QRect band = option.rect;
  QRect head = band;
  if (rowHeight_ > 0 && band.height() > rowHeight_) head.setHeight(rowHeight_);
  QRect box = head;
  if (!cell.lines.empty()) {
    // With a row height of 48, two further lines and a small line of 16, the box is 48 + 2 * 18 =
    // 84, but no taller than the row; a cell without lines stays at 48.
    box.setHeight(std::min(band.height(), head.height() + static_cast<int>(cell.lines.size()) * (smallHeight_ + 2)));
  }
  const bool current = option.state & QStyle::State_Selected;
  const bool hover = option.state & QStyle::State_MouseOver;
  if (current) {
    painter->fillRect(band, colors.brandTint);
  } else if (hover) {
    painter->fillRect(band, colors.surfaceAlt);
  }
  painter->setPen(colors.divider);
  painter->drawLine(band.bottomLeft(), band.bottomRight());
  // The keyboard's row: a brand line round it while the table has the focus.
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
      view != nullptr && view->hasFocus() && view->currentIndex().row() == index.row()) {
    painter->setPen(QPen(colors.brand, 2));
    // The 2-px pen is centred on an edge set in by 1, so the line stays within the row. Cells draw
    // the top and bottom, and the first and last columns close the sides, which makes one frame
    // round the row.
    const QRectF edge = QRectF(band).adjusted(1, 1, -1, -1);
    painter->drawLine(edge.topLeft(), edge.topRight());
    painter->drawLine(edge.bottomLeft(), edge.bottomRight());
    if (index.column() == 0) painter->drawLine(edge.topLeft(), edge.bottomLeft());
    if (index.column() == index.model()->columnCount() - 1) painter->drawLine(edge.topRight(), edge.bottomRight());
  }

  QRect inner = box.adjusted(kInset, 0, -kInset, 0);
  if (index.column() == 0 && ticks_ != nullptr) {
    const QRect tick(inner.left(), head.center().y() - kTickBox / 2, kTickBox, kTickBox);
    const bool on = ticks_->contains(index.data(idRole).toString());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(on ? colors.brand : colors.border, 1.5));
    painter->setBrush(on ? colors.brand : Qt::transparent);
    painter->drawRoundedRect(QRectF(tick).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (on) {
      painter->setPen(QPen(colors.onBrand, 2));
      painter->drawPolyline(
          QPolygonF({QPointF(tick.left() + 3.5, tick.center().y()), QPointF(tick.left() + 6.5, tick.bottom() - 4),
                     QPointF(tick.right() - 3, tick.top() + 4)}));
    }
    // In a cell at 0 the tick takes pixels 10 to 25 and the text begins at 35.
    inner.setLeft(tick.right() + kInset);
  }

  if (columnSpec.layout.picture > 0) {
    const int size = columnSpec.layout.picture;
    const QRect square(inner.left(), head.center().y() - size / 2, size, size);
    paintPicture(painter, square, cell.picture, painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    // A 40-px picture at 10 ends before 50 and the text begins at 60, the same sum
    // mouseReleaseEvent makes for a link.
    inner.setLeft(square.right() + 1 + kInset);
  }
  const QString& text = cell.text;
  const Qt::Alignment align = columnSpec.alignment();
  const std::optional<Tone> tone = cell.tone;
  if (columnSpec.layout.chevron) {
    const QPixmap chevron =
        glyphPixmap(Glyph::chevronRight, kChevron, colors.inkMuted, painter->device()->devicePixelRatioF());
    painter->drawPixmap(QRect(inner.right() - kChevron, box.center().y() - kChevron / 2, kChevron, kChevron), chevron);
    painter->restore();
    return;
  }
  if (columnSpec.layout.iconButton) {
    // Draws the first mark alone; a cell without marks stays blank, and mouseReleaseEvent does not
    // treat it as a button either.
    if (!cell.marks.empty()) {
      const QPixmap icon =
          glyphPixmap(cell.marks.front().glyph, kChevron, colors.inkMuted, painter->device()->devicePixelRatioF());
      painter->drawPixmap(QRect(box.center().x() - kChevron / 2, box.center().y() - kChevron / 2, kChevron, kChevron),
                          icon);
    }
    painter->restore();
    return;
  }
  if (columnSpec.layout.mark) {
    const int size = std::min({kMark, box.height() - 8, inner.width()});
    const QRectF circle(inner.left(), box.center().y() - size / 2.0, size, size);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.brandTint);
    painter->drawEllipse(circle);
    painter->setFont(mark_);
    painter->setPen(colors.brandInk);
    const QStaticText& initial = line(text, Face::mark, size);
    painter->drawStaticText(linePlace(circle.toRect(), Qt::AlignHCenter, initial), initial);
    painter->restore();
    return;
  }
  if (columnSpec.layout.badge && !text.isEmpty() && !cell.small) {
    const ToneColors toned = toneColors(tone.value_or(Tone::neutral), colors);
    const QStaticText& label = line(text, Face::badge, std::max(0, inner.width() - 20));
    // The label plus 10 px at each end, held to the cell: a text 37.2 wide gives 38 + 20 = 58.
    const int width = std::min(inner.width(), static_cast<int>(std::ceil(label.size().width())) + 20);
    const int height = badgeHeight_ + 8;
    const int left = align & Qt::AlignRight ? inner.right() - width : inner.left();
    const QRectF pill(left, box.center().y() - height / 2.0, width, height);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(toned.background);
    painter->drawRoundedRect(pill, height / 2.0, height / 2.0);
    painter->setFont(badge_);
    painter->setPen(toned.foreground);
    painter->drawStaticText(linePlace(pill.toRect(), Qt::AlignHCenter, label), label);
    painter->restore();
    return;
  }

  // An end, mark, badge or strike needs the width shared out and is left to paintLines; a sub line
  // and further lines alone are handled below.
  if (cell.end || cell.endSub || !cell.marks.empty() || !cell.badges.empty() || cell.struck || cell.badgeAfter) {
    paintLines(painter, box, inner, cell, columnSpec.alignment());
    painter->restore();
    return;
  }
  const bool link = columnSpec.layout.link && !cell.small;
  // The first match wins: small, strong, link, mono, body. A strong link takes the heavier face
  // but keeps the link's colour and underline, as those depend on `link` and not on the face.
  const Face face = cell.small               ? Face::small
                    : cell.strong            ? Face::mark
                    : link                   ? Face::link
                    : columnSpec.layout.mono ? Face::mono
                                             : Face::body;
  painter->setFont(font(face));
  painter->setPen(cell.small ? colors.inkMuted
                  : link     ? colors.brandInk
                  : tone     ? toneColors(*tone, colors).foreground
                             : colors.ink);
  const QStaticText& first = line(text, face, inner.width());
  // A link's underline drawn under its own text: an underlined face's line is placed by the
  // shaped text, which a kept line may have shaped elsewhere.
  const auto underline = [&](const QPointF& at) {
    if (!link) return;
    const qreal y = at.y() + QFontMetrics(link_).ascent() + 2.5;
    painter->drawLine(QPointF(at.x(), y), QPointF(at.x() + first.size().width(), y));
  };
  if (!cell.sub && cell.lines.empty()) {
    const QPointF at = linePlace(inner, align, first);
    painter->drawStaticText(at, first);
    underline(at);
    painter->restore();
    return;
  }
  const Face smallFace = cell.struckSub ? Face::smallStruck : Face::small;
  const int step = smallHeight_ + 2;
  const int subHeight = cell.sub ? step : 0;
  // A body line of 20, small lines of 16, a sub and one further line make 20 + 18 + 18 = 56; in a
  // box 84 high, whose centre is 41, the block starts at 13.
  const int total = bodyHeight_ + subHeight + static_cast<int>(cell.lines.size()) * step;
  const int top = box.center().y() - total / 2;
  const QPointF at = linePlace(QRect(inner.left(), top, inner.width(), bodyHeight_), align, first);
  painter->drawStaticText(at, first);
  underline(at);
  painter->setPen(colors.inkMuted);
  if (cell.sub) {
    painter->setFont(font(smallFace));
    // This call may invalidate `first`, which has been drawn and is not read again.
    const QStaticText& second = line(*cell.sub, smallFace, inner.width());
    const QRect below(inner.left(), top + bodyHeight_ + 2, inner.width(), smallHeight_);
    if (cell.struckSub) {
      // A kept line draws its strike from where the line would start unaligned: drawn as text.
      painter->drawText(below, align | Qt::AlignVCenter | Qt::TextSingleLine, second.text());
    } else {
      painter->drawStaticText(linePlace(below, align, second), second);
    }
  }
  if (!cell.lines.empty()) painter->setFont(small_);
  int y = top + bodyHeight_ + subHeight + 2;
  for (const QString& lineText : cell.lines) {
    const QStaticText& further = line(lineText, Face::small, inner.width());
    painter->drawStaticText(linePlace(QRect(inner.left(), y, inner.width(), smallHeight_), align, further), further);
    y += step;
  }
  painter->restore();
}

// Draws cells whose lines carry extras. Badges are measured first, because their height decides
// where the block starts; then come the first line, the sub line, the further lines and at last
// the badges below them.
void TableDelegate::paintLines(QPainter* painter, const QRect& box, const QRect& inner, const TableCell& cell,
                               Qt::Alignment align) const {
  const AppColors& colors = themeColorsOrLight();
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const bool second = cell.sub || cell.endSub;
  const int heads = bodyHeight_ + (second ? smallHeight_ + 2 : 0);
  const int block = heads + static_cast<int>(cell.lines.size()) * (smallHeight_ + 2);
  // The badges laid out first, so that the lines and the badges sit in the middle together.
  const int pillHeight = badgeHeight_ + 6;
  struct Pill {
    QStaticText label;  // a copy: the kept lines may be rehashed by the next one
    QRect at;           // against the top of the badges
    Tone tone;
  };
  std::vector<Pill> pills;
  {
    // What is left under the text: a box of 84 with 38 of text leaves 84 - 8 - 38 - 6 = 32. With
    // pills 20 high one line fits; a second would end at 44 and is dropped.
    const int room = box.height() - 8 - block - kGap;
    int x = inner.left();
    int y = 0;
    for (const CellBadge& badge : cell.badges) {
      const QStaticText& label = line(badge.text, Face::badge, std::max(0, inner.width() - 12));
      const int width = static_cast<int>(std::ceil(label.size().width())) + 12;
      // Wraps to a new line unless the pill is the first on its line; the label was cut to the
      // cell's width, so moving that one would gain nothing.
      if (x > inner.left() && x + width > inner.right() + 1) {
        x = inner.left();
        y += pillHeight + 4;
      }
      // A row too short for another line of badges shows the ones that fit.
      if (y + pillHeight > room) break;
      pills.push_back({label, QRect(x, y, width, pillHeight), badge.tone});
      x += width + 4;
    }
  }
  // bottom() is the last row inside the pill, hence the 1: one line of 20-px pills takes 6 + 19 +
  // 1 = 26.
  const int badgesHeight = pills.empty() ? 0 : kGap + pills.back().at.bottom() + 1;
  const int top = box.center().y() - (block + badgesHeight) / 2;

  // One line: its end drawn whole at the right, the text cut to what is left, marks after it.
  bool struckHead = cell.struck;
  // Takes the fixed parts off the width first and gives the text the rest: of 200 px, an end of 50
  // with its gap and two marks at 20 leave 200 - 56 - 40 = 104.
  const auto drawLine = [&](const QString& text, const std::optional<QString>& end, Face face, const QColor& pen, int y,
                            int height, const std::vector<CellMark>& marks, const CellBadge* after) {
    painter->setFont(font(face));
    painter->setPen(pen);
    int room = inner.width();
    // A copy: the kept lines may be rehashed by the next one.
    std::optional<QStaticText> afterLabel;
    int afterWidth = 0;
    if (after != nullptr) {
      afterLabel = line(after->text, Face::badge, std::max(0, inner.width() - 12));
      afterWidth = static_cast<int>(std::ceil(afterLabel->size().width())) + 12;
      // The 5 is the 4-px gap after the text or marks and the extra pixel the pill is shifted by
      // when drawn.
      room -= afterWidth + 5;
    }
    if (end) {
      // Drawn and measured before the next call of line, which may invalidate it.
      const QStaticText& tail = line(*end, face, inner.width());
      const QRect at(inner.left(), y, inner.width(), height);
      painter->drawStaticText(linePlace(at, Qt::AlignRight, tail), tail);
      room -= static_cast<int>(std::ceil(tail.size().width())) + kGap;
    }
    room -= static_cast<int>(marks.size()) * (kMarkGlyph + 4);
    const QStaticText& head = line(text, face, std::max(0, room));
    // A figure with nothing beside it keeps its column's side (a struck amount under live ones).
    const bool right = (align & Qt::AlignRight) && !end && marks.empty() && after == nullptr && cell.badges.empty();
    const QPointF place =
        linePlace(QRect(inner.left(), y, std::max(0, room), height), right ? Qt::AlignRight : Qt::AlignLeft, head);
    painter->drawStaticText(place, head);
    // The strike goes through the first line alone, as the flag is cleared once used. The half
    // pixel puts the thin line on the centre of a pixel row.
    if (struckHead) {
      const qreal middle = std::round(place.y() + head.size().height() / 2) + 0.5;
      painter->drawLine(QPointF(place.x(), middle), QPointF(place.x() + head.size().width(), middle));
      struckHead = false;
    }
    // Counting from the left edge works because a text with marks or a badge after it is placed at
    // the left.
    int x = inner.left() + static_cast<int>(std::ceil(head.size().width())) + 4;
    for (const CellMark& mark : marks) {
      const QPixmap icon = glyphPixmap(mark.glyph, kMarkGlyph, toneColors(mark.tone, colors).foreground, ratio);
      painter->drawPixmap(QRect(x, y + (height - kMarkGlyph) / 2, kMarkGlyph, kMarkGlyph), icon);
      x += kMarkGlyph + 4;
    }
    if (afterLabel) {
      const QStaticText& label = *afterLabel;
      const ToneColors toned = toneColors(after->tone, colors);
      const QRectF shape(x + 1, y + (height - pillHeight) / 2.0, afterWidth, pillHeight);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(toned.background);
      painter->drawRoundedRect(shape, pillHeight / 2.0, pillHeight / 2.0);
      painter->setFont(badge_);
      painter->setPen(toned.foreground);
      painter->drawStaticText(linePlace(shape.toRect(), Qt::AlignHCenter, label), label);
      painter->restore();
    }
  };
  drawLine(cell.text, cell.end, Face::body,
           cell.struck ? colors.inkMuted
           : cell.tone ? toneColors(*cell.tone, colors).foreground
                       : colors.ink,
           top, bodyHeight_, cell.marks, cell.badgeAfter ? &*cell.badgeAfter : nullptr);
  if (second) {
    drawLine(cell.sub.value_or(QString()), cell.endSub, Face::small, colors.inkMuted, top + bodyHeight_ + 2,
             smallHeight_, {}, nullptr);
  }
  int lineTop = top + heads + 2;
  for (const QString& text : cell.lines) {
    drawLine(text, std::nullopt, Face::small, colors.inkMuted, lineTop, smallHeight_, {}, nullptr);
    lineTop += smallHeight_ + 2;
  }

  painter->setRenderHint(QPainter::Antialiasing);
  painter->setFont(badge_);
  for (const Pill& pill : pills) {
    const ToneColors toned = toneColors(pill.tone, colors);
    const QRectF shape = QRectF(pill.at).translated(0, top + block + kGap);
    painter->setPen(Qt::NoPen);
    painter->setBrush(toned.background);
    painter->drawRoundedRect(shape, pillHeight / 2.0, pillHeight / 2.0);
    painter->setPen(toned.foreground);
    painter->drawStaticText(linePlace(shape.toRect(), Qt::AlignHCenter, pill.label), pill.label);
  }
}

// Requests the image at the size it is shown. While there is none to paint, the placeholder takes
// its place, and pictureArrived repaints the row once the loader reports the url.
void TableDelegate::paintPicture(QPainter* painter, const QRect& square, const std::optional<QString>& url,
                                 qreal ratio) const {
  const QImage image =
      url && pictures_ != nullptr ? pictures_->image(*url, decodeWidth(square.width(), ratio)) : QImage();
  if (!paintCoverPicture(*painter, image, QRectF(square), 8)) paintPicturePlaceholder(*painter, QRectF(square), 8);
}

// Fixed columns get their width and the others share the rest by flex. The result has one entry
// per column, 0 for those hidden at this width, so that positions match the model's columns. With
// 400 left and three columns of flex 1, the running ends 133, 267 and 400 give 133, 134 and 133.
std::vector<int> columnWidths(const TableModel& model, int width) {
  const std::vector<ColumnSpec>& columns = model.columns();
  int fixed = 0;
  int flex = 0;
  const auto shown = [width](const ColumnSpec& column) { return column.layout.fromWidth <= width; };
  for (const ColumnSpec& column : columns) {
    if (!shown(column)) continue;
    if (column.layout.width > 0) {
      fixed += column.layout.width;
    } else {
      // A flex below 1 counts as 1, so a column with neither width nor flex still gets a share.
      // The second pass has to count it the same way.
      flex += std::max(column.layout.flex, 1);
    }
  }
  // Fixed columns wider than the table leave nothing to share, and the flexible ones come out at
  // 0.
  const int rest = std::max(0, width - fixed);
  std::vector<int> out;
  int given = 0;
  int flexSeen = 0;
  for (const ColumnSpec& column : columns) {
    if (!shown(column)) {
      out.push_back(0);
      continue;
    }
    if (column.layout.width > 0) {
      out.push_back(column.layout.width);
      continue;
    }
    // Running shares, so the columns add up to the width without a pixel lost to rounding.
    flexSeen += std::max(column.layout.flex, 1);
    const int upTo = flex == 0 ? 0 : static_cast<int>(std::lround(double(rest) * flexSeen / flex));
    out.push_back(upTo - given);
    given = upTo;
  }
  return out;
}

DataTable::DataTable(TableModel* model, DataTableOptions options, QWidget* parent)
    : QTableView(parent), model_(model), options_(std::move(options)) {
  setObjectName(QStringLiteral("dataTable"));
  // The table becomes the model's parent, so the model is deleted with it and must not be used
  // beyond the table's life.
  model_->setParent(this);
  setModel(model_);
  delegate_ = new TableDelegate(this);
  delegate_->setBaseRowHeight(options_.rowHeight);
  if (options_.tickable) delegate_->setTicks(&ticks_);
  setItemDelegate(delegate_);
  setShowGrid(false);
  setWordWrap(false);
  setFrameShape(QFrame::NoFrame);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Tab leaves the table for the next control instead of stepping through its cells.
  setTabKeyNavigation(false);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_Hover);
  // Rows that open nothing keep the plain pointer the theme would otherwise make a hand.
  viewport()->setCursor(options_.onOpen ? Qt::PointingHandCursor : Qt::ArrowCursor);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(options_.rowHeight);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(bool(options_.onHeader));
  if (options_.onHeader) {
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { options_.onHeader(column); });
  }
  horizontalHeader()->setObjectName(QStringLiteral("dataTableHeader"));
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setFixedHeight(34);
  if (!options_.header) horizontalHeader()->hide();
  if (options_.fitRows) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  if (options_.tickable) {
    // The first header text moves over for the box.
    horizontalHeader()->setProperty("tickable", true);
    headerCheck_ = new QCheckBox(horizontalHeader());
    headerCheck_->setObjectName(QStringLiteral("dataTableAll"));
    headerCheck_->setTristate(true);
    headerCheck_->move(kInset, (horizontalHeader()->height() - headerCheck_->sizeHint().height()) / 2);
    // clicked is not emitted by setCheckState, so syncHeaderCheck can set the box without starting
    // toggleAll again.
    connect(headerCheck_, &QCheckBox::clicked, this, [this] { toggleAll(); });
  }
  // setModel ran before this, so the header has heard of the new rows by the time their heights
  // are set. The heights come before rowsChanged, whose connections are made further down.
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { fitRowHeights(first, last); });
  // Rows moved or gone leave the header's sizes to follow them: once rows have grown, measured
  // again rather than trusted.
  const auto refit = [this] {
    if (tallRows_) fitRowHeights(0, model_->rowCount() - 1);
  };
  connect(model_, &QAbstractItemModel::rowsMoved, this, refit);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, refit);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitRowHeights(0, model_->rowCount() - 1); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { rowsChanged(); });
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { rowsChanged(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(); });
}

QString DataTable::currentId() const {
  return currentIndex().isValid() ? model_->idAt(currentIndex().row()) : QString();
}

// An id that is not in the model leaves the current row as it was.
void DataTable::setCurrentId(const QString& id) {
  const int row = model_->rowOf(id);
  if (row < 0) return;
  setCurrentIndex(model_->index(row, 0));
}

HeaderBox DataTable::headerBox() const { return ticks_.header(model_->ids()); }

// The ticks change first and the box follows them, which overrides the state the click itself gave
// the three-state box.
void DataTable::toggleAll() {
  ticks_.toggleAll(model_->ids());
  syncHeaderCheck();
  viewport()->update();
  emit ticksChanged();
}

void DataTable::toggleTick(const QString& id) {
  ticks_.toggle(id);
  syncHeaderCheck();
  // Repaints the tick's cell alone. An id without a row is toggled too, as ticks may outlive their
  // rows under keepTicks.
  const int row = model_->rowOf(id);
  if (row >= 0) viewport()->update(visualRect(model_->index(row, 0)));
  emit ticksChanged();
}

void DataTable::syncHeaderCheck() {
  if (headerCheck_ == nullptr) return;
  const HeaderBox box = headerBox();
  headerCheck_->setCheckState(box == HeaderBox::all    ? Qt::Checked
                              : box == HeaderBox::some ? Qt::PartiallyChecked
                                                       : Qt::Unchecked);
}

void DataTable::setTicksShown(bool shown) {
  if (!options_.tickable || ticksShown_ == shown) return;
  ticksShown_ = shown;
  delegate_->setTicks(shown ? &ticks_ : nullptr);
  horizontalHeader()->setProperty("tickable", shown);
  // A style sheet rule on the property is not looked at again until the header is unpolished and
  // polished.
  horizontalHeader()->style()->unpolish(horizontalHeader());
  horizontalHeader()->style()->polish(horizontalHeader());
  headerCheck_->setVisible(shown);
  if (!shown) ticks_.clear();
  viewport()->update();
  emit ticksChanged();
}

void DataTable::setPictures(ImageLoader* pictures) {
  delegate_->setPictures(pictures);
  if (pictures != nullptr) connect(pictures, &ImageLoader::arrived, this, &DataTable::pictureArrived);
}

void DataTable::pictureArrived(const QString& url) {
  for (int row = 0; row < model_->rowCount(); ++row) {
    for (const TableCell& cell : model_->rowAt(row).cells) {
      if (cell.picture != url) continue;
      viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
      break;
    }
  }
}

void DataTable::ticksReset() {
  syncHeaderCheck();
  viewport()->update();
  emit ticksChanged();
}

void DataTable::rowsChanged() {
  if (options_.tickable) {
    // Ticks of rows no longer shown would act on rows the user cannot see, unless the list keeps
    // them on purpose (and its bulk bar counts them).
    if (!options_.keepTicks) ticks_.keepOnly(model_->ids());
    syncHeaderCheck();
  }
  if (options_.fitRows) updateGeometry();
}

// Gives rows in the range the height their further lines need: 48 with two lines of 16 + 2 becomes
// 84. The bounds are clamped, so an empty table, asked for 0 to -1, does nothing.
void DataTable::fitRowHeights(int first, int last) {
  int step = -1;
  bool changed = false;
  for (int row = std::max(first, 0); row <= last && row < model_->rowCount(); ++row) {
    const int lines = model_->extraLines(row);
    // Until a row grows every row has the default height: nothing to look up.
    if (lines == 0 && !tallRows_) continue;
    // Stays set from here on, so a row that loses its lines later is measured and shrinks back.
    tallRows_ = true;
    if (step < 0) step = extraLineHeight(font());
    const int want = options_.rowHeight + lines * step;
    if (verticalHeader()->sectionSize(row) == want) continue;
    verticalHeader()->resizeSection(row, want);
    changed = true;
  }
  if (changed && options_.fitRows) updateGeometry();
}

bool DataTable::event(QEvent* event) {
  // The base class goes first, so that the font is the new one when the rows are measured.
  const bool handled = QTableView::event(event);
  // Another theme or language may bring another small face, and the grown rows its height.
  if (tallRows_ && (isAppearanceChange(event) || event->type() == QEvent::FontChange)) {
    fitRowHeights(0, model_->rowCount() - 1);
  }
  return handled;
}

QSize DataTable::sizeHint() const {
  if (!options_.fitRows) return QTableView::sizeHint();
  const int header = options_.header ? horizontalHeader()->height() : 0;
  // The plain product holds while no row has grown; after that the header's real length counts. A
  // 34-px header and five rows of 48 ask for 274, as there is no frame.
  const int rows = tallRows_ ? verticalHeader()->length() : model_->rowCount() * options_.rowHeight;
  const int height = header + rows + 2 * frameWidth();
  return {QTableView::sizeHint().width(), height};
}

QSize DataTable::minimumSizeHint() const {
  if (!options_.fitRows) return QTableView::minimumSizeHint();
  // The same height as the hint, so a layout that respects minimum sizes does not squeeze the
  // rows, while the width may go to 0.
  return {0, sizeHint().height()};
}

void DataTable::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
  // Heights first: the strip repainted below is worked out from them.
  if (topLeft.isValid() && bottomRight.isValid()) fitRowHeights(topLeft.row(), bottomRight.row());
  if (!topLeft.isValid() || topLeft.row() != bottomRight.row() || !isVisible()) {
    QTableView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  // One row changed: its line alone is painted again, not the rows it touches.
  const QRect line(0, rowViewportPosition(topLeft.row()), viewport()->width(), rowHeight(topLeft.row()));
  if (line.intersects(viewport()->rect())) viewport()->update(line);
}

void DataTable::keyPressEvent(QKeyEvent* event) {
  const bool plain = !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // Enter is taken even when nothing can be opened, so it does not travel on to a parent widget.
    if (options_.onOpen && currentIndex().isValid()) options_.onOpen(currentId());
    event->accept();
    return;
  }
  if (plain && event->key() == Qt::Key_Space && options_.tickable && ticksShown_ && currentIndex().isValid()) {
    toggleTick(currentId());
    event->accept();
    return;
  }
  // Alt+arrows step a detail and F5 refreshes: both belong to the screen around the table.
  if (event->modifiers() & Qt::AltModifier || event->key() == Qt::Key_F5) {
    event->ignore();
    return;
  }
  QTableView::keyPressEvent(event);
}

void DataTable::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  const bool keyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  // Tabbing into a table without a current row picks the first, which gives the arrow keys and
  // Enter a row to work on. A mouse focus does not, since the click picks a row itself.
  if (keyboard && !currentIndex().isValid() && model()->rowCount() > 0) setCurrentIndex(model()->index(0, 0));
  // The brand line spans a whole row, so the viewport is repainted here and again when the focus
  // leaves.
  viewport()->update();
}

void DataTable::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  viewport()->update();
}

// Sorts a left click by where it lands: tick box, icon cell, link text, then the row as a whole.
// The link and open callbacks run after the base class has finished with the release, as they may
// change what the table shows.
void DataTable::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid()) {
    const QString id = model_->idAt(index.row());
    const QRect cell = visualRect(model_->index(index.row(), 0));
    // The tick reacts a little past its edge: 10 + 16 + 5 = 31 px from the cell's left, over the
    // row's full height.
    if (options_.tickable && ticksShown_ && event->position().x() < cell.left() + kInset + kTickBox + kInset / 2) {
      toggleTick(id);
      event->accept();
      return;
    }
    const ColumnSpec& columnShape = model_->columns()[static_cast<std::size_t>(index.column())];
    const TableRow& row = model_->rowAt(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    if (columnShape.layout.iconButton && options_.onCell && column < row.cells.size() &&
        !row.cells[column].marks.empty()) {
      event->accept();
      options_.onCell(id, index.column());
      return;
    }
    if (columnShape.layout.link && options_.onLink && column < row.cells.size()) {
      // Only the first line's own text is the link; the rest of the row picks it as usual.
      const QRect box = visualRect(index);
      int left = box.left() + kInset;
      if (columnShape.layout.picture > 0) left += columnShape.layout.picture + kInset;
      // The text's width is limited to the cell because a cut line does not reach further.
      const int width = std::min(delegate_->lineWidth(row.cells[column].text), box.right() - kInset - left);
      const QPointF at = event->position();
      // The first line lies in the upper half of the row's own height, also in a grown row.
      if (at.x() >= left && at.x() <= left + width &&
          at.y() < box.top() + std::min(box.height(), options_.rowHeight) / 2) {
        QTableView::mouseReleaseEvent(event);
        options_.onLink(id);
        return;
      }
    }
    QTableView::mouseReleaseEvent(event);
    if (options_.onOpen) options_.onOpen(id);
    return;
  }
  QTableView::mouseReleaseEvent(event);
}

int TableDelegate::lineWidth(const QString& text) const {
  // Before the first paint the delegate has no fonts yet, and the default font gives an estimate.
  return QFontMetrics(facesRead_ ? body_ : QFont()).horizontalAdvance(text);
}

void DataTable::paintEvent(QPaintEvent* event) {
  delegate_->beginPaint(font());
  QTableView::paintEvent(event);
}

void DataTable::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  layoutColumns();
}

void DataTable::setColumnWithheld(int column, bool withheld) {
  if (withheld_.contains(column) == withheld) return;
  if (withheld) {
    withheld_.insert(column);
  } else {
    withheld_.remove(column);
  }
  layoutColumns();
}

void DataTable::layoutColumns() {
  const int width = viewport()->width();
  const std::vector<int> widths = columnWidths(*model_, width);
  const std::vector<ColumnSpec>& columns = model_->columns();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The width test matches the one in columnWidths; a withheld column stays hidden at any width.
    const bool shown = columns[i].layout.fromWidth <= width && !withheld_.contains(static_cast<int>(i));
    // Equal values mean the column is in the wrong state, so the view is told just when something
    // changes.
    if (isColumnHidden(static_cast<int>(i)) == shown) setColumnHidden(static_cast<int>(i), !shown);
    horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
  }
}

}  // namespace ivrelt

#include "moc_data_table.cpp"
