// The items of a phone order: adding within what is available, the search rules, the figures,
// and the quote that follows the lines, the zone, the city and the area after a pause.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "features/orders/model/order_items.h"
#include "phone_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::pick;

TEST(PhoneOrderItems, AddingStaysWithinWhatIsAvailable) {
  struct Case {
    const char* name;
    std::optional<double> available;
    int adds;     // _add this many times
    qint64 held;  // then a line of this many (0: none) ...
    qint64 more;  // ... gets this many more through _addQuantity
    qint64 want;  // 0: no line
  };
  const Case cases[] = {
      {"available 2, three adds", 2, 3, 0, 0, 2},
      {"no limit, three adds", std::nullopt, 3, 0, 0, 3},
      {"available 0 refuses the first add", 0, 1, 0, 0, 0},
      {"5 more on a line of 1 with 3 available", 3, 0, 1, 5, 3},
      {"5 more with nothing available", 0, 0, 0, 5, 0},
      {"5 more without limit", std::nullopt, 0, 1, 5, 6},
      {"a fraction available counts whole", 2.7, 0, 0, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderLines lines;
    const api::AppVariantPickDto p = pick("v1", "100.00", c.available);
    for (int i = 0; i < c.adds; ++i) lines.add(p);
    if (c.held > 0) lines.setQuantity(p, c.held);
    if (c.more > 0) lines.addQuantity(p, c.more);
    EXPECT_EQ(lines.quantityOf(QStringLiteral("v1")), c.want);
    EXPECT_EQ(lines.lines().size(), c.want > 0 ? 1u : 0u);
  }
}

TEST(PhoneOrderItems, LinesKeepTheirPlace) {
  OrderLines lines;
  lines.add(pick("a", "10"));
  lines.add(pick("b", "20"));
  lines.add(pick("c", "30"));
  lines.setQuantity(pick("a", "10"), 5);  // a changed quantity keeps its place
  lines.setQuantity(pick("b", "20"), 0);  // 0 removes
  lines.add(pick("b", "20"));             // back at the end
  QStringList order;
  for (const OrderLine& l : lines.lines()) order.push_back(l.pick.variantId + u'x' + QString::number(l.quantity));
  EXPECT_EQ(order, QStringList({"ax5", "cx1", "bx1"}));
  // setQuantity does not clamp: only the plus button raises, and it stops at the limit.
  lines.setQuantity(pick("d", "1", 2), 7);
  EXPECT_EQ(lines.quantityOf(QStringLiteral("d")), 7);
}

TEST(PhoneOrderItems, SubtotalAndFigures) {
  OrderLines lines;
  lines.setQuantity(pick("a", "100"), 2);
  lines.setQuantity(pick("b", " 99.5 "), 1);
  lines.setQuantity(pick("c", "not a price"), 4);
  EXPECT_EQ(linesSubtotal(lines.lines()), Decimal::parse("299.5").value());
  EXPECT_EQ(quoteBody(lines.lines(), std::nullopt, {}, {}).toJson(), Json({{"subtotal", "299.50"}}));
  EXPECT_EQ(lineTotal(lines.lines()[2]), Decimal(0));

  const PosStrings en(QStringLiteral("en"));
  using Q = api::AppPhoneQuoteResultDto;
  struct Case {
    const char* name;
    std::optional<Q> quote;
    std::vector<ItemsFigure> want;
  };
  const Case cases[] = {
      {"no quote yet", std::nullopt, {{"Subtotal", "৳299.50"}}},
      {"charged, no fee",
       Q::fromJson(test::quoteJson(false, "60.00", "0.00", "359.50")),
       {{"Subtotal", "৳299.50"}, {"Shipping", "৳60.00"}, {"Total", "৳359.50", true}}},
      {"free with a fee",
       Q::fromJson(test::quoteJson(false, "0.00", "12.50", "312.00", true)),
       {{"Subtotal", "৳299.50"}, {"Free delivery", "৳0.00"}, {"COD fees", "৳12.50"}, {"Total", "৳312.00", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(itemsFigures(en, lines.lines(), c.quote, false).rows, c.want);
  }
  EXPECT_TRUE(itemsFigures(en, {}, cases[1].quote, true).rows.empty());
}

TEST(PhoneOrderItems, WhatTheSearchShowsAndAdds) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    api::AppVariantPickDto pick;
    const char* title;
    const char* subtitle;
  };
  const Case cases[] = {
      {"unlimited, no variant name", pick("a", "10"), "Shirt a", "SKU-a"},
      {"in stock", pick("b", "10", 4, {{"variantName", "Red / XL"}}), "Shirt b — Red / XL", "SKU-b · 4 in stock"},
      {"sold out", pick("c", "10", 0), "Shirt c", "Out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pickTitle(c.pick), QString::fromUtf8(c.title));
    EXPECT_EQ(pickResultSubtitle(en, c.pick), QString::fromUtf8(c.subtitle));
  }
  EXPECT_EQ(firstSellable({pick("x", "1", 0), pick("y", "1", -1), pick("z", "1", 3)})->variantId, "z");
  EXPECT_EQ(firstSellable({pick("x", "1", 0), pick("u", "1")})->variantId, "u");
  EXPECT_FALSE(firstSellable({pick("x", "1", 0)}));
  EXPECT_FALSE(firstSellable({}));
}

TEST(PhoneOrderItems, TheSearchAsksWithItsText) {
  test::PhoneOrderRig r;
  r.rig.service.on("GET", "/api/v1/app/orders/variants",
                   FakeAnswer::json(Json::array({test::pickJson("v1", "250.00", 0), test::pickJson("v2", "300.00")})));
  PhoneOrderModel& m = r.open();
  ProviderContainer& c = *r.rig.container;
  {
    auto sub = c.listen(variantSearchProvider(QStringLiteral("sh")), [](const auto&) {});
    ASSERT_TRUE(test::spinUntil([&] { return c.read(variantSearchProvider(QStringLiteral("sh"))).hasValue(); }));
    const std::vector<FakeRequest> asked = r.requests("GET", "/api/v1/app/orders/variants");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "q=sh");
    // Enter adds the first that can be sold, and clears the search.
    m.searchSettled(QStringLiteral(" sh "));
    EXPECT_EQ(m.searchText(), "sh");
    m.searchSubmitted(c.read(variantSearchProvider(QStringLiteral("sh"))).valueOrPrevious());
    ASSERT_EQ(m.lines().size(), 1u);
    EXPECT_EQ(m.lines()[0].pick.variantId, "v2");
    EXPECT_EQ(m.searchText(), "");
  }
  // Nothing loaded yet: Enter adds nothing.
  m.searchSubmitted(nullptr);
  EXPECT_EQ(m.lines().size(), 1u);
  // Once nothing shows a text its result goes: the same text asks again.
  test::drainEvents();
  auto again = c.listen(variantSearchProvider(QStringLiteral("sh")), [](const auto&) {});
  ASSERT_TRUE(test::spinUntil([&] { return r.requests("GET", "/api/v1/app/orders/variants").size() == 2u; }));
}

TEST(PhoneOrderItems, TheQuoteFollowsAfterAPause) {
  test::PhoneOrderRig r;
  PhoneOrderModel& m = r.open();
  const auto quotes = [&] { return r.bodies("POST", "/api/v1/app/orders/phone-quote"); };
  const auto settle = [&](size_t n) {
    EXPECT_TRUE(test::spinUntil([&] { return quotes().size() >= n; }));
    test::drainEvents();
  };
  // No line: nothing is asked.
  r.clock->advance(std::chrono::seconds(1));
  EXPECT_TRUE(quotes().empty());

  m.add(pick("v1", "100.00"));
  r.clock->advance(std::chrono::milliseconds(399));
  EXPECT_TRUE(quotes().empty());
  r.clock->advance(std::chrono::milliseconds(1));
  settle(1);
  EXPECT_EQ(quotes().back(), Json({{"subtotal", "100.00"}}));
  ASSERT_TRUE(test::spinUntil([&] { return m.quote().has_value(); }));

  // Typing a letter and deleting it within the pause asks once, with the final text.
  m.draft().setText(phone_field::city, QStringLiteral("Dhaka"));
  r.clock->advance(std::chrono::milliseconds(200));
  m.draft().setText(phone_field::city, QStringLiteral("Dhakax"));
  r.clock->advance(std::chrono::milliseconds(200));
  m.draft().setText(phone_field::city, QStringLiteral("Dhaka"));
  r.clock->advance(std::chrono::milliseconds(400));
  settle(2);
  EXPECT_EQ(quotes().size(), 2u);
  EXPECT_EQ(quotes().back(), Json({{"subtotal", "100.00"}, {"city", "Dhaka"}}));

  // Only the letter case of the city changes: a new key, a new quote; the zone and area go along.
  m.draft().setText(phone_field::city, QStringLiteral(" dhaka "));
  m.draft().setText(phone_field::area, QStringLiteral("Mirpur"));
  m.chooseZone(DeliveryZone::insideDhaka);
  r.clock->advance(std::chrono::milliseconds(400));
  settle(3);
  EXPECT_EQ(quotes().back(),
            Json({{"subtotal", "100.00"}, {"deliveryArea", "INSIDE_DHAKA"}, {"city", "dhaka"}, {"area", "Mirpur"}}));

  // What the quote does not depend on never asks again.
  m.draft().setText(phone_field::name, QStringLiteral("Rupa"));
  m.draft().setText(phone_field::note, QStringLiteral("Call first"));
  r.clock->advance(std::chrono::seconds(2));
  test::drainEvents();
  EXPECT_EQ(quotes().size(), 3u);

  // The last line gone: the quote clears at once, and nothing is asked.
  ASSERT_TRUE(m.quote().has_value());
  m.setQuantity(pick("v1", "100.00"), 0);
  EXPECT_FALSE(m.quote().has_value());
  r.clock->advance(std::chrono::seconds(2));
  test::drainEvents();
  EXPECT_EQ(quotes().size(), 3u);
}

TEST(PhoneOrderItems, AFailedQuoteKeepsTheLastOne) {
  test::PhoneOrderRig r;
  r.rig.service.onSequence("POST", "/api/v1/app/orders/phone-quote",
                           {FakeAnswer::json(test::quoteJson(true)), FakeAnswer::json(Json{{"message", "down"}}, 503)});
  PhoneOrderModel& m = r.open();
  m.add(pick("v1", "100.00"));
  r.clock->advance(kQuotePause);
  ASSERT_TRUE(test::spinUntil([&] { return m.quote().has_value(); }));
  EXPECT_TRUE(m.zoneMissing());
  m.add(pick("v1", "100.00"));
  r.clock->advance(kQuotePause);
  ASSERT_TRUE(test::spinUntil([&] { return r.requests("POST", "/api/v1/app/orders/phone-quote").size() == 2u; }));
  test::drainEvents();
  EXPECT_TRUE(m.quote().has_value());
  EXPECT_TRUE(r.feedback->problems.empty());
  // The zone chosen, the warning goes; choosing it again leaves none.
  m.chooseZone(DeliveryZone::outsideDhaka);
  EXPECT_FALSE(m.zoneMissing());
  m.chooseZone(DeliveryZone::outsideDhaka);
  EXPECT_FALSE(m.zone().has_value());
  EXPECT_TRUE(m.zoneMissing());
}

// Quotes answered out of order: the quote of one line answers after that of two, and must not
// put its total back; a failed re-quote then marks the figures as not current until one succeeds.
TEST(PhoneOrderItems, OnlyTheNewestQuoteCountsAndAFailedOneMarksTheFiguresOld) {
  test::PhoneOrderRig r;
  std::atomic<bool> release{false};
  std::atomic<bool> oldAnswered{false};
  const test::StopAtScopeEnd stop(r.rig.service);
  r.rig.service.on("POST", "/api/v1/app/orders/phone-quote", [&](const FakeRequest& req) {
    const Json body = Json::parse(req.body);
    if (body.contains("city") && body["city"] == "Dhaka") {
      // Late enough that the older answer is in first.
      return FakeAnswer::json(Json{{"message", "down"}}, 503).withDelay(std::chrono::milliseconds(100));
    }
    if (body["subtotal"] == "100.00") {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!release && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      oldAnswered = true;
      return FakeAnswer::json(test::quoteJson(false, "60.00", "0.00", "160.00"));
    }
    return FakeAnswer::json(test::quoteJson(false, "60.00", "0.00", "260.00"));
  });
  const auto quotes = [&] { return r.requests("POST", "/api/v1/app/orders/phone-quote").size(); };
  PhoneOrderModel& m = r.open();
  m.add(pick("v1", "100.00"));
  r.clock->advance(kQuotePause);
  ASSERT_TRUE(test::spinUntil([&] { return quotes() == 1u; }));
  m.add(pick("v2", "100.00"));
  r.clock->advance(kQuotePause);
  ASSERT_TRUE(test::spinUntil([&] { return m.quote().has_value(); }));
  EXPECT_EQ(m.quote()->total, QStringLiteral("260.00"));

  release = true;
  ASSERT_TRUE(test::spinUntil([&] { return oldAnswered.load(); }));
  m.draft().setText(phone_field::city, QStringLiteral("Dhaka"));
  r.clock->advance(kQuotePause);
  ASSERT_TRUE(test::spinUntil([&] { return !m.quoteCurrent(); }));
  EXPECT_EQ(m.quote()->total, QStringLiteral("260.00")) << "the one-line quote came last and changes nothing";
  EXPECT_TRUE(r.feedback->problems.empty());
  const PosStrings en(QStringLiteral("en"));
  EXPECT_TRUE(itemsFigures(en, m.lines(), m.quote(), false, m.quoteCurrent()).notCurrent);

  m.draft().setText(phone_field::city, QStringLiteral("Khulna"));
  r.clock->advance(kQuotePause);
  ASSERT_TRUE(test::spinUntil([&] { return m.quoteCurrent(); }));
  EXPECT_FALSE(itemsFigures(en, m.lines(), m.quote(), false, m.quoteCurrent()).notCurrent);
  // The lines gone, a quote still on its way has nothing to apply to.
  m.setQuantity(pick("v1", "100.00"), 0);
  m.setQuantity(pick("v2", "100.00"), 0);
  EXPECT_FALSE(m.quote().has_value());
  EXPECT_TRUE(m.quoteCurrent());
}

}  // namespace
}  // namespace ivrelt
