// The compact invoice: address lines, totals, the sheet's texts, and the A5 PDF read back with
// its page count and slices.
#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>
#include <string>

#include "features/orders/model/order_invoice.h"
#include "features/printing/public/document/render.h"
#include "l10n/mobile_strings.h"
#include "order_detail_fixtures.h"
#include "pdf_read_back.h"

namespace ivrelt {
namespace {

const MobileStrings kEnglish{PosStrings(QStringLiteral("en"))};

TEST(OrderInvoice, AddressLinesKeepTextPartsAndDropBlankOnes) {
  struct Case {
    const char* name;
    Json address;
    QStringList want;
  };
  const Case cases[] = {
      {"house and city",
       Json{{"line1", "House 12"}, {"area", ""}, {"city", "Dhaka"}, {"district", "Dhaka"}},
       {QStringLiteral("House 12"), QStringLiteral("Dhaka, Dhaka")}},
      {"all three",
       Json{{"line1", "Flat 4B"}, {"line2", "Road 7"}, {"area", "Mirpur"}, {"city", "Dhaka"}},
       {QStringLiteral("Flat 4B"), QStringLiteral("Road 7"), QStringLiteral("Mirpur, Dhaka")}},
      {"blank line1, number parts skipped",
       Json{{"line1", "   "}, {"area", 12}, {"city", "Sylhet"}},
       {QStringLiteral("Sylhet")}},
      {"not an object", Json("House 12, Dhaka"), {}},
      {"empty object", Json::object(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(addressLines(test::order({{"shippingAddress", c.address}})), c.want);
  }
}

TEST(OrderInvoice, TotalsShowRefundsButNeverLowerWhatIsStillOwed) {
  auto rows = [](const Json& extra) {
    QStringList out;
    for (const InvoiceRow& r : invoiceTotals(kEnglish, test::order(extra))) {
      out.push_back(r.label + " " + r.value + (r.strong ? " *" : ""));
    }
    return out;
  };
  EXPECT_EQ(rows({{"grandTotal", "1200.00"}, {"totalPaid", "200.00"}, {"totalRefunded", "100.00"}}),
            (QStringList{QStringLiteral("Subtotal ৳1,180.00"), QStringLiteral("Shipping ৳70.00"),
                         QStringLiteral("Total ৳1,200.00 *"), QStringLiteral("Paid ৳200.00"),
                         QStringLiteral("Refunded − ৳100.00"), QStringLiteral("Still owed ৳1,000.00 *")}));
  EXPECT_EQ(rows({{"shippingTotal", "0.00"}, {"discountTotal", "10"}, {"taxTotal", "5"}}),
            (QStringList{QStringLiteral("Subtotal ৳1,180.00"), QStringLiteral("Discounts − ৳10.00"),
                         QStringLiteral("Shipping ৳0.00"), QStringLiteral("Tax ৳5.00"),
                         QStringLiteral("Total ৳1,250.00 *"), QStringLiteral("Still owed ৳1,250.00 *")}));
}

QStringList sheetTexts(const api::AppOrderDetailDto& order, const std::optional<QString>& phone) {
  doc::ElementPtr sheet = invoiceSheet(kEnglish, order, QStringLiteral("Rongdhonu Fashion"), phone);
  QStringList texts;
  for (const QString& run : doc::drawnRuns(*sheet, kInvoiceSheetWidth))
    texts.push_back(run.section(QStringLiteral(": "), 1));
  return texts;
}

TEST(OrderInvoice, TheSheetNamesTheCustomerAndTheShopAsGiven) {
  const QStringList full = sheetTexts(test::order(), QStringLiteral("01811-000111"));
  for (const char* want : {"Rongdhonu Fashion", "01811-000111", "Invoice #1042", "15 Dec 2026, 14:00", "Nasrin Akter",
                           "01712345678", "House 12, Road 5", "Dhanmondi, Dhaka", "Cotton panjabi", "@ ৳500.00",
                           "Please wrap the product before handing it to the courier."}) {
    EXPECT_TRUE(full.contains(QString::fromUtf8(want))) << want;
  }
  // Not an object: the order's own name and phone, and no address.
  const QStringList bare = sheetTexts(test::order({{"shippingAddress", "somewhere"}}), std::nullopt);
  EXPECT_TRUE(bare.contains(QStringLiteral("+880 1712-345678")));
  EXPECT_FALSE(bare.contains(QStringLiteral("House 12, Road 5")));
  EXPECT_FALSE(bare.contains(QStringLiteral("01811-000111")));
  EXPECT_EQ(bare.indexOf(QStringLiteral("Rongdhonu Fashion")) + 1, bare.indexOf(QStringLiteral("Invoice #1042")));
}

// An amount is drawn whole on one line of the total column, however wide, next to a name long
// enough to want the room: the sheet's image in the PDF is drawn from these runs.
TEST(OrderInvoice, AWideAmountNeverWrapsInTheTotalColumn) {
  const struct {
    const char* lineTotal;
    const char* shown;
  } amounts[] = {
      {"99899999990.01", "৳99,89,99,99,990.01"},
      {"999999999999.99", "৳9,99,99,99,99,999.99"},
      {"99999999999999999.99", "৳99,99,99,99,99,99,99,999.99"},
      {"0.50", "৳0.50"},
  };
  Json items = Json::array();
  int n = 0;
  for (const auto& a : amounts) {
    ++n;
    items.push_back(test::orderItemJson("i-" + std::to_string(n), std::string(6, 'W') + " long product name words", 1,
                                        a.lineTotal, {{"lineTotal", a.lineTotal}}));
  }
  const QStringList texts = sheetTexts(test::order({{"items", items}}), std::nullopt);
  for (const auto& a : amounts) {
    SCOPED_TRACE(a.shown);
    // Wrapped, it would be two runs: "৳99,89,99,99,990.0" and "1".
    EXPECT_TRUE(texts.contains(QString::fromUtf8(a.shown))) << texts.join(u'|').toStdString();
  }
}

// A test image of `height` rows, each band of 100 rows another gray, so a page shows which
// slice it holds.
QImage banded(int width, int height) {
  QImage image(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    const int gray = 40 + (y / 100) * 7 % 200;
    std::memset(image.scanLine(y), gray, static_cast<size_t>(width));
  }
  return image;
}

TEST(OrderInvoice, ThePdfHasTheA5PagesItsSlicesNeed) {
  struct Case {
    const char* name;
    int height;
    int pages;
  };
  const Case cases[] = {{"0.83 of a page", 1800, 1},
                        {"three times as tall", 5400, 3},
                        {"just one page", 2155, 1},
                        {"a row over", 2157, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(invoicePageCount(1452, c.height), c.pages);
  }
  const QImage image = banded(1452, 5400);
  test::ReadPdf pdf(invoicePdf(image, QStringLiteral("Invoice #1042")));
  ASSERT_EQ(pdf.pages(), 3);
  EXPECT_EQ(pdf.title(), QStringLiteral("Invoice #1042"));
  EXPECT_NEAR(pdf.pagePoints(0).width(), 419.53, 0.5);
  EXPECT_NEAR(pdf.pagePoints(0).height(), 595.28, 0.5);

  // The second page starts with the row that follows the first page's last.
  const auto [first0, end0] = invoiceSlice(1452, 5400, 0);
  const auto [first1, end1] = invoiceSlice(1452, 5400, 1);
  EXPECT_EQ(first0, 0);
  EXPECT_EQ(first1, end0);
  EXPECT_NEAR(end0, 538.58 * 1452 / 362.83, 1.0);
  const qreal scale = 2;  // px per point
  const QImage page1 = pdf.render(1, scale);
  const InvoicePageGeometry g;
  const QRect box(qRound(g.content().left() * scale) + 4, qRound(g.content().top() * scale) + 4, 40, 20);
  const int want = image.pixelColor(10, first1 + 10).red();
  EXPECT_NEAR(qGray(page1.pixel(box.topLeft())), want, 6);
  // Outside the content box the page stays white: no second margin, no image in the margin.
  EXPECT_GT(qGray(page1.pixel(5, 5)), 250);
}

}  // namespace
}  // namespace ivrelt
