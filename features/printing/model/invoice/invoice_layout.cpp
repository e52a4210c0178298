/*
 * Plans an invoice by counting, without drawing anything. Line heights are packed greedily into
 * sheets, the end is adjusted to leave room for the totals, and a footer policy is tried both on
 * the last sheet and on its own page. Policy height is estimated from text lengths, and the page
 * order follows from the sheet count and the policy's placement.
 */
#include "features/printing/model/invoice/invoice_layout.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ivrelt::invoice {

namespace {

constexpr double kPageMm = 297;
constexpr double kRowMm = 5.4;

int ceilDiv(qsizetype value, int by) { return static_cast<int>((value + by - 1) / by); }

QString withoutTags(const QString& text) {
  static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
  return QString(text).remove(tags).trimmed();
}

}  // namespace

int sheetCapacity(Layout layout, int marginTopMm, int marginBottomMm, bool hasBrandLogos) {
  double header = 42;
  double footer = 14;
  if (layout == Layout::digitalPad) {
    header = 46;
    footer = hasBrandLogos ? 34 : 22;
  } else if (layout == Layout::preprinted) {
    header = marginTopMm;
    footer = marginBottomMm;
  }
  // The fixed 52 mm are taken off for every layout. Plain leaves 297 - 52 - 42 - 14 = 189 mm,
  // which is 35 rows.
  const int capacity = static_cast<int>(std::floor((kPageMm - 52 - header - footer) / kRowMm));
  return std::max(6, capacity);
}

std::vector<int> splitSheets(const std::vector<int>& rows, int capacity, int reserve) {
  std::vector<int> sheets;
  int count = 0;
  int used = 0;
  for (int r : rows) {
    // A row taller than the capacity still gets a sheet, since an empty sheet accepts any row.
    if (count > 0 && used + r > capacity) {
      sheets.push_back(count);
      count = 0;
      used = 0;
    }
    ++count;
    used += r;
  }
  // With no rows this gives one sheet of 0 lines. Rows {5, 5} with capacity 10 and reserve 4 fill
  // one sheet, then become {1, 1}.
  sheets.push_back(count);
  if (used + reserve <= capacity) return sheets;
  if (count >= 2 && rows.back() + reserve <= capacity) {
    sheets.back() -= 1;
    sheets.push_back(1);
  } else if (count >= 1) {
    // The totals stand alone rather than run off a sheet with the line moved on.
    sheets.push_back(0);
  }
  return sheets;
}

SheetSplit splitWithFooter(const std::vector<int>& rows, int capacity, int footerRowCount, int totalsRows) {
  std::vector<int> first = splitSheets(rows, capacity, footerRowCount + totalsRows);
  if (footerRowCount < 1) return {false, std::move(first)};
  // Planned again without the footer, to see whether moving it saves a sheet.
  std::vector<int> second = splitSheets(rows, capacity, totalsRows);
  if (footerRowCount + totalsRows > capacity || second.size() < first.size()) return {true, std::move(second)};
  return {false, std::move(first)};
}

FooterLayout footerLayout(const QString& policy) {
  const QString plain = withoutTags(policy);
  if (plain.isEmpty()) return {1, 0, 0};
  static const QRegularExpression element(QStringLiteral(R"(<(p|li|h2|h3)\b[^>]*>([\s\S]*?)<\/\1\s*>)"),
                                          QRegularExpression::CaseInsensitiveOption);
  std::vector<qsizetype> blocks;
  for (auto it = element.globalMatch(policy); it.hasNext();)
    blocks.push_back(withoutTags(it.next().captured(2)).size());
  // Text outside the known tags counts as one block.
  if (blocks.empty()) blocks.push_back(plain.size());
  const int n = static_cast<int>(blocks.size());

  int lines = 0;
  for (qsizetype length : blocks) lines += std::max(1, ceilDiv(length, 140));
  const int oneColumn = static_cast<int>(std::ceil((6 + 0.65 * n + 3.65 * lines) / kRowMm));
  if (plain.size() <= 1200 || n < 2) return {1, oneColumn, n};

  std::vector<int> narrow;
  // Columns are estimated at 66 characters a line, against 140 for the full width.
  for (qsizetype length : blocks) narrow.push_back(std::max(1, ceilDiv(length, 66)));
  const int all = std::accumulate(narrow.begin(), narrow.end(), 0);
  // Blocks join the first column up to half the lines, and the last block stays in the second. {6,
  // 4, 10} has half 10, so two blocks go first.
  const int half = (all + 1) / 2;
  int j = 1;
  int firstLines = narrow[0];
  while (j < n - 1 && firstLines + narrow[j] <= half) firstLines += narrow[j++];
  const int twoColumns = static_cast<int>(
      std::ceil((6 + 0.65 * std::max(j, n - j) + 3.65 * std::max(firstLines, all - firstLines)) / kRowMm));
  if (twoColumns < oneColumn) return {2, twoColumns, j};
  return {1, oneColumn, n};
}

int footerRows(const QString& policy) { return footerLayout(policy).rows; }

std::vector<PrintPage> printOrder(int sheets, Placement placement, bool footerPage) {
  std::vector<PrintPage> order;
  for (int i = 0; i < sheets; ++i) {
    order.push_back(PrintPage::sheet);
    // Each sheet is followed by its policy, which suits printing on both sides.
    if (placement == Placement::everySheet) order.push_back(PrintPage::policy);
  }
  if (placement == Placement::once || (placement == Placement::footer && footerPage))
    order.push_back(PrintPage::policy);
  return order;
}

}  // namespace ivrelt::invoice
