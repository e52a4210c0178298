/*
 * Draws one navigation entry as a checkable button whose checked state is set from outside, so a
 * click reports itself without changing the selection. The constructor fixes the mode, and with it
 * whether a label and row layout exist. A selection change sets the checked state first, then runs
 * an animation whose ticks store a value from 0 to 1 and repaint. Painting derives the fill's
 * opacity from that value and takes colours from the theme each time, so none are cached here.
 */
#include "app/shell/rail_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

#include "app/nav/nav_icons.h"
#include "app/shell/shell_model.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

constexpr int kHeight = 40;
constexpr int kIconLeft = 12;
constexpr int kRadius = 10;
constexpr int kDot = 8;

}  // namespace

RailItem::RailItem(const NavItem& item, const QString& label, bool compact, QWidget* parent)
    : QAbstractButton(parent),
      path_(item.path),
      icon_(item.icon),
      compact_(compact),
      fade_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("rail:") + item.path);
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches it; a click does not leave a focus ring behind.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setProperty("count", 0);
  fade_->setDuration(kFadeMs);
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  // Each tick stores its value in selection_, so a fade stopped halfway leaves there exactly what
  // was last requested for painting.
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setSelection(v.toReal()); });

  if (compact_) {
    setPlainTip(this, label);
  } else {
    auto* row = new QHBoxLayout(this);
    // The icon is painted by paintEvent and unknown to the layout, so the left margin reserves its
    // place: 12 + 20 + 12 = 44 pixels before the label.
    row->setContentsMargins(kIconLeft + kIconSize + 12, 0, 10, 0);
    row->setSpacing(8);
    label_ = new ElidedLabel(label, this);
    label_->setObjectName(QStringLiteral("railLabel"));
    // Lets clicks and hover over the text reach the button itself.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextStyle(label_, &TextTheme::labelLarge);
    setInk(label_, &AppColors::ink);
    row->addWidget(label_, 1);
  }
}

void RailItem::setLabel(const QString& label) {
  setText(label);
  if (compact_) {
    setPlainTip(this, label);
  } else {
    label_->setFullText(label);
  }
}

void RailItem::setSelected(bool selected) {
  const bool first = !placed_;
  placed_ = true;
  // The first call must get past this check: a new item is unchecked, so setSelected(false) would
  // otherwise look like no change.
  if (!first && selected == isChecked()) return;
  setChecked(selected);
  if (label_) setInk(label_, selected ? &AppColors::brandInk : &AppColors::ink);
  fade_->stop();
  const qreal target = selected ? 1 : 0;
  if (first) {
    setSelection(target);
    return;
  }
  // Starts from the value now shown, not from 0 or 1: a fade reversed at 0.4 runs from 0.4 back to
  // 0 without a jump.
  fade_->setStartValue(selection_);
  fade_->setEndValue(target);
  fade_->start();
}

void RailItem::setCount(int count) {
  count_ = count;
  setProperty("count", count);
  if (!compact_) {
    const QString text = countBadgeText(count);
    // The badge is replaced only when its text differs. Going from 120 to 150 keeps "99+", while a
    // count of 0 gives empty text, so the old badge goes and none follows.
    if (badge_ && badge_->label() != text) {
      delete badge_;
      badge_ = nullptr;
    }
    if (!text.isEmpty() && !badge_) {
      badge_ = new StatusBadge(text, Tone::brand, this);
      badge_->setObjectName(QStringLiteral("railCount"));
      badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
      layout()->addWidget(badge_);
    }
  }
  update();
}

void RailItem::setSelection(qreal selection) {
  selection_ = selection;
  update();
}

QColor RailItem::fill() const {
  QColor color = themeColorsOrLight().brandSoft;
  // Scales the theme colour's own alpha, so a translucent brandSoft never gets more opaque than
  // the theme has it. The clamp is needed because the selection property accepts any number.
  color.setAlphaF(color.alphaF() * std::clamp(selection_, 0.0, 1.0));
  return color;
}

QColor RailItem::iconColor() const {
  const AppColors& colors = themeColorsOrLight();
  // Follows the checked state, so the icon changes colour at once while the fill is still fading.
  return isChecked() ? colors.brandInk : colors.inkSoft;
}

QSize RailItem::sizeHint() const { return {compact_ ? 48 : 200, kHeight}; }

// Asks for no more than the icon's width, so the label does not stop the rail from narrowing.
QSize RailItem::minimumSizeHint() const { return {kIconSize, kHeight}; }

void RailItem::paintEvent(QPaintEvent*) {
  const AppColors& colors = themeColorsOrLight();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(hasFocus() ? QPen(colors.brand, 1.5) : QPen(Qt::NoPen));
  p.setBrush(fill());
  p.drawRoundedRect(area, kRadius, kRadius);

  const double top = (height() - kIconSize) / 2.0;
  const double left = compact_ ? (width() - kIconSize) / 2.0 : kIconLeft;
  const QRectF icon(left, top, kIconSize, kIconSize);
  paintNavIcon(p, icon_, icon, iconColor());
  if (compact_ && count_ > 0) {
    // The dot's outline takes the colour behind it, which sets it apart from the icon it overlaps.
    p.setPen(QPen(fill().alpha() > 0 ? colors.brandSoft : colors.surface, 1.5));
    p.setBrush(colors.brand);
    p.drawEllipse(QPointF(icon.right() - 1, icon.top() + 2), kDot / 2.0, kDot / 2.0);
  }
}

void RailItem::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // A held key clicks once; its repeats are still accepted below, so they do not travel on to
    // the parent widget.
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void RailItem::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
}

}  // namespace ivrelt

#include "moc_rail_item.cpp"
