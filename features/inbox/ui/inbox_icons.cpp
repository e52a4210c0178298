/*
 * Turns short path strings into icons by painting each one twice, for normal and for doubled pixel
 * density, in the colour the caller passes.
 */
#include "features/inbox/ui/inbox_icons.h"

#include <QPainter>
#include <QPixmap>

#include "core/ui/glyphs.h"

namespace ivrelt {

namespace {

QIcon pathIcon(const char* ops, const QColor& color, int size) {
  QIcon icon;
  // One pixmap per device pixel ratio, from which QIcon picks the one that suits the screen. The
  // colour is painted in, so another colour needs a new icon.
  for (const qreal ratio : {1.0, 2.0}) {
    icon.addPixmap(paintedPixmap(
        size, ratio, [&](QPainter& painter, const QRectF& box) { paintGlyphPath(painter, ops, box, color); }));
  }
  return icon;
}

}  // namespace

QIcon conversationIcon(const QColor& color, int size) {
  return pathIcon(
      "M 4 5 L 20 5 Q 21 5 21 6 L 21 15 Q 21 16 20 16 L 9 16 L 5 20 L 5 16 L 4 16 Q 3 16 3 15 L 3 6 Q 3 5 4 5 Z", color,
      size);
}

QIcon boltIcon(const QColor& color, int size) {
  return pathIcon("M 13 3 L 5 14 L 12 14 L 11 21 L 19 10 L 12 10 Z", color, size);
}

QIcon binIcon(const QColor& color, int size) {
  return pathIcon("M 4 7 L 20 7 M 9 7 L 9 4 L 15 4 L 15 7 M 6 7 L 7 20 L 17 20 L 18 7 M 10 11 L 10 16 M 14 11 L 14 16",
                  color, size);
}

}  // namespace ivrelt
