// What one sale's detail offers and shows, by table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/sales/model/sale_detail.h"
#include "sales_fixtures.h"

namespace ivrelt {
namespace {

// English is fixed here so that the expected labels can be written out as plain text.
const PosStrings kStrings(QStringLiteral("en"));

const QString kSell = QStringLiteral("pos.sell");
const QString kRefund = QStringLiteral("pos.refund");
const QString kManage = QStringLiteral("shop.manage");

// Each row starts from the fixture's sale, changes the fields it names and compares the whole set
// of actions. An action a row leaves out of `want` is expected to be off.
TEST(SaleActions, EachActionShowsOnlyUnderItsRule) {
  // The sale was placed at 14:00 on 15 Dec on the shop's clock.
  const QDateTime sameDay = QDateTime::fromString(QStringLiteral("2026-12-15T17:00:00Z"), Qt::ISODate);
  // Only 90 minutes after `sameDay` and on the same UTC date, so a rule that compared UTC days
  // would fail the next-day rows.
  const QDateTime nextDay = QDateTime::fromString(QStringLiteral("2026-12-15T18:30:00Z"), Qt::ISODate);
  // Both lines are fully returned, 2 of 2 and 1 of 1, so no unit is left to give back.
  const Json bothLinesBack =
      Json::array({test::saleItemJson("i-1", "A", "500", 2, 2), test::saleItemJson("i-2", "B", "500", 1, 1)});
  struct Case {
    const char* name;
    QStringList permissions;
    Json sale;
    QDateTime now;
    SaleActions want;
  };
  // Neighbouring rows mostly differ in one condition. Releasing a due takes the refund right, a
  // customer, an amount above zero and a sale that is no longer standing: the same 300.00 is
  // releasable on a RETURNED sale and not on a delivered one. Adding items takes the sell right, a
  // readable time and nothing refunded, and on a later shop day the manage right as well.
  const Case cases[] = {
      {"a cashier who sells and refunds, same day",
       {kSell, kRefund},
       Json::object(),
       sameDay,
       {.print = true, .releaseDue = false, .addItems = true, .returnItems = true}},
      {"printing needs no permission", {}, Json::object(), sameDay, {.print = true}},
      {"the next shop day only a manager adds",
       {kSell, kRefund},
       Json::object(),
       nextDay,
       {.print = true, .returnItems = true}},
      {"a manager adds on a later day", {kSell, kManage}, Json::object(), nextDay, {.print = true, .addItems = true}},
      {"a sale with something returned takes no additions",
       {kSell, kRefund},
       {{"totalRefunded", "10.00"}},
       sameDay,
       {.print = true, .returnItems = true}},
      {"an unreadable time takes no additions", {kSell}, {{"placedAt", "yesterday"}}, sameDay, {.print = true}},
      {"refunded in full: nothing to return", {kRefund}, {{"status", "REFUNDED"}}, sameDay, {.print = true}},
      {"returned line by line to the last unit",
       {kRefund},
       {{"status", "RETURNED"}, {"items", bothLinesBack}},
       sameDay,
       {.print = true}},
      {"a returned sale with its customer's due left",
       {kRefund},
       {{"status", "RETURNED"}, {"customerId", "c-1"}, {"amountDue", "300.00"}, {"items", bothLinesBack}},
       sameDay,
       {.print = true, .releaseDue = true}},
      {"a cancelled sale's due",
       {kRefund},
       {{"status", "CANCELLED"}, {"customerId", "c-1"}, {"amountDue", "1"}},
       sameDay,
       {.print = true, .releaseDue = true, .returnItems = true}},
      {"a delivered sale with a due never releases it",
       {kRefund},
       {{"customerId", "c-1"}, {"amountDue", "300.00"}},
       sameDay,
       {.print = true, .returnItems = true}},
      {"a walk-in's due cannot be released",
       {kRefund},
       {{"status", "REFUNDED"}, {"amountDue", "300.00"}},
       sameDay,
       {.print = true}},
      {"nothing due",
       {kRefund},
       {{"status", "REFUNDED"}, {"customerId", "c-1"}, {"amountDue", "0.00"}},
       sameDay,
       {.print = true}},
      {"without refund rights neither return nor release",
       {kSell},
       {{"status", "RETURNED"}, {"customerId", "c-1"}, {"amountDue", "300.00"}},
       sameDay,
       {.print = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The time is passed in, so the day rule is tested without the real clock. Comparing the whole
    // struct also catches an action that appears when it should not.
    EXPECT_EQ(saleActions(test::counterContext(c.permissions), test::sale(c.sale), c.now), c.want);
  }
}

// Joins each label and value into one string, so a single comparison covers the order, the wording
// and the amounts.
std::vector<std::string> lines(const api::SaleDetailDto& sale) {
  std::vector<std::string> out;
  for (const MoneyLineView& line : saleMoneyLines(kStrings, sale)) {
    out.push_back((line.label + QStringLiteral(" = ") + line.value).toStdString());
  }
  return out;
}

TEST(SaleMoney, TendersChangeAndRefunds) {
  // Expected amounts go through the same `money` formatter as the view, so these checks do not
  // depend on how the currency is written.
  const auto m = [](const char* v) { return money(QString::fromLatin1(v), u"BDT").toStdString(); };
  // A tender's line shows its amount plus its change: 520.00 + 20.00 gives 540.00, and 330 + 30
  // gives 360. The two cash tenders stay separate lines, a reference follows the name in brackets,
  // and VOUCHER, a kind without a label, still shows its 5 after an empty name.
  const api::SaleDetailDto sale = test::sale(
      {{"totalRefunded", "150.00"},
       {"tenders", Json::array({test::tenderJson("CASH", "520.00", "20.00"), test::tenderJson("CASH", "330", "30"),
                                test::tenderJson("BKASH", "100", "0", "TX-9"), test::tenderJson("EXCHANGE", "50"),
                                test::tenderJson("VOUCHER", "5", "n/a")})}});
  // As the receipt shows them: what each tender handed over, the change after them.
  EXPECT_EQ(lines(sale),
            (std::vector<std::string>{"Subtotal = " + m("1000.00"), "VAT = " + m("0.00"), "Total = " + m("1000.00"),
                                      "Cash = " + m("540.00"), "Cash = " + m("360"), "bKash (TX-9) = " + m("100"),
                                      "Exchange credit = " + m("50"), " = " + m("5"),
                                      // 20 + 30; an unreadable change counts as 0.
                                      "Change given = " + m("50"), "Refunded = \u2212" + m("150.00")}));
  // `lines` drops the styling flags, so the views are read directly. Index 2 is the total, after
  // subtotal and VAT, and the divider sets it apart from the tenders.
  const std::vector<MoneyLineView> views = saleMoneyLines(kStrings, sale);
  EXPECT_TRUE(views[2].emphasised && views[2].dividerAfter);
  // A discount is taken off, with its sign, as on the receipt.
  EXPECT_EQ(lines(test::sale({{"discountTotal", "50.00"}}))[1], "Discount = \u2212" + m("50.00"));

  // No discount, no change and nothing refunded: none of those lines.
  EXPECT_EQ(lines(test::sale()).size(), 4u);
}

TEST(SaleItems, DiscountsReturnedUnitsAndDetails) {
  // The first line fills the optional fields, with 1 of 2 units returned; the second has a zero
  // discount, an empty SKU and nothing returned.
  const api::SaleDetailDto sale = test::sale(
      {{"items",
        Json::array({test::saleItemJson("i-1", "Panjabi", "900", 2, 1, Json::array(),
                                        {{"discountTotal", "100.00"}, {"variantLabel", "L"}, {"note", "gift"}}),
                     test::saleItemJson("i-2", "Cap", "100", 1, 0, Json::array(),
                                        {{"discountTotal", "0.00"}, {"sku", ""}})})}});
  const std::vector<SaleItemView> items = saleItemViews(kStrings, sale);
  // Must hold before the items are indexed below.
  ASSERT_EQ(items.size(), 2u);
  // The sign is U+2212, the true minus, and not a hyphen; a hyphen in the view would fail here.
  EXPECT_EQ(items[0].discount, QStringLiteral("\u2212") + money(Decimal(100), u"BDT"));
  // Variant and SKU are joined by a middle dot. The SKU is the fixture's own, made from the line's
  // id.
  EXPECT_EQ(items[0].sub, QStringLiteral("L \u00b7 SKU-i-1"));
  EXPECT_EQ(items[0].quantity, QStringLiteral("\u00d7 2"));
  EXPECT_EQ(items[0].returned, QStringLiteral("1 returned"));
  EXPECT_EQ(items[0].note, QStringLiteral("gift"));
  // A zero discount reads as a dash, not as an amount of nothing.
  EXPECT_EQ(items[1].discount, QStringLiteral("\u2014"));
  // With no variant and an empty SKU no separator is left behind. Qt treats a null and an empty
  // `QString` as equal, so either passes.
  EXPECT_EQ(items[1].sub, QString());
  // No returns means no value at all, so the view has no "0 returned" to show.
  EXPECT_FALSE(items[1].returned.has_value());

  // The counter's name shows without a `sessionId`, but there is no shift to link to; likewise a
  // walk-in has a name to show and no route.
  const SaleDetailsView walkIn = saleDetailsView(kStrings, test::sale({{"registerName", "Front"}}));
  EXPECT_EQ(walkIn.customer, QStringLiteral("Walk-in"));
  EXPECT_FALSE(walkIn.customerRoute.has_value());
  EXPECT_EQ(walkIn.counter, QStringLiteral("Front"));
  EXPECT_FALSE(walkIn.counterRoute.has_value());

  const SaleDetailsView known =
      saleDetailsView(kStrings, test::sale({{"customerId", "c/1"},
                                            {"customerName", "Nasrin"},
                                            {"phone", "017"},
                                            {"customerDueBalance", "250"},
                                            {"registerName", "Front"},
                                            {"sessionId", "s-9"},
                                            {"cashier", {{"id", "u-1"}, {"name", "Rahim"}}}}));
  EXPECT_EQ(known.customer, QStringLiteral("Nasrin \u00b7 017"));
  // The slash in the id `c/1` has to be escaped as `%2F`; left as it is, it would split the route
  // into one more segment.
  EXPECT_EQ(known.customerRoute, QStringLiteral("/pos/dues/c%2F1"));
  // Taken from `customerDueBalance`, what the customer owes altogether, not from the amount due on
  // this sale.
  EXPECT_EQ(known.owesNow, money(Decimal(250), u"BDT"));
  // The route is built from the session's id, while the text on the tile is the register's name.
  EXPECT_EQ(known.counterRoute, QStringLiteral("/pos/shift/s-9"));
  EXPECT_EQ(known.cashier, QStringLiteral("Rahim"));
}

}  // namespace
}  // namespace ivrelt
