#pragma once
// Lines through daily figures, painted by hand: a value axis from lineScale with grid lines and
// left labels (none at the top edge), stepped bottom labels, 2.5-px lines without dots, and a
// tooltip of the hovered day on a dark (light in the dark theme) box.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/ui/charts/chart_geometry.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"

class QPainter;

namespace ivrelt {

struct AppColors;

class LineChart : public Live<QWidget> {
  Q_OBJECT

 public:
  static constexpr int kHeight = 240;
  static constexpr int kLeftBand = 56;
  static constexpr int kBottomBand = 24;

  explicit LineChart(QWidget* parent = nullptr);
  void setData(LineChartData data);
  const LineChartData& data() const { return data_; }
  // True while "No orders in this period" is drawn instead of lines.
  bool showsPlaceholder() const { return scale_.empty; }
  const LineScale& scale() const { return scale_; }
  QRectF plotRect() const;
  // Where point `index` of a value stands at the present size.
  QPointF pointAt(int index, double value) const;
  // The hovered index, as the tooltip shows it; none without a hover.
  std::optional<int> hovered() const { return hovered_; }
  void hoverAt(const QPoint& position);
  // The tooltip's lines: the first begins with the day's label and a line break.
  QStringList tooltipLines(int index) const;

  QSize sizeHint() const override { return {480, kHeight}; }
  QSize minimumSizeHint() const override { return {120, kHeight}; }

 protected:
  void render() override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void paintChart(QPainter& p, const AppColors& colors) const;

  LineChartData data_;
  LineScale scale_;
  std::optional<int> hovered_;
  QPixmap layer_;
  QColor layerInk_;
};

}  // namespace ivrelt
