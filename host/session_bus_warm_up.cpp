#include "host/session_bus_warm_up.h"

#include <QGuiApplication>
#include <QString>

#ifdef IVRELT_HOST_HAS_DBUS
#include <QDBusConnection>
#endif

namespace ivrelt::host {

namespace {

// Whether the platform in use has a bridge that connects before the first frame.
bool platformConnectsAtStart() {
#if defined(Q_OS_LINUX) && defined(IVRELT_HOST_HAS_DBUS)
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
#else
  return false;
#endif
}

}  // namespace

SessionBusWarmUp::SessionBusWarmUp() {
#ifdef IVRELT_HOST_HAS_DBUS
  // Qt makes the one session connection of the process and hands the same one to every caller,
  // from any thread; with no bus it answers a closed one, as the bridge would find it.
  if (platformConnectsAtStart()) thread_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
#endif
}

SessionBusWarmUp::~SessionBusWarmUp() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace ivrelt::host
