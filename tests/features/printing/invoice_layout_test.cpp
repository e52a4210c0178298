/*
 * Tables of cases pin down the arithmetic that turns an invoice into sheets, then the wording of
 * its total. A layout gives a sheet's capacity, line heights are dealt out against it with room
 * held back for the totals, and the footer policy is weighed against the space left before the
 * print order is set. Plain numbers and markup go in, so nothing is drawn.
 */
#include <gtest/gtest.h>

#include "features/printing/public/invoice/amount_in_words.h"
#include "features/printing/model/invoice/invoice_layout.h"

namespace ivrelt::invoice {
namespace {

// Preprinted margins of 45 and 40 leave 29 rows, while 150 and 100 stop at the floor of 6, so a
// sheet can still take lines. Brand logos cost the digital pad two rows, 32 down to 30.
TEST(InvoiceLayout, SheetCapacityByLayout) {
  struct Case {
    const char* name;
    Layout layout;
    int top;
    int bottom;
    bool logos;
    int capacity;
  };
  const Case cases[] = {
      {"plain", Layout::plain, 45, 40, false, 35},
      {"plain ignores brand logos", Layout::plain, 45, 40, true, 35},
      {"digital pad", Layout::digitalPad, 45, 40, false, 32},
      {"digital pad with brand logos", Layout::digitalPad, 45, 40, true, 30},
      {"preprinted with its margins", Layout::preprinted, 45, 40, false, 29},
      {"preprinted with huge margins is held at 6", Layout::preprinted, 150, 100, false, 6},
      {"an unknown layout counts as plain", Layout::Unknown, 0, 0, false, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sheetCapacity(c.layout, c.top, c.bottom, c.logos), c.capacity);
  }
}

TEST(InvoiceLayout, SplitSheetsKeepsRoomForTheTotals) {
  struct Case {
    const char* name;
    std::vector<int> rows;
    int capacity;
    int reserve;
    std::vector<int> sheets;
  };
  // Each expected number counts the lines on a sheet, not their height. Heights 300, 300 and 200
  // plus a reserve of 250 pass 1000, so the last line moves on, where 200 + 250 fits. With 5 and 5
  // on a sheet of 10 and a reserve of 8, a moved line would still need 13, so a sheet of 0 lines
  // carries the totals.
  const Case cases[] = {
      {"no lines: one empty sheet", {}, 35, kTotalsRows, {0}},
      {"36 lines: 35 and 1", std::vector<int>(36, 1), 35, kTotalsRows, {35, 1}},
      {"34 lines: the last moves on, 33 and 1", std::vector<int>(34, 1), 35, kTotalsRows, {33, 1}},
      {"23 lines and the totals fit", std::vector<int>(23, 1), 35, kTotalsRows, {23}},
      {"one line too tall for the totals: they stand alone", {30}, 35, kTotalsRows, {1, 0}},
      {"a line taller than the sheet stands alone", {1, 10, 1}, 6, 0, {1, 1, 1}},
      {"when the moved line would leave no room either, the totals stand alone", {5, 5}, 10, 8, {2, 0}},
      {"pixels as units: a tall last line moves on with the totals", {300, 300, 200}, 1000, 250, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitSheets(c.rows, c.capacity, c.reserve), c.sheets);
  }
}

// The flag in SheetSplit is true when the policy leaves for its own page. Ten lines and 20 footer
// rows leave 5 of 35, too few for the totals, so it goes. After 36 lines the second sheet holds a
// single line, and the same 20 rows fit there.
TEST(InvoiceLayout, FooterPolicyMovesToItsOwnPageOnlyWhenThatSavesASheet) {
  const std::vector<int> ten(10, 1);
  EXPECT_EQ(splitWithFooter(ten, 35, 20), (SheetSplit{true, {10}})) << "20 footer rows would need one more sheet";
  EXPECT_EQ(splitWithFooter(ten, 35, 5), (SheetSplit{false, {10}})) << "it fits beside the totals";
  EXPECT_EQ(splitWithFooter(ten, 35, 0), (SheetSplit{false, {10}}));
  EXPECT_EQ(splitWithFooter(std::vector<int>(36, 1), 35, 20), (SheetSplit{false, {35, 1}}))
      << "the footer costs no extra sheet: it stays";
  EXPECT_EQ(splitWithFooter(ten, 35, 30), (SheetSplit{true, {10}})) << "it and the totals would not fit one sheet";
  EXPECT_EQ(splitWithFooter(ten, 800, 300, 200), (SheetSplit{false, {10}})) << "pixels, with the totals' own height";
}

QString items(int count, int length) {
  QString out = QStringLiteral("<ol>");
  for (int i = 0; i < count; ++i) out += QStringLiteral("<li>") + QString(length, u'x') + QStringLiteral("</li>");
  return out + QStringLiteral("</ol>");
}

TEST(InvoiceLayout, FooterLayoutColumnsAndRows) {
  struct Case {
    const char* name;
    QString policy;
    FooterLayout layout;
  };
  // Columns depend on the blocks as well as the length: 25 items go in two columns, with 13 as the
  // larger half, while 1300 characters in a single block keep one. Markup with nothing to print
  // must take 0 rows.
  const Case cases[] = {
      {"empty", QString(), {1, 0, 0}},
      {"only tags and blanks", QStringLiteral("<p> </p><hr><ul>\n</ul>"), {1, 0, 0}},
      {"one paragraph of 1300 characters stays in one column",
       QStringLiteral("<p>") + QString(1300, u'a') + QStringLiteral("</p>"),
       {1, 8, 1}},
      {"25 items of 60 characters go in two columns", items(25, 60), {2, 12, 13}},
      {"short items stay in one column", items(3, 60), {1, 4, 3}},
      {"text without elements is one block", QStringLiteral("Goods once sold"), {1, 2, 1}},
      {"upper-case tags and attributes still count as blocks",
       QStringLiteral("<P>one</P><li class=\"x\">two</li ><H3>three</h3>"),
       {1, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(footerLayout(c.policy), c.layout);
    EXPECT_EQ(footerRows(c.policy), c.layout.rows);
  }
}

TEST(InvoiceLayout, PrintOrderOfSheetsAndPolicyPages) {
  using P = PrintPage;
  struct Case {
    const char* name;
    int sheets;
    Placement placement;
    bool footerPage;
    std::vector<PrintPage> order;
  };
  // With Placement::footer, a true footerPage adds one policy page after the last sheet and false
  // adds none; Placement::off adds none even when the flag is true.
  const Case cases[] = {
      {"every sheet, 3 sheets",
       3,
       Placement::everySheet,
       false,
       {P::sheet, P::policy, P::sheet, P::policy, P::sheet, P::policy}},
      {"once", 2, Placement::once, false, {P::sheet, P::sheet, P::policy}},
      {"footer on its own page", 1, Placement::footer, true, {P::sheet, P::policy}},
      {"footer on the last sheet", 2, Placement::footer, false, {P::sheet, P::sheet}},
      {"off", 2, Placement::off, true, {P::sheet, P::sheet}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printOrder(c.sheets, c.placement, c.footerPage), c.order);
  }
}

TEST(AmountInWords, EnglishAndBengali) {
  struct Case {
    const char* amount;
    const char* locale;
    const char* words;
  };
  // The crore part is itself worded in lakh and crore: 10^12 is 10^5 crore, One Lakh Crore. 10^19
  // is beyond a signed 64-bit integer. Decimals past the second are cut, not rounded (45.999 gives
  // 99), and a single one is padded (105.5 gives 50). The sign is dropped, and fr falls back to
  // English.
  const Case cases[] = {
      {"1250.00", "en", "One Thousand Two Hundred Fifty Taka Only"},
      {"100000.75", "en", "One Lakh Taka and Seventy Five Paisa Only"},
      {"12,34,56,789.00", "en", "Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine Taka Only"},
      {"0.00", "en", "Zero Taka Only"},
      {"-500.00", "en", "Five Hundred Taka Only"},
      {"1,000", "en", "One Thousand Taka Only"},
      {"1000000000.00", "en", "One Hundred Crore Taka Only"},
      {"1000000000000.00", "en", "One Lakh Crore Taka Only"},
      {"105.5", "en", "One Hundred Five Taka and Fifty Paisa Only"},
      {"0.05", "en", "Zero Taka and Five Paisa Only"},
      {"45.999", "en", "Forty Five Taka and Ninety Nine Paisa Only"},
      {"", "en", "Zero Taka Only"},
      {"10000000000000000000.00", "fr", "One Lakh Crore Crore Taka Only"},
      {"150000.50", "bn", "এক লক্ষ পঞ্চাশ হাজার টাকা পঞ্চাশ পয়সা মাত্র"},
      {"305.00", "bn", "তিনশত পাঁচ টাকা মাত্র"},
      {"0.01", "bn", "শূন্য টাকা এক পয়সা মাত্র"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(amountInWords(QString::fromUtf8(c.amount), QString::fromLatin1(c.locale)), QString::fromUtf8(c.words));
  }
  EXPECT_EQ(amountInWords(QStringLiteral("7")), QStringLiteral("Seven Taka Only")) << "English by default";
}

}  // namespace
}  // namespace ivrelt::invoice
