/*
 * Builds the pieces of a request and turns the answer's body, a variant of nothing, JSON, text or
 * bytes, into the shape an endpoint asks for. Path and query helpers reduce typed values to text
 * before sending. The readers check the variant's alternative first and the JSON shape second, and
 * report a mismatch as ModelReadError. File downloads pass through checkedFile, which looks at the
 * leading bytes.
 */
#include "core/api/endpoint_support.h"

#include "core/api/api_problem.h"
#include "core/net/url_encoding.h"

namespace ivrelt::api::detail {

namespace {

// Returns a reference into the response, as do responseObject and responseArray, so the response
// must outlive whatever reads the result.
const Json& bodyJson(const net::HttpResponse& response, const char* what) {
  if (const Json* json = std::get_if<Json>(&response.data)) return *json;
  const char* cause =
      std::holds_alternative<std::monostate>(response.data) ? "the answer has no body" : "the answer is not JSON";
  throw ModelReadError(QString::fromUtf8(what), QString(), QString::fromUtf8(cause));
}

}  // namespace

// The path is taken as it stands: variable parts must have gone through pathSegment before they
// were joined into it.
net::RequestOptions requestOptions(const char* method, QString path, const net::RequestExtras& extras,
                                   net::ResponseType responseType) {
  net::RequestOptions options;
  options.method = QString::fromLatin1(method);
  options.path = std::move(path);
  options.extras = extras;
  options.responseType = responseType;
  return options;
}

QString pathSegment(const QString& value) {
  try {
    return net::encodePathSegment(value);
  } catch (const net::InvalidPathSegment& refused) {
    // The refusal text goes under "detail", the key that ApiProblem::detail() reads, so an invalid
    // id reaches the caller in the same error type as a failed call.
    throw ApiProblem(ApiProblemKind::validation,
                     {.code = QStringLiteral("INVALID_ID"), .details = Json{{"detail", refused.what()}}});
  }
}

// Appends without looking for the key, so adding the same key twice leaves two entries.
void addQuery(net::Query& query, const char* key, const QString& value) {
  query.push_back({QString::fromLatin1(key), {value}});
}
// Text must arrive as a QString: a bare character pointer converts to bool ahead of any class type
// and would be sent as "true".
void addQuery(net::Query& query, const char* key, bool value) {
  addQuery(query, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}
void addQuery(net::Query& query, const char* key, std::int64_t value) { addQuery(query, key, QString::number(value)); }
void addQuery(net::Query& query, const char* key, const JsonNumber& value) { addQuery(query, key, value.toString()); }
void addQuery(net::Query& query, const char* key, const Instant& value) { addQuery(query, key, value.toIso8601()); }
// One entry holds the whole list: key "id" with values a and b adds a single entry with two
// values.
void addQuery(net::Query& query, const char* key, const std::vector<QString>& values) {
  query.push_back({QString::fromLatin1(key), QStringList(values.begin(), values.end())});
}
// dump() would put quotes around a string, so strings are taken out directly: "open" gives open,
// while 5 gives 5 and true gives true.
QString jsonValueText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

void addQueryJson(net::Query& query, const char* key, const Json& value) { addQuery(query, key, jsonValueText(value)); }

const Json& responseObject(const net::HttpResponse& response, const char* model) {
  const Json& json = bodyJson(response, model);
  // A JSON null is a body but not an object, so it fails here and not in bodyJson.
  if (!json.is_object())
    throw ModelReadError(QString::fromUtf8(model), QString(), QStringLiteral("the answer is not a JSON object"));
  return json;
}

const Json& responseArray(const net::HttpResponse& response, const char* model) {
  const Json& json = bodyJson(response, model);
  if (!json.is_array())
    throw ModelReadError(QString::fromUtf8(model), QString(), QStringLiteral("the answer is not a JSON array"));
  return json;
}

// The index is zero-based and serves the error text alone; the element comes back unchanged.
const Json& responseElement(const Json& element, size_t index, const char* model) {
  if (!element.is_object())
    throw ModelReadError(QString::fromUtf8(model), QString(),
                         QStringLiteral("element %1 of the answer is not a JSON object").arg(index));
  return element;
}

// All or nothing: a single element that is not a string, null included, fails the whole list,
// while an empty array gives an empty list.
QStringList responseTextList(const net::HttpResponse& response) {
  const Json& array = responseArray(response, "list of texts");
  QStringList out;
  out.reserve(static_cast<qsizetype>(array.size()));
  for (size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string())
      throw ModelReadError(QStringLiteral("list of texts"), QString(),
                           QStringLiteral("element %1 of the answer is not text").arg(i));
    out << QString::fromStdString(array[i].get<std::string>());
  }
  return out;
}

QString responseText(const net::HttpResponse& response) {
  // A plain-text answer of no bytes is no answer at all, like a JSON one without a body.
  if (const auto* text = std::get_if<QString>(&response.data); text && !text->isEmpty()) return *text;
  if (const auto* bytes = std::get_if<QByteArray>(&response.data); bytes && !bytes->isEmpty())
    return QString::fromUtf8(*bytes);
  // A JSON string loses its quotes and other JSON is written out compactly. An empty JSON string
  // is returned as empty text, unlike an empty plain-text body, which falls through to the throw.
  if (const auto* json = std::get_if<Json>(&response.data))
    return json->is_string() ? QString::fromStdString(json->get<std::string>()) : QString::fromStdString(json->dump());
  throw ModelReadError(QStringLiteral("text"), QString(), QStringLiteral("the answer has no body"));
}

// Empty bytes or text are accepted here, unlike in responseText. JSON is serialised whole, so a
// JSON string keeps its quotes: "ok" becomes four bytes.
QByteArray responseBytes(const net::HttpResponse& response) {
  if (const auto* bytes = std::get_if<QByteArray>(&response.data)) return *bytes;
  if (const auto* text = std::get_if<QString>(&response.data)) return text->toUtf8();
  if (const auto* json = std::get_if<Json>(&response.data)) return QByteArray::fromStdString(json->dump());
  throw ModelReadError(QStringLiteral("bytes"), QString(), QStringLiteral("the answer has no body"));
}

QByteArray responseFile(const net::HttpResponse& response, std::initializer_list<FileKind> kinds) {
  const auto* bytes = std::get_if<QByteArray>(&response.data);
  // Text, JSON or a missing body is replaced by empty bytes, which match no signature, so
  // checkedFile rejects them with its usual error.
  return checkedFile(bytes ? *bytes : QByteArray(), kinds, "file");
}

}  // namespace ivrelt::api::detail

namespace ivrelt::api {

bool hasFileSignature(const QByteArray& bytes, FileKind kind) {
  switch (kind) {
    case FileKind::pdf:
      return bytes.startsWith("%PDF-");
    case FileKind::xlsx:
      // Any ZIP archive begins with these four bytes, so a match shows the container and not that
      // a workbook is inside.
      return bytes.startsWith(QByteArrayLiteral("PK\x03\x04"));
  }
  return false;
}

// One matching kind is enough. With an empty list of kinds nothing can match and the call throws.
QByteArray checkedFile(QByteArray bytes, std::initializer_list<FileKind> kinds, const char* what) {
  for (FileKind kind : kinds) {
    if (hasFileSignature(bytes, kind)) return bytes;
  }
  QStringList names;
  // Every kind other than pdf is named a spreadsheet, so a new FileKind needs its own name here.
  // For both kinds the message reads "the answer is not a PDF or spreadsheet file".
  for (FileKind kind : kinds) names << (kind == FileKind::pdf ? QStringLiteral("PDF") : QStringLiteral("spreadsheet"));
  throw ModelReadError(QString::fromUtf8(what), QString(),
                       QStringLiteral("the answer is not a %1 file").arg(names.join(QStringLiteral(" or "))));
}

}  // namespace ivrelt::api
