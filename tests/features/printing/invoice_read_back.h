#pragma once
// What an invoice's pages drew, read back from the layout kit's log: each text run with where it
// landed, and the checks every printed invoice must pass (nothing off the page, no block over
// another, each line once, the grand total on the last sheet).
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "features/printing/public/document/render.h"
#include "features/printing/public/invoice/invoice_pages.h"

namespace ivrelt::invoice::test {

struct PageRun {
  qreal x = 0;
  qreal y = 0;
  qreal size = 0;
  QStringList flags;  // "bold", "semibold", "italic", "underline", "sans"
  QString text;

  bool has(const char* flag) const { return flags.contains(QString::fromLatin1(flag)); }
  // The bottom of the run's line slot (the line heights of the pages are at most 1.4).
  qreal bottom() const { return y + size * 1.4; }
};

inline std::vector<PageRun> pageRuns(doc::Element& page) {
  static const QRegularExpression run(QStringLiteral(R"(^text (-?\d+),(-?\d+) ([\d.]+)((?: [a-z]+)*): (.*)$)"));
  std::vector<PageRun> out;
  for (const QString& line : doc::drawnRuns(page, kPageWidth)) {
    const QRegularExpressionMatch m = run.match(line);
    if (!m.hasMatch()) continue;
    out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                   m.captured(4).split(u' ', Qt::SkipEmptyParts), m.captured(5)});
  }
  return out;
}

inline QString joined(const std::vector<PageRun>& runs) {
  QStringList parts;
  for (const PageRun& r : runs) parts << r.text;
  return parts.join(u' ').simplified();
}

// One printed invoice, page by page.
struct ReadInvoice {
  std::vector<std::vector<PageRun>> pages;
  std::vector<bool> sheet;  // an invoice sheet (it carries the print line), else a policy page

  explicit ReadInvoice(const doc::Elements& elements) {
    for (const doc::ElementPtr& page : elements) {
      pages.push_back(pageRuns(*page));
      const QString text = joined(pages.back());
      sheet.push_back(text.contains(QStringLiteral("Printed ")) || text.contains(QStringLiteral("প্রিন্ট")));
    }
  }
  int lastSheet() const {
    for (int i = static_cast<int>(sheet.size()) - 1; i >= 0; --i)
      if (sheet[static_cast<size_t>(i)]) return i;
    return -1;
  }
  QString text(size_t page) const { return joined(pages[page]); }
};

// The checks of every invoice: `bottomStarts` are the texts that begin the foot of a sheet (the
// policy title, the receiver's label, the print line); `lines` the number of item lines.
inline void expectSoundInvoice(const ReadInvoice& read, const QStringList& bottomStarts, int lines) {
  ASSERT_GE(read.lastSheet(), 0) << "no sheet at all";
  std::map<int, int> printed;  // serial number → times printed
  int grandTotals = 0;
  for (size_t p = 0; p < read.pages.size(); ++p) {
    SCOPED_TRACE(QStringLiteral("page %1").arg(p + 1).toStdString());
    const std::vector<PageRun>& runs = read.pages[p];
    for (const PageRun& r : runs) {
      EXPECT_GE(r.y, 0) << r.text.toStdString();
      EXPECT_LE(r.bottom(), kPageHeight) << "drawn below the page: " << r.text.toStdString();
    }
    if (!read.sheet[p]) continue;
    // The runs come in painting order: the top column first, then the foot.
    size_t foot = runs.size();
    for (size_t i = 0; i < runs.size() && foot == runs.size(); ++i) {
      for (const QString& start : bottomStarts)
        if (runs[i].text.startsWith(start)) foot = i;
    }
    ASSERT_LT(foot, runs.size()) << "no foot on the sheet";
    qreal topEnd = 0;
    for (size_t i = 0; i < foot; ++i) topEnd = std::max(topEnd, runs[i].y + runs[i].size * 1.3);
    qreal footStart = kPageHeight;
    for (size_t i = foot; i < runs.size(); ++i) footStart = std::min(footStart, runs[i].y);
    EXPECT_LE(topEnd, footStart + 0.5) << "the items or totals run into the foot";
    for (size_t i = 0; i < foot; ++i) {
      const PageRun& r = runs[i];
      if (r.x < 70 && !r.text.isEmpty() && r.text.front().isDigit() && r.size == 12.5) ++printed[r.text.toInt()];
      if (r.text == QStringLiteral("Grand total") || r.text == QStringLiteral("সর্বমোট")) {
        ++grandTotals;
        EXPECT_EQ(static_cast<int>(p), read.lastSheet()) << "the grand total stands on the last sheet";
      }
    }
  }
  EXPECT_EQ(grandTotals, 1);
  EXPECT_EQ(static_cast<int>(printed.size()), lines);
  for (const auto& [serial, times] : printed) {
    EXPECT_EQ(times, 1) << "line " << serial;
    EXPECT_TRUE(serial >= 1 && serial <= lines) << "line " << serial;
  }
}

}  // namespace ivrelt::invoice::test
