// Invoices whose content strains a sheet (long names, long policies, awkward amounts), read back
// from what their pages drew: nothing is lost, nothing runs off the page or over another block.
#include <gtest/gtest.h>
#include <QDir>
#include <QRegularExpression>

#include <numeric>
#include <random>
#include <set>

#include "features/printing/public/invoice/amount_in_words.h"
#include "features/printing/public/invoice/policy_markup.h"
#include "features/printing/public/invoice/invoice_pages.h"
#include "invoice_read_back.h"

namespace ivrelt::invoice {
namespace {

using test::ReadInvoice;

// A fixed print time keeps the pages the same from run to run.
const Instant kFaultsPrinted = Instant::parseIso8601(u"2026-03-05T09:15:00Z").value();
const PosStrings kFaultsEnglish(QStringLiteral("en"));
const PosStrings kFaultsBengali(QStringLiteral("bn"));
// Texts handed to expectSoundInvoice as the foot of an English sheet. The last is just the
// beginning of its text. A Bengali invoice needs its own list.
const QStringList kEnglishFoot{QStringLiteral("Terms & policy"), QStringLiteral("Receiver’s signature"),
                               QStringLiteral("Printed ")};

// Builds new assets on each call, so a test may change the policy or the layout without touching
// another test.
InvoiceAssets faultsDesign() {
  InvoiceAssets assets;
  assets.settings = plainInvoiceSettings(QStringLiteral("Nodi Mobile"), QStringLiteral("01711-000000"));
  assets.settings.store.address = QStringLiteral("12 Station Road, Tangail");
  return assets;
}

// Words of a few letters up to `length` characters, so that a name wraps at its blanks.
QString wordsOf(int length, std::mt19937& random) {
  static const QStringList vocabulary{"usb",   "type",   "charger", "fast", "cable", "braided", "dual",
                                      "band",  "router", "white",   "gold", "pro",   "max",     "edition",
                                      "combo", "pack",   "extra",   "long", "silk",  "metal"};
  QString out;
  // Words are added until the length is reached or passed and the excess is cut off, so the last
  // word may be a fragment.
  while (out.size() < length) {
    if (!out.isEmpty()) out += u' ';
    // The plain remainder gives the same words on every platform for a given seed, because the
    // standard fixes the output of mt19937 but not that of its distributions.
    out += vocabulary[static_cast<qsizetype>(random() % vocabulary.size())];
  }
  out.truncate(length);
  // The cut may fall on a blank: "usb type" cut to 4 characters is "usb ", trimmed to "usb". A
  // length of 0 would give no text at all, so "x" stands in and a name is never empty.
  return out.trimmed().isEmpty() ? QStringLiteral("x") : out.trimmed();
}

// Everything but the lines comes from the sample, including the invoice number and the totals. The
// lines therefore need not add up to the grand total. An empty list of names gives an invoice
// without lines.
InvoiceData faultsInvoice(const std::vector<QString>& names) {
  InvoiceData data = sampleInvoice(kFaultsPrinted);
  data.lines.clear();
  for (const QString& name : names) {
    InvoiceLine line;
    line.name = name;
    line.quantity = 1;
    line.unitPrice = QStringLiteral("100.00");
    line.vat = QStringLiteral("0.00");
    line.lineTotal = QStringLiteral("100.00");
    data.lines.push_back(line);
  }
  return data;
}

// A policy of `items` list items of about `length` characters each, each opening with its own
// token ("Q7q"), so that every item can be counted where it printed.
QString tokenPolicy(int items, int length, std::mt19937& random, bool paragraphs = false) {
  QString html = paragraphs ? QString() : QStringLiteral("<ol>");
  for (int i = 1; i <= items; ++i) {
    // The 6 characters leave room for the token and its blank: "Q7q " takes 4 and "Q12q " takes 5.
    // An item of length 146 thus gets up to 140 characters of words. The max keeps at least one
    // for very short lengths.
    const QString body = QStringLiteral("Q%1q ").arg(i) + wordsOf(std::max(1, length - 6), random);
    html += paragraphs ? QStringLiteral("<p>") + body + QStringLiteral("</p>")
                       : QStringLiteral("<li>") + body + QStringLiteral("</li>");
  }
  return paragraphs ? html : html + QStringLiteral("</ol>");
}

// How often each token of the policy printed over the whole document.
// The pages as pictures under the build tree, to look at.
void savePages(const doc::Elements& pages, const QString& name) {
  const QString dir = QStringLiteral(IVRELT_INVOICE_PNG_DIR);
  // A failed ASSERT leaves just this function, so the calling test still goes on to its own
  // checks.
  ASSERT_TRUE(QDir().mkpath(dir));
  for (size_t p = 0; p < pages.size(); ++p) {
    const QImage image = doc::renderToImage(*pages[p], kPageWidth, 1.5, doc::Tone::color);
    // Pages are numbered from 1 in the file names, as in faults_footer_26_p1.png.
    EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("%1_p%2.png").arg(name).arg(p + 1))));
  }
}

// Adds up the matches of all pages under the item's number, so a policy repeated on three sheets
// counts 3 for each item. An item that never printed has no entry at all.
std::map<int, int> tokensPrinted(const ReadInvoice& read) {
  // The closing q and the word boundaries keep item 1 from matching inside item 11. The vocabulary
  // of wordsOf holds no such token, so filler text cannot add to a count.
  static const QRegularExpression token(QStringLiteral(R"(\bQ(\d+)q\b)"));
  std::map<int, int> out;
  for (size_t p = 0; p < read.pages.size(); ++p) {
    for (auto it = token.globalMatch(read.text(p)); it.hasNext();) ++out[it.next().captured(1).toInt()];
  }
  return out;
}

void expectEveryToken(const ReadInvoice& read, int items, int times) {
  const std::map<int, int> printed = tokensPrinted(read);
  // The loop below sees just the items that were found, so a lost item shows up here, as a map
  // that is too small. With times 0 the map must be empty.
  EXPECT_EQ(static_cast<int>(printed.size()), times > 0 ? items : 0);
  for (const auto& [item, count] : printed) EXPECT_EQ(count, times) << "policy item " << item;
}

TEST(InvoiceFaults, ALongFooterPolicyNeverRunsOverTheItemsOrTheTotals) {
  // The policy and the names draw from this one generator in turn, so an extra draw anywhere
  // changes every text after it.
  std::mt19937 random(4200);
  InvoiceAssets assets = faultsDesign();
  assets.settings.policyEnabled = true;
  assets.settings.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::footer;
  assets.settings.policyHtml = tokenPolicy(30, 146, random);
  // Checks the test's own input with the tags stripped. 9 items of 144 and 21 of 145 characters
  // make 4341, less one for each cut that fell on a blank.
  ASSERT_GE(QString(*assets.settings.policyHtml).remove(QRegularExpression("<[^>]+>")).size(), 4200);
  for (int lines : {20, 26, 30}) {
    SCOPED_TRACE(lines);
    std::vector<QString> names;
    for (int i = 0; i < lines; ++i) names.push_back(wordsOf(40, random));
    const doc::Elements pages = invoicePages(assets, faultsInvoice(names), kFaultsPrinted, kFaultsEnglish);
    if (lines == 26) savePages(pages, QStringLiteral("faults_footer_26"));
    const ReadInvoice read(pages);
    test::expectSoundInvoice(read, kEnglishFoot, lines);
    // Footer placement prints the policy once in the whole document, however many sheets the lines
    // fill.
    expectEveryToken(read, 30, 1);
  }
}

TEST(InvoiceFaults, LongProductNamesKeepTheGrandTotalOnTheLastSheet) {
  std::mt19937 random(616);
  // Each name alone wraps over many rows, so a few lines can already fill a sheet.
  for (int length : {270, 464, 616}) {
    for (int lines : {5, 12}) {
      SCOPED_TRACE(QStringLiteral("%1 lines of %2 characters").arg(lines).arg(length).toStdString());
      std::vector<QString> names;
      for (int i = 0; i < lines; ++i) names.push_back(wordsOf(length, random));
      const doc::Elements pages = invoicePages(faultsDesign(), faultsInvoice(names), kFaultsPrinted, kFaultsEnglish);
      if (length == 464 && lines == 12) savePages(pages, QStringLiteral("faults_names_464_12"));
      const ReadInvoice read(pages);
      test::expectSoundInvoice(read, kEnglishFoot, lines);
      // Every name printed whole, however many lines it wraps to.
      QString all;
      // The pages are joined with a blank, so that the last word of one page does not run into the
      // first word of the next.
      for (size_t p = 0; p < read.pages.size(); ++p) all += read.text(p) + u' ';
      for (const QString& name : names) EXPECT_TRUE(all.contains(name)) << name.left(40).toStdString();
    }
  }
}

// The numbers of the tokens "<prefix><digits><suffix>" in the order they printed, page by page.
std::vector<int> tokensInOrder(const ReadInvoice& read, const QString& pattern) {
  const QRegularExpression token(pattern);
  std::vector<int> out;
  for (size_t p = 0; p < read.pages.size(); ++p) {
    for (auto it = token.globalMatch(read.text(p)); it.hasNext();) out.push_back(it.next().captured(1).toInt());
  }
  return out;
}

// A line taller than a sheet goes on over the next sheets: every serial and every word of its
// name prints once and in order, its figures once, and each later part says it continues.
TEST(InvoiceFaults, ALineTallerThanASheetContinuesOnTheNextSheets) {
  // The counts from 180 to 200 move the height of the line in small steps, and the later ones need
  // several sheets. 884 words of 5 characters with 883 blanks make a name of 5,303 characters.
  const struct {
    const char* name;
    int serials;
    int nameWords;
    const PosStrings* strings;
  } cases[] = {
      {"180 serials", 180, 3, &kFaultsEnglish},
      {"186 serials", 186, 3, &kFaultsEnglish},
      {"187 serials", 187, 3, &kFaultsEnglish},
      {"190 serials", 190, 3, &kFaultsEnglish},
      {"200 serials", 200, 3, &kFaultsEnglish},
      {"500 serials", 500, 3, &kFaultsEnglish},
      {"1,500 serials", 1500, 3, &kFaultsEnglish},
      {"2,000 serials", 2000, 3, &kFaultsEnglish},
      {"1,500 serials in Bengali", 1500, 3, &kFaultsBengali},
      {"a name of 5,300 characters", 0, 884, &kFaultsEnglish},
      {"a long name and 600 serials", 600, 884, &kFaultsEnglish},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tall line stands between two short ones, so the sheets must also come out right before
    // it starts and after it ends.
    InvoiceData data = faultsInvoice({QStringLiteral("Charger"), QString(), QStringLiteral("Cable")});
    // The reference stays valid because no line is added to the invoice after this.
    InvoiceLine& tall = data.lines[1];
    QStringList words;
    // Padding to four digits, as in W0007, gives all words the same width and lets the pattern
    // below ask for exactly four digits.
    for (int w = 1; w <= c.nameWords; ++w) words << QStringLiteral("W%1").arg(w, 4, 10, QLatin1Char('0'));
    tall.name = words.join(u' ');
    for (int n = 1; n <= c.serials; ++n) tall.serials << QStringLiteral("K%1Z").arg(n, 5, 10, QLatin1Char('0'));
    // The case without serials still needs a quantity of at least 1.
    tall.quantity = std::max(1, c.serials);
    tall.unitPrice = QStringLiteral("1234.56");
    // The two neighbours cost 100.00, so this amount belongs to the tall line alone and can be
    // counted in the page text. It is not the product of price and quantity.
    tall.lineTotal = QStringLiteral("9876.54");
    const doc::Elements pages = invoicePages(faultsDesign(), data, kFaultsPrinted, *c.strings);
    if (c.serials == 1500 && c.strings == &kFaultsEnglish) savePages(pages, QStringLiteral("faults_serials_1500"));
    const ReadInvoice read(pages);
    // The foot is checked in the language of the case, though the policy heading is expected in
    // English in both.
    const QStringList foot =
        c.strings == &kFaultsEnglish
            ? kEnglishFoot
            : QStringList{QStringLiteral("Terms & policy"), QStringLiteral("গ্রহীতার স্বাক্ষর"), QStringLiteral("প্রিন্ট")};
    test::expectSoundInvoice(read, foot, 3);

    // Holds 1 to n in order. Without serials it is empty, and then no serial may have printed.
    std::vector<int> wantSerials(static_cast<size_t>(c.serials));
    std::iota(wantSerials.begin(), wantSerials.end(), 1);
    EXPECT_EQ(tokensInOrder(read, QStringLiteral(R"(K(\d{5})Z)")), wantSerials);
    std::vector<int> wantWords(static_cast<size_t>(c.nameWords));
    std::iota(wantWords.begin(), wantWords.end(), 1);
    EXPECT_EQ(tokensInOrder(read, QStringLiteral(R"(\bW(\d{4})\b)")), wantWords);

    int totals = 0;
    int marks = 0;
    int sheetsWithTheLine = 0;
    // Looked up in the same language as the pages, or the Bengali case would find no marks.
    const QString mark = (*c.strings)("inv.lineContinued");
    for (size_t p = 0; p < read.pages.size(); ++p) {
      const QString text = read.text(p);
      totals += static_cast<int>(text.count(invoiceAmount(QStringLiteral("9876.54"))));
      marks += static_cast<int>(text.count(mark));
      // Any serial or any word of the name counts as a part of the line, so a sheet holding just
      // the end of the name is included.
      if (text.contains(QRegularExpression(QStringLiteral(R"(K\d{5}Z|\bW\d{4}\b)")))) ++sheetsWithTheLine;
    }
    EXPECT_EQ(totals, 1) << "the line's figures print once";
    // The first part carries no mark: a line spread over three sheets shows it twice.
    EXPECT_EQ(marks, sheetsWithTheLine - 1) << "each later part is marked";
    // The smaller cases may fit one sheet or take two, and both are accepted. The large ones must
    // split, or the checks above would prove nothing about continuing.
    if (c.serials > 200 || c.nameWords > 800) {
      EXPECT_GE(sheetsWithTheLine, 2);
    }
  }
}

TEST(InvoiceFaults, APolicyPageFlowsOntoAsManyPagesAsItNeeds) {
  std::mt19937 random(60);
  InvoiceAssets assets = faultsDesign();
  assets.settings.policyEnabled = true;
  assets.settings.policyPlacement = api::InvoiceSettingsDtoPolicyPlacement::once;
  assets.settings.policyHtml = tokenPolicy(60, 90, random);
  const doc::Elements pages =
      invoicePages(assets, faultsInvoice({QStringLiteral("Router")}), kFaultsPrinted, kFaultsEnglish);
  savePages(pages, QStringLiteral("faults_policy_60"));
  const ReadInvoice read(pages);
  // The loop below starts at the second page, so with too few pages it would pass without checking
  // anything.
  ASSERT_GE(pages.size(), 3u) << "one sheet and the policy over two pages or more";
  test::expectSoundInvoice(read, kEnglishFoot, 1);
  expectEveryToken(read, 60, 1);
  // Page 0 is the invoice sheet. The pages after it hold just the policy, so they must not be
  // counted as sheets.
  for (size_t p = 1; p < pages.size(); ++p) {
    EXPECT_FALSE(read.sheet[p]);
    EXPECT_TRUE(read.text(p).contains(QStringLiteral("For invoice INV-TEST-0001"))) << "each page has its heading";
  }
  // A single paragraph longer than a page breaks between two of its lines.
  assets.settings.policyHtml = tokenPolicy(1, 9000, random, true);
  const ReadInvoice long1(invoicePages(assets, faultsInvoice({}), kFaultsPrinted, kFaultsEnglish));
  ASSERT_GE(long1.pages.size(), 3u);
  test::expectSoundInvoice(long1, kEnglishFoot, 0);
  std::set<qreal> firstLines;
  for (size_t p = 1; p < long1.pages.size(); ++p) {
    ASSERT_FALSE(long1.pages[p].empty());
    // Coordinates grow downwards, so the largest y belongs to the lowest text on the page.
    qreal lowest = 0;
    for (const test::PageRun& r : long1.pages[p]) lowest = std::max(lowest, r.y);
    // Adds one line height, 10.5 × 1.4 = 14.7, to the lowest run and keeps the result clear of the
    // last 14 mm of the page. The 0.5 allows for rounding.
    EXPECT_LE(lowest + 10.5 * 1.4, kPageHeight - 14 * kPxPerMm + 0.5) << "within the bottom margin";
  }
}

// A leading zero must not switch the reading to octal, where 0100 would be 64 and 0089 no number
// at all. Grouping commas are skipped, so 00,08,000 reads as 8000, and a minus sign leaves no word
// behind.
TEST(InvoiceFaults, AmountInWordsReadsEveryWholePartInBaseTen) {
  struct Case {
    const char* amount;
    const char* english;
    const char* bengali;
  };
  const Case cases[] = {
      {"0100.00", "ONE HUNDRED TAKA ONLY", "একশত টাকা মাত্র"},
      {"0012.30", "TWELVE TAKA AND THIRTY PAISA ONLY", "বারো টাকা ত্রিশ পয়সা মাত্র"},
      {"0089.00", "EIGHTY NINE TAKA ONLY", "ঊননব্বই টাকা মাত্র"},
      {"09", "NINE TAKA ONLY", "নয় টাকা মাত্র"},
      {"00,08,000.09", "EIGHT THOUSAND TAKA AND NINE PAISA ONLY", "আট হাজার টাকা নয় পয়সা মাত্র"},
      {"-0077.70", "SEVENTY SEVEN TAKA AND SEVENTY PAISA ONLY", "সাতাত্তর টাকা সত্তর পয়সা মাত্র"},
      {"000", "ZERO TAKA ONLY", "শূন্য টাকা মাত্র"},
      {"1,00,00,000.99", "ONE CRORE TAKA AND NINETY NINE PAISA ONLY", "এক কোটি টাকা নিরানব্বই পয়সা মাত্র"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    InvoiceData data = faultsInvoice({QStringLiteral("Router")});
    // Just the grand total is replaced, since the words are made from it. The line and the other
    // amounts keep their values.
    data.grandTotal = QString::fromLatin1(c.amount);
    for (const PosStrings* strings : {&kFaultsEnglish, &kFaultsBengali}) {
      const QString words = QString::fromUtf8(strings->isBangla() ? c.bengali : c.english);
      try {
        const ReadInvoice read(invoicePages(faultsDesign(), data, kFaultsPrinted, *strings));
        // Looks for the words behind their label on the printed page, so both the conversion and
        // its place on the sheet are covered. Upper case changes the English label and leaves
        // Bengali script as it is.
        EXPECT_TRUE(read.text(0).contains((*strings)("inv.inWords").toUpper() + QStringLiteral(": ") + words))
            << read.text(0).toStdString();
      } catch (const std::exception& e) {
        // Turns an exception into a failure of this one case, so that the remaining amounts and
        // languages are still tried.
        ADD_FAILURE() << "the print failed: " << e.what();
      }
    }
  }
}

TEST(InvoiceFaults, PagesPrintInTheProportionalFaceWithTheirEmphasis) {
  InvoiceData data = faultsInvoice({QStringLiteral("Router"), QStringLiteral("Cable")});
  data.lines[0].note = QStringLiteral("Gift wrapped");
  data.lines[0].serials = {QStringLiteral("SN-1")};
  InvoiceAssets assets = faultsDesign();
  assets.settings.layout = api::InvoiceSettingsDtoLayout::digitalPad;
  assets.settings.tagline = QStringLiteral("Phones and more");
  const doc::Elements pages = invoicePages(assets, data, kFaultsPrinted, kFaultsEnglish);
  const std::vector<test::PageRun> runs = test::pageRuns(*pages[0]);
  // Matches the whole text of a run, not a part of it, and returns the first hit. The pointer
  // leads into `runs`, which must stay unchanged while it is used.
  const auto find = [&](const QString& text) -> const test::PageRun* {
    for (const test::PageRun& r : runs)
      if (r.text == text) return &r;
    ADD_FAILURE() << "not drawn: " << text.toStdString();
    return nullptr;
  };
  for (const test::PageRun& r : runs) EXPECT_TRUE(r.has("sans")) << r.text.toStdString();
  struct Case {
    const char* text;
    std::vector<const char*> flags;
    // Flags that must be absent. Bold and semibold are separate flags, so a semibold product name
    // must not report bold as well.
    std::vector<const char*> not_;
  };
  const Case cases[] = {
      {"Invoice / Bill", {"bold", "underline"}, {"italic"}},
      {"Gift wrapped", {"italic"}, {"bold", "semibold"}},
      {"Router", {"semibold"}, {"bold", "italic"}},
      {"Invoice No.", {"semibold"}, {"bold"}},
      {"Phones and more", {"italic"}, {}},
      {"Grand total", {"bold"}, {"italic"}},
      {"Manager signature", {"semibold"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const test::PageRun* r = find(QString::fromUtf8(c.text));
    // The lookup has already recorded the failure. Skipping avoids reading through a null pointer
    // and lets the other texts be checked.
    if (!r) continue;
    for (const char* flag : c.flags) EXPECT_TRUE(r->has(flag)) << flag;
    for (const char* flag : c.not_) EXPECT_FALSE(r->has(flag)) << flag;
  }
}

TEST(InvoiceFaults, AmountsCarryNoBlankWhereTheCurrencyWouldBe) {
  EXPECT_EQ(invoiceAmount(QStringLiteral("1000")), QStringLiteral("1,000.00"));
  // Rounds to two places, .567 to .57, and keeps the sign directly in front of the first digit.
  EXPECT_EQ(invoiceAmount(QStringLiteral("-1234.567")), QStringLiteral("-1,234.57"));
  InvoiceData data = faultsInvoice({QStringLiteral("Router")});
  // The figures agree with each other: 0 + 1000 - 2234.57 = -1234.57, a customer in credit.
  data.dueBox = InvoiceDueBox{QStringLiteral("0.00"), QStringLiteral("1000.00"), QStringLiteral("2234.57"),
                              QStringLiteral("-1234.57")};
  const ReadInvoice read(invoicePages(faultsDesign(), data, kFaultsPrinted, kFaultsEnglish));
  // One blank between label and amount is all that may print; a gap left for a currency sign would
  // break the match.
  EXPECT_TRUE(read.text(0).contains(QStringLiteral("Net outstanding -1,234.57"))) << read.text(0).toStdString();
}

// Generated invoices of every size and policy placement: whatever they hold, every line prints
// once, the grand total stands on the last sheet, and nothing runs off a page or over a block.
TEST(InvoiceFaults, GeneratedInvoicesAlwaysPrintWhole) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 random(20261216);
  const api::InvoiceSettingsDtoPolicyPlacement placements[] = {
      api::InvoiceSettingsDtoPolicyPlacement::everySheet, api::InvoiceSettingsDtoPolicyPlacement::once,
      api::InvoiceSettingsDtoPolicyPlacement::footer, api::InvoiceSettingsDtoPolicyPlacement::off};
  const api::InvoiceSettingsDtoLayout layouts[] = {api::InvoiceSettingsDtoLayout::plain,
                                                   api::InvoiceSettingsDtoLayout::digitalPad,
                                                   api::InvoiceSettingsDtoLayout::preprinted};
  for (int round = 0; round < 16; ++round) {
    // Mostly short bills, some long ones, and the extremes.
    const int lines = round == 0 ? 0 : round == 1 ? 200 : static_cast<int>(random() % (round % 4 == 0 ? 201 : 40));
    std::vector<QString> names;
    for (int i = 0; i < lines; ++i) {
      // About one name in five may reach 600 characters; the others stay within 60.
      const bool longName = random() % 5 == 0;
      names.push_back(wordsOf(1 + static_cast<int>(random() % (longName ? 600 : 60)), random));
    }
    InvoiceData data = faultsInvoice(names);
    for (InvoiceLine& line : data.lines) {
      if (random() % 6 == 0) line.variant = QStringLiteral("Black");
      if (random() % 8 == 0) line.note = wordsOf(1 + static_cast<int>(random() % 120), random);
      if (random() % 10 == 0) line.serials = {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), "S4"};
    }
    InvoiceAssets assets = faultsDesign();
    assets.settings.layout = layouts[round % 3];
    // The layout changes every round and the placement every three rounds, so rounds 0 to 11 go
    // through all 12 pairs of the two.
    const api::InvoiceSettingsDtoPolicyPlacement placement = placements[(round / 3) % 4];
    const int items = round % 5 == 0 ? 0 : 1 + static_cast<int>(random() % 60);
    // Keeps the whole policy near 8000 characters at most: 40 items get up to 200 each. Without
    // items the division is skipped, as it would divide by zero.
    const int itemLength = items == 0 ? 0 : 1 + static_cast<int>(random() % (8000 / items));
    assets.settings.policyEnabled = items > 0;
    assets.settings.policyPlacement = placement;
    // Lengths below 8 are raised to 8, which leaves 2 characters of words beside the token. Even
    // rounds use paragraphs and odd ones a numbered list.
    if (items > 0) assets.settings.policyHtml = tokenPolicy(items, std::max(8, itemLength), random, round % 2 == 0);
    SCOPED_TRACE(QStringLiteral("round %1: %2 lines, policy of %3 items of %4 characters, placement %5, layout %6")
                     .arg(round)
                     .arg(lines)
                     .arg(items)
                     .arg(itemLength)
                     .arg(static_cast<int>((round / 3) % 4))
                     .arg(round % 3)
                     .toStdString());
    const ReadInvoice read(invoicePages(assets, data, kFaultsPrinted, kFaultsEnglish));
    test::expectSoundInvoice(read, kEnglishFoot, lines);
    int sheets = 0;
    // Counts invoice sheets and leaves out pages that hold just the policy.
    for (bool s : read.sheet) sheets += s ? 1 : 0;
    const bool printsPolicy = items > 0 && placement != api::InvoiceSettingsDtoPolicyPlacement::off;
    const bool everySheet = placement == api::InvoiceSettingsDtoPolicyPlacement::everySheet;
    // With the policy on every sheet, each item prints as often as there are sheets: 4 sheets, 4
    // times. In the footer or on its own pages it prints once, and when switched off or without
    // items not at all.
    expectEveryToken(read, items, printsPolicy ? (everySheet ? sheets : 1) : 0);
  }
}

}  // namespace
}  // namespace ivrelt::invoice
