#include "features/categories/ui/category_icons.h"

#include <QPainter>

#include "core/ui/glyphs.h"

namespace ivrelt::category_icons {

QIcon lineIcon(const char* ops, const QColor& color, int size) {
  QIcon icon(paintedPixmap(size, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, ops, box, color); }));
  // Qt's own greying of a disabled icon barely shows on the dark theme.
  QColor faded = color;
  faded.setAlphaF(0.3);
  icon.addPixmap(paintedPixmap(size, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, ops, box, faded); }),
                 QIcon::Disabled);
  return icon;
}

}  // namespace ivrelt::category_icons
