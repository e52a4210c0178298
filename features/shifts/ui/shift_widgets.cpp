/*
 * Makes labels that show markup characters literally and colours their text; setInk replaces the
 * label's whole style sheet, so rules set there earlier are lost.
 */
#include "features/shifts/ui/shift_widgets.h"

#include <QLabel>

#include "core/ui/screen_elements.h"

namespace ivrelt {

QLabel* plainLabel(QWidget* parent, bool wrap) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

QColor toneInk(Tone tone) { return toneColors(tone, themeColorsOrLight()).foreground; }

void setInk(QLabel* label, const QColor& color) { label->setStyleSheet(QStringLiteral("color: %1").arg(color.name())); }

}  // namespace ivrelt
