/*
 * Learns whether the desktop prefers dark or light and combines that with the chosen theme mode
 * into one brightness. build() sends the question and returns nothing; answer() then sets the
 * state in a later turn of the event loop, with a value from the registry on Windows, from the
 * desktop portal where D-Bus is compiled in, and with nothing elsewhere. The pending timer or call
 * hangs on asking_, so its lifetime bounds the wait for an answer.
 */
#include "app/settings/desktop_scheme.h"

#include <QTimer>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <QSettings>
#elif defined(IVRELT_HAS_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

namespace ivrelt {

namespace {

#if defined(Q_OS_WIN)
// An absent registry value counts as no answer, not as light, so the fallback stays in
// brightnessFor().
std::optional<Brightness> registryBrightness() {
  const QSettings personalize(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
      QSettings::NativeFormat);
  const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
  if (!light.isValid()) return std::nullopt;
  return light.toInt() == 0 ? Brightness::dark : Brightness::light;
}
#elif defined(IVRELT_HAS_DBUS)
// The desktop portal's "color-scheme": 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<Brightness> portalBrightness(const QDBusMessage& reply) {
  // A call that failed or ran out of time comes back as an error message, not a ReplyMessage, and
  // ends here as nothing.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  QVariant value = reply.arguments().constFirst();
  // The value comes wrapped in a variant, by some portals twice.
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (scheme == 1) return Brightness::dark;
  if (scheme == 2) return Brightness::light;
  // Both 0 and numbers outside the three known ones count as no preference.
  return std::nullopt;
}
#endif

}  // namespace

std::optional<Brightness> DesktopSchemeController::build() {
  // This must exist before ask(), which hands it to the timer or the watcher as context object.
  // Building again replaces it and so drops the earlier question.
  asking_ = std::make_unique<QObject>();
  ask();
  return std::nullopt;
}

void DesktopSchemeController::ask() {
  // An answer at hand still comes a turn later: the state is set once build() has returned.
  const auto later = [this](std::optional<Brightness> brightness) {
    QTimer::singleShot(0, asking_.get(), [this, brightness] { answer(brightness); });
  };
#if defined(Q_OS_WIN)
  later(registryBrightness());
#elif defined(IVRELT_HAS_DBUS)
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return later(std::nullopt);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 300), asking_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, asking_.get(), [this](QDBusPendingCallWatcher* w) {
    // The watcher is still emitting its signal here, so it can only be deleted once control is
    // back in the event loop.
    w->deleteLater();
    answer(portalBrightness(w->reply()));
  });
#else
  later(std::nullopt);
#endif
}

const NotifierProvider<DesktopSchemeController> desktopSchemeProvider{"desktopSchemeProvider"};

Brightness brightnessFor(ThemeMode mode, std::optional<Brightness> desktop) {
  switch (mode) {
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::system:
      return desktop.value_or(Brightness::light);
  }
  return Brightness::light;
}

}  // namespace ivrelt
