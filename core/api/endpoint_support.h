#pragma once
// What the generated endpoint methods call: composing the request and reading the answer.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/api/model_support.h"
#include "core/net/http_types.h"

namespace ivrelt::api {

// The files a byte download may hand on, known by the signature their bytes begin with: "%PDF-"
// for a PDF, the ZIP header "PK\3\4" for a spreadsheet.
enum class FileKind { pdf, xlsx };

bool hasFileSignature(const QByteArray& bytes, FileKind kind);
// The bytes when they begin with the signature of one of the kinds; else (an error page, an
// empty body, another format) throws ModelReadError naming `what`, so they are never saved or
// printed as the file asked for.
QByteArray checkedFile(QByteArray bytes, std::initializer_list<FileKind> kinds, const char* what = "file");

}  // namespace ivrelt::api

namespace ivrelt::api::detail {

// A request with the method, the path and a copy of the caller's extras; no body, no query.
net::RequestOptions requestOptions(const char* method, QString path, const net::RequestExtras& extras,
                                   net::ResponseType responseType = net::ResponseType::json);

// A path parameter percent-encoded as one segment: a "/" or "?" inside it stays inside it.
// An id that cannot stay inside its segment ("", "." or "..") fails the call before anything is
// sent, with a validation problem of code "INVALID_ID".
QString pathSegment(const QString& value);

// Query values, appended in call order; an absent optional value adds nothing.
void addQuery(net::Query& query, const char* key, const QString& value);
void addQuery(net::Query& query, const char* key, bool value);
void addQuery(net::Query& query, const char* key, std::int64_t value);
void addQuery(net::Query& query, const char* key, const JsonNumber& value);
void addQuery(net::Query& query, const char* key, const Instant& value);
// A list repeats its key once per element.
void addQuery(net::Query& query, const char* key, const std::vector<QString>& values);
// An enumeration's JSON value to send. A catch-all is never sent, not even one read from JSON
// (which would write back the value it was read from): it throws std::logic_error.
template <class T>
requires requires(const T& t) { t.toJson(); }
Json sentEnumJson(const T& value) {
  if constexpr (requires { value.isUnknown(); }) {
    if (value.isUnknown()) static_cast<void>(T().toJson());
  }
  return value.toJson();
}
// A JSON value as query or path text: a string as it is, anything else as written.
QString jsonValueText(const Json& value);

// An enumeration by its JSON value.
void addQueryJson(net::Query& query, const char* key, const Json& value);
template <class T>
requires requires(const T& t) { t.toJson(); }
void addQuery(net::Query& query, const char* key, const T& value) { addQueryJson(query, key, sentEnumJson(value)); }
template <class T>
void addQuery(net::Query& query, const char* key, const std::optional<T>& value) {
  if (value) addQuery(query, key, *value);
}

// An enumeration in the path: its JSON value as one segment.
template <class T>
requires requires(const T& t) { t.toJson(); }
QString enumPathSegment(const T& value) { return pathSegment(jsonValueText(sentEnumJson(value))); }

// The answer's body as a JSON object, array, texts, text or bytes; anything else, or no body
// (for text also a body of no bytes), throws ModelReadError naming what was expected.
const Json& responseObject(const net::HttpResponse& response, const char* model);
const Json& responseArray(const net::HttpResponse& response, const char* model);
QStringList responseTextList(const net::HttpResponse& response);
QString responseText(const net::HttpResponse& response);
QByteArray responseBytes(const net::HttpResponse& response);
// Raw bytes that must be one of the given kinds of file (checkedFile).
QByteArray responseFile(const net::HttpResponse& response, std::initializer_list<FileKind> kinds);
// Fails unless the element of a list answer is an object.
const Json& responseElement(const Json& element, size_t index, const char* model);

template <class T>
std::vector<T> responseModelList(const net::HttpResponse& response) {
  const Json& array = responseArray(response, T::kApiTypeName);
  std::vector<T> out;
  out.reserve(array.size());
  for (size_t i = 0; i < array.size(); ++i) out.push_back(T::fromJson(responseElement(array[i], i, T::kApiTypeName)));
  return out;
}

}  // namespace ivrelt::api::detail
