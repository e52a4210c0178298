#pragma once
// The arithmetic of an A4 invoice: how many table rows of item lines a sheet holds, how the lines
// are spread over sheets so the last keeps room for the totals (and a footer policy), and the
// order of sheets and policy pages. Lengths are millimetres of the 297 mm page; a row is 5.4 mm.
#include <QString>

#include <vector>

#include "core/api/generated/models/invoice_settings.h"

namespace ivrelt::invoice {

using Layout = api::InvoiceSettingsDtoLayout::Member;
using Placement = api::InvoiceSettingsDtoPolicyPlacement::Member;

inline constexpr int kTotalsRows = 12;

// Rows of item lines per sheet; never below 6. An unknown layout counts as plain.
int sheetCapacity(Layout layout, int marginTopMm, int marginBottomMm, bool hasBrandLogos);

// Line counts per sheet (a sheet may hold 0); `reserve` rows stay free under the last sheet's
// lines, moving one line on when they do not, or the totals alone when that line would still
// leave no room for them. Rows and capacity may be any unit (table rows, pixels).
std::vector<int> splitSheets(const std::vector<int>& rows, int capacity, int reserve);

struct SheetSplit {
  bool footerPage = false;  // the footer policy moved to a page of its own
  std::vector<int> sheets;
  friend bool operator==(const SheetSplit&, const SheetSplit&) = default;
};
// The footer policy goes to a page of its own when that saves a sheet, and always when it and
// the totals together would not fit one sheet.
SheetSplit splitWithFooter(const std::vector<int>& rows, int capacity, int footerRows, int totalsRows = kTotalsRows);

struct FooterLayout {
  int columns = 1;
  int rows = 0;
  int split = 0;  // policy blocks in the first column
  friend bool operator==(const FooterLayout&, const FooterLayout&) = default;
};
// For a stored policy text; counts every p, li, h2 and h3 whatever the case of its tags.
FooterLayout footerLayout(const QString& policy);
int footerRows(const QString& policy);

enum class PrintPage { sheet, policy };
std::vector<PrintPage> printOrder(int sheets, Placement placement, bool footerPage);

}  // namespace ivrelt::invoice
