// The Today figures as pure functions: the shop-day windows, the change line, the average bill
// and what the cards, bars and rows show.
#include "features/today/model/today_figures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "today_fixtures.h"

namespace ivrelt {
namespace {

using test::point;
using test::product;
using test::salesReport;

const PosStrings kTodayEnglish(QStringLiteral("en"));

// The parse result is dereferenced unchecked, so every time in the tables must be valid ISO 8601.
Instant utc(const char* text) { return *Instant::parseIso8601(QString::fromLatin1(text)); }
std::string iso(const Instant& instant) { return instant.toIso8601().toStdString(); }

// Expected times are compared as text, so they must have the exact form toIso8601 gives: three
// decimals of a second and a Z. That also makes the .250 case prove that milliseconds survive.
TEST(TodayWindows, TheShopDayStartsAtSixInTheEveningUtcAndYesterdayStopsAtTheSameHour) {
  struct Case {
    const char* name;
    const char* now;
    const char* todayFrom;
    const char* yesterdayFrom;
    const char* yesterdayTo;
  };
  // The shop's midnight is 18:00 UTC, six hours ahead of UTC. In the first case 20:30 on the 10th
  // is 02:30 on the 11th at the shop: today began at 18:00 on the 10th, and yesterday runs from
  // 18:00 to 20:30 on the 9th. One second before 18:00 still belongs to the day that began the
  // evening before; at 18:00 exactly both windows are empty, with `from` equal to `to`.
  const Case cases[] = {
      {"evening in UTC is the next shop day", "2025-03-10T20:30:00.000Z", "2025-03-10T18:00:00.000Z",
       "2025-03-09T18:00:00.000Z", "2025-03-09T20:30:00.000Z"},
      {"one second before the shop midnight", "2025-03-10T17:59:59.000Z", "2025-03-09T18:00:00.000Z",
       "2025-03-08T18:00:00.000Z", "2025-03-09T17:59:59.000Z"},
      {"at the shop midnight a new day starts there", "2025-03-10T18:00:00.000Z", "2025-03-10T18:00:00.000Z",
       "2025-03-09T18:00:00.000Z", "2025-03-09T18:00:00.000Z"},
      {"across a month end", "2025-03-01T02:15:30.250Z", "2025-02-28T18:00:00.000Z", "2025-02-27T18:00:00.000Z",
       "2025-02-28T02:15:30.250Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TodayWindows w = todayWindows(utc(c.now));
    EXPECT_EQ(iso(w.today.from), c.todayFrom);
    EXPECT_EQ(iso(w.today.to), c.now);
    EXPECT_EQ(iso(w.yesterday.from), c.yesterdayFrom);
    EXPECT_EQ(iso(w.yesterday.to), c.yesterdayTo);
  }
}

// The percentage is the difference over yesterday's sales: 112 against 100 gives 12 / 100, so
// +12%. When yesterday is zero or negative there is no meaningful base, and the result is empty
// rather than a line of text.
TEST(TodayFigures, ChangeLineAgainstTheSameHoursOfYesterday) {
  struct Case {
    const char* name;
    const char* sales;
    const char* yesterday;
    std::optional<const char*> line;
  };
  // The two halves pin the rounding on both sides of zero: 100.5 is +0.5% and becomes +1%, 99.5 is
  // -0.5% and becomes -1%. Rounding halves to even would give 0 for both, and rounding halves
  // upwards would give 0 for the second.
  const Case cases[] = {
      {"a rise", "150", "100", "+50% vs this time yesterday"},
      {"nothing sold yet today", "0", "80", "-100% vs this time yesterday"},
      {"equal is a rise of zero", "100", "100", "+0% vs this time yesterday"},
      {"twelve percent up", "112", "100", "+12% vs this time yesterday"},
      {"seven percent down", "93", "100", "-7% vs this time yesterday"},
      {"a half rounds away from zero", "100.5", "100", "+1% vs this time yesterday"},
      {"a falling half rounds away from zero", "99.5", "100", "-1% vs this time yesterday"},
      {"no sales yesterday", "150", "0", std::nullopt},
      {"refunds outweighed sales yesterday", "150", "-20", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = changeLine(kTodayEnglish, *Decimal::parse(c.sales), *Decimal::parse(c.yesterday));
    if (c.line) {
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(line->toStdString(), *c.line);
    } else {
      // The message is built only when the check fails, which is when `line` holds a value, so the
      // dereference never meets an empty optional.
      EXPECT_FALSE(line.has_value()) << line->toStdString();
    }
  }
}

// Results are compared as text, so the number of places counts: 100 / 8 must read 12.5, not 12.50,
// and 1 / 8 keeps all three places. Only a quotient that does not come out even is cut to two.
TEST(TodayFigures, AverageBillIsCutNotRoundedUnlessItIsExact) {
  struct Case {
    const char* name;
    const char* sales;
    std::int64_t bills;
    const char* average;
  };
  // The negative case tells cutting from flooring: -100 / 3 is -33.333..., cut to -33.33, where a
  // floor would give -33.34. With zero bills the answer is 0 whatever the sales, so nothing is
  // divided by zero.
  const Case cases[] = {
      {"a third is cut", "100", 3, "33.33"},
      {"two thirds are cut, not rounded up", "200", 3, "66.66"},
      {"an exact quotient keeps its places", "100", 8, "12.5"},
      {"an exact quotient finer than a paisa", "1", 8, "0.125"},
      {"a whole quotient", "300", 3, "100"},
      {"a refund-heavy day cuts towards zero", "-100", 3, "-33.33"},
      {"no bills", "0", 0, "0"},
      {"no bills but a refund", "-50", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(averageBill(*Decimal::parse(c.sales), c.bills).toString().toStdString(), c.average);
  }
}

TEST(TodayView, FiveCardsInOrderWithTheirHintsAndRoutes) {
  TodaySummary summary;
  summary.outstanding = QStringLiteral("12500");
  summary.owing = 4;
  // Two uncosted lines replace the default of 0 and bring out the partial-profit hint. The average
  // is 100 / 3, cut to 33.33, and the change against yesterday's 80 is 20 / 80, or +25%.
  summary.today = salesReport("100", 3, {{"grossProfit", "40"}, {"uncostedLines", 2}});
  summary.yesterday = salesReport("80", 2);
  const TodayView view = todayView(kTodayEnglish, summary, QStringLiteral("BDT"));
  // This must be an ASSERT: the loop below indexes five cards, and a shorter list would be read
  // past its end.
  ASSERT_EQ(view.cards.size(), 5u);
  const QString cut = QString(QChar(0x2014));
  const TodayCard want[] = {
      {"Sales today", "৳100.00", QStringLiteral("+25% vs this time yesterday"), std::nullopt},
      {"Bills", "3", std::nullopt, QStringLiteral("/pos/sales")},
      {"Average bill", "৳33.33", std::nullopt, std::nullopt},
      {"Profit", "৳40.00", QStringLiteral("Some items have no cost price, so profit is partial"), std::nullopt},
      {"Dues to collect", "৳12,500.00", QStringLiteral("4 customers owe"), QStringLiteral("/pos/dues")},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(want[i].label.toStdString());
    EXPECT_EQ(view.cards[i], want[i]) << view.cards[i].value.toStdString();
  }
  EXPECT_FALSE(view.noSales);
}

TEST(TodayView, WithoutBillsTheCardsStayAndOneEmptyCardReplacesTheRest) {
  TodaySummary summary;  // the dues failed: no total, nobody counted
  // The report does carry an hour, so the empty `hours` checked below shows that a day without
  // bills drops the chart even when there is data for it.
  summary.today = salesReport("0", 0, {{"byHour", Json::array({point("9", "9am", "0")})}});
  const TodayView view = todayView(kTodayEnglish, summary, QStringLiteral("BDT"));
  ASSERT_EQ(view.cards.size(), 5u);
  EXPECT_TRUE(view.noSales);
  EXPECT_EQ(view.cards[0].hint, std::nullopt);  // no yesterday, no change line
  EXPECT_EQ(view.cards[2].value, QStringLiteral("৳0.00"));
  // A report without grossProfit shows a dash, as do dues without a total: an unknown amount must
  // not look like a real zero. The average above is a known zero and shows as money.
  EXPECT_EQ(view.cards[3].value, QString(QChar(0x2014)));
  EXPECT_EQ(view.cards[3].hint, std::nullopt);
  EXPECT_EQ(view.cards[4].value, QString(QChar(0x2014)));
  EXPECT_EQ(view.cards[4].hint, QStringLiteral("0 customers owe"));
  EXPECT_TRUE(view.hours.empty());
  EXPECT_TRUE(view.tenders.empty());
  EXPECT_TRUE(view.bestSellers.empty());
}

TEST(TodayView, TendersAreSharesOfThePaidTotalAndBestSellersRelativeToTheFirst) {
  // Card at 0 and Due at -50 get no bar. The three left add up to 1000, so Cash is 600 / 1000 =
  // 0.6; with Due counted in, the total would be 950 and Cash about 0.63.
  Json tenders = Json::array({point("CASH", "Cash", "600"), point("CARD", "Card", "0"), point("BKASH", "bKash", "200"),
                              point("DUE", "Due", "-50"), point("WIRE", "Wire", "200")});
  // Rows keep the report's order and are measured against the first one's revenue: Panjabi is 250
  // / 500 = 0.5 and Cap 25 / 500 = 0.05. Sorting by revenue would put Sixth on top with 999.
  Json products = Json::array({product("Saree", 2, "500"), product("Panjabi", 1, "250"), product("Scarf", 4, "100"),
                               product("Belt", 1, "50"), product("Cap", 1, "25"), product("Sixth", 9, "999")});
  // An amount that is not a number becomes a bar of height 0, so its hour keeps its place on the
  // axis.
  Json hours = Json::array({point("10", "10:00", "150.50"), point("11", "11:00", "abc")});
  TodaySummary summary;
  summary.today = salesReport("1000", 6, {{"byTender", tenders}, {"topProducts", products}, {"byHour", hours}});
  const TodayView view = todayView(kTodayEnglish, summary, QStringLiteral("BDT"));

  ASSERT_EQ(view.tenders.size(), 3u);
  // The last row shows the key WIRE although the report labels it "Wire", while CASH and BKASH
  // come out as names.
  const ShareBarData wantTenders[] = {{"Cash", "৳600.00", 0.6}, {"bKash", "৳200.00", 0.2}, {"WIRE", "৳200.00", 0.2}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.tenders[i].label, wantTenders[i].label);
    EXPECT_EQ(view.tenders[i].value, wantTenders[i].value);
    EXPECT_DOUBLE_EQ(view.tenders[i].fraction, wantTenders[i].fraction);
  }

  // Five at most; the sixth product is left out even though it sold more.
  ASSERT_EQ(view.bestSellers.size(), 5u);
  EXPECT_EQ(view.bestSellers[0].label, QStringLiteral("Saree · 2 sold"));
  EXPECT_DOUBLE_EQ(view.bestSellers[0].fraction, 1.0);
  EXPECT_DOUBLE_EQ(view.bestSellers[1].fraction, 0.5);
  EXPECT_DOUBLE_EQ(view.bestSellers[4].fraction, 0.05);
  EXPECT_EQ(view.bestSellers[4].value, QStringLiteral("৳25.00"));

  ASSERT_EQ(view.hours.size(), 2u);
  EXPECT_DOUBLE_EQ(view.hours[0].value, 150.5);
  EXPECT_EQ(view.hours[0].label, QStringLiteral("10:00"));
  EXPECT_DOUBLE_EQ(view.hours[1].value, 0);
}

// Both fractions would have zero as their divisor here. The tender list is simply empty, and the
// product row stays with fraction 0; a 0 / 0 would give NaN and fail the comparison.
TEST(TodayView, NoTenderAboveZeroLeavesThePaidListEmptyAndFewProductsGiveFewRows) {
  TodaySummary summary;
  summary.today = salesReport("10", 1,
                              {{"byTender", Json::array({point("CASH", "Cash", "0")})},
                               {"topProducts", Json::array({product("Tea", 1, "0")})}});
  const TodayView view = todayView(kTodayEnglish, summary, QStringLiteral("BDT"));
  EXPECT_TRUE(view.tenders.empty());
  ASSERT_EQ(view.bestSellers.size(), 1u);
  EXPECT_DOUBLE_EQ(view.bestSellers[0].fraction, 0);
}

}  // namespace
}  // namespace ivrelt
