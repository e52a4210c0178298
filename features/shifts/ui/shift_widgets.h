#pragma once
// Small pieces the shift screens and dialogs share.
#include <QColor>

#include "core/ui/tone.h"

class QLabel;
class QWidget;

namespace ivrelt {

// A label that shows service and user text as plain text.
QLabel* plainLabel(QWidget* parent, bool wrap = false);
// The text colour of a tone in the applied theme.
QColor toneInk(Tone tone);
// Sets the label's text colour; a style sheet, so a theme text style does not override it.
void setInk(QLabel* label, const QColor& color);

}  // namespace ivrelt
