/*
 * Checks the elements that receipts and pages are built from: how they are laid out, painted, cut
 * into pages and encoded as QR or Code 128. Layout is read mostly through drawnRuns, which lays an
 * element out at a width and lists what it draws as lines of text with positions. Painting is
 * checked on images made by renderToImage or renderBand, by reading gray levels. Positions and
 * cuts exist only for a width, so a test measures or renders an element before it asks for its
 * size, line count or cuts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTextLayout>

#include "features/printing/model/document/codes.h"
#include "features/printing/public/document/element.h"
#include "features/printing/public/document/render.h"

namespace ivrelt::doc {
namespace {

using ::testing::ElementsAre;

// Counts how often it is painted, to show which children a band reaches.
class CountingBlock final : public Element {
 public:
  explicit CountingBlock(qreal height) : height_(height) {}
  // Takes whatever width it is offered, so a painted block covers the full width of the document.
  qreal naturalWidth() const override { return kFill; }
  // Paints the whole block from its own origin and ignores the area asked for, so the count rises
  // by one for each call that reaches it, however little of it shows.
  void paintArea(QPainter& painter, const QRectF&) const override {
    ++paints;
    painter.fillRect(QRectF(0, 0, size().width(), height_), Qt::black);
  }
  // Mutable because painting is const. It adds up over several renders, so a test that counts one
  // of them sets it back to 0 first.
  mutable int paints = 0;

 protected:
  QSizeF layout(qreal width) override { return {width, height_}; }

 private:
  qreal height_;
};

// The darkest gray level of one logical row band, 255 when blank.
int darkest(const QImage& image, int fromY, int toY) {
  // Rows run from fromY up to but not including toY and are clamped to the image. Each pixel is
  // read as one byte, so the image must be 8-bit gray; other formats are converted before they
  // come here.
  int out = 255;
  for (int y = std::max(0, fromY); y < std::min(image.height(), toY); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) out = std::min<int>(out, line[x]);
  }
  return out;
}

TEST(DocumentLayout, DrawnRunsPlaceAlignedTextRowsAndTables) {
  // Kept in a variable so that its natural width can be compared with where it was placed.
  auto amount = text(QStringLiteral("1,250.00"), 12, true);
  ElementPtr doc = column({
      text(QStringLiteral("Corner Shop"), 16, true, Qt::AlignHCenter),
      rule(),
      row({flexible(text(QStringLiteral("Total"))), amount}),
      table({{.flex = 1}, {.width = -1, .align = Qt::AlignRight}},
            {{text(QStringLiteral("Tea")), text(QStringLiteral("40.00"))},
             {text(QStringLiteral("Biscuits")), text(QStringLiteral("120.00"))}}),
      code128(QStringLiteral("S-1001")),
  });
  const QStringList runs = drawnRuns(*doc, 272);
  // The title, two runs for the total row, four table cells and the barcode make eight; the rule
  // adds no run.
  ASSERT_EQ(runs.size(), 8) << runs.join('\n').toStdString();
  // Centred: the title starts as far from the left as its end is from the right.
  const QString title = runs[0];
  EXPECT_TRUE(title.startsWith(QStringLiteral("text "))) << title.toStdString();
  EXPECT_TRUE(title.endsWith(QStringLiteral(" 16 bold: Corner Shop"))) << title.toStdString();
  // A run reads "text x,y size: words". The second word is the position and its part before the
  // comma is x, so "text 90,0 16 bold: Corner Shop" would give 90.
  const int titleX = title.section(' ', 1, 1).section(',', 0, 0).toInt();
  const qreal titleWidth = text(QStringLiteral("Corner Shop"), 16, true)->naturalWidth();
  // Runs carry whole numbers while widths are fractions, hence the tolerance of 1.5 here and
  // below.
  EXPECT_NEAR(titleX, (272 - titleWidth) / 2, 1.5);
  // The fixed child of the row sits at the right edge, the flexible one at the left.
  EXPECT_TRUE(runs[1].startsWith(QStringLiteral("text 0,"))) << runs[1].toStdString();
  const int amountX = runs[2].section(' ', 1, 1).section(',', 0, 0).toInt();
  EXPECT_NEAR(amountX + amount->naturalWidth(), 272, 1.5);
  EXPECT_TRUE(runs[2].endsWith(QStringLiteral("12 bold: 1,250.00")));
  // The auto column is as wide as its widest cell, and its cells end at the right edge.
  const int teaX = runs[4].section(' ', 1, 1).section(',', 0, 0).toInt();
  const int biscuitX = runs[6].section(' ', 1, 1).section(',', 0, 0).toInt();
  // Both amounts end at the same right edge, so the longer 120.00 has to start further left than
  // 40.00.
  EXPECT_LT(biscuitX, teaX);
  EXPECT_EQ(runs[3].section(' ', 1, 1).section(',', 0, 0), QStringLiteral("0"));
  EXPECT_GT(runs[5].section(' ', 1, 1).section(',', 1, 1).toInt(),
            runs[3].section(' ', 1, 1).section(',', 1, 1).toInt())
      << "the second table row sits under the first";
  EXPECT_NEAR(teaX + text(QStringLiteral("40.00"))->naturalWidth(), 272, 1.5);
  EXPECT_EQ(runs.last(), QStringLiteral("code128: S-1001"));
}

TEST(DocumentLayout, StyledRunsWrapAtTheHandSetLineHeight) {
  auto para = std::make_shared<Text>(std::vector<TextRun>{{QStringLiteral("Thank you "), 10, false},
                                                          {QStringLiteral("for shopping with us today"), 14, true}},
                                     TextOptions{.lineHeight = 1.5});
  // At 120 wide the text has to wrap, with two sizes sharing the first line.
  const QSizeF size = para->measure(120);
  ASSERT_GE(para->lineCount(), 2);
  // Every line is 1.5 × the largest size, whatever the fonts' own metrics say.
  EXPECT_DOUBLE_EQ(size.height(), para->lineCount() * 14 * 1.5);
  const QStringList runs = drawnRuns(*para, 120);
  // The small run reports y 0 although a larger one shares its line: the position is the top of
  // the line, not of the letters.
  EXPECT_TRUE(runs[0].startsWith(QStringLiteral("text 0,0 10: Thank you"))) << runs.join('\n').toStdString();
  EXPECT_TRUE(runs[1].contains(QStringLiteral(" 14 bold: for"))) << runs.join('\n').toStdString();
  // The last line starts one line height above the end: at 21 with two lines, at 42 with three.
  EXPECT_TRUE(runs.last().startsWith(QStringLiteral("text 0,%1 ").arg(qRound((para->lineCount() - 1) * 21.0))));
}

TEST(DocumentLayout, BengaliShapesThroughTheBundledFace) {
  // ক্ষ is three code points that the Bengali face joins into one conjunct glyph.
  QTextLayout layout(QStringLiteral("ক্ষমা"), documentFont(14, false));
  // QTextLayout creates lines only between beginLayout and endLayout. The width of 1000 keeps the
  // word on a single line.
  layout.beginLayout();
  layout.createLine().setLineWidth(1000);
  layout.endLayout();
  const QList<QGlyphRun> glyphs = layout.glyphRuns();
  ASSERT_FALSE(glyphs.isEmpty());
  int count = 0;
  for (const QGlyphRun& run : glyphs) {
    // Glyphs from another family would mean that Qt had fallen back to a font of the system.
    EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("Noto Sans Bengali"));
    count += static_cast<int>(run.glyphIndexes().size());
  }
  // The word has five code points. With the first three joined about three glyphs remain; a count
  // of five would mean nothing was joined.
  EXPECT_LT(count, 5);
  // And the element draws it.
  auto bengali = text(QStringLiteral("ধন্যবাদ"), 14);
  const QImage image = renderToImage(*bengali, 100);
  EXPECT_LT(darkest(image, 0, image.height()), 100);
}

TEST(DocumentRender, ImageIsGrayAtThePixelRatioAndCappedInHeight) {
  struct Case {
    const char* name;
    qreal width;
    qreal height;
    qreal ratio;
    Tone tone;
    // Width and height times the ratio: 272 × 3 is 816, and 1123 × 2.5 is 2807.5, which becomes
    // 2808 so that the last part row is kept.
    QSize pixels;
    QImage::Format format;
  };
  const Case cases[] = {
      {"roll 80 at 3", 272, 100, 3, Tone::gray, {816, 300}, QImage::Format_Grayscale8},
      {"A4 page at 2.5", 794, 1123, 2.5, Tone::gray, {1985, 2808}, QImage::Format_Grayscale8},
      {"monochrome", 181, 10, 3, Tone::monochrome, {543, 30}, QImage::Format_Mono},
      {"cut at 20000", 272, 25000, 1, Tone::gray, {272, 20000}, QImage::Format_Grayscale8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // White space fills the upper half and the block the lower, so one image shows both that the
    // paper starts white and that ink lands where the layout put it.
    auto block = std::make_shared<CountingBlock>(c.height / 2);
    auto doc = column({spacer(c.height / 2), block});
    const QImage image = renderToImage(*doc, c.width, c.ratio, c.tone);
    EXPECT_EQ(image.size(), c.pixels);
    EXPECT_EQ(image.format(), c.format);
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), c.ratio);
    // A monochrome image packs eight pixels into a byte, which darkest cannot read, so each image
    // is turned into 8-bit gray first.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // One row on either side of the middle is left out, since with a fractional height the edge
    // may fall inside a pixel row.
    EXPECT_EQ(darkest(gray, 0, c.pixels.height() / 2 - 1), 255) << "the spacer stays white";
    // One black row in the lower half is enough. In the cut case the block begins at row 12500 of
    // 20000, which is still in that half.
    EXPECT_EQ(darkest(gray, c.pixels.height() / 2 + 1, c.pixels.height()), 0) << "the block is black";
  }
  auto empty = column({});
  // A column without children has no height, and the result is a null image, which callers have to
  // expect.
  EXPECT_TRUE(renderToImage(*empty, 272).isNull());
}

TEST(DocumentRender, BandsPaintOnlyTheirChildrenAndMatchTheWholeImage) {
  Elements rows;
  std::vector<std::shared_ptr<CountingBlock>> blocks;
  for (int i = 0; i < 40; ++i) {
    blocks.push_back(std::make_shared<CountingBlock>(4));
    rows.push_back(row({flexible(text(QStringLiteral("Item %1").arg(i))), text(QStringLiteral("%1.00").arg(i * 7))}));
    // The blocks alternate with text rows, so the bands cut through both kinds of children at many
    // places.
    rows.push_back(blocks.back());
  }
  auto doc = column(std::move(rows), 2);
  const QImage whole = renderToImage(*doc, 272);
  // The full render above has already painted each block once, which would spoil the count for the
  // bands.
  for (auto& block : blocks) block->paints = 0;
  const qreal height = doc->size().height();
  const qreal band = 100;  // logical; 300 physical rows: bands meet on whole pixels
  QImage stacked(whole.size(), QImage::Format_Grayscale8);
  int y = 0;
  for (qreal top = 0; top < height; top += band) {
    QImage part = renderBand(*doc, top, band);
    // With its own ratio the part would be drawn scaled down; at 1 each of its pixels lands on one
    // pixel of the stacked image, and y can count physical rows.
    part.setDevicePixelRatio(1);
    ASSERT_EQ(part.width(), whole.width());
    QPainter p(&stacked);
    p.drawImage(0, y, part);
    y += part.height();
  }
  // The bands together must have exactly the rows of the whole, none lost or doubled where two of
  // them meet.
  EXPECT_EQ(y, whole.height());
  const QImage wholeGray = whole.convertToFormat(QImage::Format_Grayscale8);
  // Summed up first, so a mismatch is reported as one number and not as one failure for each
  // pixel.
  int differing = 0;
  for (int py = 0; py < whole.height(); ++py) {
    for (int px = 0; px < whole.width(); ++px) differing += stacked.pixelColor(px, py) != wholeGray.pixelColor(px, py);
  }
  EXPECT_EQ(differing, 0);
  // A block painted in two bands at most: children outside a band are skipped.
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(blocks[i]->paints, 1);
    // A block is 4 high and a band 100, so a block can cross at most one border between bands.
    EXPECT_LE(blocks[i]->paints, 2);
  }
}

TEST(DocumentTone, OnlyBlackAndWhiteInkMakesABlackAndWhiteDocument) {
  // A mid-gray picture needs shades, while the 1-bit one below can hold just two colours; the
  // cases use them to show that a picture is judged by this.
  QImage logo(40, 40, QImage::Format_Grayscale8);
  logo.fill(128);
  QImage bitmap(40, 40, QImage::Format_Mono);
  bitmap.fill(0);
  const TextOptions grayText{.color = QColor(120, 120, 120)};
  struct Case {
    const char* name;
    ElementPtr element;
    bool blackAndWhite;
  };
  // The answer has to come up from any depth: gray is hidden in a row, a table cell, a box's fill
  // or border, and a stack. Even 250,250,250, hard to tell from white by eye, counts as a tint.
  const Case cases[] = {
      {"text, rules and codes",
       column({text(QStringLiteral("Total")), rule(), dashedRule(), code128(QStringLiteral("S-1"), 30, 1.5),
               qrCode(QStringLiteral("https://x.example"), 60), spacer(4)}),
       true},
      {"white box with a black border",
       box(text(QStringLiteral("x")), {.padding = {}, .border = 1, .background = QColor(Qt::white)}), true},
      {"a picture deep in a row", column({row({text(QStringLiteral("x")), flexible(image(logo, 20, 20))})}), false},
      {"a 1-bit picture", image(bitmap, 20, 20), true},
      {"gray text in a table cell",
       table({{}, {}}, {{text(QStringLiteral("a")), text({{QStringLiteral("b")}}, grayText)}}), false},
      {"tinted box", box(text(QStringLiteral("x")), {.padding = {}, .background = QColor(250, 250, 250)}), false},
      {"gray border",
       box(text(QStringLiteral("x")), {.padding = {}, .border = 1, .borderColor = QColor(200, 200, 200)}), false},
      {"gray rule in a stack", stack({{text(QStringLiteral("x"))}, {rule(1, QColor(128, 128, 128)), Position{}}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.element->blackAndWhite(), c.blackAndWhite);
  }
}

TEST(DocumentCodes, QrIsLevelLAtTheSmallestVersion) {
  struct Case {
    const char* name;
    QString data;
    // A QR code of version v has 17 + 4v modules on each side: 21 for version 1 and 25 for version
    // 2.
    int modules;
  };
  const Case cases[] = {
      // Version 1 holds 17 bytes at level L (14 at M).
      {"17 bytes fit version 1", QStringLiteral("https://shop.t/ab"), 21},
      {"18 bytes need version 2", QStringLiteral("https://shop.t/abc"), 25},
      {"empty draws nothing", QString(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QrCode code(c.data, 84);
    EXPECT_EQ(code.modulesPerSide(), c.modules);
    // The code asks for 84 but gets 60, so it shrinks to fit; without data it takes no room at
    // all.
    EXPECT_EQ(code.measure(60).width(), c.modules ? 60 : 0) << "narrowed to the room";
  }
  // The finder pattern's corner is dark and its inner ring light.
  QrCode code(QStringLiteral("hello"), 84);
  // Along the diagonal from the corner come the dark outer ring, the light ring inside it and the
  // dark centre.
  EXPECT_TRUE(code.dark(0, 0));
  EXPECT_FALSE(code.dark(1, 1));
  EXPECT_TRUE(code.dark(2, 2));
}

TEST(DocumentCodes, Code128StartsWithItsStartCodeAndFitsTheWidth) {
  // The start codes B (104) and C (105) as bar and space widths: 2 1 1 2 1 4 and 2 1 1 2 3 2.
  Code128 letters(QStringLiteral("ABC"), 40, 2);
  ASSERT_GE(letters.bars().size(), 3u);
  EXPECT_THAT(std::vector(letters.bars().begin(), letters.bars().begin() + 3),
              ElementsAre(std::pair(0, 2), std::pair(3, 1), std::pair(6, 1)));
  // An even run of digits uses set C, whose start code differs from B in the third bar: 3 modules
  // wide, not 1.
  Code128 digits(QStringLiteral("123456"), 40, 2);
  EXPECT_THAT(std::vector(digits.bars().begin(), digits.bars().begin() + 3),
              ElementsAre(std::pair(0, 2), std::pair(3, 1), std::pair(6, 3)));
  // Six digits take three symbols in set C, as many as the three letters. In set B they would need
  // three more, at 11 modules each.
  EXPECT_LT(digits.modules(), letters.modules() + 11) << "digits pack two to a symbol";
  EXPECT_EQ(letters.measure(1000).width(), letters.modules() * 2);
  EXPECT_LE(letters.measure(50).width(), 50);
  const QImage image = renderToImage(letters, 50);
  // Squeezed into 50, the bars must still come out fully black somewhere and not blur to gray.
  EXPECT_EQ(darkest(image, 0, image.height()), 0);
}

// A small receipt-like page in both languages, written under the build tree to be looked at.
TEST(DocumentRender, SampleDocumentScreenshots) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  struct Case {
    const char* name;
    QString shop;
    QString item;
    QString total;
    QString thanks;
  };
  const Case cases[] = {
      {"en", QStringLiteral("Corner Shop"), QStringLiteral("Tea leaves 500 g"), QStringLiteral("Total"),
       QStringLiteral("Thank you for shopping with us")},
      {"bn", QStringLiteral("কোণার দোকান"), QStringLiteral("চা পাতা ৫০০ গ্রাম"), QStringLiteral("মোট"),
       QStringLiteral("আমাদের সাথে কেনাকাটার জন্য ধন্যবাদ, ক্ষমা করবেন")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain black bar serves as the logo, so no picture file is needed.
    QImage logo(60, 20, QImage::Format_Grayscale8);
    logo.fill(Qt::black);
    auto doc = box(column(
                       {
                           image(logo, 60),
                           text(c.shop, 16, true, Qt::AlignHCenter),
                           dashedRule(),
                           table({{.flex = 1}, {.width = -1, .align = Qt::AlignRight}},
                                 {{text(c.item), text(QStringLiteral("৳1,250.00"))},
                                  {text(c.item + QStringLiteral(" x2")), text(QStringLiteral("৳80.00"))}},
                                 8, 4),
                           rule(),
                           row({flexible(text(c.total, 14, true)), text(QStringLiteral("৳1,330.00"), 14, true)}),
                           spacer(8),
                           box(text(c.thanks, 11, false, Qt::AlignHCenter),
                               {.padding = QMarginsF(6, 6, 6, 6), .border = 1, .background = QColor(230, 230, 230)}),
                           code128(QStringLiteral("S-1001"), 36, 1.5),
                           qrCode(QStringLiteral("https://shop.t/s/1001"), 72),
                       },
                       6, Qt::AlignHCenter),
                   {.padding = QMarginsF(8, 8, 8, 8)});
    // 272 is the width of an 80 mm roll in the other tests, at the default pixel ratio.
    const QImage image = renderToImage(*doc, 272);
    EXPECT_TRUE(image.save(QStringLiteral("%1/document_sample_%2.png").arg(dir, QString::fromLatin1(c.name))));
    const QStringList runs = drawnRuns(*doc, 272);
    // The address has 21 bytes, more than the 17 that version 1 holds, so the code has 25 modules
    // on a side.
    EXPECT_TRUE(runs.contains(QStringLiteral("qr 25: https://shop.t/s/1001"))) << runs.join('\n').toStdString();
  }
}

TEST(DocumentLayout, FacesSlantLinesAndBreaks) {
  const QString word = QStringLiteral("illicit minimum");
  // The proportional face sets narrow letters narrow; the mono face gives every letter one width.
  const qreal mono = text({{.text = word, .size = 14}}, {})->naturalWidth();
  const qreal sans = text({{.text = word, .size = 14}}, {.face = Face::sans})->naturalWidth();
  // The word is mostly i, l and t, where a proportional face saves the most; 0.85 asks for a clear
  // difference, not one of rounding.
  EXPECT_LT(sans, mono * 0.85);
  // Italic, underline and semi-bold each draw other pixels than the plain face; semi-bold less
  // ink than bold.
  const auto ink = [](const TextRun& run) {
    ElementPtr e = text({run}, {.face = Face::sans});
    const QImage image = renderToImage(*e, 200, 2);
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += 255 - image.constScanLine(y)[x];
    return std::make_pair(image, sum);
  };
  const auto [plain, plainInk] = ink({.text = word, .size = 14});
  const auto [italic, italicInk] = ink({.text = word, .size = 14, .italic = true});
  const auto [underline, underlineInk] = ink({.text = word, .size = 14, .underline = true});
  const auto [semi, semiInk] = ink({.text = word, .size = 14, .weight = 600});
  const auto [bold, boldInk] = ink({.text = word, .size = 14, .bold = true});
  // Slanting may add or remove ink, so the pictures are compared and not the sums.
  EXPECT_NE(italic, plain);
  EXPECT_GT(underlineInk, plainInk);
  // Weight 600 has to lie strictly between plain and bold; a face without it, replaced by one of
  // those two, would match one of the sums.
  EXPECT_GT(semiInk, plainInk);
  EXPECT_LT(semiInk, boldInk);
  // The underline is a row of ink under the letters, across the word.
  int lastInkRow = 0;
  for (int y = 0; y < underline.height(); ++y)
    if (darkest(underline, y, y + 1) < 128) lastInkRow = y;
  EXPECT_GT(lastInkRow, 0);

  // A newline breaks the line; so does a line break inside a run of its own.
  ElementPtr broken = text({{.text = QStringLiteral("Nodi\nMobile"), .size = 12}}, {});
  // Lines are counted during layout, so the element is measured first. At 272 both words would fit
  // on one line, so the second line comes from the newline.
  broken->measure(272);
  EXPECT_EQ(static_cast<Text&>(*broken).lineCount(), 2);
}

TEST(DocumentFlow, PagesAreCutBetweenLinesNeverThroughOne) {
  // Ten lines of 20 px in one paragraph, then a picture-like block that cannot be cut.
  QString lines;
  for (int i = 0; i < 10; ++i) lines += QStringLiteral("Line %1\n").arg(i);
  // Drops the last newline, which would otherwise add an empty eleventh line and shift the heights
  // below.
  lines.chop(1);
  ElementPtr paragraph = text({{.text = lines, .size = 10}}, {.lineHeight = 2});
  ElementPtr doc = column({paragraph, std::make_shared<CountingBlock>(50)}, 5);
  doc->measure(200);
  // Ten lines of 10 × 2 make 200, then a gap of 5 and the block of 50: the paragraph covers 0 to
  // 200 and the block 205 to 255.
  ASSERT_EQ(doc->size().height(), 255);
  // 55 falls inside the third line, from 40 to 60, so the cut moves up to 40.
  EXPECT_EQ(doc->cutAbove(55), 40) << "the last whole line above";
  EXPECT_EQ(doc->cutAbove(202), 202) << "in the room between two children";
  EXPECT_EQ(doc->cutAbove(230), 205) << "above the block that cannot be cut";
  // The first page has room for 55 and the later ones for 100. The cut at 55 moves up to 40, 140
  // is already between two lines, 240 falls in the block and moves up to 205, and the last page
  // takes the rest.
  const std::vector<std::pair<qreal, qreal>> bands = flowBands(*doc, 55, 100);
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands[0], std::make_pair(qreal(0), qreal(40)));
  EXPECT_EQ(bands[1], std::make_pair(qreal(40), qreal(140)));
  EXPECT_EQ(bands[2], std::make_pair(qreal(140), qreal(205)));
  EXPECT_EQ(bands[3], std::make_pair(qreal(205), qreal(255)));
  // Each band draws its own lines, every line once over all of them.
  QStringList drawn;
  for (const auto& [from, to] : bands) {
    ElementPtr page = band(doc, from, to);
    for (const QString& run : drawnRuns(*page, 200)) {
      // The number after the comma is y, counted from the top of the band and not of the document,
      // so it has to lie within the band's own height.
      const int y = run.section(u' ', 1, 1).section(u',', 1).toInt();
      EXPECT_GE(y, 0);
      EXPECT_LT(y, to - from);
      // Keeps just the words after the position and style, so that a line drawn in two bands would
      // show as a duplicate.
      drawn << run.section(QStringLiteral(": "), 1);
    }
  }
  EXPECT_EQ(drawn.size(), 10);
  // Ten runs without a repeat mean that each line was drawn once: none lost at a cut and none
  // drawn on both sides of it.
  EXPECT_EQ(drawn.removeDuplicates(), 0);
  // A band paints nothing outside its rows.
  const QImage last = renderToImage(*band(doc, bands[2].first, bands[2].second), 200, 1);
  EXPECT_EQ(last.height(), 65);
  // The text ends at 200, row 60 of this band, which leaves the gap of 5 rows. Ink there would be
  // the top of the block showing through.
  EXPECT_EQ(darkest(last, 60, 65), 255) << "the block below is not drawn into the band above it";
}

}  // namespace
}  // namespace ivrelt::doc
