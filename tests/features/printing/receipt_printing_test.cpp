// The paper this device prints on, local receipt numbers and the test print's sample sale.
#include "features/printing/public/receipt_printing.h"

#include <gtest/gtest.h>

#include "core/api/generated/models/pos_counter.h"

namespace ivrelt {
namespace {

// The device's choice is taken whenever it is set, 0 included. Otherwise the shop's paper counts,
// and a shop value outside the known ones, such as 76, ends as 80.
TEST(ReceiptPaper, DeviceChoiceWinsOverTheShop) {
  struct Case {
    const char* name;
    std::optional<int> device;
    int shopJson;
    int want;
  };
  const Case cases[] = {
      {"unset, shop 58", std::nullopt, 58, 58}, {"unset, shop A4", std::nullopt, 0, 0},
      {"unset, shop 80", std::nullopt, 80, 80}, {"unset, shop value of no member", std::nullopt, 76, 80},
      {"device 80 over shop A4", 80, 0, 80},    {"device A4 over shop 58", 0, 58, 0},
      {"device 58 over shop 80", 58, 80, 58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::ShopSettingsDto shop;
    // Reading the number through fromJson allows a case such as 76, for which there is no enum
    // member to assign.
    shop.receiptPaper = api::ShopSettingsDtoReceiptPaper::fromJson(api::JsonNumber(c.shopJson));
    EXPECT_EQ(paperFor(c.device, shop), c.want);
  }
}

// Dashes are dropped first, then eight characters are kept, put in capitals and prefixed with L-.
// So "3f2a-9c1e-7b44" becomes "3f2a9c1e7b44" and then "L-3F2A9C1E"; cutting before dropping would
// leave a dash in the number.
TEST(ReceiptNumbers, LocalNumberOfAKey) {
  struct Case {
    const char* name;
    const char* key;
    const char* want;
  };
  const Case cases[] = {
      {"uuid", "3f2a9c1e-7b44-4d2e-9a10-55aa66bb77cc", "L-3F2A9C1E"},
      {"dash inside the first eight", "3f2a-9c1e-7b44", "L-3F2A9C1E"},
      {"leading dashes", "--ab-cd-ef-01-23-45", "L-ABCDEF01"},
      {"the zero key", "00000000-0000-0000-0000-000000000000", "L-00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(localNumberOf(QString::fromLatin1(c.key)), c.want);
  }
}

// Has no BIN and no address, so the sample receipt must leave both unset and not fill them with
// made-up values.
PosContext shopContext() {
  PosContext c;
  c.memberName = QStringLiteral("Rina Akter");
  c.store.name = QStringLiteral("Nodi Mobile");
  c.store.phone = QStringLiteral("01711-000000");
  c.store.currency = QStringLiteral("BDT");
  c.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::value80;
  c.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  c.settings.receiptBarcode = true;
  c.settings.receiptFooter = QStringLiteral("See you");
  return c;
}

TEST(TestReceipt, TheFixedSampleInTheCurrentLanguage) {
  // The time is passed in, so placedAt can be compared exactly and does not depend on the clock.
  const Instant now = *Instant::parseIso8601(u"2026-12-15T12:00:00Z");
  const api::ReceiptDto r = testReceipt(shopContext(), PosStrings(QStringLiteral("bn")), now);
  EXPECT_EQ(r.store.name, "Nodi Mobile");
  EXPECT_EQ(r.store.phone, "01711-000000");
  EXPECT_FALSE(r.store.bin);
  EXPECT_FALSE(r.store.address);
  // A second call of shopContext gives an equal value, which shows that the shop's settings are
  // carried over whole, barcode and footer included.
  EXPECT_EQ(r.settings, shopContext().settings);
  EXPECT_EQ(r.invoice, plainInvoiceSettings(QStringLiteral("Nodi Mobile"), QStringLiteral("01711-000000")));
  const api::SaleDetailDto& s = r.sale;
  EXPECT_EQ(s.id, kZeroId);
  EXPECT_EQ(s.orderNumber, "TEST-0000");
  EXPECT_EQ(Instant::parseIso8601(s.placedAt), now);
  // The words for a test print that is no sale travel in the counter's name, so they appear on
  // paper in the row that names the counter.
  EXPECT_EQ(s.registerName, "টেস্ট প্রিন্ট — বিক্রি নয়");
  ASSERT_TRUE(s.cashier);
  EXPECT_EQ(s.cashier->id, kZeroId);
  EXPECT_EQ(s.cashier->name, "Rina Akter");
  // The figures agree with each other: 1300 less 50 is 1250, and the cash tender holds 1250 after
  // 250 of change, so 1500 was handed over.
  EXPECT_EQ(s.subtotal, "1300.00");
  EXPECT_EQ(s.discountTotal, "50.00");
  EXPECT_EQ(s.grandTotal, "1250.00");
  ASSERT_EQ(s.tenders.size(), 1u);
  EXPECT_EQ(s.tenders[0].tender, api::SaleTenderDtoTender::cash);
  EXPECT_EQ(s.tenders[0].amount, "1250.00");
  EXPECT_EQ(s.tenders[0].changeGiven, "250.00");
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].name, "নমুনা পণ্য");
  EXPECT_EQ(s.items[1].name, "দ্বিতীয় নমুনা পণ্য");
  EXPECT_EQ(s.items[0].lineTotal, "850.00");
  EXPECT_EQ(s.items[0].quantity, api::JsonNumber(2));
  // It survives the service's own reading, as a fetched receipt would.
  EXPECT_EQ(api::ReceiptDto::fromJson(r.toJson()), r);
}

TEST(TestReceipt, PlainDesignHasOnlyTheNameAndPhone) {
  // A missing phone must stay unset, and not become an empty text, both here and after the round
  // trip through JSON below.
  const api::InvoiceSettingsDto plain = plainInvoiceSettings(QStringLiteral("Nodi"), std::nullopt);
  EXPECT_EQ(plain.layout, api::InvoiceSettingsDtoLayout::plain);
  EXPECT_TRUE(plain.applyToPos);
  EXPECT_EQ(plain.store.name, "Nodi");
  EXPECT_FALSE(plain.store.phone);
  EXPECT_FALSE(plain.store.bin);
  EXPECT_FALSE(plain.thermalPolicy);
  EXPECT_TRUE(plain.brandLogos.empty());
  EXPECT_EQ(api::InvoiceSettingsDto::fromJson(plain.toJson()), plain);
}

}  // namespace
}  // namespace ivrelt
