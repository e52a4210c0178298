#pragma once
// The system's own secret store behind the SecureStorage service.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/platform/in_memory_secure_storage.h"
#ifndef Q_OS_WIN
#include "core/platform/keyring.h"
#endif
#include "core/platform/secure_storage.h"

namespace ivrelt::platform {

// Lets one storage operation run at a time, in call order, also across suspensions.
class OperationQueue {
 public:
  class Turn;
  // Awaits the caller's turn; the turn ends when the returned Turn is destroyed.
  auto next() {
    struct Awaiter {
      OperationQueue& queue;
      bool await_ready() const noexcept {
        if (queue.busy_) return false;
        queue.busy_ = true;
        return true;
      }
      void await_suspend(std::coroutine_handle<> waiter) { queue.waiters_.push_back(waiter); }
      Turn await_resume() const noexcept { return Turn(queue); }
    };
    return Awaiter{*this};
  }

  class Turn {
   public:
    explicit Turn(OperationQueue& queue) : queue_(&queue) {}
    Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (queue_) queue_->handOver();
    }

   private:
    OperationQueue* queue_;
  };

 private:
  void handOver();

  bool busy_ = false;
  std::deque<std::coroutine_handle<>> waiters_;
  // Waiters are resumed through it, so none is resumed once the queue is gone.
  std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

#ifdef Q_OS_WIN

// Windows: the entries in one file of the application support folder, encrypted with the
// user's data-protection key.
class DpapiSecureStorage final : public SecureStorage {
 public:
  // Without a path: "secure_storage.dat" in the application support folder.
  explicit DpapiSecureStorage(QString path = {});

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

 private:
  QString path_;
};

#else

// The desktop's keyring (the Secret Service on Linux, through the module of keyring.h). Where
// none runs (no session bus, no Secret Service on it, or no module) the entries live in memory
// for this run only, so the user signs in again next time; they never go to a file in the clear.
//
// Asking the keyring means connecting to the session bus and probing it, which start-up should
// not wait for when nothing is stored. With a marker file, the storage notes there which keys
// the keyring holds (their names, never their values): a key the marker does not list reads as
// nothing without the bus. No marker yet (the first run, or a run before markers) asks the
// keyring as before and starts the marker from what it found.
//
// With a gate, the keyring is opened (its module loaded, the bus probed) only once the gate has
// opened: the program's gate is its window's first frame, so that a start with a stored session
// draws before it waits for the bus.
class KeychainSecureStorage final : public SecureStorage {
 public:
  enum class Backend { undecided, keychain, memoryOnly };
  // Called once, at the first need of the keyring, with what to call when it may be opened.
  using Gate = std::function<void(std::function<void()> open)>;

  // Without a marker path, every operation asks the keyring.
  explicit KeychainSecureStorage(KeyringOpener open, QString markerPath = {}, Gate gate = {});

  // "No entry" is nothing; a keyring that fails, is locked or refuses throws SecureStorageError.
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // Decided once, by probing the session bus at the first operation that needs the keyring.
  Backend backend() const { return backend_; }
  bool keptForThisRunOnly() const override { return backend_ == Backend::memoryOnly; }

 private:
  struct GateAwaiter;
  QCoro::Task<void> decideBackend();
  // True when the marker says the keyring does not hold `key` and no probe has run yet.
  bool knownAbsent(const QString& key);
  // Notes in the marker whether the keyring now holds `key`.
  void mark(const QString& key, bool stored);

  KeyringOpener open_;
  QString markerPath_;
  Gate gate_;
  bool gateAsked_ = false;
  bool gateOpen_;
  std::coroutine_handle<> gateWaiter_;
  // Lets a gate that opens after the storage went do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<Keyring> keyring_;
  std::optional<QStringList> marked_;  // none: not read yet, or no marker
  bool markerRead_ = false;
  Backend backend_ = Backend::undecided;
  InMemorySecureStorage memory_;
  OperationQueue queue_;
};

#endif

}  // namespace ivrelt::platform
