/*
 * Checks the line that the development log interceptor writes for a request, on a client with just
 * the time-out, request id and log interceptors, run against a loopback fake service. Each test
 * owns a vector that the log sink appends to, sends its requests and then compares the vector as a
 * whole, so the number and order of lines count as well as their text.
 */
#include "interceptor_fixture.h"

using namespace ivrelt::api::testing;

namespace {

// The bare client's chain: time-out, request id and the development log.
std::shared_ptr<QtHttpClient> bareClient(const QString& baseUrl, bool logEnabled, std::vector<QString>& lines) {
  auto client = makeClient(baseUrl);
  int n = 0;
  client->addInterceptor(std::make_unique<TimeoutInterceptor>());
  // The counter is copied into the mutable lambda, so each client numbers from rid-1 on its own.
  client->addInterceptor(
      std::make_unique<RequestIdInterceptor>([n]() mutable { return QStringLiteral("rid-%1").arg(++n); }));
  // The sink keeps a reference, so the vector must outlive the client; both tests declare it
  // first.
  client->addInterceptor(
      std::make_unique<DevLogInterceptor>(logEnabled, [&lines](const QString& l) { lines.push_back(l); }));
  return client;
}

TEST(DevLog, WritesOneLinePerRequestWithStatusOrFailureTypeAndNoSecrets) {
  FakeService service;
  service.on("POST", "/api/v1/app/auth/login", FakeAnswer::json({{"accessToken", "secret-access"}}));
  service.on("GET", "/api/v1/app/config", FakeAnswer::json({{"message", "secret-body"}}, 404));
  std::vector<QString> lines;
  auto client = bareClient(service.baseUrl(), true, lines);

  auto login = request("POST", "/api/v1/app/auth/login");
  login.headers.set("authorization", "Bearer secret-token");
  login.body = Json{{"password", "secret-password"}};
  ivrelt::test::run(client->fetch(login));
  (void)failureOf(client->fetch(request("GET", "/api/v1/app/config")));
  // No answer comes here, so the line carries the failure type in place of a status.
  auto offline = bareClient(closedPortUrl(), true, lines);
  (void)failureOf(offline->fetch(request("GET", "/api/v1/app/config")));

  const std::vector<QString> expected = {
      QString::fromUtf8("[api] POST /api/v1/app/auth/login \u2192 200 (rid-1)"),
      QString::fromUtf8("[api] GET /api/v1/app/config \u2192 404 (rid-2)"),
      QString::fromUtf8("[api] GET /api/v1/app/config \u2192 connectionError (rid-1)"),
  };
  EXPECT_EQ(lines, expected);
  // Token, password and both answer bodies contain the word "secret", so one search covers headers
  // and bodies in both directions.
  for (const auto& line : lines) EXPECT_FALSE(line.contains("secret")) << line.toStdString();
}

TEST(DevLog, WritesNothingWhenDisabled) {
  FakeService service;
  service.on("GET", "/api/v1/app/config", FakeAnswer::json({{"ok", true}}));
  std::vector<QString> lines;
  ivrelt::test::run(bareClient(service.baseUrl(), false, lines)->fetch(request("GET", "/api/v1/app/config")));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
