// The stored bill: what it writes, what it reads back from damaged or older entries, and the
// copies that keep, set or clear a field.
#include "features/till/model/cart.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/api/model_read_error.h"
#include "features/till/model/bill_math.h"

namespace ivrelt {
namespace {

// Built through the customer model's own reader, so the bill tests can compare a stored customer
// with one that was certainly readable. An id by itself is refused, as the failing cases below
// show, so keep the other keys when editing this.
api::CounterCustomerDto rahimaCustomer() {
  return api::CounterCustomerDto::fromJson(
      Json{{"id", "c1"}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 3}, {"name", "Rahima"}});
}

// Each field gets a value other than its default, so a field that the writer or reader drops shows
// up as a difference. Keep that when CartLine gains a field: a value equal to the default would
// let a lost key pass unnoticed.
CartLine fullLine() {
  CartLine line;
  line.variantId = QStringLiteral("v1");
  line.name = QStringLiteral("Charger");
  line.label = QStringLiteral("65 W");
  line.sku = QStringLiteral("CH-65");
  line.imageUrl = QStringLiteral("https://img.test/ch.png");
  line.listPrice = *Decimal::parse("1250.50");
  line.unitPrice = *Decimal::parse("1100");
  line.quantity = 2;
  line.stockHere = 7;
  line.tracked = true;
  line.note = QStringLiteral("gift wrap");
  line.discount = CartDiscount{DiscountType::percent, *Decimal::parse("12.5")};
  line.trackSerials = true;
  line.serials = {QStringLiteral("S1"), QStringLiteral("S2")};
  // The cost is held as text, unlike the two prices above, which are Decimal. That is why its
  // trailing zeros are part of the value, and why a JSON number for it is refused on reading.
  line.costPrice = QStringLiteral("900.00");
  return line;
}

// The second line sets just a variant and a list price, so one write covers both a filled line and
// one full of nulls. Both kinds of customer are set together so that the copy tests can clear each
// of them and see it go.
CartState fullCart() {
  CartState cart;
  cart.lines = {fullLine(), CartLine{.variantId = QStringLiteral("v2"), .listPrice = Decimal(40)}};
  cart.discount = CartDiscount{DiscountType::amount, *Decimal::parse("-5.25")};
  cart.customer = rahimaCustomer();
  cart.newCustomer =
      NewCustomer{QStringLiteral("01711"), QStringLiteral("a@b.test"), QStringLiteral("Karim"), true, true};
  cart.note = QStringLiteral("deliver after 5");
  cart.billDate = QStringLiteral("2026-12-01");
  cart.quotation = CartQuotation{QStringLiteral("q1"), QStringLiteral("Q-0007"), QStringLiteral("2026-12-31T18:00:00Z"),
                                 true, QStringLiteral("valid for a week")};
  return cart;
}

// Starts from the one key a line cannot be read without, then lays the given keys over it. An
// empty argument adds nothing, and a variantId in the argument would replace "v1".
Json lineJson(Json extra) {
  Json j = {{"variantId", "v1"}};
  for (auto& [k, v] : extra.items()) j[k] = v;
  return j;
}

// Compares the dumped text rather than parsed values, so the order of the keys is checked too.
// Missing parts are written as null and the empty note as "", and reading then writing again must
// give the very same text.
TEST(CartJson, EmptyBillWritesAllSevenKeysAndReadsBackTheSame) {
  const std::string written = CartState{}.toJson().dump();
  EXPECT_EQ(
      written,
      R"({"lines":[],"discount":null,"customer":null,"newCustomer":null,"note":"","billDate":null,"quotation":null})");
  EXPECT_EQ(CartState::fromJson(Json::parse(written)).toJson().dump(), written);
}

TEST(CartJson, EveryFieldSurvivesAWriteAndARead) {
  const Json written = fullCart().toJson();
  // Goes through text and back instead of handing over the Json in memory, so that only what the
  // stored form can really carry reaches the reader.
  const CartState read = CartState::fromJson(Json::parse(written.dump()));
  EXPECT_EQ(read.toJson(), written);
  ASSERT_EQ(read.lines.size(), 2);
  const CartLine& line = read.lines[0];
  // The typed checks are needed beside the whole comparison above: a field the writer leaves out
  // would be absent from both sides there and still compare equal. Decimal compares by value, so
  // 1250.50 equals 1250.5.
  EXPECT_EQ(line.listPrice, *Decimal::parse("1250.5"));
  EXPECT_EQ(line.unitPrice, Decimal(1100));
  EXPECT_EQ(line.serials, (QStringList{"S1", "S2"}));
  ASSERT_TRUE(read.customer);
  EXPECT_EQ(*read.customer, rahimaCustomer());
  EXPECT_EQ(read.quotation->note, QStringLiteral("valid for a week"));
  EXPECT_TRUE(read.quotation->held);
}

TEST(CartJson, LineKeysAndMoneyAreWrittenInTheStoredForm) {
  const Json j = fullLine().toJson();
  // Joins the keys in the order they are iterated, so a moved, missing or extra key changes the
  // string. The trailing space in the expected text comes from the blank added after each key.
  std::string keys;
  for (auto& [k, v] : j.items()) keys += k + " ";
  EXPECT_EQ(keys,
            "variantId name label sku imageUrl listPrice unitPrice quantity stockHere tracked note discount "
            "trackSerials serials costPrice ");
  // Money is stored as text with trailing zeros dropped: 1250.50 becomes "1250.5" and 1100 stays
  // "1100" with no decimal point.
  EXPECT_EQ(j["listPrice"], "1250.5");
  EXPECT_EQ(j["unitPrice"], "1100");
  EXPECT_EQ(j["discount"].dump(), R"({"type":"PERCENT","value":"12.5"})");

  // A line with nothing but its variant still writes all its keys. Optional fields without a value
  // become null, while plain texts become "" and the quantity starts at 1, not 0.
  const Json bare = CartLine{.variantId = QStringLiteral("v")}.toJson();
  EXPECT_EQ(bare.dump(),
            R"({"variantId":"v","name":"","label":null,"sku":"","imageUrl":null,"listPrice":"0","unitPrice":null,)"
            R"("quantity":1,"stockHere":null,"tracked":false,"note":"","discount":null,"trackSerials":false,)"
            R"("serials":[],"costPrice":null})");
  const CartDiscount negative{DiscountType::amount, *Decimal::parse("-0.50")};
  EXPECT_EQ(negative.toJson()["value"], "-0.5");
}

// Each row damages one key of an otherwise valid line and checks what the reader makes of it.
// These are the tolerated faults; the ones that must throw are in the next test.
TEST(CartJson, DamagedOrOlderLinesReadWithDefaults) {
  // JSON text has no way to write NaN, so these rows exist only as Json values in memory. The
  // table is therefore read directly, without a dump and parse in between.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Json stored;
    std::function<void(const CartLine&)> check;
  };
  // Numbers are cut toward zero, so -2.9 gives -2 and not -3. Values outside int's range are
  // clamped first, because converting such a double to int is undefined in C++: 2147483648.5 is
  // just above INT_MAX, 2147483647, and gives INT_MAX. NaN has no nearest value, so it gives the
  // default instead. For the unit price, null means no override, but unreadable text means an
  // override of 0.
  const Case cases[] = {
      {"only the variant", lineJson({}),
       [](const CartLine& l) {
         EXPECT_EQ(l.name, "");
         EXPECT_EQ(l.sku, "");
         EXPECT_EQ(l.quantity, 1);
         EXPECT_FALSE(l.stockHere);
         EXPECT_EQ(l.listPrice, Decimal());
         EXPECT_FALSE(l.unitPrice);
         EXPECT_FALSE(l.tracked);
         EXPECT_TRUE(l.serials.isEmpty());
       }},
      {"fractional quantity is cut toward zero", lineJson({{"quantity", 2.9}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, 2); }},
      {"negative fractional quantity is cut toward zero", lineJson({{"quantity", -2.9}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, -2); }},
      {"huge quantity is clamped", lineJson({{"quantity", 1e300}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, INT_MAX); }},
      {"hugely negative quantity is clamped", lineJson({{"quantity", -1e300}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, INT_MIN); }},
      {"quantity just past int's range", lineJson({{"quantity", 2147483648.5}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, INT_MAX); }},
      {"64-bit integer quantity is clamped", lineJson({{"quantity", std::int64_t(9'000'000'000'000'000'000)}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, INT_MAX); }},
      {"unsigned integer quantity is clamped", lineJson({{"quantity", std::numeric_limits<std::uint64_t>::max()}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, INT_MAX); }},
      {"NaN quantity gives the default", lineJson({{"quantity", nan}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, 1); }},
      {"null quantity gives the default", lineJson({{"quantity", nullptr}}),
       [](const CartLine& l) { EXPECT_EQ(l.quantity, 1); }},
      {"fractional stock is cut", lineJson({{"stockHere", 3.7}}), [](const CartLine& l) { EXPECT_EQ(l.stockHere, 3); }},
      {"NaN stock is none", lineJson({{"stockHere", nan}}), [](const CartLine& l) { EXPECT_FALSE(l.stockHere); }},
      {"null unit price is no override", lineJson({{"unitPrice", nullptr}}),
       [](const CartLine& l) { EXPECT_FALSE(l.unitPrice); }},
      {"unreadable unit price is an override of 0", lineJson({{"unitPrice", "abc"}}),
       [](const CartLine& l) { EXPECT_EQ(l.unitPrice, Decimal()); }},
      {"unreadable list price is 0", lineJson({{"listPrice", "12,50"}}),
       [](const CartLine& l) { EXPECT_EQ(l.listPrice, Decimal()); }},
      {"list price as a JSON number", lineJson({{"listPrice", 12.5}}),
       [](const CartLine& l) { EXPECT_EQ(l.listPrice, *Decimal::parse("12.5")); }},
      {"list price with blanks", lineJson({{"listPrice", " 7.50 "}}),
       [](const CartLine& l) { EXPECT_EQ(l.listPrice, *Decimal::parse("7.5")); }},
      {"list price of true", lineJson({{"listPrice", true}}),
       [](const CartLine& l) { EXPECT_EQ(l.listPrice, Decimal()); }},
      {"serials that are not text keep their text form", lineJson({{"serials", Json::array({"A", 42, true})}}),
       [](const CartLine& l) {
         // Serials are converted one by one instead of being refused: 42 becomes "42" and true
         // becomes "true", with their order kept. This differs from name and costPrice, where a
         // number makes the whole read fail.
         EXPECT_EQ(l.serials, (QStringList{"A", "42", "true"}));
       }},
      {"lower-case percent discount is an amount", lineJson({{"discount", {{"type", "percent"}, {"value", "5"}}}}),
       [](const CartLine& l) {
         // ASSERT returns from the enclosing function, here just this lambda, which must return
         // void for it to compile. It stops the row before an empty optional is dereferenced; the
         // loop then goes on with the next row.
         ASSERT_TRUE(l.discount);
         // Only the exact text "PERCENT" gives a percentage. With "percent" the value 5 is read as
         // an amount of 5, not as 5%.
         EXPECT_EQ(l.discount->type, DiscountType::amount);
         EXPECT_EQ(l.discount->value, Decimal(5));
       }},
      {"discount without a type or a readable value", lineJson({{"discount", {{"value", "x"}}}}),
       [](const CartLine& l) {
         // Any object counts as a discount, even with no type and an unreadable value: it becomes
         // an amount of 0. Something that is not an object, such as "10%" in the next row, gives
         // no discount at all.
         ASSERT_TRUE(l.discount);
         EXPECT_EQ(l.discount->type, DiscountType::amount);
         EXPECT_EQ(l.discount->value, Decimal());
       }},
      {"discount that is not an object is none", lineJson({{"discount", "10%"}}),
       [](const CartLine& l) { EXPECT_FALSE(l.discount); }},
      {"percent discount as a number", lineJson({{"discount", {{"type", "PERCENT"}, {"value", 7.5}}}}),
       [](const CartLine& l) {
         EXPECT_EQ(l.discount->type, DiscountType::percent);
         EXPECT_EQ(l.discount->value, *Decimal::parse("7.5"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(CartLine::fromJson(c.stored));
  }
}

// These inputs must throw rather than be patched with defaults, since a guess would silently
// change what is on the bill. One bad line is enough to refuse the whole bill.
TEST(CartJson, BillsThatCannotBeReadWholeFail) {
  const Json okLine = lineJson({});
  struct Case {
    const char* name;
    std::function<void()> read;
  };
  const Case cases[] = {
      {"line without a variant",
       [] {
         CartLine::fromJson(Json{{"name", "x"}});
       }},
      {"variant that is a number",
       [] {
         CartLine::fromJson(Json{{"variantId", 5}});
       }},
      {"name that is a number",
       [] {
         CartLine::fromJson(lineJson({{"name", 5}}));
       }},
      {"tracked that is a text",
       [] {
         CartLine::fromJson(lineJson({{"tracked", "yes"}}));
       }},
      {"quantity that is a text",
       [] {
         // The quantity takes JSON numbers and null but not digits in a text, whereas the list
         // price accepts either a text or a number.
         CartLine::fromJson(lineJson({{"quantity", "2"}}));
       }},
      {"serials that are not a list",
       [] {
         CartLine::fromJson(lineJson({{"serials", "S1"}}));
       }},
      {"cost that is a number",
       [] {
         CartLine::fromJson(lineJson({{"costPrice", 12}}));
       }},
      {"bill that is not an object", [] { CartState::fromJson(Json::array()); }},
      {"lines that are not a list",
       [okLine] {
         CartState::fromJson(Json{{"lines", okLine}});
       }},
      {"a line that is not an object",
       [okLine] {
         // The inner braces make a JSON array because their first element is an object and not a
         // text. The first line is valid, so the failure comes from the second.
         CartState::fromJson(Json{{"lines", {okLine, "v2"}}});
       }},
      {"customer the customer model refuses",
       [] {
         // An object is handed to the customer model, whose refusal fails the bill. A customer
         // that is not an object, such as the text "c1", is read as none in the lenient test
         // below.
         CartState::fromJson(Json{{"customer", {{"id", "c1"}}}});
       }},
      {"note that is a number",
       [] {
         CartState::fromJson(Json{{"note", 1}});
       }},
      {"quotation note that is a number",
       [] {
         // The note is strict although its neighbours are not: a numeric quotation id or number is
         // turned into text, while a numeric note throws.
         CartState::fromJson(Json{{"quotation", {{"id", "q"}, {"note", 5}}}});
       }},
      {"held bill without an id",
       [] {
         ParkedCart::fromJson(Json{{"cart", Json::object()}});
       }},
      {"held bill without a cart",
       [] {
         ParkedCart::fromJson(Json{{"id", "1"}});
       }},
      {"held bill whose cart is a text",
       [] {
         // A cart stored as text is not parsed a second time, even when that text is valid JSON.
         ParkedCart::fromJson(Json{{"id", "1"}, {"cart", "{}"}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The exception type matters. An error of the JSON library escaping unconverted would fail
    // this check, so callers can rely on catching ModelReadError.
    EXPECT_THROW(c.read(), api::ModelReadError);
  }
}

TEST(CartJson, LenientKeysOfTheBillReadAsNone) {
  // Each optional part has the wrong JSON kind here, and each reads as absent instead of failing
  // the bill. The unknown key shows that a bill with additional keys can still be opened.
  const CartState cart = CartState::fromJson(Json{
      {"customer", "c1"},
      {"newCustomer", Json::array()},
      {"discount", 10},
      {"quotation", "q1"},
      {"unknownLaterKey", {{"x", 1}}},
  });
  EXPECT_FALSE(cart.customer);
  EXPECT_FALSE(cart.newCustomer);
  EXPECT_FALSE(cart.discount);
  EXPECT_FALSE(cart.quotation);
  EXPECT_TRUE(cart.lines.isEmpty());
  EXPECT_EQ(cart.note, "");

  // Inside these two objects numbers become text, so 1711 gives "1711". Flags are stricter:
  // neither 1 nor the text "true" counts as true. A missing email or validUntil gives "", but a
  // missing quotation note stays without a value.
  const CartState typed = CartState::fromJson(Json{
      {"newCustomer", {{"phone", 1711}, {"byEmail", 1}, {"manual", "true"}}},
      {"quotation", {{"id", 42}, {"number", 7}, {"held", "true"}}},
  });
  ASSERT_TRUE(typed.newCustomer);
  EXPECT_EQ(typed.newCustomer->phone, "1711");
  EXPECT_EQ(typed.newCustomer->email, "");
  EXPECT_FALSE(typed.newCustomer->byEmail);
  EXPECT_FALSE(typed.newCustomer->manual);
  ASSERT_TRUE(typed.quotation);
  EXPECT_EQ(typed.quotation->id, "42");
  EXPECT_EQ(typed.quotation->number, "7");
  EXPECT_EQ(typed.quotation->validUntil, "");
  EXPECT_FALSE(typed.quotation->held);
  EXPECT_FALSE(typed.quotation->note);
}

TEST(CartCopy, LineCopyKeepsSetsOrClearsAndNeverHoldsMoreSerialsThanUnits) {
  CartLine line = fullLine();
  line.serials = {"S1", "S2", "S3"};
  line.quantity = 3;

  // Lowering the quantity keeps the first serials and cuts from the end: three serials at quantity
  // 2 leave S1 and S2. The fields not named in the copy stay as they were.
  const CartLine fewer = line.copyWith(2);
  EXPECT_EQ(fewer.serials, (QStringList{"S1", "S2"}));
  EXPECT_EQ(fewer.unitPrice, line.unitPrice);
  EXPECT_TRUE(fewer.discount);
  EXPECT_EQ(fewer.costPrice, line.costPrice);
  EXPECT_EQ(fewer.note, line.note);

  EXPECT_TRUE(line.copyWith(0).serials.isEmpty());
  // A negative quantity leaves no serials, the same as zero, so the count must not be used as a
  // list length before it is limited.
  EXPECT_TRUE(line.copyWith(-1).serials.isEmpty());
  // The limit applies to newly given serials as well as to kept ones: with one unit, X and Y
  // become just X.
  EXPECT_EQ(line.copyWith(1, {.serials = QStringList{"X", "Y"}}).serials, QStringList{"X"});

  // api::null clears a field, while leaving the field out keeps it. The two must stay distinct, or
  // a copy that only changes the quantity would lose the price override.
  const CartLine cleared = line.copyWith(3, {.unitPrice = api::null, .discount = api::null, .costPrice = api::null});
  EXPECT_FALSE(cleared.unitPrice);
  EXPECT_FALSE(cleared.discount);
  EXPECT_FALSE(cleared.costPrice);

  // Raising the quantity does not invent serials: five units still have the three they had. A
  // default QString for the note counts as a given value and empties it.
  const CartLine set = line.copyWith(
      5, {.unitPrice = Decimal(99), .discount = CartDiscount{DiscountType::amount, Decimal(3)}, .note = QString()});
  EXPECT_EQ(set.quantity, 5);
  EXPECT_EQ(set.unitPrice, Decimal(99));
  EXPECT_EQ(set.discount->type, DiscountType::amount);
  EXPECT_EQ(set.note, "");
  EXPECT_EQ(set.serials.size(), 3);
}

TEST(CartCopy, BillCopyKeepsSetsOrClearsEachField) {
  const CartState cart = fullCart();

  const CartState kept = cart.copyWith({});
  EXPECT_EQ(kept.toJson(), cart.toJson());

  // The quotation is removed through its own flag, unlike the other fields, which take api::null.
  // The note and the lines are not named, so they must come through untouched.
  const CartState cleared = cart.copyWith({.discount = api::null,
                                           .customer = api::null,
                                           .newCustomer = api::null,
                                           .billDate = api::null,
                                           .dropQuotation = true});
  EXPECT_FALSE(cleared.discount);
  EXPECT_FALSE(cleared.customer);
  EXPECT_FALSE(cleared.newCustomer);
  EXPECT_FALSE(cleared.billDate);
  EXPECT_FALSE(cleared.quotation);
  EXPECT_EQ(cleared.note, cart.note);
  EXPECT_EQ(cleared.lines.size(), 2);

  // An empty optional passed through replaceWith clears the date, with the same result as
  // api::null. This suits a caller that holds an optional day and wants the copy to have exactly
  // that.
  const std::optional<QString> noDay;
  const CartState replaced = cart.copyWith({.lines = QList<CartLine>{},
                                            .discount = CartDiscount{DiscountType::percent, Decimal(10)},
                                            .billDate = replaceWith(noDay)});
  EXPECT_TRUE(replaced.lines.isEmpty());
  EXPECT_EQ(replaced.discount->type, DiscountType::percent);
  EXPECT_FALSE(replaced.billDate);
  EXPECT_TRUE(replaced.customer);
  EXPECT_TRUE(replaced.quotation);
  EXPECT_EQ(cart.lines.size(), 2) << "the copied bill is left as it was";
}

// The lines of a bill given the same random edits as a plain list, past three levels of its
// tree: the same lines in the same order, each line's figures and the sums, the search by
// variant, and copies taken on the way that later edits (in place or not) leave as they were.
TEST(CartLines, EditsMatchAPlainListAndLeaveEarlierCopiesAsTheyWere) {
  // The fixed seed makes a failure repeatable with the same standard library. Every draw in this
  // test comes from this one generator, the one inside matches included, so adding a check or a
  // field changes all later edits.
  std::mt19937 random(20261216);
  // Gives 0 to n - 1, so n must be at least 1; with 0 the range would be invalid.
  const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  int made = 0;
  const auto newLine = [&] {
    CartLine line;
    // With 700 variants over more than 4352 lines, a variant has over six lines on average, so the
    // search has to gather several scattered positions and not just one.
    line.variantId = QStringLiteral("v%1").arg(pick(700));
    line.name = QString::number(made++);  // tells the lines apart
    // Turns whole hundredths into a price with two decimals: 12345 becomes 123.45. Quantities run
    // from 0 to 4, so lines without units are covered too.
    line.listPrice = Decimal(pick(100'000)).divide(Decimal(100), 2);
    line.quantity = pick(5);
    if (pick(3) == 0) line.discount = CartDiscount{DiscountType::percent, Decimal(pick(30))};
    return line;
  };
  const auto matches = [&](const CartLines& got, const QList<CartLine>& want) -> testing::AssertionResult {
    // The size is compared first because the loop below indexes the plain list with the same
    // counter.
    if (got.size() != want.size()) return testing::AssertionFailure() << got.size() << " lines, not " << want.size();
    Decimal gross, discounts;
    std::int64_t units = 0;
    qsizetype i = 0;
    for (const CartLine& line : got) {
      // Comparing addresses as well as names checks that the iterator and the index operator reach
      // the same stored line, not two equal copies.
      if (line.name != want[i].name || &line != &got[i])
        return testing::AssertionFailure() << "line " << i << " is " << line.name.toStdString();
      // The expected figures are worked out afresh from the plain list, so stored figures that an
      // edit forgot to renew are caught, both per line and in the sums.
      const LineFigures f = lineFiguresOf(want[i]);
      const LineFigures& kept = got.figuresAt(i);
      if (kept.gross != f.gross || kept.discount != f.discount || kept.total != f.total)
        return testing::AssertionFailure() << "figures of line " << i;
      gross += f.gross;
      discounts += f.discount;
      units += want[i].quantity;
      ++i;
    }
    if (got.grossSum() != gross || got.discountSum() != discounts || got.units() != units)
      return testing::AssertionFailure() << "sums";
    const QString variant = QStringLiteral("v%1").arg(pick(700));
    QList<qsizetype> found, all;
    // The comma makes the callback return true after noting the position. The positions must come
    // in ascending order, because they are compared with a plain scan from the front.
    got.forEachOfVariant(variant, [&found](qsizetype at, const CartLine&) { return found.append(at), true; });
    for (qsizetype k = 0; k < want.size(); ++k)
      if (want[k].variantId == variant) all.append(k);
    if (found != all) return testing::AssertionFailure() << "lines of " << variant.toStdString();
    return testing::AssertionSuccess();
  };

  CartLines lines;
  QList<CartLine> list;
  std::vector<std::pair<CartLines, QList<CartLine>>> copies;
  // 85 of 100 edits prepend, 12 replace, and removing, inserting and appending take one each. That
  // is a net gain of about 0.86 lines a step, roughly 4730 after 5500 steps, which clears the size
  // required below.
  for (int step = 0; step < 5500; ++step) {
    const int edit = pick(100);
    // The guard avoids asking for a number below 0 while the list is empty. The next condition
    // then forces a prepend, so no other edit ever runs on an empty bill.
    const qsizetype at = list.isEmpty() ? 0 : pick(int(list.size()));
    if (edit < 85 || list.isEmpty()) {
      CartLine line = newLine();
      list.prepend(line);
      lines.prepend(line);
    } else if (edit < 97) {
      CartLine line = newLine();
      list[at] = line;
      lines.replace(at, line);
    } else if (edit < 98) {
      list.removeAt(at);
      lines.removeAt(at);
    } else if (edit < 99) {
      CartLine line = newLine();
      list.insert(at, line);
      lines.insert(at, line);
    } else {
      CartLine line = newLine();
      list.append(line);
      lines.append(line);
    }
    // Keeps about 36 pairs, each a snapshot of both structures at the same moment. They are
    // compared only after all edits, when any change leaking through shared parts would have had
    // time to appear.
    if (pick(150) == 0) copies.emplace_back(lines, list);
    // A full comparison walks every line, so it runs at every 500th step rather than after each
    // edit. It still narrows a failure down to a stretch of the run.
    if (step % 500 == 0) {
      ASSERT_TRUE(matches(lines, list)) << "step " << step;
    }
  }
  // Guards the test itself: with fewer steps or another mix of edits the deeper tree might not be
  // reached, and the checks would pass without covering it.
  ASSERT_GT(lines.size(), 4352) << "the tree reaches a root three levels above its leaves";
  EXPECT_TRUE(matches(lines, list));
  // A tree built from the whole list must agree with one grown edit by edit, whatever their inner
  // shapes.
  EXPECT_TRUE(matches(CartLines(list), list)) << "built at once";
  EXPECT_TRUE(QList<CartLine>(lines).size() == list.size());
  for (std::size_t c = 0; c < copies.size(); ++c)
    EXPECT_TRUE(matches(copies[c].first, copies[c].second)) << "copy " << c;
  lines.clear();
  // After clearing, the sums and units must be back at zero and the variant search must find
  // nothing.
  EXPECT_TRUE(matches(lines, {}));
}

TEST(CartCopy, TypedCustomerContactAndShortSerials) {
  // The contact is the phone if there is one, else the email, else empty. The byEmail flag does
  // not enter into these cases.
  const NewCustomer byPhone{QStringLiteral("01711"), QStringLiteral("a@b.test"), {}, false, false};
  EXPECT_EQ(byPhone.contact(), "01711");
  EXPECT_EQ(byPhone.copyWith({.phone = QString()}).contact(), "a@b.test");
  EXPECT_EQ(NewCustomer{}.contact(), "");
  const NewCustomer renamed = NewCustomer{{}, {}, {}, true, true}.copyWith({.name = QStringLiteral("Karim")});
  EXPECT_EQ(renamed.name, "Karim");
  EXPECT_TRUE(renamed.byEmail);
  EXPECT_TRUE(renamed.manual);

  struct Case {
    const char* name;
    bool trackSerials;
    int quantity;
    int serials;
    bool shortOfSerials;
  };
  // Serials are short only when the line tracks them and has fewer than its units: two serials for
  // three units is short, none for zero units is not. The lines are filled field by field, so
  // copyWith does not trim the surplus in the untracked case.
  const Case cases[] = {
      {"untracked with none", false, 3, 0, false}, {"untracked with too many", false, 1, 2, false},
      {"tracked, one missing", true, 3, 2, true},  {"tracked, all there", true, 2, 2, false},
      {"tracked, zero units", true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartLine line;
    line.trackSerials = c.trackSerials;
    line.quantity = c.quantity;
    for (int i = 0; i < c.serials; ++i) line.serials.append(QString::number(i));
    EXPECT_EQ(line.serialsShort(), c.shortOfSerials);
  }
}

TEST(ParkedCartJson, HeldBillKeepsItsTimeToTheMillisecondAndFallsBackToTheTimeOfReading) {
  // The 42 milliseconds must be padded to three digits in the stored text, as .042; written as .42
  // they would read back as 420.
  const QDateTime at(QDate(2026, 12, 15), QTime(9, 5, 7, 42));
  const ParkedCart held{QStringLiteral("1765789507042"), at, QStringLiteral("Rahima"), fullCart()};
  const Json written = held.toJson();
  EXPECT_EQ(written["parkedAt"], "2026-12-15T09:05:07.042");
  EXPECT_EQ(written["id"], "1765789507042");

  // The time of reading is passed in, so the fallback can be compared exactly instead of with a
  // moving clock. It is far from the held time, so the two cannot be confused.
  const QDateTime readAt(QDate(2027, 1, 1), QTime(12, 0));
  const ParkedCart back = ParkedCart::fromJson(Json::parse(written.dump()), readAt);
  EXPECT_EQ(back.parkedAt, at);
  EXPECT_EQ(back.label, "Rahima");
  EXPECT_EQ(back.toJson(), written);

  struct Case {
    const char* name;
    Json parkedAt;
    QDateTime want;
  };
  // Digits beyond the millisecond are dropped, so .042123 reads as .042, and a text without a
  // fraction is still a valid time. Only values that give no time at all fall back to readAt.
  const Case cases[] = {
      {"unreadable", "yesterday", readAt},
      {"absent", nullptr, readAt},
      {"a number", 5, readAt},
      {"with microseconds", "2026-12-15T09:05:07.042123", at},
      {"without milliseconds", "2026-12-15T09:05:07", QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a complete held bill and changes just the time, since a missing id or cart would
    // throw before the fallback could be seen.
    Json j = written;
    j["parkedAt"] = c.parkedAt;
    EXPECT_EQ(ParkedCart::fromJson(j, readAt).parkedAt, c.want);
  }
}

}  // namespace
}  // namespace ivrelt
