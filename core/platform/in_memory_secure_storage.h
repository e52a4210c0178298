#pragma once
#include <QHash>

#include "core/platform/secure_storage.h"

namespace ivrelt::platform {

// Stands in until a keyring-backed store exists: entries live in this process only and never
// reach a disk, so a session does not survive a restart.
class InMemorySecureStorage final : public SecureStorage {
 public:
  // Standing in for a keyring it says nothing; `runOnly` has it say what it is.
  explicit InMemorySecureStorage(bool runOnly = false) : runOnly_(runOnly) {}

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;
  bool keptForThisRunOnly() const override { return runOnly_; }

 private:
  bool runOnly_;
  QHash<QString, QString> entries_;
};

}  // namespace ivrelt::platform
