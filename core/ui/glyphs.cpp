/*
 * Draws the icons with QPainter calls on a grid of 24 by 24 units that is scaled to the target
 * square. paintGlyph first asks headerOps for a path string; when there is one, paintGlyphPath
 * reads it and draws it, otherwise a switch draws the shape directly. Both ways start with
 * beginGrid, which saves the painter, and must end with a restore. paintedPixmap supplies a
 * transparent pixmap and a painter to a callback, and glyphPixmap and glyphIcon are built on it.
 * tintedPixmap stands apart: it recolours an existing icon.
 */
#include "core/ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace ivrelt {

namespace {

void strokeX(QPainter& p, QPointF c, double r) {
  p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
  p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
}

// Leaves its own pen set on the painter, so the caller's later strokes would use it too. The point
// under the bar becomes a dot 2.2 units across because the pen's cap is round.
void exclamation(QPainter& p, const QColor& color) {
  QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
  p.drawPoint(QPointF(12, 16.5));
}

// How many numbers a command takes before it is carried out. The parser stops at a number that
// follows Z (0) or an unknown letter (-1). The largest value, 6, is also the size of the parser's
// number array, so a command with more numbers needs a larger array.
int arity(char command) {
  switch (command) {
    case 'M':
    case 'L':
      return 2;
    case 'Q':
      return 4;
    case 'C':
      return 6;
    case 'Z':
      return 0;
    case 'R':
    case 'A':
    case 'a':
      return 5;
    case 'O':
    case 'D':
      return 3;
    case 'E':
      return 4;
    case 'W':
      return 1;
  }
  return -1;
}

// The header's icons in the path language.
const char* headerOps(Glyph glyph) {
  switch (glyph) {
    case Glyph::menu:
      return "M4 7L20 7 M4 12L20 12 M4 17L20 17";
    case Glyph::menuOpen:
      return "M3 7L14 7 M3 12L11 12 M3 17L14 17 M21 8L17 12L21 16";
    case Glyph::bell:
      return "M4.5 17L19.5 17 M6.5 17L6.5 11C6.5 7.5 9 5 12 5C15 5 17.5 7.5 17.5 11L17.5 17 M10 20.5L14 20.5 "
             "M12 3L12 5";
    case Glyph::gear:
      return "O12 12 2.5 O12 12 6.5 W3 M12 3L12 5 M12 19L12 21 M3 12L5 12 M19 12L21 12 "
             "M5.6 5.6L7 7 M17 17L18.4 18.4 M5.6 18.4L7 17 M17 7L18.4 5.6";
    case Glyph::moreVertical:
      return "D12 5 2 D12 12 2 D12 19 2";
    case Glyph::fullscreen:
      return "M4 9L4 4L9 4 M15 4L20 4L20 9 M20 15L20 20L15 20 M9 20L4 20L4 15";
    case Glyph::sun:
      return "O12 12 4 M12 2.5L12 4.5 M12 19.5L12 21.5 M2.5 12L4.5 12 M19.5 12L21.5 12 "
             "M5.3 5.3L6.7 6.7 M17.3 17.3L18.7 18.7 M5.3 18.7L6.7 17.3 M17.3 6.7L18.7 5.3";
    case Glyph::moon:
      // Two arcs that meet end to end. The first runs from 92.2 to 352.8 degrees and ends near
      // (19.93, 13.56), where the second, about (17.5, 7), begins at -69.66. That one turns
      // clockwise and ends near (11.17, 4.01), the start of the first, so changing one arc means
      // working out the other again.
      return "A11.5 12.5 8.5 92.2 260.6 a17.5 7 7 -69.66 -135.66 Z";
    case Glyph::storefront:
      return "M3.5 9L5 4L19 4L20.5 9 Z M3.5 9C3.5 11 7.5 11 7.5 9C7.5 11 12 11 12 9C12 11 16.5 11 16.5 9"
             "C16.5 11 20.5 11 20.5 9 M5 11L5 20L19 20L19 11 M10 20L10 15L14 15L14 20";
    case Glyph::openInNew:
      return "M19 13L19 19L5 19L5 5L11 5 M14 4L20 4L20 10 M20 4L11 13";
    case Glyph::signOut:
      return "M10 4L5 4L5 20L10 20 M14.5 7.5L19 12L14.5 16.5 M9 12L19 12";
    case Glyph::lock:
      return "R5 10.5 14 10 2 M8 10.5L8 7.5C8 5 9.8 3.5 12 3.5C14.2 3.5 16 5 16 7.5L16 10.5 D12 15.5 1.5";
    case Glyph::cloudOff:
      return "M7 18.5C4.8 18.5 3 16.8 3 14.6C3 12.5 4.6 10.9 6.7 10.7C7.3 7.8 9.5 5.8 12.4 5.8C15.5 5.8 17.8 8 18.1 "
             "11C19.9 11.3 21 12.8 21 14.6C21 16.8 19.4 18.5 17.2 18.5 Z M3.5 3.5L20.5 20.5";
    case Glyph::refresh:
      // The arc runs from 30 to 330 degrees, leaving a gap of 60 degrees on the right for the
      // arrow head.
      return "A12 12 7.5 30 300 M19.5 4.5L19.5 9L15 9";
    case Glyph::search:
      return "O10.5 10.5 6 M15 15L20 20";
    case Glyph::calendar:
      return "R4 5.5 16 15 2 M4 10L20 10 M8 3.5L8 7 M16 3.5L16 7";
    case Glyph::shield:
      return "M12 3L19 6L19 11C19 15.5 16 19 12 21C8 19 5 15.5 5 11L5 6 Z";
    case Glyph::category:
      return "R4 4 7 7 1.5 R13 4 7 7 1.5 R4 13 7 7 1.5 R13 13 7 7 1.5";
    case Glyph::sort:
      return "M7 4L7 20 M3 16L7 20L11 16 M17 20L17 4 M13 8L17 4L21 8";
    case Glyph::noteAdd:
      return "M4 5L20 5L20 16L9 16L5 20L5 16L4 16 Z M12 7.5L12 13.5 M9 10.5L15 10.5";
    case Glyph::noteEdit:
      return "M4 20L8 19L19 8L16 5L5 16 Z M14 7L17 10";
    case Glyph::document:
      return "M6 3L14 3L19 8L19 21L6 21 Z M14 3L14 8L19 8 M9 13L16 13 M9 17L14 17";
    case Glyph::sheet:
      return "R4 4 16 16 2 M4 10L20 10 M4 15L20 15 M10 10L10 20";
    case Glyph::tune:
      return "M4 7L20 7 M4 17L20 17 O9 7 2.5 O15 17 2.5";
    case Glyph::printer:
      return "M7 9L7 4L17 4L17 9 R3 9 18 8 2 M7 14L17 14L17 20L7 20 Z";
    case Glyph::copy:
      return "R8 8 12 12 2 M16 8L16 6C16 4.9 15.1 4 14 4L6 4C4.9 4 4 4.9 4 6L4 14C4 15.1 4.9 16 6 16L8 16";
    case Glyph::download:
      return "M12 4L12 15 M7 10L12 15L17 10 M5 20L19 20";
    case Glyph::mail:
      return "R3 5 18 14 2 M3 7L12 13L21 7";
    case Glyph::sms:
      return "M4 5L20 5L20 17L9 17L5 21L5 17L4 17 Z M8 11L8.01 11 M12 11L12.01 11 M16 11L16.01 11";
    case Glyph::chat:
      // The pieces of the string are joined without a separator, so the blank that ends a piece
      // matters: without it \"C4 \" and \"7.1\" would be read as the single number 47.1.
      return "M12 4C16.4 4 20 7.1 20 11C20 14.9 16.4 18 12 18C11 18 10 17.8 9.1 17.5L4 20L5.5 16C4.6 14.6 4 12.9 4 "
             "11C4 "
             "7.1 7.6 4 12 4 Z";
    case Glyph::callReceived:
      return "M19 5L6 18 M6 9L6 18L15 18";
    case Glyph::people:
      return "O9 8 3.5 M2.5 20C2.5 16 5.5 14 9 14C12.5 14 15.5 16 15.5 20 M16 4.5C17.8 5 19 6.4 19 8C19 9.6 17.8 11 16 "
             "11.5 M18 14.5C20.2 15.3 21.5 17.2 21.5 20";
    case Glyph::personSearch:
      return "O10 8 4 M3 21C3 16.5 6.5 14 10 14 O17 17 2.5 M19 19L21 21";
    case Glyph::phone:
      return "R7 2 10 20 2 M11 18L13 18";
    case Glyph::computer:
      return "R3 4 18 12 2 M8 20L16 20 M12 16L12 20";
    case Glyph::repeat:
      return "M17 2L21 6L17 10 M3 11L3 10C3 7.8 4.8 6 7 6L21 6 M7 22L3 18L7 14 M21 13L21 14C21 16.2 19.2 18 17 18L3 18";
    case Glyph::eyeOff:
      // The outline and pupil repeat those of the open eye, with a slash added; change both
      // strings together to keep the two icons aligned.
      return "M2.5 12C5 7.5 8.5 5.5 12 5.5C15.5 5.5 19 7.5 21.5 12C19 16.5 15.5 18.5 12 18.5C8.5 18.5 5 16.5 2.5 12 Z "
             "O12 12 3 M4 4L20 20";
    case Glyph::eye:
      return "M2.5 12C5 7.5 8.5 5.5 12 5.5C15.5 5.5 19 7.5 21.5 12C19 16.5 15.5 18.5 12 18.5C8.5 18.5 5 16.5 2.5 12 Z "
             "O12 12 3";
    default:
      return nullptr;
  }
}

// Saves the painter and maps the glyph's 24-unit grid onto the square of `box`; the caller
// restores. Gives the line pen every glyph draws with.
QPen beginGrid(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shorter side sets the scale and the square is centred in the box. A box of 48 by 32 gives
  // a side of 32, shifted 8 to the right, and a scale of 1.33, so the 2-unit pen comes out about
  // 2.67 wide.
  const double side = std::min(box.width(), box.height());
  p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  p.scale(side / 24.0, side / 24.0);
  p.setBrush(Qt::NoBrush);
  return QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

void paintGlyphPath(QPainter& p, const char* ops, const QRectF& box, const QColor& color) {
  QPen pen = beginGrid(p, box, color);
  QPainterPath path;
  // Draws what has been gathered with the current pen, then starts an empty path. After it a line
  // needs a new M, since an empty path begins at (0, 0). With nothing gathered it draws nothing.
  const auto stroke = [&] {
    p.setPen(pen);
    p.drawPath(path);
    path = QPainterPath();
  };
  char command = 0;
  double v[6];
  int have = 0;
  for (const char* at = ops; *at;) {
    // Letters are taken here, so a number never starts at one. An E command needs a blank or comma
    // before it, though: strtod would read \"2E4\" as one number.
    if (std::isalpha(static_cast<unsigned char>(*at))) {
      command = *at++;
      // Numbers left over from an unfinished command are dropped, so they cannot shift those of
      // the next one.
      have = 0;
      if (command == 'Z') path.closeSubpath();
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(*at)) || *at == ',') {
      ++at;
      continue;
    }
    char* end = nullptr;
    v[have++] = std::strtod(at, &end);
    // When strtod reads nothing, the position would not move and the loop would never end. The
    // check on arity also keeps the array from being overrun, as only commands with a known count
    // go on collecting.
    if (end == at || arity(command) <= 0) break;  // a malformed table entry draws what it has
    at = end;
    if (have < arity(command)) continue;
    have = 0;
    switch (command) {
      case 'M':
        path.moveTo(v[0], v[1]);
        // Further pairs after a move are lines: \"M4 7 20 7\" moves to (4, 7) and draws to (20,
        // 7).
        command = 'L';
        break;
      case 'L':
        path.lineTo(v[0], v[1]);
        break;
      case 'Q':
        path.quadTo(v[0], v[1], v[2], v[3]);
        break;
      case 'C':
        path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      case 'R':
        path.addRoundedRect(QRectF(v[0], v[1], v[2], v[3]), v[4], v[4]);
        break;
      case 'O':
        path.addEllipse(QPointF(v[0], v[1]), v[2], v[2]);
        break;
      case 'E':
        path.addEllipse(QPointF(v[0], v[1]), v[2], v[3]);
        break;
      case 'A':
      case 'a': {
        const QRectF square(v[0] - v[2], v[1] - v[2], 2 * v[2], 2 * v[2]);
        // A moves to the start of the arc first, so no line leads to it; for a, arcTo itself draws
        // a line from the current point to the start.
        if (command == 'A') path.arcMoveTo(square, v[3]);
        path.arcTo(square, v[3], v[4]);
        break;
      }
      case 'D':
        // The path so far is drawn first, so the dot lies on top of it. The dot has no outline and
        // keeps its exact radius; the next stroke sets the pen again.
        stroke();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(v[0], v[1]), v[2], v[2]);
        p.setBrush(Qt::NoBrush);
        break;
      case 'W':
        // One path is drawn with one pen, so the shapes before W must be drawn at the old width
        // before it changes.
        stroke();
        pen.setWidthF(v[0]);
        break;
    }
  }
  stroke();
  p.restore();
}

QPixmap paintedPixmap(int size, qreal devicePixelRatio, const std::function<void(QPainter&, const QRectF&)>& paint) {
  // The pixmap is sized in device pixels but painted in logical ones: size 20 at ratio 1.5 makes
  // 30 by 30 pixels, while the callback still sees a box of 20 by 20.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paint(painter, QRectF(0, 0, size, size));
  return pixmap;
}

void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color) {
  // A glyph found in neither headerOps nor the switch below draws nothing, so a new one has to be
  // added to one of them.
  if (const char* ops = headerOps(glyph)) {
    paintGlyphPath(p, ops, box, color);
    return;
  }
  QPen pen = beginGrid(p, box, color);
  p.setPen(pen);
  switch (glyph) {
    case Glyph::wifiOff: {
      for (int i = 0; i < 3; ++i) {
        const double r = 4 + 4.0 * i;
        // The radii are 4, 8 and 12 about (12, 19). drawArc counts in sixteenths of a degree,
        // unlike the path arcs, so each runs from 45 to 135 degrees.
        p.drawArc(QRectF(12 - r, 19 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
      }
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 19), 1.2, 1.2);
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      break;
    }
    case Glyph::errorOutline:
      // Radius 9 plus half the 2-unit pen reaches 10, the radius of the filled version, so both
      // look the same size.
      p.drawEllipse(QPointF(12, 12), 9, 9);
      exclamation(p, color);
      break;
    case Glyph::errorFilled:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 12), 10, 10);
      // Clear cuts the mark out as a hole, whatever its colour. It also erases what the caller
      // drew beneath, so this glyph belongs on a transparent pixmap of its own. The final restore
      // brings the old mode back.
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
      // With the brush still set, drawPath would also fill the area between the arms of the tick
      // and clear it.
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
    default:
      break;
  }
  p.restore();
}

QPixmap glyphPixmap(Glyph glyph, int size, const QColor& color, qreal devicePixelRatio) {
  return paintedPixmap(size, devicePixelRatio,
                       [&](QPainter& painter, const QRectF& box) { paintGlyph(painter, glyph, box, color); });
}

// The pixmap is made at the default ratio of 2, so a size of 24 holds 48 by 48 pixels.
QIcon glyphIcon(Glyph glyph, const QColor& color, int size) { return QIcon(glyphPixmap(glyph, size, color)); }

QPixmap tintedPixmap(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio) {
  QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
  // An icon with no picture gives a null pixmap, on which a painter cannot begin.
  if (pixmap.isNull()) return pixmap;
  QPainter painter(&pixmap);
  // SourceIn keeps the alpha already there and replaces only the colour, so smooth edges stay
  // smooth. The rectangle is in device pixels while the painter counts logical ones; at ratio 2 it
  // reaches past the edges and is clipped.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixmap.rect(), color);
  return pixmap;
}

}  // namespace ivrelt
