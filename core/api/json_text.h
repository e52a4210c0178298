#pragma once
// The one reading of JSON text in the program: answers, the live-event stream, stored entries,
// the queue's payloads and files all come through here, so that no text can nest deeper than
// the program can take.
#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

#include "core/api/json.h"

namespace ivrelt {

// Deeper text is refused before it is parsed: copying, comparing, writing and freeing a tree go
// one stack frame per level, and a thread may have as little as 1 MB of stack.
inline constexpr int kMaxJsonDepth = 512;

enum class JsonTextStatus {
  ok,
  malformed,  // not one JSON value (a NUL byte never is)
  tooDeep,    // arrays and objects nested deeper than kMaxJsonDepth
};

struct JsonText {
  JsonTextStatus status = JsonTextStatus::malformed;
  Json value;  // null unless ok
};

// Reads UTF-8 (or UTF-16) text as one JSON value. A callback is nlohmann's: it sees every
// element as it is parsed, and what it throws passes through.
JsonText readJsonText(std::string_view utf8, const Json::parser_callback_t& callback = nullptr);
JsonText readJsonText(std::u16string_view utf16, const Json::parser_callback_t& callback = nullptr);

// The value, or nothing for text that is malformed or too deep.
std::optional<Json> parseJson(std::string_view utf8);
std::optional<Json> parseJson(const QByteArray& utf8);
std::optional<Json> parseJson(const QString& text);

}  // namespace ivrelt
