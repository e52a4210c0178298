#pragma once
// The program's one local database: cached responses, device preferences, the till's entries
// per shop and the sales queued while offline. Every operation runs on the database's
// background connection and completes on the calling (UI) thread.
#include <QDateTime>
#include <QString>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/db/records.h"

namespace ivrelt {

namespace db {
class Database;
}

class AppDatabase {
 public:
  // Opens the file at databaseFilePath (moving an old one first when needed).
  AppDatabase();
  // Opens the file at `path` (tests use a temporary folder); nothing is moved.
  explicit AppDatabase(const QString& path);
  ~AppDatabase();
  // Finishes what is queued and closes the file; later operations fail. Called as the program
  // ends, since the program's own database is never destroyed.
  void close();
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  // Opening starts at construction; operations called right away wait for it, and all of them
  // fail with its error when it failed (db::SchemaVersionError for a file of another version).
  // Statements that fail in SQLite fail with db::Error.

  QCoro::Task<std::optional<QString>> pref(const QString& key);
  // With nothing, deletes the row.
  QCoro::Task<> setPref(const QString& key, const std::optional<QString>& value);

  QCoro::Task<std::optional<CachedJson>> readJson(const QString& scope, const QString& key);
  // saved_at is `now` when given, else the current time; stored in whole seconds.
  QCoro::Task<> writeJson(const QString& scope, const QString& key, const QString& json,
                          const std::optional<QDateTime>& now = std::nullopt);
  // Deletes the cache entries of every scope but "_user" and shopId.
  QCoro::Task<> keepOnlyShop(const QString& shopId);
  // In one transaction: every cache entry, then the "lastShopId" preference.
  QCoro::Task<> wipeForSignOut();
  // Deletes every tenant's "snapshot" and "catalogue:..." till entries (case-sensitive).
  QCoro::Task<> forgetTillDevice();

  QCoro::Task<std::optional<CachedJson>> tillRead(const QString& tenantId, const QString& key);
  // With nothing, deletes the row.
  QCoro::Task<> tillWrite(const QString& tenantId, const QString& key, const std::optional<QString>& json);
  // The same, with the text made on the database's thread when the write runs (a long bill's
  // text need not hold up the screen); `render` must only read what it captured.
  QCoro::Task<> tillWriteRendered(const QString& tenantId, const QString& key,
                                  std::function<std::optional<QString>()> render);

  // Inserts the sale or overwrites the columns the record holds (error keeps its value unless
  // the record holds one). Committed durably: once this completes the sale survives a crash.
  QCoro::Task<> enqueue(const QueuedSalesCompanion& sale);
  QCoro::Task<> dequeue(const QString& id);
  // Sets status and error; without an error, clears the stored one.
  QCoro::Task<> markQueued(const QString& id, const QString& status,
                           const std::optional<QString>& error = std::nullopt);
  // The tenant's queued sales, every status, oldest first (in insertion order within a second).
  QCoro::Task<std::vector<QueuedSale>> queued(const QString& tenantId);
  // queued() as a stream: the list on begin(), then again after each change to the queued
  // sales made through this AppDatabase (see db::Database::watch); a stop on `stop` ends it.
  QCoro::AsyncGenerator<std::vector<QueuedSale>> watchQueued(const QString& tenantId, std::stop_token stop = {});
  // The streams of watchQueued not yet ended.
  int activeWatches() const;

 private:
  std::unique_ptr<db::Database> db_;
};

}  // namespace ivrelt
