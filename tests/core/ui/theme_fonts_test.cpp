#include "core/ui/theme_fonts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "core/ui/theme.h"

namespace ivrelt {
namespace {

// The glyph runs of one line of text in the font: which family drew which part.
QList<QGlyphRun> glyphRuns(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  return layout.glyphRuns();
}

// The program registers the first page's files before its first frame and the rest after it.
// ctest runs each test in a process of its own; run with the others, the fonts are already there.
TEST(ThemeFonts, TheFirstRegistrationHoldsEveryTextWeightInBothScriptsAndTheRestComesLater) {
  if (QFontDatabase::families().contains(QString::fromLatin1(kGeistFamily))) {
    GTEST_SKIP() << "the fonts were registered earlier in this process";
  }
  const auto weightDrawn = [](int weight) {
    QFont font(QString::fromLatin1(kGeistFamily));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return QRawFont::fromFont(font).weight();
  };
  ASSERT_TRUE(registerFirstFonts());
  // The weights of the theme's text styles.
  for (int weight : {400, 500, 600}) EXPECT_EQ(weightDrawn(weight), weight) << weight;
  EXPECT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(kBengaliFamily)));
  EXPECT_FALSE(QFontDatabase::families().contains(QString::fromLatin1(kGeistMonoFamily)));
  EXPECT_EQ(QFontDatabase::styles(QString::fromLatin1(kBengaliFamily)).size(), 2);

  ASSERT_TRUE(registerFonts());
  EXPECT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(kGeistMonoFamily)));
  EXPECT_EQ(weightDrawn(700), 700);
}

TEST(ThemeFonts, BundledFamiliesLoadFromTheResources) {
  ASSERT_TRUE(registerFonts());
  EXPECT_TRUE(registerFonts());  // once per process
  for (const char* family : {kGeistFamily, kGeistMonoFamily, kBengaliFamily}) {
    SCOPED_TRACE(family);
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(family)));
  }
  for (int weight : {400, 500, 600, 700}) {
    QFont font(QString::fromLatin1(kGeistFamily));
    font.setWeight(static_cast<QFont::Weight>(weight));
    EXPECT_EQ(QRawFont::fromFont(font).weight(), weight) << weight;
  }
  // The names the rest of the program writes.
  const auto sameFile = [](const QString& alias, const char* family) {
    return QRawFont::fromFont(QFont(alias)).fontTable("head") ==
           QRawFont::fromFont(QFont(QString::fromLatin1(family))).fontTable("head");
  };
  EXPECT_TRUE(sameFile(u"GeistMono"_qs, kGeistMonoFamily));
  EXPECT_TRUE(sameFile(u"NotoSansBengali"_qs, kBengaliFamily));
}

TEST(ThemeFonts, BengaliTextIsShapedWithTheBengaliFamily) {
  ASSERT_TRUE(registerFonts());
  const QFont font = buildTheme(Brightness::light, true).text.bodyMedium.font();
  EXPECT_FALSE(QRawFont::fromFont(QFont(QString::fromLatin1(kGeistFamily))).supportsCharacter(U'\u0995'));  // ক
  EXPECT_TRUE(QFontMetrics(font).inFontUcs4(0x0995));

  const auto runs = glyphRuns(u"Total ক্ষমা"_qs, font);
  QStringList families;
  for (const QGlyphRun& run : runs) families << run.rawFont().familyName();
  EXPECT_TRUE(families.contains(u"Geist"_qs)) << families.join(u", ").toStdString();
  EXPECT_TRUE(families.contains(u"Noto Sans Bengali"_qs)) << families.join(u", ").toStdString();

  // ক্ষ (ka, virama, ssa) is one conjunct glyph once shaped, not three glyphs side by side.
  const auto conjunct = glyphRuns(u"ক্ষ"_qs, font);
  ASSERT_EQ(conjunct.size(), 1);
  EXPECT_EQ(conjunct[0].rawFont().familyName(), u"Noto Sans Bengali");
  EXPECT_EQ(conjunct[0].glyphIndexes().size(), 1);
}

TEST(ThemeFonts, LicenceTextsAreReadableFromTheResources) {
  const auto licences = fontLicences();
  ASSERT_EQ(licences.size(), 3);
  EXPECT_EQ(licences[0].family, u"Geist");
  EXPECT_EQ(licences[1].family, u"GeistMono");
  EXPECT_EQ(licences[2].family, u"NotoSansBengali");
  for (const auto& licence : licences) {
    SCOPED_TRACE(licence.family.toStdString());
    EXPECT_TRUE(licence.text.contains(u"SIL OPEN FONT LICENSE Version 1.1"));
  }
  EXPECT_TRUE(licences[2].text.contains(u"Google"));
}

}  // namespace
}  // namespace ivrelt
