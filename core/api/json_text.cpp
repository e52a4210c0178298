#include "core/api/json_text.h"

namespace ivrelt {
namespace {

// One pass outside strings, so that the parser never starts on text it must refuse. NUL is
// checked here because some of the parser's inputs take it for the end of the text and would
// accept what came before.
template <class Char>
JsonTextStatus shapeOf(std::basic_string_view<Char> text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const Char c : text) {
    if (c == Char(0)) return JsonTextStatus::malformed;
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == Char('\\'))
        escaped = true;
      else if (c == Char('"'))
        inString = false;
      continue;
    }
    switch (c) {
      case Char('"'):
        inString = true;
        break;
      case Char('['):
      case Char('{'):
        if (++depth > kMaxJsonDepth) return JsonTextStatus::tooDeep;
        break;
      case Char(']'):
      case Char('}'):
        --depth;
        break;
      default:
        break;
    }
  }
  return JsonTextStatus::ok;
}

template <class Char>
JsonText read(std::basic_string_view<Char> text, const Json::parser_callback_t& callback) {
  JsonText out;
  out.status = shapeOf(text);
  if (out.status != JsonTextStatus::ok) return out;
  Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    out.status = JsonTextStatus::malformed;
    return out;
  }
  out.value = std::move(value);
  return out;
}

std::optional<Json> valueOf(JsonText text) {
  if (text.status != JsonTextStatus::ok) return std::nullopt;
  return std::move(text.value);
}

}  // namespace

JsonText readJsonText(std::string_view utf8, const Json::parser_callback_t& callback) { return read(utf8, callback); }

JsonText readJsonText(std::u16string_view utf16, const Json::parser_callback_t& callback) {
  return read(utf16, callback);
}

std::optional<Json> parseJson(std::string_view utf8) { return valueOf(readJsonText(utf8)); }

std::optional<Json> parseJson(const QByteArray& utf8) {
  return parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<Json> parseJson(const QString& text) { return parseJson(text.toUtf8()); }

}  // namespace ivrelt
