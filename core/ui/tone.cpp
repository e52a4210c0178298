/*
 * Maps a tone to colours in two steps: toneTokens picks two member pointers into AppColors, and
 * toneColors reads those members from the palette it is given, so one mapping serves every
 * palette.
 */
#include "core/ui/tone.h"

namespace ivrelt {

ToneTokens toneTokens(Tone tone) {
  switch (tone) {
    case Tone::good:
      return {&AppColors::goodInk, &AppColors::goodSoft};
    case Tone::warn:
      return {&AppColors::warn, &AppColors::warnSoft};
    case Tone::bad:
      return {&AppColors::bad, &AppColors::badSoft};
    case Tone::info:
      return {&AppColors::info, &AppColors::infoSoft};
    case Tone::neutral:
      return {&AppColors::inkSoft, &AppColors::surfaceAlt};
    case Tone::brand:
      return {&AppColors::brandInk, &AppColors::brandTint};
  }
  // Reached only by a value outside the enumerators, such as a cast integer, which then looks like
  // neutral.
  return {&AppColors::inkSoft, &AppColors::surfaceAlt};
}

ToneColors toneColors(Tone tone, const AppColors& colors) {
  const ToneTokens tokens = toneTokens(tone);
  return {colors.*tokens.foreground, colors.*tokens.background};
}

QString toneName(Tone tone) {
  switch (tone) {
    case Tone::good:
      return QStringLiteral("good");
    case Tone::warn:
      return QStringLiteral("warn");
    case Tone::bad:
      return QStringLiteral("bad");
    case Tone::info:
      return QStringLiteral("info");
    case Tone::neutral:
      return QStringLiteral("neutral");
    case Tone::brand:
      return QStringLiteral("brand");
  }
  // Unlike toneTokens, there is no fallback to neutral here: a value outside the enumerators gives
  // a null string.
  return QString();
}

}  // namespace ivrelt
