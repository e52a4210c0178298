#pragma once
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

#include "core/auth/stored_session.h"

namespace ivrelt::platform {
class SecureStorage;
}

namespace ivrelt::auth {

// The secure storage could not be used (the keyring failed, is locked or is not there). Unlike
// "no session" this says nothing about whether the user is signed in, so nothing is deleted.
// Its text names the operation, never a stored value.
class TokenStoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the refresh session outlives the program.
class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The stored session, or nothing; throws TokenStoreUnavailable.
  virtual QCoro::Task<std::optional<StoredSession>> read() = 0;
  // Replaces any earlier session; throws TokenStoreUnavailable.
  virtual QCoro::Task<void> write(StoredSession session) = 0;
  // Deleting a missing session is no error; throws TokenStoreUnavailable.
  virtual QCoro::Task<void> clear() = 0;
};

// The session as JSON text under one key of the platform's secure storage. It keeps no copy:
// every read goes to the storage.
class SecureTokenStore final : public TokenStore {
 public:
  static constexpr char kKey[] = "ivrelt.session.v1";

  // The storage must outlive the store.
  explicit SecureTokenStore(platform::SecureStorage& storage) : storage_(storage) {}

  // A value that is not JSON is deleted and reads as nothing; JSON that is not a valid session
  // reads as nothing and stays for the next clean-up.
  QCoro::Task<std::optional<StoredSession>> read() override;
  QCoro::Task<void> write(StoredSession session) override;
  QCoro::Task<void> clear() override;

 private:
  platform::SecureStorage& storage_;
};

}  // namespace ivrelt::auth
