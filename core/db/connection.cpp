#include "core/db/connection.h"

#include <sqlite3.h>

#include <utility>

namespace ivrelt::db {

namespace {
// SQLite takes an int length; our texts are far below that.
int byteLength(const QByteArray& bytes) { return static_cast<int>(bytes.size()); }
constexpr int kBusyTimeoutMs = 5000;
}  // namespace

// ---- Statement ----

Statement::Statement(Connection* connection, sqlite3_stmt* stmt, bool* busyFlag)
    : connection_(connection), stmt_(stmt), busyFlag_(busyFlag) {}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      busyFlag_(std::exchange(other.busyFlag_, nullptr)),
      texts_(std::move(other.texts_)) {}

Statement::~Statement() {
  if (!stmt_) return;
  if (busyFlag_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *busyFlag_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

Statement& Statement::bind(int index, const QString& value) {
  QByteArray utf8 = value.toUtf8();
  // A null QString still binds the empty text, never SQL NULL. The text stays with this statement
  // until its parameter is bound again or the statement is let go, so the engine need not copy
  // it: a stored catalogue is megabytes.
  const int rc =
      sqlite3_bind_text(stmt_, index, utf8.isNull() ? "" : utf8.constData(), byteLength(utf8), SQLITE_STATIC);
  if (rc != SQLITE_OK) connection_->fail(rc);
  if (texts_.size() < std::size_t(index)) texts_.resize(std::size_t(index));
  texts_[std::size_t(index) - 1] = std::move(utf8);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value));
  if (rc != SQLITE_OK) connection_->fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) connection_->fail(rc);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<QString>& value) {
  return value ? bind(index, *value) : bind(index, nullptr);
}

Statement& Statement::bind(int index, const SqlValue& value) {
  std::visit([&](const auto& v) { bind(index, v); }, value);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection_->fail(rc);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::failNull(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  throw Error(std::string("damaged row: column ") + (name ? name : "?") + " holds NULL where a value is required",
              SQLITE_CONSTRAINT_NOTNULL);
}

QString Statement::text(int column) const {
  auto value = optionalText(column);
  if (!value) failNull(column);
  return *value;
}

std::optional<QString> Statement::optionalText(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return QString::fromUtf8(bytes, size);
}

std::int64_t Statement::integer(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) failNull(column);
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

// ---- Connection ----

std::unique_ptr<Connection> Connection::open(const QString& path) {
  sqlite3* handle = nullptr;
  const int rc =
      sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    const int code = handle ? sqlite3_extended_errcode(handle) : rc;
    sqlite3_close(handle);
    throw Error("cannot open the database file " + path.toStdString() + ": " + message, code);
  }
  sqlite3_extended_result_codes(handle, 1);
  // Another connection to the file (a closing instance, a checkpoint) holds its lock only
  // briefly: wait for it rather than fail the job with "database is locked".
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  return std::unique_ptr<Connection>(new Connection(handle));
}

Connection::Connection(sqlite3* handle) : db_(handle) {}

Connection::~Connection() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close(db_);
}

Statement Connection::prepare(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it != cache_.end() && !it->second.busy) {
    it->second.busy = true;
    return Statement(this, it->second.stmt, &it->second.busy);
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc =
      sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(rc);
  if (!stmt) throw Error("no SQL statement in the text", SQLITE_MISUSE);
  // A statement still in use (a query run inside the loop over its own rows) gets its own copy.
  if (it != cache_.end()) return Statement(this, stmt, nullptr);
  auto& slot = cache_[std::string(sql)];
  slot.stmt = stmt;
  slot.busy = true;
  return Statement(this, stmt, &slot.busy);
}

void Connection::execute(const std::string& sql) {
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

void Connection::rollbackQuietly() noexcept {
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int Connection::userVersion() {
  auto stmt = prepare("PRAGMA user_version");
  return stmt.step() ? static_cast<int>(stmt.integer(0)) : 0;
}

void Connection::setUserVersion(int version) {
  // PRAGMA takes no parameters; the value is our own integer, not outside input.
  execute("PRAGMA user_version = " + std::to_string(version));
}

std::int64_t Connection::totalChanges() const { return static_cast<std::int64_t>(sqlite3_total_changes64(db_)); }

std::int64_t Connection::pageCacheBytes() const {
  int current = 0;
  int highest = 0;
  sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
  return current;
}

void Connection::fail(int rc) const {
  const int code = sqlite3_extended_errcode(db_);
  throw Error(sqlite3_errmsg(db_), code != SQLITE_OK ? code : rc);
}

}  // namespace ivrelt::db
