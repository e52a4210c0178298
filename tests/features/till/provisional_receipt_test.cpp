// The receipt built on the device for a sale waiting in the offline queue.
#include "features/till/model/provisional_receipt.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/api/generated/models/common.h"
#include "core/api/generated/models/pos_counter.h"
#include "features/printing/public/receipt_printing.h"

namespace ivrelt {
namespace {

// The parse result is dereferenced unchecked, so pass only text that reads as a decimal.
Decimal d(const char* text) { return *Decimal::parse(text); }

// The whole key becomes the sale's id, and its first eight characters, in upper case behind "L-",
// become the order number: 9b1deb4d gives L-9B1DEB4D.
const QString kKey = QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d");

// Address, bin and logo are left unset on purpose of the checks below: SaleFromTheBill expects
// them to be absent on the receipt too. The member's name comes back as the cashier's.
PosContext counter() {
  PosContext c;
  c.memberName = QStringLiteral("Sumi");
  c.store.name = QStringLiteral("Nodi Mobile");
  c.store.phone = QStringLiteral("01711-000000");
  c.store.currency = QStringLiteral("BDT");
  c.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::value80;
  c.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  c.settings.receiptBarcode = true;
  return c;
}

// Leaves unitPrice, label, discount and note unset, so a line made here sells at its list price
// until a test types another. The name is read as UTF-8 because the tests use Bengali text.
CartLine provisionalReceiptLineOf(const char* variant, const char* name, const char* price, int quantity) {
  CartLine line;
  line.variantId = QString::fromLatin1(variant);
  line.name = QString::fromUtf8(name);
  line.sku = QStringLiteral("SKU-") + line.variantId;
  line.listPrice = d(price);
  line.quantity = quantity;
  return line;
}

// The phone line is 450 × 2 = 900, less 10 % = 810; the cable is 150. That makes 1050 gross and
// 960 after the line discount. The tests pass other charged totals (1000, 1100, 1250), which shows
// that the receipt takes its total from the caller and does not add it up from the lines.
CartState bill() {
  CartState cart;
  CartLine phone = provisionalReceiptLineOf("v-1", "ফোন কভার", "500", 2);
  phone.label = QStringLiteral("Blue");
  // The typed price wins over the list price of 500 in the line's amounts.
  phone.unitPrice = d("450");
  phone.discount = CartDiscount{DiscountType::percent, d("10")};
  phone.note = QStringLiteral("  gift wrap ");
  phone.serials = {QStringLiteral("SN-1"), QStringLiteral("SN-2")};
  CartLine cable = provisionalReceiptLineOf("v-2", "Cable", "150", 1);
  // Blanks only: the receipt must show no note at all for this line, not an empty one.
  cable.note = QStringLiteral("   ");
  cart.lines = {phone, cable};
  cart.note = QStringLiteral(" deliver later ");
  return cart;
}

// The tender is matched by its exact text, so "CASH" and "cash" are different tenders in the cases
// below.
TenderRecord row(const char* tender, const char* amount, std::optional<QString> reference = std::nullopt) {
  return {d(amount), std::move(reference), QString::fromLatin1(tender)};
}

// Change is taken out of the cash rows in their order, each giving at most what it holds. With 250
// to give back and cash rows of 100 and 1400, the first gives 100 and keeps 0.00, the second gives
// the remaining 150 and keeps 1250.00.
TEST(ProvisionalReceipt, ChangeGoesToTheCashRowsOnly) {
  // The amount is what the row keeps once its change is taken off, not what was handed over.
  struct Expect {
    const char* amount;
    const char* change;
  };
  struct Case {
    const char* name;
    const char* change;
    QList<TenderRecord> rows;
    std::vector<Expect> want;
  };
  const Case cases[] = {
      {"one cash row", "250", {row("CASH", "1500")}, {{"1250.00", "250.00"}}},
      {"two cash rows: the first takes it all",
       "250",
       {row("CASH", "500"), row("CASH", "1000")},
       {{"250.00", "250.00"}, {"1000.00", "0.00"}}},
      {"a small first cash row takes what it can",
       "250",
       {row("CASH", "100"), row("CASH", "1400")},
       {{"0.00", "100.00"}, {"1250.00", "150.00"}}},
      {"card first, then cash",
       "250",
       {row("CARD", "500"), row("CASH", "1000")},
       {{"500.00", "0.00"}, {"750.00", "250.00"}}},
      {"change no cash row can take is shown nowhere",
       "250",
       {row("BKASH", "1500", QStringLiteral("TX-1"))},
       {{"1500.00", "0.00"}}},
      {"lower-case cash is not cash", "250", {row("cash", "1500")}, {{"1500.00", "0.00"}}},
      {"no change", "0", {row("CASH", "1250")}, {{"1250.00", "0.00"}}},
      {"bill preview: no rows", "0", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::ReceiptDto r = provisionalReceipt(bill(), d(c.change), QDateTime::currentDateTime(), counter(), kKey,
                                                 std::nullopt, c.rows, d("1250"));
    // Must stop the test on a mismatch, since the loop below indexes the tenders by the size of
    // the wanted list.
    ASSERT_EQ(r.sale.tenders.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(r.sale.tenders[i].amount, c.want[i].amount) << i;
      EXPECT_EQ(r.sale.tenders[i].changeGiven, c.want[i].change) << i;
      EXPECT_EQ(r.sale.tenders[i].reference, c.rows[qsizetype(i)].reference) << i;
    }
  }
  // A tender name the generated enum does not list still gets its row, marked as unknown.
  const api::ReceiptDto unknown = provisionalReceipt(bill(), d("0"), QDateTime::currentDateTime(), counter(), kKey,
                                                     std::nullopt, {row("VOUCHER", "1250")}, d("1250"));
  EXPECT_TRUE(unknown.sale.tenders[0].tender.isUnknown());
}

// The charged total of 1000 differs from the 960 the lines come to, so the checks can tell which
// amounts follow the caller's total and which follow the lines.
TEST(ProvisionalReceipt, SaleFromTheBill) {
  // A fixed offset of six hours keeps the result independent of the machine's time zone: 18:30
  // less 6 hours is 12:30 UTC.
  const QDateTime soldAt(QDate(2026, 12, 15), QTime(18, 30), QTimeZone(6 * 3600));
  const api::ReceiptDto r = provisionalReceipt(bill(), d("250"), soldAt, counter(), kKey, QStringLiteral("Front desk"),
                                               {row("CASH", "1500")}, d("1000"));
  const api::SaleDetailDto& s = r.sale;
  EXPECT_EQ(s.id, kKey);
  EXPECT_EQ(s.orderNumber, "L-9B1DEB4D");
  EXPECT_EQ(s.placedAt, "2026-12-15T12:30:00.000Z");
  EXPECT_EQ(s.status, "PENDING_SYNC");
  EXPECT_EQ(s.paymentStatus, "PAID");
  // Gross: 450 × 2 + 150 = 1050; the total given is what was charged.
  EXPECT_EQ(s.subtotal, "1050.00");
  // Gross less charged, 1050 − 1000 = 50, and not the 90 taken off the phone line.
  EXPECT_EQ(s.discountTotal, "50.00");
  EXPECT_EQ(s.grandTotal, "1000.00");
  // Follows the charged total; the tender row alone would give 1500 − 250 = 1250.
  EXPECT_EQ(s.totalPaid, "1000.00");
  EXPECT_EQ(s.totalRefunded, "0.00");
  EXPECT_EQ(s.taxTotal, "0.00");
  // Counts units, not lines: 2 phones and 1 cable.
  EXPECT_EQ(s.itemCount, api::JsonNumber(3));
  EXPECT_EQ(s.currency, "BDT");
  EXPECT_EQ(s.registerName, "Front desk");
  ASSERT_TRUE(s.cashier);
  // Only the cashier's name comes from the counter; the id is the fixed kZeroId.
  EXPECT_EQ(s.cashier->id, kZeroId);
  EXPECT_EQ(s.cashier->name, "Sumi");
  EXPECT_EQ(s.note, "deliver later");
  EXPECT_TRUE(s.refunds.empty());
  EXPECT_FALSE(s.customerId);
  EXPECT_FALSE(s.customerDueBalance);

  ASSERT_EQ(s.items.size(), 2u);
  const api::SaleItemDto& phone = s.items[0];
  // The bill's variant id serves as the item's id as well.
  EXPECT_EQ(phone.id, "v-1");
  EXPECT_EQ(phone.variantId, "v-1");
  EXPECT_EQ(phone.name, "ফোন কভার");
  EXPECT_EQ(phone.variantLabel, "Blue");
  EXPECT_EQ(phone.sku, "SKU-v-1");
  EXPECT_EQ(phone.unitPrice, "450.00");
  EXPECT_EQ(phone.quantity, api::JsonNumber(2));
  // 10 % of 450 × 2 = 900 is 90, which leaves 810 for the line.
  EXPECT_EQ(phone.discountTotal, "90.00");
  EXPECT_EQ(phone.lineTotal, "810.00");
  EXPECT_EQ(phone.taxTotal, "0.00");
  EXPECT_EQ(phone.note, "gift wrap");
  ASSERT_EQ(phone.serials.size(), 2u);
  EXPECT_EQ(phone.serials[1].serial, "SN-2");
  EXPECT_EQ(phone.serials[1].status, api::SaleSerialDtoStatus::sold);
  EXPECT_EQ(s.items[1].unitPrice, "150.00");  // the list price without a typed one
  EXPECT_FALSE(s.items[1].note);
  EXPECT_FALSE(s.items[1].variantLabel);

  // The store block carries nothing that makes a tax invoice.
  EXPECT_EQ(r.store.name, "Nodi Mobile");
  EXPECT_EQ(r.store.phone, "01711-000000");
  EXPECT_FALSE(r.store.bin);
  EXPECT_FALSE(r.store.address);
  EXPECT_FALSE(r.store.logoUrl);
  EXPECT_EQ(r.settings, counter().settings);
  EXPECT_EQ(r.invoice, plainInvoiceSettings(QStringLiteral("Nodi Mobile"), QStringLiteral("01711-000000")));
  // What the service would send reads back the same.
  EXPECT_EQ(api::ReceiptDto::fromJson(r.toJson()), r);
}

// The charged total lies above the gross here: 1050 − 1100 would be −50, and the discount stops at
// 0. The grand total still shows the 1100 charged, so gross less discount need not equal it.
TEST(ProvisionalReceipt, DiscountIsNeverNegative) {
  const api::ReceiptDto r =
      provisionalReceipt(bill(), d("0"), QDateTime::currentDateTime(), counter(), kKey, std::nullopt, {}, d("1100"));
  EXPECT_EQ(r.sale.subtotal, "1050.00");
  EXPECT_EQ(r.sale.discountTotal, "0.00");
  EXPECT_EQ(r.sale.grandTotal, "1100.00");
}

// Name and phone are settled separately: the picked customer's value first, the typed one where
// that is missing. A picked customer with only 017 beside a typed Rahim, 018 therefore gives Rahim
// with 017.
TEST(ProvisionalReceipt, CustomerNameAndPhone) {
  const auto picked = [](std::optional<QString> name, std::optional<QString> phone) {
    api::CounterCustomerDto c;
    c.id = QStringLiteral("c-1");
    c.name = std::move(name);
    c.phone = std::move(phone);
    return c;
  };
  // An empty typed name counts as no name, while blanks around a real one are kept as typed.
  const auto typed = [](const char* name, const char* phone) {
    NewCustomer n;
    n.name = QString::fromUtf8(name);
    n.phone = QString::fromLatin1(phone);
    return n;
  };
  struct Case {
    const char* name;
    std::optional<api::CounterCustomerDto> customer;
    std::optional<NewCustomer> newCustomer;
    std::optional<QString> wantName;
    std::optional<QString> wantPhone;
  };
  const Case cases[] = {
      {"walk-in", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"picked", picked(QStringLiteral("Karim"), QStringLiteral("017")), std::nullopt, QStringLiteral("Karim"),
       QStringLiteral("017")},
      {"picked without a name, typed one beside it", picked(std::nullopt, QStringLiteral("017")), typed("Rahim", "018"),
       QStringLiteral("Rahim"), QStringLiteral("017")},
      {"typed in, not trimmed", std::nullopt, typed(" রহিম ", "019"), QStringLiteral(" রহিম "), QStringLiteral("019")},
      {"typed phone only", std::nullopt, typed("", "019"), std::nullopt, QStringLiteral("019")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh bill for each case, so no customer is carried over from the one before.
    CartState cart = bill();
    cart.customer = c.customer;
    cart.newCustomer = c.newCustomer;
    const api::ReceiptDto r =
        provisionalReceipt(cart, d("0"), QDateTime::currentDateTime(), counter(), kKey, std::nullopt, {}, d("1000"));
    EXPECT_EQ(r.sale.customerName, c.wantName);
    EXPECT_EQ(r.sale.phone, c.wantPhone);
  }
}

}  // namespace
}  // namespace ivrelt
