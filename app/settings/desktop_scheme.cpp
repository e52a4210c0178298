#include "app/settings/desktop_scheme.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <QSettings>
#elif defined(IVRELT_HAS_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#endif

namespace ivrelt {

namespace {

#if defined(IVRELT_HAS_DBUS)
// The desktop portal's "color-scheme": 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<Brightness> portalBrightness() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  // Start-up must not hang on a portal that does not answer.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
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
  return std::nullopt;
}
#endif

}  // namespace

std::optional<Brightness> desktopBrightness() {
#if defined(Q_OS_WIN)
  const QSettings personalize(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
      QSettings::NativeFormat);
  const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
  if (!light.isValid()) return std::nullopt;
  return light.toInt() == 0 ? Brightness::dark : Brightness::light;
#elif defined(IVRELT_HAS_DBUS)
  return portalBrightness();
#else
  return std::nullopt;
#endif
}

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
