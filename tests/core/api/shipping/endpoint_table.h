#pragma once
// A table of endpoint calls run over the real HTTP client, with the idempotency interceptor,
// against the loopback fake service.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/net/qt_http_client.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::api::test_support {

struct EndpointCase {
  const char* name;
  std::function<QCoro::Task<void>(AppClient&)> call;
  const char* method;
  const char* path;   // as sent, percent-escapes included
  const char* query;  // exactly as sent, without "?"
  const char* body;   // exactly as sent; empty: no body at all
  std::variant<Json, std::string> answer;  // a JSON answer or a plain-text one
  const char* callerKey = nullptr;         // the "idempotency-key" the caller gave
};

// Awaits a call's result, so an answer that does not read fails the case.
template <typename T>
QCoro::Task<void> drop(QCoro::Task<T> task) {
  co_await std::move(task);
}

class EndpointTableTest : public ::testing::Test {
 protected:
  EndpointTableTest() {
    using namespace std::chrono_literals;
    auto options = net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/1.0.0 (Linux; test-box)"));
    options.timeouts = {5s, 5s, 5s};
    http = std::make_shared<net::QtHttpClient>(std::move(options));
    http->addInterceptor(std::make_unique<IdempotencyInterceptor>(
        [this] { return QStringLiteral("fresh-%1").arg(++freshKeys); }));
    client = std::make_unique<AppClient>(http);
  }

  // Runs every case once: one request each, with its method, path, query, body and key.
  void runTable(const std::vector<EndpointCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      if (const Json* json = std::get_if<Json>(&c.answer)) {
        service.on(c.method, c.path, test::FakeAnswer::json(*json));
      } else {
        service.on(c.method, c.path, test::FakeAnswer::text(std::get<std::string>(c.answer), 200, "text/csv"));
      }
      service.clearRequests();
      ASSERT_NO_THROW(test::run(c.call(*client)));
      const auto sent = service.requests();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].method, c.method);
      EXPECT_EQ(sent[0].path, c.path);
      EXPECT_EQ(sent[0].query, c.query);
      EXPECT_EQ(sent[0].body, c.body);
      EXPECT_EQ(sent[0].header("content-type").has_value(), *c.body != '\0');
      const auto key = sent[0].header("idempotency-key");
      if (std::string(c.method) == "GET") {
        EXPECT_FALSE(key.has_value());
      } else if (c.callerKey) {
        EXPECT_EQ(key.value_or(""), c.callerKey);
      } else {
        EXPECT_EQ(key.value_or("").rfind("fresh-", 0), 0u) << "a write without a caller key gets a fresh one";
      }
    }
  }

  // The "idempotency-key" headers of the requests so far, in order.
  std::vector<std::string> sentKeys() const {
    std::vector<std::string> keys;
    for (const auto& r : service.requests()) keys.push_back(r.header("idempotency-key").value_or(""));
    return keys;
  }

  test::FakeService service;
  std::shared_ptr<net::QtHttpClient> http;
  std::unique_ptr<AppClient> client;
  int freshKeys = 0;
};

}  // namespace ivrelt::api::test_support
