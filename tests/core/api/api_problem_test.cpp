/*
 * Checks how an HTTP failure is turned into an ApiProblem and how that problem reads as text. The
 * helpers build a request, a failure with a response and one without; tables of cases then pass
 * these to fromHttpError and compare the result. With a response, the status decides the kind,
 * while body and headers supply the code, messages, request id, details and waiting time. Without
 * one, or after a time-out, the failure type decides. The last tests build problems directly.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/api/api_problem.h"
#include "core/net/http_types.h"

namespace ivrelt {
// GoogleTest finds this by the argument's namespace, so it has to stay in ivrelt. It adds the
// messages, waiting time and details, which toString() leaves out; otherwise two unequal problems
// could print the same.
void PrintTo(const ApiProblem& p, std::ostream* os) {
  *os << p.toString().toStdString() << " messages=[" << p.messages().join("|").toStdString()
      << "] retryAfter=" << (p.retryAfter() ? std::to_string(p.retryAfter()->count()) : "none")
      << " details=" << p.details().dump();
}
}  // namespace ivrelt

namespace {

using namespace std::chrono_literals;
using ivrelt::ApiProblem;
using ivrelt::ApiProblemKind;
using ivrelt::Json;
using ivrelt::net::HttpFailure;
using ivrelt::net::HttpFailureType;
using ivrelt::net::HttpHeaders;
using ivrelt::net::HttpResponse;
using ivrelt::net::RequestOptions;
using ivrelt::net::ResponseData;

RequestOptions problemRequest(std::optional<QString> requestId = QStringLiteral("req-1")) {
  RequestOptions r;
  r.path = QStringLiteral("/api/v1/app/customers");
  // With nullopt the header is not set at all, which is how the tests get a problem without a
  // request id.
  if (requestId) r.headers.set(QStringLiteral("x-request-id"), *requestId);
  return r;
}

// The request always carries req-1, so an answer with no id of its own shows that one in the
// expected problem.
HttpFailure answer(int status, ResponseData data, HttpHeaders headers = {},
                   HttpFailureType type = HttpFailureType::badResponse) {
  return HttpFailure(type, problemRequest(), HttpResponse{status, std::move(headers), std::move(data), problemRequest(), {}});
}

// A failure without a response: there is no status, body or response header to read, just the type
// and the request.
HttpFailure noAnswer(HttpFailureType type, std::optional<QString> requestId = QStringLiteral("req-1")) {
  return HttpFailure(type, problemRequest(std::move(requestId)));
}

TEST(ApiProblemFromHttpError, ReadsTheServiceErrorBody) {
  struct Case {
    const char* name;
    HttpFailure failure;
    ApiProblem expected;
  };
  // The request id comes from the body if it is text there, then from the response header, then
  // from the request. List entries that aren't text are dropped: ["a","b",3] gives a and b. A text
  // `detail` at the top replaces the one inside details, so "top" wins over "inner" and customerId
  // stays; the number 5 is no text, so "inner" is kept. A body that isn't an object counts as
  // none.
  const Case cases[] = {
      {"422 with a list of messages", answer(422, Json::parse(R"({"message":["a","b",3],"code":"BAD"})")),
       ApiProblem(ApiProblemKind::validation,
                  {.status = 422, .code = "BAD", .messages = {"a", "b"}, .requestId = "req-1"})},
      {"one message text", answer(400, Json::parse(R"({"message":"Only one"})")),
       ApiProblem(ApiProblemKind::validation, {.status = 400, .messages = {"Only one"}, .requestId = "req-1"})},
      {"404 with an HTML body and the response's id",
       answer(404, QStringLiteral("<html>Not found</html>"), {{"X-Request-Id", "resp-1"}}),
       ApiProblem(ApiProblemKind::notFound, {.status = 404, .requestId = "resp-1"})},
      {"404 with an HTML body and the request's id", answer(404, QStringLiteral("<html>Not found</html>")),
       ApiProblem(ApiProblemKind::notFound, {.status = 404, .requestId = "req-1"})},
      {"body requestId wins over the header",
       answer(409, Json::parse(R"({"requestId":"body-1","code":"CUSTOMER_EXISTS"})"), {{"x-request-id", "resp-1"}}),
       ApiProblem(ApiProblemKind::conflict, {.status = 409, .code = "CUSTOMER_EXISTS", .requestId = "body-1"})},
      {"non-text code and requestId count as absent",
       answer(500, Json::parse(R"({"code":42,"requestId":{"a":1},"message":null})"), {{"x-request-id", "resp-1"}}),
       ApiProblem(ApiProblemKind::server, {.status = 500, .requestId = "resp-1"})},
      {"repeated x-request-id: the first one",
       answer(403, Json(), {{"x-request-id", "first"}, {"x-request-id", "second"}}),
       ApiProblem(ApiProblemKind::forbidden, {.status = 403, .requestId = "first"})},
      {"a list body is no body", answer(401, Json::parse(R"([{"message":"x"}])")),
       ApiProblem(ApiProblemKind::unauthorized, {.status = 401, .requestId = "req-1"})},
      {"body detail replaces details.detail",
       answer(409, Json::parse(R"({"detail":"top","details":{"detail":"inner","customerId":"c1"}})")),
       ApiProblem(
           ApiProblemKind::conflict,
           {.status = 409, .requestId = "req-1", .details = Json::parse(R"({"detail":"top","customerId":"c1"})")})},
      {"details.detail kept without a body detail",
       answer(422, Json::parse(R"({"detail":5,"details":{"detail":"inner"}})")),
       ApiProblem(ApiProblemKind::validation,
                  {.status = 422, .requestId = "req-1", .details = Json::parse(R"({"detail":"inner"})")})},
      {"unknown failure with a response", answer(502, Json(), {}, HttpFailureType::unknown),
       ApiProblem(ApiProblemKind::server, {.status = 502, .requestId = "req-1"})},
  };
  // Whole problems are compared, so a field that is filled without being expected fails as well.
  for (const auto& c : cases) EXPECT_EQ(ApiProblem::fromHttpError(c.failure), c.expected) << c.name;
}

TEST(ApiProblemFromHttpError, KindFollowsTheStatus) {
  // The edges matter here: 499 is unknown while 500 and 599 are server, and codes without a kind
  // of their own, such as 418, 302 and 0, end as unknown.
  const std::pair<int, ApiProblemKind> cases[] = {
      {400, ApiProblemKind::validation}, {422, ApiProblemKind::validation},  {401, ApiProblemKind::unauthorized},
      {403, ApiProblemKind::forbidden},  {404, ApiProblemKind::notFound},    {410, ApiProblemKind::notFound},
      {409, ApiProblemKind::conflict},   {429, ApiProblemKind::rateLimited}, {418, ApiProblemKind::unknown},
      {499, ApiProblemKind::unknown},    {302, ApiProblemKind::unknown},     {0, ApiProblemKind::unknown},
      {500, ApiProblemKind::server},     {503, ApiProblemKind::server},      {599, ApiProblemKind::server},
  };
  for (const auto& [status, kind] : cases) {
    // The body is an empty object, so nothing but the status can decide the kind.
    const ApiProblem p = ApiProblem::fromHttpError(answer(status, Json::object()));
    EXPECT_EQ(p.kind(), kind) << status;
    // The status is kept as it came, even where the kind is unknown.
    EXPECT_EQ(p.status(), status);
  }
}

TEST(ApiProblemFromHttpError, FailuresWithoutAnAnswer) {
  // badResponse and unknown give network here because no response came with them; with one, the
  // status would decide.
  const std::pair<HttpFailureType, ApiProblemKind> cases[] = {
      {HttpFailureType::connectionTimeout, ApiProblemKind::timeout},
      {HttpFailureType::sendTimeout, ApiProblemKind::timeout},
      {HttpFailureType::receiveTimeout, ApiProblemKind::timeout},
      {HttpFailureType::transformTimeout, ApiProblemKind::timeout},
      {HttpFailureType::badCertificate, ApiProblemKind::network},
      {HttpFailureType::connectionError, ApiProblemKind::network},
      {HttpFailureType::cancel, ApiProblemKind::cancelled},
      {HttpFailureType::badResponse, ApiProblemKind::network},
      {HttpFailureType::unknown, ApiProblemKind::network},
  };
  for (const auto& [type, kind] : cases) {
    // The request id is still filled in, taken from the request. The check below sends none and
    // expects a problem with the kind alone.
    EXPECT_EQ(ApiProblem::fromHttpError(noAnswer(type)), ApiProblem(kind, {.requestId = "req-1"}))
        << ivrelt::net::httpFailureTypeName(type).toStdString();
    EXPECT_EQ(ApiProblem::fromHttpError(noAnswer(type, std::nullopt)), ApiProblem(kind));
  }
  // A time-out that still carried a response is a time-out, not a read of that response.
  const ApiProblem late =
      ApiProblem::fromHttpError(answer(500, Json::parse(R"({"code":"X"})"), {}, HttpFailureType::receiveTimeout));
  // Neither the 500 nor the code X is taken over, just the request id.
  EXPECT_EQ(late, ApiProblem(ApiProblemKind::timeout, {.requestId = "req-1"}));
}

TEST(ApiProblemFromHttpError, RetryAfter) {
  struct Case {
    const char* name;
    HttpHeaders headers;
    Json body;
    std::optional<std::chrono::seconds> expected;
  };
  // Serves as the fallback in several cases. 7.9 is cut to 7, not rounded, so a result of 7s shows
  // that the details were used.
  const Json seconds79 = Json::parse(R"({"details":{"retryAfterSeconds":7.9}})");
  // The exact header is read first, then one that starts with "retry-after-", then details. If the
  // exact header exists but can't be read, the prefixed ones are not tried: "soon" beside a
  // prefixed 30 gives 7s from the details. A header must be a whole number that isn't negative; a
  // plus sign and blanks around it are allowed. In the details it must be a number, and 1e300,
  // which fits no duration, gives no value.
  const Case cases[] = {
      {"header seconds", {{"Retry-After", "120"}}, Json::object(), 120s},
      {"date header falls back to details", {{"retry-after", "Wed, 21 Oct 2025 07:28:00 GMT"}}, seconds79, 7s},
      {"neither", {}, Json::object(), std::nullopt},
      {"details only, integer", {}, Json::parse(R"({"details":{"retryAfterSeconds":5}})"), 5s},
      {"details text is no number", {}, Json::parse(R"({"details":{"retryAfterSeconds":"5"}})"), std::nullopt},
      {"details beyond any duration", {}, Json::parse(R"({"details":{"retryAfterSeconds":1e300}})"), std::nullopt},
      {"prefixed header", {{"X-Other", "1"}, {"Retry-After-Seconds", "30"}, {"retry-after-ms", "9"}}, seconds79, 30s},
      {"prefix needs the dash", {{"retry-afterwards", "30"}}, Json::object(), std::nullopt},
      {"a retry-after header hides the prefixed ones",
       {{"retry-after", "soon"}, {"retry-after-seconds", "30"}},
       seconds79,
       7s},
      {"repeated header: the first value", {{"retry-after", "3"}, {"retry-after", "4"}}, Json::object(), 3s},
      {"fractional header does not read", {{"retry-after", "1.5"}}, Json::object(), std::nullopt},
      {"negative header does not read", {{"retry-after", "-5"}}, Json::object(), std::nullopt},
      // The retry step reads the same header with the same rules.
      {"a plus sign and blanks", {{"retry-after", " +5 "}}, Json::object(), 5s},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ApiProblem::fromHttpError(answer(429, c.body, c.headers)).retryAfter(), c.expected) << c.name;
}

TEST(ApiProblem, MessageDetailAndTextForm) {
  const ApiProblem twoLines(ApiProblemKind::validation, {.messages = {"First", "Second"}});
  EXPECT_EQ(twoLines.message(), QStringLiteral("First\nSecond"));
  // No messages gives no value, not an empty text.
  EXPECT_EQ(ApiProblem(ApiProblemKind::unknown).message(), std::nullopt);

  // The nested braces become a JSON object with the key detail, since the list holds a pair that
  // starts with text.
  EXPECT_EQ(ApiProblem(ApiProblemKind::conflict, {.details = {{"detail", "why"}}}).detail(), QStringLiteral("why"));
  EXPECT_EQ(ApiProblem(ApiProblemKind::conflict, {.details = {{"detail", 3}}}).detail(), std::nullopt);
  // Details that aren't an object, here the list [1], are replaced by an empty object, so callers
  // can look up keys without checking the type.
  EXPECT_EQ(ApiProblem(ApiProblemKind::conflict, {.details = Json::array({1})}).details(), Json::object());

  const ApiProblem full(ApiProblemKind::notFound, {.status = 404, .code = "NOT_FOUND", .requestId = "r-1"});
  EXPECT_EQ(full.toString(), "ApiProblem(ApiProblemKind.notFound, 404, NOT_FOUND, requestId: r-1)");
  EXPECT_STREQ(full.what(), "ApiProblem(ApiProblemKind.notFound, 404, NOT_FOUND, requestId: r-1)");
  // Absent fields are written as null, so the text always has the same four places.
  EXPECT_EQ(ApiProblem(ApiProblemKind::rateLimited).toString(),
            "ApiProblem(ApiProblemKind.rateLimited, null, null, requestId: null)");
  EXPECT_EQ(ivrelt::toString(ApiProblemKind::network), "ApiProblemKind.network");
}

TEST(ApiProblem, UnknownProblemCarriesOnlyItsKind) {
  const ApiProblem& p = ApiProblem::unknownProblem();
  // The same address both times: one shared object is returned by reference, not a new one for
  // each call.
  EXPECT_EQ(&p, &ApiProblem::unknownProblem());
  EXPECT_EQ(p, ApiProblem(ApiProblemKind::unknown));
  EXPECT_FALSE(p.status() || p.code() || p.requestId() || p.retryAfter());
  EXPECT_TRUE(p.messages().isEmpty());
  EXPECT_EQ(p.details(), Json::object());
}

}  // namespace
