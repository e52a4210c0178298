/*
 * Composes the messages of the database layer's exceptions and hands them to the shared Error
 * base, which keeps the text in std::runtime_error and the result code beside it.
 */
#include "core/db/db_error.h"

namespace ivrelt::db {

Error::Error(const std::string& message, int code) : std::runtime_error(message), code_(code) {}

namespace {
std::string schemaMessage(int found, int expected) {
  // Found 7 with expected 5 asks for a program update; found 3 with expected 5 says that no
  // upgrade step exists.
  if (found > expected) {
    return "The database file has schema version " + std::to_string(found) + ", newer than this program's version " +
           std::to_string(expected) + "; it was left unchanged. Update the program to open it.";
  }
  return "The database file has schema version " + std::to_string(found) + ", which this program (version " +
         std::to_string(expected) + ") has no upgrade step for; it was left unchanged.";
}
}  // namespace

SchemaVersionError::SchemaVersionError(int found, int expected)
    : Error(schemaMessage(found, expected)), found_(found), expected_(expected) {}

VerificationError::VerificationError(const std::string& table, const std::string& field)
    : Error(table + ": the required field " + field + " is absent") {}

}  // namespace ivrelt::db
