/*
 * Turns a conversation into a one-cell table row and paints that row by hand. threadTableRow packs
 * the fields into the cell, and paint reads them back by meaning, so the two must change together.
 * Painting goes from the background to the avatar, then to the trailing time and count, whose
 * width decides how much room the name and preview get, and last to the labels. Text goes through
 * line(), which shapes and shortens it once and keeps the result for later repaints.
 */
#include "features/inbox/ui/thread_tile_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/ui/image_loader.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

constexpr int kTileInset = 12;
constexpr int kTileGap = 10;
// Enough for several screens of rows; past it the shaped lines start again.
constexpr qsizetype kTileLines = 4096;

// Takes the size and family from the theme's text style. If reading the theme throws a
// logic_error, the fallback font stays, so a row can still be painted without a theme. A weight of
// 0 keeps the weight the font already has.
QFont tileFont(TextStyle TextTheme::*style, const QFont& fallback, int weight = 0) {
  QFont font = fallback;
  try {
    font = (currentTheme().text.*style).font();
  } catch (const std::logic_error&) {
  }
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

}  // namespace

// The count is set only for unread threads, and paint draws the pill only when endSub holds a
// value, so a read thread gets no pill at all. The row keeps the thread's id, which paint compares
// with the open id to highlight it.
TableRow threadTableRow(const ThreadTileView& tile) {
  TableCell cell;
  cell.text = tile.name;
  cell.strong = tile.unread;
  cell.sub = tile.preview;
  cell.picture = tile.pictureUrl;
  cell.end = tile.time;
  if (tile.unread) cell.endSub = QString::number(tile.unreadCount);
  for (const TileLabel& label : tile.labels) {
    cell.badges.push_back({label.text, label.kind == TileLabel::Kind::waiting ? Tone::warn : Tone::neutral});
  }
  return TableRow{tile.id, {std::move(cell)}};
}

ThreadTileDelegate::ThreadTileDelegate(ImageLoader* pictures, QObject* parent)
    : QStyledItemDelegate(parent), pictures_(pictures) {}

QSize ThreadTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // Every row has the same height whatever it holds, so no text has to be measured to lay out the
  // list.
  return {0, kThreadRowHeight};
}

// The returned reference points into the cache, and a later call may insert or clear entries. Use
// each line before asking for the next one, as paint does.
const QStaticText& ThreadTileDelegate::line(const QString& text, const QFont& font, int width, int face) const {
  // The key holds the face number, not the font, so a face number must stand for one font only.
  // The name uses 3 when strong and 4 otherwise because the weights give different widths. For
  // example, "Hello" in face 1 at width 185 is kept as "1:185:Hello".
  const QString key = QString::number(face) + QLatin1Char(':') + QString::number(width) + QLatin1Char(':') + text;
  const auto kept = lines_.constFind(key);
  if (kept != lines_.cend()) return *kept;
  // The whole cache is dropped at the limit instead of single entries; visible lines are shaped
  // again as they are painted.
  if (lines_.size() >= kTileLines) lines_.clear();
  QString single = text;
  // A line break in a message would make the text taller than the one line the layout leaves for
  // it.
  single.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QStaticText shaped;
  shaped.setTextFormat(Qt::PlainText);
  shaped.setText(single);
  shaped.prepare(QTransform(), font);
  if (shaped.size().width() > width) {
    // Only text that is too wide is shortened, and it must be prepared again because the text has
    // changed. A very narrow row can give a negative width, which is clamped to 0.
    shaped.setText(QFontMetrics(font).elidedText(single, Qt::ElideRight, std::max(0, width)));
    shaped.prepare(QTransform(), font);
  }
  return *lines_.insert(key, shaped);
}

void ThreadTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painted_.insert(index.row());
  // The cast is unchecked, so the view must use a TableModel directly; a proxy model in between
  // would break it.
  const auto* model = static_cast<const TableModel*>(index.model());
  const TableRow& row = model->rowAt(index.row());
  // Returns before save(), so the painter's save and restore stay paired.
  if (row.cells.empty()) return;
  const TableCell& cell = row.cells.front();
  const AppColors& colors = themeColorsOrLight();
  const QRect box = option.rect;
  painter->save();
  // The open thread wins over hover, so its highlight stays while the mouse is on it.
  if (row.id == openId_) {
    painter->fillRect(box, colors.brandSoft);
  } else if (option.state & QStyle::State_MouseOver) {
    painter->fillRect(box, colors.surfaceAlt);
  }
  painter->setPen(colors.divider);
  painter->drawLine(box.bottomLeft(), box.bottomRight());
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
      view != nullptr && view->hasFocus() && view->currentIndex().row() == index.row()) {
    painter->setPen(QPen(colors.brand, 2));
    painter->setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so moving it in by 1 keeps the whole stroke
    // inside the row.
    painter->drawRect(QRectF(box).adjusted(1, 1, -1, -1));
  }

  const QFont nameFont = tileFont(&TextTheme::bodyMedium, option.font, cell.strong ? 600 : 400);
  const QFont smallFont = tileFont(&TextTheme::bodySmall, option.font);
  const QFont labelFont = tileFont(&TextTheme::labelSmall, option.font);
  const QFont letterFont = tileFont(&TextTheme::titleMedium, option.font, 600);
  const int nameHeight = QFontMetrics(nameFont).height();
  const int smallHeight = QFontMetrics(smallFont).height();
  const int labelHeight = QFontMetrics(labelFont).height();

  // The avatar: the letter on the soft brand circle, the picture over it once it is there.
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF circle(box.left() + kTileInset, box.center().y() - kThreadAvatar / 2.0, kThreadAvatar, kThreadAvatar);
  painter->setPen(Qt::NoPen);
  painter->setBrush(colors.brandTint);
  painter->drawEllipse(circle);
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  // A null image, whether there is no picture, no loader or nothing loaded yet, leads to the
  // letter below. The device's pixel ratio goes into the decode width so the picture suits the
  // screen's density.
  const QImage picture = cell.picture && pictures_ != nullptr
                             ? pictures_->image(*cell.picture, decodeWidth(kThreadAvatar, ratio))
                             : QImage();
  if (picture.isNull()) {
    painter->setFont(letterFont);
    painter->setPen(colors.brandInk);
    painter->drawText(circle, Qt::AlignCenter, avatarLetter(cell.text));
  } else {
    paintCoverPicture(*painter, picture, circle, kThreadAvatar / 2.0);
  }

  const int left = static_cast<int>(circle.right()) + kTileGap;
  const int right = box.right() - kTileInset;
  const bool labels = !cell.badges.empty();
  // The text block is centred as a whole, so rows with labels start higher. With heights of 20, 16
  // and 14 it is 20 + 2 + 16 + 3 + 14 = 55, or 38 without labels.
  const int block = nameHeight + 2 + smallHeight + (labels ? 3 + labelHeight : 0);
  const int top = box.center().y() - block / 2;

  // The trailing column: the time, and under it the unread count in a brand pill.
  const QStaticText& time = line(cell.end.value_or(QString()), smallFont, right - left, 1);
  const int timeWidth = static_cast<int>(std::ceil(time.size().width()));
  painter->setFont(smallFont);
  painter->setPen(colors.inkMuted);
  // QRect's right() is the last pixel inside, hence the + 1. In a row 300 wide starting at 0,
  // right is 299 - 12 = 287, so a time 30 wide runs from 258 to 288.
  painter->drawStaticText(QPointF(right + 1 - timeWidth, top + (nameHeight - smallHeight) / 2), time);
  int trailing = timeWidth;
  if (cell.endSub) {
    const QStaticText& count = line(*cell.endSub, labelFont, right - left, 2);
    // The minimum keeps the pill wider than its height of labelHeight + 4. With a label height of
    // 14, a count 7 wide gives max(20, 19) = 20, while one 21 wide gives 33.
    const int width = std::max(labelHeight + 6, static_cast<int>(std::ceil(count.size().width())) + 12);
    const QRectF pill(right + 1 - width, top + nameHeight + 2, width, labelHeight + 4);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.brand);
    painter->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter->setFont(labelFont);
    painter->setPen(colors.onBrand);
    painter->drawStaticText(
        QPointF(std::round(pill.center().x() - count.size().width() / 2), std::round(pill.top() + 2)), count);
    trailing = std::max(trailing, width);
  }
  // Both text lines give way to the wider of the time and the pill. With left at 62, right at 287
  // and a trailing width of 30, 287 - 62 - 30 - 10 leaves 185.
  const int textWidth = std::max(0, right - left - trailing - kTileGap);

  const QStaticText& name = line(cell.text, nameFont, textWidth, cell.strong ? 3 : 4);
  painter->setFont(nameFont);
  painter->setPen(colors.ink);
  painter->drawStaticText(QPointF(left, top), name);
  const QStaticText& preview = line(cell.sub.value_or(QString()), smallFont, textWidth, 1);
  painter->setFont(smallFont);
  painter->setPen(colors.inkSoft);
  painter->drawStaticText(QPointF(left, top + nameHeight + 2), preview);

  if (labels) {
    painter->setFont(labelFont);
    int x = left;
    const int y = top + nameHeight + 2 + smallHeight + 3;
    for (const CellBadge& label : cell.badges) {
      // Labels sit below the name and preview and may use the full width up to the inset. Each one
      // gets what the earlier ones left, so the last that fits is shortened and the rest are
      // dropped.
      const int room = right + 1 - x;
      if (room <= 0) break;
      const QStaticText& text = line(label.text, labelFont, room, 5);
      painter->setPen(label.tone == Tone::warn ? colors.warn : colors.inkMuted);
      painter->drawStaticText(QPointF(x, y), text);
      x += static_cast<int>(std::ceil(text.size().width())) + 8;
    }
  }
  painter->restore();
}

}  // namespace ivrelt

#include "moc_thread_tile_delegate.cpp"
