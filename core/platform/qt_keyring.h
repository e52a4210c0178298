#pragma once
// The keyring through QtKeychain (the Secret Service on Linux), probed over the session bus.
// Linked by tests, and loaded by the program as the module data/keyring.so.
#include "core/platform/keyring.h"

namespace ivrelt::platform {

class QtKeyring final : public Keyring {
 public:
  explicit QtKeyring(QString service) : service_(std::move(service)) {}
  QCoro::Task<bool> available() override;
  QCoro::Task<KeyringAnswer> read(QString key) override;
  QCoro::Task<KeyringAnswer> write(QString key, QString value) override;
  QCoro::Task<KeyringAnswer> remove(QString key) override;

 private:
  QString service_;
};

}  // namespace ivrelt::platform
