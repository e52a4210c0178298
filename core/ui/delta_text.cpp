/*
 * Turns a relative change into a signed percentage with a matching icon. deltaContent() does the
 * arithmetic and wording, and DeltaText keeps the raw change so that render() can rebuild the
 * text, ink and icon from it; setChange() just replaces that value and renders again.
 */
#include "core/ui/delta_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

std::optional<DeltaContent> deltaContent(const PosStrings& strings, std::optional<double> change) {
  // A ratio over a vanishing previous figure can come out infinite; it has no percentage to show.
  if (!change || !std::isfinite(*change)) return std::nullopt;
  const bool rising = *change >= 0;
  // The sign is written separately, so the magnitude is rounded alone: 0.256 gives 26, and -0.125
  // gives 13, as llround takes halves away from zero.
  const auto percent = static_cast<long long>(std::llround(std::abs(*change) * 100));
  QString text = rising ? QStringLiteral("+") : QString(QChar(0x2212));
  text += QString::number(percent) + QStringLiteral("% ") + strings("m.vsPrevious");
  return DeltaContent{rising, text};
}

DeltaText::DeltaText(std::optional<double> change, QWidget* parent) : Live<QWidget>(parent), change_(change) {
  setObjectName(QStringLiteral("deltaText"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 0);
  row->setSpacing(4);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("deltaIcon"));
  icon_->setFixedSize(16, 16);
  row->addWidget(icon_);
  text_ = new ElidedLabel({}, this);
  text_->setObjectName(QStringLiteral("deltaLabel"));
  setTextStyle(text_, &TextTheme::labelSmall);
  row->addWidget(text_, 1);
  render();
}

void DeltaText::setChange(std::optional<double> change) {
  change_ = change;
  render();
}

void DeltaText::render() {
  content_ = deltaContent(t(this), change_);
  // Without a change it takes no space.
  setVisible(content_.has_value());
  // Lifting the cap matters as much as setting it: a change that arrives later would otherwise
  // stay squeezed to zero height.
  setMaximumHeight(content_ ? QWIDGETSIZE_MAX : 0);
  if (!content_) return;
  text_->setFullText(content_->text);
  setInk(text_, content_->rising ? &AppColors::goodInk : &AppColors::bad);
  const AppColors& colors = themeColorsOrLight();
  // The pixmap has its colour painted in, so a new theme needs a new one.
  icon_->setPixmap(glyphPixmap(content_->rising ? Glyph::trendingUp : Glyph::trendingDown, 16,
                               content_->rising ? colors.good : colors.bad));
}

}  // namespace ivrelt

#include "moc_delta_text.cpp"
