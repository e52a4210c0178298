#pragma once
// A table of endpoint calls run over the real HTTP client, with the idempotency interceptor of
// the main chain unless a fixture leaves it out, against the loopback fake service: each row is
// one call and the one request it must send.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/api/json.h"
#include "core/async/async.h"
#include "core/net/net_test_support.h"
#include "core/net/qt_http_client.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::test {

// The service's answer to a row: JSON, a CSV text, or any other canned answer.
struct EndpointAnswer {
  EndpointAnswer(const Json& json) : answer(FakeAnswer::json(json)) {}
  EndpointAnswer(std::string csv) : answer(FakeAnswer::text(std::move(csv), 200, "text/csv")) {}
  EndpointAnswer(FakeAnswer canned) : answer(std::move(canned)) {}
  FakeAnswer answer;
};

template <typename Client>
struct EndpointCase {
  const char* name;
  std::function<QCoro::Task<void>(Client&)> call;
  const char* method;
  const char* path;   // as sent, percent-escapes included
  const char* query;  // exactly as sent, without "?"
  const char* body;   // exactly as sent; empty: no body at all
  EndpointAnswer answer;
  const char* callerKey = nullptr;  // the "idempotency-key" the caller gave; none: a fresh one on writes
};

// A call whose answer must not read: through apiCall it ends as the unknown problem.
template <typename Client>
struct UnreadableCase {
  const char* name;
  const char* method;
  const char* path;
  EndpointAnswer answer;
  std::function<QCoro::Task<void>(Client&)> call;
};

// Awaits a call's result, so an answer that does not read fails the case.
template <typename T>
QCoro::Task<void> drop(QCoro::Task<T> task) {
  co_await std::move(task);
}

enum class KeyMinting { on, off };

template <typename Client>
class EndpointTableTest : public ::testing::Test {
 protected:
  using Case = EndpointCase<Client>;

  explicit EndpointTableTest(KeyMinting minting = KeyMinting::on)
      : http(net::testing::makeClient(service.baseUrl())), minting_(minting) {
    if (minting_ == KeyMinting::on) {
      http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>(
          [this] { return QStringLiteral("fresh-%1").arg(++freshKeys); }));
    }
    client = std::make_unique<Client>(http);
  }

  // Runs every case once: one request each, with its method, path, query, body and key.
  void runTable(const std::vector<Case>& cases) {
    for (const auto& c : cases) runCase(c);
  }

  // Each case's call, answered as the case says, fails through apiCall as the unknown problem.
  void expectUnreadable(const std::vector<UnreadableCase<Client>>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      service.on(c.method, c.path, c.answer.answer);
      try {
        run(apiCall(c.call(*client)));
        ADD_FAILURE() << "read";
      } catch (const ApiProblem& problem) {
        EXPECT_EQ(problem.kind(), ApiProblemKind::unknown);
      }
    }
  }

  // The "idempotency-key" headers of the requests so far, in order.
  std::vector<std::string> sentKeys() const {
    std::vector<std::string> keys;
    for (const auto& r : service.requests()) keys.push_back(r.header("idempotency-key").value_or(""));
    return keys;
  }

  FakeService service;
  std::shared_ptr<net::QtHttpClient> http;
  std::unique_ptr<Client> client;
  int freshKeys = 0;

 private:
  void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    service.on(c.method, c.path, c.answer.answer);
    service.clearRequests();
    const int freshBefore = freshKeys;
    ASSERT_NO_THROW(run(c.call(*client)));
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, c.method);
    EXPECT_EQ(sent[0].path, c.path);
    EXPECT_EQ(sent[0].query, c.query);
    EXPECT_EQ(sent[0].body, c.body);
    if (*c.body) {
      EXPECT_EQ(sent[0].header("content-type").value_or(""), "application/json");
    } else {
      EXPECT_FALSE(sent[0].header("content-type").has_value());
    }
    const auto key = sent[0].header("idempotency-key");
    if (minting_ == KeyMinting::off) {
      EXPECT_FALSE(key.has_value()) << "without the interceptor no key goes out";
    } else if (c.callerKey) {
      EXPECT_EQ(key.value_or(""), c.callerKey);
    } else if (std::string(c.method) == "GET") {
      EXPECT_FALSE(key.has_value());
    } else {
      EXPECT_EQ(freshKeys, freshBefore + 1);
      EXPECT_EQ(key.value_or(""), "fresh-" + std::to_string(freshKeys))
          << "a write without a caller key gets a fresh one";
    }
  }

  KeyMinting minting_;
};

}  // namespace ivrelt::test
