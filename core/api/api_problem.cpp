/*
 * Turns a failed HTTP exchange into an ApiProblem with one kind and whatever the server said about
 * it. fromHttpError first sorts by the type of failure: timeouts, connection faults and
 * cancellations get their kind straight away. The rest are judged by the response, whose status
 * gives the kind and whose JSON body fills the fields, or count as network problems when there is
 * none. Body fields of an unexpected type are skipped, so a malformed error body still gives a
 * usable problem.
 */
#include "core/api/api_problem.h"

#include <string>

#include "core/net/http_types.h"
#include "core/net/retry_after.h"

namespace ivrelt {

namespace {

// Statuses not listed are split at 500: 503 is a server problem, while 418 or a stray 302 is
// unknown.
ApiProblemKind kindForStatus(int status) {
  switch (status) {
    case 400:
    case 422:
      return ApiProblemKind::validation;
    case 401:
      return ApiProblemKind::unauthorized;
    case 403:
      return ApiProblemKind::forbidden;
    case 404:
    case 410:
      return ApiProblemKind::notFound;
    case 409:
      return ApiProblemKind::conflict;
    case 429:
      return ApiProblemKind::rateLimited;
    default:
      return status >= 500 ? ApiProblemKind::server : ApiProblemKind::unknown;
  }
}

// A missing key and a value that is not a string both give nothing, while an empty string is kept
// as a value. On JSON that is not an object, find returns end(), so that gives nothing too.
std::optional<QString> textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

ApiProblem fromResponse(const net::HttpResponse& response, std::optional<QString> headerRequestId) {
  // Static because body may refer to it; a body that is absent, plain text or an array is then
  // handled as an object without keys.
  static const Json kEmpty = Json::object();
  const Json* found = std::get_if<Json>(&response.data);
  const Json& body = found && found->is_object() ? *found : kEmpty;

  ApiProblemFields fields;
  // The message may be one string or a list: ["a", 3, "b"] gives the messages a and b, and the
  // number is dropped.
  if (const auto message = body.find("message"); message != body.end()) {
    if (message->is_string()) {
      fields.messages << QString::fromStdString(message->get<std::string>());
    } else if (message->is_array()) {
      for (const Json& element : *message)
        if (element.is_string()) fields.messages << QString::fromStdString(element.get<std::string>());
    }
  }
  if (const auto details = body.find("details"); details != body.end() && details->is_object())
    fields.details = *details;
  // Comes after details is copied, so a top-level "detail" replaces one inside details, and
  // detail() finds it in either case.
  if (auto detail = textAt(body, "detail")) fields.details["detail"] = detail->toStdString();

  fields.status = response.status;
  fields.code = textAt(body, "code");
  fields.requestId = textAt(body, "requestId");
  // The id in the body wins; the one taken from the headers only fills the gap.
  if (!fields.requestId) fields.requestId = std::move(headerRequestId);
  // Needs the finished details, since the wait may be looked for there as well as in the headers.
  fields.retryAfter = net::retryAfterFrom(response.headers, fields.details);
  return ApiProblem(kindForStatus(response.status), std::move(fields));
}

QString orNull(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

}  // namespace

QString apiProblemKindName(ApiProblemKind kind) {
  switch (kind) {
    case ApiProblemKind::network:
      return QStringLiteral("network");
    case ApiProblemKind::timeout:
      return QStringLiteral("timeout");
    case ApiProblemKind::cancelled:
      return QStringLiteral("cancelled");
    case ApiProblemKind::unauthorized:
      return QStringLiteral("unauthorized");
    case ApiProblemKind::forbidden:
      return QStringLiteral("forbidden");
    case ApiProblemKind::notFound:
      return QStringLiteral("notFound");
    case ApiProblemKind::conflict:
      return QStringLiteral("conflict");
    case ApiProblemKind::validation:
      return QStringLiteral("validation");
    case ApiProblemKind::rateLimited:
      return QStringLiteral("rateLimited");
    case ApiProblemKind::server:
      return QStringLiteral("server");
    case ApiProblemKind::unknown:
      return QStringLiteral("unknown");
  }
  // Reached only by a value outside the enum. Without a default label the compiler can warn when a
  // new kind has no name here.
  return QStringLiteral("unknown");
}

QString toString(ApiProblemKind kind) { return QStringLiteral("ApiProblemKind.") + apiProblemKindName(kind); }

ApiProblem::ApiProblem(ApiProblemKind kind, ApiProblemFields fields) : kind_(kind), fields_(std::move(fields)) {
  // Keeps details an object whatever the caller passed, so lookups by key work and two problems
  // without details compare equal.
  if (!fields_.details.is_object()) fields_.details = Json::object();
  // Built last, because toString() reads the kind and the fields set above.
  what_ = toString().toUtf8();
}

// The request id is found first, as each outcome carries it: from the response's headers if
// present, else the one sent with the request.
ApiProblem ApiProblem::fromHttpError(const net::HttpFailure& failure) {
  const auto& response = failure.response();
  std::optional<QString> requestId;
  if (response) requestId = response->headers.value(QStringLiteral("x-request-id"));
  if (!requestId) requestId = failure.request().headers.value(QStringLiteral("x-request-id"));

  using Type = net::HttpFailureType;
  // For the types that return here a response is not looked at, even if the failure has one; only
  // badResponse and unknown go on to it.
  switch (failure.type()) {
    case Type::connectionTimeout:
    case Type::sendTimeout:
    case Type::receiveTimeout:
    case Type::transformTimeout:
      return ApiProblem(ApiProblemKind::timeout, {.requestId = requestId});
    case Type::badCertificate:
    case Type::connectionError:
      return ApiProblem(ApiProblemKind::network, {.requestId = requestId});
    case Type::cancel:
      return ApiProblem(ApiProblemKind::cancelled, {.requestId = requestId});
    case Type::badResponse:
    case Type::unknown:
      break;
  }
  if (response) return fromResponse(*response, std::move(requestId));
  return ApiProblem(ApiProblemKind::network, {.requestId = requestId});
}

// One shared instance, made on first use; throwing it throws a copy.
const ApiProblem& ApiProblem::unknownProblem() {
  static const ApiProblem problem(ApiProblemKind::unknown);
  return problem;
}

// Several messages become one text, a line each; no messages gives nothing rather than an empty
// string.
std::optional<QString> ApiProblem::message() const {
  if (fields_.messages.isEmpty()) return std::nullopt;
  return fields_.messages.join(QLatin1Char('\n'));
}

std::optional<QString> ApiProblem::detail() const { return textAt(fields_.details, "detail"); }

QString ApiProblem::toString() const {
  // Reads like "ApiProblem(ApiProblemKind.notFound, 404, null, requestId: r1)"; messages and
  // details are left out. The namespace is spelled out because the member toString hides the free
  // function.
  return QStringLiteral("ApiProblem(") + ivrelt::toString(kind_) + QStringLiteral(", ") +
         (fields_.status ? QString::number(*fields_.status) : QStringLiteral("null")) + QStringLiteral(", ") +
         orNull(fields_.code) + QStringLiteral(", requestId: ") + orNull(fields_.requestId) + QLatin1Char(')');
}

// what_ is not compared, as it is derived from the kind, status, code and request id, which are.
bool operator==(const ApiProblem& a, const ApiProblem& b) {
  const ApiProblemFields& x = a.fields_;
  const ApiProblemFields& y = b.fields_;
  return a.kind_ == b.kind_ && x.status == y.status && x.code == y.code && x.messages == y.messages &&
         x.requestId == y.requestId && x.retryAfter == y.retryAfter && x.details == y.details;
}

}  // namespace ivrelt
