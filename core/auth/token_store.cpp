/*
 * Keeps one session as JSON text under a single key of the secure storage. A SecureStorageError
 * becomes TokenStoreUnavailable, while a missing or unreadable entry reads as no session.
 * SessionRefreshCoordinator relies on that difference: no session makes it clear the store and
 * announce the loss, whereas the exception keeps the session.
 */
#include "core/auth/token_store.h"

#include "core/api/json_text.h"
#include "core/platform/secure_storage.h"

namespace ivrelt::auth {

namespace {

QString key() { return QString::fromLatin1(SecureTokenStore::kKey); }

TokenStoreUnavailable unavailable(const platform::SecureStorageError& error) {
  return TokenStoreUnavailable(std::string("the secure storage is unavailable: ") + error.what());
}

}  // namespace

QCoro::Task<std::optional<StoredSession>> SecureTokenStore::read() {
  std::optional<QString> text;
  try {
    text = co_await storage_.read(key());
  } catch (const platform::SecureStorageError& error) {
    throw unavailable(error);
  }
  if (!text) co_return std::nullopt;

  const std::optional<Json> json = parseJson(*text);
  if (!json) {
    // Nothing can ever read it again; a failed delete leaves it for the next clean-up.
    try {
      co_await storage_.remove(key());
    } catch (const platform::SecureStorageError&) {
    }
    co_return std::nullopt;
  }
  // JSON that parses but has the wrong shape also reads as nothing, yet its entry stays in
  // storage.
  co_return StoredSession::fromJson(*json);
}

// Taken by value, so the coroutine frame owns the session whatever the caller does with its own.
QCoro::Task<void> SecureTokenStore::write(StoredSession session) {
  const QString text = QString::fromStdString(session.toJson().dump());
  try {
    co_await storage_.write(key(), text);
  } catch (const platform::SecureStorageError& error) {
    throw unavailable(error);
  }
}

QCoro::Task<void> SecureTokenStore::clear() {
  try {
    co_await storage_.remove(key());
  } catch (const platform::SecureStorageError& error) {
    throw unavailable(error);
  }
}

}  // namespace ivrelt::auth
