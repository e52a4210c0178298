/*
 * Widens a push button by the room a count needs and paints the count right after the label.
 * countWidth ties this together: both size hints add it, and paintEvent takes it off the label's
 * area, so layout and painting agree. Without a count it is 0 and the button is painted as an
 * ordinary one.
 */
#include "core/ui/count_chip.h"

#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "core/ui/app_colors.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"

namespace ivrelt {

namespace {
constexpr int kCountGap = 6;
}  // namespace

CountChip::CountChip(QWidget* parent) : QPushButton(parent) {}

void CountChip::setCount(std::optional<qint64> count) {
  // Zero and negative counts become none before the comparison, so going from none to 0 causes no
  // new layout.
  if (count && *count <= 0) count.reset();
  if (count == count_) return;
  count_ = count;
  updateGeometry();
  update();
}

QString CountChip::countText() const { return count_ ? QString::number(*count_) : QString(); }

int CountChip::countWidth() const {
  if (!count_) return 0;
  return QFontMetrics(figureFont(true)).horizontalAdvance(countText()) + kCountGap;
}

QSize CountChip::sizeHint() const { return QPushButton::sizeHint() + QSize(countWidth(), 0); }

QSize CountChip::minimumSizeHint() const { return QPushButton::minimumSizeHint() + QSize(countWidth(), 0); }

void CountChip::changeEvent(QEvent* event) {
  // Another theme's fonts: the figure's room changes with them.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
  QPushButton::changeEvent(event);
}

void CountChip::paintEvent(QPaintEvent* event) {
  const int extra = countWidth();
  if (extra == 0) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  painter.drawControl(QStyle::CE_PushButtonBevel, option);
  // The label in the button less the figure's room, then the figure in that room.
  const QRect whole = option.rect;
  option.rect = whole.adjusted(0, 0, -extra, 0);
  painter.drawControl(QStyle::CE_PushButtonLabel, option);
  const AppColors& colors = themeColorsOrLight();
  const QRect labelBox = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  // The style centres the label in the reduced box, so its end is the centre plus half its width:
  // centre 40 and text 50 wide give 65, and the figure starts at 71.
  const int textRight = labelBox.center().x() + option.fontMetrics.horizontalAdvance(text()) / 2;
  painter.setFont(figureFont(true));
  painter.setPen(isChecked() ? colors.onBrand : colors.brand);
  painter.drawText(QRect(textRight + kCountGap, whole.top(), extra, whole.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   countText());
}

}  // namespace ivrelt

#include "moc_count_chip.cpp"
