/*
 * Finds out whether the desktop wants animations and holds the answer as the notifier's state.
 * build() starts the question and gives true at once; ask() then queries Windows or the settings
 * portal over D-Bus, or takes true on other builds. The result reaches answer() later, from the
 * event loop. asking_ is the context of the timer and of the reply, so destroying it drops an
 * answer still on its way.
 */
#include "features/till/model/desktop_motion.h"

#include <QTimer>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(IVRELT_HAS_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#endif

namespace ivrelt {

namespace {

#if defined(IVRELT_HAS_DBUS) && !defined(Q_OS_WIN)
// The portal's "enable-animations" of the desktop interface settings; on when it is not a boolean.
bool portalAnimates(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return true;
  // The value can arrive wrapped in several variants. Each layer is peeled off, or the check for a
  // boolean would see the wrapper and answer true even for false.
  QVariant value = reply.arguments().constFirst();
  while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  if (value.typeId() != QMetaType::Bool) return true;
  return value.toBool();
}
#endif

}  // namespace

bool DesktopMotionController::build() {
  // Must exist before ask() uses it. A new build replaces it, which also drops the earlier
  // question.
  asking_ = std::make_unique<QObject>();
  ask();
  return true;
}

void DesktopMotionController::ask() {
  const auto later = [this](bool animate) {
    // The zero delay lets build() return its own true before the answer sets the state.
    QTimer::singleShot(0, asking_.get(), [this, animate] { answer(animate); });
  };
#if defined(Q_OS_WIN)
  BOOL on = TRUE;
  // A failed query counts as on.
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) on = TRUE;
  later(on != FALSE);
#elif defined(IVRELT_HAS_DBUS)
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return later(true);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
  // After 300 ms without a reply the call ends in an error, which portalAnimates reads as on.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 300), asking_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, asking_.get(), [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    answer(portalAnimates(w->reply()));
  });
#else
  later(true);
#endif
}

const NotifierProvider<DesktopMotionController> desktopMotionProvider{"desktopMotionProvider"};

}  // namespace ivrelt
