/*
 * Checks the way of a receipt or invoice from paper sizes through PDF bytes to the print jobs. The
 * PDF tests read the bytes back with ReadPdf, rasterise a page so that one source pixel falls on
 * one page pixel, and compare it with the source, so a wrong scale, slice or margin shows as a
 * large mean difference. The sending tests hand the bytes to FakePrinting, which records jobs and
 * gives scripted answers. The last tests go through a provider container with print settings saved
 * in a real database file.
 */
#include "features/printing/public/print_output.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/db/app_database.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "fake_printing.h"
#include "features/printing/model/image_pdf.h"
#include "features/printing/public/document/render.h"
#include "pdf_read_back.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::FakePrinting;
using test::meanDifference;
using test::nearestDifference;
using test::ReadPdf;
using test::run;

// The reference for blank areas; a page without ink differs from it by about 0.
QImage white(QSize size) {
  QImage image(size, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  return image;
}

// Bold stripes that differ along the height, so a wrong slice or offset shows.
QImage stripes(int width, int height) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QPainter p(&image);
  // Each stripe is 45 rows of black in a step of 90, and its width runs through 1/5, 2/5, 3/5 and
  // 4/5 of the image. The pattern repeats after 360 rows, so an offset check must not shift by a
  // multiple of that.
  for (int y = 0; y < height; y += 90) p.fillRect(QRect(0, y, width * (1 + (y / 90) % 4) / 5, 45), Qt::black);
  p.end();
  return image;
}

// Holds nothing but black text and rules, which the one-bit test relies on. Every second line is
// bold and the numbers rise, so bands from different places differ.
doc::ElementPtr longDocument(int rows) {
  doc::Elements children;
  for (int i = 0; i < rows; ++i) {
    children.push_back(doc::row({doc::flexible(doc::text(QStringLiteral("Line %1").arg(i), 14, i % 2 == 0)),
                                 doc::text(QStringLiteral("%1.00").arg(i * 13), 14)}));
    children.push_back(doc::rule(2));
  }
  return doc::column(std::move(children), 6);
}

// The sizes follow from millimetres at 72 points per 25.4 mm: a 58 mm roll is 164.41 pt wide with
// a 48 mm image of 136.06 pt, and A4 is 210 mm with an image of 190 mm.
TEST(PrintPaper, TableOfCaptureWidthsRatiosAndPages) {
  struct Case {
    const char* name;
    int paper;
    bool roll;
    qreal captureWidth;
    int bitmapWidth;
    qreal pageWidthPt;
    qreal imageWidthPt;
  };
  const Case cases[] = {
      {"58 mm roll", 58, true, 181, 543, 164.41, 136.06},
      {"80 mm roll", 80, true, 272, 816, 226.77, 204.09},
      {"A4", 0, false, 718, 2154, 595.28, 538.58},
      {"any other number is A4", 76, false, 718, 2154, 595.28, 538.58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaperLayout sheet = paperLayout(c.paper);
    EXPECT_EQ(sheet.roll, c.roll);
    EXPECT_EQ(sheet.captureWidth, c.captureWidth);
    // Every capture width is rendered at three pixels to one: 181 gives 543, 272 gives 816 and 718
    // gives 2154.
    EXPECT_EQ(qRound(sheet.captureWidth * sheet.pixelRatio), c.bitmapWidth);
    EXPECT_NEAR(sheet.paperMm * kPointsPerMm, c.pageWidthPt, 0.01);
    EXPECT_NEAR(sheet.imageMm * kPointsPerMm, c.imageWidthPt, 0.01);
  }
}

// The image is scaled to the image width of the paper and 8 mm, or 22.677 pt, are added. For 543 ×
// 1086 on 58 mm that is 136.063 × 2 + 22.677, about 294.8 pt; with no rows only the 8 mm remain.
TEST(PrintPaper, RollPageHeightIsTheScaledImagePlusEightMillimetres) {
  struct Case {
    const char* name;
    int paper;
    int width;
    int height;
    QSizeF points;
  };
  const Case cases[] = {
      {"80 mm, square", 80, 816, 816, {226.7717, 204.0945 + 22.6772}},
      {"80 mm, long", 80, 816, 30000, {226.7717, 204.0945 * 30000 / 816 + 22.6772}},
      {"58 mm", 58, 543, 1086, {164.4094, 136.0630 * 2 + 22.6772}},
      {"58 mm, empty", 58, 543, 0, {164.4094, 22.6772}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QSizeF got = rollPageSize(c.paper, c.width, c.height);
    EXPECT_NEAR(got.width(), c.points.width(), 0.001);
    EXPECT_NEAR(got.height(), c.points.height(), 0.01);
  }
}

// For the receipt bitmap one page takes 2154 × 277 / 190 = 3140.3 rows, so 3140 rows fit and 3141
// need a second page. An exact multiple must not open an empty page, and no height at all still
// counts as one.
TEST(PrintPaper, A4PageCountsAtTheBoundary) {
  struct Case {
    const char* name;
    qreal width;
    qreal height;
    int pages;
  };
  // A content box is 190 × 277 mm: an image 1900 px wide fills one with 2770 rows.
  const Case cases[] = {
      {"exactly one box", 1900, 2770, 1},
      {"one row more", 1900, 2771, 2},
      {"a little less", 1900, 2769, 1},
      {"exactly two boxes", 1900, 5540, 2},
      {"zero height", 2154, 0, 1},
      {"receipt bitmap, one page of rows", 2154, 3140, 1},
      {"receipt bitmap, just over", 2154, 3141, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a4PageCount(c.width, c.height), c.pages);
  }
}

TEST(ReceiptPdf, RollIsOnePageOfTheFormulaShowingTheImage) {
  // 816 px is the bitmap width for 80 mm paper, so nothing has to be resized before it goes into
  // the PDF.
  const QImage image = stripes(816, 2400);
  ReadPdf pdf(receiptPdf(image, 80));
  ASSERT_EQ(pdf.pages(), 1);
  EXPECT_EQ(pdf.title(), QStringLiteral("Receipt"));
  const QSizeF want = rollPageSize(80, 816, 2400);
  EXPECT_NEAR(pdf.pagePoints(0).width(), want.width(), 0.5);
  EXPECT_NEAR(pdf.pagePoints(0).height(), want.height(), 0.5);
  // At 4 px per pt the 72 mm image is 816 px wide, starting 4 mm (45 px) in and 2 mm (23 px) down.
  const qreal ppp = 816 / (72 * kPointsPerMm);
  // At this scale the page shows the image 1:1, so the crop below can be compared pixel by pixel;
  // the small allowance covers what rasterising does to edges.
  const QImage page = pdf.render(0, ppp);
  const int left = qRound(4 * kPointsPerMm * ppp);
  const int top = qRound(2 * kPointsPerMm * ppp);
  EXPECT_LT(meanDifference(page.copy(left, top, 816, 2400), image), 6.0);
  // A shift of 45 rows is half a stripe step, so black falls on white. This proves that the limit
  // above can tell a misplaced image.
  EXPECT_GT(meanDifference(page.copy(left, top + 45, 816, 2400), image), 30.0) << "an offset would show";
}

TEST(ReceiptPdf, A4ImageGivesEachPageItsOwnBand) {
  const int width = 2154;
  const int rowsPerPage = qRound(width * 277.0 / 190.0);  // 3140
  // Two full pages and 500 rows more: 6780 rows, so the third page is mostly empty.
  const QImage image = stripes(width, rowsPerPage * 2 + 500);
  ReadPdf pdf(receiptPdf(image, 0));
  ASSERT_EQ(pdf.pages(), 3);
  const qreal ppp = width / (190 * kPointsPerMm);  // pixels of the image per point
  const int margin = qRound(10 * kPointsPerMm * ppp);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(pdf.pagePoints(k).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pagePoints(k).height(), 841.89, 0.5);
    const QImage page = pdf.render(k, ppp);
    // Full pages compare 3140 rows; the last has only 6780 - 6280 = 500 left.
    const int rows = std::min(rowsPerPage, image.height() - k * rowsPerPage);
    EXPECT_LT(meanDifference(page.copy(margin, margin, width, rows), image.copy(0, k * rowsPerPage, width, rows)), 6.0);
  }
  // Below the rest, the last page is blank.
  const QImage last = pdf.render(2, ppp);
  // Starts 100 rows below the end of the 500 remaining rows, clear of any soft edge, and its 2000
  // rows stay inside the content box.
  EXPECT_LT(meanDifference(last.copy(margin, margin + 600, width, 2000), white({width, 2000})), 1.0);
  // A zero-height image still gives a page.
  ReadPdf empty(receiptPdf(QImage(), 0));
  // A printer needs at least one page, so a null image must not give a PDF without any.
  EXPECT_EQ(empty.pages(), 1);
}

TEST(ReceiptPdf, A4ElementPrintsBandByBandPastTheRenderCap) {
  // About 26000 logical px: a single bitmap would be cut at 20000.
  doc::ElementPtr doc = longDocument(700);
  const QByteArray bytes = receiptPdf(*doc, 0);
  // Read after receiptPdf, as the test itself never lays the element out.
  const qreal height = doc->size().height();
  ASSERT_GT(height, doc::kMaxRenderHeight);
  ReadPdf pdf(bytes);
  const int pages = a4PageCount(718, height);
  EXPECT_EQ(pdf.pages(), pages);
  // The last page shows the end of the document, and its band matches the element's own band.
  const qreal band = 718 * 277.0 / 190.0;
  const qreal ppp = 718 / (190 * kPointsPerMm);  // logical px per point
  const int margin = qRound(10 * kPointsPerMm * ppp);
  // The first page shows that the start is right, the last that small errors do not add up from
  // band to band and that the end is not cut off.
  for (int k : {0, pages - 1}) {
    SCOPED_TRACE(k);
    const QImage page = pdf.render(k, ppp);
    QImage want = doc::renderBand(*doc, k * band, band, 1);
    want.setDevicePixelRatio(1);
    // The expected band is drawn at one pixel per logical px, while the page shrinks a finer
    // bitmap to that size. Text edges differ more than in a 1:1 comparison, hence the wider limit.
    EXPECT_LT(meanDifference(page.copy(margin, margin, want.width(), want.height()), want), 12.0);
  }
  // Each page's bitmap is one band of gray (about 7 MB), not a 32-bit bitmap of the whole (230 MB).
  const QImage firstBand = doc::renderBand(*doc, 0, band);
  EXPECT_EQ(firstBand.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(firstBand.width(), 2154);
  // The 3140.3 rows of a page are rounded up, so a band may have one row more than 3140.
  EXPECT_LE(firstBand.height(), 3141);
}

TEST(ReceiptPdf, RollElementOfAnyLengthIsOnePageWithItsEnd) {
  struct Case {
    const char* name;
    int paper;
    doc::Tone tone;
  };
  const Case cases[] = {
      {"80 mm, gray", 80, doc::Tone::gray},
      {"58 mm, gray", 58, doc::Tone::gray},
      {"80 mm, 1-bit", 80, doc::Tone::monochrome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // About 26000 logical px, past the 20000 a single bitmap is cut at.
    doc::ElementPtr doc = longDocument(700);
    ReadPdf pdf(receiptPdf(*doc, c.paper, c.tone));
    const PaperLayout sheet = paperLayout(c.paper);
    ASSERT_GT(doc->size().height(), doc::kMaxRenderHeight);
    const int width = qRound(sheet.captureWidth * 3);
    const int rows = doc::renderedRows(*doc, 3);
    // Part rows are rounded up so the last line of ink is not lost. Taking off 1e-6 first keeps
    // floating point noise on a whole number from adding a row.
    EXPECT_EQ(rows, qCeil(doc->size().height() * 3 - 1e-6));
    ASSERT_EQ(pdf.pages(), 1);
    // The page height must come from the rows really rendered; a height taken from a capped bitmap
    // would be far too short here.
    const QSizeF want = rollPageSize(c.paper, width, rows);
    EXPECT_NEAR(pdf.pagePoints(0).width(), want.width(), 0.01);
    EXPECT_NEAR(pdf.pagePoints(0).height(), want.height(), 0.01);
    // Rasterised with one image pixel to a page pixel; the first and the last band of the page
    // are the element's own.
    const qreal ppp = width / (sheet.imageMm * kPointsPerMm);
    // The image is centred across the roll: (80 - 72) / 2 = 4 mm on the wide paper, (58 - 48) / 2
    // = 5 mm on the narrow one.
    const int left = qRound((sheet.paperMm - sheet.imageMm) / 2 * kPointsPerMm * ppp);
    const int top = qRound(2 * kPointsPerMm * ppp);
    // The second start covers the last 1200 rows, which lie past the cap and would be the first to
    // go missing.
    for (const int from : {0, rows - 1200}) {
      SCOPED_TRACE(from);
      // The band is asked for in logical px, so 1200 rows at three to one are 400, and the start
      // is divided likewise. The tone must match the one printed, or gray edges would be compared
      // with black and white ones.
      QImage band = doc::renderBand(*doc, from / 3.0, 1200 / 3.0, 3, c.tone);
      band.setDevicePixelRatio(1);
      ASSERT_EQ(band.height(), 1200);
      // Without ink a blank page would pass the comparison below.
      EXPECT_GT(meanDifference(band, white(band.size())), 2.0) << "the band has ink";
      // Three rows more are read on each side, which is the vertical shift nearestDifference
      // tries. The band therefore begins at row 3 of this picture and every shifted crop stays
      // inside it.
      const QImage page = pdf.renderRows(0, ppp, top + from - 3, 1206);
      EXPECT_LT(nearestDifference(page, {left, 3}, band), 6.0);
    }
    // Below the image, 6 mm of white.
    const QImage below = pdf.renderRows(0, ppp, top + rows + 2, 40);
    // 6 mm are about 68 rows at this scale, so 40 rows starting 2 below the image stay on the
    // page.
    EXPECT_LT(meanDifference(below, white(below.size())), 1.0);
  }
}

// The pixel depth is chosen from what the receipt contains, on a roll and on A4 alike; the caller
// passes no tone here.
TEST(ReceiptPdf, ABlackAndWhiteReceiptGoesAsOneBitAPictureKeepsItsGrays) {
  QImage logo(60, 60, QImage::Format_Grayscale8);
  // A middle gray is neither black nor white, so one bit per pixel could not hold it.
  logo.fill(100);
  struct Case {
    const char* name;
    doc::ElementPtr element;
    QByteArray bits;
  };
  const Case cases[] = {
      {"text only", longDocument(5), "/BitsPerComponent 1 "},
      {"with a logo", doc::column({doc::image(logo, 60, 60), longDocument(5)}), "/BitsPerComponent 8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int paper : {80, 0}) {
      const QByteArray bytes = receiptPdf(*c.element, paper);
      // The image's entry stands in the PDF as plain text and can be searched for. The blank after
      // the number is part of the search, so 1 does not also match a longer number.
      EXPECT_TRUE(bytes.contains(c.bits)) << paper;
      // Either way the page shows the receipt.
      const qreal ppp = paperLayout(paper).captureWidth * 3 / (paperLayout(paper).imageMm * kPointsPerMm);
      ReadPdf pdf(bytes);
      // The first 400 rows hold the top margin and the first lines, enough to show ink without
      // rasterising the whole page.
      const QImage page = pdf.renderRows(0, ppp, 0, 400);
      EXPECT_GT(meanDifference(page, white(page.size())), 2.0) << paper;
    }
  }
}

TEST(ImagePdf, EachPixelFormReadsBackAsItsImage) {
  // 543 px: gray rows are padded in memory, 1-bit rows end inside a byte.
  const QImage gray = stripes(543, 700);
  // The stripes are pure black and white, so a plain threshold loses nothing and the result can be
  // compared with the gray original's look.
  const QImage mono = gray.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
  QImage lightFirst = mono;
  // Flipping the bits and swapping the two table colours gives the same picture with the opposite
  // meaning of a bit. A writer that ignored the colour table would print it as a negative.
  lightFirst.invertPixels();
  lightFirst.setColorTable({mono.color(1), mono.color(0)});
  // The stripes in red and blue by turns.
  QImage colour = gray.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < colour.height(); ++y) {
    // Stripes change between red and blue every 90 rows; only the dark pixels take the ink, so the
    // ground stays white.
    const QRgb ink = (y / 90) % 2 == 0 ? qRgb(200, 20, 20) : qRgb(20, 20, 200);
    QRgb* line = reinterpret_cast<QRgb*>(colour.scanLine(y));
    for (int x = 0; x < colour.width(); ++x)
      if (qGray(line[x]) < 128) line[x] = ink;
  }
  struct Case {
    const char* name;
    QImage image;
  };
  const Case cases[] = {
      {"gray", gray},
      {"1-bit, dark colour first", mono},
      {"1-bit, light colour first", lightFirst},
      {"colour", colour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The title has letters outside Latin-1, so it reads back right only if the writer encodes it
    // as Unicode text.
    ImagePdf writer(QStringLiteral("চালান INV-7"));
    // At 2 px a point the image lands 1:1 at (20, 30).
    writer.addPage(QSizeF(300, 400), QRectF(10, 15, 543 / 2.0, 350), c.image);
    ReadPdf pdf(writer.finish());
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_EQ(pdf.title(), QStringLiteral("চালান INV-7"));
    EXPECT_NEAR(pdf.pagePoints(0).width(), 300, 0.01);
    EXPECT_NEAR(pdf.pagePoints(0).height(), 400, 0.01);
    // This rendering is gray, so for the colour image it proves shape and lightness only; the hues
    // are checked after the loop.
    const QImage page = pdf.render(0, 2);
    EXPECT_LT(meanDifference(page.copy(20, 30, 543, 700), c.image), 2.0);
    EXPECT_GT(meanDifference(page.copy(20, 60, 543, 700), c.image), 20.0) << "an offset would show";
  }
  ImagePdf writer(QStringLiteral("x"));
  writer.addPage(QSizeF(300, 400), QRectF(10, 15, 543 / 2.0, 350), colour);
  const QImage page = ReadPdf(writer.finish()).renderColor(0, 2);
  // Both points lie inside a stripe: row 10 in the first, red one and row 100 in the second, blue
  // one. Adding (20, 30) moves them from the image to its place on the page.
  for (const auto& [at, want] :
       {std::pair{QPoint(10, 10), QColor(200, 20, 20)}, {QPoint(10, 100), QColor(20, 20, 200)}}) {
    const QColor got = page.pixelColor(at + QPoint(20, 30));
    EXPECT_NEAR(got.red(), want.red(), 3);
    EXPECT_NEAR(got.blue(), want.blue(), 3);
  }
}

// A page is announced with its number of rows first, and the rows then come in as many calls as
// the caller likes. The page keeps its announced size whether too few or too many arrive.
TEST(ImagePdf, RowsArriveInBandsAndMissingOnesAreWhite) {
  const QImage image = stripes(544, 900);
  ImagePdf writer(QStringLiteral("Receipt"));
  // Announced 800 rows, given 250 + 450: the rest stays white. Then 300 rows given 900: the
  // surplus is dropped. Then a blank page.
  writer.beginPage(QSizeF(292, 420), QRectF(10, 10, 272, 400), 544, 800, ImagePdf::Pixels::gray);
  writer.addRows(image.copy(0, 0, 544, 250));
  writer.addRows(image.copy(0, 250, 544, 450));
  // Starting a page ends the one before it, which is still 100 rows short here.
  writer.beginPage(QSizeF(292, 170), QRectF(10, 10, 272, 150), 544, 300, ImagePdf::Pixels::gray);
  writer.addRows(image);
  // No image area and no rows: the page exists with its size alone.
  writer.beginPage(QSizeF(100, 100), {}, 0, 0, ImagePdf::Pixels::gray);
  ReadPdf pdf(writer.finish());
  ASSERT_EQ(pdf.pages(), 3);
  const QImage page = pdf.render(0, 2);
  EXPECT_LT(meanDifference(page.copy(20, 20, 544, 700), image.copy(0, 0, 544, 700)), 2.0);
  // Row 700 is the first one never given; with the 20 px margin it falls on page row 720.
  EXPECT_LT(meanDifference(page.copy(20, 720, 544, 100), white({544, 100})), 1.0);
  EXPECT_GT(meanDifference(image.copy(0, 700, 544, 100), white({544, 100})), 20.0) << "the given rows were not white";
  // Comparing with the first 300 rows shows that the surplus came off the end, and that it did not
  // run over into the next page.
  EXPECT_LT(meanDifference(pdf.render(1, 2).copy(20, 20, 544, 300), image.copy(0, 0, 544, 300)), 2.0);
  EXPECT_NEAR(pdf.pagePoints(2).width(), 100, 0.01);
}

// Each element becomes one page, in order, and the page is A4 whatever the height of the element.
TEST(ReceiptPdf, PagesAreA4EachStretchedOverItsPage) {
  std::vector<doc::ElementPtr> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(
        doc::box(doc::column({doc::text(QStringLiteral("Page %1").arg(i + 1), 24, true), doc::spacer(1000)}),
                 {.padding = QMarginsF(40, 40, 40, 40), .background = QColor(250, 250, 250)}));
  }
  ReadPdf pdf(pagesPdf(pages, QStringLiteral("Invoice INV-7")));
  ASSERT_EQ(pdf.pages(), 3);
  EXPECT_EQ(pdf.title(), QStringLiteral("Invoice INV-7"));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(pdf.pagePoints(k).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pagePoints(k).height(), 841.89, 0.5);
  }
  // The picture is written next to the test program for a person to look at; no check reads it.
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  pdf.render(0, 1).save(dir + QStringLiteral("/a4_page_1.png"));
}

// An outcome holds whether it printed and on which printer. The dialog sends one job and names no
// printer, even with three copies set; a direct print sends one job per copy and stops at the
// first refusal, so refusing the second of three leaves two jobs.
TEST(PrintSend, DialogOrDirectCopiesAsTheSettingsSay) {
  const QByteArray bytes("%PDF-1.4 test");
  const PrintSettings chosen{
      .printerUrl = QStringLiteral("ipp://counter"), .printerName = QStringLiteral("Counter"), .copies = 3};
  struct Case {
    const char* name;
    PrintSettings settings;
    bool dialog;
    std::vector<bool> answers;
    int jobs;
    PrintOutcome outcome;
  };
  const Case cases[] = {
      {"no printer: the dialog", PrintSettings{.copies = 3}, false, {}, 1, {true, std::nullopt}},
      {"dialog asked although a printer is chosen", chosen, true, {}, 1, {true, std::nullopt}},
      {"three copies", chosen, false, {}, 3, {true, QStringLiteral("Counter")}},
      {"second copy refused", chosen, false, {true, false}, 2, {false, QStringLiteral("Counter")}},
      {"first copy refused", chosen, false, {false}, 1, {false, QStringLiteral("Counter")}},
      {"no display name",
       chosen.copyWith({.printerName = std::optional<QString>(), .copies = 1}),
       false,
       {},
       1,
       {true, QStringLiteral("ipp://counter")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrinting service;
    // One answer is used per job, in order. The cases with an empty list expect success, so a job
    // without a scripted answer is accepted.
    service.answers = c.answers;
    const PrintOutcome got = run(
        sendPdf(service, c.settings, bytes, QStringLiteral("Receipt S-1"), c.dialog, /*ownSettingsWhenDirect=*/false));
    EXPECT_EQ(got, c.outcome);
    ASSERT_EQ(static_cast<int>(service.jobs.size()), c.jobs);
    for (const FakePrinting::Job& job : service.jobs) {
      EXPECT_EQ(job.pdf, bytes);
      EXPECT_EQ(job.jobName, QStringLiteral("Receipt S-1"));
      // The dialog opens when it is asked for or when no printer has been chosen.
      EXPECT_EQ(job.dialog, !c.settings.printerUrl || c.dialog);
      EXPECT_EQ(job.ownSettings, job.dialog) << "the dialog uses the printer's settings, a direct receipt not";
      if (!job.dialog) {
        EXPECT_EQ(job.printerId, QStringLiteral("ipp://counter"));
        // The outcome names a printer in all direct cases, so reading it is valid here; in the
        // dialog cases it is empty, which is why this stays inside the condition. Without a
        // display name both show the printer's URL.
        EXPECT_EQ(job.printerName, *c.outcome.printer);
      }
    }
  }
  FakePrinting cancelled;
  cancelled.dialogAnswer = false;
  // Closing the dialog without printing gives the plain default outcome.
  EXPECT_EQ(run(sendPdf(cancelled, {}, bytes, QStringLiteral("x"), false, false)), PrintOutcome{});
}

// Runs the print calls as the app does, with settings saved in a database and printing replaced by
// the fake. The member order matters: the database needs the folder's path when it opens, and the
// container, which holds the address of services_, is declared last so that it is destroyed first.
class PrintCallsTest : public ::testing::Test {
 protected:
  PrintCallsTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {
    services_.add(std::make_unique<FakePrinting>());
    container_ = std::make_unique<ProviderContainer>(
        std::vector<Override>{override(databaseProvider, db_), override(platformServicesProvider, &services_)});
  }
  // The cast holds because the constructor registers a FakePrinting for this service.
  FakePrinting& fake() { return static_cast<FakePrinting&>(*services_.get<platform::Printing>()); }
  // Saves through the same notifier the app uses and waits for it to finish, so a print started
  // next finds the settings.
  void choose(PrintSettings settings) { run(container_->notifier(printSettingsProvider).save(std::move(settings))); }

  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  platform::PlatformServices services_;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(PrintCallsTest, PrintRenderedPutsTheReceiptOnItsPaper) {
  choose({.printerUrl = QStringLiteral("counter"), .copies = 2});
  const PrintOutcome got = run(printRendered(*container_, longDocument(10), QStringLiteral("Receipt"), 58));
  // No display name was saved, so the outcome falls back to the URL.
  EXPECT_EQ(got, (PrintOutcome{true, QStringLiteral("counter")}));
  ASSERT_EQ(fake().jobs.size(), 2u);
  // A direct receipt brings its own paper size and does not use the printer's settings, unlike the
  // pages of an invoice or quotation below.
  EXPECT_FALSE(fake().jobs[0].ownSettings);
  ReadPdf roll(fake().jobs[0].pdf);
  ASSERT_EQ(roll.pages(), 1);
  EXPECT_NEAR(roll.pagePoints(0).width(), 164.41, 0.5);

  // The fake keeps adding to its list, so it is cleared to count the second print alone.
  fake().jobs.clear();
  run(printRendered(*container_, longDocument(300), QStringLiteral("Receipt"), 0));
  ASSERT_EQ(fake().jobs.size(), 2u);
  ReadPdf a4(fake().jobs[0].pdf);
  // At the row height of the long documents above, 300 lines come to about 11000 logical px,
  // against 1046.8 on a page.
  EXPECT_GT(a4.pages(), 1);
  EXPECT_NEAR(a4.pagePoints(0).height(), 841.89, 0.5);
}

TEST_F(PrintCallsTest, PrintPagesOpensTheDialogWhenAskedAndUsesThePrintersSettingsDirect) {
  choose({.printerUrl = QStringLiteral("counter"), .printerName = QStringLiteral("Counter")});
  const std::vector<doc::ElementPtr> pages{doc::text(QStringLiteral("one")), doc::text(QStringLiteral("two"))};
  // The last argument asks for the dialog although a printer is chosen, and the outcome then names
  // none. Left out, the same pages go straight to the chosen printer.
  EXPECT_EQ(run(printPages(*container_, pages, QStringLiteral("Quotation Q-1"), true)), PrintOutcome{true});
  EXPECT_EQ(run(printPages(*container_, pages, QStringLiteral("Quotation Q-1"))),
            (PrintOutcome{true, QStringLiteral("Counter")}));
  ASSERT_EQ(fake().jobs.size(), 2u);
  EXPECT_TRUE(fake().jobs[0].dialog);
  EXPECT_FALSE(fake().jobs[1].dialog);
  // Direct pages keep the settings of the printer, where a direct receipt does not.
  EXPECT_TRUE(fake().jobs[1].ownSettings);
  EXPECT_EQ(ReadPdf(fake().jobs[1].pdf).pages(), 2);
}

TEST_F(PrintCallsTest, PrintersAreListedAndAFailureListsNone) {
  fake().installed = {{.id = QStringLiteral("counter"), .name = QStringLiteral("Counter"), .isDefault = true},
                      {.id = QStringLiteral("office"), .name = QString()}};
  {
    std::vector<platform::PrinterEntry> seen;
    Subscription sub = container_->listen(
        printersProvider,
        [&](const auto& v) {
          // The provider can also report that it is still waiting or has failed; only a real list
          // is taken.
          if (v.hasValue()) seen = v.value();
        },
        true);
    // The list arrives later through the event loop, so the test runs the loop until both printers
    // are there.
    ASSERT_TRUE(test::spinUntil([&] { return seen.size() == 2; }));
    EXPECT_TRUE(seen[0].isDefault);
    EXPECT_TRUE(seen[1].name.isEmpty());
  }
  // The block above ended the first subscription. Pending events are run before listening again,
  // so the second listener makes the fake list its printers anew and meets the failure.
  test::drainEvents();
  fake().listFails = true;
  // Starts as false, so only a delivered list without entries can turn it true; a failure passed
  // on as an error would not.
  bool empty = false;
  Subscription sub = container_->listen(
      printersProvider,
      [&](const auto& v) {
        if (v.hasValue()) empty = v.value().empty();
      },
      true);
  EXPECT_TRUE(test::spinUntil([&] { return empty; }));
}

}  // namespace
}  // namespace ivrelt
