#pragma once
// The colour tones of badges and status boxes: each a text colour on a soft background.
#include <QColor>
#include <QString>

#include "core/screen/toast_tone.h"
#include "core/ui/app_colors.h"

namespace ivrelt {

enum class Tone { good, warn, bad, info, neutral, brand };

struct ToneColors {
  QColor foreground;  // text and icons
  QColor background;

  friend bool operator==(const ToneColors&, const ToneColors&) = default;
};

// The pair of tokens a tone stands for.
struct ToneTokens {
  QColor AppColors::*foreground;
  QColor AppColors::*background;
};
ToneTokens toneTokens(Tone tone);
ToneColors toneColors(Tone tone, const AppColors& colors);

// "good", "warn", ...
QString toneName(Tone tone);

}  // namespace ivrelt
