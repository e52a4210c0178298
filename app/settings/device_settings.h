#pragma once
// The choices that belong to this computer rather than to a user or a shop: the language, the
// theme mode and the counter-only lock, kept in the local database's preferences.
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

#include "core/state/provider_container.h"
#include "l10n/strings.h"

namespace ivrelt {

enum class ThemeMode { system, light, dark };

// "system", "light", "dark": the stored form.
QString themeModeName(ThemeMode mode);
// The mode whose name equals the text exactly.
std::optional<ThemeMode> themeModeFromName(const QString& name);

// The fields a copy changes; those left empty keep their value.
struct DeviceSettingsChange {
  std::optional<QString> locale = std::nullopt;
  std::optional<ThemeMode> themeMode = std::nullopt;
  std::optional<bool> posLock = std::nullopt;
};

struct DeviceSettings {
  QString locale = QStringLiteral("bn");  // "bn" or "en"
  ThemeMode themeMode = ThemeMode::light;
  bool posLock = false;
  // The stored values have been read (or could not be, and the defaults stand).
  bool loaded = false;

  // Bengali, light, unlocked, not loaded: what everyone sees until the preferences are read.
  static const DeviceSettings& initial();
  // The copy always counts as loaded.
  DeviceSettings copyWith(const DeviceSettingsChange& change) const;

  friend bool operator==(const DeviceSettings&, const DeviceSettings&) = default;
};

// Loads the preferences once, on first read (without waiting: the state starts as initial())
// and holds them for the container's life. Each setter changes the state at once, then writes
// its preference; the returned task ends with that write (and fails with it, the new value
// staying in memory). A setter used before the load ends is overwritten in memory by it.
class DeviceSettingsController : public Notifier<DeviceSettings> {
 public:
  DeviceSettings build() override;

  QCoro::Task<> setLocale(const QString& locale);
  // "bn" -> "en", anything else -> "bn".
  QCoro::Task<> toggleLocale();
  QCoro::Task<> setThemeMode(ThemeMode mode);
  // On stores "1"; off deletes the row.
  QCoro::Task<> setPosLock(bool on);

 private:
  QCoro::Task<> load();
  QCoro::Task<> storePref(QString key, std::optional<QString> value);
};

extern const NotifierProvider<DeviceSettingsController> deviceSettingsProvider;

// Told when the preferences cannot be read; the settings then fall back to the defaults, loaded,
// so start-up never stops at the splash page. By default writes the error to the debug output;
// the error reporter overrides it to report the error as uncaught.
using SettingsErrorHandler = std::function<void(std::exception_ptr)>;
extern const Provider<SettingsErrorHandler> settingsErrorHandlerProvider;

// The strings lookup in the device's language. Code outside the widget tree (printing) reads it
// once per operation; a change of theme or lock leaves it (and its listeners) alone.
extern const Provider<PosStrings> stringsProvider;

}  // namespace ivrelt
