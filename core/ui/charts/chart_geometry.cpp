/*
 * Works out axis limits, bar sizes, label positions and slice angles as plain functions that keep
 * no state. For a bar chart, topValue feeds valueAxis, whose end goes to barRects as the scale for
 * the heights. A line chart gets its limits and grid from lineScale alone. For a donut,
 * donutSlices comes first and its result goes to donutSpans, so that angles and slices share one
 * order.
 */
#include "core/ui/charts/chart_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/money/money.h"

namespace ivrelt {

ValueAxis valueAxis(double top) {
  ValueAxis axis;
  // Written as a negation so that NaN is turned away too. The axis returned then has an end of 0,
  // which a caller must not divide by.
  if (!(top > 0)) return axis;
  axis.max = top * 1.15;
  // A top of 300 gives an end of 345 and ticks at 0, 100, 200 and 300.
  axis.step = top / 3;
  for (int i = 0; i <= 3; ++i) axis.ticks.push_back(axis.step * i);
  // The last tick is top itself; computed from the step it can land a hair above or below.
  axis.ticks.back() = top;
  return axis;
}

int barWidth(std::size_t points) {
  if (points <= 14) return 18;
  if (points <= 45) return 9;
  return 4;
}

int labelStep(std::size_t points) {
  // Adding 4 before the whole division rounds up: 30 points give a step of 6 and 31 give 7. No
  // points give 0, which the clamp raises to 1.
  const auto step = static_cast<long long>((points + 4) / 5);
  return static_cast<int>(std::clamp<long long>(step, 1, 999));
}

std::vector<int> labelledPositions(std::size_t points) {
  std::vector<int> out;
  const int step = labelStep(points);
  const int n = static_cast<int>(points);
  for (int i = 0; i < n; ++i) {
    // With 31 points the labels fall on 0, 7, 14, 21, 28 and, as the last one, 30.
    if (i % step == 0 || i == n - 1) out.push_back(i);
  }
  return out;
}

LineScale lineScale(std::size_t count, const std::vector<std::vector<double>>& series) {
  LineScale scale;
  double high = 0;
  double low = 0;
  for (const std::vector<double>& values : series) {
    for (double v : values) {
      // A single NaN or infinity would otherwise spoil the scale for all the series.
      if (!std::isfinite(v)) continue;
      high = std::max(high, v);
      low = std::min(low, v);
    }
  }
  if (count == 0 || (high == 0 && low == 0)) return scale;
  scale.empty = false;
  scale.minY = low < 0 ? 1.1 * low : 0;
  scale.maxY = 1.15 * high;
  // Values from -10 to 20 give limits of -11 and 23 and an interval of 10, so the grid lines stand
  // at -11, -1, 9 and 19, not at 0.
  const double interval = (high - low) / 3;
  scale.interval = interval > 0 ? interval : 1;
  // A grid line stands on each multiple of the interval counted from minY; the top edge is bare.
  for (int i = 0; i < 64; ++i) {
    const double y = scale.minY + scale.interval * i;
    // The small tolerance also drops a line that rounding left a hair below the top edge.
    if (y >= scale.maxY - scale.interval * 1e-9) break;
    scale.ticks.push_back(y);
  }
  return scale;
}

int reportBarWidth(std::size_t points) { return points <= 40 ? 14 : 6; }

int reportLabelStep(std::size_t points) {
  const auto step = static_cast<long long>((points + 11) / 12);
  return static_cast<int>(std::clamp<long long>(step, 1, 1024));
}

std::vector<int> reportLabelledPositions(std::size_t points) {
  std::vector<int> out;
  const int step = reportLabelStep(points);
  for (int i = 0; i < static_cast<int>(points); i += step) out.push_back(i);
  return out;
}

std::vector<QRectF> barRects(const QRectF& plot, const std::vector<double>& values, double axisMax, int width) {
  std::vector<QRectF> out;
  if (values.empty() || !(axisMax > 0)) return out;
  const double share = plot.width() / static_cast<double>(values.size());
  // Two pixels of each share are left as a gap: a share of 12 cuts an 18 wide bar to 10. The floor
  // of 1 keeps bars visible in a crowded plot.
  const double bar = std::min<double>(width, std::max(1.0, share - 2));
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Negative values get a rectangle of height 0 instead of being dropped, so positions still
    // match the values.
    const double value = std::clamp(values[i], 0.0, axisMax);
    const double height = plot.height() * value / axisMax;
    const double centre = plot.left() + share * (static_cast<double>(i) + 0.5);
    out.emplace_back(centre - bar / 2, plot.bottom() - height, bar, height);
  }
  return out;
}

double topValue(const std::vector<double>& values) {
  double top = 0;
  for (double v : values) top = std::max(top, v);
  return top;
}

QString compactMoney(const QString& amount, QStringView currencyCode) {
  return formatMoneyCompact(parseMoney(amount), currencyCode);
}

QString axisMoneyLabel(double value, QStringView currencyCode) {
  return formatMoneyCompact(Decimal(static_cast<long long>(std::llround(value))), currencyCode);
}

std::vector<DonutSlice> donutSlices(std::vector<DonutSlice> counts) {
  std::erase_if(counts, [](const DonutSlice& s) { return s.count <= 0; });
  std::stable_sort(counts.begin(), counts.end(),
                   [](const DonutSlice& a, const DonutSlice& b) { return a.count > b.count; });
  return counts;
}

std::vector<double> donutSpans(const std::vector<DonutSlice>& slices) {
  double total = 0;
  for (const auto& s : slices) total += static_cast<double>(s.count);
  std::vector<double> spans;
  // Counts of 3 and 1 give 270 and 90 degrees.
  for (const auto& s : slices) spans.push_back(total > 0 ? 360.0 * static_cast<double>(s.count) / total : 0);
  return spans;
}

double shareFraction(double value, double total) {
  if (!(total > 0)) return 0;
  return std::clamp(value / total, 0.0, 1.0);
}

}  // namespace ivrelt
