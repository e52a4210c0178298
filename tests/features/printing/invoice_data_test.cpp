/*
 * Checks how an invoice's printable values come out of point-of-sale sales, online orders and
 * quotations. Each test fills an API model by hand, hands it to the matching InvoiceData factory
 * and compares the resulting fields. Money goes in and comes out as decimal text, so expected
 * values are exact strings. Two helpers build the sale models, and the larger tests walk a table
 * of cases under SCOPED_TRACE, which names the failing row. Row counts of a line and the built-in
 * sample are checked without any API model.
 */
#include "features/printing/public/invoice/invoice_data.h"

#include <gtest/gtest.h>

#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/api/generated/models/pos_sales.h"

namespace ivrelt::invoice {
namespace {

// Discount and tax are zero, so the subtotal may repeat the grand total. The amounts are taken as
// raw text, which lets a case pass in something that is not a number.
api::SaleDetailDto saleOf(const char* total, const char* paid, const char* refunded) {
  api::SaleDetailDto sale;
  sale.orderNumber = QStringLiteral("S-1001");
  sale.placedAt = QStringLiteral("2026-03-05T08:30:00Z");
  sale.currency = QStringLiteral("BDT");
  sale.grandTotal = QString::fromLatin1(total);
  sale.subtotal = QString::fromLatin1(total);
  sale.discountTotal = QStringLiteral("0.00");
  sale.taxTotal = QStringLiteral("0.00");
  sale.totalPaid = QString::fromLatin1(paid);
  sale.totalRefunded = QString::fromLatin1(refunded);
  return sale;
}

api::SaleTenderDto tender(api::SaleTenderDtoTender::Member code) {
  api::SaleTenderDto t;
  t.tender = code;
  return t;
}

// A refund lowers both sides of the account: with 1000 sold, 1000 paid and 200 refunded and paid
// back, the net is 800, the collected amount is 800 and the due is 0.
TEST(InvoiceData, DueStateOfASale) {
  struct Case {
    const char* name;
    const char* total;
    const char* paid;
    const char* refunded;
    // Money handed back is separate from the refunded total. With 80 paid back and a refunded
    // total of 0.00, the collected amount drops but no refunded amount shows.
    const char* paidBack;  // of one refund, or none
    std::optional<QString> previousDue;
    std::optional<QString> refundedOut;
    // The box and the plain paid and due pair exclude each other: a sale with a previous due fills
    // the box and leaves both others unset.
    std::optional<InvoiceDueBox> box;
    std::optional<QString> paidOut;
    std::optional<QString> dueOut;
    // The grand total less the refunded total. Without a refund the text passes through unchanged,
    // even one like "abc".
    QString net;
  };
  const std::optional<QString> none;
  // Wraps the text in an optional, so that a case can tell an amount of "0.00" from an amount that
  // is absent.
  const auto t = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
  const Case cases[] = {
      {"part paid, no due account", "1000.00", "600.00", "0.00", nullptr, none, none, std::nullopt, t("600.00"),
       t("400.00"), "1000.00"},
      {"with a previous due", "1000.00", "600.00", "0.00", nullptr, t("250.00"), none,
       InvoiceDueBox{"250.00", "1000.00", "600.00", "650.00"}, none, none, "1000.00"},
      {"refund paid back in full", "1000.00", "1000.00", "200.00", "200.00", none, t("200.00"), std::nullopt,
       t("800.00"), t("0.00"), "800.00"},
      {"paid back more than taken: collected floors at 0", "100.00", "50.00", "0.00", "80.00", none, none, std::nullopt,
       t("0.00"), t("100.00"), "100.00"},
      {"overpaid: due floors at 0", "100.00", "150.00", "0.00", nullptr, none, none, std::nullopt, t("150.00"),
       t("0.00"), "100.00"},
      {"customer in credit: net outstanding is not floored", "100.00", "300.00", "0.00", nullptr, t("50.00"), none,
       InvoiceDueBox{"50.00", "100.00", "300.00", "-150.00"}, none, none, "100.00"},
      {"unreadable texts count as 0", "abc", "", "x", nullptr, none, none, std::nullopt, t("0.00"), t("0.00"), "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::SaleDetailDto sale = saleOf(c.total, c.paid, c.refunded);
    // Its presence alone selects the box. The outstanding amount is then previous due plus total
    // less paid: 250 + 1000 - 600 = 650, and 50 + 100 - 300 = -150.
    sale.previousDue = c.previousDue;
    // A null pointer leaves the list of refunds empty, which differs from a refund that paid back
    // 0.00.
    if (c.paidBack) {
      api::SaleRefundDto refund;
      refund.paidBack = QString::fromLatin1(c.paidBack);
      sale.refunds.push_back(refund);
    }
    const InvoiceData data = InvoiceData::fromSale(sale);
    EXPECT_EQ(data.refunded, c.refundedOut);
    EXPECT_EQ(data.dueBox, c.box);
    EXPECT_EQ(data.paid, c.paidOut);
    EXPECT_EQ(data.due, c.dueOut);
    EXPECT_EQ(data.netTotal(), c.net);
  }
}

TEST(InvoiceData, SaleLinesPaymentAndWarranty) {
  api::SaleDetailDto sale = saleOf("10.00", "10.00", "0.00");
  sale.cashier = api::PersonRefDto{QStringLiteral("u1"), QStringLiteral("Rahim")};
  // The due tender stands between the two others, so leaving it out must also leave no stray
  // separator in the joined text.
  sale.tenders = {tender(api::SaleTenderDtoTender::cash), tender(api::SaleTenderDtoTender::due),
                  tender(api::SaleTenderDtoTender::bkash)};
  // Days win when both are given, so 45 days and 12 months make 45. Months alone count 30 days
  // each: 12 × 30 = 360.
  struct Item {
    const char* name;
    std::optional<double> days;
    std::optional<double> months;
    int warranty;
  };
  const Item items[] = {
      {"days given", 45, 12, 45}, {"months only", std::nullopt, 12, 360}, {"neither", std::nullopt, std::nullopt, 0}};
  for (const Item& it : items) {
    api::SaleItemDto item;
    item.name = QString::fromLatin1(it.name);
    // The quantity is cut, not rounded: 2.7 prints as 2. The refunded unit is not taken off it,
    // since 2.7 - 1 would be cut to 1.
    item.quantity = 2.7;
    item.refundedQuantity = 1;
    if (it.days) item.warrantyDays = api::JsonNumber(*it.days);
    if (it.months) item.warrantyMonths = api::JsonNumber(*it.months);
    // One unit of each of four statuses. B is back in stock and D has the rma status, so neither
    // belongs on the customer's paper.
    for (auto [serial, status] :
         {std::pair{"A", api::SaleSerialDtoStatus::sold}, std::pair{"B", api::SaleSerialDtoStatus::inStock},
          std::pair{"C", api::SaleSerialDtoStatus::returned}, std::pair{"D", api::SaleSerialDtoStatus::rma}}) {
      api::SaleSerialDto unit;
      unit.serial = QString::fromLatin1(serial);
      unit.status = status;
      item.serials.push_back(unit);
    }
    sale.items.push_back(item);
  }
  const InvoiceData data = InvoiceData::fromSale(sale);
  EXPECT_EQ(data.payment, QStringLiteral("CASH, BKASH")) << "the due tender is not a payment";
  EXPECT_EQ(data.cashier, QStringLiteral("Rahim"));
  // Stops the test here on a wrong count, because the loop below indexes the lines directly.
  ASSERT_EQ(data.lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(items[i].name);
    EXPECT_EQ(data.lines[i].warrantyDays, items[i].warranty);
    EXPECT_EQ(data.lines[i].quantity, 2) << "fraction cut off";
    EXPECT_EQ(data.lines[i].serials, (QStringList{"A", "C"})) << "only sold and returned units";
  }

  // With due as its single tender, a sale has nothing to list as payment and the text stays empty.
  api::SaleDetailDto dueOnly = saleOf("10.00", "0.00", "0.00");
  dueOnly.tenders = {tender(api::SaleTenderDtoTender::due)};
  EXPECT_EQ(InvoiceData::fromSale(dueOnly).payment, QString());
  dueOnly.placedAt = QStringLiteral("not a time");
  // The current time cannot be matched exactly, so it is enough that the date lies after the
  // epoch.
  EXPECT_GT(InvoiceData::fromSale(dueOnly).date, Instant::fromUtcMicros(0)) << "an unreadable time is now";
}

// At most 48 characters of a name fit a row, as 49 need two. At that width 200 would need five,
// but the count stops at 4. Serials go three to a row: 7 take 3 rows, plus 1 for the name.
TEST(InvoiceData, LineRows) {
  struct Case {
    const char* name;
    InvoiceLine line;
    int rows;
  };
  // In the case with every part, name, variant, warranty, serials, note and returned quantity take
  // one row each, 6 in all. Parts that are set but empty, or a warranty of 0 days, add nothing.
  const Case cases[] = {
      {"short name", {.name = QStringLiteral("Cable")}, 1},
      {"empty name still a row", {.name = QString()}, 1},
      {"49 characters", {.name = QString(49, u'n')}, 2},
      {"200 characters hold at 4", {.name = QString(200, u'n')}, 4},
      {"7 serials add 3", {.name = QStringLiteral("x"), .serials = {"1", "2", "3", "4", "5", "6", "7"}}, 4},
      {"every part",
       {.name = QStringLiteral("x"),
        .variant = QStringLiteral("Red"),
        .warrantyDays = 30,
        .serials = {"1"},
        .note = QStringLiteral("gift"),
        .returnedQuantity = 1},
       6},
      {"empty variant and note, no warranty",
       {.name = QStringLiteral("x"), .variant = QString(), .warrantyDays = 0, .note = QString()},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.line.rows(), c.rows);
  }
}

// Paid is 700 - 100 = 600, and due is 1000 - 100 - 600 = 300. The shipping of 60 is not added on
// top of the grand total.
TEST(InvoiceData, OrderAndQuotation) {
  api::AppOrderDetailDto order;
  order.orderNumber = QStringLiteral("W-77");
  order.grandTotal = QStringLiteral("1000.00");
  order.totalPaid = QStringLiteral("700.00");
  order.totalRefunded = QStringLiteral("100.00");
  order.shippingTotal = QStringLiteral("60.00");
  api::PaymentDto cod;
  cod.provider = QStringLiteral("COD");
  order.payments = std::vector<api::PaymentDto>{cod};
  api::OrderItemDto item;
  item.id = QStringLiteral("i1");
  item.name = QStringLiteral("Phone");
  item.quantity = 1;
  order.items = {item};
  api::OrderSerialsDto serials;
  api::OrderSerialUnitDto unit;
  unit.serial = QStringLiteral("IMEI1");
  unit.orderItemId = QStringLiteral("i1");
  // This unit names no order item, so its serial must not land on the phone's line.
  api::OrderSerialUnitDto stray;
  stray.serial = QStringLiteral("NOITEM");
  serials.units = {unit, stray};

  const InvoiceData data = InvoiceData::fromOrder(order, &serials, {QStringLiteral("Road 1"), QStringLiteral("Dhaka")});
  EXPECT_EQ(data.payment, QStringLiteral("Cash on delivery"));
  EXPECT_EQ(data.address, QStringLiteral("Road 1, Dhaka"));
  EXPECT_EQ(data.refunded, QStringLiteral("100.00"));
  EXPECT_EQ(data.paid, QStringLiteral("600.00"));
  EXPECT_EQ(data.due, QStringLiteral("300.00"));
  EXPECT_EQ(data.lines.front().serials, QStringList{"IMEI1"});
  EXPECT_EQ(data.lines.front().vat, QStringLiteral("0.00"));

  // Cash on delivery now comes second, which shows that the first payment decides the text.
  order.payments->front().provider = QStringLiteral("BKASH");
  order.payments->push_back(cod);
  // Null serials and an empty list of address parts are both accepted: the line has no serials and
  // the address is unset rather than an empty text.
  const InvoiceData unserialed = InvoiceData::fromOrder(order, nullptr, {});
  EXPECT_EQ(unserialed.payment, QStringLiteral("BKASH")) << "the first payment, as it comes";
  EXPECT_TRUE(unserialed.lines.front().serials.isEmpty()) << "a failed serial fetch still makes the invoice";
  EXPECT_EQ(unserialed.address, std::nullopt);

  // The first pass has neither customer name nor note, so the fallback name is used and the
  // validity text stands alone as the note.
  api::QuotationDto quotation;
  quotation.number = QStringLiteral("Q-5");
  quotation.createdBy.name = QStringLiteral("Karim");
  const QString valid = QStringLiteral("Prices held until 5 Mar 2026");
  const InvoiceData walkIn =
      InvoiceData::fromQuotation(quotation, QStringLiteral("Quotation"), valid, QStringLiteral("Walk-in customer"));
  EXPECT_EQ(walkIn.customerName, QStringLiteral("Walk-in customer"));
  EXPECT_EQ(walkIn.note, valid);
  EXPECT_EQ(walkIn.title, QStringLiteral("Quotation"));
  quotation.customerName = QStringLiteral("Nila");
  quotation.note = QStringLiteral("Blue only");
  // Now the customer's own name replaces the fallback, and the quotation's note follows the
  // validity text instead of replacing it.
  const InvoiceData named =
      InvoiceData::fromQuotation(quotation, QStringLiteral("Quotation"), valid, QStringLiteral("Walk-in customer"));
  EXPECT_EQ(named.customerName, QStringLiteral("Nila"));
  EXPECT_EQ(named.note, valid + QStringLiteral(" · Blue only"));
  EXPECT_EQ(named.dueBox, std::nullopt);
  EXPECT_EQ(named.paid, std::nullopt);
}

TEST(InvoiceData, Sample) {
  const InvoiceData sample = sampleInvoice();
  // The checks below index the lines, so a wrong count ends the test first.
  ASSERT_EQ(sample.lines.size(), 3u);
  EXPECT_EQ(sample.lines[0].rows(), 3) << "name, warranty, one row of serials";
  EXPECT_EQ(sample.netTotal(), QStringLiteral("3490.00"));
  // Previous due 0 plus 3490 less 3490 paid leaves 0.00, in agreement with the net total above.
  EXPECT_EQ(sample.dueBox, (InvoiceDueBox{"0.00", "3490.00", "3490.00", "0.00"}));
}

}  // namespace
}  // namespace ivrelt::invoice
