// The bill's figures, the adding of scanned items, the request lines and the loading of a
// quotation, by table, and random bills checked against the rules every figure keeps.
#include "features/till/model/bill_math.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ivrelt {
namespace {

// For literals in this file that are known to parse: the value is taken without a check.
Decimal dec(const char* text) { return Decimal::parse(text).value(); }

std::optional<CartDiscount> percentOff(const char* value) { return CartDiscount{DiscountType::percent, dec(value)}; }
std::optional<CartDiscount> amountOff(const char* value) { return CartDiscount{DiscountType::amount, dec(value)}; }

// Without a unitPrice the line has no typed price and is figured at its list price. A typed price
// of "0" would still count as typed, because the test is on the pointer.
CartLine lineOf(const char* variant, const char* listPrice, int quantity,
                std::optional<CartDiscount> discount = std::nullopt, const char* unitPrice = nullptr) {
  CartLine line;
  line.variantId = QString::fromLatin1(variant);
  line.listPrice = dec(listPrice);
  line.quantity = quantity;
  line.discount = discount;
  if (unitPrice) line.unitPrice = dec(unitPrice);
  return line;
}

// The name and SKU are derived from the variant, for example "Item v1" and "SKU-v1", so a test can
// tell which item a line came from.
api::CounterItemDto billItemOf(const char* variant, const char* price = "100") {
  api::CounterItemDto item;
  item.variantId = QString::fromLatin1(variant);
  item.name = QStringLiteral("Item ") + item.variantId;
  item.sku = QStringLiteral("SKU-") + item.variantId;
  item.price = QString::fromLatin1(price);
  return item;
}

// Compares the text form, so a stray minus sign or trailing zeros would fail: 1.995 has to read
// "2", not "2.00". Each result is rounded a second time to show that rounding a rounded figure
// changes nothing, which lets sums be rounded again at later steps.
TEST(Round2, HalvesGoAwayFromZeroAndShortValuesStayAsTheyAre) {
  struct Case {
    const char* name;
    const char* input;
    const char* want;
  };
  const Case cases[] = {
      {"half up", "2.345", "2.35"},
      {"negative half", "-2.345", "-2.35"},
      {"below half", "2.3449", "2.34"},
      {"smallest positive half", "0.005", "0.01"},
      {"smallest negative half", "-0.005", "-0.01"},
      {"rounds to a whole", "1.995", "2"},
      {"tiny negative gives zero without a sign", "-0.0049", "0"},
      {"whole stays whole", "5", "5"},
      {"one place stays", "12.5", "12.5"},
      {"beyond 64 bits", "123456789012345678901.235", "123456789012345678901.24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decimal once = round2(dec(c.input));
    EXPECT_EQ(once.toString(), c.want);
    EXPECT_EQ(round2(once), once);
  }
}

// The gross is price times quantity rounded to two places, the discount is taken from that gross
// and kept between zero and the gross, and the total is what remains. For 3 x 99.99 at 15 percent
// the gross is 299.97, the discount 44.9955 becomes 45, and 254.97 is left.
TEST(LineFigures, GrossDiscountTotalAndReductionBelowTheListPrice) {
  struct Case {
    const char* name;
    CartLine line;
    const char* gross;
    const char* discount;
    const char* total;
    // How far the total lies below list price times quantity, in percent. A typed 150 against a
    // list price of 200, less 10 percent, leaves 135 and so 32.5. It is negative when the price
    // was raised, and 0 when the list price or the quantity is 0, as there is nothing to divide
    // by.
    double percentOff;
  };
  const Case cases[] = {
      {"ten percent of 3 x 100", lineOf("a", "100", 3, percentOff("10")), "300", "30", "270", 10},
      {"a half of a cent goes up", lineOf("a", "99.99", 3, percentOff("15")), "299.97", "45", "254.97",
       (299.97 - 254.97) * 100 / 299.97},
      {"amount above the gross takes the gross", lineOf("a", "100", 3, amountOff("500")), "300", "300", "0", 100},
      {"percent above 100 takes the gross", lineOf("a", "100", 3, percentOff("150")), "300", "300", "0", 100},
      {"zero discount", lineOf("a", "100", 3, percentOff("0")), "300", "0", "300", 0},
      {"negative discount", lineOf("a", "100", 3, amountOff("-20")), "300", "0", "300", 0},
      {"typed price and a percent", lineOf("a", "200", 1, percentOff("10"), "150"), "150", "15", "135", 32.5},
      {"typed price above the list price", lineOf("a", "100", 1, std::nullopt, "120"), "120", "0", "120", -20},
      {"list price of 0", lineOf("a", "0", 2, std::nullopt, "10"), "20", "0", "20", 0},
      {"zero units leave no base", lineOf("a", "100", 0, amountOff("5")), "0", "0", "0", 0},
      {"negative gross takes no discount", lineOf("a", "100", 1, amountOff("5"), "-10"), "-10", "0", "-10", 110},
      {"gross is rounded", lineOf("a", "0.335", 3), "1.01", "0", "1.01", (1.005 - 1.01) * 100 / 1.005},
      {"amount of three places is rounded", lineOf("a", "10", 1, amountOff("1.005")), "10", "1.01", "8.99", 10.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lineGrossOf(c.line), dec(c.gross));
    EXPECT_EQ(lineDiscountOf(c.line), dec(c.discount));
    EXPECT_EQ(lineTotalOf(c.line), dec(c.total));
    // The percentage is a double and needs a tolerance, while the money figures above are decimals
    // and must match exactly.
    EXPECT_NEAR(linePercentOff(c.line), c.percentOff, 1e-9);
  }
}

// A base of zero or less yields no discount even for a fixed amount. Above that the result is
// rounded to two places: 12.5 percent of 0.99 is 0.12375 and gives 0.12.
TEST(DiscountOff, NothingForNoDiscountOrABaseOfZeroOrLess) {
  struct Case {
    const char* name;
    std::optional<CartDiscount> discount;
    const char* base;
    const char* want;
  };
  const Case cases[] = {
      {"none", std::nullopt, "100", "0"},
      {"base 0", percentOff("10"), "0", "0"},
      {"negative base", amountOff("10"), "-5", "0"},
      {"amount within the base", amountOff("12.34"), "100", "12.34"},
      {"amount equal to the base", amountOff("100"), "100", "100"},
      {"percent exactly 100", percentOff("100"), "80.01", "80.01"},
      {"fractional percent", percentOff("12.5"), "0.99", "0.12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(discountOff(c.discount, dec(c.base)), dec(c.want));
  }
}

// The slack of a thousandth lets a percentage worked out in doubles land a hair above the cap
// without counting as over: 10.001 passes a cap of 10 and 10.0011 does not. A price raised above
// the list gives a negative percentage, which stays within a cap of 0.
TEST(CapCheck, OverOnlyBeyondAThousandthOfAPoint) {
  struct Case {
    const char* name;
    double percent;
    int cap;
    bool over;
  };
  const Case cases[] = {
      {"at the cap", 10, 10, false},
      {"at cap + 0.001", 10.001, 10, false},
      {"just beyond", 10.0011, 10, true},
      {"clearly over", 12.5, 10, true},
      {"below", 9.999, 10, false},
      {"cap of zero, no reduction", 0, 0, false},
      {"cap of zero, any reduction", 0.01, 0, true},
      {"price raised above list", -20, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exceedsCap(c.percent, c.cap), c.over);
  }
}

// The bill discount is taken from what the line discounts leave. In the first case 300 and 200
// make 500, the line discount of 50 leaves 450, ten percent of that is 45, and so 95 comes off and
// 405 is due.
TEST(BillFigures, LineDiscountsComeOffFirstAndTheTotalNeverGoesBelowZero) {
  struct Case {
    const char* name;
    QList<CartLine> lines;
    std::optional<CartDiscount> discount;
    const char* subtotal;
    const char* lineDiscounts;
    const char* billDiscount;
    const char* discountTotal;
    const char* total;
    // Wider than a line's quantity, so that a sum over many lines does not overflow.
    std::int64_t units;
  };
  // In the case with a negative line, 10 and -30 give a subtotal of -20, which is reported as it
  // is; only the total is held at zero.
  const Case cases[] = {
      {"ten percent of what the line discounts leave",
       {lineOf("a", "100", 3, amountOff("50")), lineOf("b", "200", 1)},
       percentOff("10"),
       "500",
       "50",
       "45",
       "95",
       "405",
       4},
      {"bill amount beyond the remainder stops at zero",
       {lineOf("a", "100", 2, amountOff("150"))},
       amountOff("80"),
       "200",
       "150",
       "50",
       "200",
       "0",
       2},
      {"bill discount of 0", {lineOf("a", "19.99", 2)}, amountOff("0"), "39.98", "0", "0", "0", "39.98", 2},
      {"nothing left for a percent",
       {lineOf("a", "50", 1, percentOff("100"))},
       percentOff("10"),
       "50",
       "50",
       "0",
       "50",
       "0",
       1},
      {"a negative line cannot make the total negative",
       {lineOf("a", "10", 1), lineOf("b", "10", 1, std::nullopt, "-30")},
       std::nullopt,
       "-20",
       "0",
       "0",
       "0",
       "0",
       2},
      {"empty bill", {}, percentOff("10"), "0", "0", "0", "0", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartState cart;
    cart.lines = c.lines;
    cart.discount = c.discount;
    EXPECT_EQ(subtotalOf(cart), dec(c.subtotal));
    EXPECT_EQ(lineDiscountsOf(cart), dec(c.lineDiscounts));
    EXPECT_EQ(billDiscountOf(cart), dec(c.billDiscount));
    EXPECT_EQ(discountOf(cart), dec(c.discountTotal));
    EXPECT_EQ(totalOf(cart), dec(c.total));
    EXPECT_EQ(unitsOf(cart), c.units);

    // billFiguresOf gives the same figures in one go. It must agree with the single functions, or
    // a screen using one and a request using the other would show different money.
    const BillFigures all = billFiguresOf(cart);
    EXPECT_EQ(all.subtotal, subtotalOf(cart));
    EXPECT_EQ(all.lineDiscounts, lineDiscountsOf(cart));
    EXPECT_EQ(all.billDiscount, billDiscountOf(cart));
    EXPECT_EQ(all.discount, discountOf(cart));
    EXPECT_EQ(all.total, totalOf(cart));
    EXPECT_EQ(all.units, c.units);
  }
}

// Random bills: whatever the lines, the figures keep the rules the panel and the request rely on.
TEST(BillFigures, RandomBillsKeepTheirInvariants) {
  // The fixed seed makes a run repeatable with the same standard library, so the bill number in
  // the trace leads back to the same failing bill.
  std::mt19937 random(20261215);
  // Draws a whole number and shifts the decimal point: 12345 becomes 12.345 with three places and
  // 123.45 with two. Three places matter because they force the figures to round.
  const auto money = [&random](int maxCents, int places) {
    const int cents = std::uniform_int_distribution<int>(0, maxCents)(random);
    Decimal d(cents);
    return d.divide(Decimal(places == 3 ? 1000 : 100), places);
  };
  // Four equally likely outcomes: no discount, a percentage, an amount, or an amount of zero,
  // which is a discount that is present but takes nothing off.
  const auto maybeDiscount = [&](int maxAmount) -> std::optional<CartDiscount> {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0:
        return std::nullopt;
      case 1:
        return CartDiscount{DiscountType::percent, money(15000, 3)};  // up to 150 %, three places
      case 2:
        return CartDiscount{DiscountType::amount, money(maxAmount, 3)};
      default:
        return CartDiscount{DiscountType::amount, Decimal()};
    }
  };
  // Looks at the digits kept, not at the value, so it catches a figure that equals a rounded one
  // but still carries extra places.
  const auto atMostTwoPlaces = [](const Decimal& d) { return d.scale() <= 2; };

  for (int bill = 0; bill < 500; ++bill) {
    SCOPED_TRACE("bill " + std::to_string(bill));
    CartState cart;
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) {
      CartLine line;
      line.variantId = QString::number(i);
      line.listPrice = money(2'000'000, 3);
      // About one line in four has a typed price, drawn apart from the list price, so it may lie
      // well above or below it.
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) line.unitPrice = money(2'000'000, 3);
      line.quantity = std::uniform_int_distribution<int>(0, 20)(random);
      line.discount = maybeDiscount(3'000'000);
      cart.lines.append(line);
    }
    cart.discount = maybeDiscount(5'000'000);

    const BillFigures f = billFiguresOf(cart);
    // Prices and quantities are not negative in this test, and the bounds below rely on that. With
    // a negative line, as in the table above, the subtotal can be -20 while the discount is 0, and
    // the discount would no longer be at most the subtotal.
    EXPECT_GE(f.total, Decimal());
    EXPECT_LE(f.discount, f.subtotal);
    EXPECT_LE(f.billDiscount, f.subtotal - f.lineDiscounts);
    EXPECT_EQ(f.total, totalOf(cart));
    EXPECT_EQ(f.discount, discountOf(cart));
    EXPECT_EQ(f.subtotal, subtotalOf(cart));
    for (const Decimal& d : {f.subtotal, f.lineDiscounts, f.billDiscount, f.discount, f.total}) {
      EXPECT_TRUE(atMostTwoPlaces(d)) << d.toStdString();
      EXPECT_EQ(round2(d), d);
    }
    ASSERT_EQ(f.lines.size(), cart.lines.size());
    for (qsizetype i = 0; i < cart.lines.size(); ++i) {
      const LineFigures& l = f.lines[i];
      EXPECT_EQ(l.gross, lineGrossOf(cart.lines[i]));
      EXPECT_EQ(l.discount, lineDiscountOf(cart.lines[i]));
      EXPECT_EQ(l.total, lineTotalOf(cart.lines[i]));
      EXPECT_GE(l.discount, Decimal());
      // The upper bound is the gross or zero, whichever is larger, which is how the rule would
      // read for a negative gross too.
      EXPECT_LE(l.discount, std::max(l.gross, Decimal()));
      EXPECT_TRUE(atMostTwoPlaces(l.gross) && atMostTwoPlaces(l.discount) && atMostTwoPlaces(l.total));
    }
  }
}

// The figures a bill keeps against the same figures computed afresh from its lines, digit for
// digit (the text form as well as the value).
void expectFresh(const CartState& cart) {
  const BillFigures kept = billFiguresOf(cart);
  // Stops this function before the loop indexes kept.lines by the positions of cart.lines. It does
  // not stop the test, so the caller checks for a fatal failure itself.
  ASSERT_EQ(kept.lines.size(), cart.lines.size());
  Decimal gross;
  Decimal lineDiscounts;
  std::int64_t units = 0;
  // Equal decimals can still be written differently, so the text is compared as well. A line of -1
  // in the message stands for a figure of the whole bill.
  const auto same = [](const Decimal& got, const Decimal& want, const char* what, qsizetype line) {
    EXPECT_EQ(got, want) << what << " of line " << line;
    EXPECT_EQ(got.toStdString(), want.toStdString()) << what << " of line " << line;
  };
  for (qsizetype i = 0; i < cart.lines.size(); ++i) {
    const CartLine& line = cart.lines[i];
    const Decimal g = lineGrossOf(line);
    const Decimal d = lineDiscountOf(line);
    same(kept.lines[i].gross, g, "gross", i);
    same(kept.lines[i].discount, d, "discount", i);
    same(kept.lines[i].total, lineTotalOf(line), "total", i);
    // Adds the gross of each line after its own rounding, so the subtotal is the sum of the
    // figures a person sees on the lines. Two lines of 1.005 count as 1.01 each and make 2.02, not
    // 2.01.
    gross += g;
    lineDiscounts += d;
    units += line.quantity;
  }
  const Decimal subtotal = round2(gross);
  const Decimal discounts = round2(lineDiscounts);
  // The order matters: the bill discount needs the rounded subtotal less the rounded line
  // discounts as its base, and the total in turn needs the bill discount.
  const Decimal billDiscount = discountOff(cart.discount, subtotal - discounts);
  const Decimal discount = round2(discounts + billDiscount);
  same(kept.subtotal, subtotal, "subtotal", -1);
  same(kept.lineDiscounts, discounts, "line discounts", -1);
  same(kept.billDiscount, billDiscount, "bill discount", -1);
  same(kept.discount, discount, "discount", -1);
  same(kept.total, std::max(Decimal(), round2(subtotal - discount)), "total", -1);
  EXPECT_EQ(kept.units, units);
  same(totalOf(cart), kept.total, "totalOf", -1);
}

// Bills made by random runs of till edits (scans, quantities, typed prices, line and bill
// discounts, removals, clearing, a restore from storage): the kept figures stay those of a fresh
// computation, and every bill met on the way still reads as it did when it was made.
TEST(BillFigures, KeptFiguresEqualAFreshComputationWhateverTheEdits) {
  std::mt19937 random(20261217);
  // Gives 0 to n - 1, so n must be at least 1; an empty bill is therefore handled before a line is
  // picked.
  const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Up to 3 places, now and then beyond 64 bits once multiplied by the quantity.
  const auto money = [&]() {
    // One draw in eight is a multiple of 10^15, at most 999 x 10^15. That still fits in 64 bits,
    // but multiplied by a quantity such as 250 it no longer does, so the sums have to work on
    // larger numbers.
    const std::int64_t cents = pick(8) == 0 ? std::int64_t(pick(1000)) * 1'000'000'000'000'000 : pick(5'000'000);
    return Decimal(cents).divide(Decimal(pick(3) == 0 ? 1000 : 100), 3);
  };
  const auto discount = [&]() -> std::optional<CartDiscount> {
    switch (pick(4)) {
      case 0:
        return std::nullopt;
      case 1:
        return CartDiscount{DiscountType::percent, Decimal(pick(15000)).divide(Decimal(100), 2)};
      case 2:
        return CartDiscount{DiscountType::amount, money()};
      default:
        // An amount of zero or less, which a bill may hold but which must take nothing off.
        return CartDiscount{DiscountType::amount, -Decimal(pick(100))};
    }
  };
  // Includes zero, negative quantities and both ends of int, so that products and the count of
  // units are tried where int arithmetic would overflow.
  const int quantities[] = {0, 1, 2, 3, 7, 250, -1, -4, INT_MAX, INT_MIN};

  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // With 3 variants most scans land on a line already there, while with 400 they mostly add new
    // lines and the bill grows long.
    const int variants = std::array{3, 12, 40, 400}[std::size_t(pick(4))];
    CartState cart;
    // Copies of the bill, each with its JSON at the moment of copying. Copies may share lines with
    // the bill that is edited further, so a change leaking into them shows up when the two are
    // compared at the end.
    std::vector<std::pair<CartState, Json>> met;
    for (int step = 0; step < 120; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // An empty bill has no line to edit, so -1 sends the step to the scan branch whatever edit
      // was drawn.
      const qsizetype at = cart.lines.isEmpty() ? -1 : pick(int(cart.lines.size()));
      // Out of 20 draws, 8 scan, 3 set a quantity, 2 a typed price, 2 a line discount, 2 the bill
      // discount, 1 removes a line, 1 may clear the bill and 1 takes it through JSON.
      const int edit = pick(20);
      if (edit < 8 || at < 0) {  // a scan, now and then of a serial
        api::CounterItemDto item = billItemOf(("v" + std::to_string(pick(variants))).c_str());
        item.price = money().toString();
        // Six serials are shared by all variants, so the same serial often comes up again and the
        // scan that changes nothing is tried too.
        if (pick(3) == 0) item.matchedSerial = QStringLiteral("S%1").arg(pick(6));
        if (pick(2) == 0) item.costPrice = QString::number(pick(100));
        cart = addItem(cart, item);
      } else if (edit < 11) {  // a typed quantity, as the till rebuilds its list or in place
        const int quantity = quantities[pick(std::size(quantities))];
        // The list is either rebuilt as a whole or has one line replaced in place. The two routes
        // reach the kept figures differently, and both must leave them right.
        if (pick(2) == 0) {
          QList<CartLine> lines = cart.lines;
          lines[at] = lines[at].copyWith(quantity);
          cart = cart.copyWith({.lines = lines});
        } else {
          cart.lines.replace(at, cart.lines[at].copyWith(quantity));
        }
      } else if (edit < 13) {  // a typed price, or back to the list price
        CartLine::Changes c;
        // An explicit null takes the typed price away, so the line falls back to its list price; a
        // value sets a new typed price.
        c.unitPrice = pick(3) == 0 ? api::Tristate<Decimal>(api::null) : api::Tristate<Decimal>(money());
        cart.lines.replace(at, cart.lines[at].copyWith(cart.lines[at].quantity, c));
      } else if (edit < 15) {
        CartLine::Changes c;
        c.discount = replaceWith(discount());
        cart.lines.replace(at, cart.lines[at].copyWith(cart.lines[at].quantity, c));
      } else if (edit < 17) {
        cart = cart.copyWith({.discount = replaceWith(discount())});
      } else if (edit < 18) {
        cart.lines.removeAt(at);
      } else if (edit < 19) {
        // Clears in a quarter of these draws, about once in 80 steps, which leaves bills time to
        // grow between clearings.
        if (pick(4) == 0) cart = cart.copyWith({.lines = CartLines{}});
      } else {
        // The bill read back must give the same figures as before, down to their text, so prices
        // and discounts have to pass through JSON without losing digits.
        cart = CartState::fromJson(cart.toJson());
      }
      expectFresh(cart);
      // An ASSERT in expectFresh leaves only that function, so the test ends itself here instead
      // of repeating the failure at each later step.
      if (HasFatalFailure()) return;
      if (pick(6) == 0) met.emplace_back(cart, cart.toJson());
    }
    // Checked after the last edit, when the bill has been through all the changes that could have
    // reached a shared line.
    for (const auto& [kept, json] : met) {
      EXPECT_EQ(kept.toJson(), json) << "an earlier bill changed";
      expectFresh(kept);
    }
  }
}

// A scan onto a long bill shares the lines it leaves as they were instead of copying them.
TEST(AddItem, ScanSharesTheUnchangedLinesWithTheBillBefore) {
  QList<CartLine> list;
  for (int i = 0; i < 200; ++i) list.append(lineOf(("v" + std::to_string(i)).c_str(), "10", 1));
  CartState cart;
  cart.lines = list;

  const CartState added = addItem(cart, billItemOf("new"));
  ASSERT_EQ(added.lines.size(), 201);
  const CartState again = addItem(cart, billItemOf("v150"));
  ASSERT_EQ(again.lines.size(), 200);
  for (qsizetype i = 0; i < 200; ++i) {
    EXPECT_EQ(&added.lines[i + 1], &cart.lines[i]) << "line " << i;
    if (i != 150) {
      EXPECT_EQ(&again.lines[i], &cart.lines[i]) << "line " << i;
    }
  }
  // The changed line must be a copy: the new bill has 2 units while the one scanned onto still has
  // 1.
  EXPECT_EQ(again.lines[150].quantity, 2);
  EXPECT_EQ(cart.lines[150].quantity, 1);
  EXPECT_EQ(added.lines[0].variantId, "new");
  EXPECT_EQ(cart.lines[0].variantId, "v0");
}

TEST(AddItem, NewVariantGoesFirstWithTheCatalogueFields) {
  CartState cart;
  cart.lines = {lineOf("old", "5", 1)};
  // The spaces around the price are there on purpose: the line must still get 1250.5.
  api::CounterItemDto item = billItemOf("v1", " 1250.50 ");
  item.label = QStringLiteral("Blue");
  item.imageUrl = QStringLiteral("https://img.test/v1.png");
  item.tracked = true;
  item.trackSerials = true;
  // Stock is cut to whole units, so 4.8 counts as 4 and never as a unit that is not fully there.
  item.stockHere = api::JsonNumber(4.8);
  item.matchedSerial = QStringLiteral("SN-1");
  item.costPrice = QStringLiteral("900");

  const CartState out = addItem(cart, item);
  ASSERT_EQ(out.lines.size(), 2);
  const CartLine& line = out.lines[0];
  EXPECT_EQ(line.variantId, "v1");
  EXPECT_EQ(line.name, "Item v1");
  EXPECT_EQ(line.label, QStringLiteral("Blue"));
  EXPECT_EQ(line.sku, "SKU-v1");
  EXPECT_EQ(line.imageUrl, item.imageUrl);
  EXPECT_EQ(line.listPrice, dec("1250.5"));
  EXPECT_FALSE(line.unitPrice);
  EXPECT_FALSE(line.discount);
  EXPECT_EQ(line.quantity, 1);
  EXPECT_EQ(line.stockHere, 4);
  EXPECT_TRUE(line.tracked);
  EXPECT_TRUE(line.trackSerials);
  EXPECT_EQ(line.serials, QStringList{"SN-1"});
  EXPECT_EQ(line.costPrice, QStringLiteral("900"));
  EXPECT_EQ(line.note, "");
  EXPECT_EQ(out.lines[1].variantId, "old");
  EXPECT_EQ(cart.lines.size(), 1) << "the bill added to is left as it was";
}

// Converting a double outside the range of int is undefined in C++, so the stock is clamped to
// int's ends, and NaN becomes no stock figure at all. A price that cannot be read, such as
// "1,250", gives a line at 0 instead of stopping the scan.
TEST(AddItem, StockAndPriceOfTheItemAreReadSafely) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<api::JsonNumber> stock;
    const char* price;
    std::optional<int> wantStock;
    const char* wantPrice;
  };
  const Case cases[] = {
      {"no stock", std::nullopt, "10", std::nullopt, "10"},
      {"negative fraction is cut toward zero", api::JsonNumber(-2.5), "10", -2, "10"},
      {"beyond int is clamped", api::JsonNumber(1e300), "10", INT_MAX, "10"},
      {"below int is clamped", api::JsonNumber(-1e300), "10", INT_MIN, "10"},
      {"NaN is none", api::JsonNumber(nan), "10", std::nullopt, "10"},
      {"64-bit integer is clamped", api::JsonNumber(std::int64_t(1) << 40), "10", INT_MAX, "10"},
      {"unreadable price is 0", std::nullopt, "1,250", std::nullopt, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::CounterItemDto item = billItemOf("v", c.price);
    item.stockHere = c.stock;
    const CartLine line = addItem(CartState{}, item).lines.at(0);
    EXPECT_EQ(line.stockHere, c.wantStock);
    EXPECT_EQ(line.listPrice, dec(c.wantPrice));
  }
}

// A scan adds one unit to the first line of the variant and appends the serial, if there is one. A
// serial already held by a line of that variant stands for a unit on the bill, so the scan leaves
// quantities and serials alone.
TEST(AddItem, ScansOntoTheLineOfTheVariant) {
  struct Case {
    const char* name;
    QList<CartLine> lines;
    std::optional<QString> serial;
    std::optional<QString> cost;
    // Quantity and serials of every line afterwards, in order.
    std::vector<std::pair<int, QStringList>> want;
  };
  // Two units with serials A and B: a scan of C makes it three, a scan of B leaves it at two.
  CartLine withSerials = lineOf("v", "10", 2);
  withSerials.serials = {"A", "B"};
  // A second line of the same variant that already holds C. The search for a known serial has to
  // cover it too, or C would be added to the first line and sold twice.
  CartLine secondHoldsC = lineOf("v", "10", 1);
  secondHoldsC.serials = {"C"};
  // One more unit would overflow int, so the quantity must stay where it is.
  CartLine full = lineOf("v", "10", INT_MAX);
  const Case cases[] = {
      {"another unit without a serial",
       {lineOf("x", "1", 1), withSerials},
       std::nullopt,
       std::nullopt,
       {{1, {}}, {3, {"A", "B"}}}},
      {"a new serial is appended", {withSerials}, QStringLiteral("C"), std::nullopt, {{3, {"A", "B", "C"}}}},
      {"a serial scanned twice changes nothing",
       {withSerials},
       QStringLiteral("B"),
       QStringLiteral("1"),
       {{2, {"A", "B"}}}},
      {"a serial goes to the first line of the variant only",
       {withSerials, lineOf("x", "1", 1), lineOf("v", "10", 1)},
       QStringLiteral("C"),
       std::nullopt,
       {{3, {"A", "B", "C"}}, {1, {}}, {1, {}}}},
      {"a serial held by a later line of the variant changes nothing",
       {withSerials, secondHoldsC},
       QStringLiteral("C"),
       std::nullopt,
       {{2, {"A", "B"}}, {1, {"C"}}}},
      {"a quantity at int's edge stays there", {full}, std::nullopt, std::nullopt, {{INT_MAX, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartState cart;
    cart.lines = c.lines;
    api::CounterItemDto item = billItemOf("v");
    item.matchedSerial = c.serial;
    item.costPrice = c.cost;
    const CartState out = addItem(cart, item);
    // The loop reads out.lines by the positions in want, so the sizes must agree first.
    ASSERT_EQ(out.lines.size(), qsizetype(c.want.size()));
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(out.lines[qsizetype(i)].quantity, c.want[i].first) << "line " << i;
      EXPECT_EQ(out.lines[qsizetype(i)].serials, c.want[i].second) << "line " << i;
    }
  }
}

// An item without a cost leaves the line's 7 in place, and one with a cost of 8.5 replaces it. The
// item's price of 99 does not reach a line that was rung up at 10.
TEST(AddItem, AnotherUnitRefreshesTheCostOnlyWhenTheItemHasOne) {
  CartLine line = lineOf("v", "10", 1);
  line.costPrice = QStringLiteral("7");
  CartState cart;
  cart.lines = {line};
  api::CounterItemDto item = billItemOf("v", "99");
  EXPECT_EQ(addItem(cart, item).lines[0].costPrice, QStringLiteral("7"));
  item.costPrice = QStringLiteral("8.5");
  const CartLine after = addItem(cart, item).lines[0];
  EXPECT_EQ(after.costPrice, QStringLiteral("8.5"));
  EXPECT_EQ(after.listPrice, Decimal(10)) << "the line keeps the price it was rung up at";
}

// A field that says nothing is left out: a note of blanks, a discount of zero or less, and the
// unit price of a line without a typed one. Text notes are trimmed, so "  gift  " is sent as
// "gift". The JSON is compared as text, which fixes the order of the fields as well.
TEST(RequestLines, WhatEachLineSends) {
  CartLine full = lineOf("v1", "100", 2, percentOff("12.5"), "95.50");
  full.serials = {"S1", "S2"};
  full.note = QStringLiteral("  gift  ");
  CartLine blankNote = lineOf("v2", "10", 1, amountOff("0"));
  blankNote.note = QStringLiteral(" \t ");
  CartState cart;
  cart.lines = {full, blankNote, lineOf("v3", "5", 3, amountOff("-1"))};

  std::vector<std::string> sale;
  for (const auto& l : toSaleLines(cart)) sale.push_back(l.toJson().dump());
  EXPECT_EQ(sale, (std::vector<std::string>{
                      R"({"variantId":"v1","quantity":2,"serials":["S1","S2"],"unitPrice":95.5,)"
                      R"("discount":{"type":"PERCENT","value":12.5},"note":"gift"})",
                      R"({"variantId":"v2","quantity":1})",
                      R"({"variantId":"v3","quantity":3})",
                  }));

  // A quotation line carries the price and the note but not the serials, even for the line that
  // has S1 and S2.
  const auto quotation = toQuotationLines(cart);
  ASSERT_EQ(quotation.size(), 3u);
  EXPECT_FALSE(quotation[0].serials);
  EXPECT_EQ(quotation[0].note, QStringLiteral("gift"));
  EXPECT_TRUE(quotation[0].unitPrice);

  // toDto itself passes on a discount of zero; leaving it out is done when the lines are built.
  EXPECT_EQ(toDto(CartDiscount{DiscountType::amount, Decimal()}).toJson().dump(), R"({"type":"AMOUNT","value":0.0})");
  EXPECT_EQ(toDto(*percentOff("7.25")).toJson().dump(), R"({"type":"PERCENT","value":7.25})");
}

// Two lines: v1, which catalogue() knows, and gone, which it does not. The fields in extra are
// added to the quotation or replace those of the same name, so a test states only what differs.
api::QuotationDto quotationOf(const char* status, Json extra = Json::object()) {
  Json j = {
      {"id", "q1"},
      {"number", "Q-0007"},
      {"status", status},
      {"lines",
       {{{"variantId", "v1"},
         {"name", "Charger"},
         {"sku", "CH"},
         {"quantity", 2.7},
         {"unitPrice", "90"},
         {"listPrice", "100"},
         {"discountAmount", "18"},
         {"total", "162"},
         {"variantLabel", "65 W"},
         {"priceChanged", "90"},
         {"discount", {{"type", "AMOUNT"}, {"value", 18}}},
         {"note", "boxed"}},
        {{"variantId", "gone"},
         {"name", "Old cable"},
         {"sku", "OC"},
         {"quantity", 1},
         {"unitPrice", "40"},
         {"listPrice", "40"},
         {"discountAmount", "0"},
         {"total", "40"}}}},
      {"subtotal", "240"},
      {"discountTotal", "18"},
      {"taxTotal", "0"},
      {"taxInclusive", false},
      {"grandTotal", "222"},
      {"currency", "BDT"},
      {"validUntil", "2026-12-31"},
      {"createdBy", {{"id", "u1"}, {"name", "Nadia"}}},
      {"createdAt", "2026-12-01T10:00:00Z"},
      {"discount", {{"type", "PERCENT"}, {"value", 5}}},
      {"note", "valid for a month"},
  };
  for (auto& [k, v] : extra.items()) j[k] = v;
  return api::QuotationDto::fromJson(j);
}

// Its price of 120 differs from both the quoted list price of 100 and the quoted unit price of 90,
// so a figure on the line shows which source it came from. An unknown variant gives nothing.
std::optional<api::CounterItemDto> catalogue(const QString& variant) {
  if (variant != "v1") return std::nullopt;
  api::CounterItemDto item = billItemOf("v1", "120");
  item.stockHere = api::JsonNumber(3);
  item.tracked = false;
  item.trackSerials = true;
  item.costPrice = QStringLiteral("70");
  return item;
}

// For an open quotation the prices, discounts, label and note come from the quotation, while
// stock, tracking and cost come from the catalogue. The quoted quantity of 2.7 is cut to 2 units.
TEST(CartFromQuotation, AnOpenQuotationKeepsItsPricesAndDiscounts) {
  const CartState cart = cartFromQuotation(quotationOf("OPEN"), catalogue);
  ASSERT_EQ(cart.lines.size(), 2);
  const CartLine& a = cart.lines[0];
  EXPECT_EQ(a.variantId, "v1");
  EXPECT_EQ(a.label, QStringLiteral("65 W"));
  EXPECT_EQ(a.listPrice, Decimal(100));
  EXPECT_EQ(a.unitPrice, Decimal(90));
  EXPECT_EQ(a.quantity, 2);
  EXPECT_EQ(a.stockHere, 3);
  EXPECT_FALSE(a.tracked);
  EXPECT_TRUE(a.trackSerials);
  EXPECT_EQ(a.costPrice, QStringLiteral("70"));
  EXPECT_EQ(a.note, "boxed");
  ASSERT_TRUE(a.discount);
  EXPECT_EQ(a.discount->type, DiscountType::amount);
  EXPECT_EQ(a.discount->value, Decimal(18));
  EXPECT_TRUE(a.serials.isEmpty());

  // With no catalogue entry, stock and cost stay unset instead of being taken as zero.
  const CartLine& gone = cart.lines[1];
  EXPECT_EQ(gone.listPrice, Decimal(40));
  EXPECT_TRUE(gone.tracked) << "a variant missing from the catalogue counts as stock-tracked";
  EXPECT_FALSE(gone.trackSerials);
  EXPECT_FALSE(gone.stockHere);
  EXPECT_FALSE(gone.costPrice);

  ASSERT_TRUE(cart.discount);
  EXPECT_EQ(cart.discount->type, DiscountType::percent);
  EXPECT_EQ(cart.discount->value, Decimal(5));
  // The bill remembers the quotation it came from. held is true here and false for an expired one,
  // matching whether the quoted prices were kept.
  ASSERT_TRUE(cart.quotation);
  EXPECT_EQ(cart.quotation->id, "q1");
  EXPECT_EQ(cart.quotation->number, "Q-0007");
  EXPECT_EQ(cart.quotation->validUntil, "2026-12-31");
  EXPECT_TRUE(cart.quotation->held);
  EXPECT_EQ(cart.quotation->note, QStringLiteral("valid for a month"));
  // The quotation's note stays with the quotation and is not copied into the note of the bill.
  EXPECT_EQ(cart.note, "");
  EXPECT_FALSE(cart.customer);
  EXPECT_FALSE(cart.newCustomer);
  EXPECT_FALSE(cart.billDate);
}

// The first line takes the catalogue's 120 as its list price and loses the quoted 90 and the
// discount of 18; the 5 percent on the whole bill goes as well.
TEST(CartFromQuotation, AnExpiredQuotationSellsAtTodaysPrices) {
  const CartState cart = cartFromQuotation(quotationOf("EXPIRED"), catalogue);
  EXPECT_EQ(cart.lines[0].listPrice, Decimal(120));
  EXPECT_FALSE(cart.lines[0].unitPrice);
  EXPECT_FALSE(cart.lines[0].discount);
  EXPECT_EQ(cart.lines[1].listPrice, Decimal(40)) << "without a catalogue entry the quoted price stays";
  EXPECT_FALSE(cart.discount);
  EXPECT_FALSE(cart.quotation->held);
  // A status this code does not know is treated like an expired one, so the quoted prices are not
  // promised on a guess.
  EXPECT_EQ(cartFromQuotation(quotationOf("SOMETHING_NEW"), catalogue).quotation->held, false);
}

// A typed customer is made only when the quotation has a name that is not empty and no customer
// id. With an id, newCustomer stays empty and finding that customer is left to the caller.
TEST(CartFromQuotation, TheQuotedCustomerAndQuantities) {
  struct Case {
    const char* name;
    Json extra;
    // Whether the bill should have a newCustomer; the two texts below are compared only when it is
    // true.
    bool typed;
    const char* typedName;
    const char* typedPhone;
  };
  const Case cases[] = {
      {"name and phone without an id", {{"customerName", "Karim"}, {"phone", "01711"}}, true, "Karim", "01711"},
      {"name only", {{"customerName", "Karim"}}, true, "Karim", ""},
      {"a picked customer is the caller's", {{"customerId", "c1"}, {"customerName", "Karim"}}, false, "", ""},
      {"an empty name", {{"customerName", ""}, {"phone", "01711"}}, false, "", ""},
      {"no customer", Json::object(), false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CartState cart = cartFromQuotation(quotationOf("OPEN", c.extra), catalogue);
    // Stops before newCustomer is read in a case where it should have been set but was not.
    ASSERT_EQ(bool(cart.newCustomer), c.typed);
    if (!c.typed) continue;
    EXPECT_EQ(cart.newCustomer->name, c.typedName);
    EXPECT_EQ(cart.newCustomer->phone, c.typedPhone);
    EXPECT_EQ(cart.newCustomer->email, "");
    EXPECT_TRUE(cart.newCustomer->byEmail);
    EXPECT_FALSE(cart.newCustomer->manual);
  }

  api::QuotationDto q = quotationOf("OPEN");
  // A quantity that is not a number becomes 1, so the line still sells one unit, while -1e200 is
  // clamped to the lowest int.
  q.lines[0].quantity = api::JsonNumber(std::numeric_limits<double>::quiet_NaN());
  q.lines[1].quantity = api::JsonNumber(-1e200);
  const CartState cart = cartFromQuotation(q, catalogue);
  EXPECT_EQ(cart.lines[0].quantity, 1);
  EXPECT_EQ(cart.lines[1].quantity, INT_MIN);
  // An empty catalogue function must not be called: the lines then keep what the quotation says,
  // as they do for a variant the catalogue lacks.
  EXPECT_EQ(cartFromQuotation(q, nullptr).lines[0].listPrice, Decimal(100)) << "no catalogue at all";
}

}  // namespace
}  // namespace ivrelt
