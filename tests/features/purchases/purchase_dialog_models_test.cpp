// The receive, price review and return dialogs' rules without a screen: what counts as arrived
// or chosen, the serial numbers, the VAT, the button texts and enable rules, and the bodies sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/purchases/model/price_review_model.h"
#include "features/purchases/model/purchase_inputs.h"
#include "features/purchases/model/receive_model.h"
#include "features/purchases/model/return_model.h"
#include "purchases_fixtures.h"

namespace ivrelt {
namespace {

// Drives the receive, return and price review models the way their dialogs would: load an order or
// review, type texts into fields by line id, then read back the counts, messages, enable rules and
// JSON body. Typed text and the quantity or price taken from it are checked separately, since a
// field may hold text that counts as nothing. These English strings are constant and shared by the
// tests, while each test makes its own models.
const PosStrings kEn(QStringLiteral("en"));

// Line a: 10 ordered, 4 in (6 to come) at 100.00; b: serials, 3 to come at 50.50; c: all in.
api::PurchaseOrderDetailDto receiveOrder() {
  // The unit costs differ on purpose, so a button total shows which lines were counted.
  return test::poDetail(Json{
      {"status", "PARTIAL"},
      {"items", Json::array({test::poItemJson("a", 10, 4, 0, "100.00"), test::poItemJson("b", 3, 0, 0, "50.50", true),
                             test::poItemJson("c", 2, 2, 0, "10.00")})}});
}

TEST(ReceiveModelTest, OnlyLinesToComeStartAtWhatRemainsAndATypedQuantityIsClamped) {
  ReceiveModel model(receiveOrder(), "BDT", "17");
  // Line c has 2 of 2 in and drops out. ASSERT stops the test here on a wrong count, before the
  // checks that rely on those lines.
  ASSERT_EQ(model.items().size(), 2u);
  EXPECT_EQ(model.quantityText("a"), u"6");
  EXPECT_EQ(model.key(), u"po-receive-17");
  struct Case {
    const char* typed;
    int want;
  };
  // A typed quantity is held between 0 and the 6 to come, so 9 gives 6 and -3 gives 0. Blanks
  // around it and Bengali digits are accepted; a fraction, a word or an empty field counts as 0,
  // not as the starting 6.
  const Case cases[] = {{"9", 6}, {"-3", 0}, {"", 0}, {"৫", 5}, {" 4 ", 4}, {"2.5", 0}, {"two", 0}, {"০৬", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    model.setQuantity("a", QString::fromUtf8(c.typed));
    EXPECT_EQ(model.arrived("a"), c.want);
    // The field keeps exactly what was typed, even where another number counts: "9" stays in view
    // while 6 arrive.
    EXPECT_EQ(model.quantityText("a"), QString::fromUtf8(c.typed));
  }
}

TEST(ReceiveModelTest, SerialsSplitAtLinesCommasAndSemicolonsAndARepeatIsRefused) {
  struct Case {
    const char* name;
    const char* receive;
    QStringList serials;
    QStringList codes;
    std::optional<QString> repeat;
  };
  // Each text goes through both splitters, which differ. Receiving splits at semicolons but keeps
  // a blank inside a serial, so "A1 A2" is one serial; returning splits at blanks but not at
  // semicolons, so "A2;A3" stays one code. Both drop empty pieces.
  const Case cases[] = {
      {"lines and semicolons", "A1\nA2;A3", {"A1", "A2", "A3"}, {"A1", "A2;A3"}, std::nullopt},
      {"a blank inside a piece", "A1 A2", {"A1 A2"}, {"A1", "A2"}, std::nullopt},
      {"commas, tabs and empty pieces", " A1 ,,\tA2\n\n", {"A1", "A2"}, {"A1", "A2"}, std::nullopt},
      {"a repeat", "A1, A1, A2", {"A1", "A1", "A2"}, {"A1", "A1", "A2"}, QStringLiteral("A1")},
      {"nothing", "", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(receiveSerials(QString::fromUtf8(c.receive)), c.serials);
    EXPECT_EQ(returnCodes(QString::fromUtf8(c.receive)), c.codes);
    // The repeat check works on the list already split, and splitting keeps duplicates. If the
    // splitter removed them, the repeat could no longer be reported.
    EXPECT_EQ(repeatedSerial(c.serials), c.repeat);
  }
}

TEST(ReceiveModelTest, TheButtonNeedsUnitsAValidVatAndOneDistinctSerialPerUnit) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    const char* serials;
    const char* vat;
    bool enabled;
    const char* error;  // under b's serial field
    const char* hint;
  };
  // The hint counts distinct serials, so "S1, S1, S2" reads 2 of 3 although three were typed. Too
  // few serials only disable the button, while too many or a repeat also show an error. An empty
  // VAT is allowed, as is 0, but a negative or a word blocks sending.
  const Case cases[] = {
      {"serials match", "6", "3", "S1\nS2\nS3", "", true, "", "One per unit — scan or type, one per line. 3 of 3."},
      {"fewer serials", "6", "3", "S1\nS2", "", false, "", "One per unit — scan or type, one per line. 2 of 3."},
      {"more serials", "6", "3", "S1\nS2\nS3\nS4", "", false, "More serial numbers than units.",
       "One per unit — scan or type, one per line. 4 of 3."},
      {"a serial twice", "6", "3", "S1, S1, S2", "", false, "S1 is written twice.",
       "One per unit — scan or type, one per line. 2 of 3."},
      {"tracked line at 0 drops out", "6", "0", "S1", "", true, "", ""},
      {"VAT of 0", "6", "0", "", "0", true, "", ""},
      {"VAT 12.50", "6", "0", "", "12.50", true, "", ""},
      {"VAT -1", "6", "0", "", "-1", false, "", ""},
      {"VAT a word", "6", "0", "", "ten", false, "", ""},
      {"VAT in Bengali digits", "6", "0", "", "১২.৫", true, "", ""},
      {"nothing arrived", "0", "0", "", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per row keeps serials and VAT from one case out of the next.
    ReceiveModel model(receiveOrder(), "BDT", "1");
    model.setQuantity("a", c.a);
    model.setQuantity("b", c.b);
    model.setSerials("b", c.serials);
    model.setVat(c.vat);
    const api::PurchaseItemDto& b = model.items()[1];
    EXPECT_EQ(model.canSubmit(), c.enabled);
    // Line b is "3" or "0" in this table, so comparing with "0" is enough to tell whether its
    // serial field should show. At 0 its leftover serial text neither shows nor blocks the button.
    EXPECT_EQ(model.showsSerials(b), QString::fromLatin1(c.b) != u"0");
    if (model.showsSerials(b)) {
      EXPECT_EQ(model.serialsError(kEn, b), QString::fromUtf8(c.error));
      EXPECT_EQ(model.serialsHint(kEn, b), QString::fromUtf8(c.hint));
    }
  }
}

TEST(ReceiveModelTest, TheButtonTextsAndTheBodiesSent) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    const char* serials;
    const char* vat;
    const char* button;
    const char* body;
  };
  // The button total is goods only: 2 x 100.00 + 1 x 50.50 = 250.50, without the 12.50 VAT. When
  // nothing has arrived the amount gives way to a plain label. In the body a VAT of 0 or empty is
  // left out, and so are the serials of a line at 0, though the line itself is still sent.
  const Case cases[] = {
      {"two lines", "2", "1", "S1", "12.50", "Receive ৳250.50",
       R"({"lines":[{"itemId":"a","quantity":2},{"itemId":"b","quantity":1,"serials":["S1"]}],"vatAmount":12.5})"},
      {"a zero line is sent as 0", "6", "0", "S1", "0", "Receive ৳600.00",
       R"({"lines":[{"itemId":"a","quantity":6},{"itemId":"b","quantity":0}]})"},
      {"nothing", "0", "0", "", "", "Receive delivery",
       R"({"lines":[{"itemId":"a","quantity":0},{"itemId":"b","quantity":0}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiveModel model(receiveOrder(), "BDT", "1");
    model.setQuantity("a", c.a);
    model.setQuantity("b", c.b);
    model.setSerials("b", c.serials);
    model.setVat(c.vat);
    EXPECT_EQ(model.buttonText(kEn), QString::fromUtf8(c.button));
    // Comparing the dumped text makes key order and number form part of the check, so the typed
    // "12.50" must go out as the number 12.5.
    EXPECT_EQ(model.body().toJson().dump(), c.body);
  }
}

// a: 5 received, 2 back; b: serials, 2 received; c: all back.
api::PurchaseOrderDetailDto returnOrder() {
  // What can go back is received less already returned: 5 - 2 = 3 for a, 2 for b and 0 for c,
  // which is why the model lists only two lines.
  return test::poDetail(Json{
      {"status", "RECEIVED"},
      {"items", Json::array({test::poItemJson("a", 5, 5, 2, "100.00"), test::poItemJson("b", 2, 2, 0, "200.00", true),
                             test::poItemJson("c", 1, 1, 1, "10.00")})}});
}

TEST(ReturnModelTest, ReturnableLinesChosenQuantitiesAndTheCountRule) {
  ReturnModel model(returnOrder(), "BDT", "42");
  ASSERT_EQ(model.lines().size(), 2u);
  EXPECT_EQ(ReturnModel::returnable(model.lines()[0]), 3);
  EXPECT_EQ(model.key(), u"po-return-42");
  // Unlike receiving, a return starts with empty quantities, so nothing can be sent until a line
  // is chosen.
  EXPECT_EQ(model.quantityText("a"), QString());
  EXPECT_FALSE(model.canSubmit());
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    const char* codes;
    int chosenA;
    bool enabled;
    const char* error;
  };
  // Quantities are clamped to what is returnable, so 5 becomes 3. A tracked line needs exactly as
  // many different codes as units: three codes for two units disable the button without a message,
  // while a repeated code names itself in the error.
  const Case cases[] = {
      {"5 of 3 returns 3", "5", "0", "", 3, true, ""},
      {"-1 chooses nothing", "-1", "0", "", 0, false, ""},
      {"a word chooses nothing", "five", "0", "", 0, false, ""},
      {"Bengali digits", "২", "0", "", 2, true, ""},
      {"two codes by a blank", "0", "2", "IM1 IM2", 0, true, ""},
      {"by a comma and a line break", "0", "2", "IM1,\nIM2", 0, true, ""},
      {"three codes", "0", "2", "IM1 IM2 IM3", 0, false, ""},
      {"a code twice", "0", "2", "IM1 IM1", 0, false, "IM1 is written twice."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One model serves all rows, so each row sets both quantities and the codes; skipping one
    // would carry over the value of the row before.
    model.setQuantity("a", QString::fromUtf8(c.a));
    model.setQuantity("b", c.b);
    model.setSerials("b", c.codes);
    EXPECT_EQ(model.chosen("a"), c.chosenA);
    EXPECT_EQ(model.canSubmit(), c.enabled);
    EXPECT_EQ(model.serialsError(kEn, model.lines()[1]), QString::fromUtf8(c.error));
  }
}

TEST(ReturnModelTest, HiddenSerialsKeepTheirTextAndOnlyChosenLinesAreSent) {
  ReturnModel model(returnOrder(), "BDT", "1");
  model.setQuantity("b", "2");
  model.setSerials("b", "IM1 IM2");
  // Going to 0 and back to 2 must not lose scanned codes. The text stays in the model while its
  // field is hidden.
  model.setQuantity("b", "0");
  EXPECT_FALSE(model.showsSerials(model.lines()[1]));
  EXPECT_FALSE(model.canSubmit());
  model.setQuantity("b", "2");
  EXPECT_TRUE(model.showsSerials(model.lines()[1]));
  EXPECT_EQ(model.serialsText("b"), u"IM1 IM2");
  model.setQuantity("a", "1");
  EXPECT_EQ(
      model.body().toJson().dump(),
      R"({"lines":[{"purchaseOrderItemId":"a","quantity":1},{"purchaseOrderItemId":"b","quantity":2,"serials":["IM1","IM2"]}]})");
  model.setQuantity("b", "0");
  // A line at 0 is dropped from a return entirely, serials included, whereas the receive body
  // sends it with quantity 0. The id key differs too: purchaseOrderItemId here, itemId there.
  EXPECT_EQ(model.body().toJson().dump(), R"({"lines":[{"purchaseOrderItemId":"a","quantity":1}]})");
}

Json reviewLine(const std::string& id, const std::string& price, const std::string& suggested, bool flagged,
                std::optional<double> margin = std::nullopt) {
  Json line{{"variantId", id}, {"name", "Item " + id},        {"sku", "SKU-" + id},    {"newLotCost", "1100.00"},
            {"price", price},  {"suggestedPrice", suggested}, {"needsReview", flagged}};
  // With no margin given the key is absent from the JSON, not null.
  if (margin) line["marginAtNewCost"] = *margin;
  return line;
}

api::PriceReviewDto review(double target = 32.5) {
  // Both lines carry a suggestion above today's 1250.00, but only v1 is flagged, so the tests can
  // tell the flag from the suggestion.
  return api::PriceReviewDto::fromJson(
      Json{{"targetMarginPct", target},
           {"priceRoundTo", 5},
           {"lines", Json::array({reviewLine("v1", "1250.00", "1450.00", true, 18),
                                  reviewLine("v2", "1250.00", "1400.00", false, 32.5)})}});
}

TEST(PriceReviewModelTest, FlaggedLinesStartTickedAndOnlyRealChangesAreChosen) {
  PriceReviewModel model("po-1", "BDT");
  // Before loaded() is called the model reports loading, and its texts already work with no lines.
  EXPECT_TRUE(model.loading());
  EXPECT_EQ(model.changeText(kEn), u"Change 0 prices");
  model.loaded(review());
  EXPECT_TRUE(model.ticked("v1"));
  EXPECT_EQ(model.priceText("v1"), u"1450.00");
  EXPECT_FALSE(model.ticked("v2"));
  // An unflagged line starts at today's price, not at its suggested 1400.00, so ticking it alone
  // changes nothing.
  EXPECT_EQ(model.priceText("v2"), u"1250.00");
  EXPECT_EQ(model.changeText(kEn), u"Change 1 prices");
  model.setTicked("v2", true);
  EXPECT_EQ(model.chosen().size(), 1u) << "ticked without a change adds nothing";
  struct Case {
    const char* name;
    const char* typed;
    bool ticked;
    bool chosen;
  };
  // Prices are compared as numbers, so "1250" equals 1250.00 and is no change. Text that is not a
  // price, or is below zero, is never chosen, while 0 is accepted. A changed price still needs its
  // tick.
  const Case cases[] = {
      {"1250 is today's 1250.00", "1250", true, false},
      {"empty", "", true, false},
      {"a lone point", ".", true, false},
      {"negative", "-1", true, false},
      {"a new price", "1300", true, true},
      {"unticked", "1300", false, false},
      {"a new price in Bengali", "১৩০০.৫", true, true},
      {"0 is a price", "0", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.setTicked("v2", c.ticked);
    model.setPrice("v2", QString::fromUtf8(c.typed));
    const std::vector<api::PriceReviewApplyLineDto> chosen = model.chosen();
    // v1 stays ticked at 1450.00 throughout, so the count is 1 without v2 and 2 with it.
    EXPECT_EQ(chosen.size(), c.chosen ? 2u : 1u);
    EXPECT_EQ(model.canSave(), !chosen.empty());
  }
  // The last row left v2 ticked, so a new price is enough to choose it again. Both prices then go
  // out as JSON numbers, 1450.00 as 1450.
  model.setPrice("v2", "1300");
  api::ApplyPriceReviewDto body;
  body.lines = model.chosen();
  EXPECT_EQ(body.toJson().dump(), R"({"lines":[{"variantId":"v1","price":1450},{"variantId":"v2","price":1300}]})");
}

TEST(PriceReviewModelTest, TheHintAndTheMarginTexts) {
  PriceReviewModel model("po-1", "BDT");
  model.loaded(review(32.5));
  // The hint shows the 32.5 target as a whole 32, not 33, while marginText keeps the decimal.
  EXPECT_EQ(model.hint(kEn),
            QString::fromUtf8("Items whose price now earns less than your 32% aim are ticked, with a suggested price. "
                              "Change what you like, or keep today’s prices."));
  const api::PriceReviewLineDto& first = model.review()->lines[0];
  // The margin is the 18 supplied with the line, shown with one decimal. It is not worked out from
  // the two amounts beside it, as (1250 - 1100) / 1250 would give 12%.
  EXPECT_EQ(model.costLine(kEn, first), QString::fromUtf8("New cost ৳1,100.00 · Price now ৳1,250.00 · margin 18.0%"));
  EXPECT_EQ(marginText(32.5), u"32.5");
  EXPECT_EQ(PriceReviewModel::savedText(kEn, 3), u"3 prices changed — at the counter and on the website.");
}

}  // namespace
}  // namespace ivrelt
