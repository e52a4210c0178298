#pragma once
// The one error value of a server call. Screens catch ApiProblem alone.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <optional>

#include "core/api/json.h"

namespace ivrelt {

namespace net {
class HttpFailure;
}

enum class ApiProblemKind {
  network,
  timeout,
  cancelled,
  unauthorized,
  forbidden,
  notFound,
  conflict,
  validation,
  rateLimited,
  server,
  unknown,
};

// "notFound"
QString apiProblemKindName(ApiProblemKind kind);
// "ApiProblemKind.notFound"
QString toString(ApiProblemKind kind);

// Everything of a problem but its kind, for ApiProblem(kind, {.status = 404, ...}).
struct ApiProblemFields {
  // Every member has an initializer, so callers may name only the ones they set.
  std::optional<int> status = {};  // 0 when a response carried no status; absent without response
  std::optional<QString> code = {};
  QStringList messages = {};
  std::optional<QString> requestId = {};
  std::optional<std::chrono::seconds> retryAfter = {};
  Json details = Json::object();  // anything but an object is taken as empty
};

class ApiProblem : public std::exception {
 public:
  explicit ApiProblem(ApiProblemKind kind, ApiProblemFields fields = {});

  // Reads a failure of the HTTP client: its type, and for an answer its status, headers and
  // the service's JSON error body.
  static ApiProblem fromHttpError(const net::HttpFailure& failure);
  // The problem for failures outside HTTP: kind unknown and nothing else.
  static const ApiProblem& unknownProblem();

  ApiProblemKind kind() const { return kind_; }
  const std::optional<int>& status() const { return fields_.status; }
  const std::optional<QString>& code() const { return fields_.code; }
  const QStringList& messages() const { return fields_.messages; }
  const std::optional<QString>& requestId() const { return fields_.requestId; }
  const std::optional<std::chrono::seconds>& retryAfter() const { return fields_.retryAfter; }
  const Json& details() const { return fields_.details; }

  // The messages on separate lines, or nothing when there are none.
  std::optional<QString> message() const;
  // details["detail"] when it is text.
  std::optional<QString> detail() const;

  // "ApiProblem(ApiProblemKind.notFound, 404, null, requestId: r-1)"
  QString toString() const;
  const char* what() const noexcept override { return what_.constData(); }

  friend bool operator==(const ApiProblem& a, const ApiProblem& b);

 private:
  ApiProblemKind kind_;
  ApiProblemFields fields_;
  QByteArray what_;
};

}  // namespace ivrelt
