// The reader of the program's own plain PNG files, checked against Qt's PNG reader on files that
// use every row filter the format has, and on files it must leave to Qt.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstdlib>
#include <vector>

#include "core/ui/png_pixels.h"

namespace ivrelt {
namespace {

quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (const char byte : bytes) {
    crc ^= uchar(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray chunk(const char* type, const QByteArray& body) {
  QByteArray out(4, Qt::Uninitialized);
  qToBigEndian(quint32(body.size()), out.data());
  const QByteArray typed = QByteArray(type, 4) + body;
  out += typed;
  QByteArray crc(4, Qt::Uninitialized);
  qToBigEndian(crc32(typed), crc.data());
  return out + crc;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A PNG of `image` (RGBA8888 or RGB888) whose row y is filtered with filters[y % size]; a type
// the format lacks (5 on) is written as given over unfiltered bytes.
QByteArray encode(const QImage& image, const std::vector<int>& filters, int depth = 8, int interlace = 0) {
  const int channels = image.format() == QImage::Format_RGBA8888 ? 4 : 3;
  const int stride = image.width() * channels;
  QByteArray rows;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    const uchar* above = y > 0 ? image.constScanLine(y - 1) : nullptr;
    const int filter = filters[std::size_t(y) % filters.size()];
    rows += char(filter);
    for (int i = 0; i < stride; ++i) {
      const int a = i >= channels ? line[i - channels] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= channels ? above[i - channels] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
      rows += char(uchar(line[i] - predicted));
    }
  }
  QByteArray header(13, '\0');
  qToBigEndian(quint32(image.width()), header.data());
  qToBigEndian(quint32(image.height()), header.data() + 4);
  header[8] = char(depth);
  header[9] = char(channels == 4 ? 6 : 2);
  header[12] = char(interlace);
  const QByteArray zlib = qCompress(rows).mid(4);  // qCompress puts the size in front
  // Two data chunks: the stream may be split anywhere.
  const qsizetype half = zlib.size() / 2;
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("tEXt", QByteArray("Comment\0x", 9)) +
         chunk("IDAT", zlib.left(half)) + chunk("IDAT", zlib.mid(half)) + chunk("IEND", {});
}

// Random bytes among gradients; with `levels`, bytes of a few values only, where the Paeth
// predictor's ties between its neighbours come often.
QImage noise(int width, int height, QImage::Format format, int levels = 0) {
  QImage image(width, height, format);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    for (int i = 0; i < image.bytesPerLine(); ++i) {
      if (levels > 0)
        line[i] = uchar(10 * random.bounded(levels));
      else
        line[i] = (y + i) % 3 == 0 ? uchar(random.bounded(256)) : uchar((y * 7 + i * 3) % 256);
    }
  }
  return image;
}

TEST(PlainPngTest, ReadsEveryRowFilterAsQtsReaderDoes) {
  const struct {
    const char* what;
    QImage::Format format;
    std::vector<int> filters;
    int levels = 0;
  } cases[] = {
      {"colour and alpha, no filter", QImage::Format_RGBA8888, {0}},
      {"colour and alpha, sub", QImage::Format_RGBA8888, {1}},
      {"colour and alpha, up", QImage::Format_RGBA8888, {2}},
      {"colour and alpha, average", QImage::Format_RGBA8888, {3}},
      {"colour and alpha, paeth", QImage::Format_RGBA8888, {4}},
      {"colour and alpha, paeth over few values", QImage::Format_RGBA8888, {4}, 4},
      {"colour and alpha, each filter in turn", QImage::Format_RGBA8888, {0, 1, 2, 3, 4, 4, 3, 2, 1}},
      {"colour, each filter in turn", QImage::Format_RGB888, {4, 3, 2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage source = noise(37, 23, c.format, c.levels);
    const QByteArray file = encode(source, c.filters);
    const QImage qt = QImage::fromData(file, "PNG");
    ASSERT_FALSE(qt.isNull()) << "the file is a valid PNG";
    const QImage ours = readPlainPng(file);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.size(), source.size());
    EXPECT_EQ(ours.convertToFormat(QImage::Format_ARGB32), qt.convertToFormat(QImage::Format_ARGB32));
  }
}

TEST(PlainPngTest, ReadsTheFilesQtWrites) {
  for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32}) {
    SCOPED_TRACE(int(format));
    QImage source = noise(64, 40, QImage::Format_RGBA8888).convertToFormat(format);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(source));
    const QImage ours = readPlainPng(file);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.convertToFormat(format), QImage::fromData(file, "PNG").convertToFormat(format));
  }
}

// What it does not read it leaves to Qt, and broken data never reads as an image.
TEST(PlainPngTest, AnswersNullForWhatItDoesNotRead) {
  const QImage source = noise(9, 5, QImage::Format_RGBA8888);
  const QByteArray good = encode(source, {1});
  QByteArray wrongSize = good;
  qToBigEndian(quint32(10), wrongSize.data() + 16);  // IHDR width no longer the data's
  QImage palette(4, 4, QImage::Format_Indexed8);
  palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  palette.fill(1);
  QByteArray paletteFile;
  QBuffer buffer(&paletteFile);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(palette);
  const struct {
    const char* what;
    QByteArray data;
  } cases[] = {
      {"nothing", {}},
      {"not a PNG", "GIF89a and more bytes than a signature"},
      {"cut short", good.left(good.size() - 20)},
      {"no end", good.left(good.size() - 12)},
      {"sixteen bits a channel", encode(source, {0}, 16)},
      {"interlaced", encode(source, {0}, 8, 1)},
      {"a palette", paletteFile},
      {"a size its data does not have", wrongSize},
      {"an unknown row filter", encode(source, {5})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(readPlainPng(c.data).isNull());
  }
}

}  // namespace
}  // namespace ivrelt
