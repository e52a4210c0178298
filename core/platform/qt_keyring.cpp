/*
 * Answers the storage's keyring requests through QtKeychain, and finds out beforehand over D-Bus
 * whether a Secret Service is there to ask. The probe uses a private bus connection that it closes
 * again. Read, write and remove share one path: makeJob sets up a job, runJob starts it and waits
 * for its finished signal, and answerOf turns the job's error into a KeyringAnswer. Keyring errors
 * therefore come back as a status, and the caller decides what to throw.
 */
#include "core/platform/qt_keyring.h"

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QMetaObject>
#include <QScopeGuard>

#include <optional>

namespace ivrelt::platform {

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
// Applies to each bus call, not to the whole probe: two unanswered questions take up to 2000 +
// 2000 = 4000 ms.
constexpr int kProbeTimeoutMs = 2000;

// The session bus as libdbus and GDBus find it, but without autolaunch: starting a bus only to
// find no keyring on it would leave a daemon behind.
std::optional<QString> sessionBusAddress() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // The socket must exist before its address is used. With XDG_RUNTIME_DIR=/run/user/1000 and a
  // "bus" entry in it, the result is unix:path=/run/user/1000/bus.
  if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) {
    return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
  }
  return std::nullopt;
}

// A call to the bus itself, with no argument or one text.
QDBusPendingCall askBus(const QDBusConnection& bus, const QString& method,
                        const std::optional<QString>& argument = {}) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), method);
  if (argument) call << *argument;
  // A call that times out yields an error message as its reply, so callers check the reply's type
  // before its arguments.
  return bus.asyncCall(call, kProbeTimeoutMs);
}

// Qt hands out an existing connection when a name is reused, so each probe gets its own (…-1,
// …-2); otherwise one probe could close the connection under another.
QString probeConnectionName() {
  static int probes = 0;
  return QStringLiteral("ivrelt-keyring-probe-%1").arg(++probes);
}

const QString kNameHasOwner = QStringLiteral("NameHasOwner");
const QString kListActivatableNames = QStringLiteral("ListActivatableNames");

QString errorName(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError:
      return QStringLiteral("no error");
    case QKeychain::EntryNotFound:
      return QStringLiteral("entry not found");
    case QKeychain::CouldNotDeleteEntry:
      return QStringLiteral("could not delete the entry");
    case QKeychain::AccessDeniedByUser:
      return QStringLiteral("access denied by the user");
    case QKeychain::AccessDenied:
      return QStringLiteral("access denied");
    case QKeychain::NoBackendAvailable:
      return QStringLiteral("no keyring available");
    case QKeychain::NotImplemented:
      return QStringLiteral("not implemented");
    // Leaves the switch for the general text below, as does a value that no case covers.
    case QKeychain::OtherError:
      break;
  }
  return QStringLiteral("keyring error");
}

// QtKeychain's messages describe the keyring's state; they never hold the secret.
KeyringAnswer answerOf(const QKeychain::Job& job, QString value = {}) {
  // The status starts as done. `value` is used only on success, so whatever a failed job holds as
  // text is dropped.
  KeyringAnswer answer;
  if (job.error() == QKeychain::NoError) {
    answer.text = std::move(value);
  } else if (job.error() == QKeychain::EntryNotFound) {
    answer.status = KeyringAnswer::Status::notFound;
  } else {
    answer.status = KeyringAnswer::Status::failed;
    answer.text = QStringLiteral("%1 (%2)").arg(errorName(job.error()), job.errorString());
  }
  return answer;
}

// The coroutine may be resumed from inside the job's own finished signal, so the job is deleted
// later from the event loop and not under its emitter.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, DeleteLater> makeJob(const QString& service, const QString& key) {
  std::unique_ptr<JobType, DeleteLater> job(new JobType(service));
  // A job deletes itself after finishing by default; here the unique_ptr owns it, and its error
  // and text are still read afterwards.
  job->setAutoDelete(false);
  // Off: its "fallback" is a plain-text settings file.
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

QCoro::Task<void> runJob(QKeychain::Job& job) {
  // Started from the event loop, once this coroutine already waits for the signal.
  QMetaObject::invokeMethod(
      &job, [&job] { job.start(); }, Qt::QueuedConnection);
  // The signal comes for success and failure alike, so the result is read from the job. The caller
  // must keep the job alive until then.
  co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

QCoro::Task<bool> QtKeyring::available() {
  const auto address = sessionBusAddress();
  if (!address) co_return false;
  const QString name = probeConnectionName();
  const QDBusConnection bus = QDBusConnection::connectToBus(*address, name);
  // Set up before the connection is tested, so every way out, a failed connection included, gives
  // the name back to Qt.
  const auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
  if (!bus.isConnected()) co_return false;

  const QDBusMessage owned = co_await askBus(bus, kNameHasOwner, kSecretService);
  // An error, a timeout or "no owner" all lead on to the second question.
  if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool()) co_return true;
  // A service that is not running still counts when the bus can start it on demand; without a
  // proper reply here the answer is false.
  const QDBusMessage startable = co_await askBus(bus, kListActivatableNames);
  co_return startable.type() ==
      QDBusMessage::ReplyMessage&& startable.arguments().value(0).toStringList().contains(kSecretService);
}

QCoro::Task<KeyringAnswer> QtKeyring::read(QString key) {
  const auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await runJob(*job);
  co_return answerOf(*job, job->textData());
}

QCoro::Task<KeyringAnswer> QtKeyring::write(QString key, QString value) {
  const auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  // The text has to be set before runJob, which starts the job.
  job->setTextData(value);
  co_await runJob(*job);
  co_return answerOf(*job);
}

QCoro::Task<KeyringAnswer> QtKeyring::remove(QString key) {
  const auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await runJob(*job);
  // Deleting a key that is not there gives notFound, not failed.
  co_return answerOf(*job);
}

}  // namespace ivrelt::platform
