/*
 * Decodes a PNG held in memory in three steps: walk the chunks to read the header and join the
 * IDAT data, inflate that in one call, then undo each row's filter and copy the row into a QImage.
 * A failed check at any step returns a null image.
 */
#include "core/ui/png_pixels.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace ivrelt {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// Bounds the memory: at most 16385 bytes a row in RGBA times 4096 rows, 67112960 bytes, which fits
// the 32-bit size handed to qUncompress.
constexpr quint32 kMaxSide = 4096;

quint32 bigEndian(const char* at) { return qFromBigEndian<quint32>(at); }

// Predicts a byte as the neighbour nearest to left + up - upLeft. For 50, 60 and 52 the guess is
// 58, at distances 8, 2 and 6, so up wins. Ties go to left, then up, an order the PNG format
// fixes.
int paeth(int left, int up, int upLeft) {
  const int guess = left + up - upLeft;
  const int toLeft = std::abs(guess - left);
  const int toUp = std::abs(guess - up);
  const int toUpLeft = std::abs(guess - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Undoes one row's filter in place against the row above (zeros for the first row).
bool unfilter(uchar type, uchar* row, const uchar* above, qsizetype length, int pixelBytes) {
  for (qsizetype i = 0; i < length; ++i) {
    const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
    const int up = above[i];
    const int upLeft = i >= pixelBytes ? above[i - pixelBytes] : 0;
    int add = 0;
    switch (type) {
      case 0:
        break;
      case 1:
        add = left;
        break;
      case 2:
        add = up;
        break;
      case 3:
        add = (left + up) / 2;
        break;
      case 4:
        add = paeth(left, up, upLeft);
        break;
      default:
        return false;
    }
    // Wraps modulo 256: 250 + 10 gives 4. Writing in place matters, as the next pixel reads this
    // restored byte as its left.
    row[i] = uchar(row[i] + add);
  }
  return true;
}

}  // namespace

QImage readPlainPng(const QByteArray& data) {
  if (data.size() < 8 || std::memcmp(data.constData(), kSignature, 8) != 0) return {};
  quint32 width = 0;
  quint32 height = 0;
  int pixelBytes = 0;
  QByteArray packed;
  bool ended = false;
  for (qsizetype at = 8; at + 12 <= data.size() && !ended;) {
    const quint32 length = bigEndian(data.constData() + at);
    // The loop condition keeps this subtraction from going negative before the cast; 12 counts the
    // chunk's length, type and CRC fields.
    if (length > quint32(data.size() - at - 12)) return {};
    const QByteArrayView type(data.constData() + at + 4, 4);
    const char* body = data.constData() + at + 8;
    if (type == "IHDR") {
      if (length != 13) return {};
      width = bigEndian(body);
      height = bigEndian(body + 4);
      const auto depth = uchar(body[8]), colour = uchar(body[9]);
      // Compression, filter method and interlacing: only the plain forms.
      if (depth != 8 || body[10] != 0 || body[11] != 0 || body[12] != 0) return {};
      pixelBytes = colour == 6 ? 4 : colour == 2 ? 3 : 0;
      if (pixelBytes == 0 || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return {};
    } else if (type == "IDAT") {
      packed.append(body, length);
    } else if (type == "IEND") {
      ended = true;
    } else if (type == "PLTE" || type == "tRNS") {
      return {};  // colours or transparency this reader does not apply
    }
    at += 12 + qsizetype(length);
  }
  if (!ended || pixelBytes == 0 || packed.isEmpty()) return {};

  const qsizetype stride = qsizetype(width) * pixelBytes;
  // One filter byte precedes each row: 2 x 2 RGB pixels need (6 + 1) * 2 = 14 bytes.
  const qsizetype expected = (stride + 1) * qsizetype(height);
  // qUncompress reads the inflated size in front of the zlib stream; the stream's checksum is
  // verified as it inflates.
  QByteArray sized(4, Qt::Uninitialized);
  qToBigEndian(quint32(expected), sized.data());
  sized += packed;
  QByteArray rows = qUncompress(sized);
  if (rows.size() != expected) return {};

  QImage image(int(width), int(height), pixelBytes == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull()) return {};
  const QByteArray zeros(stride, '\0');
  const auto* above = reinterpret_cast<const uchar*>(zeros.constData());
  for (quint32 y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uchar*>(rows.data()) + qsizetype(y) * (stride + 1);
    if (!unfilter(row[0], row + 1, above, stride, pixelBytes)) return {};
    // Copied row by row, since QImage pads its lines to four bytes while the PNG rows are packed.
    std::memcpy(image.scanLine(int(y)), row + 1, size_t(stride));
    above = row + 1;
  }
  return image;
}

}  // namespace ivrelt
