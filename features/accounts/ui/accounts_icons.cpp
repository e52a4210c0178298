/*
 * Paints the accounts screen's icons from short drawing strings. accountsIcon() looks up the
 * string for an icon, has it painted in the given colour into two pixmaps and collects them in one
 * QIcon. No state is kept here, so each call paints anew.
 */
#include "features/accounts/ui/accounts_icons.h"

#include <QPainter>

#include "core/ui/glyphs.h"

namespace ivrelt {

namespace {

const char* pathOf(AccountsIcon icon) {
  switch (icon) {
    case AccountsIcon::book:
      return "M4 5 Q4 3 6 3 L20 3 L20 19 L6 19 Q4 19 4 21 Z M4 21 Q4 23 6 23 L20 23 M8 7 L16 7";
    case AccountsIcon::hourglass:
      return "M6 3 L18 3 M6 21 L18 21 M7 3 Q7 9 12 12 Q17 15 17 21 M17 3 Q17 9 12 12 Q7 15 7 21";
    case AccountsIcon::warning:
      return "M12 3 L22 20 L2 20 Z M12 9 L12 14 D12 17 1";
    case AccountsIcon::van:
      return "M2 6 L14 6 L14 17 L2 17 Z M14 10 L19 10 L22 14 L22 17 L14 17 O6 18 2 O18 18 2";
    case AccountsIcon::swap:
      return "M4 8 L20 8 M16 4 L20 8 L16 12 M20 16 L4 16 M8 12 L4 16 L8 20";
    case AccountsIcon::pdf:
      return "M6 2 L14 2 L20 8 L20 22 L6 22 Z M14 2 L14 8 L20 8 M9 13 L17 13 M9 17 L15 17";
    case AccountsIcon::print:
      return "M7 9 L7 3 L17 3 L17 9 R3 9 18 8 2 M7 14 L17 14 L17 21 L7 21 Z";
    case AccountsIcon::save:
      return "M12 3 L12 15 M7 10 L12 15 L17 10 M4 17 L4 21 L20 21 L20 17";
    case AccountsIcon::undo:
      return "M9 14 L4 9 L9 4 M4 9 L15 9 Q20 9 20 14 Q20 19 15 19 L11 19";
    case AccountsIcon::payments:
      return "R2 6 20 12 2 O12 12 3 M6 9 L6 9 M18 15 L18 15";
    case AccountsIcon::checkCircle:
      return "O12 12 9 M8 12 L11 15 L16 9";
    case AccountsIcon::lock:
      return "R5 11 14 10 2 M8 11 L8 7 Q8 3 12 3 Q16 3 16 7 L16 11";
  }
  // With no default case a compiler can warn about an enumerator that has no path; this line
  // serves only values outside the enum.
  return "";
}

}  // namespace

QIcon accountsIcon(AccountsIcon icon, const QColor& color, int size) {
  const char* ops = pathOf(icon);
  QIcon out;
  // One pixmap for plain screens and one for double density, from which QIcon picks what suits the
  // screen.
  for (qreal ratio : {1.0, 2.0}) {
    out.addPixmap(paintedPixmap(
        size, ratio, [&](QPainter& painter, const QRectF& box) { paintGlyphPath(painter, ops, box, color); }));
  }
  return out;
}

}  // namespace ivrelt
