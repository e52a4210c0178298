// The Z report: what it prints, in order, and the report itself on the 58 and 80 mm rolls, read
// back from its PDF and kept as PNG under the build tree for a person to look at.
#include "features/shifts/model/z_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>

#include "features/printing/public/document/render.h"
#include "features/printing/public/print_output.h"
#include "printing/pdf_read_back.h"
#include "shift_fixtures.h"
#include "today/today_fixtures.h"

namespace ivrelt {
namespace {

ZReportView reportOf(const api::SessionDetailDto& shift, const char* locale = "en") {
  ZReportView view;
  view.shift = shift;
  // The shop's name in the heading comes from this context, since the shift's JSON does not hold
  // it.
  view.context = test::managerContext();
  view.texts = PosStrings(QString::fromLatin1(locale));
  // A fixed print time keeps the last line the same on every run: 15:10 UTC prints as 21:10, six
  // hours ahead, like the other times on the report.
  view.printTime = *Instant::parseIso8601(u"2026-03-05T15:10:00Z");
  return view;
}

// The texts drawn, without positions.
// Wide enough that no line wraps.
QStringList drawnTexts(const ZReportView& view, qreal width = 1600) {
  doc::ElementPtr element = view.build();
  QStringList out;
  for (const QString& run : doc::drawnRuns(*element, width)) {
    // The first ": " ends the run's position, and whatever follows is the text. Later ones stay in
    // the text, so "Opened: Rahim" comes out whole. Runs that are not text are skipped.
    const qsizetype colon = run.indexOf(QStringLiteral(": "));
    if (run.startsWith(u"text ") && colon > 0) out << run.mid(colon + 2);
  }
  return out;
}

TEST(ZReport, AClosedShiftInOrder) {
  const QStringList texts = drawnTexts(reportOf(test::detailDto()));
  // Only the start of the report is compared line by line; the rest is looked up by content. The
  // no-break space between date and time is part of the expected text, so a plain space would
  // fail.
  const QStringList want = {
      "Rupa Fashion House — Z report",
      "Front till",
      "Opened: Rahim · 05/03/2026,\u00a009:15",
      "Closed: Salma · 05/03/2026,\u00a021:05",
      "28 sales · ৳26,150.50 taken · ৳830.00 discount · 1 return",
      "Cash",
      "Opening float",
      "৳2,000.00",
      "+ Cash sales",
      "৳18,450.50",
  };
  ASSERT_GE(texts.size(), want.size());
  EXPECT_EQ(texts.mid(0, want.size()), want);
  EXPECT_TRUE(texts.contains("\u2212 Cash drops"));
  const qsizetype difference = texts.indexOf("Difference");
  // indexOf gives -1 for a missing label, and the lookup below would then read the first text. A
  // label and its amount are separate texts, with the amount right after its label.
  ASSERT_GE(difference, 0);
  EXPECT_EQ(texts[difference + 1], "\u2212৳150.00");
  // The cash tender prints under a readable label, while GIFT_CARD prints as the code the service
  // sent. The number is the tender's count, not its amount.
  EXPECT_TRUE(texts.contains("Cash · 21"));
  EXPECT_TRUE(texts.contains("GIFT_CARD · 1"));
  EXPECT_TRUE(texts.contains("11:40 Cash in — Change from the bank"));
  // A movement without a reason: its time and label only.
  EXPECT_TRUE(texts.contains("11:40 Due collected"));
  EXPECT_TRUE(texts.contains("+৳750.00"));
  EXPECT_TRUE(texts.contains("Short by 150: a note given as change twice."));
  EXPECT_TRUE(texts.contains("Counted by: ________"));
  EXPECT_EQ(texts.back(), "Printed 05/03/2026,\u00a021:10");
  // On a 58 mm roll the dates move to a line of their own whole.
  const QStringList narrow = drawnTexts(reportOf(test::detailDto()), 200);
  // Looks for each date inside a run, because other words may share its line. A date broken across
  // two lines would match no single run.
  for (const char* time : {"05/03/2026,\u00a009:15", "05/03/2026,\u00a021:05", "Printed 05/03/2026,\u00a021:10"}) {
    EXPECT_TRUE(std::any_of(narrow.begin(), narrow.end(), [&](const QString& run) { return run.contains(time); }))
        << time << "\n"
        << narrow.join(u'\n').toStdString();
  }
}

TEST(ZReport, WhatAnOpenOrEmptyShiftLeavesOut) {
  struct Case {
    const char* name;
    Json change;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  // The variance is printed as the service sends it: the "over" case expects +৳20.00 though
  // counted less expected is still -150. A zero prints with no sign, and the "By tender" heading
  // stays even when there are no tenders.
  const Case cases[] = {
      {"open: no closed line, count or difference",
       {{"status", "OPEN"},
        {"closedAt", nullptr},
        {"closedBy", nullptr},
        {"countedCash", nullptr},
        {"variance", nullptr}},
       {"Should be in the drawer"},
       {"Closed: Salma · 05/03/2026,\u00a021:05", "Counted", "Difference"}},
      {"no returns", {{"returnsCount", 0}}, {"28 sales · ৳26,150.50 taken · ৳830.00 discount · 0 returns"}, {}},
      {"two returns", {{"returnsCount", 2}}, {"28 sales · ৳26,150.50 taken · ৳830.00 discount · 2 returns"}, {}},
      {"no movements, tenders or note",
       {{"movements", Json::array()}, {"tenders", Json::array()}, {"note", nullptr}},
       {"By tender"},
       {"Cash movements", "Cash · 21"}},
      {"a matching count", {{"variance", "0"}}, {"৳0.00"}, {"+৳0.00", "\u2212৳0.00"}},
      {"over", {{"variance", "20"}}, {"+৳20.00"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList texts = drawnTexts(reportOf(test::detailDto(c.change)));
    // QStringList::contains compares whole texts. That is why "৳0.00" is not satisfied by
    // "+৳0.00", and why the line "Counted by: ________" does not count as the absent "Counted".
    for (const char* p : c.present) EXPECT_TRUE(texts.contains(QString::fromUtf8(p))) << p;
    for (const char* a : c.absent) EXPECT_FALSE(texts.contains(QString::fromUtf8(a))) << a;
  }
}

// Follows the path to paper: the report is laid out, drawn to an image, wrapped in a PDF, and that
// PDF is opened and drawn again. It has to fit on one page as wide as the roll, about 164 points
// for 58 mm and 227 for 80 mm.
TEST(ZReport, OnBothRollsReadBackFromItsPdf) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/z_reports");
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const char* locale : {"en", "bn"}) {
    for (const int paper : {58, 80}) {
      SCOPED_TRACE(std::string(locale) + " " + std::to_string(paper));
      const PaperLayout sheet = paperLayout(paper);
      doc::ElementPtr element = reportOf(test::detailDto(), locale).build();
      const QImage image = doc::renderToImage(*element, sheet.captureWidth, sheet.pixelRatio);
      ASSERT_FALSE(image.isNull());
      test::ReadPdf pdf(receiptPdf(image, paper));
      ASSERT_EQ(pdf.pages(), 1);
      EXPECT_NEAR(pdf.pagePoints(0).width(), paper * kPointsPerMm, 0.5);
      const QImage page = pdf.render(0, 3);
      // Ink on the page: the report is there, black on white.
      int dark = 0;
      for (int y = 0; y < page.height(); y += 2) {
        const uchar* line = page.constScanLine(y);
        for (int x = 0; x < page.width(); x += 2) dark += line[x] < 96 ? 1 : 0;
      }
      EXPECT_GT(dark, 500);
      const QString name = QStringLiteral("%1/z_report_%2_%3mm.png").arg(dir, QString::fromLatin1(locale)).arg(paper);
      EXPECT_TRUE(page.save(name)) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace ivrelt
