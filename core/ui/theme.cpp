#include "core/ui/theme.h"

#include "core/ui/live.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImageReader>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QThreadPool>
#include <QWidget>

#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "core/ui/dialog_frames.h"
#include "core/ui/glyphs.h"
#include "core/ui/theme_fonts.h"
#include "core/ui/wheel_guard.h"

namespace ivrelt {

namespace {

constexpr char kRoleProperty[] = "uiRole";
constexpr char kTextStyleProperty[] = "textStyle";
constexpr char kInputErrorProperty[] = "inputError";
constexpr char kInkProperty[] = "ink";
constexpr char kDangerProperty[] = "danger";

// Style sheet sizes are in points; one logical pixel is 0.75 points at the standard 96 dpi.
double points(double logicalPixels) { return logicalPixels * 0.75; }

TextTheme buildTextTheme(const AppColors& c, bool bangla) {
  // size, weight, letter spacing (English, Bengali), line height (English, Bengali)
  struct Row {
    TextStyle TextTheme::*member;
    double size;
    int weight;
    double spacingEn, spacingBn;
    double heightEn, heightBn;
  };
  static const Row rows[] = {
      {&TextTheme::displaySmall, 32, 600, -0.4, 0, 1.15, 1.45},
      {&TextTheme::headlineMedium, 26, 600, -0.4, 0, 1.2, 1.5},
      {&TextTheme::headlineSmall, 22, 600, 0, 0, 1.25, 1.55},
      {&TextTheme::titleLarge, 19, 600, 0, 0, 1.3, 1.6},
      {&TextTheme::titleMedium, 16, 600, 0, 0, 1.35, 1.65},
      {&TextTheme::titleSmall, 14, 600, 0, 0, 1.4, 1.85},
      {&TextTheme::bodyLarge, 16, 400, 0, 0, 1.5, 1.85},
      {&TextTheme::bodyMedium, 14, 400, 0, 0, 1.45, 1.85},
      {&TextTheme::bodySmall, 12.5, 400, 0, 0, 1.4, 1.85},
      {&TextTheme::labelLarge, 14, 600, 0, 0, 1.2, 1.5},
      {&TextTheme::labelMedium, 12.5, 500, 0, 0, 1.2, 1.5},
      {&TextTheme::labelSmall, 11.5, 500, 0, 0, 1.2, 1.5},
  };
  TextTheme text;
  for (const Row& row : rows) {
    text.*row.member = TextStyle{
        .size = row.size,
        .weight = row.weight,
        .letterSpacing = bangla ? row.spacingBn : row.spacingEn,
        .height = bangla ? row.heightBn : row.heightEn,
        .color = row.member == &TextTheme::bodySmall ? c.inkMuted : c.ink,
    };
  }
  return text;
}

ColorScheme buildScheme(const AppColors& c, Brightness brightness) {
  return ColorScheme{
      .primary = c.brand,
      .onPrimary = c.onBrand,
      .primaryContainer = c.brandSoft,
      .onPrimaryContainer = c.brandInk,
      // The dark theme's inverse surface is light: the light palette's brand ink reads on it.
      .inversePrimary = brightness == Brightness::dark ? QColor::fromRgba(0xFFC13901) : c.brand,
      .secondary = c.inkSoft,
      .onSecondary = c.surface,
      .error = c.bad,
      .onError = c.surface,
      .errorContainer = c.badSoft,
      .onErrorContainer = c.bad,
      .surface = c.surface,
      .onSurface = c.ink,
      .surfaceContainerLowest = c.surface,
      .surfaceContainerLow = c.surfaceAlt,
      .surfaceContainer = c.surfaceAlt,
      .surfaceContainerHigh = c.surfaceAlt,
      .surfaceContainerHighest = c.divider,
      .onSurfaceVariant = c.inkMuted,
      .outline = c.border,
      .outlineVariant = c.divider,
      .shadow = QColor::fromRgba(0xFF1C1A17),
      .scrim = c.scrim,
      .inverseSurface = c.ink,
      .onInverseSurface = c.surface,
  };
}

QPalette buildPalette(const AppColors& c, const ColorScheme& s) {
  QPalette p;
  const auto all = [&p](QPalette::ColorRole role, const QColor& color) { p.setColor(role, color); };
  all(QPalette::Window, c.canvas);
  all(QPalette::WindowText, s.onSurface);
  all(QPalette::Base, s.surface);
  all(QPalette::AlternateBase, s.surfaceContainerLow);
  all(QPalette::Text, s.onSurface);
  all(QPalette::PlaceholderText, s.onSurfaceVariant);
  all(QPalette::Button, s.surface);
  all(QPalette::ButtonText, s.onSurface);
  all(QPalette::BrightText, s.onPrimary);
  all(QPalette::Highlight, s.primary);
  all(QPalette::HighlightedText, s.onPrimary);
  all(QPalette::Link, c.brandInk);
  all(QPalette::LinkVisited, c.brandStronger);
  all(QPalette::ToolTipBase, s.inverseSurface);
  all(QPalette::ToolTipText, s.onInverseSurface);
  all(QPalette::Light, s.surface);
  all(QPalette::Midlight, s.surfaceContainerLow);
  all(QPalette::Mid, s.outline);
  all(QPalette::Dark, s.outline);
  all(QPalette::Shadow, s.shadow);
  for (QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
    p.setColor(QPalette::Disabled, role, c.inkMuted);
  p.setColor(QPalette::Disabled, QPalette::Button, c.divider);
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.divider);
  p.setColor(QPalette::Disabled, QPalette::Base, c.surfaceAlt);
  return p;
}

// The component looks. "{token}" is a colour token, "{font.style}" the size and weight of a
// text style, "{comboArrow}" the combo box arrow (drawn in inkMuted); nothing else is
// substituted. Sizes count from the outer edge, as the outline is drawn inside the padding:
// a minimum of 64 by 44 with padding 16 by 12 and a 1-pixel border leaves 32 by 20 for the
// content.
constexpr char kStyleSheet[] = R"css(
QDialog { background: {surface}; }

*[uiRole="appBar"] { background: {canvas}; color: {ink}; border: none; }

*[uiRole="card"] { background: {surface}; border: 1px solid {divider}; border-radius: 16px; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { background: {divider}; border: none; }
QFrame[frameShape="4"] { min-height: 1px; max-height: 1px; }
QFrame[frameShape="5"] { min-width: 1px; max-width: 1px; }

/* A styled indicator sizes the button to it alone: the minimum keeps a line of text whole. */
QRadioButton { min-height: 24px; }
QRadioButton::indicator {
  width: 14px; height: 14px; border-radius: 8px; border: 1px solid {border}; background: {surface};
}
QRadioButton::indicator:checked { width: 6px; height: 6px; border: 5px solid {brand}; }
QRadioButton::indicator:disabled { border-color: {divider}; }
QRadioButton::indicator:checked:disabled { border-color: {inkMuted}; }

QPushButton, QPushButton[uiRole="outlinedButton"] {
  background: transparent; color: {ink}; border: 1px solid {border}; border-radius: 10px;
  padding: 11px 15px; min-width: 32px; min-height: 20px; {font.labelLarge}
}
QPushButton:hover, QPushButton[uiRole="outlinedButton"]:hover { background: {surfaceAlt}; }
QPushButton:disabled, QPushButton[uiRole="outlinedButton"]:disabled { color: {inkMuted}; border-color: {divider}; }
QToolButton[uiRole="outlinedButton"] {
  background: transparent; color: {ink}; border: 1px solid {border}; border-radius: 10px;
  padding: 11px 15px; min-height: 20px; {font.labelLarge}
}
QToolButton[uiRole="outlinedButton"]:hover { background: {surfaceAlt}; }
QToolButton[uiRole="outlinedButton"]::menu-indicator { image: none; width: 0px; }

QPushButton[uiRole="filledButton"] {
  background: {brand}; color: {onBrand}; border: none; padding: 12px 16px;
}
QPushButton[uiRole="filledButton"]:hover { background: {brandStrong}; }
QPushButton[uiRole="filledButton"]:pressed { background: {brandStronger}; }
QPushButton[uiRole="filledButton"]:disabled { background: {divider}; color: {inkMuted}; }
QPushButton[uiRole="filledButton"][danger="true"] { background: {bad}; color: {surface}; }
QPushButton[uiRole="filledButton"][danger="true"]:disabled { background: {divider}; color: {inkMuted}; }

QPushButton[uiRole="textButton"] {
  background: transparent; color: {brandInk}; border: none; padding: 8px 12px;
  min-width: 20px; min-height: 28px;
}
QPushButton[uiRole="textButton"]:hover { background: {brandTint}; }
QPushButton[uiRole="textButton"]:disabled { color: {inkMuted}; }
QPushButton[uiRole="outlinedButton"][danger="true"] { color: {bad}; border-color: {bad}; }
QPushButton[uiRole="textButton"][danger="true"] { color: {bad}; }
QPushButton[uiRole="outlinedButton"][danger="true"]:disabled, QPushButton[uiRole="textButton"][danger="true"]:disabled {
  color: {inkMuted}; border-color: {divider};
}

QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
  background: {surface}; border: 1px solid {border}; border-radius: 10px; padding: 14px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
  border: 2px solid {brandInk}; padding: 13px;
}
/* A form row shown only: its value on the muted surface, so that it does not read as a field to type in. */
QLineEdit#formInput:read-only { background: {surfaceAlt}; color: {inkSoft}; }
QLineEdit[inputError="true"], QPlainTextEdit[inputError="true"], QTextEdit[inputError="true"],
QAbstractSpinBox[inputError="true"], QComboBox[inputError="true"] {
  border: 1px solid {bad}; padding: 14px;
}
QComboBox::drop-down { border: none; width: 28px; }
QComboBox::down-arrow { image: url({comboArrow}); width: 12px; height: 12px; }
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView {
  background: {surface}; color: {ink}; border: 1px solid {border}; outline: none; padding: 2px 6px;
}
QComboBox QAbstractItemView::item { min-height: 32px; padding: 4px 4px; color: {ink}; }
QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover {
  background: {brandTint}; color: {ink}; padding: 4px 0px;
}

*[uiRole="navigationBar"] { background: {surface}; min-height: 68px; max-height: 68px; }
*[uiRole="navigationBar"] QToolButton {
  background: transparent; border: none; border-radius: 16px; color: {inkMuted}; {font.labelSmall}
}
*[uiRole="navigationBar"] QToolButton:checked { background: {brandSoft}; color: {ink}; }

*[uiRole="navigationRail"] { background: {surface}; }
*[uiRole="navigationRail"] QToolButton {
  background: transparent; border: none; border-radius: 16px; color: {inkMuted};
}
*[uiRole="navigationRail"] QToolButton:checked { background: {brandSoft}; color: {brandInk}; }

*[uiRole="snackBar"] { background: {ink}; border-radius: 10px; }
*[uiRole="snackBar"] QLabel { color: {surface}; {font.bodyMedium} }

*[uiRole="bottomSheet"] {
  background: {surface}; border-top-left-radius: 16px; border-top-right-radius: 16px;
  border-bottom-left-radius: 0px; border-bottom-right-radius: 0px;
}

QProgressBar { background: {divider}; border: none; border-radius: 2px; color: {ink}; text-align: center; }
QProgressBar::chunk { background: {brand}; border-radius: 2px; }

QAbstractItemView::item:selected { background: {brandTint}; color: {ink}; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; border: none; }
QScrollBar::handle { background: {border}; border-radius: 3px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: {inkMuted}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QTableView#dataTable { background: transparent; border: none; }
QHeaderView#dataTableHeader { background: transparent; border: none; }
QHeaderView#dataTableHeader::section {
  background: transparent; border: none; border-bottom: 1px solid {divider}; padding: 0 10px;
  color: {inkMuted}; {font.labelSmall}
}
QHeaderView#dataTableHeader[tickable="true"]::section:first { padding-left: 36px; }
QPushButton#sfRangePicker::menu-indicator { image: none; width: 0; }

QToolTip {
  background: {ink}; color: {surface}; border: none; border-radius: 6px; padding: 4px 8px;
  {font.labelMedium}
}
)css";

QString cssColor(const QColor& color) {
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

QString cssFont(const TextStyle& style) {
  return QStringLiteral("font-size: %1pt; font-weight: %2;").arg(points(style.size)).arg(style.weight);
}

QString buildStyleSheet(const AppColors& colors, const TextTheme& text, Brightness brightness) {
  ensureUiResources();
  QHash<QString, QString> values;
  // Style sheets draw no arrow of their own once the field has its frame.
  values.insert(QStringLiteral("comboArrow"), brightness == Brightness::dark
                                                  ? QStringLiteral(":/ui/theme_combo_arrow_dark.png")
                                                  : QStringLiteral(":/ui/theme_combo_arrow_light.png"));
  for (const auto& token : AppColors::tokens())
    values.insert(QString::fromLatin1(token.name), cssColor(colors.*token.member));
  for (const auto& entry : TextTheme::styles())
    values.insert(QStringLiteral("font.") + QString::fromLatin1(entry.name), cssFont(text.*entry.member));

  const QString source = QString::fromUtf8(kStyleSheet);
  QString out;
  out.reserve(source.size() * 2);
  // "{name}" of letters and dots; a rule's own braces hold spaces. Scanned by hand: the theme is
  // built before the first page, and compiling a pattern loads the expression engine.
  const auto nameChar = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.'; };
  qsizetype last = 0;
  for (qsizetype open = source.indexOf(u'{'); open >= 0; open = source.indexOf(u'{', open + 1)) {
    qsizetype end = open + 1;
    while (end < source.size() && nameChar(source[end])) ++end;
    if (end == open + 1 || end >= source.size() || source[end] != u'}') continue;
    const QString name = source.sliced(open + 1, end - open - 1);
    const auto value = values.constFind(name);
    if (value == values.constEnd())
      throw std::logic_error("theme style sheet: unknown placeholder " + name.toStdString());
    out += QStringView(source).sliced(last, open - last);
    out += *value;
    last = end + 1;
    open = end;
  }
  out += QStringView(source).sliced(last);

  // The text styles, for labels that name one.
  for (const auto& entry : TextTheme::styles()) {
    const TextStyle& style = text.*entry.member;
    out += QStringLiteral("*[textStyle=\"%1\"] { %2 color: %3; }\n")
               .arg(QString::fromLatin1(entry.name), cssFont(style), cssColor(style.color));
    // Labels cannot space their lines; a line at least gets its style's height, the text
    // centred in it as leading would place it.
    out += QStringLiteral("QLabel[textStyle=\"%1\"] { min-height: %2px; }\n")
               .arg(QString::fromLatin1(entry.name))
               .arg(static_cast<int>(std::ceil(style.lineHeight())));
  }
  // After the text styles, so that a token named for a widget wins over its style's colour.
  for (const auto& token : AppColors::tokens()) {
    out += QStringLiteral("*[ink=\"%1\"] { color: %2; }\n")
               .arg(QString::fromLatin1(token.name), cssColor(colors.*token.member));
  }
  return out;
}

// Fusion draws from the palette on every platform; on top of it the tooltip delay and the hand
// cursor over everything pressable.
class ThemeStyle : public QProxyStyle {
 public:
  ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return tooltipDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

  // A search field's clear button, drawn here: the style's own icon took some 7 ms on the first
  // field that had one, before its screen's first frame.
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    if (icon == SP_LineEditClearButton) return glyphIcon(Glyph::close, QColor(0x8a, 0x8f, 0x98), 16);
    return QProxyStyle::standardIcon(icon, option, widget);
  }

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    // The pop-up's rows drawn by the item rules of the style sheet, each a whole line with its
    // text; the menu-like rows Qt gives a styled combo box draw the current one blank.
    if (auto* combo = qobject_cast<QComboBox*>(widget);
        combo != nullptr && qobject_cast<QStyledItemDelegate*>(combo->itemDelegate()) == nullptr) {
      combo->setItemDelegate(new QStyledItemDelegate(combo));
    }
    if (isPressable(widget) && !widget->testAttribute(Qt::WA_SetCursor)) widget->setCursor(Qt::PointingHandCursor);
  }
  using QProxyStyle::polish;

  int tooltipDelayMs = 400;

 private:
  static bool isPressable(const QWidget* widget) {
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QTabBar*>(widget) ||
        qobject_cast<const QMenu*>(widget))
      return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return !combo->isEditable();
    // Rows of lists and tables: the view's viewport is what the pointer is over.
    const auto* view = qobject_cast<const QAbstractItemView*>(widget->parentWidget());
    return view != nullptr && view->viewport() == widget;
  }
};

// Lives as a child of the application, so that its fonts and palette go before Qt's caches do.
class ThemeHolder : public QObject {
 public:
  explicit ThemeHolder(const Theme& t) : QObject(QCoreApplication::instance()), theme(t) {}
  Theme theme;
};

QPointer<ThemeHolder> g_current;
QPointer<ThemeStyle> g_style;

// The first picture read from a file makes Qt load every image format plugin it has (a dozen
// libraries, 15 ms and more): whichever screen first shows an icon of the style or a picture of
// the style sheet would pay for it before its first frame. A pool thread pays instead, while
// the first page shows; the plugins stay loaded for the whole process.
void loadImagePluginsAside() {
  ensureUiResources();
  QThreadPool::globalInstance()->start([] {
    QImageReader reader(QStringLiteral(":/ui/theme_combo_arrow_light.png"));
    (void)reader.read();
  });
}

// A widget not yet polished takes its role, style and ink at its first polish (when it shows or
// is first measured): polishing it now against the style sheet would only be done again then.
void repolish(QWidget* widget) {
  if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

void applyTextStyleFont(QWidget* widget, const Theme& theme) {
  const QByteArray name = widget->property(kTextStyleProperty).toByteArray();
  for (const auto& entry : TextTheme::styles()) {
    if (name == entry.name) {
      // The style sheet sets size, weight and colour; letter spacing it cannot, so the font carries it.
      QFont font = widget->font();
      font.setLetterSpacing(QFont::AbsoluteSpacing, (theme.text.*entry.member).letterSpacing);
      widget->setFont(font);
      return;
    }
  }
}

}  // namespace

QFont TextStyle::font() const {
  QFont f;
  f.setFamilies({QString::fromLatin1(kGeistFamily), QString::fromLatin1(kBengaliFamily)});
  f.setPointSizeF(points(size));
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

const std::array<TextTheme::Entry, TextTheme::kStyleCount>& TextTheme::styles() {
  static const std::array<Entry, kStyleCount> list{{
      {"displaySmall", &TextTheme::displaySmall},
      {"headlineMedium", &TextTheme::headlineMedium},
      {"headlineSmall", &TextTheme::headlineSmall},
      {"titleLarge", &TextTheme::titleLarge},
      {"titleMedium", &TextTheme::titleMedium},
      {"titleSmall", &TextTheme::titleSmall},
      {"bodyLarge", &TextTheme::bodyLarge},
      {"bodyMedium", &TextTheme::bodyMedium},
      {"bodySmall", &TextTheme::bodySmall},
      {"labelLarge", &TextTheme::labelLarge},
      {"labelMedium", &TextTheme::labelMedium},
      {"labelSmall", &TextTheme::labelSmall},
  }};
  return list;
}

Theme buildTheme(Brightness brightness, bool bangla) {
  Theme theme;
  theme.brightness = brightness;
  theme.bangla = bangla;
  theme.colors = brightness == Brightness::dark ? AppColors::dark() : AppColors::light();
  theme.scheme = buildScheme(theme.colors, brightness);
  theme.text = buildTextTheme(theme.colors, bangla);
  theme.palette = buildPalette(theme.colors, theme.scheme);
  theme.font = theme.text.bodyMedium.font();
  theme.styleSheet = buildStyleSheet(theme.colors, theme.text, brightness);
  return theme;
}

void applyTheme(const Theme& theme) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) throw std::logic_error("applyTheme needs the QApplication");
  if (g_style.isNull()) {
    auto* style = new ThemeStyle;
    g_style = style;
    QApplication::setStyle(style);  // the application owns it
    loadImagePluginsAside();
  }
  g_style->tooltipDelayMs = theme.tooltipDelayMs;
  WheelGuard::install();
  DialogFit::install();
  delete g_current.data();
  g_current = new ThemeHolder(theme);

  QApplication::setPalette(theme.palette);
  QApplication::setFont(theme.font);
  app->setStyleSheet(theme.styleSheet);
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->property(kTextStyleProperty).isValid()) applyTextStyleFont(widget, theme);
  }
  // Everything that draws with the tokens draws anew.
  announceThemeChange();
}

const Theme& currentTheme() {
  if (g_current.isNull()) throw std::logic_error("no theme has been applied");
  return g_current->theme;
}

const AppColors& appColors() { return currentTheme().colors; }

QString buttonLabel(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

void setUiRole(QWidget* widget, UiRole role) {
  static constexpr const char* names[] = {"appBar",         "card",       "filledButton",
                                          "outlinedButton", "textButton", "navigationBar",
                                          "navigationRail", "snackBar",   "bottomSheet"};
  static_assert(std::size(names) == static_cast<std::size_t>(UiRole::bottomSheet) + 1);
  const QString name = QString::fromLatin1(names[static_cast<int>(role)]);
  // A render that sets the role a widget already has costs nothing: polishing a widget against
  // the style sheet again was most of a list page's time on each answer.
  if (widget->testAttribute(Qt::WA_StyledBackground) && widget->property(kRoleProperty).toString() == name) return;
  widget->setProperty(kRoleProperty, name);
  // A plain QWidget paints no style sheet background without it.
  widget->setAttribute(Qt::WA_StyledBackground, true);
  repolish(widget);
}

void setTextStyle(QWidget* widget, TextStyle TextTheme::*style) {
  for (const auto& entry : TextTheme::styles()) {
    if (entry.member == style) {
      widget->setProperty(kTextStyleProperty, QString::fromLatin1(entry.name));
      break;
    }
  }
  if (!g_current.isNull()) applyTextStyleFont(widget, g_current->theme);
  repolish(widget);
}

void setInk(QWidget* widget, QColor AppColors::*token) {
  for (const auto& entry : AppColors::tokens()) {
    if (entry.member == token) {
      if (widget->property(kInkProperty).toString() == QLatin1String(entry.name)) return;  // as setUiRole
      widget->setProperty(kInkProperty, QString::fromLatin1(entry.name));
      break;
    }
  }
  repolish(widget);
}

void setDanger(QWidget* widget, bool danger) {
  // A repolish per render of a screen would cost a style pass each time for nothing.
  const QVariant was = widget->property(kDangerProperty);
  if (was.isValid() && was.toBool() == danger) return;
  widget->setProperty(kDangerProperty, danger);
  repolish(widget);
}

void setInputError(QWidget* widget, bool error) {
  widget->setProperty(kInputErrorProperty, error);
  repolish(widget);
}

}  // namespace ivrelt
