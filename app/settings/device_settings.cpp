/*
 * Loads this computer's language, theme mode and counter lock from the local database, holds them
 * as one state and writes changes back. build() starts load() and returns the defaults; load()
 * later replaces them with the stored values, or with loaded defaults plus a call to the error
 * handler when reading fails. The setters change the state first and then write a single
 * preference through storePref(). The providers at the end expose the state, the error handler and
 * the strings of the current language.
 */
#include "app/settings/device_settings.h"

#include <QDebug>

#include <qcoro/qcorotimer.h>

#include <array>
#include <chrono>
#include <memory>
#include <utility>

#include "core/db/app_database.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

const QString kLocaleKey = QStringLiteral("locale");
const QString kThemeModeKey = QStringLiteral("themeMode");
const QString kPosLockKey = QStringLiteral("posLock");

// These are the modes themeModeFromName() can find; a mode left out of this list would be stored
// but not recognised when read back.
constexpr std::array kThemeModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};

// Rethrowing is the way to reach the text inside an exception_ptr; the pointer must not be null.
QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("non-standard exception");
  }
}

DeviceSettings fromStored(const std::optional<QString>& locale, const std::optional<QString>& themeMode,
                          const std::optional<QString>& posLock) {
  DeviceSettings s;
  // Only the exact text "en" leaves the default; a missing row or another text keeps "bn".
  if (locale == QStringLiteral("en")) s.locale = QStringLiteral("en");
  // A missing row keeps the default mode, and an unknown name gives light.
  if (themeMode) s.themeMode = themeModeFromName(*themeMode).value_or(ThemeMode::light);
  s.posLock = posLock == QStringLiteral("1");
  s.loaded = true;
  return s;
}

// An empty change keeps the initial values, but copyWith() marks the copy as loaded.
DeviceSettings loadedDefaults() { return DeviceSettings::initial().copyWith({}); }

}  // namespace

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return QStringLiteral("system");
    case ThemeMode::light:
      return QStringLiteral("light");
    case ThemeMode::dark:
      return QStringLiteral("dark");
  }
  return QStringLiteral("light");
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
  for (ThemeMode mode : kThemeModes) {
    if (themeModeName(mode) == name) return mode;
  }
  return std::nullopt;
}

const DeviceSettings& DeviceSettings::initial() {
  static const DeviceSettings value;
  return value;
}

DeviceSettings DeviceSettings::copyWith(const DeviceSettingsChange& change) const {
  DeviceSettings next = *this;
  if (change.locale) next.locale = *change.locale;
  if (change.themeMode) next.themeMode = *change.themeMode;
  if (change.posLock) next.posLock = *change.posLock;
  next.loaded = true;
  return next;
}

DeviceSettings DeviceSettingsController::build() {
  // The task is not awaited: load() runs up to its first suspension, and the rest follows from the
  // event loop.
  load();
  return DeviceSettings::initial();
}

QCoro::Task<> DeviceSettingsController::load() {
  auto self = retain();
  // The state is set once build() has returned; a result delivered during it would be lost.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!mounted()) co_return;
  std::exception_ptr error;
  DeviceSettings next;
  try {
    const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
    const std::optional<QString> locale = co_await db->pref(kLocaleKey);
    const std::optional<QString> themeMode = co_await db->pref(kThemeModeKey);
    const std::optional<QString> posLock = co_await db->pref(kPosLockKey);
    next = fromStored(locale, themeMode, posLock);
  } catch (...) {
    error = std::current_exception();
    next = loadedDefaults();
  }
  // The notifier may have gone while the database was being read, so this is checked again before
  // the state is touched.
  if (!mounted()) co_return;
  // The state is set before the handler is told, so the settings count as loaded even if the
  // handler throws.
  setState(std::move(next));
  if (error) {
    try {
      ref().read(settingsErrorHandlerProvider)(error);
    } catch (...) {
      qWarning("settings: the error handler threw");
    }
  }
}

// Key and value are taken by value because the coroutine outlives the caller's arguments once it
// suspends.
QCoro::Task<> DeviceSettingsController::storePref(QString key, std::optional<QString> value) {
  auto self = retain();
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  co_await db->setPref(key, value);
}

QCoro::Task<> DeviceSettingsController::setLocale(const QString& locale) {
  // The setter is a plain function, so listeners see the new language before the write begins.
  setState(state().copyWith({.locale = locale}));
  return storePref(kLocaleKey, locale);
}

QCoro::Task<> DeviceSettingsController::toggleLocale() {
  return setLocale(state().locale == QStringLiteral("bn") ? QStringLiteral("en") : QStringLiteral("bn"));
}

QCoro::Task<> DeviceSettingsController::setThemeMode(ThemeMode mode) {
  setState(state().copyWith({.themeMode = mode}));
  return storePref(kThemeModeKey, themeModeName(mode));
}

QCoro::Task<> DeviceSettingsController::setPosLock(bool on) {
  setState(state().copyWith({.posLock = on}));
  return storePref(kPosLockKey, on ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
}

const NotifierProvider<DeviceSettingsController> deviceSettingsProvider{"deviceSettingsProvider"};

const Provider<SettingsErrorHandler> settingsErrorHandlerProvider{
    "settingsErrorHandlerProvider", [](Ref&) -> SettingsErrorHandler {
      return [](const std::exception_ptr& error) {
        qDebug().noquote() << QStringLiteral("Unexpected error: ") + describe(error) +
                                  QStringLiteral("\n(stack trace unavailable)");
      };
    }};

const Provider<PosStrings> stringsProvider{
    "stringsProvider", [](Ref& ref) {
      // Only the locale is watched, so "bn" to "en" builds a new lookup while a theme change does
      // not.
      return PosStrings(ref.watch(select(deviceSettingsProvider, [](const DeviceSettings& s) { return s.locale; })));
    }};

}  // namespace ivrelt
