/*
 * Pins the light and dark palettes to fixed colours and checks the blending between them. The
 * first test walks the token table, which pairs a name with a pointer to a palette member, and
 * reads both palettes through it. The second blends the same palettes at the ends, at the middle
 * and with no target.
 */
#include "core/ui/app_colors.h"

#include <gtest/gtest.h>

namespace ivrelt {
namespace {

TEST(AppColors, PalettesHoldTheTokensInOrder) {
  // The three arrays run in parallel: position i is the same token in each and in
  // AppColors::tokens(). A new token has to be inserted at the same place in all of them.
  const char* names[] = {"canvas",   "surface",   "surfaceAlt", "brand",     "brandStrong", "brandStronger", "onBrand",
                         "brandInk", "brandSoft", "brandTint",  "brandLine", "ink",         "inkSoft",       "inkMuted",
                         "border",   "divider",   "good",       "goodInk",   "goodSoft",    "warn",          "warnSoft",
                         "bad",      "badSoft",   "info",       "infoSoft",  "scrim"};
  // QRgb puts alpha in the top byte. The scrim is the one translucent colour, with an alpha of
  // 0x73 here and 0xA6 in the dark palette.
  const QRgb light[] = {0xFFF1EFEB, 0xFFFFFFFF, 0xFFF8F6F3, 0xFFFE5F1E, 0xFFF44801, 0xFFD03D01, 0xFFFFFFFF,
                        0xFFC13901, 0xFFFAE0D6, 0xFFFDF3EF, 0xFFF4D1C2, 0xFF1C1A17, 0xFF4A453E, 0xFF6E6862,
                        0xFFE6E2DC, 0xFFF0EDE8, 0xFF1A7F4F, 0xFF177547, 0xFFDCF1E5, 0xFF8A5A06, 0xFFFDF0D5,
                        0xFFB31942, 0xFFFBE0E7, 0xFF1D5C8F, 0xFFE0EEFA, 0x731C1A17};
  const QRgb dark[] = {0xFF1E1E2C, 0xFF232334, 0xFF2A2A3C, 0xFFFE5F1E, 0xFFFE763E, 0xFFFE8F62, 0xFFFFFFFF,
                       0xFFFE8F62, 0xFF3D2A31, 0xFF2E2633, 0xFF58312F, 0xFFE8E9F0, 0xFFC4C6D6, 0xFFA5A8BE,
                       0xFF707092, 0xFF343449, 0xFF4EC98A, 0xFF4EC98A, 0xFF163527, 0xFFD9A441, 0xFF382A12,
                       0xFFEF7D92, 0xFF3A1B24, 0xFF6AAEE8, 0xFF14293A, 0xA608080E};
  // Stops the test on a size mismatch, since the loop indexes the table by the length of names.
  ASSERT_EQ(AppColors::tokens().size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const auto& token = AppColors::tokens()[i];
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(token.name, names[i]);
    EXPECT_EQ((AppColors::light().*token.member).rgba(), light[i]);
    EXPECT_EQ((AppColors::dark().*token.member).rgba(), dark[i]);
  }
  EXPECT_EQ(AppColors::light().brand, AppColors::dark().brand);
  EXPECT_EQ(AppColors::light().onBrand, QColor(Qt::white));
  EXPECT_EQ(AppColors::dark().onBrand, QColor(Qt::white));
}

TEST(AppColors, LerpRunsFromThisPaletteToTheOther) {
  const AppColors& light = AppColors::light();
  const AppColors& dark = AppColors::dark();
  EXPECT_EQ(light.lerp(&dark, 0), light);
  EXPECT_EQ(light.lerp(&dark, 1), dark);
  // Without a target palette the result is the starting one, whatever the fraction.
  EXPECT_EQ(light.lerp(nullptr, 0.7), light);
  EXPECT_FALSE(light == dark);

  const AppColors half = light.lerp(&dark, 0.5);
  // canvas F1EFEB -> 1E1E2C; scrim 731C1A17 -> A608080E: every channel, alpha too.
  EXPECT_EQ(half.canvas.rgba(), qRgba(0x88, 0x87, 0x8C, 0xFF));
  EXPECT_EQ(half.scrim.rgba(), qRgba(0x12, 0x11, 0x13, 0x8D));
  EXPECT_EQ(half.brand, light.brand);
}

}  // namespace
}  // namespace ivrelt
