#pragma once
// The few line icons the shared elements draw themselves, in any colour and size.
#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace ivrelt {

enum class Glyph {
  wifiOff,
  errorOutline,
  errorFilled,
  checkCircleFilled,
  close,
  chevronLeft,
  chevronRight,
  trendingUp,
  trendingDown,
};

// Draws the glyph into the square of `box` (the glyph's 24-unit grid scaled to it).
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);
QPixmap glyphPixmap(Glyph glyph, int size, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon glyphIcon(Glyph glyph, const QColor& color, int size = 24);
// The icon's shape in one colour, for icons that a screen passes in.
QPixmap tintedPixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);

}  // namespace ivrelt
