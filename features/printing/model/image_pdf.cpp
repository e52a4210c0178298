/*
 * Builds a PDF in memory whose pages each show at most one bitmap, compressed as its rows arrive.
 * A page opens by writing its dictionary, drawing commands and image header, then takes rows from
 * top to bottom, and closes by filling up missing rows and recording the compressed length.
 * Everything is appended to one buffer, while a table of byte offsets, indexed by object number,
 * is filled along the way. Finishing writes the catalog, page tree, title and cross-reference
 * table from that record, so it must come last.
 */
#include "features/printing/model/image_pdf.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace ivrelt {

namespace {

// These numbers are also spelled out as "1 0 R", "2 0 R" and "3 0 R" in the written text, and the
// constructor reserves their three offsets, so the first number from newObject() is 4. Change them
// together.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kInfo = 3;
// Receipts are mostly white: the fastest level already finds the long runs, and the rest of
// the levels cost several times the time for a few per cent.
constexpr int kDeflateLevel = 1;

// PDF numbers have no exponent form, hence the fixed notation. Four decimals guarantee a point, so
// chopping zeros can't damage a whole number: 200.0000 becomes 200, 72.5000 becomes 72.5.
QByteArray num(qreal v) {
  QByteArray text = QByteArray::number(v, 'f', 4);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  return text == "-0" ? QByteArray("0") : text;
}

// A text string of the document's information: UTF-16BE with its byte order mark, in hex, so
// that any title survives whole.
QByteArray textString(const QString& text) {
  QByteArray utf16("\xFE\xFF", 2);
  // Each QChar is one UTF-16 unit, so characters outside the basic plane go out as their surrogate
  // pair. "A" gives <feff0041>.
  for (const QChar c : text) {
    utf16 += char(c.unicode() >> 8);
    utf16 += char(c.unicode() & 0xFF);
  }
  return '<' + utf16.toHex() + '>';
}

// Rows in the file are packed to whole bytes only, unlike QImage's padded scan lines: 9 mono
// pixels take 2 bytes.
int bytesPerRow(int width, ImagePdf::Pixels pixels) {
  switch (pixels) {
    case ImagePdf::Pixels::gray:
      return width;
    case ImagePdf::Pixels::mono:
      return (width + 7) / 8;
    case ImagePdf::Pixels::rgb:
      return width * 3;
  }
  return width;
}

}  // namespace

// One zlib stream, living as long as one page's image. It owns zlib's state, which a copy would
// free a second time.
struct ImagePdf::Deflate {
  z_stream stream{};

  Deflate() {
    if (deflateInit(&stream, kDeflateLevel) != Z_OK) throw std::runtime_error("deflate could not start");
  }
  ~Deflate() { deflateEnd(&stream); }
  Deflate(const Deflate&) = delete;
  Deflate& operator=(const Deflate&) = delete;

  void write(QByteArray& out, const uchar* data, qsizetype size, int flush) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    uchar chunk[1 << 16];
    int status = Z_OK;
    // A full chunk means more output may be waiting, so the loop goes on until one comes back
    // partly empty. With Z_FINISH it also has to see Z_STREAM_END, or the stream would lack its
    // end.
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
      out.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(sizeof chunk - stream.avail_out));
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
};

ImagePdf::ImagePdf(const QString& title) : title_(title) {
  offsets_.assign(3, -1);
  // A binary comment after the header marks the file as binary for whoever carries it.
  out_ = QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

ImagePdf::~ImagePdf() = default;

ImagePdf::Pixels ImagePdf::pixelsOf(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Grayscale8:
      return Pixels::gray;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return Pixels::mono;
    default:
      // Other formats are judged by their pixels, so a colour bitmap holding only grays is stored
      // at one byte a pixel instead of three.
      return image.allGray() ? Pixels::gray : Pixels::rgb;
  }
}

// Reserves a number before its object is written, so that earlier objects can refer to later ones.
// The offset stays -1 until startObject() fills it in.
int ImagePdf::newObject() {
  offsets_.push_back(-1);
  return static_cast<int>(offsets_.size());
}

void ImagePdf::startObject(int id) {
  offsets_[id - 1] = out_.size();
  out_ += QByteArray::number(id) + " 0 obj\n";
}

void ImagePdf::writeLength(int id, qint64 length) {
  startObject(id);
  out_ += QByteArray::number(length) + "\nendobj\n";
}

// Closes a page still open first. An empty bitmap or place gives a blank page with no compressor,
// which makes addRows() and endPage() return at once. The place is in points from the top: on a
// page 800 high, a place from 100 to 300 is drawn at y = 500.
void ImagePdf::beginPage(QSizeF pagePt, QRectF placePt, int width, int height, Pixels pixels) {
  if (deflate_) endPage();
  const int page = newObject();
  pages_.push_back(page);
  const QByteArray mediaBox = "[0 0 " + num(pagePt.width()) + ' ' + num(pagePt.height()) + ']';
  width_ = width;
  height_ = height;
  rowsWritten_ = 0;
  pixels_ = pixels;
  if (width <= 0 || height <= 0 || placePt.isEmpty()) {
    width_ = height_ = 0;
    startObject(page);
    out_ += "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources << >> >>\nendobj\n";
    return;
  }
  const int contents = newObject();
  const int image = newObject();
  // The compressed size is unknown until the last row, so the image header points to a separate
  // object that endPage() writes.
  lengthObject_ = newObject();

  startObject(page);
  out_ += "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources << /XObject << /Im0 " +
          QByteArray::number(image) + " 0 R >> >> /Contents " + QByteArray::number(contents) + " 0 R >>\nendobj\n";

  // The image space is the unit square: scaled to the place, whose top left is measured from
  // the page's top while PDF counts from the bottom.
  const QByteArray drawing = "q " + num(placePt.width()) + " 0 0 " + num(placePt.height()) + ' ' + num(placePt.left()) +
                             ' ' + num(pagePt.height() - placePt.bottom()) + " cm /Im0 Do Q\n";
  startObject(contents);
  out_ += "<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "endstream\nendobj\n";

  startObject(image);
  out_ += "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height " +
          QByteArray::number(height) + " /ColorSpace " + (pixels == Pixels::rgb ? "/DeviceRGB" : "/DeviceGray") +
          " /BitsPerComponent " + (pixels == Pixels::mono ? "1" : "8") + " /Filter /FlateDecode /Length " +
          QByteArray::number(lengthObject_) + " 0 R >>\nstream\n";
  streamStart_ = out_.size();
  deflate_ = std::make_unique<Deflate>();
  row_.resize(bytesPerRow(width, pixels));
}

// Takes the next rows down the page, in the pixel form chosen by beginPage(). Surplus rows and
// columns are dropped, and narrower rows are filled with white on the right.
void ImagePdf::addRows(const QImage& rows) {
  if (!deflate_ || rows.isNull()) return;
  const int count = std::min(rows.height(), height_ - rowsWritten_);
  if (count <= 0) return;
  const int rowBytes = bytesPerRow(width_, pixels_);
  const int usable = std::min(rows.width(), width_);
  QImage source;
  switch (pixels_) {
    case Pixels::gray:
      source = rows.format() == QImage::Format_Grayscale8 ? rows : rows.convertToFormat(QImage::Format_Grayscale8);
      break;
    case Pixels::mono:
      // Gray rows are thresholded here, at half: Qt's own conversion goes through 32 bits.
      source = rows.format() == QImage::Format_Mono || rows.format() == QImage::Format_Grayscale8
                   ? rows
                   : rows.convertToFormat(QImage::Format_Mono);
      break;
    case Pixels::rgb:
      source = rows.format() == QImage::Format_RGB32 ? rows : rows.convertToFormat(QImage::Format_RGB32);
      break;
  }
  // PDF's 1-bit gray has 1 for white; a bitmap whose first colour is the light one flips.
  const bool flip =
      pixels_ == Pixels::mono && source.colorCount() >= 2 && qGray(source.color(0)) > qGray(source.color(1));
  if (pixels_ == Pixels::gray && usable == width_) {
    // Gray rows are already in the file's form: unpadded ones go in with one call, padded ones
    // row by row, never copied.
    if (source.bytesPerLine() == rowBytes) {
      // QImage aligns its own lines to four bytes: 576 gray pixels can go in as one block, while
      // 570 occupy 572 bytes a line and must skip the padding.
      deflate_->write(out_, source.constBits(), qsizetype(rowBytes) * count, Z_NO_FLUSH);
    } else {
      for (int y = 0; y < count; ++y) deflate_->write(out_, source.constScanLine(y), rowBytes, Z_NO_FLUSH);
    }
  } else {
    for (int y = 0; y < count; ++y) {
      const uchar* line = source.constScanLine(y);
      uchar* to = reinterpret_cast<uchar*>(row_.data());
      // White first, so whatever the source doesn't cover stays white. The threshold's leftover
      // pixels below rely on it, as they only clear bits.
      std::fill(to, to + rowBytes, uchar(0xFF));
      switch (pixels_) {
        case Pixels::gray:
          std::copy(line, line + usable, to);
          break;
        case Pixels::mono: {
          if (source.format() == QImage::Format_Grayscale8) {
            // 1 for white: a bit is set where the gray is at least half, its top bit. Eight
            // pixels a byte without a branch.
            const int whole = usable / 8;
            for (int i = 0; i < whole; ++i) {
              const uchar* px = line + 8 * i;
              uint bits = 0;
              // The leftmost pixel lands in the highest bit: grays 200, 100 and then six of 255
              // give 10111111.
              for (int k = 0; k < 8; ++k) bits |= uint(px[k] >> 7) << (7 - k);
              to[i] = uchar(bits);
            }
            for (int x = whole * 8; x < usable; ++x) {
              if (line[x] < 128) to[x >> 3] &= uchar(~(0x80 >> (x & 7)));
            }
            break;
          }
          const int whole = usable / 8;
          for (int i = 0; i < whole; ++i) to[i] = flip ? uchar(~line[i]) : line[i];
          if (const int rest = usable % 8) {
            // Bits past the last pixel are forced to white. With 3 pixels left, keep is 0xE0: the
            // top three bits come from the source and the lower five are set.
            const uchar keep = uchar(0xFF00 >> rest);
            const uchar bits = flip ? uchar(~line[whole]) : line[whole];
            to[whole] = uchar((bits & keep) | ~keep);
          }
          break;
        }
        case Pixels::rgb: {
          // QRgb is a packed integer whose byte order depends on the machine, so the channels are
          // picked out one by one into PDF's red, green, blue order.
          const QRgb* px = reinterpret_cast<const QRgb*>(line);
          for (int x = 0; x < usable; ++x) {
            to[3 * x] = uchar(qRed(px[x]));
            to[3 * x + 1] = uchar(qGreen(px[x]));
            to[3 * x + 2] = uchar(qBlue(px[x]));
          }
          break;
        }
      }
      deflate_->write(out_, to, rowBytes, Z_NO_FLUSH);
    }
  }
  rowsWritten_ += count;
}

void ImagePdf::endPage() {
  if (!deflate_) return;
  // Rows never given are white.
  if (rowsWritten_ < height_) {
    const int rowBytes = bytesPerRow(width_, pixels_);
    const QByteArray white(rowBytes, char(0xFF));
    for (; rowsWritten_ < height_; ++rowsWritten_)
      deflate_->write(out_, reinterpret_cast<const uchar*>(white.constData()), rowBytes, Z_NO_FLUSH);
  }
  // No input is left, but zlib may still hold back output. Dropping the compressor afterwards is
  // what marks the page as closed.
  deflate_->write(out_, nullptr, 0, Z_FINISH);
  deflate_.reset();
  // Measured before the newline and endstream are added, so it counts compressed bytes only.
  const qint64 length = out_.size() - streamStart_;
  out_ += "\nendstream\nendobj\n";
  writeLength(lengthObject_, length);
}

void ImagePdf::addPage(QSizeF pagePt, QRectF placePt, const QImage& image) {
  beginPage(pagePt, placePt, image.width(), image.height(), pixelsOf(image));
  addRows(image);
  endPage();
}

// Hands over the buffer and leaves it empty, without the header, so one object makes one file.
QByteArray ImagePdf::finish() {
  endPage();
  startObject(kCatalog);
  out_ += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  startObject(kPageTree);
  out_ += "<< /Type /Pages /Kids [";
  for (const int page : pages_) out_ += QByteArray::number(page) + " 0 R ";
  out_ += "] /Count " + QByteArray::number(qsizetype(pages_.size())) + " >>\nendobj\n";
  startObject(kInfo);
  out_ += "<< /Title " + textString(title_) + " /Creator (Ivrelt) >>\nendobj\n";

  const qint64 xref = out_.size();
  // The size is one more than the number of objects, because entry 0 is the fixed head of the free
  // list.
  out_ += "xref\n0 " + QByteArray::number(qsizetype(offsets_.size() + 1)) + "\n0000000000 65535 f \n";
  // Readers find entries by position, so each must be exactly 20 bytes, including the space before
  // the newline. Every reserved number needs its object written by now, or its -1 would end up
  // here.
  for (const qint64 offset : offsets_) out_ += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  out_ += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets_.size() + 1)) +
          " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return std::exchange(out_, {});
}

}  // namespace ivrelt
