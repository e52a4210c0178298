/*
 * Draws daily series as lines and answers a hover with a tooltip. setData derives the value scale
 * and drops the cached layer; paintEvent redraws that layer through paintChart when it is missing
 * or stale, then lays the tooltip over it, so moving the pointer does not repaint the lines.
 * plotRect and pointAt hold the geometry that painting and hit testing share, and hovered_ links
 * hoverAt to the tooltip. An empty scale replaces the chart with a placeholder text and turns
 * hovering off.
 */
#include "core/ui/charts/line_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kLineTopGap = 8;
constexpr int kLineLabelDrop = 4;
constexpr double kLineStroke = 2.5;
constexpr int kLineTipPadding = 8;

QFont lineChartFont(const QFont& base, int pixels) {
  QFont font = base;
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

LineChart::LineChart(QWidget* parent) : Live<QWidget>(parent) {
  setObjectName(QStringLiteral("lineChart"));
  setFixedHeight(kHeight);
  // Without tracking, Qt sends move events only while a button is held, and the tooltip needs
  // plain hovering.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LineChart::setData(LineChartData data) {
  data_ = std::move(data);
  std::vector<std::vector<double>> values;
  values.reserve(data_.series.size());
  for (const LineSeries& s : data_.series) values.push_back(s.values);
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size.
  scale_ = lineScale(static_cast<std::size_t>(std::max(0, data_.count)), values);
  layer_ = QPixmap();
  // A hover on index 6 does not outlive data with 5 points; a hover still in range stays and shows
  // the new figures.
  if (hovered_ && *hovered_ >= data_.count) hovered_.reset();
  update();
}

// A widget of 480 by 240 leaves a plot 416 wide and 208 high from (56, 8), so its bottom is at
// 216; the max keeps a tiny widget from giving negative sizes.
QRectF LineChart::plotRect() const {
  return QRectF(kLeftBand, kLineTopGap, std::max(0, width() - kLeftBand - 8),
                std::max(0, height() - kLineTopGap - kBottomBand));
}

// In a plot from 56 to 472 across and 8 to 216 down, index 1 of 5 points stands at x 56 + 416 / 4
// = 160; on a scale from 0 to 100 the value 25 stands at y 216 - 52 = 164. A lone point goes to
// the middle, and a scale without height puts values on the bottom edge instead of dividing by
// zero.
QPointF LineChart::pointAt(int index, double value) const {
  const QRectF plot = plotRect();
  const double span = scale_.maxY - scale_.minY;
  const double x =
      data_.count <= 1 ? plot.center().x() : plot.left() + plot.width() * index / static_cast<double>(data_.count - 1);
  const double y = span > 0 ? plot.bottom() - plot.height() * (value - scale_.minY) / span : plot.bottom();
  return {x, y};
}

void LineChart::hoverAt(const QPoint& position) {
  std::optional<int> next;
  if (!scale_.empty && data_.count > 0 && plotRect().adjusted(-8, 0, 8, 0).contains(position)) {
    const QRectF plot = plotRect();
    const double share = data_.count <= 1 ? 0 : plot.width() / (data_.count - 1);
    // The nearest point wins: with points 104 apart from x 56, x 220 gives 1.58 and so index 2.
    // The 8 pixels allowed at either side can round to an index outside the data, hence the clamp.
    const int index = share > 0 ? static_cast<int>(std::lround((position.x() - plot.left()) / share)) : 0;
    next = std::clamp(index, 0, data_.count - 1);
  }
  if (next == hovered_) return;
  hovered_ = next;
  update();
}

QStringList LineChart::tooltipLines(int index) const {
  QStringList lines;
  for (const LineSeries& s : data_.series) {
    if (index < 0 || static_cast<std::size_t>(index) >= s.values.size()) continue;
    QString line = data_.yLabel ? data_.yLabel(s.values[static_cast<std::size_t>(index)]) : QString();
    // The day's label goes on the first line that is kept, which need not belong to the first
    // series when that one has no value here.
    if (lines.isEmpty() && data_.xLabel) line = data_.xLabel(index) + QLatin1Char('\n') + line;
    lines.push_back(line);
  }
  return lines;
}

// The placeholder text is looked up when painted: a chart made before it joins a window has no
// language yet.
void LineChart::render() {
  layer_ = QPixmap();
  update();
}

void LineChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layer_ = QPixmap();
}

void LineChart::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position().toPoint()); }

void LineChart::leaveEvent(QEvent*) {
  if (!hovered_) return;
  hovered_.reset();
  update();
}

void LineChart::paintChart(QPainter& p, const AppColors& colors) const {
  p.setRenderHint(QPainter::Antialiasing);
  const QFont small = lineChartFont(font(), 11);
  p.setFont(small);
  const QRectF plot = plotRect();
  const QFontMetrics metrics(small);
  for (double tick : scale_.ticks) {
    const double y = pointAt(0, tick).y();
    p.setPen(QPen(colors.divider, 1));
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    if (!data_.yLabel) continue;
    p.setPen(colors.inkMuted);
    const QRectF box(0, y - metrics.height() / 2.0, kLeftBand - 8, metrics.height());
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, data_.yLabel(tick));
  }
  if (data_.xLabel) {
    p.setPen(colors.inkMuted);
    const double labelTop = plot.bottom() + kLineLabelDrop;
    for (int i : labelledPositions(static_cast<std::size_t>(data_.count))) {
      const QString label = data_.xLabel(i);
      const double w = metrics.horizontalAdvance(label);
      // Labels at the ends are pushed inside the widget: one 40 wide around x 472 in a width of
      // 480 would start at 452 and is moved to 440.
      const double left = std::clamp(pointAt(i, 0).x() - w / 2, 0.0, std::max(0.0, width() - w));
      p.drawText(QRectF(left, labelTop, w + 1, metrics.height()), Qt::AlignCenter, label);
    }
  }
  p.setBrush(Qt::NoBrush);
  for (const LineSeries& s : data_.series) {
    const int n = std::min(data_.count, static_cast<int>(s.values.size()));
    if (n == 0) continue;
    QPolygonF line;
    line.reserve(n);
    for (int i = 0; i < n; ++i) line.push_back(pointAt(i, s.values[static_cast<std::size_t>(i)]));
    // A 2.5-px stroke drawn as three hairlines half a pixel or so apart: the hairline stroker is
    // an order of magnitude faster than a wide pen over a year of points, and looks the same.
    QPen pen(colors.*(s.colour), 1);
    pen.setJoinStyle(Qt::BevelJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // Offsets of -0.75, 0 and 0.75 with 1-px lines cover 2.5 px in total.
    const double half = (kLineStroke - 1) / 2;
    for (const double dy : {-half, 0.0, half}) p.drawPolyline(line.translated(0, dy));
  }
}

void LineChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppColors& colors = themeColorsOrLight();
  if (scale_.empty) {
    p.setFont(lineChartFont(font(), 11));
    p.setPen(colors.inkMuted);
    p.drawText(rect(), Qt::AlignCenter, t(this)("m.noOrdersYet"));
    return;
  }
  // The grid, labels and lines are drawn once for a size and data; a hover only adds its tooltip.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  // The pixel size also catches a move to a screen with another ratio, and the ink colour stands
  // for the theme; new data and render clear the layer themselves.
  if (layer_.isNull() || layer_.size() != pixels || layerInk_ != colors.ink) {
    layer_ = QPixmap(pixels);
    layer_.setDevicePixelRatio(ratio);
    layer_.fill(Qt::transparent);
    QPainter chart(&layer_);
    paintChart(chart, colors);
    layerInk_ = colors.ink;
  }
  p.drawPixmap(0, 0, layer_);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = plotRect();
  if (!hovered_) return;
  const QStringList lines = tooltipLines(*hovered_);
  if (lines.isEmpty()) return;
  const QFont tipFont = lineChartFont(font(), 12);
  const QFontMetrics tip(tipFont);
  int w = 0;
  int h = 0;
  for (const QString& line : lines) {
    for (const QString& part : line.split(QLatin1Char('\n'))) {
      w = std::max(w, tip.horizontalAdvance(part));
      h += tip.height();
    }
  }
  const double x = pointAt(*hovered_, 0).x();
  QRectF box(0, plot.top(), w + 2 * kLineTipPadding, h + 2 * kLineTipPadding);
  box.moveLeft(std::clamp(x - box.width() / 2, 0.0, std::max(0.0, width() - box.width())));
  p.setPen(Qt::NoPen);
  p.setBrush(colors.ink);
  p.drawRoundedRect(box, 6, 6);
  p.setFont(tipFont);
  double top = box.top() + kLineTipPadding;
  // Walks the series in step with the skipping in tooltipLines: if the second of three has no
  // value, the second line takes the third series' colour.
  std::size_t s = 0;
  for (const QString& line : lines) {
    // The line of a series takes its colour; series without a value that day are skipped above.
    while (s < data_.series.size() && static_cast<std::size_t>(*hovered_) >= data_.series[s].values.size()) ++s;
    const QColor ink = s < data_.series.size() ? colors.*(data_.series[s].colour) : colors.surface;
    ++s;
    const QStringList parts = line.split(QLatin1Char('\n'));
    for (int i = 0; i < parts.size(); ++i) {
      p.setPen(ink);
      p.drawText(QRectF(box.left(), top, box.width(), tip.height()), Qt::AlignCenter, parts[i]);
      top += tip.height();
    }
  }
}

}  // namespace ivrelt

#include "moc_line_chart.cpp"
