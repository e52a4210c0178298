#include "features/printing/public/document/render.h"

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

QImage::Format formatOf(Tone tone) { return tone == Tone::color ? QImage::Format_RGB32 : QImage::Format_Grayscale8; }

int physical(qreal logical, qreal pixelRatio) { return static_cast<int>(std::ceil(logical * pixelRatio - 1e-6)); }

// Paints the element's logical rows from `top` on into `target` (white first), whose device
// pixel ratio scales them.
void paintInto(QImage& target, const Element& element, qreal top) {
  target.fill(Qt::white);
  const qreal ratio = target.devicePixelRatio();
  QPainter painter(&target);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(0, -top);
  // The bitmap's own edges clip; the area only tells containers which children to skip.
  element.paintArea(painter, QRectF(0, top, element.size().width(), target.height() / ratio));
}

QImage toned(QImage image, Tone tone) {
  if (tone != Tone::monochrome || image.isNull()) return image;
  const qreal ratio = image.devicePixelRatio();
  QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
  mono.setDevicePixelRatio(ratio);
  return mono;
}

QImage paintBand(const Element& element, qreal top, qreal height, qreal pixelRatio, Tone tone) {
  const int w = physical(element.size().width(), pixelRatio);
  const int h = physical(height, pixelRatio);
  if (w <= 0 || h <= 0) return {};
  // Receipts are black on white: gray levels are all the printer gets, at a quarter of ARGB's memory.
  QImage out(w, h, formatOf(tone));
  out.setDevicePixelRatio(pixelRatio);
  paintInto(out, element, top);
  return toned(std::move(out), tone);
}

}  // namespace

QFont documentFont(qreal pixelSize, bool bold, Face face) {
  return documentFont(TextRun{.text = QString(), .size = pixelSize, .bold = bold}, face);
}

QFont documentFont(const TextRun& run, Face face) {
  registerFonts();
  QFont font;
  font.setFamilies(
      {QString::fromLatin1(face == Face::sans ? kGeistFamily : kGeistMonoFamily), QString::fromLatin1(kBengaliFamily)});
  font.setPixelSize(std::max(1, qRound(run.size)));
  font.setWeight(run.weight > 0 ? QFont::Weight(run.weight) : run.bold ? QFont::Bold : QFont::Normal);
  // No slanted file is bundled: the upright face is slanted.
  font.setItalic(run.italic);
  font.setUnderline(run.underline);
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

int renderedRows(const Element& element, qreal pixelRatio) {
  return std::max(0, physical(element.size().height(), pixelRatio));
}

void renderRows(const Element& element, qreal pixelRatio, int firstRow, int endRow, int bandRows, Tone tone,
                const std::function<void(const QImage& band)>& sink) {
  const int w = physical(element.size().width(), pixelRatio);
  endRow = std::min(endRow, renderedRows(element, pixelRatio));
  if (w <= 0 || endRow <= firstRow || bandRows <= 0) return;
  // One buffer for every band, each band a view of its first rows: a copy of the buffer itself
  // would be detached, pixels and all, by the first stroke.
  QImage buffer(w, std::min(bandRows, endRow - firstRow), formatOf(tone));
  for (int row = firstRow; row < endRow; row += bandRows) {
    const int rows = std::min(bandRows, endRow - row);
    QImage band(buffer.bits(), w, rows, buffer.bytesPerLine(), buffer.format());
    band.setDevicePixelRatio(pixelRatio);
    paintInto(band, element, row / pixelRatio);
    if (tone == Tone::monochrome) {
      sink(toned(band, tone));
    } else {
      sink(band);
    }
  }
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
