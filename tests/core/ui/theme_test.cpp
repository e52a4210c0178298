/*
 * Checks the theme in two stages. The BuildTheme and ThemeStyleSheet tests look at the Theme value
 * that buildTheme returns and at its arrow images, without registering fonts. The AppliedTheme
 * tests install a theme on the application and read back what real widgets show: pixels, palettes,
 * fonts and cursors. The applied theme is shared by the whole process and some tests leave a dark
 * or Bengali one behind, so the fixture applies the light English theme before each test.
 */
#include "core/ui/theme.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <utility>

#include "core/ui/theme_fonts.h"

namespace ivrelt {
namespace {

// Compares two text themes field by field except letter spacing and line height.
void expectSameExceptSpacing(const TextTheme& a, const TextTheme& b) {
  // Walks the styles() table by member pointer, so a style added there is compared without a
  // change here.
  for (const auto& entry : TextTheme::styles()) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ((a.*entry.member).size, (b.*entry.member).size);
    EXPECT_EQ((a.*entry.member).weight, (b.*entry.member).weight);
    EXPECT_EQ((a.*entry.member).color, (b.*entry.member).color);
  }
}

TEST(BuildTheme, BengaliChangesOnlyLetterSpacingAndLineHeights) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    const Theme en = buildTheme(brightness, false);
    const Theme bn = buildTheme(brightness, true);
    expectSameExceptSpacing(en.text, bn.text);
    EXPECT_EQ(en.colors, bn.colors);
    EXPECT_EQ(en.scheme, bn.scheme);
    EXPECT_EQ(en.palette, bn.palette);
    // The style sheets differ in the labels' line heights only: Bengali lines stand taller.
    static const QRegularExpression lineHeights(QStringLiteral("min-height: \\d+px; \\}\\n"));
    // The sheets must differ as they stand, then match once the min-height fragments are cut from
    // copies of both. Without this first check, a Bengali sheet equal to the English one would
    // pass.
    EXPECT_NE(en.styleSheet, bn.styleSheet);
    EXPECT_EQ(QString(en.styleSheet).remove(lineHeights), QString(bn.styleSheet).remove(lineHeights));
    EXPECT_FALSE(en.text == bn.text);
  }
  const Theme en = buildTheme(Brightness::light, false);
  const Theme bn = buildTheme(Brightness::light, true);
  EXPECT_EQ(en.text.displaySmall.letterSpacing, -0.4);
  EXPECT_EQ(bn.text.displaySmall.letterSpacing, 0);
  EXPECT_EQ(en.text.headlineMedium.letterSpacing, -0.4);
  // The height is a factor of the font size: at size 14 the body line is 20.3 for English and 25.9
  // for Bengali.
  EXPECT_EQ(en.text.bodyMedium.height, 1.45);
  EXPECT_EQ(bn.text.bodyMedium.height, 1.85);
  EXPECT_EQ(bn.text.labelSmall.height, 1.5);
  EXPECT_DOUBLE_EQ(en.text.titleLarge.lineHeight(), 19 * 1.3);
}

TEST(BuildTheme, TextStylesUseGeistWithTheBengaliFallback) {
  const Theme theme = buildTheme(Brightness::dark, false);
  for (const auto& entry : TextTheme::styles()) {
    SCOPED_TRACE(entry.name);
    const TextStyle& style = theme.text.*entry.member;
    EXPECT_EQ(style.color, entry.member == &TextTheme::bodySmall ? theme.colors.inkMuted : theme.colors.ink);
    // The order matters: Qt tries the families from first to last, so Latin text gets Geist and
    // letters it lacks fall through to the Bengali family.
    EXPECT_EQ(style.font().families(), (QStringList{u"Geist"_qs, u"Noto Sans Bengali"_qs}));
    // Style sizes convert to points by 0.75, and pointSizeF keeps the fraction: 12.5 becomes
    // 9.375.
    EXPECT_DOUBLE_EQ(style.font().pointSizeF(), style.size * 0.75);
    EXPECT_EQ(style.font().weight(), style.weight);
  }
  EXPECT_EQ(theme.text.bodySmall.size, 12.5);
  EXPECT_EQ(theme.text.labelMedium.weight, 500);
  EXPECT_EQ(theme.font, theme.text.bodyMedium.font());
}

TEST(BuildTheme, SchemeAndPaletteComeFromTheTokens) {
  const Theme light = buildTheme(Brightness::light, false);
  const Theme dark = buildTheme(Brightness::dark, false);
  EXPECT_EQ(light.scheme.inversePrimary, AppColors::light().brand);
  // In the dark scheme this colour comes from the light palette's brandInk, while the light scheme
  // takes the light brand. It is checked both as a literal and as a token.
  EXPECT_EQ(dark.scheme.inversePrimary.rgba(), 0xFFC13901);
  EXPECT_EQ(dark.scheme.inversePrimary, AppColors::light().brandInk);
  EXPECT_EQ(dark.scheme.primaryContainer, AppColors::dark().brandSoft);
  EXPECT_EQ(dark.scheme.surfaceContainerHighest, AppColors::dark().divider);
  EXPECT_EQ(dark.scheme.shadow.rgba(), 0xFF1C1A17);
  // The top byte is the alpha: 0x73 is 115 of 255, about 45 percent, over the same colour as the
  // shadow above.
  EXPECT_EQ(light.scheme.scrim.rgba(), 0x731C1A17u);

  EXPECT_EQ(dark.palette.color(QPalette::Window), AppColors::dark().canvas);
  EXPECT_EQ(dark.palette.color(QPalette::Base), AppColors::dark().surface);
  EXPECT_EQ(dark.palette.color(QPalette::Text), AppColors::dark().ink);
  EXPECT_EQ(dark.palette.color(QPalette::PlaceholderText), AppColors::dark().inkMuted);
  EXPECT_EQ(dark.palette.color(QPalette::ToolTipBase), AppColors::dark().ink);
  EXPECT_EQ(dark.palette.color(QPalette::Disabled, QPalette::ButtonText), AppColors::dark().inkMuted);
  EXPECT_EQ(light.tooltipDelayMs, 400);
}

// The arrows are image files with the colour baked in, so a change of inkMuted needs new images as
// well. Edge pixels may be partly transparent, so the most opaque pixel is taken as the ink.
TEST(BuildTheme, TheComboArrowImagesAreDrawnInInkMuted) {
  for (const auto& [file, colors] : {std::pair{":/ui/theme_combo_arrow_light.png", &AppColors::light()},
                                     std::pair{":/ui/theme_combo_arrow_dark.png", &AppColors::dark()}}) {
    SCOPED_TRACE(file);
    const QImage image(QString::fromLatin1(file));
    ASSERT_FALSE(image.isNull());
    QColor strongest(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).alpha() > strongest.alpha()) strongest = image.pixelColor(x, y);
    EXPECT_EQ(strongest, colors->inkMuted);
  }
  EXPECT_TRUE(buildTheme(Brightness::dark, false).styleSheet.contains(u":/ui/theme_combo_arrow_dark.png"));
  EXPECT_TRUE(buildTheme(Brightness::light, false).styleSheet.contains(u":/ui/theme_combo_arrow_light.png"));
}

// Widgets drawn offscreen under the applied theme.
class AppliedTheme : public ::testing::Test {
 protected:
  // Fonts come first so that widgets are measured with the bundled families. A failed ASSERT in
  // SetUp makes GoogleTest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(registerFonts());
    theme = buildTheme(Brightness::light, false);
    applyTheme(theme);
  }

  // Polishing applies the style sheet before the picture is taken, and grab() can paint a widget
  // that was never shown. The point is in image pixels, which equal widget coordinates at a device
  // pixel ratio of 1.
  static QColor pixel(QWidget& widget, QPoint at) {
    widget.ensurePolished();
    return widget.grab().toImage().pixelColor(at);
  }

  // Stays the light English theme when a test applies another one, so checks after a switch
  // compare with AppColors::dark() or with literals.
  Theme theme;
};

TEST_F(AppliedTheme, ButtonsShowTheirKindsAndMinimumSizes) {
  QPushButton filled(u"OK"_qs);
  setUiRole(&filled, UiRole::filledButton);
  filled.resize(filled.sizeHint());
  EXPECT_GE(filled.sizeHint().width(), 64);
  EXPECT_EQ(filled.sizeHint().height(), 44);
  // Three pixels below the top edge, in the middle: inside the fill but above the label, so the
  // text cannot colour the sample.
  EXPECT_EQ(pixel(filled, {filled.width() / 2, 3}), theme.colors.brand);
  filled.setEnabled(false);
  EXPECT_EQ(pixel(filled, {filled.width() / 2, 3}), theme.colors.divider);

  // No role is set: the outlined look is what a plain QPushButton gets.
  QPushButton outlined(u"OK"_qs);
  outlined.resize(outlined.sizeHint());
  EXPECT_EQ(outlined.sizeHint().height(), 44);
  EXPECT_EQ(pixel(outlined, {outlined.width() / 2, 0}), theme.colors.border);

  QPushButton text(u"X"_qs);
  setUiRole(&text, UiRole::textButton);
  text.ensurePolished();
  EXPECT_GE(text.sizeHint().width(), 44);
  EXPECT_EQ(text.sizeHint().height(), 44);
  EXPECT_EQ(text.palette().color(QPalette::ButtonText), theme.colors.brandInk);
}

TEST_F(AppliedTheme, CardsInputsAndTextStylesTakeTheirTokens) {
  QFrame card;
  setUiRole(&card, UiRole::card);
  card.resize(200, 100);
  EXPECT_EQ(pixel(card, {100, 0}), theme.colors.divider);
  EXPECT_EQ(pixel(card, {100, 50}), theme.colors.surface);

  QLineEdit field;
  field.resize(200, 50);
  EXPECT_EQ(pixel(field, {100, 0}), theme.colors.border);
  // The field was already polished by the first sample, so the flag has to restyle a live widget
  // for the next one to show the error colour.
  setInputError(&field, true);
  EXPECT_EQ(pixel(field, {100, 0}), theme.colors.bad);

  QLabel caption(u"Total"_qs);
  setTextStyle(&caption, &TextTheme::bodySmall);
  caption.ensurePolished();
  EXPECT_EQ(caption.palette().color(QPalette::WindowText), theme.colors.inkMuted);
  EXPECT_DOUBLE_EQ(caption.font().pointSizeF(), 12.5 * 0.75);

  QLabel title(u"Sales"_qs);
  setTextStyle(&title, &TextTheme::displaySmall);
  title.ensurePolished();
  EXPECT_EQ(title.font().weight(), 600);
  EXPECT_NEAR(title.font().letterSpacing(), -0.4, 1.0 / 64);  // QFont keeps 1/64 pixel steps
  EXPECT_EQ(title.font().families().value(0), u"Geist");
  // Switching to Bengali texts drops the negative spacing of styled labels already shown.
  applyTheme(buildTheme(Brightness::light, true));
  EXPECT_DOUBLE_EQ(title.font().letterSpacing(), 0);
}

TEST_F(AppliedTheme, DangerButtonsAndInkTokensOverrideTheirKindAndStyle) {
  QPushButton danger(u"Delete"_qs);
  setUiRole(&danger, UiRole::filledButton);
  setDanger(&danger, true);
  danger.resize(danger.sizeHint());
  EXPECT_EQ(pixel(danger, {danger.width() / 2, 3}), theme.colors.bad);
  EXPECT_EQ(danger.palette().color(QPalette::ButtonText), theme.colors.surface);
  danger.setEnabled(false);
  // The disabled look wins over danger, just as it does over the plain filled kind.
  EXPECT_EQ(pixel(danger, {danger.width() / 2, 3}), theme.colors.divider);

  QLabel muted(u"Reference"_qs);
  setTextStyle(&muted, &TextTheme::bodyMedium);
  setInk(&muted, &AppColors::inkMuted);
  muted.ensurePolished();
  EXPECT_EQ(muted.palette().color(QPalette::WindowText), theme.colors.inkMuted);
  EXPECT_DOUBLE_EQ(muted.font().pointSizeF(), 14 * 0.75) << "the style's size stays";
  // A widget already polished takes a new ink at once.
  setInk(&muted, &AppColors::bad);
  EXPECT_EQ(muted.palette().color(QPalette::WindowText), theme.colors.bad);
  setInk(&muted, &AppColors::inkMuted);
  applyTheme(buildTheme(Brightness::dark, false));
  // The ink is held as a token, not as a colour, so after the switch it resolves against the dark
  // palette.
  EXPECT_EQ(muted.palette().color(QPalette::WindowText), AppColors::dark().inkMuted);
}

TEST_F(AppliedTheme, PressablesShowTheHandAndTooltipsWait400Ms) {
  QPushButton button(u"Pay"_qs);
  QCheckBox check(u"Print"_qs);
  QListWidget rows;
  QLabel label(u"Note"_qs);
  QPushButton custom(u"Drag"_qs);
  // Set before polishing, so the check below proves that the theme leaves an explicitly chosen
  // cursor alone.
  custom.setCursor(Qt::SizeAllCursor);
  // A list paints its rows on the viewport, a separate widget that takes the mouse, so that one is
  // polished by itself.
  for (QWidget* w : std::initializer_list<QWidget*>{&button, &check, &rows, rows.viewport(), &label, &custom})
    w->ensurePolished();
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(check.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(rows.viewport()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(custom.cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
}

TEST_F(AppliedTheme, TokensAreReadFromTheAppliedTheme) {
  EXPECT_EQ(appColors(), AppColors::light());
  applyTheme(buildTheme(Brightness::dark, false));
  EXPECT_EQ(appColors(), AppColors::dark());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppColors::dark().canvas);
  EXPECT_EQ(currentTheme().brightness, Brightness::dark);
}

// Every "{token}" of the style sheet is replaced, in both themes, and the rules' own braces stay.
TEST(ThemeStyleSheet, EveryPlaceholderIsReplacedAndTheRulesKeepTheirBraces) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    const Theme theme = buildTheme(brightness, false);
    const QString& sheet = theme.styleSheet;
    // A placeholder is a name in braces with no spaces. The braces of a rule enclose spaces and
    // colons as well, so this pattern passes over them.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\{[A-Za-z.]+\\}")).match(sheet).hasMatch());
    EXPECT_EQ(sheet.count(u'{'), sheet.count(u'}'));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QDialog { background: %1; }").arg(theme.colors.surface.name())));
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-size: ")));
  }
}

}  // namespace
}  // namespace ivrelt
