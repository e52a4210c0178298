/*
 * Draws the shared till widgets by building their style sheet afresh from their state and the
 * theme's present colours. The setters of ToneBox and ChoiceTile store a value and call render()
 * only when it changed, and ChoiceTile also renders when it is enabled or disabled. The icon
 * functions paint a path string into a pixmap in the given colour. A refused bill change becomes
 * an error sound and a toast, worded from the key that billRefusal() returns.
 */
#include "features/till/ui/till_widgets.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"

#include "core/ui/own_style_sheet.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/printing/public/sounds.h"
#include "features/till/model/bill_panel_model.h"
#include "l10n/strings.h"

namespace ivrelt {

ToneBox::ToneBox(Tone tone, QWidget* parent) : Live<QLabel>(parent), tone_(tone) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setObjectName(QStringLiteral("toneBox"));
  render();
}

void ToneBox::setTone(Tone tone) {
  if (tone_ == tone) return;
  tone_ = tone;
  render();
}

void ToneBox::render() {
  const ToneColors c = toneColors(tone_, themeColorsOrLight());
  setOwnStyleSheet(
      this, QStringLiteral("QLabel#toneBox { color: %1; background: %2; border-radius: 8px; padding: 8px 12px; }")
                .arg(c.foreground.name(), c.background.name()));
}

ChoiceTile::ChoiceTile(QWidget* parent) : Live<QPushButton>(parent) {
  setObjectName(QStringLiteral("choiceTile"));
  setMinimumHeight(44);
  setMaximumHeight(44);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // render() casts graphicsEffect() without a null check, so the effect must be set before the
  // first render() and stay set. The tile owns it.
  setGraphicsEffect(new QGraphicsOpacityEffect(this));
  render();
}

void ChoiceTile::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  render();
}

void ChoiceTile::setAccent(bool accent) {
  if (accent_ == accent) return;
  accent_ = accent;
  render();
}

void ChoiceTile::changeEvent(QEvent* event) {
  Live<QPushButton>::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) render();
}

void ChoiceTile::render() {
  const AppColors& c = themeColorsOrLight();
  // Accent alone gives the brand border and ink on the plain surface with a 1 px border; selection
  // adds the tint and a 2 px border.
  const bool lit = selected_ || accent_;
  const QColor border = lit ? c.brand : c.border;
  const QColor fill = selected_ ? c.brandTint : c.surface;
  const QColor ink = lit ? c.brandInk : c.ink;
  // Each arg() fills the lowest markers left, so the calls must follow the order %1 to %4.
  setOwnStyleSheet(this, QStringLiteral("QPushButton#choiceTile { background: %1; color: %2; border: %3px solid %4; "
                                        "border-radius: 10px; padding: 0 10px; min-height: 40px; max-height: 40px; }")
                             .arg(fill.name(), ink.name())
                             .arg(selected_ ? 2 : 1)
                             .arg(border.name()));
  static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(isEnabled() ? 1.0 : 0.4);
}

namespace {

QIcon pathIcon(const char* ops, const QColor& color) {
  return QIcon(
      paintedPixmap(24, 2.0, [&](QPainter& painter, const QRectF& box) { paintGlyphPath(painter, ops, box, color); }));
}

}  // namespace

QIcon personIcon(const QColor& color) {
  return pathIcon("O 12 8 4 M 4 21 C 4 16 8 14 12 14 C 16 14 20 16 20 21", color);
}

QIcon calendarIcon(const QColor& color) {
  return pathIcon("R 3 5 18 16 2 M 3 10 L 21 10 M 8 3 L 8 7 M 16 3 L 16 7", color);
}

QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Hands over which member of AppColors to use, not its present value.
void setToneInk(QLabel* label, std::optional<Tone> tone) {
  // The theme's sheet colours the token: no sheet of the label's own, which would make it a style
  // of its own to build at its first show, and the theme's next colours reach it unasked.
  setInk(label, tone ? toneTokens(*tone).foreground : &AppColors::ink);
}

void sayBillRefused(QWidget* where, const TillState& till) {
  // Sound and toast go together: without a widget there is neither, as the wording comes from
  // t(where).
  const std::optional<QString> key = billRefusal(till);
  if (!key || where == nullptr) return;
  Sounds::instance().scanBad();
  showToast(where, t(where)(*key), ToastTone::bad);
}

}  // namespace ivrelt

#include "moc_till_widgets.cpp"
