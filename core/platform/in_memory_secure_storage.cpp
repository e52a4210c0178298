/*
 * Entries live in a hash inside this object and no operation suspends, so each finishes within the
 * call; a missing key reads as nothing.
 */
#include "core/platform/in_memory_secure_storage.h"

namespace ivrelt::platform {

QCoro::Task<std::optional<QString>> InMemorySecureStorage::read(QString key) {
  const auto it = entries_.constFind(key);
  if (it == entries_.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<void> InMemorySecureStorage::write(QString key, QString value) {
  entries_.insert(key, value);
  co_return;
}

QCoro::Task<void> InMemorySecureStorage::remove(QString key) {
  entries_.remove(key);
  co_return;
}

}  // namespace ivrelt::platform
