#pragma once
// Requests, responses and failures of the HTTP client layer, shared by the client, the
// interceptors, the generated endpoints and the problem type.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/api/json.h"

namespace ivrelt::net {

// Header names compare without regard to case; the first spelling set is kept and order is kept.
class HttpHeaders {
 public:
  using Entry = std::pair<QString, QString>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Entry> entries);

  // The first value of the header, or nothing.
  std::optional<QString> value(const QString& name) const;
  QStringList values(const QString& name) const;
  bool contains(const QString& name) const;
  // Replaces every value of the header by this one.
  void set(const QString& name, const QString& value);
  // Adds one more value (a response may repeat a header).
  void add(const QString& name, const QString& value);
  void remove(const QString& name);
  const std::vector<Entry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.empty(); }

  friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

 private:
  std::vector<Entry> entries_;
};

// One query parameter; a list value repeats its key once per element.
struct QueryParam {
  QString key;
  QStringList values;
  friend bool operator==(const QueryParam&, const QueryParam&) = default;
};
using Query = std::vector<QueryParam>;

enum class ResponseType { json, plain, bytes, stream };

// Values that travel with a request for the interceptors and are never sent.
struct RequestExtras {
  std::optional<QString> idempotencyKey;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  // Anything else an interceptor keeps on the request (e.g. how often it was retried).
  QVariantMap other;
};

// The body of a request: none, a JSON value (sent as application/json), raw bytes or a file.
struct RawBody {
  QByteArray bytes;
  QString contentType;
};
// Streamed from disk as it is sent (uploads of large files).
struct FileBody {
  QString path;
  QString contentType;
};
using RequestBody = std::variant<std::monostate, Json, RawBody, FileBody>;

// Lets a caller abort requests in flight; copies share one state. A request cancelled this way
// fails with HttpFailureType::cancel.
class CancelToken {
 public:
  CancelToken();
  void cancel();
  bool isCancelled() const;
  // Runs `onCancel` once when the token is cancelled, unless `context` is gone by then. Not run
  // when it already was cancelled: check isCancelled() first.
  void onCancel(QObject* context, std::function<void()> onCancel) const;

  friend bool operator==(const CancelToken& a, const CancelToken& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<class CancelState> state_;
};

// Bytes done so far and the total, -1 when the total is unknown.
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

struct RequestOptions {
  QString method = QStringLiteral("GET");
  QString baseUrl;  // empty: the client's base URL
  QString path;     // appended to the base URL, or a full URL for the plain client
  HttpHeaders headers;
  Query query;
  RequestBody body;
  RequestExtras extras;
  ResponseType responseType = ResponseType::json;
  // The longest silence while waiting for the answer or between parts of its body. Empty: the
  // extra value receiveTimeout, else the client's.
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::optional<CancelToken> cancelToken;
  // Non-empty: a 2xx body is written to this file (through a temporary file that replaces it
  // only once the whole body arrived); the response then carries no data.
  QString saveTo;
  ProgressCallback onSendProgress;
  ProgressCallback onReceiveProgress;
};

class ResponseStream;

// The decoded body: nothing, JSON, text (plain responses and non-JSON content) or bytes.
using ResponseData = std::variant<std::monostate, Json, QString, QByteArray>;

struct HttpResponse {
  int status = 0;  // 0 when the answer carried no status
  HttpHeaders headers;
  ResponseData data;
  RequestOptions request;  // the request as it was sent
  // Set for a 2xx answer to a ResponseType::stream request: the body, read as it arrives.
  std::shared_ptr<ResponseStream> stream;
};

enum class HttpFailureType {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,
  cancel,
  connectionError,
  unknown,
  transformTimeout,
};

// The name the development log prints ("connectionTimeout", ...).
QString httpFailureTypeName(HttpFailureType type);

// A failed request. Thrown by the client; `apiCall` turns it into an ApiProblem.
// Its text names the type and the request's method and path only: never headers or bodies.
class HttpFailure : public std::exception {
 public:
  HttpFailure(HttpFailureType type, RequestOptions request, std::optional<HttpResponse> response = std::nullopt,
              QString message = {});

  HttpFailureType type() const { return type_; }
  const RequestOptions& request() const { return request_; }
  const std::optional<HttpResponse>& response() const { return response_; }
  // A short cause without secrets ("Connection refused").
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  HttpFailureType type_;
  RequestOptions request_;
  std::optional<HttpResponse> response_;
  QString message_;
  QByteArray what_;
};

}  // namespace ivrelt::net
