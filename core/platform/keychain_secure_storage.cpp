/*
 * Stores text entries by key, along one of two routes chosen at build time. On Windows the entries
 * form one JSON object in a DPAPI-encrypted file, loaded anew for each operation and rewritten
 * whole for a change. Elsewhere an operation first takes its turn in the queue; a read or remove
 * may then be settled by the marker alone. Otherwise it waits for the gate, has the keyring opened
 * and probed, and the outcome, keyring or memory, holds for the rest of the run. A keyring that
 * fails, or a file that cannot be written, reaches the caller as a SecureStorageError thrown from
 * the coroutine.
 */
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
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/files/private_files.h"
#include "core/platform/module_entry.h"
#endif

namespace ivrelt::platform {

void OperationQueue::handOver() {
  if (waiters_.empty()) {
    busy_ = false;
    return;
  }
  // busy_ stays true while the next waiter is on its way through the event loop, so a next()
  // called in between joins the back of the queue and cannot overtake it.
  const auto next = waiters_.front();
  waiters_.pop_front();
  // From the event loop, so that a run of operations does not nest one inside the other.
  QMetaObject::invokeMethod(
      context_.get(), [next] { next.resume(); }, Qt::QueuedConnection);
}

namespace {

// The message names the key and the reason; callers must keep the stored value out of both.
SecureStorageError failure(const char* operation, const QString& key, const QString& reason) {
  return SecureStorageError(
      QStringLiteral("secure storage: %1 \"%2\" failed: %3").arg(QLatin1String(operation), key, reason).toStdString());
}

}  // namespace

#ifdef Q_OS_WIN

namespace {

// `key` is used only in the error message. With UI forbidden, DPAPI fails where it would otherwise
// prompt.
QByteArray protect(const QByteArray& plain, const QString& key) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw failure("writing", key, QStringLiteral("encryption error %1").arg(GetLastError()));
  }
  // DPAPI allocates the output and the caller must release it with LocalFree, so the bytes are
  // copied out first.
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
  // The decrypted bytes are wiped before this buffer goes back to the heap.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return plain;
}

// The file's entries; nothing when it exists but cannot be opened, decrypted or decoded.
std::optional<QJsonObject> loadEntries(const QString& path) {
  QFile file(path);
  // A missing file is an empty store, not a failure: a first read finds nothing and a first write
  // creates the file.
  if (!file.exists()) return QJsonObject();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto plain = unprotect(file.readAll());
  if (!plain) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(*plain);
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

// Encryption comes before the file is touched, and QSaveFile replaces the old file only in
// commit(), so a failure at any step leaves the earlier entries in place.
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
  // Thrown rather than returned as nothing, so that the caller can tell an unreadable file from a
  // key that was never stored.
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
  // An unreadable file counts as empty here, so it also ends at this line and stays as it is.
  if (!entries.contains(key)) co_return;
  entries.remove(key);
  saveEntries(path_, entries, key);
}

#else

// Loads nothing yet: the module is loaded when the returned opener is called. The entry point is
// found by name and cast unchecked, so its signature in the module must match KeyringModuleEntry.
KeyringOpener keyringModuleOpener(QString modulePath, QString service) {
  return [modulePath = std::move(modulePath), service = std::move(service)]() -> std::unique_ptr<Keyring> {
    const auto create =
        reinterpret_cast<KeyringModuleEntry>(loadModuleEntry(modulePath, kKeyringModuleEntry, "the keyring"));
    if (create == nullptr) return nullptr;
    return std::unique_ptr<Keyring>(create(service));
  };
}

// gateOpen_ is set from the member gate_, as the parameter has been moved from by then; this needs
// gate_ declared before gateOpen_. Without a gate it starts true and no operation waits.
KeychainSecureStorage::KeychainSecureStorage(KeyringOpener open, QString markerPath, Gate gate)
    : open_(std::move(open)), markerPath_(std::move(markerPath)), gate_(std::move(gate)), gateOpen_(!gate_) {}

struct KeychainSecureStorage::GateAwaiter {
  KeychainSecureStorage& storage;
  bool await_ready() const noexcept { return storage.gateOpen_; }
  void await_suspend(std::coroutine_handle<> waiter) {
    // One operation at a time (the queue): there is never more than one waiter.
    storage.gateWaiter_ = waiter;
    if (storage.gateAsked_) return;
    storage.gateAsked_ = true;
    KeychainSecureStorage* self = &storage;
    // A gate may call back before it returns, which resumes the coroutine and ends this awaiter;
    // nothing may touch the awaiter after this call.
    storage.gate_([self, alive = std::weak_ptr<int>(storage.alive_)] {
      // The weak pointer is tested first, because `self` dangles once the storage is gone. A
      // second call finds the gate open and does nothing.
      if (alive.expired() || self->gateOpen_) return;
      self->gateOpen_ = true;
      if (const auto next = std::exchange(self->gateWaiter_, {})) next.resume();
    });
  }
  void await_resume() const noexcept {}
};

bool KeychainSecureStorage::knownAbsent(const QString& key) {
  // Once the backend is decided the marker no longer answers. In memory-only mode it does not list
  // a key just written, so asking it would hide an entry that memory_ holds.
  if (markerPath_.isEmpty() || backend_ != Backend::undecided) return false;
  if (!markerRead_) {
    // Set before the file is opened, so a missing or damaged marker is tried once and not at every
    // operation.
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
  // No marker and an empty marker differ: with none the answer is false and the keyring is asked,
  // with [] it is true for every key. With ["a"], "b" is known absent and "a" is not.
  return marked_ && !marked_->contains(key);
}

void KeychainSecureStorage::mark(const QString& key, bool stored) {
  if (markerPath_.isEmpty()) return;
  markerRead_ = true;
  QStringList keys = marked_.value_or(QStringList());
  // Only what outlives this run: entries kept in memory are gone at the next start.
  const bool listed = keys.contains(key);
  const bool keep = stored && backend_ == Backend::keychain;
  // An unchanged list is not rewritten, but a first marker is written even when empty. If a read
  // finds no marker and the keyring lacks "a", the file becomes [], and the next start answers a
  // read of "a" without the bus.
  if (marked_ && listed == keep) return;
  if (keep && !listed) keys << key;
  if (!keep) keys.removeAll(key);
  marked_ = keys;
  QJsonArray list;
  for (const QString& k : keys) list.append(k);
  // The keys it names tell which accounts signed in here: the user's alone, like every other file.
  // A marker not written leaves the old one, or none: the keyring is then asked again.
  if (!makePrivateFolder(QFileInfo(markerPath_).absolutePath()) ||
      !writePrivateFile(markerPath_, QJsonDocument(list).toJson(QJsonDocument::Compact))) {
    qInfo("secure storage: the marker of stored keys could not be written");
  }
}

QCoro::Task<void> KeychainSecureStorage::decideBackend() {
  if (backend_ != Backend::undecided) co_return;
  co_await GateAwaiter{*this};
  // If the opener or the probe throws, backend_ stays undecided and the next operation tries
  // again, with the keyring already opened if there is one.
  if (!keyring_ && open_) keyring_ = open_();
  bool available = false;
  if (keyring_) {
    const bool answered = co_await keyring_->available();
    available = answered;
  }
  // Backend::keychain implies a non-null keyring_, which read, write and remove rely on when they
  // use it unchecked.
  backend_ = available ? Backend::keychain : Backend::memoryOnly;
  if (backend_ == Backend::memoryOnly) {
    qInfo("secure storage: no keyring on the session bus; the session is kept for this run only");
  }
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
  // The turn lives as long as the coroutine's locals, across its suspensions, and a throw ends it
  // too. While one operation waits for the gate, later ones wait behind it.
  const auto turn = co_await queue_.next();
  // Comes before decideBackend(), so a key known to be absent needs neither the gate nor the bus.
  if (knownAbsent(key)) co_return std::nullopt;
  co_await decideBackend();
  if (backend_ == Backend::memoryOnly) {
    mark(key, false);
    co_return co_await memory_.read(key);
  }

  const KeyringAnswer answer = co_await keyring_->read(key);
  if (answer.status == KeyringAnswer::Status::done) {
    mark(key, true);
    co_return answer.text;
  }
  if (answer.status == KeyringAnswer::Status::notFound) {
    mark(key, false);
    co_return std::nullopt;
  }
  // A failure says nothing about whether the key exists, so the marker is left alone.
  throw failure("reading", key, answer.text);
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
  const auto turn = co_await queue_.next();
  co_await decideBackend();
  if (backend_ == Backend::memoryOnly) {
    mark(key, false);
    co_return co_await memory_.write(key, value);
  }

  const KeyringAnswer answer = co_await keyring_->write(key, value);
  if (answer.status != KeyringAnswer::Status::done) throw failure("writing", key, answer.text);
  // Reached only once the keyring has confirmed the write; a refused one throws above and leaves
  // the marker unchanged.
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

  const KeyringAnswer answer = co_await keyring_->remove(key);
  // notFound counts as success, since the entry is gone either way, and the marker is updated for
  // it too.
  if (answer.status == KeyringAnswer::Status::failed) throw failure("deleting", key, answer.text);
  mark(key, false);
}

#endif

}  // namespace ivrelt::platform
