#include "core/ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ivrelt {

namespace {

void strokeX(QPainter& p, QPointF c, double r) {
  p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
  p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
}

void exclamation(QPainter& p, const QColor& color) {
  QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
  p.drawPoint(QPointF(12, 16.5));
}

}  // namespace

void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(box.width(), box.height());
  p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  p.scale(side / 24.0, side / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::wifiOff: {
      for (int i = 0; i < 3; ++i) {
        const double r = 4 + 4.0 * i;
        p.drawArc(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
      }
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 19), 1.2, 1.2);
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      break;
    }
    case Glyph::errorOutline:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      exclamation(p, color);
      break;
    case Glyph::errorFilled:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 12), 10, 10);
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      exclamation(p, color);
      break;
    case Glyph::checkCircleFilled: {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 12), 10, 10);
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      QPen check(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(check);
      p.setBrush(Qt::NoBrush);
      QPainterPath path(QPointF(7.5, 12.5));
      path.lineTo(10.5, 15.5);
      path.lineTo(16.5, 9);
      p.drawPath(path);
      break;
    }
    case Glyph::close:
      strokeX(p, QPointF(12, 12), 6);
      break;
    case Glyph::chevronLeft:
      p.drawPolyline(QPolygonF({QPointF(15, 6), QPointF(9, 12), QPointF(15, 18)}));
      break;
    case Glyph::chevronRight:
      p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
      break;
    case Glyph::trendingUp:
      p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(13, 15), QPointF(21, 7)}));
      p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(21, 7), QPointF(21, 13)}));
      break;
    case Glyph::trendingDown:
      p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(9, 13), QPointF(13, 9), QPointF(21, 17)}));
      p.drawPolyline(QPolygonF({QPointF(15, 17), QPointF(21, 17), QPointF(21, 11)}));
      break;
  }
  p.restore();
}

QPixmap glyphPixmap(Glyph glyph, int size, const QColor& color, qreal devicePixelRatio) {
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintGlyph(painter, glyph, QRectF(0, 0, size, size), color);
  return pixmap;
}

QIcon glyphIcon(Glyph glyph, const QColor& color, int size) { return QIcon(glyphPixmap(glyph, size, color)); }

QPixmap tintedPixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio) {
  QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
  if (pixmap.isNull()) return pixmap;
  QPainter painter(&pixmap);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixmap.rect(), color);
  return pixmap;
}

}  // namespace ivrelt
