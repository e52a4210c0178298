// The receipt's blocks as they are drawn, read back through the layout kit's record of runs.
#include "features/printing/public/receipt_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QRegularExpression>

#include <functional>
#include <optional>
#include <ostream>
#include <tuple>

#include "core/api/generated/models/common.h"
#include "core/api/generated/models/pos_counter.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"
#include "pdf_read_back.h"

// GoogleTest finds PrintTo by looking in the namespace of the argument's type. These macros open
// the namespace that QString lives in when Qt is built with one.
QT_BEGIN_NAMESPACE
// Failures show texts, not bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace ivrelt {
namespace {

using test::ReadPdf;

const Instant kPrintTime = *Instant::parseIso8601(u"2026-12-15T12:05:00Z");  // 18:05 in Dhaka

// Names are read as UTF-8 because some are Bengali. The line total is given and not worked out, so
// a caller that adds a discount must pass a total that already has it taken off.
api::SaleItemDto itemOf(const char* name, const char* quantity, const char* unit, const char* line) {
  api::SaleItemDto item;
  item.id = QString::fromUtf8(name);
  item.name = QString::fromUtf8(name);
  item.sku = QStringLiteral("SKU");
  item.quantity = QString::fromLatin1(quantity).toInt();
  item.unitPrice = QString::fromLatin1(unit);
  item.discountTotal = QStringLiteral("0.00");
  item.taxTotal = QStringLiteral("0.00");
  item.lineTotal = QString::fromLatin1(line);
  item.refundedQuantity = 0;
  return item;
}

// The amount is what the sale keeps and the change stands beside it. The view prints their sum as
// the money handed over, so 1250.00 with 250.00 change shows as ৳1,500.00.
api::SaleTenderDto receiptViewTenderOf(api::SaleTenderDtoTender::Member code, const char* amount, const char* change) {
  api::SaleTenderDto t;
  t.tender = code;
  t.amount = QString::fromLatin1(amount);
  t.changeGiven = QString::fromLatin1(change);
  return t;
}

// A VAT shop on an 80 mm roll with every optional block switched on.
api::ReceiptDto fullReceipt() {
  // The figures must stay consistent, as many tests rely on them: lines of 1150 and 150 make 1300,
  // less 50 is 1250. The total equals the subtotal less the discount, so the 150 of VAT is read as
  // inside the prices.
  api::ReceiptDto r;
  r.store.name = QStringLiteral("Nodi Mobile");
  r.store.address = QStringLiteral("12 Lake Road, Dhaka");
  r.store.phone = QStringLiteral("01711-000000");
  r.store.bin = QStringLiteral("000123456-0101");
  r.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::value80;
  r.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  r.settings.receiptBarcode = true;
  r.settings.receiptHeader = QStringLiteral("Open 10-8");
  r.settings.receiptFooter = QStringLiteral("See you soon");
  r.invoice = plainInvoiceSettings(r.store.name, r.store.phone);
  // The blanks around the policy are there to be trimmed: the page is expected to show it without
  // them.
  r.invoice.thermalPolicy = QStringLiteral("  Returns within 7 days.  ");
  api::SaleDetailDto& s = r.sale;
  s.id = QStringLiteral("s-1");
  s.orderNumber = QStringLiteral("S-1001");
  // 04:30 UTC is 10:30 in Dhaka, the time expected on the page.
  s.placedAt = QStringLiteral("2026-12-15T04:30:00Z");
  s.currency = QStringLiteral("BDT");
  s.cashier = api::PersonRefDto{QStringLiteral("u-1"), QStringLiteral("Sumi")};
  s.registerName = QStringLiteral("Front desk");
  s.customerName = QStringLiteral("Karim");
  s.phone = QStringLiteral("01811-111111");
  api::SaleItemDto phone = itemOf("ফোন কভার", "2", "575.00", "1150.00");
  phone.variantLabel = QStringLiteral("Blue");
  phone.discountTotal = QStringLiteral("0.00");
  phone.taxTotal = QStringLiteral("150.00");
  phone.note = QStringLiteral("gift wrap");
  api::SaleSerialDto sn;
  sn.serial = QStringLiteral("SN-1");
  sn.status = api::SaleSerialDtoStatus::sold;
  phone.serials = {sn};
  // One of the two pieces came back, which gives the line "Returned: 1" and matches the 575.00
  // refunded below, the price of one piece.
  phone.refundedQuantity = 1;
  api::SaleItemDto cable = itemOf("Cable", "1", "150.00", "100.00");
  cable.discountTotal = QStringLiteral("50.00");
  s.items = {phone, cable};
  s.subtotal = QStringLiteral("1300.00");
  s.discountTotal = QStringLiteral("50.00");
  s.taxTotal = QStringLiteral("150.00");
  s.grandTotal = QStringLiteral("1250.00");
  s.totalPaid = QStringLiteral("1250.00");
  s.totalRefunded = QStringLiteral("575.00");
  s.duePaid = QStringLiteral("0.00");
  s.customerDueBalance = QStringLiteral("300.00");
  s.tenders = {receiptViewTenderOf(api::SaleTenderDtoTender::cash, "1250.00", "250.00")};
  return r;
}

// The paper of the view is set apart from the shop's setting, which stays at 80 in the full
// receipt even when a test draws on 58 mm or A4.
ReceiptView viewOf(api::ReceiptDto receipt, int paper, const char* language = "en") {
  ReceiptView v;
  v.receipt = std::move(receipt);
  v.paper = paper;
  v.texts = PosStrings(QString::fromLatin1(language));
  v.printTime = kPrintTime;
  return v;
}

// Size and bold are filled for text only; barcode and QR runs keep 0 and false.
struct DrawnRun {
  QString text;
  qreal size = 0;
  bool bold = false;
};

// The drawn runs in order; codes as "code128: data" and "qr: data".
std::vector<DrawnRun> runsOf(const ReceiptView& view) {
  // Each text line of the record reads "text x,y size style: words". The layout runs at the width
  // that belongs to the view's paper, so lines wrap as they would in print.
  const doc::ElementPtr element = view.build();
  std::vector<DrawnRun> out;
  for (const QString& line : doc::drawnRuns(*element, ReceiptView::widthFor(view.paper))) {
    if (!line.startsWith(QLatin1String("text "))) {
      // A QR line has further details before its colon, and these are cut. A code128 line is kept
      // as it is.
      out.push_back({line.startsWith(QLatin1String("qr"))
                         ? QStringLiteral("qr: ") + line.section(QStringLiteral(": "), 1)
                         : line});
      continue;
    }
    // The split is at the first ": " only, so words with a colon of their own, such as "BIN:
    // 000123456-0101", stay whole. Both bold and semibold end in "bold", so both set the flag.
    const QString head = line.section(QStringLiteral(": "), 0, 0);
    out.push_back({line.section(QStringLiteral(": "), 1), head.section(u' ', 2, 2).toDouble(), head.endsWith(u"bold")});
  }
  return out;
}

// Builds and lays out the view anew on each call, so changes made to the view between two calls
// show up.
QStringList textsOf(const ReceiptView& view) {
  QStringList out;
  for (const DrawnRun& r : runsOf(view)) out << r.text;
  return out;
}

// Gives the first run whose text matches exactly, or null. The pointer leads into the vector
// passed in, so the vector must be kept in a variable while the result is in use.
const DrawnRun* find(const std::vector<DrawnRun>& runs, const QString& text) {
  for (const DrawnRun& r : runs)
    if (r.text == text) return &r;
  return nullptr;
}

// The whole list is compared, so a missing, additional, repeated or misplaced run fails the test,
// not just a wrong text.
TEST(ReceiptViewBlocks, EveryBlockInOrderOnARoll) {
  ReceiptView v = viewOf(fullReceipt(), 80);
  // The first value is the key of a text, printed below the code as "Follow us on Facebook"; the
  // second is the data inside the code.
  v.qr = ReceiptQr{QStringLiteral("receipt.qrFacebook"), QStringLiteral("https://facebook.com/nodi")};
  // Some figures are worked out by the view: cash 1250 + 250 = 1,500, net total 1250 − 575 = 675,
  // and a VAT rate of 150 / (1150 − 150) = 15.0%.
  const QStringList want = {
      "Nodi Mobile",
      "12 Lake Road, Dhaka",
      "01711-000000",
      "BIN: 000123456-0101",
      "Open 10-8",
      "Tax invoice (Mushak-6.3)",
      "Receipt",
      "S-1001",
      "Date",
      "15 Dec 2026, 10:30",
      "Cashier",
      "Sumi",
      "Counter",
      "Front desk",
      "Customer",
      "Karim · 01811-111111",
      "ফোন কভার (Blue)",
      "2 × ৳575.00",
      "৳1,150.00",
      "VAT 15.0%",
      "৳150.00",
      "gift wrap",
      "S/N SN-1",
      "Returned: 1",
      "Cable",
      "1 × ৳150.00 − ৳50.00",
      "৳100.00",
      "Subtotal",
      "৳1,300.00",
      "Discount",
      "−৳50.00",
      "VAT · Prices include VAT",
      "৳150.00",
      "Total",
      "৳1,250.00",
      "Cash",
      "৳1,500.00",
      "Change",
      "৳250.00",
      "Refunded",
      "−৳575.00",
      "Net total",
      "৳675.00",
      "Your due balance",
      "৳300.00",
      "code128: S-1001",
      "qr: https://facebook.com/nodi",
      "Follow us on Facebook",
      "See you soon",
      "Returns within 7 days.",
      "Printed 15/12/2026, 18:05",
  };
  EXPECT_EQ(textsOf(v), want) << textsOf(v).join(u'\n').toStdString();
}

// Sizes hang on one base size for each paper: the shop name is 4 larger, the total 1 larger and
// serials nine tenths of it. On 58 mm that gives 15, 12 and 9.9. The closing print line stays at
// 10 everywhere.
TEST(ReceiptViewBlocks, StylesFollowThePaper) {
  struct Case {
    const char* name;
    int paper;
    qreal base;
    const char* numberLabel;
  };
  const Case cases[] = {{"58 mm", 58, 11, "Receipt"}, {"80 mm", 80, 12, "Receipt"}, {"A4", 0, 14, "Invoice"}};
  api::ReceiptDto plain = fullReceipt();
  // Without the BIN the tax invoice title and the VAT details must disappear, although the sale
  // still carries its tax.
  plain.store.bin.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DrawnRun> runs = runsOf(viewOf(plain, c.paper));
    // Stops here when the run is absent, since the next line reads through the pointer that find
    // returns.
    ASSERT_NE(find(runs, QStringLiteral("Nodi Mobile")), nullptr);
    EXPECT_EQ(find(runs, QStringLiteral("Nodi Mobile"))->size, c.base + 4);
    EXPECT_TRUE(find(runs, QStringLiteral("Nodi Mobile"))->bold);
    ASSERT_NE(find(runs, QString::fromLatin1(c.numberLabel)), nullptr);
    EXPECT_EQ(find(runs, QString::fromLatin1(c.numberLabel))->size, c.base);
    EXPECT_EQ(find(runs, QStringLiteral("Total"))->size, c.base + 1);
    EXPECT_TRUE(find(runs, QStringLiteral("৳1,250.00"))->bold);
    // A tolerance is needed because the size is multiplied by 0.9, which has no exact binary form,
    // and is read back from text.
    EXPECT_NEAR(find(runs, QStringLiteral("S/N SN-1"))->size, c.base * 0.9, 0.01);
    EXPECT_EQ(find(runs, QStringLiteral("Printed 15/12/2026, 18:05"))->size, 10);
    // Without a BIN no shop prints a tax invoice, on any paper.
    EXPECT_EQ(find(runs, QStringLiteral("Tax invoice (Mushak-6.3)")), nullptr);
    EXPECT_EQ(find(runs, QStringLiteral("VAT 15.0%")), nullptr);
    EXPECT_EQ(find(runs, QStringLiteral("Value before VAT")), nullptr);
  }
}

TEST(ReceiptViewBlocks, A4TaxInvoiceShowsTheVatTable) {
  const QStringList texts = textsOf(viewOf(fullReceipt(), 0));
  // The heading that only the VAT table has serves as an anchor. It is the fifth of eight columns,
  // so the headings start four runs before it and the first item starts four after it.
  const qsizetype header = texts.indexOf(QStringLiteral("Value before VAT"));
  ASSERT_GE(header, 0) << texts.join(u'\n').toStdString();
  EXPECT_EQ(texts.mid(header - 4, 8),
            QStringList({"Item", "Qty", "Rate", "Discount", "Value before VAT", "VAT %", "VAT", "Total"}));
  // The name cell gives three runs, for name, note and serial, and the other seven columns give
  // one each. The eleventh run is therefore the name of the next item.
  EXPECT_EQ(texts.mid(header + 4, 11), QStringList({"ফোন কভার (Blue)", "gift wrap", "S/N SN-1", "2", "৳575.00", "—",
                                                    "৳1,000.00", "15.0%", "৳150.00", "৳1,150.00", "Cable"}));
  // The roll's way of showing the same figures, a rate line and "quantity × price", must not
  // appear next to the table.
  EXPECT_FALSE(texts.contains(QStringLiteral("VAT 15.0%")));
  EXPECT_FALSE(texts.contains(QStringLiteral("2 × ৳575.00")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Tax invoice (Mushak-6.3)")));
}

TEST(ReceiptViewBlocks, ProvisionalReceiptIsNeverATaxInvoice) {
  for (int paper : {58, 80, 0}) {
    SCOPED_TRACE(paper);
    // Starts from a receipt with BIN, VAT and barcode all present, so whatever is absent below was
    // held back by the provisional mark.
    ReceiptView v = viewOf(fullReceipt(), paper);
    v.provisional = true;
    // Must be printed in place of the order number S-1001 that the receipt still holds.
    v.localNumber = QStringLiteral("L-9B1DEB4D");
    const QStringList texts = textsOf(v);
    // Wrapped paragraphs are drawn line by line: read the page as one text.
    const QString page = texts.join(u' ');
    // The notice comes before everything else on the page, the shop's name included.
    EXPECT_TRUE(page.startsWith(QStringLiteral("Provisional receipt — sale not yet synced Nodi Mobile")))
        << page.toStdString();
    for (const char* absent : {"BIN", "Tax invoice", "VAT 15.0%", "Value before VAT", "VAT %", "code128"})
      EXPECT_FALSE(page.contains(QString::fromUtf8(absent))) << absent;
    const QString number = paper == 0 ? QStringLiteral("Invoice") : QStringLiteral("Receipt");
    EXPECT_TRUE(page.contains(number + QStringLiteral(" L-9B1DEB4D Date"))) << page.toStdString();
    // The note sits after the totals, just above the footer.
    const qsizetype note =
        page.indexOf(QStringLiteral("Not a tax invoice. Ask for the final receipt after it syncs. See you soon"));
    // Both checks are needed. If the due balance were missing, its index of -1 would let the first
    // one pass; the second rules that out.
    EXPECT_GT(note, page.indexOf(QStringLiteral("Your due balance")));
    EXPECT_GT(page.indexOf(QStringLiteral("Your due balance")), 0);
  }
}

TEST(ReceiptViewBlocks, TestPrintSaysSoOnThePage) {
  // An empty shop is enough here, because the sample sale brings its own items and amounts.
  ReceiptView v = viewOf(testReceipt(PosContext{}, PosStrings(QStringLiteral("en")), kPrintTime), 80);
  // Two marks are checked. The flag puts "TEST" at the top, while the "not a sale" words come from
  // the sample receipt itself.
  v.test = true;
  const std::vector<DrawnRun> runs = runsOf(v);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].text, "TEST");
  EXPECT_TRUE(runs[0].bold);
  const QStringList texts = textsOf(v);
  EXPECT_TRUE(texts.contains(QStringLiteral("TEST PRINT — not a sale")));
  // Subtotal 1300, discount 50, total 1250, cash handed over 1500, change 250.
  const qsizetype subtotal = texts.indexOf(QStringLiteral("Subtotal"));
  EXPECT_EQ(texts.mid(subtotal, 10), QStringList({"Subtotal", "৳1,300.00", "Discount", "−৳50.00", "Total", "৳1,250.00",
                                                  "Cash", "৳1,500.00", "Change", "৳250.00"}));
}

// Each case alters a fresh full receipt and names the runs that must or must not be there. A run
// has to match as a whole, so "VAT" is not found inside "VAT · Prices include VAT".
TEST(ReceiptViewBlocks, OptionalRows) {
  struct Case {
    const char* name;
    std::function<void(api::ReceiptDto&)> change;
    QStringList present;
    QStringList absent;
  };
  // For VAT on top, 1300 − 50 + 150 = 1400, so the phone line's rate becomes 150 / 1150 = 13.0%.
  // An unreadable date gives way to the print time, 18:05 in Dhaka, in place of the sale's 10:30.
  const Case cases[] = {
      {"nothing refunded",
       [](api::ReceiptDto& r) { r.sale.totalRefunded = QStringLiteral("0.00"); },
       {},
       {"Refunded", "Net total"}},
      {"VAT on top of the prices",
       [](api::ReceiptDto& r) { r.sale.grandTotal = QStringLiteral("1400.00"); },
       {"VAT", "VAT 13.0%"},
       {"VAT · Prices include VAT"}},
      {"unreadable date prints the print time",
       [](api::ReceiptDto& r) { r.sale.placedAt = QStringLiteral("yesterday"); },
       {"15 Dec 2026, 18:05"},
       {}},
      {"no cashier, counter or customer",
       [](api::ReceiptDto& r) {
         r.sale.cashier.reset();
         // An empty text has to count as missing just like an unset value. The customer row
         // disappears only when name and phone are both missing, as the "phone only" case shows.
         r.sale.registerName = QString();
         r.sale.customerName.reset();
         r.sale.phone = QString();
       },
       {},
       {"Cashier", "Counter", "Customer"}},
      {"phone only", [](api::ReceiptDto& r) { r.sale.customerName = QString(); }, {"01811-111111"}, {}},
      {"no change, no due, no discount",
       [](api::ReceiptDto& r) {
         r.sale.tenders[0].changeGiven = QStringLiteral("0.00");
         r.sale.customerDueBalance.reset();
         // Written as "0" and not "0.00", so the row must be dropped by the value of the amount
         // and not by its spelling.
         r.sale.discountTotal = QStringLiteral("0");
       },
       {"৳1,250.00"},
       {"Change", "Your due balance", "Discount"}},
      {"barcode off, no policy, empty footer",
       [](api::ReceiptDto& r) {
         r.settings.receiptBarcode = false;
         r.invoice.thermalPolicy = QStringLiteral("   ");
         // With no footer from the shop, the standard thanks text takes its place.
         r.settings.receiptFooter.reset();
       },
       {"Thank you, come again!"},
       {"code128: S-1001"}},
      {"unknown tender code shows the code",
       [](api::ReceiptDto& r) {
         r.sale.tenders.push_back(receiptViewTenderOf(api::SaleTenderDtoTender::card, "10.00", "0.00"));
         // The helper takes only known members, so the tender is first added as a card and its
         // code is then replaced by one read through fromJson.
         r.sale.tenders.back().tender = api::SaleTenderDtoTender::fromJson(QStringLiteral("VOUCHER"));
         r.sale.tenders.back().reference = QStringLiteral("V-7");
       },
       {"VOUCHER (V-7)", "৳10.00"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::ReceiptDto r = fullReceipt();
    c.change(r);
    const QStringList texts = textsOf(viewOf(r, 80));
    for (const QString& p : c.present) EXPECT_TRUE(texts.contains(p)) << p.toStdString();
    for (const QString& a : c.absent) EXPECT_FALSE(texts.contains(a)) << a.toStdString();
  }
}

TEST(ReceiptViewBlocks, BengaliTexts) {
  api::ReceiptDto r = fullReceipt();
  // This is the stock English footer, so the Bengali receipt must print the Bengali thanks text in
  // its place.
  r.settings.receiptFooter = QStringLiteral("Thank you for shopping with us!");
  const QStringList texts = textsOf(viewOf(r, 58, "bn"));
  for (const char* want :
       {"রসিদ", "ফোন কভার (Blue)", "মোট", "নগদ", "ফেরত", "ধন্যবাদ, আবার আসবেন!", "প্রিন্ট 15/12/2026, 18:05"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(want))) << want << "\n" << texts.join(u'\n').toStdString();
}

// A decoded logo as loadLogo gives it: 144 px high.
QImage logoImage() {
  QImage logo(288, 144, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be filled before anything is painted on it.
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::black);
  // The circle is as high as the picture and centred, from x = 72 to 216; the bar below crosses
  // the full width of 288. A logo that was cut or stretched would show at once.
  p.drawEllipse(QRectF(72, 0, 144, 144));
  p.fillRect(QRectF(0, 60, 288, 24), Qt::black);
  return logo;
}

// Prints 500 lines on one endless page and compares the part around the total with a direct
// drawing of that part. A receipt cut short at the bottom would lose its total, which this must
// catch.
TEST(ReceiptViewPdf, ALongRollReceiptKeepsItsTotalsAtTheBottom) {
  struct Case {
    const char* name;
    int paper;
  };
  for (const Case& c : {Case{"80 mm", 80}, Case{"58 mm", 58}}) {
    SCOPED_TRACE(c.name);
    api::ReceiptDto receipt = fullReceipt();
    // Copied and not referenced, because the list it comes from is cleared on the next line.
    const api::SaleItemDto cable = receipt.sale.items[1];
    receipt.sale.items.clear();
    for (int i = 0; i < 500; ++i) {
      api::SaleItemDto item = cable;
      item.id = item.name = QStringLiteral("Cable %1").arg(i);
      // Every third line with a serial, as phones and chargers are sold.
      if (i % 3 == 0) {
        api::SaleSerialDto serial;
        serial.serial = QStringLiteral("35%1").arg(i, 10, 10, QLatin1Char('0'));
        serial.status = api::SaleSerialDtoStatus::sold;
        item.serials = {serial};
      }
      receipt.sale.items.push_back(item);
    }
    const doc::ElementPtr element = viewOf(receipt, c.paper).build();
    const qreal width = ReceiptView::widthFor(c.paper);
    // Where the grand total is drawn: far below the 20000 px a single bitmap is cut at.
    qreal totalY = -1;
    for (const QString& line : doc::drawnRuns(*element, width)) {
      // Takes the y out of "text x,y size bold: Total": the second field by blanks, then the part
      // after the comma.
      if (line.endsWith(QLatin1String(" bold: Total"))) totalY = line.section(u' ', 1, 1).section(u',', 1).toDouble();
    }
    // The test means something only if the total lies beyond that limit. The starting value of -1
    // fails here as well, when no total was drawn.
    ASSERT_GT(totalY, doc::kMaxRenderHeight);

    ReadPdf pdf(receiptPdf(*element, c.paper));
    const PaperLayout sheet = paperLayout(c.paper);
    const int pixelWidth = qRound(width * 3);
    const int rows = doc::renderedRows(*element, 3);
    ASSERT_EQ(pdf.pages(), 1);
    // A roll page is as long as its content, so its height follows from the number of rows drawn
    // at 3 pixels per layout unit.
    EXPECT_NEAR(pdf.pagePoints(0).height(), rollPageSize(c.paper, pixelWidth, rows).height(), 0.01);
    // The band of the page that holds the total is the element's own band there.
    const qreal ppp = pixelWidth / (sheet.imageMm * kPointsPerMm);
    // The picture is narrower than the paper and centred on it, so half of the difference is the
    // left margin, here turned into pixels.
    const int left = qRound((sheet.paperMm - sheet.imageMm) / 2 * kPointsPerMm * ppp);
    // The picture starts 2 mm below the top edge of the page.
    const int top = qRound(2 * kPointsPerMm * ppp);
    // The band starts 300 pixel rows, or 100 layout units, above the total and is 900 rows high,
    // so the total lies well inside it.
    const int from = qRound(totalY * 3) - 300;
    QImage want = doc::renderBand(*element, from / 3.0, 900 / 3.0, 3);
    // Size and position must count in real pixels, as they do in the page read back.
    want.setDevicePixelRatio(1);
    // The strip is read with three more rows above and below, 906 = 3 + 900 + 3, so the band is
    // expected at row 3.
    EXPECT_LT(test::nearestDifference(pdf.renderRows(0, ppp, top + from - 3, 906), {left, 3}, want), 6.0);
    // Two blank pictures would also agree, so the band itself must differ clearly from white for
    // the comparison above to count.
    QImage blank(want.size(), QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    EXPECT_GT(test::meanDifference(want, blank), 3.0) << "the total's band has ink";
  }
}

// Writes the receipts as printed (at the print's pixel ratio) for a look by eye.
TEST(ReceiptViewPictures, WritesRollAndA4Receipts) {
  const QString dir = QStringLiteral(IVRELT_RECEIPT_PNG_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  api::ReceiptDto bengali = fullReceipt();
  bengali.sale.items[1].name = QStringLiteral("ইউএসবি টাইপ-সি দ্রুত চার্জিং কেবল, এক মিটার");
  PosContext shop;
  shop.store.name = QStringLiteral("নদী মোবাইল");
  shop.store.phone = QStringLiteral("01711-000000");
  shop.memberName = QStringLiteral("সুমি");
  // The stock footer without closing punctuation, which the Bengali receipt is to replace with its
  // own thanks text.
  shop.settings.receiptFooter = QStringLiteral("Thank you for shopping with us");
  struct Shot {
    const char* file;
    ReceiptView view;
  };
  std::vector<Shot> shots;
  // Naming std::tuple in the first entry fixes the type of the list; the other entries can then be
  // plain braces.
  for (const auto& [file, paper, language] : {std::tuple{"receipt_58_bn.png", 58, "bn"},
                                              {"receipt_80_en.png", 80, "en"},
                                              {"receipt_80_bn.png", 80, "bn"},
                                              {"receipt_a4_en.png", 0, "en"}}) {
    ReceiptView v = viewOf(bengali, paper, language);
    v.qr = ReceiptQr{QStringLiteral("receipt.qrShop"), QStringLiteral("https://nodi.example/shop")};
    if (paper == 80) {
      v.receipt.settings.receiptLogo = true;
      v.logo = logoImage();
    }
    // The view is copied into the list, so each shot keeps its own settings after the loop moves
    // on.
    shots.push_back({file, v});
  }
  ReceiptView provisional = viewOf(bengali, 80, "bn");
  provisional.provisional = true;
  provisional.localNumber = QStringLiteral("L-9B1DEB4D");
  shots.push_back({"receipt_80_provisional_bn.png", provisional});
  ReceiptView test = viewOf(testReceipt(shop, PosStrings(QStringLiteral("bn")), kPrintTime), 58, "bn");
  test.test = true;
  shots.push_back({"receipt_58_test_bn.png", test});
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.file);
    const doc::ElementPtr element = shot.view.build();
    // Three pixels for each layout unit: an 80 mm receipt is 272 units wide and gives a picture of
    // 816 pixels.
    const QImage image = doc::renderToImage(*element, ReceiptView::widthFor(shot.view.paper), 3);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), ReceiptView::widthFor(shot.view.paper) * 3);
    EXPECT_TRUE(image.save(dir + u'/' + QString::fromLatin1(shot.file)));
    // And the first page of its PDF as the printer gets it, at the bitmap's own resolution.
    ReadPdf pdf(receiptPdf(*element, shot.view.paper));
    const PaperLayout sheet = paperLayout(shot.view.paper);
    // The bitmap's width in pixels divided by its printed width in points, so the page is drawn at
    // the bitmap's own resolution and neither is scaled.
    const qreal ppp = sheet.captureWidth * 3 / (sheet.imageMm * kPointsPerMm);
    // "receipt_58_bn.png" becomes "receipt_58_bn_pdf.png", so each PDF page lies next to its
    // bitmap.
    EXPECT_TRUE(pdf.render(0, ppp).save(dir + u'/' + QString::fromLatin1(shot.file).replace(".png", "_pdf.png")));
  }
}

// Outside content that used to be lost or bent on paper, each read back from the drawn receipt.
TEST(ReceiptView, OutsideTextAndPicturesPrintAsGiven) {
  const auto rendered = [](const ReceiptView& view) {
    const doc::ElementPtr element = view.build();
    return doc::renderToImage(*element, ReceiptView::widthFor(view.paper), 3);
  };
  {
    SCOPED_TRACE("a wide logo is scaled to the paper, its shape kept");
    ReceiptView view = viewOf(fullReceipt(), 80);
    view.receipt.settings.receiptLogo = true;
    QImage logo(600, 48, QImage::Format_RGB32);
    logo.fill(Qt::black);
    view.logo = logo;
    const QImage image = rendered(view);
    // The logo is the first black band from the top: 272 px wide, so 272 × 48 / 600 tall.
    int top = -1;
    int bottom = -1;
    // Walks down the middle column and stops once both edges are known. The first dark row is the
    // top and the first light row after it is the bottom, so their difference is the height in
    // rows.
    for (int y = 0; y < 300 && (top < 0 || bottom < 0); ++y) {
      const bool black = qGray(image.pixel(image.width() / 2, y)) < 60;
      if (black && top < 0) top = y;
      if (!black && top >= 0) bottom = y;
    }
    ASSERT_GE(top, 0);
    // 272 × 48 / 600 is 21.76 layout units, or about 65 rows at 3 pixels each. Four rows are left
    // for blurred edges.
    EXPECT_NEAR(bottom - top, 272.0 * 48 / 600 * 3, 4) << "rows of the logo";
    // Looks 3 pixels in from the left edge, halfway down the logo, where only a logo of full width
    // is dark.
    EXPECT_LT(qGray(image.pixel(3, (top + bottom) / 2)), 60) << "it spans the paper";
  }
  {
    SCOPED_TRACE("a newline in the shop name breaks the line");
    api::ReceiptDto receipt = fullReceipt();
    receipt.store.name = QStringLiteral("Nodi\nMobile");
    const doc::ElementPtr element = viewOf(receipt, 80).build();
    std::optional<int> nodi;
    std::optional<int> mobile;
    // Each half of the name must be a run of its own, and the second must have the greater y,
    // which means that it lies lower on the page.
    for (const QString& line : doc::drawnRuns(*element, 272)) {
      const int y = line.section(u' ', 1, 1).section(u',', 1).toInt();
      if (line.endsWith(QLatin1String(": Nodi"))) nodi = y;
      if (line.endsWith(QLatin1String(": Mobile"))) mobile = y;
    }
    ASSERT_TRUE(nodi && mobile);
    EXPECT_GT(*mobile, *nodi);
  }
  {
    SCOPED_TRACE("a right-to-left override in a name turns nothing after it");
    // The override is invisible: isolated, the receipt prints pixel for pixel as without it.
    api::ReceiptDto plain = fullReceipt();
    plain.sale.items[1].name = QStringLiteral("Cable");
    plain.sale.items[1].variantLabel = QStringLiteral("Red 2m");
    plain.sale.customerName = QStringLiteral("Karim");
    api::ReceiptDto marked = plain;
    // U+202E turns the direction of the text that follows it. Both places have something after the
    // name, the variant label and the phone number, which would print reversed if the override
    // were not contained.
    marked.sale.items[1].name = QStringLiteral("Cable") + QChar(0x202E);
    marked.sale.customerName = QStringLiteral("Karim") + QChar(0x202E);
    // The roll and A4 lay out their items differently, as blocks and as a table, so both are
    // compared.
    for (int paper : {80, 0}) {
      SCOPED_TRACE(paper);
      const QImage want = rendered(viewOf(plain, paper));
      const QImage got = rendered(viewOf(marked, paper));
      // The sizes must agree first, since the comparison goes pixel by pixel; another size would
      // also mean that the mark had changed the layout.
      ASSERT_EQ(got.size(), want.size());
      EXPECT_LT(test::meanDifference(got, want), 0.01);
    }
  }
  {
    SCOPED_TRACE("an empty currency code puts no blank before amounts");
    api::ReceiptDto receipt = fullReceipt();
    receipt.sale.currency = QString();
    // The amounts are searched as whole runs, so a leading blank, or one between the minus sign
    // and the figure, would make them fail.
    const QStringList texts = textsOf(viewOf(receipt, 80));
    EXPECT_TRUE(texts.contains(QStringLiteral("1,250.00"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("−575.00"))) << texts.join(u'|').toStdString();
  }
  {
    SCOPED_TRACE("item names in semi-bold, their notes in italics");
    const doc::ElementPtr element = viewOf(fullReceipt(), 80).build();
    const QStringList lines = doc::drawnRuns(*element, 272);
    // The style word must stand directly before the text and the text must end the line. Exactly
    // one match means that the name is drawn once in this style.
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral(" semibold: Cable$"))).size() == 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral(" italic: gift wrap$"))).size() == 1);
  }
}

}  // namespace
}  // namespace ivrelt
