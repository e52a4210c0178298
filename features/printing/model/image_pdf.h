#pragma once
// A PDF of image pages, written by hand: each page shows one bitmap (8-bit gray, 1-bit or RGB),
// deflated as it arrives, so a tall page can be handed over band by band and a receipt costs
// no more than its compressed pixels.
//
//   ImagePdf pdf(QStringLiteral("Receipt"));
//   pdf.beginPage(pagePt, placePt, 816, 4500, ImagePdf::Pixels::gray);
//   pdf.addRows(band);  // top to bottom, as many bands as needed
//   pdf.endPage();
//   QByteArray bytes = pdf.finish();
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace ivrelt {

class ImagePdf {
 public:
  enum class Pixels { gray, mono, rgb };

  explicit ImagePdf(const QString& title);
  ~ImagePdf();
  ImagePdf(const ImagePdf&) = delete;
  ImagePdf& operator=(const ImagePdf&) = delete;

  // The pixels an image of this format is written with.
  static Pixels pixelsOf(const QImage& image);

  // Starts a page of `pagePt` points whose image of width × height pixels fills `placePt`
  // (points, from the top left). A page without pixels is blank.
  void beginPage(QSizeF pagePt, QRectF placePt, int width, int height, Pixels pixels);
  // The next rows of the page's image, top to bottom, in the page's pixels (Format_Grayscale8,
  // Format_Mono or MonoLSB, Format_RGB32); rows past the announced height are dropped.
  void addRows(const QImage& rows);
  // Ends the page; rows never given are white.
  void endPage();
  // A whole page from one image.
  void addPage(QSizeF pagePt, QRectF placePt, const QImage& image);

  QByteArray finish();

 private:
  struct Deflate;

  int newObject();
  void startObject(int id);
  void writeLength(int id, qint64 length);

  QByteArray out_;
  std::vector<qint64> offsets_;  // by object number - 1; -1 while unwritten
  std::vector<int> pages_;
  QString title_;
  std::unique_ptr<Deflate> deflate_;
  int width_ = 0;
  int height_ = 0;
  int rowsWritten_ = 0;
  Pixels pixels_ = Pixels::gray;
  int lengthObject_ = 0;
  qint64 streamStart_ = 0;
  QByteArray row_;
};

}  // namespace ivrelt
