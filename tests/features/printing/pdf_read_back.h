#pragma once
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace ivrelt::test {

// Mean absolute gray difference of two images of one size, 0..255.
inline double meanDifference(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size()) return 255;
  const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
  double sum = 0;
  for (int y = 0; y < ga.height(); ++y) {
    const uchar* la = ga.constScanLine(y);
    const uchar* lb = gb.constScanLine(y);
    for (int x = 0; x < ga.width(); ++x) sum += std::abs(int(la[x]) - int(lb[x]));
  }
  return sum / (double(ga.width()) * ga.height());
}

// The mean difference of `want` and the rasterised page's pixels at `at`, the least over shifts
// of a pixel sideways and three up or down: the rasteriser snaps an image to whole pixels, and
// metres down a roll page that comes to a few rows. A wrong band differs by far more.
inline double nearestDifference(const QImage& page, QPoint at, const QImage& want) {
  double best = 255;
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      best = std::min(best, meanDifference(page.copy(QRect(at + QPoint(dx, dy), want.size())), want));
    }
  }
  return best;
}

// A PDF read back from its bytes.
class ReadPdf {
 public:
  explicit ReadPdf(const QByteArray& bytes) {
    file_ = dir_.filePath(QStringLiteral("doc.pdf"));
    QFile out(file_);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    EXPECT_EQ(doc_.load(file_), QPdfDocument::Error::None);
  }
  int pages() const { return doc_.pageCount(); }
  QSizeF pagePoints(int page) const { return doc_.pagePointSize(page); }
  QString title() const { return doc_.metaData(QPdfDocument::MetaDataField::Title).toString(); }
  // The page rasterised at `pixelsPerPoint`, in gray.
  QImage render(int page, qreal pixelsPerPoint) {
    const QSizeF pt = pagePoints(page);
    return onWhite(doc_.render(page, QSize(qRound(pt.width() * pixelsPerPoint), qRound(pt.height() * pixelsPerPoint))));
  }
  // Only `rows` rows of the page from `top` down, rasterised at `pixelsPerPoint`: a page metres
  // long is read a band at a time.
  QImage renderRows(int page, qreal pixelsPerPoint, int top, int rows) {
    const QSizeF pt = pagePoints(page);
    const int width = qRound(pt.width() * pixelsPerPoint);
    // QtPdf scales a clipped render by (n - 1) / n of the clip's width and height (it measures
    // the clip by QRect's right() and bottom()): the size asked for makes up for it.
    const QSize whole(qRound(pt.width() * pixelsPerPoint * width / (width - 1)),
                      qRound(pt.height() * pixelsPerPoint * rows / (rows - 1)));
    QPdfDocumentRenderOptions options;
    options.setScaledSize(whole);
    options.setScaledClipRect(QRect(0, top, width, rows));
    return onWhite(doc_.render(page, QSize(width, rows), options));
  }
  // The page's colours, on white.
  QImage renderColor(int page, qreal pixelsPerPoint) {
    const QSizeF pt = pagePoints(page);
    return onWhite(doc_.render(page, QSize(qRound(pt.width() * pixelsPerPoint), qRound(pt.height() * pixelsPerPoint))),
                   QImage::Format_RGB32);
  }

 private:
  // Rendered pages come with transparent backgrounds: put them on white.
  static QImage onWhite(const QImage& rendered, QImage::Format format = QImage::Format_Grayscale8) {
    QImage out(rendered.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, rendered);
    p.end();
    return out.convertToFormat(format);
  }

  QTemporaryDir dir_;
  QString file_;
  QPdfDocument doc_;
};

}  // namespace ivrelt::test
