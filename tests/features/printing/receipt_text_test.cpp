// The texts and figures of a receipt: footers, tender labels, serial lines, VAT.
#include "features/printing/model/receipt_text.h"

#include <gtest/gtest.h>

namespace ivrelt {
namespace {

// The footer is trimmed, and an empty result gives way to the thanks text. Outside English the
// stock English footer is replaced by it too, whatever its case or closing punctuation; other
// footers stay as typed.
TEST(ReceiptFooter, DefaultFooterAndTranslation) {
  const QString thanksEn = PosStrings(QStringLiteral("en"))(u"receipt.thanks");
  const QString thanksBn = PosStrings(QStringLiteral("bn"))(u"receipt.thanks");
  // Pins the English text itself, so the cases below do not merely compare one lookup with
  // another.
  ASSERT_EQ(thanksEn, "Thank you, come again!");
  struct Case {
    const char* name;
    std::optional<QString> footer;
    const char* language;
    QString want;
  };
  // The stock footer must match as a whole: with "today" added it counts as the shop's own words
  // and stays in English even on a Bengali receipt.
  const Case cases[] = {
      {"none in English", std::nullopt, "en", thanksEn},
      {"blank in Bengali", QStringLiteral("  \n "), "bn", thanksBn},
      {"default footer shouted, in Bengali", QStringLiteral("  THANK you for Shopping with us!! . "), "bn", thanksBn},
      {"default footer with a dot, in Bengali", QStringLiteral("Thank you for shopping with us."), "bn", thanksBn},
      {"default footer in English stays as typed", QStringLiteral(" thank you for shopping with us!! "), "en",
       QStringLiteral("thank you for shopping with us!!")},
      {"another footer in Bengali", QStringLiteral(" Thank you for shopping with us today "), "bn",
       QStringLiteral("Thank you for shopping with us today")},
      {"a Bengali footer", QStringLiteral("আবার আসবেন"), "bn", QStringLiteral("আবার আসবেন")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString language = QString::fromLatin1(c.language);
    // footerOf does no lookup of its own here: the thanks text it falls back to is handed in and
    // must be in the same language as the second argument.
    EXPECT_EQ(footerOf(c.footer, language, language == u"bn" ? thanksBn : thanksEn), c.want);
  }
}

// The code is read by fromJson, as from the service, so codes without an enum member can be built
// as well.
api::SaleTenderDto tenderOf(const char* code, std::optional<QString> reference = std::nullopt) {
  api::SaleTenderDto t;
  t.tender = api::SaleTenderDtoTender::fromJson(QString::fromLatin1(code));
  t.amount = QStringLiteral("10.00");
  t.changeGiven = QStringLiteral("0.00");
  t.reference = std::move(reference);
  return t;
}

// A reference is added in brackets only when it holds text. A code without a known member is shown
// as it came, so the row still says how the customer paid.
TEST(ReceiptTenders, Labels) {
  const PosStrings en(QStringLiteral("en"));
  const PosStrings bn(QStringLiteral("bn"));
  struct Case {
    const char* name;
    api::SaleTenderDto tender;
    // A reference, so both text tables above must outlive the cases.
    const PosStrings& texts;
    QString want;
  };
  const Case cases[] = {
      {"cash", tenderOf("CASH"), en, QStringLiteral("Cash")},
      {"cash in Bengali", tenderOf("CASH"), bn, QStringLiteral("নগদ")},
      {"reference", tenderOf("CASH", QStringLiteral("R-9")), en, QStringLiteral("Cash (R-9)")},
      {"empty reference", tenderOf("CASH", QString()), en, QStringLiteral("Cash")},
      {"code the program does not know", tenderOf("VOUCHER"), en, QStringLiteral("VOUCHER")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tenderLabel(c.tender, c.texts), c.want);
  }
  // The opposite direction, from the enum member to the code the service uses.
  EXPECT_EQ(tenderCode(api::SaleTenderDtoTender::bankTransfer), "BANK_TRANSFER");
}

api::SaleSerialDto serialOf(const char* serial, api::SaleSerialDtoStatus::Member status,
                            std::optional<QString> warranty = std::nullopt) {
  api::SaleSerialDto s;
  s.serial = QString::fromLatin1(serial);
  s.status = status;
  s.warrantyEndsAt = std::move(warranty);
  return s;
}

// Returned and RMA serials are left out. A missing or unreadable warranty date drops only the
// warranty words, and the serial itself is still printed.
TEST(ReceiptSerials, OnlySoldSerialsWithTheirWarranty) {
  api::SaleItemDto item;
  item.serials = {
      serialOf("SN-1", api::SaleSerialDtoStatus::sold, QStringLiteral("2026-03-04T19:30:00Z")),
      serialOf("SN-2", api::SaleSerialDtoStatus::returned),
      serialOf("SN-3", api::SaleSerialDtoStatus::sold),
      serialOf("SN-4", api::SaleSerialDtoStatus::sold, QStringLiteral("not a date")),
      serialOf("SN-5", api::SaleSerialDtoStatus::rma),
  };
  // 19:30 UTC is already the next day in Dhaka.
  EXPECT_EQ(serialLines(item, PosStrings(QStringLiteral("en"))),
            QStringList({"S/N SN-1 · Warranty until 5 Mar 2026", "S/N SN-3", "S/N SN-4"}));
  // The words around the date follow the language, while the date keeps its English month and
  // Latin digits.
  EXPECT_EQ(serialLines(item, PosStrings(QStringLiteral("bn"))).first(), "S/N SN-1 · ওয়ারেন্টি 5 Mar 2026 পর্যন্ত");
}

// VAT counts as inside when there is tax and the grand total is, within a small tolerance, the
// subtotal less the discount: 1200 − 50 = 1150. With 1150 + 150 = 1300 it lies on top.
TEST(ReceiptFigures, VatInsideOrOnTopOfTheTotal) {
  api::SaleItemDto item;
  item.lineTotal = QStringLiteral("1150.00");
  item.taxTotal = QStringLiteral("150.00");
  // A line without tax shows a dash and not 0.0%, whichever way the sale counts its VAT.
  api::SaleItemDto untaxed;
  untaxed.lineTotal = QStringLiteral("300.00");
  untaxed.taxTotal = QStringLiteral("0.00");
  struct Case {
    const char* name;
    const char* subtotal;
    const char* discount;
    const char* tax;
    const char* grand;
    bool included;
    // Inside, a line's value is 1150 − 150 = 1000 and its rate 150 / 1000 = 15.0%. On top, the
    // line total is already the value, so the rate is 150 / 1150 = 13.0%.
    const char* before;
    const char* rate;
  };
  const Case cases[] = {
      {"VAT inside the total", "1150.00", "0.00", "150.00", "1150.00", true, "1000", "15.0%"},
      {"VAT on top", "1150.00", "0.00", "150.00", "1300.00", false, "1150.00", "13.0%"},
      {"inside after a discount", "1200.00", "50.00", "150.00", "1150.00", true, "1000", "15.0%"},
      {"a cent off is inside", "1150.00", "0.00", "150.00", "1150.009", true, "1000", "15.0%"},
      {"no VAT", "1150.00", "0.00", "0.00", "1150.00", false, "1150.00", "13.0%"},
      {"unreadable tax counts as 0", "1150.00", "0.00", "x", "1150.00", false, "1150.00", "13.0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::SaleDetailDto sale;
    sale.subtotal = QString::fromLatin1(c.subtotal);
    sale.discountTotal = QString::fromLatin1(c.discount);
    sale.taxTotal = QString::fromLatin1(c.tax);
    sale.grandTotal = QString::fromLatin1(c.grand);
    const ReceiptFigures f = ReceiptFigures::of(sale);
    EXPECT_EQ(f.pricesIncludeVat, c.included);
    // Compared as Decimals and not as texts, so the number of trailing zeros does not matter.
    EXPECT_EQ(f.valueBeforeVat(item), *Decimal::parse(c.before));
    EXPECT_EQ(f.vatRate(item), QString::fromUtf8(c.rate));
    EXPECT_EQ(f.vatRate(untaxed), "—");
  }
}

// Change is added up over all tenders whatever their kind, and an empty amount counts as nothing:
// 250.00 + 0.50 + 0 = 250.5.
TEST(ReceiptFigures, ChangeIsTheSumOfTheTenders) {
  api::SaleDetailDto sale;
  api::SaleTenderDto a = tenderOf("CASH");
  a.changeGiven = QStringLiteral("250.00");
  api::SaleTenderDto b = tenderOf("CARD");
  b.changeGiven = QStringLiteral("0.50");
  api::SaleTenderDto c = tenderOf("CASH");
  c.changeGiven = QStringLiteral("");
  sale.tenders = {a, b, c};
  EXPECT_EQ(ReceiptFigures::of(sale).change, *Decimal::parse("250.5"));
}

}  // namespace
}  // namespace ivrelt
