#include "features/printing/model/document/render.h"

#include <QFont>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/printing/model/document/run_log.h"

namespace ivrelt::doc {

namespace {

QImage blankImage(qreal width, qreal height, qreal pixelRatio, Tone tone) {
  const int w = static_cast<int>(std::ceil(width * pixelRatio - 1e-6));
  const int h = static_cast<int>(std::ceil(height * pixelRatio - 1e-6));
  if (w <= 0 || h <= 0) return {};
  // Receipts are black on white: gray levels are all the printer gets, at a quarter of ARGB's memory.
  QImage out(w, h, tone == Tone::color ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
  out.fill(Qt::white);
  out.setDevicePixelRatio(pixelRatio);
  return out;
}

QImage toned(QImage image, Tone tone) {
  if (tone != Tone::monochrome || image.isNull()) return image;
  const qreal ratio = image.devicePixelRatio();
  QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
  mono.setDevicePixelRatio(ratio);
  return mono;
}

QImage paintBand(const Element& element, qreal top, qreal height, qreal pixelRatio, Tone tone) {
  QImage out = blankImage(element.size().width(), height, pixelRatio, tone);
  if (out.isNull()) return out;
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(0, -top);
  const QRectF area(0, top, element.size().width(), height);
  painter.setClipRect(area);
  element.paintArea(painter, area);
  painter.end();
  return toned(std::move(out), tone);
}

}  // namespace

QFont documentFont(qreal pixelSize, bool bold) {
  registerFonts();
  QFont font;
  font.setFamilies({QString::fromLatin1(kGeistMonoFamily), QString::fromLatin1(kBengaliFamily)});
  font.setPixelSize(std::max(1, qRound(pixelSize)));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  // Hinting is tuned for one screen size; the bitmap is painted at three times it.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QImage renderToImage(Element& element, qreal width, qreal pixelRatio, Tone tone) {
  const QSizeF size = element.measure(width);
  return paintBand(element, 0, std::min(size.height(), kMaxRenderHeight), pixelRatio, tone);
}

QImage renderBand(const Element& element, qreal top, qreal height, qreal pixelRatio, Tone tone) {
  const qreal from = std::clamp<qreal>(top, 0, element.size().height());
  const qreal to = std::clamp<qreal>(top + height, from, element.size().height());
  return paintBand(element, from, to - from, pixelRatio, tone);
}

QStringList drawnRuns(Element& element, qreal width) {
  element.measure(width);
  RunLog log;
  QPicture sink;
  QPainter painter(&sink);
  element.paint(painter);
  painter.end();
  return log.lines();
}

}  // namespace ivrelt::doc
