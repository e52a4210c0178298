#pragma once
// The desktop's keyring as the secure storage asks it. Its implementation (QtKeychain and the
// session bus) is built as the module data/keyring.so beside the program, so that those
// libraries load with the first use of a stored key rather than at the program's start.
#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>

namespace ivrelt::platform {

struct KeyringAnswer {
  enum class Status { done, notFound, failed };
  Status status = Status::done;
  QString text;  // the value read, or what failed (never a secret)
};

class Keyring {
 public:
  virtual ~Keyring() = default;
  // True when a session bus answers and the Secret Service is on it or can be started by it.
  virtual QCoro::Task<bool> available() = 0;
  virtual QCoro::Task<KeyringAnswer> read(QString key) = 0;
  virtual QCoro::Task<KeyringAnswer> write(QString key, QString value) = 0;
  virtual QCoro::Task<KeyringAnswer> remove(QString key) = 0;
};

// Opens the keyring of the given service name; null when it cannot be had at all (the module
// is missing), which the storage treats as no keyring on the bus.
using KeyringOpener = std::function<std::unique_ptr<Keyring>()>;

// The module's one entry point: a new keyring of `service`, owned by the caller.
using KeyringModuleEntry = Keyring* (*)(const QString& service);
inline constexpr char kKeyringModuleEntry[] = "ivrelt_keyring_create";

// An opener that loads the module at `modulePath` (once) and asks it for the keyring.
KeyringOpener keyringModuleOpener(QString modulePath, QString service);

}  // namespace ivrelt::platform
