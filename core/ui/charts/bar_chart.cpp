/*
 * Paints a vertical bar chart from plain figures and builds the revenue chart on top of it. New
 * bars enter through setBars, which stores them, settles the widget's height and may start an
 * animation. Painting and tooltips then work out the layout afresh from the stored bars, the
 * style, the font and the present size, so a resize leaves no stale geometry behind. Heights come
 * from the animated values while the axis comes from the final ones. The revenue chart turns its
 * series into bars and texts on each render and hands them to the chart inside it.
 */
#include "core/ui/charts/bar_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/ui/charts/chart_geometry.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

constexpr int kTopGap = 8;
constexpr int kLabelGap = 6;

// A bar with its top corners rounded and its bottom square, so it stands on the baseline.
QPainterPath barPath(const QRectF& r) {
  QPainterPath path;
  // The radius is capped by half the width and by the full height, so the two curves cannot cross
  // or dip below the baseline: a bar 18 wide and 2 high gets a radius of 2 instead of 4.
  const double radius = std::min({4.0, r.width() / 2, r.height()});
  path.moveTo(r.left(), r.bottom());
  path.lineTo(r.left(), r.top() + radius);
  path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
  path.lineTo(r.right() - radius, r.top());
  path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  return path;
}

// A bar rounded at all four corners.
QPainterPath roundBarPath(const QRectF& r) {
  QPainterPath path;
  // Top and bottom corners share the height here, so the cap is half of it: a bar 14 wide and 4
  // high gets a radius of 2.
  const double radius = std::min({3.0, r.width() / 2, r.height() / 2});
  path.addRoundedRect(r, radius, radius);
  return path;
}

// One switch for every chart in the process. It is read when bars are set, so a change takes
// effect at the next setBars.
bool animationsOn = true;

}  // namespace

void setChartAnimations(bool on) { animationsOn = on; }
bool chartAnimations() { return animationsOn; }

BarChart::BarChart(BarChartStyle style, int height, QWidget* parent)
    : Live<QWidget>(parent), style_(std::move(style)), height_(height) {
  setObjectName(QStringLiteral("barChart"));
  // A new chart has no bars yet and so begins at the placeholder's height if the style gives one.
  setFixedHeight(style_.placeholderHeight > 0 ? style_.placeholderHeight : height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
  setTextStyle(this, &TextTheme::labelSmall);
  render();
}

void BarChart::setBars(std::vector<ChartBar> bars) {
  // The heights on screen must be taken before bars_ is replaced, because shownValues reads bars_,
  // from_ and progress_ together. A change that arrives in mid-animation thus goes on from where
  // the bars stand. After a placeholder there are no old heights, and the bars grow from 0.
  std::vector<double> from = showsPlaceholder() ? std::vector<double>() : shownValues();
  bars_ = std::move(bars);
  // This has to follow the assignment above, as showsPlaceholder looks at the new bars.
  if (style_.placeholderHeight > 0) setFixedHeight(showsPlaceholder() ? style_.placeholderHeight : height_);
  if (style_.animationMs > 0 && animationsOn && !showsPlaceholder()) {
    from_ = std::move(from);
    // The animation is made on first need, owned by the chart and reused. It only moves progress_
    // from 0 to 1; shownValues turns that into heights.
    if (animation_ == nullptr) {
      animation_ = new QVariantAnimation(this);
      animation_->setStartValue(0.0);
      animation_->setEndValue(1.0);
      animation_->setEasingCurve(QEasingCurve::Linear);
      connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
      });
    }
    // Calling start on a running animation does nothing, so it is stopped first to begin again
    // from 0.
    animation_->stop();
    animation_->setDuration(style_.animationMs);
    progress_ = 0;
    animation_->start();
  } else {
    progress_ = 1;
  }
  update();
}

std::vector<double> BarChart::shownValues() const {
  std::vector<double> values;
  values.reserve(bars_.size());
  for (std::size_t i = 0; i < bars_.size(); ++i) {
    const double to = bars_[i].value;
    // Bars are matched to their old heights by position, and those beyond the old count start at
    // 0. With old heights {10} and new values {20, 8}, the heights at progress 0.5 are 15 and 4.
    const double from = i < from_.size() ? from_[i] : 0.0;
    values.push_back(progress_ >= 1 ? to : from + (to - from) * progress_);
  }
  return values;
}

// Uses the final values, not the animated ones, so the axis and its labels stand still while the
// bars move.
double BarChart::top() const {
  std::vector<double> values;
  for (const auto& b : bars_) values.push_back(b.value);
  return topValue(values);
}

// The top starts from 0, so a series of only zeros and negative values also counts as having
// nothing to show.
bool BarChart::showsPlaceholder() const { return bars_.empty() || !(top() > 0); }

// The margin fits the widest tick label in the current font, plus 8 pixels between the text and
// the grid.
int BarChart::leftMargin() const {
  if (!style_.axis || showsPlaceholder()) return 0;
  int widest = 0;
  for (double tick : valueAxis(top()).ticks)
    widest = std::max(widest, fontMetrics().horizontalAdvance(axisMoneyLabel(tick, style_.currency)));
  return widest + 8;
}

QRectF BarChart::plotRect() const {
  // One labelled bar is enough to reserve the line of text below the whole plot.
  const bool labels = std::any_of(bars_.begin(), bars_.end(), [](const ChartBar& b) { return !b.label.isEmpty(); });
  const int bottom = labels ? fontMetrics().height() + kLabelGap : 0;
  const int topGap = style_.axis ? kTopGap : 2;
  return QRectF(leftMargin(), topGap, std::max(0, width() - leftMargin()), std::max(0, height() - topGap - bottom));
}

// Gives one rectangle per bar in the order of bars_, which the label and tooltip code index by.
// With an axis, a top of 100 puts the axis end at 115, so the tallest bar fills about 87% of the
// plot. A bar shrinking from 200 to 100 is cut off at 115 until its animated height falls below
// that.
std::vector<QRectF> BarChart::barGeometry() const {
  if (showsPlaceholder()) return {};
  const double axisMax = style_.axis ? valueAxis(top()).max : top();
  const int thickness = style_.report ? reportBarWidth(bars_.size()) : barWidth(bars_.size());
  return barRects(plotRect(), shownValues(), axisMax, thickness);
}

QSize BarChart::sizeHint() const { return {480, height()}; }
QSize BarChart::minimumSizeHint() const { return {120, height()}; }

// The text is looked up when painted: a chart made before it joins a window has no language yet.
void BarChart::render() { update(); }

void BarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(font());
  const AppColors& colors = themeColorsOrLight();
  // Leaving here guarantees the code below at least one bar and a top above 0, so the division by
  // the axis end is sound.
  if (showsPlaceholder()) {
    p.setPen(colors.inkMuted);
    p.drawText(rect(), Qt::AlignCenter, style_.emptyKey.isEmpty() ? QString() : t(this)(style_.emptyKey));
    return;
  }
  const QRectF plot = plotRect();
  const QFontMetrics metrics = fontMetrics();
  if (style_.axis) {
    const ValueAxis axis = valueAxis(top());
    for (double tick : axis.ticks) {
      // Ticks are measured up from the bottom edge: with a top of 300 the axis ends at 345, and
      // the tick for 100 stands 100/345 of the plot's height above the baseline.
      const double y = plot.bottom() - plot.height() * tick / axis.max;
      p.setPen(QPen(colors.divider, 1));
      p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
      p.setPen(colors.inkMuted);
      const QRectF box(0, y - metrics.height() / 2.0, plot.left() - 8, metrics.height());
      p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, axisMoneyLabel(tick, style_.currency));
    }
  }
  const std::vector<QRectF> rects = barGeometry();
  p.setPen(Qt::NoPen);
  p.setBrush(colors.brand);
  // Corners rounded by less than a pixel do not show: such report bars (a year of days) are filled
  // as plain rectangles in one call, several times cheaper than a path each.
  QList<QRectF> plain;
  for (const QRectF& r : rects) {
    if (r.height() <= 0) continue;
    if (!style_.report) {
      p.drawPath(barPath(r));
    } else if (std::min(r.width(), r.height()) < 2) {
      plain.push_back(r);
    } else {
      p.drawPath(roundBarPath(r));
    }
  }
  if (!plain.isEmpty()) p.drawRects(plain.constData(), static_cast<int>(plain.size()));
  // Bottom labels: stepped ones as the chart's rule says; otherwise each that does not run into
  // the one before, so a narrow chart thins its labels instead of overprinting them.
  p.setPen(colors.inkMuted);
  std::vector<int> positions;
  // The report rule wins when both label styles are set.
  if (style_.report) {
    positions = reportLabelledPositions(bars_.size());
  } else if (style_.steppedLabels) {
    positions = labelledPositions(bars_.size());
  } else {
    for (int i = 0; i < static_cast<int>(bars_.size()); ++i) positions.push_back(i);
  }
  // Far enough left that the first label passes the overlap test.
  double lastRight = -1e9;
  const double labelTop = plot.bottom() + kLabelGap / 2.0;
  for (int i : positions) {
    const QString& label = bars_[static_cast<std::size_t>(i)].label;
    if (label.isEmpty()) continue;
    const double w = metrics.horizontalAdvance(label);
    const double centre = rects[static_cast<std::size_t>(i)].center().x();
    // Labels of the outer bars are pushed inwards to stay within the widget. The inner max keeps
    // the upper limit from dropping below the lower one, which std::clamp requires; a label wider
    // than the widget starts at 0.
    const double left = std::clamp(centre - w / 2, 0.0, std::max(0.0, width() - w));
    // Labels need 4 free pixels between them: after one ending at 100, a label starting at 103 is
    // skipped and one at 104 is drawn. A skipped label leaves lastRight as it was.
    if (!style_.steppedLabels && !style_.report && left < lastRight + 4) continue;
    p.drawText(QRectF(left, labelTop, w + 1, metrics.height()), Qt::AlignCenter, label);
    lastRight = left + w;
  }
}

bool BarChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const std::vector<QRectF> rects = barGeometry();
    const QRectF plot = plotRect();
    if (!rects.empty() && plot.width() > 0) {
      // The hit test goes by each bar's equal share of the width, so the gaps and the space above
      // a short bar answer too. With the plot starting at 40, 300 wide and holding 10 bars, x =
      // 115 gives 75 / 30 = 2.5, which is bar 2.
      const double share = plot.width() / static_cast<double>(rects.size());
      // Rounding down rather than towards 0 makes a point just left of the plot -1, not bar 0.
      const auto index = static_cast<long long>(std::floor((help->pos().x() - plot.left()) / share));
      if (index >= 0 && index < static_cast<long long>(bars_.size()) &&
          !bars_[static_cast<std::size_t>(index)].tooltip.isEmpty()) {
        QToolTip::showText(help->globalPos(), plainTip(bars_[static_cast<std::size_t>(index)].tooltip), this);
        return true;
      }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return Live<QWidget>::event(event);
}

RevenueChart::RevenueChart(std::vector<RevenuePoint> series, QString currency, int height, QWidget* parent)
    : Live<QWidget>(parent), series_(std::move(series)), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("revenueChart"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The currency parameter has been moved from by now, so the style copies the member.
  chart_ = new BarChart(
      {.axis = true, .currency = currency_, .steppedLabels = true, .emptyKey = QStringLiteral("m.noOrdersYet")}, height,
      this);
  column->addWidget(chart_);
  setFixedHeight(height);
  render();
}

void RevenueChart::setSeries(std::vector<RevenuePoint> series, QString currency) {
  series_ = std::move(series);
  currency_ = std::move(currency);
  render();
}

void RevenueChart::render() {
  const MobileStrings strings = l10n(this);
  std::vector<ChartBar> bars;
  for (const RevenuePoint& point : series_) {
    const QString date = shortDate(point.date);
    // The conversion to double serves the bar's height alone; the tooltip formats the original
    // decimal text, so its amount does not pass through floating point.
    bars.push_back({parseMoney(point.revenue).toString().toDouble(), date,
                    date + QLatin1Char('\n') + money(point.revenue, currency_) + QStringLiteral(" · ") +
                        strings.items(point.count)});
  }
  chart_->setBars(std::move(bars));
}

}  // namespace ivrelt

#include "moc_bar_chart.cpp"
