#pragma once
// Failures of the database layer. Texts name tables, columns and codes, never stored values.
#include <stdexcept>
#include <string>

namespace ivrelt::db {

class Error : public std::runtime_error {
 public:
  // code: SQLite's extended result code, 0 when the failure did not come from the engine.
  explicit Error(const std::string& message, int code = 0);
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// The file's schema version is one this program has no steps for (usually a newer program's).
class SchemaVersionError : public Error {
 public:
  SchemaVersionError(int found, int expected);
  int found() const noexcept { return found_; }
  int expected() const noexcept { return expected_; }

 private:
  int found_;
  int expected_;
};

// A write record lacks a column that may not be null; raised before any SQL runs.
class VerificationError : public Error {
 public:
  VerificationError(const std::string& table, const std::string& field);
};

}  // namespace ivrelt::db
