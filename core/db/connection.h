#pragma once
// One SQLite connection and its prepared statements. Used only on the database's worker thread.
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/db/db_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ivrelt::db {

// A value bound to a parameter: NULL, an integer or a text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, QString>;

class Connection;

// A prepared statement in use. Values are only ever bound, never spliced into the SQL text.
// Going out of scope resets it and hands it back to the connection's cache.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1, as in "?1".
  Statement& bind(int index, const QString& value);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, const std::optional<QString>& value);
  Statement& bind(int index, const SqlValue& value);
  // Binds the values to ?1, ?2, ... in order.
  template <typename... Values>
  Statement& bindAll(const Values&... values) {
    int i = 0;
    (bind(++i, values), ...);
    return *this;
  }

  // Advances to the next row; false once the statement is done.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  // Columns count from 0. A NULL where text or an integer is required fails: the row is damaged.
  QString text(int column) const;
  std::optional<QString> optionalText(int column) const;
  std::int64_t integer(int column) const;

 private:
  friend class Connection;
  Statement(Connection* connection, sqlite3_stmt* stmt, bool* busyFlag);
  [[noreturn]] void failNull(int column) const;

  Connection* connection_;
  sqlite3_stmt* stmt_;
  bool* busyFlag_;  // the cache slot's flag; null for a statement prepared outside the cache
  // The bound texts, by parameter (from ?1): the engine reads them where they are.
  std::vector<QByteArray> texts_;
};

class Connection {
 public:
  // Opens (and creates when missing) the file read-write with extended result codes.
  static std::unique_ptr<Connection> open(const QString& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A prepared statement, from the cache when this SQL text was prepared before.
  Statement prepare(std::string_view sql);
  // Runs SQL without parameters (pragmas, table definitions, transaction control).
  void execute(const std::string& sql);

  // Runs body inside BEGIN IMMEDIATE ... COMMIT; rolls back when anything in it fails.
  template <typename F>
  std::invoke_result_t<F&> transaction(F&& body) {
    execute("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        body();
        execute("COMMIT");
      } else {
        auto result = body();
        execute("COMMIT");
        return result;
      }
    } catch (...) {
      rollbackQuietly();
      throw;
    }
  }

  int userVersion();
  void setUserVersion(int version);
  // Rows changed by INSERT, UPDATE and DELETE since the connection opened.
  std::int64_t totalChanges() const;
  // Bytes the engine's page cache of this connection holds now.
  std::int64_t pageCacheBytes() const;

  // Throws an Error with the engine's message for the result code rc.
  [[noreturn]] void fail(int rc) const;

 private:
  explicit Connection(sqlite3* handle);
  void rollbackQuietly() noexcept;

  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
  };

  sqlite3* db_;
  std::unordered_map<std::string, CachedStatement> cache_;
};

}  // namespace ivrelt::db
