// The dashboard charts' geometry by table, and the few places where the chart and row widgets'
// wiring can fail: placeholders, the donut's order and routes, rows that do or do not react.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/charts/bar_chart.h"
#include "core/ui/charts/chart_geometry.h"
#include "core/ui/charts/dashboard_rows.h"
#include "core/ui/charts/line_chart.h"
#include "core/ui/charts/status_donut.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// The expected texts contain the taka sign and a middle dot, which are several bytes each in UTF-8
// and would be garbled by fromLatin1.
QString chartText(const char* text) { return QString::fromUtf8(text); }
// Dereferences the parse result unchecked, so the text must be a valid ISO 8601 time.
Instant day(const char* text) { return *Instant::parseIso8601(QString::fromLatin1(text)); }

// The axis ends at 1.15 times the top value, so 4500 gives 5175, and the ticks stand at 0, one
// third, two thirds and the top itself. A top of 0 yields no ticks at all.
TEST(ChartGeometry, TheValueAxisEndsAboveTheTopWithTicksEveryThirdBelowIt) {
  struct Case {
    const char* name;
    double top;
    double max;
    std::vector<double> ticks;
    std::vector<const char*> labels;
  };
  const Case cases[] = {
      {"one point of 100", 100, 115, {0, 100.0 / 3, 200.0 / 3, 100}, {"৳0", "৳33", "৳67", "৳100"}},
      {"thousands", 4500, 5175, {0, 1500, 3000, 4500}, {"৳0", "৳1.5K", "৳3K", "৳4.5K"}},
      {"nothing sold", 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValueAxis axis = valueAxis(c.top);
    EXPECT_DOUBLE_EQ(axis.max, c.max);
    ASSERT_EQ(axis.ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      EXPECT_NEAR(axis.ticks[i], c.ticks[i], 1e-9);
      // Strict, so the highest tick leaves headroom under the end of the axis.
      EXPECT_LT(axis.ticks[i], axis.max) << "no label at the axis end";
      EXPECT_EQ(axisMoneyLabel(axis.ticks[i], u"BDT"), chartText(c.labels[i]));
    }
  }
}

// The expected steps are a fifth of the count rounded up, at least 1 and at most 999: 14 points
// give 3, and 30 give 6. The last point is labelled even off the step, which is why 14 points end
// in 12, 13.
TEST(ChartGeometry, BarWidthsAndBottomLabelsThinOutWithTheSeries) {
  struct Case {
    const char* name;
    std::size_t points;
    int width;
    int step;
    std::vector<int> labelled;
  };
  const Case cases[] = {
      {"empty", 0, 18, 1, {}},
      {"one day", 1, 18, 1, {0}},
      {"a week", 7, 18, 2, {0, 2, 4, 6}},
      {"two weeks", 14, 18, 3, {0, 3, 6, 9, 12, 13}},
      {"fifteen days", 15, 9, 3, {0, 3, 6, 9, 12, 14}},
      {"a month", 30, 9, 6, {0, 6, 12, 18, 24, 29}},
      {"forty-five days", 45, 9, 9, {0, 9, 18, 27, 36, 44}},
      {"a quarter", 90, 4, 18, {0, 18, 36, 54, 72, 89}},
      {"the step is capped", 10000, 4, 999, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(barWidth(c.points), c.width);
    EXPECT_EQ(labelStep(c.points), c.step);
    // The capped case leaves its list empty in the table; its labels are checked by size and last
    // entry after the loop.
    if (c.points < 1000) {
      EXPECT_EQ(labelledPositions(c.points), c.labelled);
    }
  }
  const std::vector<int> many = labelledPositions(10000);
  EXPECT_EQ(many.size(), 12u);  // 0, 999, ..., 9990 and the last
  EXPECT_EQ(many.back(), 9999);
}

// Four bars share 300 pixels, 75 each, so the first centre is 40 + 37.5 = 77.5. Heights scale
// against the axis maximum of 200 on a plot 100 high: 50 becomes 25.
TEST(ChartGeometry, BarsAreCentredInEqualSharesAndStandOnTheBaseline) {
  const QRectF plot(40, 8, 300, 100);
  const std::vector<QRectF> bars = barRects(plot, {50, 100, 0, -5}, 200, 18);
  ASSERT_EQ(bars.size(), 4u);
  const double centres[] = {77.5, 152.5, 227.5, 302.5};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(bars[i].center().x(), centres[i]);
    EXPECT_DOUBLE_EQ(bars[i].width(), 18);
    EXPECT_DOUBLE_EQ(bars[i].bottom(), plot.bottom());
  }
  EXPECT_DOUBLE_EQ(bars[0].height(), 25);
  EXPECT_DOUBLE_EQ(bars[1].height(), 50);
  EXPECT_DOUBLE_EQ(bars[2].height(), 0);
  EXPECT_DOUBLE_EQ(bars[3].height(), 0) << "a negative value draws no bar below the baseline";
  // Narrow shares never let bars touch: 90 bars across 180 pixels are 2 wide less a gap.
  const std::vector<QRectF> dense = barRects(QRectF(0, 0, 180, 50), std::vector<double>(90, 1), 1, 4);
  // Strictly less, so a visible gap remains although the requested width of 4 is twice the share
  // of each bar.
  EXPECT_LT(dense[0].right(), dense[1].left());
}

TEST(ChartGeometry, DonutKeepsCountsAboveZeroLargestFirstAndSharesTheCircle) {
  const std::vector<DonutSlice> slices =
      donutSlices({{"PENDING", 3}, {"CANCELLED", 0}, {"DELIVERED", 9}, {"SHIPPED", 3}, {"RETURNED", -1}});
  // Zero and negative counts are dropped. PENDING and SHIPPED tie at 3 and keep the order they
  // came in, so the legend does not swap them between refreshes.
  EXPECT_EQ(slices, (std::vector<DonutSlice>{{"DELIVERED", 9}, {"PENDING", 3}, {"SHIPPED", 3}}));
  const std::vector<double> spans = donutSpans(slices);
  // The remaining counts add up to 15, so 9 of them take 9 / 15 * 360 = 216 degrees.
  EXPECT_DOUBLE_EQ(spans[0], 216);
  EXPECT_DOUBLE_EQ(spans[1], 72);
  EXPECT_DOUBLE_EQ(spans[2], 72);
  EXPECT_TRUE(donutSlices({{"PENDING", 0}}).empty());
}

TEST(ChartGeometry, ShareFractionsAndCompactMoney) {
  EXPECT_DOUBLE_EQ(shareFraction(25, 100), 0.25);
  // A total of 0 gives 0 instead of a division by zero, and a part larger than its total is held
  // at 1.
  EXPECT_DOUBLE_EQ(shareFraction(5, 0), 0);
  EXPECT_DOUBLE_EQ(shareFraction(150, 100), 1);
  // 125000 is 1.25 lakh, and the half rounds up to 1.3.
  EXPECT_EQ(compactMoney(QStringLiteral("125000"), u"BDT"), chartText("৳1.3L"));
  EXPECT_EQ(compactMoney(QStringLiteral("1,250"), u"USD"), chartText("$0")) << "unreadable text counts as 0";
}

// The top is 1.15 times the highest value and the bottom 1.1 times the lowest, with 0 kept inside
// the range. The interval is a third of the span before that padding: for -30 to 60 it is 30, and
// ticks climb from the bottom, -33, -3, 27 and 57, stopping before 87 would pass 69.
TEST(ChartGeometry, LineScaleRunsFromBelowTheLowestToAboveTheHighestWithoutATopTick) {
  struct Case {
    const char* name;
    std::size_t count;
    std::vector<std::vector<double>> series;
    bool empty;
    double minY;
    double maxY;
    double interval;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {"no points", 0, {}, true, 0, 0, 1, {}},
      {"all zero", 3, {{0, 0, 0}, {0, 0, 0}}, true, 0, 0, 1, {}},
      {"positive", 3, {{0, 30, 60}, {10, 20, 30}}, false, 0, 69, 20, {0, 20, 40, 60}},
      {"negative values reach 1.1 times the lowest", 3, {{-30, 0, 60}}, false, -33, 69, 30, {-33, -3, 27, 57}},
      {"only negative", 2, {{-9, -3}}, false, -9.9, 0, 3, {-9.9, -6.9, -3.9, -0.9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineScale scale = lineScale(c.count, c.series);
    EXPECT_EQ(scale.empty, c.empty);
    // An empty scale is drawn as a placeholder, so its other numbers are not compared.
    if (c.empty) continue;
    EXPECT_NEAR(scale.minY, c.minY, 1e-9);
    EXPECT_NEAR(scale.maxY, c.maxY, 1e-9);
    EXPECT_NEAR(scale.interval, c.interval, 1e-9);
    ASSERT_EQ(scale.ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < c.ticks.size(); ++i) EXPECT_NEAR(scale.ticks[i], c.ticks[i], 1e-9) << i;
  }
  // 31 points step by 7, and the last one is added after 28.
  EXPECT_EQ(labelledPositions(31), (std::vector<int>{0, 7, 14, 21, 28, 30}));
}

class ChartWidgets : public ::testing::Test {
 protected:
  // Fixes the language to English, since the tests below compare visible words such as
  // "Delivered".
  void SetUp() override { new PosStringsScope(&root, PosStrings(QStringLiteral("en"))); }
  QWidget root;
};

TEST_F(ChartWidgets, RevenueChartShowsThePlaceholderAtItsHeightWhenNothingSold) {
  struct Case {
    const char* name;
    std::vector<RevenuePoint> series;
    bool placeholder;
  };
  // A series with points still counts as empty when all its revenue is zero, written as "0" or as
  // "0.00".
  const Case cases[] = {
      {"no points", {}, true},
      {"only zeros", {{day("2025-03-01T00:00:00Z"), 0, "0"}, {day("2025-03-02T00:00:00Z"), 0, "0.00"}}, true},
      {"one sale", {{day("2025-03-01T00:00:00Z"), 2, "100"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* chart = new RevenueChart(c.series, QStringLiteral("BDT"), 220, &root);
    chart->resize(600, 220);
    EXPECT_EQ(chart->height(), 220);
    EXPECT_EQ(chart->chart()->showsPlaceholder(), c.placeholder);
    if (!c.placeholder) {
      ASSERT_EQ(chart->chart()->barGeometry().size(), 1u);
      EXPECT_DOUBLE_EQ(chart->chart()->barGeometry()[0].width(), 18);
      // The tooltip puts the day on the first line, then the revenue in full with two decimals and
      // the number of items.
      EXPECT_EQ(chart->chart()->bars()[0].tooltip, chartText("1 Mar\n৳100.00 · 2 items"));
    }
  }
}

TEST_F(ChartWidgets, DonutLegendFollowsTheSlicesAndOpensTheFilteredOrders) {
  // The donut lives on the stack with root as its parent. Being a local it is destroyed first and
  // leaves root's children, so it is not deleted twice.
  std::vector<QString> opened;
  StatusDonut donut(
      {{"PENDING", 2}, {"DELIVERED", 5}, {"CANCELLED", 0}}, [&](const QString& to) { opened.push_back(to); }, &root);
  donut.resize(400, 200);
  ASSERT_EQ(donut.legend()->count(), 2);
  // Found by object name, so renaming the label in the widget turns this into a null pointer that
  // the next line dereferences.
  const auto* first = donut.legend()->rowAt(0)->findChild<ElidedLabel*>(QStringLiteral("donutLegendLabel"));
  EXPECT_EQ(first->fullText(), QStringLiteral("Delivered"));
  QTest::mouseClick(donut.legend()->rowAt(1), Qt::LeftButton);
  // Delivered is the larger slice and takes row 0, so row 1 is Pending. The route carries the raw
  // status code, not the translated label.
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/orders?status=PENDING")}));

  // Counts that are all zero must also clear the legend rows left from the earlier data.
  donut.setCounts({{"PENDING", 0}});
  EXPECT_TRUE(donut.showsPlaceholder());
  EXPECT_EQ(donut.legend()->count(), 0);
}

TEST_F(ChartWidgets, OnlyBestSellersWithAProductIdOpenTheProduct) {
  // Rows keep the order given: the gift wrap sold more pieces but stays second. It has no product
  // id, so the click on it must open nothing.
  std::vector<QString> opened;
  TopProductsList list(
      {{QStringLiteral("p-1"), "Saree", 3, "900"}, {std::nullopt, "Gift wrap", 5, "50"}}, QStringLiteral("BDT"),
      [&](const QString& to) { opened.push_back(to); }, &root);
  list.resize(400, 200);
  ASSERT_EQ(list.rows()->count(), 2);
  QTest::mouseClick(list.rows()->rowAt(1), Qt::LeftButton);
  EXPECT_TRUE(opened.empty());
  QTest::mouseClick(list.rows()->rowAt(0), Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/products/p-1")}));
  list.setProducts({}, QStringLiteral("BDT"));
  EXPECT_TRUE(list.showsPlaceholder());
}

TEST(OrderLineTexts, ANamelessCustomerAndTheMetaLine) {
  const PosStrings en(QStringLiteral("en"));
  OrderRow order{"o-1", "1042", "1250.5", "BDT", "PENDING", 3, day("2025-03-10T10:00:00Z"), "STOREFRONT", std::nullopt};
  // The current time is passed in, which frees the test from the clock. Five and a half minutes
  // count as 5, and the amount "1250.5" is filled up to two decimals.
  const OrderLineTexts texts = orderLineTexts(en, order, day("2025-03-10T10:05:30Z"));
  EXPECT_EQ(texts, (OrderLineTexts{"#1042", "Customer", chartText("5 min ago · 3 items · Online store"), "Pending",
                                   chartText("৳1,250.50")}));
  // A name replaces the generic "Customer" shown for an order without one.
  order.customerName = QStringLiteral("Nusrat");
  EXPECT_EQ(orderLineTexts(en, order, day("2025-03-10T10:05:30Z")).customer, QStringLiteral("Nusrat"));
}

TEST_F(ChartWidgets, LineChartDrawsNothingButThePlaceholderForZerosAndTipsTheHoveredDay) {
  LineChart chart(&root);
  chart.resize(600, LineChart::kHeight);
  chart.setData({.count = 0});
  EXPECT_TRUE(chart.showsPlaceholder());
  const auto label = [](int i) { return QStringLiteral("d%1").arg(i); };
  const auto value = [](double v) { return QString::number(v); };
  // Here there are days to label but every value is zero, which must be treated like having no
  // days.
  chart.setData({3, label, {{&AppColors::brand, {0, 0, 0}}}, value});
  EXPECT_TRUE(chart.showsPlaceholder());
  chart.setData({3, label, {{&AppColors::brand, {10, 40, 20}}, {&AppColors::good, {5, -6, 8}}}, value});
  ASSERT_FALSE(chart.showsPlaceholder());
  EXPECT_EQ(chart.height(), 240);
  // The first and last points stand at the plot's edges, higher values higher up.
  EXPECT_DOUBLE_EQ(chart.pointAt(0, 0).x(), chart.plotRect().left());
  EXPECT_DOUBLE_EQ(chart.pointAt(2, 0).x(), chart.plotRect().right());
  // Widget coordinates grow downwards, so the higher value has the smaller y.
  EXPECT_LT(chart.pointAt(1, 40).y(), chart.pointAt(1, 0).y());
  chart.hoverAt(chart.pointAt(1, 0).toPoint());
  ASSERT_EQ(chart.hovered(), std::optional<int>(1));
  // One entry for each series; the first also carries the day label above its value.
  EXPECT_EQ(chart.tooltipLines(1), (QStringList{QStringLiteral("d1\n40"), QStringLiteral("-6")}));
  // A point outside the plot clears the hovered day instead of snapping to the nearest one.
  chart.hoverAt(QPoint(2, 2));
  EXPECT_FALSE(chart.hovered().has_value());
}

}  // namespace
}  // namespace ivrelt
