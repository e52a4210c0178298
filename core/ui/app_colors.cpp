/*
 * Builds the light and dark palettes once, on first use, and blends or compares whole palettes.
 * Both operations walk the table of member pointers instead of naming colours, so a field without
 * a row there would stay unset in a blend and be ignored by a comparison. A new colour therefore
 * needs a field, a row, a higher count and a value in both palettes.
 */
#include "core/ui/app_colors.h"

#include <algorithm>
#include <cmath>

namespace ivrelt {

namespace {

// The value reads 0xAARRGGBB. fromRgba keeps the top byte as alpha, which the scrims need: 0x73 is
// 115 of 255, about 45% opaque.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Rounds to the nearest step: 30 to 241 at t = 0.5 is 135.5 and gives 136. The clamp matters when
// t leaves 0..1: 200 to 250 at t = 1.5 is 275 and gives 255.
int lerpChannel(int a, int b, double t) { return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255); }

// Alpha is blended like the colour channels, without premultiplying: halfway between the scrims,
// 115 and 166 give 141.
QColor lerpColor(const QColor& a, const QColor& b, double t) {
  return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

}  // namespace

const std::array<AppColors::Token, AppColors::kTokenCount>& AppColors::tokens() {
  // The array accepts fewer rows than its size: a forgotten one would leave a null name and a null
  // member pointer at the end, which the loops below would then follow.
  static const std::array<Token, kTokenCount> list{{
      {"canvas", &AppColors::canvas},
      {"surface", &AppColors::surface},
      {"surfaceAlt", &AppColors::surfaceAlt},
      {"brand", &AppColors::brand},
      {"brandStrong", &AppColors::brandStrong},
      {"brandStronger", &AppColors::brandStronger},
      {"onBrand", &AppColors::onBrand},
      {"brandInk", &AppColors::brandInk},
      {"brandSoft", &AppColors::brandSoft},
      {"brandTint", &AppColors::brandTint},
      {"brandLine", &AppColors::brandLine},
      {"ink", &AppColors::ink},
      {"inkSoft", &AppColors::inkSoft},
      {"inkMuted", &AppColors::inkMuted},
      {"border", &AppColors::border},
      {"divider", &AppColors::divider},
      {"good", &AppColors::good},
      {"goodInk", &AppColors::goodInk},
      {"goodSoft", &AppColors::goodSoft},
      {"warn", &AppColors::warn},
      {"warnSoft", &AppColors::warnSoft},
      {"bad", &AppColors::bad},
      {"badSoft", &AppColors::badSoft},
      {"info", &AppColors::info},
      {"infoSoft", &AppColors::infoSoft},
      {"scrim", &AppColors::scrim},
  }};
  return list;
}

const AppColors& AppColors::light() {
  // Designated initialisers must keep the order of the fields in the struct. A field left out
  // compiles and holds an invalid colour.
  static const AppColors palette{
      .canvas = argb(0xFFF1EFEB),
      .surface = argb(0xFFFFFFFF),
      .surfaceAlt = argb(0xFFF8F6F3),
      .brand = argb(0xFFFE5F1E),
      .brandStrong = argb(0xFFF44801),
      .brandStronger = argb(0xFFD03D01),
      .onBrand = argb(0xFFFFFFFF),
      .brandInk = argb(0xFFC13901),
      .brandSoft = argb(0xFFFAE0D6),
      .brandTint = argb(0xFFFDF3EF),
      .brandLine = argb(0xFFF4D1C2),
      .ink = argb(0xFF1C1A17),
      .inkSoft = argb(0xFF4A453E),
      .inkMuted = argb(0xFF6E6862),
      .border = argb(0xFFE6E2DC),
      .divider = argb(0xFFF0EDE8),
      .good = argb(0xFF1A7F4F),
      .goodInk = argb(0xFF177547),
      .goodSoft = argb(0xFFDCF1E5),
      .warn = argb(0xFF8A5A06),
      .warnSoft = argb(0xFFFDF0D5),
      .bad = argb(0xFFB31942),
      .badSoft = argb(0xFFFBE0E7),
      .info = argb(0xFF1D5C8F),
      .infoSoft = argb(0xFFE0EEFA),
      .scrim = argb(0x731C1A17),
  };
  return palette;
}

const AppColors& AppColors::dark() {
  // brand and onBrand equal their light values, so they stay constant through a blend of the two
  // palettes. brandStrong and brandStronger grow lighter than brand here, while in the light
  // palette they grow darker.
  static const AppColors palette{
      .canvas = argb(0xFF1E1E2C),
      .surface = argb(0xFF232334),
      .surfaceAlt = argb(0xFF2A2A3C),
      .brand = argb(0xFFFE5F1E),
      .brandStrong = argb(0xFFFE763E),
      .brandStronger = argb(0xFFFE8F62),
      .onBrand = argb(0xFFFFFFFF),
      .brandInk = argb(0xFFFE8F62),
      .brandSoft = argb(0xFF3D2A31),
      .brandTint = argb(0xFF2E2633),
      .brandLine = argb(0xFF58312F),
      .ink = argb(0xFFE8E9F0),
      .inkSoft = argb(0xFFC4C6D6),
      .inkMuted = argb(0xFFA5A8BE),
      .border = argb(0xFF707092),
      .divider = argb(0xFF343449),
      .good = argb(0xFF4EC98A),
      .goodInk = argb(0xFF4EC98A),
      .goodSoft = argb(0xFF163527),
      .warn = argb(0xFFD9A441),
      .warnSoft = argb(0xFF382A12),
      .bad = argb(0xFFEF7D92),
      .badSoft = argb(0xFF3A1B24),
      .info = argb(0xFF6AAEE8),
      .infoSoft = argb(0xFF14293A),
      .scrim = argb(0xA608080E),
  };
  return palette;
}

AppColors AppColors::lerp(const AppColors* other, double t) const {
  if (other == nullptr) return *this;
  AppColors out;
  for (const auto& token : tokens()) out.*token.member = lerpColor(this->*token.member, other->*token.member, t);
  return out;
}

bool operator==(const AppColors& a, const AppColors& b) {
  return std::all_of(AppColors::tokens().begin(), AppColors::tokens().end(), [&](const AppColors::Token& token) {
    // Compares 8-bit ARGB values, so the finer precision or colour model a QColor may carry makes
    // no difference.
    return (a.*token.member).rgba() == (b.*token.member).rgba();
  });
}

}  // namespace ivrelt
