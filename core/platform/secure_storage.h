#pragma once
#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>
#include <stdexcept>

#include "core/platform/platform_services.h"

namespace ivrelt::platform {

// A failed storage operation. Its text names the operation and the key, never a value.
class SecureStorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Secret key-value storage. Operations run one at a time in call order, so a write followed by
// a read sees the written value. Failures are thrown as SecureStorageError.
class SecureStorage : public PlatformService {
 public:
  using Interface = SecureStorage;
  static constexpr std::string_view kName = "secureStorage";

  // The stored value, or nothing when the key has no entry.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  // Removing a key without an entry is not a failure.
  virtual QCoro::Task<void> remove(QString key) = 0;
  // True once it is known that entries live in memory only: what is stored lasts for this run.
  virtual bool keptForThisRunOnly() const { return false; }
};

}  // namespace ivrelt::platform
