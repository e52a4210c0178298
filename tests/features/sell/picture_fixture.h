#pragma once
// Pictures served to the product grid from the fake service: PNG bytes of a given size, plain or
// drawn like a product photo.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <string>

namespace ivrelt::test {

inline std::string pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// One colour throughout.
inline std::string plainPng(QSize size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return pngBytes(image);
}

// A soft backdrop in `backdrop` with a round object in `object` a little off centre, like a
// product on a table.
inline std::string photoPng(const QColor& backdrop, const QColor& object) {
  QImage image(QSize(480, 400), QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient floor(0, 0, 0, 400);
  floor.setColorAt(0, backdrop.lighter(130));
  floor.setColorAt(1, backdrop.darker(115));
  p.fillRect(image.rect(), floor);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(QRectF(150, 290, 200, 40));
  QRadialGradient body(QPointF(220, 170), 140);
  body.setColorAt(0, object.lighter(140));
  body.setColorAt(1, object.darker(120));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(150, 90, 190, 215), 40, 40);
  p.end();
  return pngBytes(image);
}

}  // namespace ivrelt::test
