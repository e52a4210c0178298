#pragma once
// The rail's icons, drawn in code on the glyphs' 24-unit grid.
#include <QColor>
#include <QIcon>
#include <QPixmap>

#include "app/nav/nav_table.h"

class QPainter;
class QRectF;

namespace ivrelt {

// Every NavIcon, in declaration order.
const std::vector<NavIcon>& allNavIcons();

void paintNavIcon(QPainter& painter, NavIcon icon, const QRectF& box, const QColor& color);
QPixmap navIconPixmap(NavIcon icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon navIcon(NavIcon icon, const QColor& color, int size = 20);

}  // namespace ivrelt
