#pragma once
// The program's one visual language in a light and a dark variant: colour tokens, colour scheme,
// text styles, and the Qt palette and application style sheet rendered from them.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <array>

#include "core/ui/app_colors.h"

class QWidget;

namespace ivrelt {

enum class Brightness { light, dark };

// The families as the bundled font files name them.
inline constexpr char kGeistFamily[] = "Geist";
inline constexpr char kGeistMonoFamily[] = "Geist Mono";
inline constexpr char kBengaliFamily[] = "Noto Sans Bengali";

struct TextStyle {
  double size = 14;          // logical pixels
  int weight = 400;          // 100 to 900
  double letterSpacing = 0;  // logical pixels
  double height = 1;         // line height as a multiple of the size
  QColor color;

  // Geist with the Bengali family behind it for the characters Geist lacks.
  QFont font() const;
  double lineHeight() const { return size * height; }

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextTheme {
  TextStyle displaySmall;
  TextStyle headlineMedium;
  TextStyle headlineSmall;
  TextStyle titleLarge;
  TextStyle titleMedium;
  TextStyle titleSmall;
  TextStyle bodyLarge;
  TextStyle bodyMedium;
  TextStyle bodySmall;
  TextStyle labelLarge;
  TextStyle labelMedium;
  TextStyle labelSmall;

  struct Entry {
    const char* name;
    TextStyle TextTheme::*member;
  };
  static constexpr std::size_t kStyleCount = 12;
  static const std::array<Entry, kStyleCount>& styles();

  friend bool operator==(const TextTheme&, const TextTheme&) = default;
};

// The colour roles that the components are drawn with.
struct ColorScheme {
  QColor primary, onPrimary;
  QColor primaryContainer, onPrimaryContainer;
  QColor inversePrimary;
  QColor secondary, onSecondary;
  QColor error, onError;
  QColor errorContainer, onErrorContainer;
  QColor surface, onSurface;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh;
  QColor surfaceContainerHighest;
  QColor onSurfaceVariant;
  QColor outline, outlineVariant;
  QColor shadow;
  QColor scrim;
  QColor inverseSurface, onInverseSurface;

  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

struct Theme {
  Brightness brightness = Brightness::light;
  bool bangla = false;
  AppColors colors;
  ColorScheme scheme;
  TextTheme text;
  QPalette palette;
  QFont font;  // the application font: body medium
  QString styleSheet;
  int tooltipDelayMs = 400;
};

// The complete theme for a brightness; `bangla` when the texts are Bengali (taller lines, no
// negative letter spacing).
Theme buildTheme(Brightness brightness, bool bangla);

// Makes the theme the application's: style, palette, font and style sheet, and the tokens that
// appColors() returns. Needs the QApplication.
void applyTheme(const Theme& theme);

// The theme last applied, valid until the next applyTheme; before any is applied, a
// programming error (std::logic_error).
const Theme& currentTheme();
// The tokens of the applied theme (what screens draw their own parts with), read when drawing.
const AppColors& appColors();

// The component looks of the style sheet a widget takes on.
enum class UiRole {
  appBar,
  card,
  filledButton,
  outlinedButton,  // also what a push button without a role looks like
  textButton,
  navigationBar,
  navigationRail,
  snackBar,
  bottomSheet,
};

void setUiRole(QWidget* widget, UiRole role);
// A table text as the label of a button, tool button or menu entry: an "&" in it ("Download &
// install") stays a character instead of making the next letter a shortcut.
QString buttonLabel(QString text);
// Shows the widget's text in a style of the text theme, e.g. setTextStyle(title, &TextTheme::titleLarge).
void setTextStyle(QWidget* widget, TextStyle TextTheme::*style);
// Writes the widget's text in a colour token, whatever its text style's colour.
void setInk(QWidget* widget, QColor AppColors::*token);
// A button for a risky action: a filled one filled with bad and written in surface; an outlined
// or text one written (and outlined) in bad.
void setDanger(QWidget* widget, bool danger);
// The error outline of an input field.
void setInputError(QWidget* widget, bool error);

}  // namespace ivrelt
