/*
 * Drives QtHttpClient over loopback sockets and checks both directions: what reaches the service,
 * and how answers, errors, silence and cancellation come back. A typical case registers an answer
 * for a method and path, runs the fetch task to its end, then looks at the response, at the
 * failure caught by failureOf, or at the requests the service recorded. Answers have to be
 * registered before the fetch that needs them. Fixture cases use a client with 5 s limits, while
 * the time-out cases build their own clients with one short limit. The mapping from Qt errors to
 * failure types is checked directly, without a network.
 */
#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>

#include "core/api/api_problem.h"
#include "core/net/qt_network.h"
#include "core/net/reply_driver.h"
#include "core/net/response_stream.h"
#include "core/net/url_encoding.h"
#include "net_test_support.h"

using namespace ivrelt;
using namespace ivrelt::net;
using namespace ivrelt::net::testing;
using ivrelt::test::FakeAnswer;
using ivrelt::test::FakeService;

namespace {

// gtest builds a new fixture object for each test, so service and client start afresh every time.
// The base class declares the service ahead of the client because the client's initialiser calls
// service.baseUrl().
class HttpClientTest : public ClientTest {};

// ---- what goes over the wire ----

TEST_F(HttpClientTest, SendsDefaultHeadersOwnHeadersQueryAndARawPath) {
  // The slash becomes %2F and the question mark %3F, so "a/b?c" stays one segment. Unescaped it
  // would add a segment and start a query. The answer is registered under the escaped form, which
  // must arrive without being decoded or escaped a second time.
  const QString path = "/api/v1/app/me/sessions/" + encodePathSegment("a/b?c");
  service.on("GET", "/api/v1/app/me/sessions/a%2Fb%3Fc", FakeAnswer::json({{"ok", true}}));

  // The method is given in lower case, while the service must see "GET".
  auto o = request("get", path);
  o.headers.set("Accept", "text/plain");  // replaces the default "accept"
  o.headers.set("X-Custom", "1");
  // Each entry covers one encoding rule: a plus becomes %2B and a space a plus, an empty value
  // still gives "empty=", a list repeats its key, and "&", "=" and "/" are escaped within a value.
  // The pairs must keep the order given here.
  o.query = {{"phone", {"+8801711 000"}}, {"empty", {""}}, {"tag", {"a", "b"}}, {"sym", {"a&b=c/d"}}};
  // Extras are meant for the program only. Both carry the same marker value, so one search through
  // the header values below finds either of them under whatever name it was sent.
  o.extras.idempotencyKey = "never-sent";
  o.extras.other["note"] = "never-sent";
  const HttpResponse r = ivrelt::test::run(client->fetch(o));

  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(std::get<Json>(r.data), (Json{{"ok", true}}));
  const auto wire = service.requests();
  // Stops the test here if the count is wrong, since the checks below index wire[0].
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].method, "GET");
  EXPECT_EQ(wire[0].path, "/api/v1/app/me/sessions/a%2Fb%3Fc");
  EXPECT_EQ(wire[0].query, "phone=%2B8801711+000&empty=&tag=a&tag=b&sym=a%26b%3Dc%2Fd");
  EXPECT_EQ(wire[0].header("user-agent"), "IvreltPOS/1.0.0 (Linux; test-box)");
  EXPECT_EQ(wire[0].header("accept"), "text/plain");
  EXPECT_EQ(wire[0].header("x-custom"), "1");
  // Counts header names without regard to case. Looking up one value could hide a second "Accept"
  // sent beside the default one, so replacing a default is proved by a count of 1.
  const auto count = [&](const std::string& name) {
    return std::count_if(wire[0].headers.begin(), wire[0].headers.end(), [&](const auto& h) {
      return QString::fromStdString(h.first).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0;
    });
  };
  EXPECT_EQ(count("user-agent"), 1);
  EXPECT_EQ(count("accept"), 1);
  EXPECT_FALSE(wire[0].header("idempotency-key"));
  for (const auto& [name, value] : wire[0].headers) EXPECT_NE(value, "never-sent") << name;
  // The response carries the request as composed and sent.
  EXPECT_EQ(r.request.headers.values("accept"), QStringList{"text/plain"});
  EXPECT_EQ(r.request.headers.value("user-agent"), "IvreltPOS/1.0.0 (Linux; test-box)");
  EXPECT_EQ(r.request.baseUrl, service.baseUrl());
}

TEST_F(HttpClientTest, SendsJsonBodiesAsApplicationJsonAndABodylessPostWithLengthZero) {
  service.on("POST", "/a", FakeAnswer::json({{"id", 1}}, 201));
  service.on("PATCH", "/b", FakeAnswer::json({{"id", 2}}));

  auto post = request("POST", "/a");
  // The null member must be sent as null, not dropped. The expected text has "price" before
  // "note", so it also depends on Json keeping members in insertion order; sorted keys would put
  // "note" first.
  post.body = Json{{"name", "Tea"}, {"price", 12.5}, {"note", nullptr}};
  ivrelt::test::run(client->fetch(post));
  auto patch = request("PATCH", "/b");
  // A content type set by the caller must win over the application/json that a JSON body gets
  // otherwise.
  patch.headers.set("Content-Type", "application/merge-patch+json");
  patch.body = Json{{"name", "Tea"}};
  ivrelt::test::run(client->fetch(patch));
  ivrelt::test::run(client->fetch(request("POST", "/a")));  // no body at all

  // The requests were run one after another, so wire[0], wire[1] and wire[2] are the JSON post,
  // the patch and the post without a body, in that order.
  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 3u);
  EXPECT_EQ(wire[0].header("content-type"), "application/json");
  EXPECT_EQ(wire[0].body, R"({"name":"Tea","price":12.5,"note":null})");
  EXPECT_EQ(wire[1].header("content-type"), "application/merge-patch+json");
  // Without a body the length is still announced, but there is no content to give a type for.
  EXPECT_EQ(wire[2].header("content-length"), "0");
  EXPECT_FALSE(wire[2].header("content-type"));
  EXPECT_EQ(wire[2].body, "");
}

// ---- statuses and bodies ----

TEST_F(HttpClientTest, AcceptsOnly2xxStatuses) {
  // 299 and 300 pin the upper edge of the accepted range. 304 counts as a failure although it is
  // not an error status in HTTP.
  const struct {
    int status;
    bool accepted;
  } cases[] = {{200, true},  {201, true},  {204, true},  {299, true},  {300, false},
               {304, false}, {400, false}, {401, false}, {404, false}, {503, false}};
  for (const auto& c : cases) {
    const std::string path = "/s" + std::to_string(c.status);
    service.on("GET", path, FakeAnswer::json({{"status", c.status}}, c.status));
    auto f = failureOf(client->fetch(request("GET", QString::fromStdString(path))));
    // failureOf returns nothing on success, so an empty optional means the status was accepted.
    EXPECT_EQ(!f.has_value(), c.accepted) << c.status;
    if (f) {
      EXPECT_EQ(f->type(), HttpFailureType::badResponse) << c.status;
      ASSERT_TRUE(f->response()) << c.status;
      EXPECT_EQ(f->response()->status, c.status);
    }
  }
}

TEST_F(HttpClientTest, BadResponseCarriesTheRequestAndTheDecodedErrorBody) {
  service.on("PATCH", "/api/v1/app/me",
             FakeAnswer::json({{"message", {"Name is too long", "Phone is taken"}}, {"code", "VALIDATION"}}, 422)
                 .withHeader("x-request-id", "srv-1")
                 .withHeader("retry-after", "5"));
  auto o = request("PATCH", "/api/v1/app/me");
  // The token, the body value and the service's message are markers that the loop at the end
  // searches for in the failure's texts.
  o.headers.set("authorization", "Bearer s3cr3t-token");
  // Request and answer both have an x-request-id, with different values, so mixing up the two
  // header sets would show.
  o.headers.set("x-request-id", "req-1");
  o.body = Json{{"name", "private-body-value"}};

  auto f = failureOf(client->fetch(o));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::badResponse);
  EXPECT_EQ(f->request().method, "PATCH");
  EXPECT_EQ(f->request().path, "/api/v1/app/me");
  EXPECT_EQ(f->request().headers.value("x-request-id"), "req-1");
  // The caller never set this header. It was added for the JSON body, so the failure holds the
  // request as composed rather than as passed in.
  EXPECT_EQ(f->request().headers.value("content-type"), "application/json");
  ASSERT_TRUE(f->response());
  EXPECT_EQ(f->response()->status, 422);
  EXPECT_EQ(f->response()->headers.value("X-Request-Id"), "srv-1");
  EXPECT_EQ(f->response()->headers.value("retry-after"), "5");
  EXPECT_EQ(std::get<Json>(f->response()->data)["code"], "VALIDATION");
  // Texts of failures name neither header values nor bodies.
  for (const std::string& text : {std::string(f->what()), f->message().toStdString()}) {
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_EQ(text.find("private-body-value"), std::string::npos) << text;
    EXPECT_EQ(text.find("Name is too long"), std::string::npos) << text;
  }
}

TEST_F(HttpClientTest, DecodesBodiesByContentTypeAndNeverFailsOnBadJson) {
  enum class Kind { json, text, none };
  // The expected Json is read only for rows of Kind::json. The two rows with a NUL pass a length
  // to std::string, which would otherwise stop at the NUL: 15 is seven bytes of JSON, the NUL and
  // seven bytes of "garbage". Cut short, that row would hold the valid text {"a":1} and prove
  // nothing.
  const struct {
    const char* name;
    FakeAnswer answer;
    Kind kind;
    Json json;
  } cases[] = {
      {"json", FakeAnswer::text(R"({"a":[1,2.5]})", 200, "application/json; charset=utf-8"), Kind::json,
       Json{{"a", {1, 2.5}}}},
      {"problem+json", FakeAnswer::text(R"({"a":1})", 200, "application/problem+json"), Kind::json, Json{{"a", 1}}},
      {"text/json", FakeAnswer::text("[1]", 200, "text/json"), Kind::json, Json{1}},
      {"json text with a text type", FakeAnswer::text(R"({"a":1})", 200, "text/plain"), Kind::text, {}},
      {"html", FakeAnswer::text("<html>oops</html>", 200, "text/html"), Kind::text, {}},
      {"malformed", FakeAnswer::text(R"({"a":})", 200, "application/json"), Kind::text, {}},
      {"truncated", FakeAnswer::text(R"({"a":[1,2)", 200, "application/json"), Kind::text, {}},
      {"bad utf-8", FakeAnswer::text("\"\xff\xfe\"", 200, "application/json"), Kind::text, {}},
      {"a NUL after the value",
       FakeAnswer::text(std::string("{\"a\":1}\0garbage", 15), 200, "application/json"),
       Kind::text,
       {}},
      {"a NUL inside a string", FakeAnswer::text(std::string("[\"a\0\"]", 6), 200, "application/json"), Kind::text, {}},
      {"text after the value", FakeAnswer::text(R"({"a":1} {"b":2})", 200, "application/json"), Kind::text, {}},
      {"empty", FakeAnswer::empty(204), Kind::none, {}},
  };
  for (const auto& c : cases) {
    // Each answer is fetched once as a success and once as an error, because both must decode the
    // body by the same rules.
    for (const int status : {200, 500}) {
      auto answer = c.answer;
      // The empty answer keeps 204 in both rounds, so it has to be accepted in both. The check
      // after the fetch allows for that.
      if (answer.status != 204) answer.status = status;
      // The address difference is the row's index, which needs c to be a reference into the array.
      // The HTML row under status 500, for example, gets /d/500/4.
      const std::string path = "/d/" + std::to_string(status) + "/" + std::to_string(&c - cases);
      service.on("GET", path, answer);

      // Filled from the response or from the failure, so the checks below serve both outcomes.
      ResponseData data;
      try {
        data = ivrelt::test::run(client->fetch(request("GET", QString::fromStdString(path)))).data;
        EXPECT_TRUE(status == 200 || answer.status == 204) << c.name;
      } catch (const HttpFailure& f) {
        ASSERT_EQ(f.type(), HttpFailureType::badResponse) << c.name;
        data = f.response()->data;
      }
      switch (c.kind) {
        case Kind::json:
          ASSERT_TRUE(std::holds_alternative<Json>(data)) << c.name;
          EXPECT_EQ(std::get<Json>(data), c.json) << c.name;
          break;
        case Kind::text:
          ASSERT_TRUE(std::holds_alternative<QString>(data)) << c.name;
          // For the row with bad UTF-8, fromUtf8 puts replacement characters in place of the
          // malformed bytes, and the client's text must match that.
          EXPECT_EQ(std::get<QString>(data), QString::fromUtf8(answer.body)) << c.name;
          break;
        case Kind::none:
          EXPECT_TRUE(std::holds_alternative<std::monostate>(data)) << c.name;
          break;
      }
    }
  }
}

TEST_F(HttpClientTest, PlainAndByteRequestsGetTextAndBytesButErrorBodiesStayReadable) {
  service.on("GET", "/csv", FakeAnswer::text("a,b\n1,2\n", 200, "text/csv"));
  service.on("GET", "/json-as-text", FakeAnswer::json({{"a", 1}}));
  service.on("GET", "/denied", FakeAnswer::json({{"code", "FORBIDDEN"}}, 403));

  auto plain = request("GET", "/json-as-text");
  plain.responseType = ResponseType::plain;
  EXPECT_EQ(std::get<QString>(ivrelt::test::run(client->fetch(plain)).data), R"({"a":1})");
  auto bytes = request("GET", "/csv");
  bytes.responseType = ResponseType::bytes;
  EXPECT_EQ(std::get<QByteArray>(ivrelt::test::run(client->fetch(bytes)).data), "a,b\n1,2\n");

  bytes.path = "/denied";
  auto f = failureOf(client->fetch(bytes));
  ASSERT_TRUE(f && f->response());
  // The request asked for bytes, yet the error body must arrive as Json. std::get would throw if
  // it had been left as a QByteArray.
  EXPECT_EQ(std::get<Json>(f->response()->data)["code"], "FORBIDDEN");
}

TEST_F(HttpClientTest, ParsesLargeJsonOnAWorkerAndSmallJsonInline) {
  // Atomic because the observer may write it from a worker thread while the test reads it on its
  // own.
  std::atomic<QThread*> parsedOn{nullptr};
  auto options = client->options();
  options.decodeObserver = [&] { parsedOn = QThread::currentThread(); };
  // The observer is set in a copy of the options, so a new client is built from them and replaces
  // the fixture's.
  client = std::make_shared<QtHttpClient>(options);

  Json large = Json::array();
  for (int i = 0; i < 1500; ++i) large.push_back({{"id", i}, {"name", "Product with a long name"}});
  Json small = Json::object();
  for (int i = 0; i < 150; ++i) small["k" + std::to_string(i)] = "value";
  // Checks the sizes before relying on them. An element of the large array takes at least 42 bytes
  // with its comma, so 1500 of them exceed 63,000. The small object has to stay under 51,200 bytes
  // to count as small.
  ASSERT_GE(large.dump().size(), 60000u);
  ASSERT_GE(small.dump().size(), 2000u);
  ASSERT_LT(small.dump().size(), 51200u);
  service.on("GET", "/large", FakeAnswer::json(large));
  service.on("GET", "/small", FakeAnswer::json(small));

  const HttpResponse got = ivrelt::test::run(client->fetch(request("GET", "/large")));
  EXPECT_EQ(std::get<Json>(got.data), large);
  // The fake service sends a body as it is, though the client accepts compressed answers: its
  // library's Brotli took about a second a megabyte, which benchmarks then measured.
  EXPECT_EQ(got.headers.value(QStringLiteral("content-encoding")), std::nullopt);
  // Null would also differ from the current thread, so the next check means something only once
  // the observer is known to have run.
  ASSERT_NE(parsedOn.load(), nullptr);
  EXPECT_NE(parsedOn.load(), QThread::currentThread());

  // Cleared so that the check on the small body cannot read the thread left over from the large
  // one.
  parsedOn = nullptr;
  EXPECT_EQ(std::get<Json>(ivrelt::test::run(client->fetch(request("GET", "/small"))).data), small);
  EXPECT_EQ(parsedOn.load(), QThread::currentThread());
}

// A body is read on the network thread while this one is busy, and handed over whole: bytes
// lost or doubled where the two threads meet would show here.
TEST_F(HttpClientTest, ABodyOfManyChunksArrivesWholeAndInOrderWhileTheCallersThreadIsBusy) {
  // Consecutive numbers make the text differ from place to place, so a lost, doubled or swapped
  // chunk changes it. A single repeated character would hide a swap.
  std::string body;
  body.reserve(3 * 1024 * 1024);
  for (int i = 0; body.size() < 3u * 1024 * 1024; ++i) body += std::to_string(i) + ',';
  // Three mebibytes in pieces of 64 KiB are 48 pieces or one more, a millisecond apart. That is
  // about 50 ms of pauses, well inside the 300 ms for which the first progress report blocks this
  // thread.
  service.on("GET", "/big", FakeAnswer::text(body, 200, "application/octet-stream").inChunks(64 * 1024, 1ms));

  auto big = request("GET", "/big");
  big.responseType = ResponseType::bytes;
  std::vector<qint64> received;
  big.onReceiveProgress = [&](qint64 done, qint64) {
    // The first report holds this thread up while most of the body comes in.
    if (received.empty()) QThread::msleep(300);
    received.push_back(done);
  };
  const HttpResponse got = ivrelt::test::run(client->fetch(big));
  const QByteArray bytes = std::get<QByteArray>(got.data);
  EXPECT_EQ(bytes.size(), qsizetype(body.size()));
  // Compared inside EXPECT_TRUE so that a mismatch does not try to print both bodies.
  EXPECT_TRUE(bytes == QByteArray::fromStdString(body));
  ASSERT_FALSE(received.empty());
  // Progress may repeat a value but must not go back, and its last report must equal the full
  // size.
  EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
  EXPECT_EQ(received.back(), qint64(body.size()));
}

TEST_F(HttpClientTest, ABodyNestedTooDeeplyIsUnreadableWithoutEndingTheProgram) {
  // nested(3) gives "[[[]]]", so the text is twice as long as it is deep.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The last two rows pin the limit from both sides. The first two are 200,000 and 52,000 bytes
  // long, so they are also large bodies.
  const struct {
    const char* name;
    int depth;
    bool readable;
  } cases[] = {
      {"100,000 levels, parsed on a worker were it parsed", 100'000, false},
      {"26,000 levels", 26'000, false},
      {"one level too deep, inline", QtHttpClient::kMaxJsonDepth + 1, false},
      {"at the limit", QtHttpClient::kMaxJsonDepth, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int status : {200, 500}) {
      const std::string path = "/deep/" + std::to_string(c.depth) + "/" + std::to_string(status);
      service.on("GET", path, FakeAnswer::text(nested(c.depth), status, "application/json"));
      auto f = failureOf(client->fetch(request("GET", QString::fromStdString(path))));
      if (c.readable) {
        if (status == 200) {
          EXPECT_FALSE(f);
        } else {
          ASSERT_TRUE(f);
          EXPECT_EQ(f->type(), HttpFailureType::badResponse);
        }
        continue;
      }
      ASSERT_TRUE(f) << status;
      // Malformed JSON is handed over as text, but a body nested too deeply fails the request with
      // unknown, even under status 200. Under 500 it replaces the usual badResponse.
      EXPECT_EQ(f->type(), HttpFailureType::unknown) << status;
      // An unreadable answer; an error status still tells the problem's kind.
      EXPECT_EQ(ApiProblem::fromHttpError(*f).kind(), status == 200 ? ApiProblemKind::unknown : ApiProblemKind::server);
    }
  }
}

// ---- connections ----

// Qt keeps six connections per host and the event stream holds one of them: the requests that
// wait for a free one must not run out of connect time while they wait.
TEST(HttpClientConnections, RequestsWaitingForAFreeConnectionDoNotTimeOut) {
  FakeService service;
  service.on("GET", "/stream", FakeAnswer::eventStream());
  service.on("GET", "/slow", FakeAnswer::json({{"ok", true}}).withDelay(300ms));
  auto client = makeClient(service.baseUrl(), {200ms, 5s, 5s});

  auto open = request("GET", "/stream");
  open.responseType = ResponseType::stream;
  // The stream has to be open before the slow requests start, so that it already holds its
  // connection when they queue up.
  const HttpResponse head = ivrelt::test::run(client->fetch(open));
  ASSERT_TRUE(head.stream);

  std::vector<QCoro::Task<HttpResponse>> inFlight;
  // A QCoro task starts when it is called, so all 20 are under way before the first is awaited.
  // With five connections free and 300 ms an answer they take four rounds, and the last round
  // starts after about 900 ms, far beyond the connect limit of 200 ms.
  for (int i = 0; i < 20; ++i) inFlight.push_back(client->fetch(request("GET", "/slow")));
  int answered = 0;
  for (auto& task : inFlight) {
    auto f = failureOf(std::move(task));
    EXPECT_FALSE(f) << (f ? f->message().toStdString() : std::string());
    answered += f ? 0 : 1;
  }
  EXPECT_EQ(answered, 20);
  head.stream->cancel();
}

TEST(HttpClientConnections, ARequestCancelledWhileWaitingForAConnectionFailsAsCancel) {
  FakeService service;
  service.on("GET", "/slow", FakeAnswer::json({{"ok", true}}).withDelay(300ms));
  auto client = makeClient(service.baseUrl());
  std::vector<QCoro::Task<HttpResponse>> busy;
  // Six slow requests take all the connections to the host, so the next one has to wait.
  for (int i = 0; i < 6; ++i) busy.push_back(client->fetch(request("GET", "/slow")));

  CancelToken token;
  auto waiting = request("GET", "/slow");
  // The request gets a copy of the token, and cancelling the original below must still reach it.
  waiting.cancelToken = token;
  auto task = client->fetch(waiting);
  token.cancel();
  auto f = failureOf(std::move(task));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::cancel);
  for (auto& t : busy) EXPECT_FALSE(failureOf(std::move(t)));
  // The cancelled request must not go out later either, when a connection becomes free, and the
  // six others must be unharmed.
  EXPECT_EQ(service.requestCount(), 6u);
}

// ---- transport failures ----

TEST(HttpClientFailures, EveryWayOfNotReachingTheServiceIsAConnectionError) {
  using E = QNetworkReply;
  // The two SslHandshakeFailedError rows differ only in the flag, which alone tells a refused
  // certificate from another TLS failure. A proxy that times out is a connection error, while a
  // socket time-out is a connect time-out.
  const struct {
    const char* name;
    QNetworkReply::NetworkError error;
    bool certificateRefused;
    HttpFailureType expected;
  } cases[] = {
      {"refused", E::ConnectionRefusedError, false, HttpFailureType::connectionError},
      {"closed", E::RemoteHostClosedError, false, HttpFailureType::connectionError},
      {"host not found", E::HostNotFoundError, false, HttpFailureType::connectionError},
      {"network unreachable", E::UnknownNetworkError, false, HttpFailureType::connectionError},
      {"temporary failure", E::TemporaryNetworkFailureError, false, HttpFailureType::connectionError},
      {"network session failed", E::NetworkSessionFailedError, false, HttpFailureType::connectionError},
      {"background request refused", E::BackgroundRequestNotAllowedError, false, HttpFailureType::connectionError},
      {"proxy refused", E::ProxyConnectionRefusedError, false, HttpFailureType::connectionError},
      {"proxy closed", E::ProxyConnectionClosedError, false, HttpFailureType::connectionError},
      {"proxy not found", E::ProxyNotFoundError, false, HttpFailureType::connectionError},
      {"proxy timed out", E::ProxyTimeoutError, false, HttpFailureType::connectionError},
      {"proxy wants credentials", E::ProxyAuthenticationRequiredError, false, HttpFailureType::connectionError},
      {"other proxy failure", E::UnknownProxyError, false, HttpFailureType::connectionError},
      {"TLS handshake failed", E::SslHandshakeFailedError, false, HttpFailureType::connectionError},
      {"certificate refused", E::SslHandshakeFailedError, true, HttpFailureType::badCertificate},
      {"socket time-out", E::TimeoutError, false, HttpFailureType::connectionTimeout},
      {"cancelled", E::OperationCanceledError, false, HttpFailureType::cancel},
      {"too many redirects", E::TooManyRedirectsError, false, HttpFailureType::unknown},
      {"insecure redirect", E::InsecureRedirectError, false, HttpFailureType::unknown},
      {"unknown protocol", E::ProtocolUnknownError, false, HttpFailureType::unknown},
      {"protocol failure", E::ProtocolFailure, false, HttpFailureType::unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::transportFailure(c.error, c.certificateRefused), c.expected);
  }
}

TEST_F(HttpClientTest, RefusedDroppedAndCutConnectionsAreConnectionErrors) {
  // The temporary client lives until the end of the full expression, so until failureOf has run
  // the task. Keeping the task in a variable would need a client with a name.
  auto refused = failureOf(makeClient(closedPortUrl())->fetch(request("GET", "/x")));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->type(), HttpFailureType::connectionError);
  EXPECT_FALSE(refused->response());

  service.on("GET", "/drop", FakeAnswer::dropped());
  auto dropped = failureOf(client->fetch(request("GET", "/drop")));
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->type(), HttpFailureType::connectionError);
  EXPECT_FALSE(dropped->response());

  // Only 1000 of the 4000 bytes are sent. The head has arrived by then, so this failure carries a
  // response with status 200, unlike the two above.
  service.on("GET", "/cut", FakeAnswer::text(std::string(4000, 'x'), 200, "application/json").cutAfter(1000));
  auto cut = failureOf(client->fetch(request("GET", "/cut")));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->type(), HttpFailureType::connectionError);
  ASSERT_TRUE(cut->response());
  EXPECT_EQ(cut->response()->status, 200);
}

TEST(HttpClientUrls, AnUnusableUrlFailsWithoutSending) {
  QtHttpClient plain;  // no base URL: the path is the whole URL
  // The three URLs have a scheme other than HTTP, no scheme, and no host. They fail as unknown
  // rather than as connection errors.
  for (const QString url : {"ftp://127.0.0.1/x", "no-scheme/x", "http://"}) {
    auto f = failureOf(plain.fetch(request("GET", url)));
    ASSERT_TRUE(f) << url.toStdString();
    EXPECT_EQ(f->type(), HttpFailureType::unknown) << url.toStdString();
    EXPECT_FALSE(f->response());
  }
}

// ---- time-outs and cancellation ----

TEST(HttpClientTimeouts, NoConnectionWithinTheLimitIsAConnectTimeout) {
  SilentListener full(/*fillBacklog=*/true);
  // The limits are given in the order connect, send, receive. The full accept queue leaves the
  // attempt unanswered instead of refused, so only the connect limit can end it.
  auto f = failureOf(makeClient(full.baseUrl(), {200ms, 5s, 5s})->fetch(request("GET", "/x")));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::connectionTimeout);
  EXPECT_FALSE(f->response());
}

TEST(HttpClientTimeouts, ABodyTheServerDoesNotTakeIsASendTimeout) {
  SilentListener listener(/*fillBacklog=*/false);  // connects, never reads
  auto o = request("POST", "/upload");
  // The kernel completes the connection although nobody accepts it. The body must be far larger
  // than the socket buffers on both sides, or it would count as sent and the wait would become one
  // for the answer.
  o.body = RawBody{QByteArray(48 * 1024 * 1024, 'x'), "application/octet-stream"};
  auto f = failureOf(makeClient(listener.baseUrl(), {5s, 200ms, 5s})->fetch(o));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::sendTimeout);
}

TEST(HttpClientTimeouts, SilenceAfterSendingIsAReceiveTimeoutAndTheConnectLimitNoLongerApplies) {
  FakeService service;
  service.on("GET", "/slow", FakeAnswer::json({{"ok", true}}).withDelay(800ms));
  service.on("GET", "/hang", FakeAnswer::hanging());

  // Answers later than the connect limit are fine once connected.
  auto client = makeClient(service.baseUrl(), {250ms, 5s, 1500ms});
  // The answer comes after 800 ms: later than the connect limit of 250 ms, but within the receive
  // limit of 1500 ms.
  EXPECT_EQ(ivrelt::test::run(client->fetch(request("GET", "/slow"))).status, 200);

  auto slower = failureOf(client->fetch(request("GET", "/hang")));
  ASSERT_TRUE(slower);
  EXPECT_EQ(slower->type(), HttpFailureType::receiveTimeout);

  // The extra value replaces the client's limit for one request.
  auto relaxed = makeClient(service.baseUrl());
  auto o = request("GET", "/hang");
  o.extras.receiveTimeout = 200ms;
  auto hung = failureOf(relaxed->fetch(o));
  ASSERT_TRUE(hung);
  EXPECT_EQ(hung->type(), HttpFailureType::receiveTimeout);
  // The failure's request shows the limit that was in force, not the client's 5 s.
  EXPECT_EQ(hung->request().receiveTimeout, 200ms);
}

TEST(HttpClientTimeouts, TheReceiveLimitIsTheLongestSilenceNotTheWholeBody) {
  FakeService service;
  // The text is 811 bytes long. In pieces of 100 bytes, 80 ms apart, it takes over 600 ms, longer
  // than the 400 ms limit, though no single gap comes near it. Pieces of 400 bytes with pauses of
  // 1500 ms break the limit after the head has arrived.
  const std::string body = Json{{"data", std::string(800, 'x')}}.dump();
  service.on("GET", "/trickle", FakeAnswer::json(Json::parse(body)).inChunks(100, 80ms));
  service.on("GET", "/stall", FakeAnswer::json(Json::parse(body)).inChunks(400, 1500ms));
  auto client = makeClient(service.baseUrl(), {5s, 5s, 400ms});

  EXPECT_EQ(std::get<Json>(ivrelt::test::run(client->fetch(request("GET", "/trickle"))).data).dump(), body);
  auto f = failureOf(client->fetch(request("GET", "/stall")));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::receiveTimeout);
  ASSERT_TRUE(f->response());
  EXPECT_EQ(f->response()->status, 200);
}

TEST(HttpClientCancel, ACancelledRequestFailsAsCancelNotAsATimeout) {
  FakeService service;
  service.on("GET", "/hang", FakeAnswer::hanging());
  auto client = makeClient(service.baseUrl(), {5s, 5s, 5s});

  CancelToken token;
  auto o = request("GET", "/hang");
  o.cancelToken = token;
  auto task = client->fetch(o);
  // Waits until the service has the request, so that the cancellation hits one in flight and not
  // one still being set up.
  ASSERT_TRUE(ivrelt::test::spinUntil([&] { return service.requestCount() == 1; }));
  token.cancel();
  auto f = failureOf(std::move(task));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::cancel);

  // A token cancelled beforehand stops the request before it is sent.
  auto again = failureOf(client->fetch(o));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->type(), HttpFailureType::cancel);
  // The options still hold the cancelled token, which stays cancelled, so the second fetch must
  // leave the count at one.
  EXPECT_EQ(service.requestCount(), 1u);
}

}  // namespace
