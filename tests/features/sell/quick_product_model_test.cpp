// The quick product form: when "Add and sell" may be pressed, the body it sends, and what a
// gadget choice does to the name.
#include "features/sell/model/quick_product_model.h"

#include <gtest/gtest.h>

#include <string>

namespace ivrelt {
namespace {

// Texts go through fromUtf8 so that the Bengali digits in a row reach the form intact; cost
// defaults to blank because most rows leave it out.
QuickProductForm quickFormOf(const char* name, const char* price, const char* quantity, const char* cost = "") {
  QuickProductForm form;
  form.name = QString::fromUtf8(name);
  form.price = QString::fromUtf8(price);
  form.quantity = QString::fromUtf8(quantity);
  form.cost = QString::fromUtf8(cost);
  return form;
}

// Checks ready() and body() against the same expectation, so the button and the request can't
// disagree about which forms are complete.
TEST(QuickProductForm, ReadyOnlyWithANameAPriceAndAQuantityInRange) {
  struct Case {
    const char* name;
    const char* productName;
    const char* price;
    const char* quantity;
    bool ready;
  };
  // The name is counted after trimming, so "  A  " is one character and fails while "AB" passes.
  // Quantity runs from 0 to 1000000 with both ends included. A price of "0" is a price, but "."
  // holds no number and fails like an empty one.
  const Case cases[] = {
      {"one character", "A", "100", "1", false},
      {"two characters", "AB", "100", "1", true},
      {"blanks do not count", "  A  ", "100", "1", false},
      {"empty name", "", "100", "1", false},
      {"empty price", "Charger", "", "1", false},
      {"price of 0", "Charger", "0", "1", true},
      {"price with a comma", "Charger", "1,250.50", "1", true},
      {"price that does not read", "Charger", ".", "1", false},
      {"empty quantity", "Charger", "100", "", false},
      {"quantity of 0", "Charger", "100", "0", true},
      {"a million", "Charger", "100", "1000000", true},
      {"over a million", "Charger", "100", "1000001", false},
      {"far over", "Charger", "100", "99999999999", false},
      {"negative quantity", "Charger", "100", "-1", false},
      {"Bengali quantity digits", "Charger", "100", "১২", true},
      {"a blank cost takes no part", "Charger", "100", "3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quickFormOf(c.productName, c.price, c.quantity).ready(), c.ready);
    // An unready form must give no body at all, not a partly filled one.
    EXPECT_EQ(quickFormOf(c.productName, c.price, c.quantity).body("r1", "880").has_value(), c.ready);
  }
}

// Values that were not given must be missing from the JSON, not sent as null, because whole
// objects are compared.
TEST(QuickProductForm, TheBodyLeavesOutWhatWasNotGiven) {
  GadgetChoice withVersion{QStringLiteral("lk-1"), 2, QStringLiteral("Samsung Galaxy A55 5G (12/256 GB)")};
  // With no version index the body still carries lookupId but has no configuration key.
  GadgetChoice noVersions{QStringLiteral("lk-2"), std::nullopt, QStringLiteral("Walton Primo")};
  struct Case {
    const char* name;
    QuickProductForm form;
    std::optional<GadgetChoice> choice;
    std::string json;
  };
  // The rows also pin the conversions: " Phone case " is sent trimmed, "1,200.25" becomes the
  // number 1200.25, and a cost of "." is dropped without blocking the save.
  const Case cases[] = {
      {"blank cost left out", quickFormOf(" Phone case ", "350", "4"), std::nullopt,
       R"j({"registerId":"r1","barcode":"880","name":"Phone case","price":350,"quantity":4})j"},
      {"unreadable cost left out", quickFormOf("Phone case", "350", "4", "."), std::nullopt,
       R"j({"registerId":"r1","barcode":"880","name":"Phone case","price":350,"quantity":4})j"},
      {"cost sent as a number", quickFormOf("Phone case", "350.5", "4", "1,200.25"), std::nullopt,
       R"j({"registerId":"r1","barcode":"880","name":"Phone case","price":350.5,"costPrice":1200.25,"quantity":4})j"},
      {"price and quantity of 0 are sent", quickFormOf("Gift", "0", "0"), std::nullopt,
       R"j({"registerId":"r1","barcode":"880","name":"Gift","price":0,"quantity":0})j"},
      {"a choice with a version", quickFormOf("x", "42999", "1"), withVersion,
       R"j({"registerId":"r1","barcode":"880","name":"Samsung Galaxy A55 5G (12/256 GB)","price":42999,)j"
       R"j("quantity":1,"lookupId":"lk-1","configuration":2})j"},
      {"a choice without versions", quickFormOf("x", "9000", "1"), noVersions,
       R"j({"registerId":"r1","barcode":"880","name":"Walton Primo","price":9000,"quantity":1,"lookupId":"lk-2"})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, since the rows are const and choose() changes the form.
    QuickProductForm form = c.form;
    // choose() overwrites the typed "x" with the gadget's name, which is the name the JSON then
    // expects. Rows without a choice skip the call and so test a form that was never given one.
    if (c.choice) form.choose(c.choice);
    const std::optional<api::QuickProductDto> body = form.body(QStringLiteral("r1"), QStringLiteral("880"));
    // Stops here on an empty optional, as the next check dereferences it.
    ASSERT_TRUE(body.has_value());
    // Compared as JSON: a whole amount may be written 350 or 350.0, the same number.
    EXPECT_EQ(body->toJson(), Json::parse(c.json)) << body->toJson().dump();
  }
}

// Dropping a choice is not an undo: "Typed name" does not come back, but both lookup keys must go.
TEST(QuickProductForm, DroppingTheChoiceKeepsTheNameAndSendsNoLookup) {
  QuickProductForm form = quickFormOf("Typed name", "100", "1");
  form.choose(GadgetChoice{QStringLiteral("lk-1"), 0, QStringLiteral("Samsung Galaxy A55 5G (8/128 GB)")});
  EXPECT_EQ(form.name, QStringLiteral("Samsung Galaxy A55 5G (8/128 GB)"));
  form.choose(std::nullopt);
  EXPECT_EQ(form.name, QStringLiteral("Samsung Galaxy A55 5G (8/128 GB)"));
  // The arrow relies on a complete form; the gadget name, price 100 and quantity 1 provide one.
  const Json body = form.body(QStringLiteral("r1"), QStringLiteral("880"))->toJson();
  EXPECT_FALSE(body.contains("lookupId"));
  EXPECT_FALSE(body.contains("configuration"));
}

}  // namespace
}  // namespace ivrelt
