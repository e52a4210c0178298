#pragma once
// The 26 colour tokens every screen takes its colours from, in a light and a dark palette.
#include <QColor>

#include <array>

namespace ivrelt {

struct AppColors {
  QColor canvas;
  QColor surface;
  QColor surfaceAlt;
  QColor brand;
  QColor brandStrong;
  QColor brandStronger;
  QColor onBrand;
  QColor brandInk;
  QColor brandSoft;
  QColor brandTint;
  QColor brandLine;
  QColor ink;
  QColor inkSoft;
  QColor inkMuted;
  QColor border;
  QColor divider;
  QColor good;
  QColor goodInk;
  QColor goodSoft;
  QColor warn;
  QColor warnSoft;
  QColor bad;
  QColor badSoft;
  QColor info;
  QColor infoSoft;
  QColor scrim;

  struct Token {
    const char* name;
    QColor AppColors::*member;
  };
  static constexpr std::size_t kTokenCount = 26;
  // Every token with its name, in declaration order.
  static const std::array<Token, kTokenCount>& tokens();

  static const AppColors& light();
  static const AppColors& dark();

  // Each token interpolated channel by channel from this palette (t = 0) to the other (t = 1);
  // without another palette, this one unchanged.
  AppColors lerp(const AppColors* other, double t) const;

  friend bool operator==(const AppColors& a, const AppColors& b);
};

}  // namespace ivrelt
