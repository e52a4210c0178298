#pragma once
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>

namespace ivrelt::test {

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
    const QSize size(qRound(pt.width() * pixelsPerPoint), qRound(pt.height() * pixelsPerPoint));
    QImage rgb = doc_.render(page, size);
    // Rendered pages come with transparent backgrounds: put them on white.
    QImage out(rgb.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, rgb);
    p.end();
    return out.convertToFormat(QImage::Format_Grayscale8);
  }

 private:
  QTemporaryDir dir_;
  QString file_;
  QPdfDocument doc_;
};

}  // namespace ivrelt::test
