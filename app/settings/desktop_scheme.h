#pragma once
// The desktop's own light or dark choice, for the theme mode that follows the system.
#include <optional>

#include "app/settings/device_settings.h"
#include "core/ui/theme.h"

namespace ivrelt {

// What the desktop says: dark, light, or nothing (no desktop setting, or no preference). Asked
// anew at each call, never of the palette this program itself has set.
std::optional<Brightness> desktopBrightness();

// The brightness a theme mode stands for; a system mode follows the desktop, light when it
// says nothing.
Brightness brightnessFor(ThemeMode mode, std::optional<Brightness> desktop);

}  // namespace ivrelt
