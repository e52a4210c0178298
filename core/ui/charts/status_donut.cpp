/*
 * Shows order counts per status as a ring beside a legend, or a placeholder when there are none.
 * New counts and a later refresh both end in render, which hands slices_ to the ring and syncs the
 * legend, so the two parts read the same list in the same order. sliceColor gives the arc and the
 * legend dot of a status the same colour.
 */
#include "core/ui/charts/status_donut.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/orders/order_labels.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

// Neutral slices are drawn in the muted ink; the others in their tone's strong colour.
QColor sliceColor(const QString& status, const AppColors& colors) {
  switch (orderStatusTone(status)) {
    case Tone::good:
      return colors.good;
    case Tone::warn:
      return colors.warn;
    case Tone::bad:
      return colors.bad;
    case Tone::info:
      return colors.info;
    case Tone::brand:
      return colors.brand;
    case Tone::neutral:
      break;
  }
  return colors.inkMuted;
}

// One legend line. Its widgets are public because render fills them in; the stretch on the label
// takes the spare width and so keeps the count at the right edge.
class LegendRow : public TapRow {
 public:
  explicit LegendRow(QWidget* parent) : TapRow(parent) {
    setObjectName(QStringLiteral("donutLegendRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    dot = new QLabel(this);
    dot->setFixedSize(10, 10);
    row->addWidget(dot);
    label = new ElidedLabel({}, this);
    label->setObjectName(QStringLiteral("donutLegendLabel"));
    setTextStyle(label, &TextTheme::bodyMedium);
    row->addWidget(label, 1);
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("donutLegendCount"));
    count->setTextFormat(Qt::PlainText);
    setTextStyle(count, &TextTheme::labelLarge);
    row->addWidget(count);
  }
  QLabel* dot;
  ElidedLabel* label;
  QLabel* count;
};

}  // namespace

class StatusDonut::Ring : public QWidget {
 public:
  explicit Ring(QWidget* parent) : QWidget(parent) { setFixedSize(148, 148); }
  void setSlices(const std::vector<DonutSlice>& slices) {
    slices_ = slices;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& colors = themeColorsOrLight();
    // An arc's pen is centred on its box: 22 px on a 124-px box covers 102 to 146 across, which
    // stays inside the 148-px widget.
    const QRectF box = QRectF(rect()).adjusted(12, 12, -12, -12);
    const std::vector<double> spans = donutSpans(slices_);
    // Thin gaps between sections, none when a single status fills the ring.
    const double gap = slices_.size() > 1 ? 2.0 : 0.0;
    // QPainter counts angles anticlockwise from three o'clock in sixteenths of a degree, so 90 is
    // the top and a negative span runs clockwise.
    double start = 90;
    QPen pen;
    pen.setWidthF(22);
    pen.setCapStyle(Qt::FlatCap);
    for (std::size_t i = 0; i < slices_.size(); ++i) {
      // A slice of 180 degrees is drawn as 178, from 89 down to -89, leaving one degree free at
      // either end; one narrower than the gap shrinks to nothing rather than turning backwards.
      const double span = std::max(0.0, spans[i] - gap);
      pen.setColor(sliceColor(slices_[i].key, colors));
      p.setPen(pen);
      p.drawArc(box, static_cast<int>((start - gap / 2) * 16), static_cast<int>(-span * 16));
      // Moves on by the full span, not the drawn one, or the gaps would add up and the ring would
      // not close.
      start -= spans[i];
    }
  }

 private:
  std::vector<DonutSlice> slices_;
};

StatusDonut::StatusDonut(std::vector<DonutSlice> counts, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), open_(std::move(open)) {
  setObjectName(QStringLiteral("statusDonut"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  placeholder_ = new QLabel(this);
  placeholder_->setObjectName(QStringLiteral("donutPlaceholder"));
  placeholder_->setTextFormat(Qt::PlainText);
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setMinimumHeight(72);
  setTextStyle(placeholder_, &TextTheme::bodyMedium);
  setInk(placeholder_, &AppColors::inkMuted);
  column->addWidget(placeholder_);
  body_ = new QWidget(this);
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  ring_ = new Ring(body_);
  row->addWidget(ring_, 0, Qt::AlignVCenter);
  legend_ = new RowList(body_);
  legend_->setSpacing(0);
  row->addWidget(legend_, 1, Qt::AlignVCenter);
  column->addWidget(body_);
  // Comes last, since it calls render, which uses the placeholder, body, ring and legend made
  // above.
  setCounts(std::move(counts));
}

void StatusDonut::setCounts(std::vector<DonutSlice> counts) {
  slices_ = donutSlices(std::move(counts));
  render();
}

void StatusDonut::render() {
  const MobileStrings strings = l10n(this);
  const AppColors& colors = themeColorsOrLight();
  placeholder_->setText(strings.strings()("m.noOrdersYet"));
  placeholder_->setVisible(slices_.empty());
  body_->setVisible(!slices_.empty());
  ring_->setSlices(slices_);
  QStringList keys;
  for (const DonutSlice& s : slices_) keys << s.key;
  // The keys are in the order of slices_, which is what lets the second callback use the row's
  // position as the index of its slice.
  legend_->sync<LegendRow>(
      keys, [this](const QString&) { return new LegendRow(legend_); },
      [&](LegendRow* row, qsizetype i) {
        const DonutSlice& slice = slices_[static_cast<std::size_t>(i)];
        QPixmap dot(20, 20);
        dot.setDevicePixelRatio(2.0);
        dot.fill(Qt::transparent);
        {
          // This painter must end before the pixmap is handed on, hence the inner block.
          QPainter p(&dot);
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(Qt::NoPen);
          p.setBrush(sliceColor(slice.key, colors));
          p.drawEllipse(QRectF(0, 0, 10, 10));
        }
        row->dot->setPixmap(dot);
        row->label->setFullText(orderStatusLabel(strings, slice.key));
        row->count->setText(QString::number(slice.count));
        if (open_) {
          // The route callback and status are copied into the action because slices_ is replaced
          // by the next setCounts; for PENDING it opens "/orders?status=PENDING".
          row->setOnTap([open = open_, status = slice.key] { open(QStringLiteral("/orders?status=") + status); });
        } else {
          row->setOnTap({});
        }
      });
}

}  // namespace ivrelt

#include "moc_status_donut.cpp"
