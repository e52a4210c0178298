/*
 * Keeps the icon outlines as short path strings and declares the function that turns one into a
 * QIcon. The colour is painted into the pixmaps, so a change of theme needs a new icon.
 */
#pragma once
// The line icons of the categories screens, drawn in the theme's colours.
#include <QColor>
#include <QIcon>

namespace ivrelt::category_icons {

inline constexpr char kChevronDown[] = "M 6 9 L 12 15 L 18 9";
inline constexpr char kChevronRight[] = "M 9 6 L 15 12 L 9 18";
inline constexpr char kArrowUp[] = "M 12 19 L 12 5 M 6 11 L 12 5 L 18 11";
inline constexpr char kArrowDown[] = "M 12 5 L 12 19 M 6 13 L 12 19 L 18 13";
inline constexpr char kPlus[] = "M 12 5 L 12 19 M 5 12 L 19 12";
inline constexpr char kPencil[] = "M 4 20 L 8 19 L 19 8 L 16 5 L 5 16 Z";
inline constexpr char kBin[] = "M 5 7 L 19 7 M 10 4 L 14 4 M 7 7 L 8 20 L 16 20 L 17 7";
inline constexpr char kTiles[] = "R 4 4 7 7 1 R 13 4 7 7 1 R 4 13 7 7 1 R 13 13 7 7 1";
inline constexpr char kFilterOff[] = "M 4 5 L 20 5 L 14 12 L 14 19 L 10 17 L 10 12 Z M 3 3 L 21 21";
inline constexpr char kInbox[] =
    "M 4 13 L 4 19 L 20 19 L 20 13 L 17 5 L 7 5 Z M 4 13 L 9 13 L 10 15 L 14 15 L 15 13 L 20 13";
inline constexpr char kPicture[] = "R 4 5 16 14 2 O 9 10 2 M 4 17 L 10 12 L 14 15 L 16 13 L 20 16";

// The disabled picture sets the alpha to 0.3 outright, so a colour already at 0.5 also fades to
// 0.3.
QIcon lineIcon(const char* ops, const QColor& color, int size = 20);

}  // namespace ivrelt::category_icons
