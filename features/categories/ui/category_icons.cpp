#include "features/categories/ui/category_icons.h"

#include <QPainter>

#include "core/ui/glyphs.h"

namespace ivrelt::category_icons {

QIcon lineIcon(const char* ops, const QColor& color, int size) {
  return QIcon(paintedPixmap(size, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, ops, box, color); }));
}

}  // namespace ivrelt::category_icons
