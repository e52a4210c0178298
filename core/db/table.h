#pragma once
// Table definitions and the upsert built from them. SQL text is made only from these
// definitions; every value travels as a bound parameter.
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.h"

namespace ivrelt::db {

enum class ColumnType { text, integer };

struct Column {
  std::string name;   // the SQL column name ("entry_key")
  std::string field;  // the record's field name ("entryKey"), used in verification errors
  ColumnType type;
  bool notNull;
};

struct Table {
  std::string name;
  std::vector<Column> columns;  // in declaration order
  std::vector<std::string> primaryKey;

  // "CREATE TABLE IF NOT EXISTS" with the columns in order and a table-level primary key.
  std::string createSql() const;
  const Column* column(std::string_view name) const;
};

// One present column of a write record.
struct Assignment {
  std::string column;  // a column of the table, or "rowid"
  SqlValue value;
};

// Inserts the present columns; on a primary-key conflict sets each present non-key column to
// its new value. Refuses a record lacking a NOT NULL column before any SQL runs.
void upsert(Connection& connection, const Table& table, const std::vector<Assignment>& present);

}  // namespace ivrelt::db
