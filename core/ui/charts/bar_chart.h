#pragma once
// Vertical bar charts painted by hand: a bare one (the counter's busiest hours) and the revenue
// chart with its value axis, grid, date labels and tooltips. Each takes plain figures, so any
// screen with a series can show one.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"

class QVariantAnimation;

namespace ivrelt {

struct BarChartStyle {
  // A value axis: grid lines and left labels every top / 3, in short money of `currency`.
  bool axis = false;
  QString currency;
  // Only every labelStep-th bottom label and the last; else every label that has room.
  bool steppedLabels = false;
  // Shown instead of the bars when there are none or none is above 0 (a text key).
  QString emptyKey;
  // The shop reports' bars: 14 or 6 wide (reportBarWidth), rounded at all four corners, labelled
  // at reportLabelledPositions only.
  bool report = false;
  // The height of the chart while it shows the placeholder; 0 keeps its own.
  int placeholderHeight = 0;
  // A change of the bars grows them from their old heights to the new ones over this long, on a
  // linear curve; 0 (or animations switched off) shows the new heights at once.
  int animationMs = 0;
};

// Chart animations on (the default) or off: tests switch them off so what is drawn is the data.
void setChartAnimations(bool on);
bool chartAnimations();

class BarChart : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit BarChart(BarChartStyle style, int height, QWidget* parent = nullptr);

  void setBars(std::vector<ChartBar> bars);
  const std::vector<ChartBar>& bars() const { return bars_; }
  // True while the placeholder text is drawn instead of bars.
  bool showsPlaceholder() const;
  // The bars as painted at the present size (for hit tests and tests).
  std::vector<QRectF> barGeometry() const;
  QRectF plotRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void render() override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  double top() const;
  int leftMargin() const;
  // The heights drawn: the bars' values, or on their way to them while a change animates.
  std::vector<double> shownValues() const;

  BarChartStyle style_;
  int height_;
  std::vector<ChartBar> bars_;
  std::vector<double> from_;
  double progress_ = 1;
  QVariantAnimation* animation_ = nullptr;
};

// Daily revenue bars of exactly `height` pixels, or "No orders in this period" when nothing sold.
class RevenueChart : public Live<QWidget> {
  Q_OBJECT

 public:
  RevenueChart(std::vector<RevenuePoint> series, QString currency, int height, QWidget* parent = nullptr);
  void setSeries(std::vector<RevenuePoint> series, QString currency);
  BarChart* chart() const { return chart_; }

 protected:
  void render() override;

 private:
  std::vector<RevenuePoint> series_;
  QString currency_;
  BarChart* chart_;
};

}  // namespace ivrelt
