#include "core/platform/keychain_secure_storage.h"

#include <QMetaObject>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <dpapi.h>
#include <windows.h>
#else
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScopeGuard>
#endif

namespace ivrelt::platform {

void OperationQueue::handOver() {
  if (waiters_.empty()) {
    busy_ = false;
    return;
  }
  const auto next = waiters_.front();
  waiters_.pop_front();
  // From the event loop, so that a run of operations does not nest one inside the other.
  QMetaObject::invokeMethod(
      context_.get(), [next] { next.resume(); }, Qt::QueuedConnection);
}

namespace {

SecureStorageError failure(const char* operation, const QString& key, const QString& reason) {
  return SecureStorageError(
      QStringLiteral("secure storage: %1 \"%2\" failed: %3").arg(QLatin1String(operation), key, reason).toStdString());
}

}  // namespace

#ifdef Q_OS_WIN

namespace {

QByteArray protect(const QByteArray& plain, const QString& key) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw failure("writing", key, QStringLiteral("encryption error %1").arg(GetLastError()));
  }
  QByteArray sealed(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
  LocalFree(out.pbData);
  return sealed;
}

std::optional<QByteArray> unprotect(const QByteArray& sealed) {
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  QByteArray plain(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return plain;
}

// The file's entries; nothing when it exists but cannot be opened, decrypted or decoded.
std::optional<QJsonObject> loadEntries(const QString& path) {
  QFile file(path);
  if (!file.exists()) return QJsonObject();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto plain = unprotect(file.readAll());
  if (!plain) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(*plain);
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

void saveEntries(const QString& path, const QJsonObject& entries, const QString& key) {
  const QByteArray sealed = protect(QJsonDocument(entries).toJson(QJsonDocument::Compact), key);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(sealed) != sealed.size() || !file.commit()) {
    throw failure("writing", key, file.errorString());
  }
}

}  // namespace

DpapiSecureStorage::DpapiSecureStorage(QString path) : path_(std::move(path)) {
  if (path_.isEmpty()) {
    path_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/secure_storage.dat");
  }
}

QCoro::Task<std::optional<QString>> DpapiSecureStorage::read(QString key) {
  const auto entries = loadEntries(path_);
  if (!entries) throw failure("reading", key, QStringLiteral("the file cannot be decrypted"));
  const auto it = entries->constFind(key);
  if (it == entries->constEnd()) co_return std::nullopt;
  co_return it->toString();
}

QCoro::Task<void> DpapiSecureStorage::write(QString key, QString value) {
  // A file that cannot be decrypted is lost already; replacing it lets the user sign in again.
  QJsonObject entries = loadEntries(path_).value_or(QJsonObject());
  entries.insert(key, value);
  saveEntries(path_, entries, key);
  co_return;
}

QCoro::Task<void> DpapiSecureStorage::remove(QString key) {
  QJsonObject entries = loadEntries(path_).value_or(QJsonObject());
  if (!entries.contains(key)) co_return;
  entries.remove(key);
  saveEntries(path_, entries, key);
}

#else

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
constexpr int kProbeTimeoutMs = 2000;

// The session bus as libdbus and GDBus find it, but without autolaunch: starting a bus only to
// find no keyring on it would leave a daemon behind.
std::optional<QString> sessionBusAddress() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) {
    return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
  }
  return std::nullopt;
}

// A call to the bus itself, with no argument or one text. Outside the coroutine: it builds an
// initializer list (core/async/async.h, rule 2).
QDBusPendingCall askBus(const QDBusConnection& bus, const QString& method,
                        const std::optional<QString>& argument = {}) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), method);
  if (argument) call << *argument;
  return bus.asyncCall(call, kProbeTimeoutMs);
}

QString probeConnectionName() {
  static int probes = 0;
  return QStringLiteral("ivrelt-keyring-probe-%1").arg(++probes);
}

const QString kNameHasOwner = QStringLiteral("NameHasOwner");
const QString kListActivatableNames = QStringLiteral("ListActivatableNames");

// True when a session bus answers and the Secret Service is on it or can be started by it.
QCoro::Task<bool> secretServiceAvailable() {
  const auto address = sessionBusAddress();
  if (!address) co_return false;
  const QString name = probeConnectionName();
  const QDBusConnection bus = QDBusConnection::connectToBus(*address, name);
  const auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
  if (!bus.isConnected()) co_return false;

  const QDBusMessage owned = co_await askBus(bus, kNameHasOwner, kSecretService);
  if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool()) co_return true;
  const QDBusMessage startable = co_await askBus(bus, kListActivatableNames);
  co_return startable.type() ==
      QDBusMessage::ReplyMessage&& startable.arguments().value(0).toStringList().contains(kSecretService);
}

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
    case QKeychain::OtherError:
      break;
  }
  return QStringLiteral("keyring error");
}

// QtKeychain's messages describe the keyring's state; they never hold the secret.
SecureStorageError jobFailure(const char* operation, const QString& key, const QKeychain::Job& job) {
  return failure(operation, key, QStringLiteral("%1 (%2)").arg(errorName(job.error()), job.errorString()));
}

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, DeleteLater> makeJob(const QString& service, const QString& key) {
  std::unique_ptr<JobType, DeleteLater> job(new JobType(service));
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
  co_await qCoro(&job, &QKeychain::Job::finished);
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service, QString markerPath)
    : service_(std::move(service)), markerPath_(std::move(markerPath)) {}

bool KeychainSecureStorage::knownAbsent(const QString& key) {
  if (markerPath_.isEmpty() || backend_ != Backend::undecided) return false;
  if (!markerRead_) {
    markerRead_ = true;
    QFile file(markerPath_);
    if (file.open(QIODevice::ReadOnly)) {
      const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
      // A marker that cannot be read is no marker: the keyring is asked.
      if (doc.isArray()) {
        QStringList keys;
        for (const QJsonValue& v : doc.array()) keys << v.toString();
        marked_ = keys;
      }
    }
  }
  return marked_ && !marked_->contains(key);
}

void KeychainSecureStorage::mark(const QString& key, bool stored) {
  if (markerPath_.isEmpty()) return;
  markerRead_ = true;
  QStringList keys = marked_.value_or(QStringList());
  // Only what outlives this run: entries kept in memory are gone at the next start.
  const bool listed = keys.contains(key);
  const bool keep = stored && backend_ == Backend::keychain;
  if (marked_ && listed == keep) return;
  if (keep && !listed) keys << key;
  if (!keep) keys.removeAll(key);
  marked_ = keys;
  QDir().mkpath(QFileInfo(markerPath_).absolutePath());
  QSaveFile file(markerPath_);
  QJsonArray list;
  for (const QString& k : keys) list.append(k);
  // A marker not written leaves the old one, or none: the keyring is then asked again.
  if (file.open(QIODevice::WriteOnly)) {
    file.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    if (!file.commit()) qInfo("secure storage: the marker of stored keys could not be written");
  }
}

QCoro::Task<void> KeychainSecureStorage::decideBackend() {
  if (backend_ != Backend::undecided) co_return;
  // Awaited in a statement of its own: g++ 12 resumes a co_await in the condition of ?: with a
  // stale `this`, and the assignment then writes to the stack.
  const bool available = co_await secretServiceAvailable();
  backend_ = available ? Backend::keychain : Backend::memoryOnly;
  if (backend_ == Backend::memoryOnly) {
    qInfo("secure storage: no keyring on the session bus; the session is kept for this run only");
  }
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
  const auto turn = co_await queue_.next();
  if (knownAbsent(key)) co_return std::nullopt;
  co_await decideBackend();
  if (backend_ == Backend::memoryOnly) {
    mark(key, false);
    co_return co_await memory_.read(key);
  }

  const auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await runJob(*job);
  if (job->error() == QKeychain::NoError) {
    mark(key, true);
    co_return job->textData();
  }
  if (job->error() == QKeychain::EntryNotFound) {
    mark(key, false);
    co_return std::nullopt;
  }
  throw jobFailure("reading", key, *job);
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
  const auto turn = co_await queue_.next();
  co_await decideBackend();
  if (backend_ == Backend::memoryOnly) {
    mark(key, false);
    co_return co_await memory_.write(key, value);
  }

  const auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  co_await runJob(*job);
  if (job->error() != QKeychain::NoError) throw jobFailure("writing", key, *job);
  mark(key, true);
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key) {
  const auto turn = co_await queue_.next();
  if (knownAbsent(key)) co_return;
  co_await decideBackend();
  if (backend_ == Backend::memoryOnly) {
    mark(key, false);
    co_return co_await memory_.remove(key);
  }

  const auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await runJob(*job);
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    throw jobFailure("deleting", key, *job);
  }
  mark(key, false);
}

#endif

}  // namespace ivrelt::platform
