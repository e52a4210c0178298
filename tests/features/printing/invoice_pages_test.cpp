/*
 * Whole invoices are built into pages here and checked by the text those pages draw. The helpers
 * make an invoice with a chosen number of lines and a plain set of shop settings; each test
 * changes a few fields, calls invoicePages, and turns the drawn log of a page back into one string
 * to search. One test compares the raw logs of builds with and without a block cache, and the last
 * also sends pages through the PDF and image output. The print time is passed in, so the results
 * don't depend on the clock.
 */
#include "features/printing/public/invoice/invoice_pages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QRegularExpression>

#include "features/printing/public/document/render.h"
#include "features/printing/public/invoice/policy_markup.h"
#include "features/printing/public/print_output.h"
#include "pdf_read_back.h"

namespace ivrelt::invoice {
namespace {

// The same instant goes into the sample invoice and the print line. 09:15 UTC is 15:15 at UTC+6,
// which the print line must show as 3:15 PM.
const Instant kPrinted = Instant::parseIso8601(u"2026-03-05T09:15:00Z").value();

InvoiceData linesInvoice(int count, bool bengali = false) {
  InvoiceData data = sampleInvoice(kPrinted);
  data.lines.clear();
  for (int i = 0; i < count; ++i) {
    InvoiceLine line;
    line.name = bengali && i % 3 == 0 ? QStringLiteral("ইউএসবি টাইপ-সি দ্রুত চার্জিং কেবল %1").arg(i + 1)
                                      : QStringLiteral("Item number %1").arg(i + 1);
    line.quantity = 1;
    line.unitPrice = QStringLiteral("100.00");
    line.vat = QStringLiteral("5.00");
    line.lineTotal = QStringLiteral("100.00");
    data.lines.push_back(line);
  }
  return data;
}

// No BIN, policy or images are set here, so a test that needs one adds it to its own copy.
InvoiceAssets designed() {
  InvoiceAssets assets;
  assets.settings = plainInvoiceSettings(QStringLiteral("Nodi Mobile"), QStringLiteral("01711-000000"));
  assets.settings.store.address = QStringLiteral("12 Station Road, Tangail");
  return assets;
}

struct InvoicePagesDrawnRun {
  int x = 0;
  bool bold = false;
  QString text;
};

// Each text entry of the log has the form "text x,y size flags: words". For example, "text 40,120
// 12.5 bold: Total" gives x 40, bold true and "Total". Entries of another form are skipped. If the
// log's format changes, the pattern matches nothing and the checks for absent text would pass on
// an empty page, so keep the two in step.
std::vector<InvoicePagesDrawnRun> invoicePagesRunsOf(doc::Element& page) {
  static const QRegularExpression run(QStringLiteral(R"(^text (-?\d+),-?\d+ [\d.]+((?: [a-z]+)*): (.*)$)"));
  std::vector<InvoicePagesDrawnRun> out;
  for (const QString& line : doc::drawnRuns(page, kPageWidth)) {
    const QRegularExpressionMatch m = run.match(line);
    if (m.hasMatch())
      out.push_back({m.captured(1).toInt(), m.captured(2).split(u' ').contains(QStringLiteral("bold")), m.captured(3)});
  }
  return out;
}

// Everything a page prints, its runs joined by blanks.
QString textOf(doc::Element& page) {
  QStringList parts;
  for (const InvoicePagesDrawnRun& r : invoicePagesRunsOf(page)) parts << r.text;
  // Joining lets a check span neighbouring runs: "Unit price VAT Total" is found across separate
  // column heads, provided they are drawn in that order.
  return parts.join(u' ').simplified();
}

const PosStrings kEnglish(QStringLiteral("en"));
const PosStrings kBengali(QStringLiteral("bn"));

TEST(InvoicePages, TitleVatColumnAndLetterhead) {
  InvoiceAssets assets = designed();
  doc::Elements plain = invoicePages(assets, linesInvoice(2), kPrinted, kEnglish);
  ASSERT_EQ(plain.size(), 1u);
  const QString untaxed = textOf(*plain[0]);
  EXPECT_TRUE(untaxed.contains("Invoice / Bill"));
  EXPECT_TRUE(untaxed.contains("Unit price Total"));
  EXPECT_FALSE(untaxed.contains("BIN"));
  EXPECT_FALSE(untaxed.contains("Page ")) << "one sheet has no page numbers";
  EXPECT_TRUE(untaxed.contains("Phone: 01711-000000"));
  EXPECT_TRUE(untaxed.contains("Printed 05/03/2026, 3:15 PM · INV-TEST-0001")) << "the shop clock, UTC+6";

  // The lines carry a VAT of 5.00 in both builds, so the BIN alone brings the tax title and the
  // VAT column.
  assets.settings.store.bin = QStringLiteral("000123456-0101");
  // The pages are temporaries that live to the end of this statement; textOf returns its own
  // string, so nothing points into them afterwards.
  const QString taxed = textOf(*invoicePages(assets, linesInvoice(2), kPrinted, kEnglish)[0]);
  EXPECT_TRUE(taxed.contains("Tax invoice (Mushak-6.3)"));
  EXPECT_TRUE(taxed.contains("BIN: 000123456-0101"));
  EXPECT_TRUE(taxed.contains("Unit price VAT Total")) << "the VAT column with a BIN";
  EXPECT_TRUE(taxed.contains("5.00"));

  InvoiceData quote = linesInvoice(2);
  quote.title = QStringLiteral("Quotation");
  const QString quoted = textOf(*invoicePages(assets, quote, kPrinted, kEnglish)[0]);
  EXPECT_TRUE(quoted.contains("Quotation"));
  EXPECT_FALSE(quoted.contains("Tax invoice")) << "the document's own title wins";
}

TEST(InvoicePages, SheetsNumberOnAndTotalsStandOnTheLast) {
  const InvoiceAssets assets = designed();
  // 36 is one more than the 35 lines a plain sheet can hold, so the second sheet has one line and
  // the totals.
  doc::Elements pages = invoicePages(assets, linesInvoice(36), kPrinted, kEnglish);
  ASSERT_EQ(pages.size(), 2u);
  const QString first = textOf(*pages[0]);
  const QString second = textOf(*pages[1]);
  EXPECT_TRUE(first.contains("Page 1 of 2"));
  EXPECT_TRUE(second.contains("Page 2 of 2"));
  EXPECT_TRUE(first.contains("Continued on the next page"));
  EXPECT_FALSE(first.contains("Grand total"));
  EXPECT_FALSE(first.contains("Manager signature"));
  EXPECT_TRUE(second.contains("Grand total"));
  EXPECT_TRUE(second.contains("Manager signature"));
  // The serial column runs on: the second sheet starts at 36.
  QStringList serials;
  // The serial column is picked out by position: runs left of x = 70 that start with a digit.
  // Moving that column means changing this bound.
  for (const InvoicePagesDrawnRun& r : invoicePagesRunsOf(*pages[1]))
    if (r.x < 70 && !r.text.isEmpty() && r.text.front().isDigit()) serials << r.text;
  // value(0) gives an empty string when no serial was found, so the check fails instead of reading
  // past the list.
  EXPECT_EQ(serials.value(0), QStringLiteral("36"));

  EXPECT_EQ(invoicePages(assets, linesInvoice(0), kPrinted, kEnglish).size(), 1u) << "no lines: one sheet";
}

TEST(InvoicePages, PolicyPlacement) {
  InvoiceAssets assets = designed();
  assets.settings.policyEnabled = true;
  assets.settings.policyTitle = QStringLiteral("Warranty terms");
  assets.settings.policyHtml = markupToPolicy(QStringLiteral("- Keep the box\n- Bring the bill"));

  assets.settings.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::everySheet;
  doc::Elements every = invoicePages(assets, linesInvoice(36), kPrinted, kEnglish);
  // Two sheets, each followed by its policy page, put the second sheet at index 2.
  ASSERT_EQ(every.size(), 4u);
  EXPECT_TRUE(textOf(*every[1]).contains("For invoice INV-TEST-0001"));
  EXPECT_TRUE(textOf(*every[2]).contains("Page 2 of 2")) << "policy pages do not count";

  assets.settings.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::footer;
  doc::Elements footer = invoicePages(assets, linesInvoice(3), kPrinted, kEnglish);
  ASSERT_EQ(footer.size(), 1u);
  EXPECT_TRUE(textOf(*footer[0]).contains("Warranty terms"));
  EXPECT_TRUE(textOf(*footer[0]).contains("Keep the box"));

  // A footer policy that would cost a sheet moves to a page of its own.
  QString longPolicy;
  for (int i = 0; i < 30; ++i) longPolicy += QStringLiteral("- Term %1 of this shop's warranty\n").arg(i);
  assets.settings.policyHtml = markupToPolicy(longPolicy);
  doc::Elements moved = invoicePages(assets, linesInvoice(20), kPrinted, kEnglish);
  // Two pages could also mean two invoice sheets, so the texts below check that the first has no
  // policy and the second is the policy page.
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_FALSE(textOf(*moved[0]).contains("Warranty terms"));
  EXPECT_TRUE(textOf(*moved[1]).contains("For invoice INV-TEST-0001"));

  // The placement and the long policy text stay set, so this shows that the switch alone removes
  // the policy.
  assets.settings.policyEnabled = false;
  EXPECT_EQ(invoicePages(assets, linesInvoice(36), kPrinted, kEnglish).size(), 2u) << "a disabled policy is off";
}

// A preview keeps the blocks of its last build; after each edit the pages it builds must draw
// what pages built from nothing draw, on every page, the edited block and those after it too.
TEST(InvoicePages, PolicyBlocksKeptFromTheLastBuildDrawWhatAFreshBuildDraws) {
  // The text mixes numbered clauses, bold, a heading, a two-line paragraph and two identical
  // items. The identical pair matters because blocks matched by their content alone can be
  // confused there.
  QString base;
  for (int i = 0; i < 30; ++i) base += QStringLiteral("1. Clause %1 of the **warranty** for this shop\n").arg(i + 1);
  base += QStringLiteral("\n## Returns\n\n- Keep the box\n- Keep the box\n\nA paragraph\nwith two lines.\n");
  struct Edit {
    const char* name;
    QString markup;
  };
  // The order counts: the cache carries over, so each edit is built on the blocks of the edit
  // before it, not on those of base. Each replace works on a copy, as QString::replace changes the
  // string in place.
  const std::vector<Edit> edits{
      {"the same text again", base},
      {"a word changed in one clause",
       QString(base).replace(QStringLiteral("Clause 7 "), QStringLiteral("Clause seven "))},
      {"a clause added at the top renumbers the rest", QStringLiteral("1. A new first clause\n") + base},
      {"a repeated item made different",
       QString(base).replace(QStringLiteral("- Keep the box\n- Keep"), QStringLiteral("- Keep the box\n- Kept"))},
      {"a heading made a paragraph", QString(base).replace(QStringLiteral("## Returns"), QStringLiteral("Returns"))},
      {"long enough for the smaller print", base + QString(base).repeated(2)},
      {"cut to one line", QStringLiteral("Only this.")},
  };
  InvoiceAssets assets = designed();
  assets.settings.policyEnabled = true;
  assets.settings.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::once;
  PolicyBlockCache blocks;
  assets.settings.policyHtml = markupToPolicy(base);
  // This build only fills the cache, so that the first edit already has blocks to reuse.
  invoicePages(assets, linesInvoice(1), kPrinted, kEnglish, &blocks);
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    assets.settings.policyHtml = markupToPolicy(edit.markup);
    doc::Elements kept = invoicePages(assets, linesInvoice(1), kPrinted, kEnglish, &blocks);
    doc::Elements fresh = invoicePages(assets, linesInvoice(1), kPrinted, kEnglish);
    ASSERT_EQ(kept.size(), fresh.size());
    // An invoice sheet and at least one policy page are needed, or the loop would compare no
    // policy blocks.
    ASSERT_GE(kept.size(), 2u);
    for (size_t p = 0; p < kept.size(); ++p)
      EXPECT_EQ(doc::drawnRuns(*kept[p], kPageWidth), doc::drawnRuns(*fresh[p], kPageWidth)) << "page " << p + 1;
  }
  // The last edit is the single line "Only this.", so anything above one block would be left over
  // from the longer texts.
  EXPECT_LE(blocks.size(), 1) << "only the blocks of the last build are kept";
}

TEST(InvoicePages, TotalsRows) {
  const InvoiceAssets assets = designed();
  InvoiceData data = linesInvoice(1);
  data.grandTotal = QStringLiteral("1000.00");
  // Amounts of 0.00 must leave their rows out altogether, which the checks for Discount and
  // Delivery below rely on.
  data.discountTotal = QStringLiteral("0.00");
  data.shippingTotal = QStringLiteral("0.00");
  const QString boxed = textOf(*invoicePages(assets, data, kPrinted, kEnglish)[0]);
  EXPECT_TRUE(boxed.contains("IN WORDS: ONE THOUSAND TAKA ONLY"));
  EXPECT_FALSE(boxed.contains("Discount"));
  EXPECT_FALSE(boxed.contains("Delivery"));
  EXPECT_TRUE(boxed.contains("Net outstanding"));
  EXPECT_FALSE(boxed.contains("Paid")) << "a due box, so no paid and due rows";

  // The due box replaces the paid and due rows, so it has to be cleared before those can appear.
  data.dueBox.reset();
  data.paid = QStringLiteral("600.00");
  data.due = QStringLiteral("400.00");
  data.discountTotal = QStringLiteral("50.00");
  // The amount is stored without a sign and the row adds the minus. Grouping takes the last three
  // digits, then pairs: 1234567.50 becomes 12,34,567.50.
  data.refunded = QStringLiteral("1234567.50");
  const QString rows = textOf(*invoicePages(assets, data, kPrinted, kEnglish)[0]);
  EXPECT_TRUE(rows.contains("Discount − 50.00")) << rows.toStdString();
  EXPECT_TRUE(rows.contains("Refunded − 12,34,567.50")) << "Indian grouping";
  EXPECT_TRUE(rows.contains("Paid 600.00")) << rows.toStdString();
  EXPECT_TRUE(rows.contains("Due 400.00"));

  const QString bengali = textOf(*invoicePages(assets, linesInvoice(1), kPrinted, kBengali)[0]);
  EXPECT_TRUE(bengali.contains(kBengali("inv.inWords") + QStringLiteral(": ")));
  EXPECT_TRUE(bengali.contains(QStringLiteral("টাকা")));
}

TEST(InvoicePages, DigitalPadWithoutItsImagesStillPrints) {
  // The settings name a watermark, but no picture is put in the assets, and the accent colour has
  // five hex digits, which is not a valid colour. The page must still come out with its texts.
  InvoiceAssets assets = designed();
  assets.settings.layout = api::InvoiceSettingsDtoLayout::digitalPad;
  assets.settings.watermark = true;
  assets.settings.watermarkImage = api::InvoiceImageDto{QStringLiteral("w"), QStringLiteral("https://cdn.t/w.png")};
  assets.settings.accentColor = QStringLiteral("#12345");
  assets.settings.tagline = QStringLiteral("Phones and more");
  doc::Elements pages = invoicePages(assets, linesInvoice(2), kPrinted, kEnglish);
  ASSERT_EQ(pages.size(), 1u);
  const QString text = textOf(*pages[0]);
  EXPECT_TRUE(text.contains("Phones and more"));
  EXPECT_TRUE(text.contains("Shop address: 12 Station Road, Tangail"));
}

// The sample invoices as PDFs read back, and as PNGs to look at.
TEST(InvoicePages, PdfPagesAndPictures) {
  const QString dir = QStringLiteral(IVRELT_INVOICE_PNG_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  InvoiceAssets pad = designed();
  pad.settings.layout = api::InvoiceSettingsDtoLayout::digitalPad;
  pad.settings.store.bin = QStringLiteral("000123456-0101");
  pad.settings.policyEnabled = true;
  pad.settings.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::footer;
  pad.settings.policyHtml =
      markupToPolicy(QStringLiteral("### Warranty\n- Keep the **box** and the bill.\n- No warranty on burnt parts."));
  struct Case {
    int lines;
    int pages;
  };
  for (const Case& c : {Case{1, 1}, Case{35, 2}, Case{100, 3}}) {
    for (const PosStrings* strings : {&kEnglish, &kBengali}) {
      SCOPED_TRACE(QStringLiteral("%1 lines, %2").arg(c.lines).arg(strings->locale()).toStdString());
      // One branch is a named object and the other a temporary, so the conditional yields a new
      // InvoiceAssets, copied from pad for 35 lines. The const reference keeps it alive for the
      // loop body.
      const InvoiceAssets& assets = c.lines == 35 ? pad : designed();
      doc::Elements pages = invoicePages(assets, linesInvoice(c.lines, strings->isBangla()), kPrinted, *strings);
      ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
      test::ReadPdf pdf(pagesPdf(pages, QStringLiteral("INV-TEST-0001")));
      EXPECT_EQ(pdf.pages(), c.pages);
      // A4 is 210 by 297 mm; at 72 points to 25.4 mm that is 595.3 by 841.9 points.
      EXPECT_NEAR(pdf.pagePoints(0).width(), 595.3, 0.5);
      EXPECT_NEAR(pdf.pagePoints(0).height(), 841.9, 0.5);
      for (size_t p = 0; p < pages.size(); ++p) {
        const QImage image = doc::renderToImage(*pages[p], kPageWidth, 1.5, doc::Tone::color);
        // The image is scaled by 1.5, so each page, however little it holds, must fill exactly one
        // and a half times kPageHeight.
        EXPECT_EQ(image.height(), qRound(kPageHeight * 1.5));
        // Locale, line count and page number are all in the name, so no case overwrites the
        // picture of another.
        image.save(
            QDir(dir).filePath(QStringLiteral("invoice_%1_%2_p%3.png").arg(strings->locale()).arg(c.lines).arg(p + 1)));
      }
    }
  }
}

}  // namespace
}  // namespace ivrelt::invoice
