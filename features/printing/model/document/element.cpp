/*
 * Lays out and paints printable documents built as a tree of elements. measure has to come first:
 * it runs layout from parent to child, and stores sizes and, in containers, the children's
 * offsets, which paintArea and cutAbove then read. Painting hands down the area being drawn in
 * each child's own coordinates, so parts outside it can be skipped. flowBands asks cutAbove where
 * a measured tree may be split into pages, and a Band paints one such piece. While a RunLog is
 * active on the thread, text also records what it draws and where.
 */
#include "features/printing/public/document/element.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "features/printing/model/document/run_log.h"
#include "features/printing/public/document/render.h"

namespace ivrelt::doc {

namespace {

// Whether a child placed at `at` with `size` meets the area being painted.
bool meets(const QRectF& area, QPointF at, QSizeF size) {
  // The comparisons are strict, so touching edges do not meet: a child from 100 to 120 is left out
  // of the area 0 to 100 and not painted on both sides of a cut.
  return at.y() < area.bottom() && at.y() + size.height() > area.top() && at.x() < area.right() &&
         at.x() + size.width() > area.left();
}

void paintChild(QPainter& painter, const QRectF& area, const Element& child, QPointF at) {
  if (!meets(area, at, child.size())) return;
  painter.save();
  painter.translate(at);
  // The painter and the area must move together. For a child at y 80, an area from 100 to 200
  // becomes 20 to 120 in the child's coordinates.
  child.paintArea(painter, area.translated(-at));
  painter.restore();
}

qreal alignedX(Qt::Alignment align, qreal room, qreal used) {
  // In a room of 100, content 40 wide is centred at x 30. Content wider than the room starts at 0
  // and runs over on the right only.
  if (align & Qt::AlignHCenter) return std::max<qreal>(0, (room - used) / 2);
  if (align & Qt::AlignRight) return std::max<qreal>(0, room - used);
  return 0;
}

// An aligned child is measured at its natural width, so that the alignment has room to place it.
qreal roomFor(Qt::Alignment align, const Element& child, qreal room) {
  if (align & (Qt::AlignHCenter | Qt::AlignRight)) return std::min(child.naturalWidth(), room);
  return room;
}

qreal alignedY(Qt::Alignment align, qreal room, qreal used) {
  if (align & Qt::AlignVCenter) return std::max<qreal>(0, (room - used) / 2);
  if (align & Qt::AlignBottom) return std::max<qreal>(0, room - used);
  return 0;
}

// Black, white or nothing at all.
bool pure(const QColor& color) {
  // A half-transparent black fails the test, because blending it with the paper gives grey.
  return color.alpha() == 0 ||
         (color.alpha() == 255 && (color.rgb() == qRgb(0, 0, 0) || color.rgb() == qRgb(255, 255, 255)));
}

bool allBlackAndWhite(const Elements& children) {
  return std::all_of(children.begin(), children.end(),
                     [](const ElementPtr& child) { return !child || child->blackAndWhite(); });
}

}  // namespace

QSizeF Element::measure(qreal width) {
  // Parents call measure and not layout, so that size_ is kept. A negative width, as when padding
  // exceeds the room, becomes 0 here.
  size_ = layout(std::max<qreal>(0, width));
  return size_;
}

void Element::paint(QPainter& painter) const { paintArea(painter, QRectF(QPointF(0, 0), size_)); }

// The default is an element that cannot be split: a cut inside it moves up to its top, so it goes
// whole to the next page.
qreal Element::cutAbove(qreal y) const { return y >= size_.height() ? size_.height() : 0; }

namespace {

// The clean cut at or above `y` of children side by side: the lowest point clean for them all.
template <typename Children, typename ElementOf>
qreal sideBySideCut(qreal y, const Children& children, const std::vector<QPointF>& offsets, ElementOf elementOf) {
  // Moving the cut up for one child can put it inside a line of another, so the pass repeats until
  // nothing moves, at most 8 times. With long texts of line heights 10 and 12 side by side and y
  // at 75, the first gives 70, the second 60, and the next round confirms 60.
  qreal cut = y;
  for (int round = 0; round < 8; ++round) {
    qreal next = cut;
    for (size_t i = 0; i < children.size() && i < offsets.size(); ++i) {
      const Element* child = elementOf(children[i]);
      if (!child) continue;
      const qreal top = offsets[i].y();
      // A child that starts at or below the cut is not touched by it.
      if (next <= top) continue;
      next = std::min(next, top + child->cutAbove(next - top));
    }
    if (next == cut) break;
    cut = next;
  }
  return std::max<qreal>(0, cut);
}

}  // namespace

// ---- Text

namespace {
// Kept per thread, so a log sees only what its own thread paints. currentLines points into the
// lines of currentLog, and both change together.
thread_local RunLog* currentLog = nullptr;
thread_local QStringList* currentLines = nullptr;
}  // namespace

namespace {

constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopIsolate(0x2069);

// The laid-out text without its direction marks and line breaks.
QString withoutMarks(QString text) {
  text.removeIf([](QChar c) {
    return c == QChar(0x2066) || c == QChar(0x2067) || c == kFirstStrongIsolate || c == kPopIsolate ||
           c == QChar::LineSeparator;
  });
  return text;
}

}  // namespace

// The isolate takes its direction from the first strong character inside it, so right-to-left text
// in one run does not reorder the runs beside it.
QString isolated(const QString& text) { return kFirstStrongIsolate + text + kPopIsolate; }

Text::Text(std::vector<TextRun> runs, TextOptions options) : runs_(std::move(runs)), options_(options) {
  qreal largest = 0;
  for (TextRun& run : runs_) {
    // QTextLayout breaks lines only at the line separator.
    run.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    run.text.replace(u'\n', QChar::LineSeparator);
    // Each run in an isolate of its own (an empty one adds nothing, so an empty text stays empty).
    if (!run.text.isEmpty()) run.text = isolated(run.text);
    // run.text keeps its marks, so the run lengths add up to joined_. buildLayout and paintArea
    // both find a run's place by summing these lengths.
    joined_ += run.text;
    largest = std::max(largest, run.size);
  }
  // One height serves all lines: runs of 10 and 14 with a factor of 1.2 give 16.8 for each line,
  // even one that holds only the small run.
  lineHeight_ = largest * options_.lineHeight;
}

// Defined here because deleting the layout needs the complete QTextLayout type.
Text::~Text() = default;

// Shared by layout and naturalWidth, so that the width asked for and the width wrapped to come
// from the same fonts and text.
void Text::buildLayout(QTextLayout& layout) const {
  layout.setText(joined_);
  layout.setFont(runs_.empty() ? documentFont(12, false, options_.face) : documentFont(runs_.front(), options_.face));
  QList<QTextLayout::FormatRange> formats;
  int start = 0;
  for (const TextRun& run : runs_) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = static_cast<int>(run.text.size());
    range.format.setFont(documentFont(run, options_.face));
    range.format.setForeground(options_.color);
    formats.append(range);
    start += range.length;
  }
  layout.setFormats(formats);
  QTextOption option;
  // A word too long for the line is broken inside rather than left to run over the edge.
  option.setWrapMode(options_.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  // Design metrics do not depend on the device, so line breaks do not shift with its resolution.
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
}

QSizeF Text::layout(qreal width) {
  // The same runs at the same width wrap the same: a text measured again (a page's band of a
  // long policy, a block kept from the last build) keeps its shaping.
  if (layout_ && laidOutWidth_ == width) return {joined_.isEmpty() ? 0 : width, lineHeight_ * layout_->lineCount()};
  laidOutWidth_ = width;
  layout_ = std::make_unique<QTextLayout>();
  buildLayout(*layout_);
  // Leaves before any line is made, so the line count stays 0 and a repeated call at the same
  // width also gives an empty size.
  if (joined_.isEmpty()) return {0, 0};
  layout_->beginLayout();
  int index = 0;
  for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine(), ++index) {
    // Without wrapping the line gets a width it will not fill, so only line separators end it.
    line.setLineWidth(options_.wrap ? width : 1e6);
    // Alignment is applied through the line's x, using the width the text really takes.
    const qreal x = alignedX(options_.align, width, line.naturalTextWidth());
    // The line height is ours, not the font's: each line sits centred in its own slot.
    line.setPosition(QPointF(x, index * lineHeight_ + (lineHeight_ - line.height()) / 2));
  }
  layout_->endLayout();
  return {width, lineHeight_ * layout_->lineCount()};
}

bool Text::blackAndWhite() const { return pure(options_.color); }

qreal Text::cutAbove(qreal y) const {
  if (y >= size().height()) return size().height();
  // Rounds down to a whole line: with lines of 16.8, y 40 gives 33.6. The tiny addition keeps a y
  // already on a line boundary from dropping a full line through rounding.
  return lineHeight_ > 0 ? std::floor(y / lineHeight_ + 1e-9) * lineHeight_ : 0;
}

int Text::lineCount() const { return layout_ ? layout_->lineCount() : 0; }

qreal Text::naturalWidth() const {
  // Computed once and kept, on a separate layout, so the wrapped lines in layout_ stay as they
  // are. Line separators still split the text, and the widest line counts.
  if (!natural_) {
    QTextLayout probe;
    buildLayout(probe);
    QTextOption option = probe.textOption();
    option.setWrapMode(QTextOption::NoWrap);
    probe.setTextOption(option);
    probe.beginLayout();
    qreal widest = 0;
    for (QTextLine line = probe.createLine(); line.isValid(); line = probe.createLine()) {
      line.setLineWidth(1e6);
      widest = std::max(widest, line.naturalTextWidth());
    }
    probe.endLayout();
    // Rounded up, so that a text measured at its own natural width does not wrap over a fraction.
    natural_ = std::ceil(widest);
  }
  return *natural_;
}

void Text::paintArea(QPainter& painter, const QRectF& area) const {
  if (!layout_) return;
  for (int i = 0; i < layout_->lineCount(); ++i) {
    const QTextLine line = layout_->lineAt(i);
    const qreal top = i * lineHeight_;
    // A line partly inside the area is still drawn whole; trimming it is left to the clip, as in
    // Band.
    if (top >= area.bottom() || top + lineHeight_ <= area.top()) continue;
    painter.setPen(options_.color);
    line.draw(&painter, QPointF(0, 0));
    if (!RunLog::active()) continue;
    // One entry per run piece on this line.
    int start = 0;
    for (const TextRun& run : runs_) {
      const int end = start + static_cast<int>(run.text.size());
      // The part of the run on this line: a run at 0 to 10 on a line covering 8 to 20 gives 8 to
      // 10.
      const int from = std::max(start, line.textStart());
      const int to = std::min(end, line.textStart() + line.textLength());
      // A piece of nothing but marks (an isolate's end carried to the next line) draws nothing.
      const QString shown = from < to ? withoutMarks(joined_.mid(from, to - from)) : QString();
      if (from < to && !shown.isEmpty()) {
        // Where it lands on the page, not inside its element.
        const QPointF at = painter.worldTransform().map(QPointF(line.cursorToX(from), top));
        QString style;
        // The bold flag counts only while weight is 0; any other weight decides alone.
        if (run.weight >= 700 || (run.weight == 0 && run.bold)) {
          style += QStringLiteral(" bold");
        } else if (run.weight >= 600) {
          style += QStringLiteral(" semibold");
        }
        if (run.italic) style += QStringLiteral(" italic");
        if (run.underline) style += QStringLiteral(" underline");
        if (options_.face == Face::sans) style += QStringLiteral(" sans");
        RunLog::record(QStringLiteral("text %1,%2 %3%4: %5")
                           .arg(qRound(at.x()))
                           .arg(qRound(at.y()))
                           .arg(run.size)
                           .arg(style, shown.trimmed()));
      }
      start = end;
    }
  }
}

// ---- Spacer, Rule

QSizeF Spacer::layout(qreal width) { return {std::min(width_, width), height_}; }

// Blank space may be cut anywhere, so a page can end in the middle of a spacer.
qreal Spacer::cutAbove(qreal y) const { return std::min(y, size().height()); }

QSizeF Rule::layout(qreal width) { return {width, thickness_}; }

bool Rule::blackAndWhite() const { return pure(color_); }

void Rule::paintArea(QPainter& painter, const QRectF&) const {
  const qreal w = size().width();
  if (dash_ <= 0) {
    painter.fillRect(QRectF(0, 0, w, thickness_), color_);
    return;
  }
  // The last dash is shortened to the edge: width 10, dash 4 and gap 3 draw 0 to 4 and 7 to 10.
  for (qreal x = 0; x < w; x += dash_ + gap_)
    painter.fillRect(QRectF(x, 0, std::min(dash_, w - x), thickness_), color_);
}

// ---- Box

qreal Box::naturalWidth() const {
  return child_->naturalWidth() + style_.padding.left() + style_.padding.right() + 2 * style_.border;
}

QSizeF Box::layout(qreal width) {
  // Padding and border count on both sides: width 100 with padding 8 and border 1 leaves 82 for
  // the child.
  const qreal inner = width - style_.padding.left() - style_.padding.right() - 2 * style_.border;
  const QSizeF child = child_->measure(inner);
  return {width, child.height() + style_.padding.top() + style_.padding.bottom() + 2 * style_.border};
}

qreal Box::cutAbove(qreal y) const {
  if (y >= size().height()) return size().height();
  // A cut in the top border or padding stays where it was asked. Below that the child decides, and
  // a child that cannot be split pushes the cut up to the top of the content.
  const qreal top = style_.padding.top() + style_.border;
  if (y <= top) return y;
  const qreal inside = top + child_->cutAbove(y - top);
  return inside > top ? inside : top;
}

bool Box::blackAndWhite() const {
  // Without a border its colour does not matter, since it is not drawn.
  return (style_.border <= 0 || pure(style_.borderColor)) && (!style_.background || pure(*style_.background)) &&
         child_->blackAndWhite();
}

void Box::paintArea(QPainter& painter, const QRectF& area) const {
  const qreal half = style_.border / 2;
  // A pen draws centred on its path, so the frame is drawn half a border inside to keep the stroke
  // within the box's size.
  const QRectF frame = QRectF(QPointF(0, 0), size()).adjusted(half, half, -half, -half);
  if (style_.background || style_.border > 0) {
    painter.save();
    // Only rounded corners are smoothed; straight edges stay free of grey pixels.
    painter.setRenderHint(QPainter::Antialiasing, style_.radius > 0);
    painter.setBrush(style_.background ? QBrush(*style_.background) : QBrush(Qt::NoBrush));
    painter.setPen(style_.border > 0 ? QPen(style_.borderColor, style_.border) : QPen(Qt::NoPen));
    if (style_.radius > 0) {
      painter.drawRoundedRect(frame, style_.radius, style_.radius);
    } else {
      painter.drawRect(frame);
    }
    painter.restore();
  }
  paintChild(painter, area, *child_,
             QPointF(style_.padding.left() + style_.border, style_.padding.top() + style_.border));
}

// ---- Image

qreal Image::naturalWidth() const {
  if (width_ > 0) return width_;
  // Pixels are turned into layout units: an image 200 pixels wide at a ratio of 2 is 100 wide.
  return image_.isNull() ? 0 : image_.width() / image_.devicePixelRatio();
}

QSizeF Image::layout(qreal width) {
  if (image_.isNull()) return {0, 0};
  // A box of both sides given is scaled down whole to the room, never squeezed sideways.
  if (width_ > 0 && height_ > 0) {
    // A box of 120 by 60 in a room of 90 is scaled by 0.75 to 90 by 45.
    const qreal scale = std::min<qreal>(1, width / width_);
    return {width_ * scale, height_ * scale};
  }
  // With no width given the image fills the room. A missing height follows the picture's
  // proportions: 400 by 100 pixels drawn 200 wide are 50 high.
  const qreal w = std::min(width, width_ > 0 ? width_ : width);
  const qreal h = height_ > 0 ? height_ : w * image_.height() / image_.width();
  return {w, h};
}

// Only a one-bit image counts; the pixels of a deeper one are not examined.
bool Image::blackAndWhite() const { return image_.depth() == 1; }

void Image::paintArea(QPainter& painter, const QRectF&) const {
  if (image_.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(QPointF(0, 0), size()), image_);
  painter.restore();
}

// ---- Column

qreal Column::naturalWidth() const {
  qreal widest = 0;
  for (const ElementPtr& child : children_) widest = std::max(widest, child->naturalWidth());
  return widest;
}

QSizeF Column::layout(qreal width) {
  offsets_.clear();
  qreal y = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    // Spacing goes between children only: heights 10 and 20 with spacing 4 make 34.
    if (i > 0) y += spacing_;
    const QSizeF child = children_[i]->measure(roomFor(align_, *children_[i], width));
    offsets_.emplace_back(alignedX(align_, width, child.width()), y);
    y += child.height();
  }
  return {width, y};
}

bool Column::blackAndWhite() const { return allBlackAndWhite(children_); }

qreal Column::cutAbove(qreal y) const {
  if (y >= size().height()) return size().height();
  // cut follows the bottom of the last child that ends at or above y. With children at 0 to 30 and
  // 34 to 64 and y at 50, a second child that cannot be split gives 34, its own top.
  qreal cut = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    const qreal top = offsets_[i].y();
    const qreal bottom = top + children_[i]->size().height();
    if (y < top) return y;  // in the room between two children
    if (y < bottom) return std::max(cut, top + children_[i]->cutAbove(y - top));
    cut = bottom;
  }
  return y;
}

void Column::paintArea(QPainter& painter, const QRectF& area) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    // Children are in order from the top: nothing past the area's bottom can meet it.
    if (offsets_[i].y() >= area.bottom()) break;
    paintChild(painter, area, *children_[i], offsets_[i]);
  }
}

// ---- Flexible, Row

QSizeF Flexible::layout(qreal width) { return {width, child_->measure(width).height()}; }

bool Flexible::blackAndWhite() const { return child_->blackAndWhite(); }

void Flexible::paintArea(QPainter& painter, const QRectF& area) const { paintChild(painter, area, *child_, {0, 0}); }

qreal Flexible::cutAbove(qreal y) const { return child_->cutAbove(y); }

qreal Row::naturalWidth() const {
  qreal sum = 0;
  for (const ElementPtr& child : children_) {
    // A flexible child has no width of its own to add, so the row reports kFill instead of a sum.
    if (dynamic_cast<const Flexible*>(child.get())) return kFill;
    sum += child->naturalWidth();
  }
  return sum + spacing_ * std::max<qreal>(0, static_cast<qreal>(children_.size()) - 1);
}

QSizeF Row::layout(qreal width) {
  std::vector<qreal> widths(children_.size(), 0);
  // Fixed children are served first, in order, and flexible ones share the rest by weight. At
  // width 200 with spacing 10, one child of 60 and two flexible ones of weights 1 and 2 leave 120
  // to share, as 40 and 80.
  qreal left = width - spacing_ * std::max<qreal>(0, static_cast<qreal>(children_.size()) - 1);
  qreal flexSum = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (const auto* flex = dynamic_cast<const Flexible*>(children_[i].get())) {
      flexSum += flex->flex();
      continue;
    }
    // Capped to what is left, so when the room runs out, later children get 0 and not a negative
    // width.
    widths[i] = std::clamp<qreal>(children_[i]->naturalWidth(), 0, std::max<qreal>(0, left));
    left -= widths[i];
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    if (const auto* flex = dynamic_cast<const Flexible*>(children_[i].get())) {
      widths[i] = flexSum > 0 ? std::max<qreal>(0, left) * flex->flex() / flexSum : 0;
    }
  }
  qreal height = 0;
  std::vector<qreal> heights;
  for (size_t i = 0; i < children_.size(); ++i) {
    // All children are measured before any is placed, because vertical alignment needs the height
    // of the tallest.
    heights.push_back(children_[i]->measure(widths[i]).height());
    height = std::max(height, heights.back());
  }
  offsets_.clear();
  qreal x = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    offsets_.emplace_back(x, alignedY(align_, height, heights[i]));
    x += widths[i] + spacing_;
  }
  return {width, height};
}

bool Row::blackAndWhite() const { return allBlackAndWhite(children_); }

qreal Row::cutAbove(qreal y) const {
  if (y >= size().height()) return size().height();
  return sideBySideCut(y, children_, offsets_, [](const ElementPtr& child) { return child.get(); });
}

void Row::paintArea(QPainter& painter, const QRectF& area) const {
  for (size_t i = 0; i < children_.size(); ++i) paintChild(painter, area, *children_[i], offsets_[i]);
}

// ---- Table

std::vector<qreal> Table::columnWidths(qreal width) const {
  std::vector<qreal> widths(columns_.size(), 0);
  qreal left = width - columnGap_ * std::max<qreal>(0, static_cast<qreal>(columns_.size()) - 1);
  qreal flexSum = 0;
  for (size_t c = 0; c < columns_.size(); ++c) {
    const TableColumn& column = columns_[c];
    // A positive width is fixed, a negative one means the widest cell, and 0 means a share by
    // flex. At width 300 with gap 10, columns of 50, a widest cell of 70, and one share leave 160
    // for the last.
    if (column.width > 0) {
      widths[c] = column.width;
    } else if (column.width < 0) {
      for (const Elements& cells : rows_) {
        if (c < cells.size() && cells[c]) widths[c] = std::max(widths[c], cells[c]->naturalWidth());
      }
    } else {
      flexSum += column.flex;
      continue;
    }
    widths[c] = std::min(widths[c], std::max<qreal>(0, left));
    left -= widths[c];
  }
  // Shares wait for a second pass, since left is final only after the other columns have taken
  // theirs, including those further right.
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].width == 0) widths[c] = flexSum > 0 ? std::max<qreal>(0, left) * columns_[c].flex / flexSum : 0;
  }
  return widths;
}

qreal Table::naturalWidth() const {
  qreal sum = columnGap_ * std::max<qreal>(0, static_cast<qreal>(columns_.size()) - 1);
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].width == 0) return kFill;
    qreal widest = columns_[c].width > 0 ? columns_[c].width : 0;
    for (const Elements& cells : rows_) {
      if (c < cells.size() && cells[c]) widest = std::max(widest, cells[c]->naturalWidth());
    }
    sum += widest;
  }
  return sum;
}

QSizeF Table::layout(qreal width) {
  const std::vector<qreal> widths = columnWidths(width);
  rowTops_.clear();
  rowHeights_.clear();
  cellOffsets_.clear();
  qreal y = 0;
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (r > 0) y += rowGap_;
    const Elements& cells = rows_[r];
    qreal height = 0;
    std::vector<QPointF> offsets;
    qreal x = 0;
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (c < cells.size() && cells[c]) {
        const QSizeF cell = cells[c]->measure(roomFor(columns_[c].align, *cells[c], widths[c]));
        height = std::max(height, cell.height());
        offsets.emplace_back(x + alignedX(columns_[c].align, widths[c], cell.width()), y);
      } else {
        // A missing or null cell still gets an offset, so that offsets stay lined up with the
        // columns.
        offsets.emplace_back(x, y);
      }
      x += widths[c] + columnGap_;
    }
    // cutAbove and paintArea find rows through these tops and heights, so each row adds one entry
    // to both lists.
    rowTops_.push_back(y);
    rowHeights_.push_back(height);
    cellOffsets_.push_back(std::move(offsets));
    y += height;
  }
  return {width, y};
}

qreal Table::cutAbove(qreal y) const {
  if (y >= size().height()) return size().height();
  qreal cut = 0;
  for (size_t r = 0; r < rows_.size(); ++r) {
    const qreal top = rowTops_[r];
    if (y < top) return y;
    if (y < top + rowHeights_[r]) {
      // Within the row: clean for every cell of it.
      const qreal inside =
          sideBySideCut(y, rows_[r], cellOffsets_[r], [](const ElementPtr& cell) { return cell.get(); });
      // The cell offsets are in table coordinates, so the result needs no row top added. A row
      // with a cell that cannot be split is cut at its top and moves on whole.
      return std::max(cut, inside);
    }
    cut = top + rowHeights_[r];
  }
  return y;
}

bool Table::blackAndWhite() const {
  return std::all_of(rows_.begin(), rows_.end(), [](const Elements& cells) { return allBlackAndWhite(cells); });
}

void Table::paintArea(QPainter& painter, const QRectF& area) const {
  for (size_t r = 0; r < rows_.size(); ++r) {
    // Rows run downwards, so the first one past the area ends the loop, while rows above it are
    // only skipped.
    if (rowTops_[r] >= area.bottom()) break;
    if (rowTops_[r] + rowHeights_[r] <= area.top()) continue;
    for (size_t c = 0; c < columns_.size() && c < rows_[r].size(); ++c) {
      if (rows_[r][c]) paintChild(painter, area, *rows_[r][c], cellOffsets_[r][c]);
    }
  }
}

// ---- Stack

qreal Stack::naturalWidth() const {
  qreal widest = 0;
  for (const StackChild& child : children_) {
    const Position p = child.position.value_or(Position{});
    widest = std::max(widest, child.element->naturalWidth() + p.left.value_or(0) + p.right.value_or(0));
  }
  return widest;
}

QSizeF Stack::layout(qreal width) {
  qreal height = 0;
  // Only children without a position set the height, and they come first because a bottom inset is
  // counted from the finished height. At height 100, a child 20 high with bottom 10 lands at y 70.
  for (const StackChild& child : children_) {
    if (!child.position) height = std::max(height, child.element->measure(width).height());
  }
  offsets_.clear();
  for (const StackChild& child : children_) {
    if (!child.position) {
      offsets_.emplace_back(0, 0);
      continue;
    }
    const Position& p = *child.position;
    const qreal room = width - p.left.value_or(0) - p.right.value_or(0);
    const qreal natural = std::min(child.element->naturalWidth(), room);
    // With both left and right set the child is stretched between them; otherwise it keeps its
    // natural width, at most the room.
    const QSizeF size = child.element->measure(p.left && p.right ? room : natural);
    // Left wins over right, as top does over bottom below. At width 200, a child 50 wide with only
    // right 10 set lands at x 140.
    const qreal x = p.left ? *p.left : p.right ? width - *p.right - size.width() : 0;
    const qreal y = p.top ? *p.top : p.bottom ? height - *p.bottom - size.height() : 0;
    offsets_.emplace_back(x, y);
  }
  return {width, height};
}

bool Stack::blackAndWhite() const {
  return std::all_of(children_.begin(), children_.end(),
                     [](const StackChild& child) { return child.element->blackAndWhite(); });
}

void Stack::paintArea(QPainter& painter, const QRectF& area) const {
  // Painted in list order, so later children cover earlier ones.
  for (size_t i = 0; i < children_.size(); ++i) paintChild(painter, area, *children_[i].element, offsets_[i]);
}

// ---- Band

QSizeF Band::layout(qreal width) {
  // The child is measured whole, and the band then takes its slice: 50 to 400 of a child 300 high
  // gives 250.
  child_->measure(width);
  const qreal from = std::clamp<qreal>(from_, 0, child_->size().height());
  const qreal to = std::clamp<qreal>(to_, from, child_->size().height());
  return {width, to - from};
}

void Band::paintArea(QPainter& painter, const QRectF& area) const {
  const qreal from = std::clamp<qreal>(from_, 0, child_->size().height());
  painter.save();
  // Children that straddle the band's edge paint themselves whole, so without the clip they would
  // show on both pages.
  painter.setClipRect(QRectF(QPointF(0, 0), size()), Qt::IntersectClip);
  painter.translate(0, -from);
  // The area moves into the child's coordinates and is limited to the slice: a band 200 high from
  // 300 asks only for 300 to 500.
  child_->paintArea(painter, area.translated(0, from).intersected(QRectF(0, from, size().width(), size().height())));
  painter.restore();
}

// Needs an element already measured. A text of eight lines of 30, with 100 on the first page and
// 120 on the rest, gives 0 to 90, 90 to 210 and 210 to 240.
std::vector<std::pair<qreal, qreal>> flowBands(const Element& measured, qreal first, qreal rest) {
  const qreal height = measured.size().height();
  std::vector<std::pair<qreal, qreal>> bands;
  qreal at = 0;
  // The empty check gives even an element of no height one band.
  while (bands.empty() || at < height) {
    // At least 1, so that the loop moves on even when a page has no room.
    const qreal room = std::max<qreal>(1, bands.empty() ? first : rest);
    if (at + room >= height) {
      bands.emplace_back(at, height);
      break;
    }
    qreal cut = measured.cutAbove(at + room);
    if (cut <= at + 0.5) cut = at + room;  // nothing clean fits: cut where the page ends
    bands.emplace_back(at, cut);
    at = cut;
  }
  return bands;
}

// ---- RunLog

RunLog::RunLog() : outer_(currentLog) {
  // Logs nest: the newest takes the lines until it is destroyed, and then the outer one resumes.
  // They must therefore end in the reverse order of their creation, on the same thread.
  currentLog = this;
  currentLines = &lines_;
}

RunLog::~RunLog() {
  currentLog = outer_;
  currentLines = outer_ ? &outer_->lines_ : nullptr;
}

bool RunLog::active() { return currentLines != nullptr; }

void RunLog::record(const QString& line) {
  if (currentLines) currentLines->append(line);
}

// ---- Shorthands

ElementPtr text(std::vector<TextRun> runs, TextOptions options) {
  return std::make_shared<Text>(std::move(runs), options);
}

ElementPtr text(const QString& plain, qreal size, bool bold, Qt::Alignment align) {
  return std::make_shared<Text>(std::vector<TextRun>{{plain, size, bold}}, TextOptions{.align = align});
}

ElementPtr spacer(qreal height, qreal width) { return std::make_shared<Spacer>(height, width); }
// A dash of 0 selects the solid branch of Rule::paintArea.
ElementPtr rule(qreal thickness, QColor color) { return std::make_shared<Rule>(thickness, 0, 0, color); }
ElementPtr dashedRule(qreal thickness, qreal dash, qreal gap, QColor color) {
  return std::make_shared<Rule>(thickness, dash, gap, color);
}
ElementPtr box(ElementPtr child, BoxStyle style) { return std::make_shared<Box>(std::move(child), style); }
ElementPtr image(QImage picture, qreal width, qreal height) {
  return std::make_shared<Image>(std::move(picture), width, height);
}
ElementPtr column(Elements children, qreal spacing, Qt::Alignment align) {
  return std::make_shared<Column>(std::move(children), spacing, align);
}
ElementPtr row(Elements children, qreal spacing, Qt::Alignment align) {
  return std::make_shared<Row>(std::move(children), spacing, align);
}
ElementPtr flexible(ElementPtr child, qreal flex) { return std::make_shared<Flexible>(std::move(child), flex); }
ElementPtr table(std::vector<TableColumn> columns, std::vector<Elements> rows, qreal columnGap, qreal rowGap) {
  return std::make_shared<Table>(std::move(columns), std::move(rows), columnGap, rowGap);
}
ElementPtr stack(std::vector<StackChild> children) { return std::make_shared<Stack>(std::move(children)); }
// Bands may share one child, but its stored layout is that of the last measure, so they need the
// same width.
ElementPtr band(ElementPtr child, qreal from, qreal to) { return std::make_shared<Band>(std::move(child), from, to); }

}  // namespace ivrelt::doc
