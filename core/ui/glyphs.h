#pragma once
// The few line icons the shared elements draw themselves, in any colour and size.
#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <functional>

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
  // The header's and its menu's.
  menu,
  menuOpen,
  bell,
  gear,
  moreVertical,
  fullscreen,
  sun,
  moon,
  storefront,
  openInNew,
  signOut,
  lock,
  cloudOff,
  // The dashboards'.
  refresh,
  eyeOff,
  eye,
  // The lists'.
  search,
  calendar,
  // The rows' marks.
  shield,
  repeat,
  // The filter chips'.
  category,
  sort,
  // The ledgers': a remark to add or edit, a file to save, a sheet, a printer.
  noteAdd,
  noteEdit,
  document,
  sheet,
  printer,
  // A row's adjust button: two sliders.
  tune,
  // The contact card's and the message history's.
  copy,
  download,
  mail,
  sms,
  chat,
  callReceived,
  people,
  personSearch,
  // The signed-in devices'.
  phone,
  computer,
};

// Draws a line icon written in a small path language on the 24-unit grid, into the square of
// `box`, stroked 2 units wide with round ends. Commands (numbers separated by blanks or commas,
// a command repeats while numbers follow): M x y (move), L x y (line), Q x1 y1 x y, C x1 y1 x2 y2
// x y (curves), Z (close), R x y w h r (rounded rectangle), O cx cy r (circle), E cx cy rx ry
// (ellipse), A cx cy r start span (arc in degrees, counter-clockwise from three o'clock; a
// joins it to the current point), D cx cy r (filled dot), W w (pen width from here on).
void paintGlyphPath(QPainter& painter, const char* ops, const QRectF& box, const QColor& color);
// Paints into a transparent square pixmap of `size` logical pixels.
QPixmap paintedPixmap(int size, qreal devicePixelRatio, const std::function<void(QPainter&, const QRectF&)>& paint);

// Draws the glyph into the square of `box` (the glyph's 24-unit grid scaled to it).
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);
QPixmap glyphPixmap(Glyph glyph, int size, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon glyphIcon(Glyph glyph, const QColor& color, int size = 24);
// The icon's shape in one colour, for icons that a screen passes in.
QPixmap tintedPixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);

}  // namespace ivrelt
