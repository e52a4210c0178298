#pragma once
// The arithmetic behind the dashboard charts, apart from any painting, so that every screen that
// draws a chart (the dashboards, analytics, the shop reports) lays it out the same way.
#include <QRectF>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace ivrelt {

// The value axis of a bar chart whose tallest bar is `top` (> 0): it runs to 1.15 x top so the
// tallest bar never touches the edge, with a grid line and a label every top / 3 below that end.
struct ValueAxis {
  double max = 0;
  double step = 0;
  std::vector<double> ticks;  // 0, step, 2 step, top; never the axis end
};
ValueAxis valueAxis(double top);

// Bars thin out as the series grows: 18 up to 14 points, 9 up to 45, else 4.
int barWidth(std::size_t points);
// Every step-th position carries a bottom label, step = ceil(points / 5) within 1..999.
int labelStep(std::size_t points);
// The labelled positions: the multiples of the step, and the last one.
std::vector<int> labelledPositions(std::size_t points);

// The shop reports' bars: 14 wide up to 40 points, 6 from 41.
int reportBarWidth(std::size_t points);
// Their bottom labels: every step-th bar, step = ceil(points / 12) within 1..1024, and no other
// (the last bar too only when it falls on the step).
int reportLabelStep(std::size_t points);
std::vector<int> reportLabelledPositions(std::size_t points);

// One bar per value across `plot`, each centred in an equal share of the width and as tall as its
// value on `axis`; a bar never grows wider than its share.
std::vector<QRectF> barRects(const QRectF& plot, const std::vector<double>& values, double axisMax, int width);

// The value axis of a line chart over every value of its series: from 1.1 x the lowest value when
// one is below 0 (else from 0) up to 1.15 x the highest (at least 0), a grid line every third of the
// values' span. Empty (nothing to draw) without points or when every value is 0.
struct LineScale {
  bool empty = true;
  double minY = 0;
  double maxY = 0;
  double interval = 1;
  // Grid lines from minY upwards, every interval, the top edge (maxY) left out.
  std::vector<double> ticks;
};
LineScale lineScale(std::size_t count, const std::vector<std::vector<double>>& series);

// The largest value, starting from 0 (so negative values never raise the axis).
double topValue(const std::vector<double>& values);

// The short money text of a decimal text ("৳1.2K"), unreadable text counting as 0.
QString compactMoney(const QString& amount, QStringView currencyCode);
// An axis label: the value written without decimals (half away from zero), in short money.
QString axisMoneyLabel(double value, QStringView currencyCode);

// One slice of a donut: a status and its count.
struct DonutSlice {
  QString key;
  std::int64_t count = 0;
  friend bool operator==(const DonutSlice&, const DonutSlice&) = default;
};
// The slices a donut draws: those above 0, largest first, equal counts kept in their order.
std::vector<DonutSlice> donutSlices(std::vector<DonutSlice> counts);
// The span of each slice in degrees (360 in all), in the slices' order.
std::vector<double> donutSpans(const std::vector<DonutSlice>& slices);

// A share bar's fill: value / total within 0..1, 0 when total is not above 0.
double shareFraction(double value, double total);

}  // namespace ivrelt
