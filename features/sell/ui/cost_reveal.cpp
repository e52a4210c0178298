/*
 * Shows a buy price or a mask in its place, in two forms: a painter function for use inside other
 * painted items, and a toggle button. costRevealText decides the wording, which the button uses
 * directly and the painter function expects as its input. The button keeps its values and its
 * revealed flag, and redraws itself after a toggle, new values or a render call.
 */
#include "features/sell/ui/cost_reveal.h"

#include <QPainter>
#include <QRect>

#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "features/sell/model/offline_search.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// An open eye on the glyphs' 24-unit grid.
constexpr char kCostEyeOpen[] = "M2 12 Q12 3 22 12 Q12 21 2 12 Z O 12 12 3";

}  // namespace

// The mask is a fixed text that does not depend on the variants, so it gives away neither the
// price nor its length. The tooltip names what the next tap will do, not the present state.
CostRevealText costRevealText(const QList<api::CounterItemDto>& variants, QStringView currency, bool revealed,
                              const PosStrings& strings) {
  return CostRevealText{
      .text = revealed ? costText(variants, currency) : QStringLiteral("••••"),
      .tooltip = strings(revealed ? "products.hideCost" : "products.showCost"),
  };
}

void paintCostReveal(QPainter& painter, const QRect& rect, const CostRevealText& text, bool revealed) {
  const AppColors& colors = themeColorsOrLight();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colors.border, 1));
  painter.setBrush(revealed ? colors.surfaceAlt : colors.surface);
  // Half a pixel of inset puts the one pixel border on whole pixels, so it stays sharp with
  // antialiasing on.
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  const int icon = 14;
  const QRectF iconBox(rect.left() + 6, rect.center().y() - icon / 2.0 + 0.5, icon, icon);
  if (revealed) {
    paintGlyphPath(painter, kCostEyeOpen, iconBox, colors.inkSoft);
  } else {
    paintGlyph(painter, Glyph::eyeOff, iconBox, colors.inkMuted);
  }
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setWeight(revealed ? QFont::DemiBold : QFont::Normal);
  painter.setFont(font);
  painter.setPen(revealed ? colors.ink : colors.inkMuted);
  // The text starts 6 + 14 + 6 = 26 pixels from the left: margin, icon, gap. Longer prices are cut
  // with an ellipsis at the right margin.
  const QRect textRect = rect.adjusted(6 + icon + 6, 0, -6, 0);
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(text.text, Qt::ElideRight, textRect.width()));
  painter.restore();
}

CostReveal::CostReveal(QWidget* parent) : Live<QToolButton>(parent) {
  setObjectName(QStringLiteral("costReveal"));
  setCheckable(true);
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Runs for any change of the checked state with signals on, whether by mouse, keyboard or code,
  // which keeps revealed_ and the check mark in step.
  connect(this, &QToolButton::toggled, this, [this](bool on) {
    revealed_ = on;
    render();
  });
  render();
}

void CostReveal::setValues(QList<api::CounterItemDto> variants, QString currency, bool revealed) {
  variants_ = std::move(variants);
  currency_ = std::move(currency);
  revealed_ = revealed;
  {
    // Signals are blocked so that setting the state from code does not reach listeners as a user's
    // toggle or render twice. The block ends with the braces, before the single render below.
    const QSignalBlocker block(this);
    setChecked(revealed);
  }
  render();
}

void CostReveal::render() {
  const CostRevealText t = costRevealText(variants_, currency_, revealed_, PosStringsScope::of(this));
  const AppColors& colors = themeColorsOrLight();
  setText(t.text);
  setPlainTip(this, t.tooltip);
  // The tooltip's text is also the accessible name, since the mask itself says nothing useful when
  // read aloud.
  setAccessibleName(t.tooltip);
  if (revealed_) {
    setIcon(QIcon(paintedPixmap(16, devicePixelRatioF(), [&colors](QPainter& p, const QRectF& box) {
      paintGlyphPath(p, kCostEyeOpen, box, colors.inkSoft);
    })));
  } else {
    setIcon(glyphIcon(Glyph::eyeOff, colors.inkMuted, 16));
  }
}

}  // namespace ivrelt

#include "moc_cost_reveal.cpp"
