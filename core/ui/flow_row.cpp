/*
 * Places widgets left to right and starts a new line when the next one no longer fits the width.
 * One routine, arrange, does both the measuring and the placing, so the height promised for a
 * width and the geometry later applied follow the same line breaks. Empty items take neither room
 * nor a gap.
 */
#include "core/ui/flow_row.h"

#include <QWidget>

#include <algorithm>

namespace ivrelt {

FlowRow::FlowRow(int spacing, QWidget* parent) : QLayout(parent) {
  setSpacing(spacing);
  setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { items_.append(item); }

// Hands the item over without deleting it. The null for an index out of range is what ends the
// destructor's loop.
QLayoutItem* FlowRow::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int FlowRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRow::minimumSize() const {
  // As narrow as its widest item: everything else goes on to the next lines.
  QSize size;
  for (const QLayoutItem* item : items_) {
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const {
  // On one line.
  int width = 0;
  int height = 0;
  int shown = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
    ++shown;
  }
  const QMargins m = contentsMargins();
  // Gaps stand only between shown items: three items 50 wide with spacing 10 ask for 150 + 20 =
  // 170 plus margins. The max keeps an empty row from a negative gap.
  return {width + std::max(0, shown - 1) * spacing() + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = spacing();
  int top = area.y();
  int used = 0;
  QList<QLayoutItem*> line;
  int lineWidth = 0;
  int lineHeight = 0;
  const auto place = [&] {
    int x = area.x();
    for (QLayoutItem* item : line) {
      // Only the width is cut to the area; the height stays the hint's.
      const QSize size = item->sizeHint().boundedTo(QSize(area.width(), item->sizeHint().height()));
      // Bottoms aligned, unless the item asks for its top at the line's top (cards and panels).
      const int y = (item->alignment() & Qt::AlignTop) ? top : top + lineHeight - size.height();
      if (apply) item->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + gap;
    }
    used = top + lineHeight - area.y();
    top += lineHeight + gap;
    line.clear();
    lineWidth = 0;
    lineHeight = 0;
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // With width 100, gap 10 and items 40 wide, the third would need 90 + 10 + 40 = 140, so it
    // wraps. An item wider than the area still gets a line, because an empty line is never closed.
    if (!line.isEmpty() && lineWidth + gap + size.width() > area.width()) place();
    lineWidth += (line.isEmpty() ? 0 : gap) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.append(item);
  }
  if (!line.isEmpty()) place();
  const QMargins m = contentsMargins();
  return used + m.top() + m.bottom();
}

}  // namespace ivrelt
