// The exchange form by table: the lines that can come back, the counts and serial picks, the
// credit and its rounding, and the draft the till takes over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_fixtures.h"
#include "features/sell/model/exchange_model.h"

namespace ivrelt {
namespace {

using test::exchangeItem;
using test::exchangeSale;
using test::exchangeSerial;

QString q(const char* text) { return QString::fromUtf8(text); }

// l1 sold 3 units and 1 has already come back, so 2 are left to return; l2 sold 1 and had it
// refunded, so lines() leaves it out.
TEST(ExchangeForm, CountsStayWithinWhatIsLeft) {
  ExchangeForm form;
  form.setSale(exchangeSale(Json::array(
      {exchangeItem("l1", "Cotton panjabi", "3000.00", 3, 1), exchangeItem("l2", "Gift wrapping", "50.00", 1, 1)})));
  const std::vector<ExchangeForm::Line> lines = form.lines();
  ASSERT_EQ(lines.size(), 1u) << "a fully refunded line is not offered";
  EXPECT_EQ(lines[0].line.left, 2);
  EXPECT_FALSE(form.canLess(q("l1"))) << "minus is off at 0";
  // The calls go past both ends: less at 0 and a third more at 2 must leave the count alone, so
  // the bounds hold in the model and not just in canLess and canMore.
  form.less(q("l1"));
  EXPECT_EQ(form.count(q("l1")), 0);
  form.more(q("l1"));
  form.more(q("l1"));
  EXPECT_FALSE(form.canMore(q("l1"))) << "plus is off at the 2 left";
  form.more(q("l1"));
  EXPECT_EQ(form.count(q("l1")), 2);
  EXPECT_EQ(form.count(q("l2")), 0);
  form.more(q("l2"));
  EXPECT_EQ(form.count(q("l2")), 0) << "nothing is left of it";
}

// The credit is added up from unrounded units and rounded at the end, while each returned line
// rounds by itself. In the fourth case 33.333333 + 133.333332 = 166.666665 gives 166.67, but the
// lines show 33.33 and 133.33, which add up to 166.66. Three units of l1 make 99.999999, which
// rounds back to the full 100.00.
TEST(ExchangeForm, CreditOfEachLineAndOfTheWhole) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> picks;  // line id, units coming back
    const char* credit;
    std::vector<const char*> lineCredits;
  };
  // l1: 3 units for 100.00 (33.333333 each); l2: 3 units for 200.00 (66.666666 each); l3: 2 for 90.
  const Case cases[] = {
      {"two thirds of 100.00", {{"l1", 2}}, "66.67", {"66.67"}},
      {"all three thirds make the whole", {{"l1", 3}}, "100.00", {"100.00"}},
      {"one of each third: the sum is rounded once", {{"l1", 1}, {"l2", 1}}, "100.00", {"33.33", "66.67"}},
      {"the lines' credits can miss the whole by a hundredth", {{"l1", 1}, {"l2", 2}}, "166.67", {"33.33", "133.33"}},
      {"an even line", {{"l3", 1}}, "45.00", {"45.00"}},
      {"nothing picked", {}, "0.00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeForm form;
    form.setSale(exchangeSale(
        Json::array({exchangeItem("l1", "Clay cups", "100.00", 3, 0), exchangeItem("l2", "Jute bag", "200.00", 3, 0),
                     exchangeItem("l3", "Silk scarf", "90.00", 2, 0)})));
    for (const auto& [id, units] : c.picks) {
      for (int i = 0; i < units; ++i) form.more(QString::fromStdString(id));
    }
    EXPECT_EQ(form.credit().toStringFixed(2).toStdString(), c.credit);
    form.setReason(q("Wrong size"));
    const std::optional<ExchangeDraft> draft = form.draft();
    // An empty list stands for no draft: a reason alone does not make one, so the checks on its
    // lines are skipped.
    if (c.lineCredits.empty()) {
      EXPECT_FALSE(draft.has_value());
      continue;
    }
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->credit.toStringFixed(2).toStdString(), c.credit);
    ASSERT_EQ(draft->returns.size(), c.lineCredits.size());
    for (std::size_t i = 0; i < c.lineCredits.size(); ++i) {
      EXPECT_EQ(draft->returns[i].credit.toStringFixed(2).toStdString(), c.lineCredits[i]) << i;
    }
  }
}

TEST(ExchangeForm, SerialLinesAreChosenByTheirSoldSerials) {
  ExchangeForm form;
  // Of 3 phones 1 is refunded, which matches the two serials still SOLD. Keep these in step when
  // changing the case, since the refunded count and the serials are separate fields.
  form.setSale(exchangeSale(
      Json::array({exchangeItem("p1", "Phone X2", "60000.00", 3, 1,
                                Json::array({exchangeSerial("IMEI-1", "SOLD"), exchangeSerial("IMEI-2", "RETURNED"),
                                             exchangeSerial("IMEI-3", "SOLD")})),
                   exchangeItem("c1", "Charger", "1500.00", 1, 0)})));
  const std::vector<ExchangeForm::Line> lines = form.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].serials, QStringList({q("IMEI-1"), q("IMEI-3")})) << "a returned serial is not offered";
  EXPECT_TRUE(lines[1].serials.isEmpty());

  form.toggleSerial(q("p1"), q("IMEI-2"));
  EXPECT_EQ(form.count(q("p1")), 0) << "a serial not sold cannot be picked";
  // Picked in reverse of the sale's order, since the draft lists serials in the order they were
  // picked while lines() offers them in the sale's order.
  form.toggleSerial(q("p1"), q("IMEI-3"));
  form.toggleSerial(q("p1"), q("IMEI-1"));
  EXPECT_EQ(form.count(q("p1")), 2);
  form.setReason(q("  Screen flickers  "));
  std::optional<ExchangeDraft> draft = form.draft();
  ASSERT_TRUE(draft.has_value());
  ASSERT_EQ(draft->returns.size(), 1u);
  EXPECT_EQ(draft->returns[0].serials, QStringList({q("IMEI-3"), q("IMEI-1")}));
  EXPECT_EQ(draft->returns[0].quantity, 2);
  // 60000.00 / 3 sold units * 2 picked = 40000.00: the divisor is the quantity sold, not the 2
  // left, which would give 60000.00.
  EXPECT_EQ(draft->returns[0].credit.toStringFixed(2).toStdString(), "40000.00");
  EXPECT_EQ(draft->reason, q("Screen flickers"));

  form.toggleSerial(q("p1"), q("IMEI-3"));
  EXPECT_EQ(form.count(q("p1")), 1) << "clearing a chip lowers the count";
  EXPECT_EQ(form.picks(q("p1")), QStringList({q("IMEI-1")}));
}

TEST(ExchangeForm, ContinueNeedsALineAndAReason) {
  struct Case {
    const char* name;
    int units;
    const char* reason;
    bool can;
  };
  const Case cases[] = {
      {"a unit and a reason", 1, "Wrong size", true},
      {"a unit and no reason", 1, "", false},
      {"a unit and a blank reason", 1, "   ", false},
      {"a reason and nothing coming back", 0, "Wrong size", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeForm form;
    EXPECT_FALSE(form.canStart()) << "no sale";
    form.setSale(exchangeSale(Json::array({exchangeItem("l1", "Sandals", "1200.00", 1, 0)})));
    for (int i = 0; i < c.units; ++i) form.more(q("l1"));
    form.setReason(q(c.reason));
    // canStart and draft() have to give the same answer, or Continue could be on with no draft to
    // hand over.
    EXPECT_EQ(form.canStart(), c.can);
    EXPECT_EQ(form.draft().has_value(), c.can);
  }
}

TEST(ExchangeForm, TheDraftCarriesTheSaleRestockAndReason) {
  Json sale = test::exchangeSaleJson(
      "o-9", "R-2009",
      Json::array({exchangeItem("l1", "Sandals", "1200.00", 2, 0), exchangeItem("l2", "Socks", "300.00", 3, 0),
                   exchangeItem("l3", "Belt", "800.00", 1, 0)}));
  sale["customerId"] = "cust-4";
  ExchangeForm form;
  form.setSale(api::SaleDetailDto::fromJson(sale));
  EXPECT_TRUE(form.restock()) << "goods go back on the shelf unless said otherwise";
  // l3 is picked first, so the checks below show that returned lines go by the sale's order,
  // unlike the serials within a line, which keep the picking order.
  form.more(q("l3"));
  form.more(q("l1"));
  form.setReason(q("Wrong size"));
  ExchangeDraft draft = *form.draft();
  EXPECT_EQ(draft.fromOrderId, q("o-9"));
  EXPECT_EQ(draft.orderNumber, q("R-2009"));
  EXPECT_EQ(draft.customerId, q("cust-4"));
  EXPECT_TRUE(draft.restock);
  ASSERT_EQ(draft.returns.size(), 2u) << "only lines coming back, in the sale's order";
  EXPECT_EQ(draft.returns[0].orderItemId, q("l1"));
  EXPECT_EQ(draft.returns[0].name, q("Sandals"));
  EXPECT_EQ(draft.returns[1].orderItemId, q("l3"));
  EXPECT_TRUE(draft.returns[0].serials.isEmpty());
  // 800.00 for the belt plus 1200.00 / 2 = 600.00 for one of the two sandals units.
  EXPECT_EQ(draft.credit.toStringFixed(2), q("1400.00"));

  form.setRestock(false);
  EXPECT_FALSE(form.draft()->restock) << "damaged goods";

  ExchangeForm walkIn;
  walkIn.setSale(exchangeSale(Json::array({exchangeItem("l1", "Sandals", "1200.00", 1, 0)})));
  walkIn.more(q("l1"));
  walkIn.setReason(q("x"));
  // exchangeSale sets no customerId, and a missing customer stays nullopt rather than becoming an
  // empty string.
  EXPECT_EQ(walkIn.draft()->customerId, std::nullopt);

  // An overlong reason is cut to kExchangeReasonLength, not refused; the input has to stay longer
  // than that limit for the check to mean anything.
  walkIn.setReason(QString(250, QLatin1Char('r')));
  EXPECT_EQ(walkIn.reason().size(), kExchangeReasonLength);
}

TEST(ExchangeForm, ANewSaleStartsEmpty) {
  ExchangeForm form;
  form.setSale(exchangeSale(Json::array({exchangeItem("l1", "Sandals", "1200.00", 2, 0)})));
  form.more(q("l1"));
  // Both sales use the line id l1, so a count kept from the first sale would show up here as 1,
  // with a credit of 600.00.
  form.setSale(exchangeSale(Json::array({exchangeItem("l1", "Sandals", "1200.00", 2, 0)})));
  EXPECT_EQ(form.count(q("l1")), 0);
  EXPECT_EQ(form.credit().toStringFixed(2), q("0.00"));
}

}  // namespace
}  // namespace ivrelt
