/*
 * Turns table definitions into CREATE TABLE text and write records into a single insert-or-update
 * statement. upsert first checks for missing required columns, then builds the SQL from known
 * names and numbered placeholders, and last binds the values in the same order before running it.
 */
#include "core/db/table.h"

#include <algorithm>

namespace ivrelt::db {

namespace {
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}
}  // namespace

// An existing table is left as it is, so a column added to the definition does not reach an older
// file through this statement.
std::string Table::createSql() const {
  std::vector<std::string> defs;
  for (const auto& c : columns) {
    defs.push_back(c.name + (c.type == ColumnType::text ? " TEXT" : " INTEGER") + (c.notNull ? " NOT NULL" : ""));
  }
  defs.push_back("PRIMARY KEY (" + joined(primaryKey, ", ") + ")");
  return "CREATE TABLE IF NOT EXISTS " + name + " (" + joined(defs, ", ") + ")";
}

// The pointer goes into columns and holds only until that vector changes; an unknown name gives
// null.
const Column* Table::column(std::string_view columnName) const {
  auto it = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.name == columnName; });
  return it == columns.end() ? nullptr : &*it;
}

void upsert(Connection& connection, const Table& table, const std::vector<Assignment>& present) {
  auto isPresent = [&](const std::string& columnName) {
    return std::any_of(present.begin(), present.end(), [&](const Assignment& a) { return a.column == columnName; });
  };
  for (const auto& c : table.columns) {
    if (c.notNull && !isPresent(c.name)) throw VerificationError(table.name, c.field);
  }

  std::vector<std::string> names;
  std::vector<std::string> params;
  std::vector<std::string> updates;
  for (const auto& a : present) {
    // Only names from the definition reach the SQL text.
    const bool isRowId = a.column == "rowid";
    if (!isRowId && !table.column(a.column)) {
      throw Error(table.name + ": no column " + a.column);
    }
    names.push_back(a.column);
    // Numbered from 1 in the order of present, matching the ++index of the bind loop below.
    params.push_back("?" + std::to_string(names.size()));
    const bool isKey = std::find(table.primaryKey.begin(), table.primaryKey.end(), a.column) != table.primaryKey.end();
    if (!isKey && !isRowId) updates.push_back(a.column + " = excluded." + a.column);
  }

  std::string sql = "INSERT INTO " + table.name + " (" + joined(names, ", ") + ") VALUES (" + joined(params, ", ") +
                    ") ON CONFLICT (" + joined(table.primaryKey, ", ") + ")";
  // With key k and value v the text ends in ON CONFLICT (k) DO UPDATE SET v = excluded.v; with k
  // alone there is nothing to set, and an existing row stays as it is.
  sql += updates.empty() ? " DO NOTHING" : " DO UPDATE SET " + joined(updates, ", ");

  auto stmt = connection.prepare(sql);
  int index = 0;
  for (const auto& a : present) stmt.bind(++index, a.value);
  stmt.run();
}

}  // namespace ivrelt::db
