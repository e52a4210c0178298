// What of an earlier sale can still come back and what it pays back, as the return sheet and
// the exchange both count it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/json.h"
#include "features/till/model/return_lines.h"

namespace ivrelt {
namespace {

// The unit price stays "0" whatever the line total is, so a refund worked out from it would come
// to nothing and fail the tests. The refunded argument is the number of units that have already
// come back.
Json itemJson(const std::string& id, const std::string& lineTotal, Json quantity, int refunded,
              Json serials = Json::array()) {
  return Json{{"id", id},          {"name", "Item " + id},   {"sku", "SKU-" + id},
              {"unitPrice", "0"},  {"quantity", quantity},   {"discountTotal", "0"},
              {"taxTotal", "0"},   {"lineTotal", lineTotal}, {"refundedQuantity", refunded},
              {"serials", serials}};
}

// The status is plain text, so a test can also send one the model does not know.
Json serialJson(const std::string& serial, const std::string& status) {
  return Json{{"serial", serial}, {"status", status}};
}

// Goes through fromJson, so the items are read the way a service answer would be. The sale's own
// totals are all "0" and do not match the items; the results below depend on the items alone.
api::SaleDetailDto saleWith(Json items) {
  return api::SaleDetailDto::fromJson(Json{{"id", "o-1"},
                                           {"orderNumber", "R-1001"},
                                           {"placedAt", "2026-12-15T08:00:00.000Z"},
                                           {"status", "DELIVERED"},
                                           {"paymentStatus", "PAID"},
                                           {"grandTotal", "0"},
                                           {"totalPaid", "0"},
                                           {"totalRefunded", "0"},
                                           {"duePaid", "0"},
                                           {"currency", "BDT"},
                                           {"itemCount", 1},
                                           {"tenders", Json::array()},
                                           {"subtotal", "0"},
                                           {"discountTotal", "0"},
                                           {"taxTotal", "0"},
                                           {"items", items},
                                           {"refunds", Json::array()}});
}

// A quotient that does not end is cut, not rounded, at six places, so the units never add up to
// more than the line: 3 × 66.666666 = 199.999998 for a line of 200. One that ends is kept whole,
// as 1 / 128 = 0.0078125 with its seven places.
TEST(ReturnLines, OneUnitIsTheLineTotalOverItsQuantity) {
  struct Case {
    const char* name;
    const char* lineTotal;
    long long quantity;
    const char* want;
  };
  const Case cases[] = {
      {"a third cut at six places", "100.00", 3, "33.333333"},
      {"two thirds cut, not rounded up", "200", 3, "66.666666"},
      {"an ending quotient is exact", "10.00", 4, "2.5"},
      {"an ending quotient past six places stays exact", "1", 128, "0.0078125"},
      {"blanks around the total are trimmed", " 90.00 ", 2, "45"},
      {"an unreadable total counts as 0", "n/a", 2, "0"},
      {"a quantity of 0 gives 0, not a division by zero", "50.00", 0, "0"},
      {"a negative quantity gives 0", "50.00", -2, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unitValue(QString::fromUtf8(c.lineTotal), c.quantity).toString(), QString::fromUtf8(c.want));
  }
}

// Units left are quantity less refunded: a has 3 − 1 = 2 and c has 1 − 0 = 1, so both stay. b
// comes to 0, d to −2 and e to 0, and all three drop out.
TEST(ReturnLines, OnlyLinesWithUnitsLeftInSaleOrder) {
  const api::SaleDetailDto sale =
      saleWith(Json::array({itemJson("a", "100.00", 3, 1), itemJson("b", "50.00", 2, 2), itemJson("c", "0.00", 1, 0),
                            itemJson("d", "30.00", 1, 3), itemJson("e", "12.00", 0, 0)}));
  const std::vector<ReturnLine> lines = returnableLines(sale);
  ASSERT_EQ(lines.size(), 2u);
  // The unit value still divides by the 3 units sold, not by the 2 that are left.
  EXPECT_EQ(lines[0], (ReturnLine{*Decimal::parse("33.333333"), QStringLiteral("a"), 2, QStringLiteral("Item a")}));
  // A free line can be returned; it adds nothing to the refund.
  EXPECT_EQ(lines[1], (ReturnLine{Decimal(0), QStringLiteral("c"), 1, QStringLiteral("Item c")}));

  EXPECT_TRUE(returnableLines(saleWith(Json::array({itemJson("a", "9", 2, 2)}))).empty());
}

// The exact unit values are multiplied and added first, and rounding to two places comes last. Two
// of a are 2 × 33.333333 = 66.666666, shown as 66.67; all three are 99.999999, which gives back
// the full 100.00.
TEST(ReturnLines, TheRefundIsRoundedOnceOnTheSum) {
  const std::vector<ReturnLine> lines =
      returnableLines(saleWith(Json::array({itemJson("a", "100.00", 3, 0), itemJson("b", "0.01", 3, 0)})));
  struct Case {
    const char* name;
    // Units to return, keyed by the id of the sale's line.
    QHash<QString, int> picked;
    const char* want;
  };
  const Case cases[] = {
      {"nothing picked", {}, "0"},
      {"one of three", {{QStringLiteral("a"), 1}}, "33.33"},
      {"two of three", {{QStringLiteral("a"), 2}}, "66.67"},
      {"all three", {{QStringLiteral("a"), 3}}, "100"},
      // Each of b is 0.003333; rounded per line three of them would give 0.00 + 0.00 + 0.00.
      {"small units add up before rounding", {{QStringLiteral("b"), 3}}, "0.01"},
      {"a pick of an unknown line is ignored", {{QStringLiteral("zz"), 5}}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are written with two places, so a wanted "100" matches 100.00.
    EXPECT_EQ(refundTotal(lines, c.picked).toStringFixed(2), Decimal::parse(c.want)->toStringFixed(2));
  }
}

// Only SOLD serials are listed, in the order of the sale. A status the model does not know is
// treated like the other unsold ones and left out, and an id that is not in the sale gives an
// empty list.
TEST(ReturnLines, OnlySoldSerialsAreOffered) {
  const api::SaleDetailDto sale =
      saleWith(Json::array({itemJson("a", "300", 3, 1,
                                     Json::array({serialJson("SN-1", "SOLD"), serialJson("SN-2", "RETURNED"),
                                                  serialJson("SN-3", "SOLD"), serialJson("SN-4", "IN_STOCK"),
                                                  serialJson("SN-5", "RMA"), serialJson("SN-6", "SOMETHING_NEW")})),
                            itemJson("b", "100", 1, 0, Json::array({serialJson("SN-9", "SOLD")}))}));
  EXPECT_EQ(soldSerials(sale, QStringLiteral("a")), (QStringList{QStringLiteral("SN-1"), QStringLiteral("SN-3")}));
  // Serials are looked up by line, so those of a do not show up under b.
  EXPECT_EQ(soldSerials(sale, QStringLiteral("b")), QStringList{QStringLiteral("SN-9")});
  EXPECT_TRUE(soldSerials(sale, QStringLiteral("nope")).isEmpty());
}

}  // namespace
}  // namespace ivrelt
