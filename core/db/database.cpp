#include "core/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include "core/files/private_files.h"

namespace ivrelt::db {

namespace {

// SQLite's temporary directory is process-wide and must be set before any connection uses it.
void setTemporaryDirectoryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QString temp = QDir::tempPath();
    if (temp.isEmpty()) return;
    sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(temp).toUtf8().constData());
  });
}

// The file holds the cached profile, contacts and rights: only its user may read it. The folder
// is the program's own; its parents are not.
void makeFolderPrivate(const QString& folder) {
  if (!makePrivateFolder(folder)) throw Error("cannot create the folder of the database file " + folder.toStdString());
}

// Created owner-only before SQLite opens it: SQLite gives its -wal and -shm files the main
// file's mode. An older file is narrowed too.
void makeFilesPrivate(const QString& path) {
  if (!QFileInfo::exists(path)) {
    QFile created(path);
    if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile)) created.close();
  }
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) makePrivateFile(path + QLatin1String(suffix));
}

bool intersects(const QStringList& a, const QStringList& b) {
  for (const auto& x : a) {
    if (b.contains(x)) return true;
  }
  return false;
}

}  // namespace

// ---- ChangeListener ----

detail::ChangeListener::ChangeListener(Database* db, QStringList tables) : db_(db) {
  ++db->activeWatches_;
  QObject::connect(db, &Database::tablesChanged, this,
                   [this, tables = std::move(tables)](const QStringList& changedTables) {
                     if (!intersects(tables, changedTables)) return;
                     changed = true;
                     wake();
                   });
  QObject::connect(db, &QObject::destroyed, this, [this] {
    closed = true;
    wake();
  });
}

detail::ChangeListener::~ChangeListener() {
  if (db_) --db_->activeWatches_;
}

void detail::ChangeListener::stop() {
  stopped = true;
  wake();
}

void detail::ChangeListener::wake() {
  if (!waiter_ || wakePosted_) return;
  wakePosted_ = true;
  // Resume from the event loop, not from inside the signal: the consumer may drop the
  // generator (and with it this listener) as soon as it gets the next value.
  QMetaObject::invokeMethod(
      this,
      [this] {
        wakePosted_ = false;
        if (auto h = std::exchange(waiter_, {})) h.resume();
      },
      Qt::QueuedConnection);
}

// ---- Database ----

Database::Database(std::function<QString()> resolvePath, Schema schema, QObject* parent) : QObject(parent) {
  worker_ = std::thread([this, resolvePath = std::move(resolvePath), schema = std::move(schema)]() mutable {
    workerLoop(std::move(resolvePath), std::move(schema));
  });
}

Database::~Database() { close(); }

void Database::close() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Hand the last answers to their callers while the receiver still exists.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool Database::submit(std::shared_ptr<detail::JobState> state, std::function<void(Connection&)> body,
                      QStringList tables, Durability durability) {
  Q_ASSERT(QThread::currentThread() == thread());
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back([this, state = std::move(state), body = std::move(body), tables = std::move(tables), durability] {
        runJob(state, body, tables, durability);
      });
      wake_.notify_one();
      return true;
    }
  }
  state->error = std::make_exception_ptr(Error("the database is closed"));
  return false;
}

void Database::workerLoop(std::function<QString()> resolvePath, Schema schema) {
  try {
    openConnection(resolvePath, schema);
  } catch (...) {
    connection_.reset();
    openError_ = std::current_exception();
  }
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
  connection_.reset();
}

void Database::openConnection(const std::function<QString()>& resolvePath, const Schema& schema) {
  setTemporaryDirectoryOnce();
  const QString path = resolvePath();
  makeFolderPrivate(QFileInfo(path).absolutePath());
  makeFilesPrivate(path);
  connection_ = Connection::open(path);
  auto& c = *connection_;

  // Read the version before anything writes to the file: a file we cannot handle stays as it was.
  const int version = c.userVersion();
  if (version != 0 && version != schema.version) throw SchemaVersionError(version, schema.version);

  c.execute("PRAGMA journal_mode = WAL");
  c.execute("PRAGMA synchronous = NORMAL");
  // The engine keeps up to 2 MB of pages by default, and a stored catalogue of megabytes fills
  // them all at each write; the pages are read from the file's cache of the system again anyway.
  c.execute("PRAGMA cache_size = -" + std::to_string(kPageCacheKib));
  if (version == 0) {
    c.transaction([&] {
      for (const Table* table : schema.tables) c.execute(table->createSql());
      c.setUserVersion(schema.version);
    });
  }
}

void Database::runJob(const std::shared_ptr<detail::JobState>& state, const std::function<void(Connection&)>& body,
                      const QStringList& tables, Durability durability) {
  bool changed = false;
  try {
    if (openError_) std::rethrow_exception(openError_);
    auto& c = *connection_;
    const auto before = c.totalChanges();
    if (durability == Durability::full) {
      c.execute("PRAGMA synchronous = FULL");
      try {
        body(c);
      } catch (...) {
        c.execute("PRAGMA synchronous = NORMAL");
        throw;
      }
      c.execute("PRAGMA synchronous = NORMAL");
    } else {
      body(c);
    }
    changed = c.totalChanges() != before;
  } catch (...) {
    state->error = std::current_exception();
  }
  QMetaObject::invokeMethod(
      this,
      [this, state, tables, changed] {
        if (changed && !tables.isEmpty()) Q_EMIT tablesChanged(tables);
        if (!state->abandoned) {
          if (auto h = std::exchange(state->waiter, {})) h.resume();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace ivrelt::db

#include "moc_database.cpp"
