// The discount rules by table: the draft of a stored discount, the check in its order, the
// bodies of a create and an update (keys, order, nulls, integers), the summary line, the
// amount given away and the inputs' rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/api/json.h"
#include "core/form/opening_key.h"
#include "discounts_fixtures.h"
#include "features/discounts/model/discount_form.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

using test::discountJson;

// Builds a new discount that passes the check, which the first row of the check's table confirms.
// Title and code are filled in here and the rest keeps the draft's defaults, so an error in a
// table row comes from that row's own change.
DiscountDraft validNew() {
  DiscountDraft d;
  d.title = QStringLiteral("Eid offer");
  d.code = QStringLiteral("EID-2026");
  return d;
}

// Dereferences the parse result without testing it, so the text must be a readable ISO 8601
// instant. Offsets other than Z are allowed, as with +06:00 in the bodies' table.
Instant at(const char* iso) { return *Instant::parseIso8601(QString::fromLatin1(iso)); }

// Counts from 1, so manyIds(2) gives p-1 and p-2, and 0 gives an empty list. The category cases
// use it as well, since the limit depends on how many ids there are and not on what they say.
QStringList manyIds(int count) {
  QStringList ids;
  for (int i = 1; i <= count; ++i) ids << QStringLiteral("p-%1").arg(i);
  return ids;
}

// Flattens the errors into one line of key, colon, error key and a blank, in the list's own order.
// Comparing two such lines therefore checks order as well as content, and a failed comparison
// prints readable text. No errors give an empty string.
std::string errorsText(const DiscountErrors& errors) {
  std::string out;
  for (const auto& [key, error] : errors) {
    out += key.toStdString() + ":" + discountErrorKey(error) + " ";
  }
  return out;
}

TEST(DiscountDraft, ANewDraftAndAStoredDiscountsDraft) {
  const DiscountDraft fresh;
  EXPECT_EQ(fresh.method, QStringLiteral("CODE"));
  EXPECT_EQ(fresh.type, QStringLiteral("PERCENTAGE"));
  EXPECT_EQ(fresh.value, QStringLiteral("10"));
  EXPECT_EQ(fresh.appliesTo, QStringLiteral("ORDER"));
  EXPECT_FALSE(fresh.firstOrderOnly);
  // Both dates are optionals, so this one line fails if either of them starts out set.
  EXPECT_FALSE(fresh.startsAt || fresh.endsAt);
  EXPECT_TRUE(fresh.title.isEmpty() && fresh.code.isEmpty() && fresh.minSubtotal.isEmpty() &&
              fresh.usageLimit.isEmpty() && fresh.productIds.isEmpty());

  // The fixture carries none of the optional limits, so those under test are added here. Money is
  // sent as decimal text and counts as integers, and the draft has to turn both into input text.
  Json stored = discountJson("d-1");
  stored["value"] = "12.50";
  stored["maxDiscountAmount"] = "200.00";
  stored["minSubtotal"] = "1000.00";
  stored["minQuantity"] = 3;
  stored["usageLimit"] = 500;
  stored["endsAt"] = "2026-04-01T18:00:00.000Z";
  const DiscountDraft d = DiscountDraft::from(api::DiscountDto::fromJson(stored));
  // Zeros at the end of the fraction are dropped on the way into the draft: 12.50 becomes 12.5,
  // and 200.00 becomes 200 with no point left.
  EXPECT_EQ(d.value, QStringLiteral("12.5"));
  EXPECT_EQ(d.maxDiscountAmount, QStringLiteral("200"));
  EXPECT_EQ(d.minSubtotal, QStringLiteral("1000"));
  EXPECT_EQ(d.minQuantity, QStringLiteral("3"));
  EXPECT_EQ(d.usageLimit, QStringLiteral("500"));
  // The key was never put into the stored discount, so a missing limit must read as an empty input
  // and not as 0.
  EXPECT_EQ(d.usageLimitPerCustomer, QString());
  // Comes from the fixture's start, written there with milliseconds. The comparison is between
  // instants, so the different spelling does not matter.
  EXPECT_EQ(d.startsAt, at("2026-03-01T04:00:00Z"));
  EXPECT_EQ(d.endsAt, at("2026-04-01T18:00:00Z"));

  // Values this program does not know read as the defaults; a start that does not read is none.
  Json odd = discountJson("d-2");
  odd["method"] = "LINK";
  odd["type"] = "BUNDLE";
  odd["appliesTo"] = "BRANDS";
  odd["value"] = "10.00";
  odd["startsAt"] = "soon";
  const DiscountDraft o = DiscountDraft::from(api::DiscountDto::fromJson(odd));
  EXPECT_EQ(o.method, QStringLiteral("CODE"));
  EXPECT_EQ(o.type, QStringLiteral("PERCENTAGE"));
  EXPECT_EQ(o.appliesTo, QStringLiteral("ORDER"));
  EXPECT_EQ(o.value, QStringLiteral("10"));
  EXPECT_FALSE(o.startsAt.has_value());
}

// A field left out of the argument keeps its old value: renaming the draft must leave its code and
// start as they were.
TEST(DiscountDraft, CopyWithReplacesWhatItIsGivenAndCanClearTheDates) {
  DiscountDraft d = validNew();
  d.startsAt = at("2026-03-01T04:00:00Z");
  d.endsAt = at("2026-03-02T04:00:00Z");
  const DiscountDraft renamed = d.copyWith({.title = QStringLiteral("Puja")});
  EXPECT_EQ(renamed.title, QStringLiteral("Puja"));
  EXPECT_EQ(renamed.code, d.code);
  EXPECT_EQ(renamed.startsAt, d.startsAt);
  // A date is passed as a function returning an optional, which keeps two cases apart: no function
  // leaves the date alone, while a function that returns nothing clears it. A plain optional could
  // not tell these apart.
  const DiscountDraft cleared = d.copyWith({.endsAt = [] { return std::optional<Instant>(); }});
  EXPECT_FALSE(cleared.endsAt.has_value());
  EXPECT_EQ(cleared.startsAt, d.startsAt);
}

// Each row changes a fresh valid draft and names the errors it must cause. The creating flag
// matters for the code, which is checked on a create and skipped on an edit: -x passes when
// editing, though a leading dash fails on a new discount.
TEST(DiscountRules, TheCheckFindsEachFaultUnderItsFieldInOrder) {
  struct Case {
    const char* name;
    std::function<void(DiscountDraft&)> change;
    bool creating;
    DiscountErrors want;
  };
  using E = DiscountError;
  // Shortens the rows that expect a single error. Rows with several errors write out the whole
  // list, because its order is part of what they check.
  const auto one = [](const char* key, E error) { return DiscountErrors{{QString::fromLatin1(key), error}}; };
  const Case cases[] = {
      {"a valid new discount", [](DiscountDraft&) {}, true, {}},
      {"one visible character", [](DiscountDraft& d) { d.title = QStringLiteral("  E  "); }, true,
       one("title", E::titleShort)},
      {"two characters", [](DiscountDraft& d) { d.title = QStringLiteral("Ed"); }, true, {}},
      {"lower-case code is upper-cased", [](DiscountDraft& d) { d.code = QStringLiteral("eid-2026"); }, true, {}},
      {"two-character code", [](DiscountDraft& d) { d.code = QStringLiteral("E2"); }, true, one("code", E::codeFormat)},
      {"41-character code", [](DiscountDraft& d) { d.code = QString(41, u'A'); }, true, one("code", E::codeFormat)},
      {"40-character code", [](DiscountDraft& d) { d.code = QString(40, u'A'); }, true, {}},
      {"leading dash", [](DiscountDraft& d) { d.code = QStringLiteral("-EID"); }, true, one("code", E::codeFormat)},
      {"a blank inside", [](DiscountDraft& d) { d.code = QStringLiteral("EID 26"); }, true, one("code", E::codeFormat)},
      {"blank code", [](DiscountDraft& d) { d.code = QString(); }, true, one("code", E::codeFormat)},
      {"editing skips the code", [](DiscountDraft& d) { d.code = QStringLiteral("-x"); }, false, {}},
      {"an automatic offer has no code",
       [](DiscountDraft& d) {
         // The code's format is a rule for the CODE method. With AUTOMATIC even an empty code
         // passes, while the same empty code gives codeFormat in the row for a blank code.
         d.method = QStringLiteral("AUTOMATIC");
         d.code = QString();
       },
       true,
       {}},
      {"empty value", [](DiscountDraft& d) { d.value = QString(); }, true, one("value", E::valueMissing)},
      {"a lone point", [](DiscountDraft& d) { d.value = QStringLiteral("."); }, true, one("value", E::valueMissing)},
      {"zero", [](DiscountDraft& d) { d.value = QStringLiteral("0"); }, true, one("value", E::valueMissing)},
      {"100 percent", [](DiscountDraft& d) { d.value = QStringLiteral("100"); }, true, {}},
      {"100.01 percent", [](DiscountDraft& d) { d.value = QStringLiteral("100.01"); }, true,
       one("value", E::percentOver100)},
      {"fixed 100000",
       [](DiscountDraft& d) {
         // The ceiling of 100 belongs to percentages. 100.01 is refused as a percentage, yet
         // 100000 passes once the type is a fixed amount.
         d.type = QStringLiteral("FIXED_AMOUNT");
         d.value = QStringLiteral("100000");
       },
       true,
       {}},
      {"free delivery needs no value",
       [](DiscountDraft& d) {
         // An empty value is valueMissing for a percentage, but free delivery must not ask for
         // one.
         d.type = QStringLiteral("FREE_SHIPPING");
         d.value = QString();
       },
       true,
       {}},
      {"cap 0.5", [](DiscountDraft& d) { d.maxDiscountAmount = QStringLiteral("0.5"); }, true,
       one("maxDiscountAmount", E::maxTooSmall)},
      {"blank cap", [](DiscountDraft& d) { d.maxDiscountAmount = QStringLiteral("  "); }, true, {}},
      {"cap left behind by a switch to an amount",
       [](DiscountDraft& d) {
         // A cap of 0.5 is an error while the type is PERCENTAGE. After the switch to an amount
         // the leftover text must be ignored, or it would block a discount to which the cap no
         // longer applies.
         d.maxDiscountAmount = QStringLiteral("0.5");
         d.type = QStringLiteral("FIXED_AMOUNT");
       },
       true,
       {}},
      {"minimum order 0", [](DiscountDraft& d) { d.minSubtotal = QStringLiteral("0"); }, true, {}},
      {"minimum order not a number", [](DiscountDraft& d) { d.minSubtotal = QStringLiteral("."); }, true,
       one("minSubtotal", E::minSubtotalInvalid)},
      {"1000 items", [](DiscountDraft& d) { d.minQuantity = QStringLiteral("1000"); }, true, {}},
      {"1001 items", [](DiscountDraft& d) { d.minQuantity = QStringLiteral("1001"); }, true,
       one("minQuantity", E::wholeNumber)},
      {"1000000 uses", [](DiscountDraft& d) { d.usageLimit = QStringLiteral("1000000"); }, true, {}},
      {"1000001 uses", [](DiscountDraft& d) { d.usageLimit = QStringLiteral("1000001"); }, true,
       one("usageLimit", E::wholeNumber)},
      {"1001 per customer", [](DiscountDraft& d) { d.usageLimitPerCustomer = QStringLiteral("1001"); }, true,
       one("usageLimitPerCustomer", E::wholeNumber)},
      {"0 in all three",
       [](DiscountDraft& d) {
         // Zero is below the range of all three counts, whose upper ends are tested separately:
         // 1000 items pass and 1001 fail, and 1000000 uses pass and 1000001 fail. To have no limit
         // the input is left blank, not set to 0.
         d.minQuantity = QStringLiteral("0");
         d.usageLimit = QStringLiteral("0");
         d.usageLimitPerCustomer = QStringLiteral("0");
       },
       true,
       {{QStringLiteral("minQuantity"), E::wholeNumber},
        {QStringLiteral("usageLimit"), E::wholeNumber},
        {QStringLiteral("usageLimitPerCustomer"), E::wholeNumber}}},
      {"2.5 items", [](DiscountDraft& d) { d.minQuantity = QStringLiteral("2.5"); }, true,
       one("minQuantity", E::wholeNumber)},
      {"equal dates",
       [](DiscountDraft& d) {
         // The end must be later than the start, so equal instants fail. The comparison needs both
         // dates: an end in 2020 with no start passes in the next row.
         d.startsAt = at("2026-03-01T04:00:00Z");
         d.endsAt = at("2026-03-01T04:00:00Z");
       },
       true, one("endsAt", E::endBeforeStart)},
      {"an end without a start", [](DiscountDraft& d) { d.endsAt = at("2020-01-01T00:00:00Z"); }, true, {}},
      {"50 products",
       [](DiscountDraft& d) {
         // Fifty is the largest list that passes. With the 51 and the empty list below, this fixes
         // the range at 1 to 50 ids.
         d.appliesTo = QStringLiteral("PRODUCTS");
         d.productIds = manyIds(50);
       },
       true,
       {}},
      {"51 products",
       [](DiscountDraft& d) {
         d.appliesTo = QStringLiteral("PRODUCTS");
         d.productIds = manyIds(51);
       },
       true, one("productIds", E::tooMany)},
      {"no products", [](DiscountDraft& d) { d.appliesTo = QStringLiteral("PRODUCTS"); }, true,
       one("productIds", E::noProducts)},
      {"no categories", [](DiscountDraft& d) { d.appliesTo = QStringLiteral("CATEGORIES"); }, true,
       one("categoryIds", E::noCategories)},
      {"51 categories",
       [](DiscountDraft& d) {
         // The scope decides which list is examined. Here the error must be reported under
         // categoryIds, and the empty productIds must add none.
         d.appliesTo = QStringLiteral("CATEGORIES");
         d.categoryIds = manyIds(51);
       },
       true, one("categoryIds", E::tooMany)},
      {"free delivery still set to products",
       [](DiscountDraft& d) {
         // Free delivery ignores the scope, so the empty product list causes no noProducts error.
         // The body built from such a draft says ORDER, as the bodies' table shows.
         d.type = QStringLiteral("FREE_SHIPPING");
         d.appliesTo = QStringLiteral("PRODUCTS");
       },
       true,
       {}},
      {"every fault in the order of the checks",
       [](DiscountDraft& d) {
         // Breaks eight fields at once to show that the check goes on after the first fault and
         // reports one error for each. The type stays PERCENTAGE, so 101 is over the limit and the
         // cap of 0 is examined; minQuantity stays blank and adds nothing.
         d.title = QString();
         d.code = QString();
         d.value = QStringLiteral("101");
         d.maxDiscountAmount = QStringLiteral("0");
         d.minSubtotal = QStringLiteral(".");
         d.usageLimit = QStringLiteral("0");
         d.startsAt = at("2026-03-02T00:00:00Z");
         d.endsAt = at("2026-03-01T00:00:00Z");
         d.appliesTo = QStringLiteral("PRODUCTS");
       },
       true,
       {{QStringLiteral("title"), E::titleShort},
        {QStringLiteral("code"), E::codeFormat},
        {QStringLiteral("value"), E::percentOver100},
        {QStringLiteral("maxDiscountAmount"), E::maxTooSmall},
        {QStringLiteral("minSubtotal"), E::minSubtotalInvalid},
        {QStringLiteral("usageLimit"), E::wholeNumber},
        {QStringLiteral("endsAt"), E::endBeforeStart},
        {QStringLiteral("productIds"), E::noProducts}}},
  };
  // The draft is rebuilt for each row, so no change leaks into the next one. The trace puts the
  // row's name into a failure, which would otherwise show just the shared line below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiscountDraft d = validNew();
    c.change(d);
    EXPECT_EQ(errorsText(validateDiscount(d, c.creating)), errorsText(c.want));
  }
}

// The 50 in the text is filled in from the limit, so this fails if the number shown and the limit
// tested above drift apart.
TEST(DiscountRules, ErrorTextsFillTheLimit) {
  const PosStrings en(QStringLiteral("en"));
  EXPECT_EQ(discountErrorText(en, DiscountError::tooMany), QStringLiteral("At most 50."));
  EXPECT_EQ(discountErrorText(en, DiscountError::titleShort),
            QStringLiteral("Give it a name you will recognise later."));
}

// Compares whole bodies as text, so the order of keys and the form of numbers count: a value of 10
// must be written as 10 and not 10.0.
TEST(DiscountRules, BodiesCarryTheirKeysInOrderWithNullsAndIntegers) {
  struct Case {
    const char* name;
    std::function<void(DiscountDraft&)> change;
    bool creating;
    const char* want;
  };
  // Empty fields are treated in two ways. A missing end, cap, minimum or usage limit is written as
  // null, while a missing start leaves its key out altogether. The first row also shows the code
  // trimmed and upper-cased, from eid-2026 with blanks around it to EID-2026.
  const Case cases[] = {
      {"a new code discount", [](DiscountDraft& d) { d.code = QStringLiteral(" eid-2026 "); }, true,
       R"({"method":"CODE","code":"EID-2026","title":"Eid offer","type":"PERCENTAGE","value":10,)"
       R"("maxDiscountAmount":null,"appliesTo":"ORDER","minSubtotal":null,"minQuantity":null,)"
       R"("firstOrderOnly":false,"endsAt":null,"usageLimit":null,"usageLimitPerCustomer":null})"},
      {"an automatic offer with every condition",
       [](DiscountDraft& d) {
         // The draft still holds the code from validNew, yet the body must have no code key for an
         // automatic offer.
         d.method = QStringLiteral("AUTOMATIC");
         d.value = QStringLiteral("12.50");
         d.maxDiscountAmount = QStringLiteral("300");
         d.appliesTo = QStringLiteral("CATEGORIES");
         // Deliberately not sorted: the ids must go out in the order of the draft, c-2 before c-1.
         d.categoryIds = {QStringLiteral("c-2"), QStringLiteral("c-1")};
         d.minSubtotal = QStringLiteral("999.99");
         d.minQuantity = QStringLiteral("3");
         d.firstOrderOnly = true;
         // Given with an offset and sent in UTC with milliseconds, so 10:00 at +06:00 becomes
         // 04:00:00.000Z.
         d.startsAt = at("2026-03-01T10:00:00+06:00");
         d.endsAt = at("2026-03-31T18:00:00Z");
         d.usageLimit = QStringLiteral("100");
         d.usageLimitPerCustomer = QStringLiteral("1");
       },
       true,
       R"({"method":"AUTOMATIC","title":"Eid offer","type":"PERCENTAGE","value":12.5,"maxDiscountAmount":300,)"
       R"("appliesTo":"CATEGORIES","categoryIds":["c-2","c-1"],"minSubtotal":999.99,"minQuantity":3,)"
       R"("firstOrderOnly":true,"startsAt":"2026-03-01T04:00:00.000Z","endsAt":"2026-03-31T18:00:00.000Z",)"
       R"("usageLimit":100,"usageLimitPerCustomer":1})"},
      {"free delivery still set to products",
       [](DiscountDraft& d) {
         // What the draft still holds from other settings is overridden: the value 10 goes out as
         // 0, the cap of 50 as null and the scope as ORDER with no productIds key.
         d.type = QStringLiteral("FREE_SHIPPING");
         d.appliesTo = QStringLiteral("PRODUCTS");
         d.maxDiscountAmount = QStringLiteral("50");
       },
       false,
       R"({"title":"Eid offer","type":"FREE_SHIPPING","value":0,"maxDiscountAmount":null,"appliesTo":"ORDER",)"
       R"("minSubtotal":null,"minQuantity":null,"firstOrderOnly":false,"endsAt":null,"usageLimit":null,)"
       R"("usageLimitPerCustomer":null})"},
      {"an update: no method, no code, no cleared start, the cap dropped for an amount",
       [](DiscountDraft& d) {
         d.type = QStringLiteral("FIXED_AMOUNT");
         d.value = QStringLiteral("150.00");
         d.maxDiscountAmount = QStringLiteral("20");
         d.appliesTo = QStringLiteral("PRODUCTS");
         d.productIds = {QStringLiteral("p-9"), QStringLiteral("p-3")};
       },
       false,
       R"({"title":"Eid offer","type":"FIXED_AMOUNT","value":150,"maxDiscountAmount":null,"appliesTo":"PRODUCTS",)"
       R"("productIds":["p-9","p-3"],"minSubtotal":null,"minQuantity":null,"firstOrderOnly":false,"endsAt":null,)"
       R"("usageLimit":null,"usageLimitPerCustomer":null})"},
      {"an update of a buy-X-get-Y offer keeps its terms",
       [](DiscountDraft& d) {
         // For this type the value and cap keys are left out instead of being sent as null or 0,
         // so the 100 in the draft does not reach the service. The title is also trimmed here.
         d.type = QStringLiteral("BUY_X_GET_Y");
         d.value = QStringLiteral("100");
         d.title = QStringLiteral(" Buy 2, get 1 free ");
       },
       false,
       R"({"title":"Buy 2, get 1 free","type":"BUY_X_GET_Y","appliesTo":"ORDER","minSubtotal":null,)"
       R"("minQuantity":null,"firstOrderOnly":false,"endsAt":null,"usageLimit":null,"usageLimitPerCustomer":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiscountDraft d = validNew();
    c.change(d);
    const Json body = discountBody(d, c.creating);
    EXPECT_EQ(body.dump(), std::string(c.want));
    // Creates are left out because their request is built without nulls and so differs from this
    // body.
    if (!c.creating) {
      // The update's model goes out as the same bytes, nulls and all.
      EXPECT_EQ(discountUpdateRequest(QStringLiteral("d/1"), d).body, writeBody(body));
    }
  }
}

TEST(DiscountRules, TheCreateAndTheUpdateAsSent) {
  DiscountDraft d = validNew();
  d.minQuantity = QStringLiteral("2");
  d.startsAt = at("2026-03-01T04:00:00Z");
  // The request's key order is not that of discountBody: here the code comes last, after the
  // start. The unset end, cap and limits are absent instead of null.
  const KeyedRequest create = discountCreateRequest(d);
  EXPECT_EQ(create.path, QStringLiteral("/api/v1/app/discounts"));
  // No nulls: a create carries only the conditions given.
  EXPECT_EQ(create.body.toStdString(),
            R"({"method":"CODE","title":"Eid offer","type":"PERCENTAGE","value":10,"appliesTo":"ORDER",)"
            R"("minQuantity":2,"firstOrderOnly":false,"startsAt":"2026-03-01T04:00:00.000Z","code":"EID-2026"})");
  // The slash in the id must be percent-encoded, or d/1 would become two path segments and address
  // another resource.
  const KeyedRequest update = discountUpdateRequest(QStringLiteral("d/1"), d);
  EXPECT_EQ(update.method, QByteArray("POST"));
  EXPECT_EQ(update.path, QStringLiteral("/api/v1/app/discounts/d%2F1"));
}

// The plain form trims blanks and needless zeros but returns text that is not a number unchanged,
// so abc stays abc. The whole form goes by value and not by spelling: 2.0 gives 2, while 12.50, a
// lone point and an empty text give nothing.
TEST(DiscountRules, NumbersInTheirShortestFormAndWholeCounts) {
  struct Case {
    const char* input;
    const char* plain;
    std::optional<std::int64_t> whole;
  };
  const Case cases[] = {
      {"10.00", "10", 10},    {"12.50", "12.5", std::nullopt}, {" 7 ", "7", 7}, {"abc", "abc", std::nullopt},
      {"", "", std::nullopt}, {".", ".", std::nullopt},        {"2.0", "2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(discountPlain(QString::fromLatin1(c.input)), QString::fromLatin1(c.plain));
    EXPECT_EQ(discountWhole(QString::fromLatin1(c.input)), c.whole);
  }
}

TEST(DiscountRules, SummariesAndWhatWasGivenAway) {
  struct Case {
    const char* name;
    Json changes;
    const char* want;
  };
  const Case cases[] = {
      {"a capped percentage on three products",
       {{"type", "PERCENTAGE"},
        {"value", "15.00"},
        {"maxDiscountAmount", "200.00"},
        {"appliesTo", "PRODUCTS"},
        {"productIds", Json::array({"p-1", "p-2", "p-3"})}},
       "15% off · up to <200.00> · on 3 products"},
      {"free delivery whatever its scope",
       {{"type", "FREE_SHIPPING"}, {"appliesTo", "CATEGORIES"}, {"categoryIds", Json::array({"c-1"})}},
       "Free delivery"},
      {"buy two get one free",
       {{"type", "BUY_X_GET_Y"}, {"value", "100.00"}, {"buyQuantity", 2}, {"getQuantity", 1}},
       "Buy 2, get 1 free"},
      {"buy one get one at half", {{"type", "BUY_X_GET_Y"}, {"value", "50.00"}}, "Buy 1, get 1 at 50% off"},
      {"an amount on categories",
       {{"type", "FIXED_AMOUNT"},
        {"value", "150.00"},
        {"appliesTo", "CATEGORIES"},
        {"categoryIds", Json::array({"c-1", "c-2"})}},
       "<150.00> off · on 2 categories"},
      {"a cap on an amount is not shown",
       {{"type", "FIXED_AMOUNT"}, {"value", "50.00"}, {"maxDiscountAmount", "9.00"}},
       "<50.00> off"},
  };
  const PosStrings en(QStringLiteral("en"));
  // Stands in for the money formatter. The brackets show which numbers passed through it, such as
  // <200.00>, and that percentages and item counts did not.
  const auto amount = [](const QString& v) { return QStringLiteral("<") + v + QStringLiteral(">"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json stored = discountJson("d-1");
    // Laid over the stored discount, so a key that the row does not name keeps the fixture's
    // value. The row for one at half price gives no quantities and the fixture has none either, so
    // both must read as 1.
    for (const auto& [key, value] : c.changes.items()) stored[key] = value;
    EXPECT_EQ(summariseDiscount(api::DiscountDto::fromJson(stored), en, amount), QString::fromUtf8(c.want));
  }

  Json stored = discountJson("d-1");
  stored["totalDiscounted"] = "1250.50";
  stored["totalShippingDiscounted"] = "120.00";
  // Adds the two totals, 1250.50 and 120.00, and prints the sum without its last zero.
  EXPECT_EQ(givenAway(api::DiscountDto::fromJson(stored)).toString(), QStringLiteral("1370.5"));
  // A total that cannot be read counts as nothing and must not spoil the other one, which leaves
  // 1250.5.
  stored["totalShippingDiscounted"] = "n/a";
  EXPECT_EQ(givenAway(api::DiscountDto::fromJson(stored)).toString(), QStringLiteral("1250.5"));
}

// The two inputs treat unwanted characters differently. The code input drops them and keeps the
// rest, so Bengali digits vanish, while the whole-number input turns Bengali digits into 0 to 9
// and refuses the whole text if anything else is in it.
TEST(DiscountRules, CodeAndWholeNumberInputs) {
  EXPECT_EQ(discountCodeInput(u"eid 20-26_x!"), QStringLiteral("EID20-26_X"));
  EXPECT_EQ(discountCodeInput(u"ঈদ১০"), QString());
  struct Case {
    const char16_t* typed;
    std::optional<QString> want;
  };
  // An empty text is accepted as an empty string, so that the input can be cleared. No value at
  // all means that the typed text is refused.
  const Case cases[] = {
      {u"১০", QStringLiteral("10")}, {u"25", QStringLiteral("25")}, {u"", QString()},
      {u"2.5", std::nullopt},        {u"-1", std::nullopt},         {u"১a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
    EXPECT_EQ(wholeInputRule(QStringView(c.typed)), c.want);
  }
}

}  // namespace
}  // namespace ivrelt
