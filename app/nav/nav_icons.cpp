/*
 * Draws the navigation icons from one static table, in which a row holds either a path string or a
 * glyph. Painting picks the row by the numeric value of the enumerator, and the pixmap and icon
 * functions both end in that same painter. The list of icons is taken from the table too, so a row
 * added there shows up in it without further work.
 */
#include "app/nav/nav_icons.h"

#include <QPainter>

#include "core/ui/glyphs.h"

namespace ivrelt {

namespace {

// icon is read only when the icons are listed; painting goes by the position of the row.
struct Drawing {
  NavIcon icon;
  const char* ops;  // the glyphs' path language; none: the glyph
  // The default just fills the rows that have a path, where it is not read.
  Glyph glyph = Glyph::close;
};

// Built on the first call and kept for the life of the program. The rows must follow the order of
// the NavIcon enumerators with none left out, because paintNavIcon uses the enumerator as the
// index: a swapped pair would draw each other's picture.
const std::vector<Drawing>& drawings() {
  using I = NavIcon;
  static const std::vector<Drawing> table = {
      {I::dashboard, "R4 4 7 7 1.5 R13 4 7 7 1.5 R4 13 7 7 1.5 R13 13 7 7 1.5"},
      {I::analytics, "M3.5 20.5L20.5 20.5 W2.6 M7 17L7 11 M12 17L12 5.5 M17 17L17 13"},
      {I::notifications, nullptr, Glyph::bell},
      {I::sell, "M2.5 4L5.5 4L8 15.5L18 15.5L20.5 7.5L6.5 7.5 O9.5 19.5 1.5 O17 19.5 1.5"},
      {I::today, "R3.5 5 17 15.5 2 M3.5 10L20.5 10 M8 3L8 7 M16 3L16 7 D12 15 1.8"},
      {I::stock, "R3 12.5 8 8 1 R13 12.5 8 8 1 R8 3.5 8 8 1"},
      {I::shift, "O12 12 9 M12 7L12 12L15.5 14"},
      {I::sales, "M6 3L18 3L18 21L15 19L12 21L9 19L6 21 Z M9 8L15 8 M9 12L15 12 M9 16L13 16"},
      {I::quotations, "R5 4 14 17 2 R9 2.5 6 3.5 1 M8.5 11L15.5 11 M8.5 15L13 15"},
      {I::dues, "M6 3L18 3 M6 21L18 21 M7 3L7 6L12 12L17 6L17 3 M7 21L7 18L12 12L17 18L17 21"},
      {I::overview, "O12 12 9 M12 3L12 12L19.5 17"},
      {I::registers, "R3.5 12 17 8.5 1.5 M3.5 16L20.5 16 M6.5 12L6.5 4L17.5 4L17.5 12 M9.5 7.5L14.5 7.5"},
      {I::online, "O12 12 9 E12 12 4 9 M3 12L21 12"},
      {I::barcodes, "W2.6 M4.5 5L4.5 19 M13 5L13 19 M19.5 5L19.5 19 W1.3 M8 5L8 19 M10.2 5L10.2 19 M16.2 5L16.2 19"},
      {I::serials, "M10 4L8 20 M16 4L14 20 M4.5 9L19.5 9 M4.5 15L19.5 15"},
      {I::purchases, "M12 3L12 13.5 M8 9.5L12 13.5L16 9.5 M4 13L4 20L20 20L20 13"},
      {I::suppliers, "M3 20.5L3 10L9 13.5L9 10L15 13.5L15 5L20.5 5L20.5 20.5 Z M7 17L8.5 17 M12.5 17L14 17"},
      {I::partners, "O8.5 12 5.5 O15.5 12 5.5"},
      {I::expenses, "R2.5 6 19 12 2 O12 12 2.5 D6.5 12 1 D17.5 12 1"},
      {I::reports, "M6 3L14 3L19 8L19 21L6 21 Z M14 3L14 8L19 8 M8.5 17.5L11 14.5L13 16.5L16 12.5"},
      {I::shopSettings,
       "M4 6L10 6 M15 6L20 6 O12.5 6 2 M4 12L6 12 M11 12L20 12 O8.5 12 2 M4 18L13 18 M18 18L20 18 O15.5 18 2"},
      {I::products, "M12 3L20 3L21 4L21 12L12 21L3 12 Z D16.5 7.5 1.6"},
      {I::categories, "O7.5 7.5 4 M16.5 3.5L21 11L12 11 Z R3.5 13 8 8 1 R13 13 8 8 4"},
      {I::inventory, "R3 4 18 5 1 M5 9L5 20L19 20L19 9 M10 13L14 13"},
      {I::orders, "M5 8L19 8L18 21L6 21 Z M9 8L9 6 a12 6 3 180 -180 L15 8"},
      {I::inbox, "M5 4L19 4Q21 4 21 6L21 14Q21 16 19 16L10 16L6 20L6 16L5 16Q3 16 3 14L3 6Q3 4 5 4 Z"},
      {I::shipments, "M2.5 6L14 6L14 16.5L2.5 16.5 Z M14 10L18 10L21.5 13.5L21.5 16.5L14 16.5 O6.5 18 2 O17.5 18 2"},
      {I::transactions, "M4 8L19 8 M15 4L19 8L15 12 M20 16L5 16 M9 12L5 16L9 20"},
      {I::customers, "O12 8 4 M4 21C4 16 8 14 12 14C16 14 20 16 20 21"},
      {I::discounts, "M5 19L19 5 O7.5 7.5 2.5 O16.5 16.5 2.5"},
      {I::accounts,
       "M12 6C10 4.5 7 4 3 4.5L3 19C7 18.5 10 19 12 20.5C14 19 17 18.5 21 19L21 4.5C17 4 14 4.5 12 6 Z M12 6L12 20.5"},
      {I::store, "M3 11L12 3.5L21 11 M5.5 9L5.5 20.5L18.5 20.5L18.5 9 M10 20.5L10 14.5L14 14.5L14 20.5"},
      {I::invoice, "M6 3L14 3L19 8L19 21L6 21 Z M14 3L14 8L19 8 M9 12.5L16 12.5 M9 16.5L16 16.5"},
      {I::ai,
       "M10 4C10.5 9 12.5 11 17 11.5C12.5 12 10.5 14 10 19C9.5 14 7.5 12 3 11.5C7.5 11 9.5 9 10 4 Z "
       "M18 3L18 8 M15.5 5.5L20.5 5.5 M18 16L18 20 M16 18L20 18"},
      {I::payments, "R2.5 5 19 14 2 M2.5 10L21.5 10 M6 15L10 15"},
      {I::shipping, "M12 3L20 7.5L20 16.5L12 21L4 16.5L4 7.5 Z M4 7.5L12 12L20 7.5 M12 12L12 21"},
      {I::team,
       "O9 8 3.5 M3 20C3 16 5.5 14 9 14C12.5 14 15 16 15 20 M15 4.8C17 4.8 18.5 6.3 18.5 8.2C18.5 10.1 17 11.5 15 11.5 "
       "M17 14.2C19.5 14.8 21 16.8 21 20"},
      {I::security,
       "M12 3L19.5 6L19.5 11.5C19.5 16 16.5 19.5 12 21C7.5 19.5 4.5 16 4.5 11.5L4.5 6 Z M8.8 12L11 14.2L15.5 9.8"},
  };
  return table;
}

}  // namespace

// Lists the icons in table order, so dashboard comes first and sell fourth. The list is made once,
// and the reference stays valid until the program ends.
const std::vector<NavIcon>& allNavIcons() {
  static const std::vector<NavIcon> icons = [] {
    std::vector<NavIcon> all;
    for (const Drawing& d : drawings()) all.push_back(d.icon);
    return all;
  }();
  return icons;
}

void paintNavIcon(QPainter& painter, NavIcon icon, const QRectF& box, const QColor& color) {
  const auto& table = drawings();
  // The index is not checked, so each enumerator needs its row. For example, notifications takes
  // the third row, index 2, which has no path and so draws the bell.
  const Drawing& d = table[static_cast<std::size_t>(icon)];
  if (d.ops) {
    paintGlyphPath(painter, d.ops, box, color);
  } else {
    paintGlyph(painter, d.glyph, box, color);
  }
}

// The size and pixel ratio go to paintedPixmap, which hands back the box to draw in; the path is
// drawn anew for each pixmap, not scaled from a stored picture.
QPixmap navIconPixmap(NavIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
  return paintedPixmap(size, devicePixelRatio,
                       [&](QPainter& painter, const QRectF& box) { paintNavIcon(painter, icon, box, color); });
}

// The colour is painted into the pixmap, so another colour needs a new icon. Qt shrinks an icon
// made from a single pixmap when asked for less but does not enlarge it, so size should be the
// largest one shown.
QIcon navIcon(NavIcon icon, const QColor& color, int size) { return QIcon(navIconPixmap(icon, size, color)); }

}  // namespace ivrelt
