// The path language the line icons are written in, checked on the pixels it paints.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include <optional>

#include "core/ui/glyphs.h"

namespace ivrelt {
namespace {

QImage draw(const char* ops) {
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintGlyphPath(painter, ops, QRectF(0, 0, 24, 24), Qt::black);
  return image;
}

TEST(GlyphPath, EachCommandPaintsWhereItSaysAndNothingElse) {
  const struct {
    const char* ops;
    std::optional<QPoint> inked;  // fully covered
    QPoint blank;                 // untouched
  } cases[] = {
      {"M2 12L22 12", QPoint(12, 12), {12, 9}},
      {"W6 M2 12L22 12", QPoint(12, 9), {12, 6}},
      {"M2 6L22 6 22 18", QPoint(21, 12), {12, 12}},  // numbers after a line go on as lines
      {"R4 4 16 16 0", QPoint(4, 12), {12, 12}},      // rectangles and circles are outlines
      {"O12 12 8", QPoint(12, 4), {12, 12}},
      {"E12 12 4 9", QPoint(12, 3), {4, 12}},
      {"D12 12 3", QPoint(12, 12), {12, 6}},
      {"A12 12 8 0 180", QPoint(12, 4), {12, 20}},  // counter-clockwise from three o'clock: the upper half
      {"M4 20Q12 -4 20 20", QPoint(12, 8), {12, 16}},
      {"M4 4L20 4L20 20Z", QPoint(12, 12), {6, 16}},  // closed back along the diagonal
      {"M2 12 L", std::nullopt, {12, 12}},            // cut short or misspelt: nothing, and no endless loop
      {"M2 12L22 x 12", std::nullopt, {12, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ops);
    const QImage image = draw(c.ops);
    if (c.inked) {
      EXPECT_GT(image.pixelColor(*c.inked).alpha(), 200);
    }
    EXPECT_EQ(image.pixelColor(c.blank).alpha(), 0);
  }
}

TEST(GlyphPath, ScalesTheGridIntoTheCentredSquareOfTheBox) {
  QImage image(48, 24, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintGlyphPath(painter, "D12 12 2", QRectF(0, 0, 48, 24), Qt::black);
  painter.end();
  EXPECT_GT(image.pixelColor(24, 12).alpha(), 200);
  EXPECT_EQ(image.pixelColor(12, 12).alpha(), 0);
}

}  // namespace
}  // namespace ivrelt
