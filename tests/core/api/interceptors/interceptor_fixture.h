/*
 * Gives the interceptor tests a client whose surroundings are plain members of the test. The
 * callbacks registered in SetUp read those members at call time, so a test can change the shop,
 * the token or the refresh outcome between two requests and the next request sees it. What the
 * chain does comes back through the recorded waits, the log lines and the fake service's request
 * list.
 */
#pragma once
// The main client's chain in its order against the fake service, with a scripted refresh, an
// instant recorded retry wait, counted UUIDs and a captured development log.
#include <gtest/gtest.h>

#include "core/api/interceptors/auth_interceptor.h"
#include "core/api/interceptors/dev_log_interceptor.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/api/interceptors/request_id_interceptor.h"
#include "core/api/interceptors/retry_interceptor.h"
#include "core/api/interceptors/tenant_interceptor.h"
#include "core/api/interceptors/timeout_interceptor.h"
#include "core/net/net_test_support.h"

namespace ivrelt::api::testing {

using namespace std::chrono_literals;
using ivrelt::Json;
using namespace ivrelt::api;
using namespace ivrelt::net;
using namespace ivrelt::net::testing;
using ivrelt::test::FakeAnswer;
using ivrelt::test::FakeRequest;
using ivrelt::test::FakeService;

// Stands in for the token refresh: counts the calls and returns what the test put in `outcome`, by
// default an empty optional, meaning no new token.
class FakeRefresh : public auth::RefreshCoordinator {
 public:
  int calls = 0;
  // What each refresh gives; may throw.
  std::function<std::optional<QString>()> outcome = [] { return std::optional<QString>(); };

  QCoro::Task<std::optional<QString>> refresh() override {
    ++calls;
    co_return outcome();
  }
};

class MainChainTest : public ::testing::Test {
 protected:
  FakeService service;
  // Must stay below `service`: members are initialised in declared order and this one needs the
  // base URL.
  std::shared_ptr<QtHttpClient> client = makeClient(service.baseUrl());
  std::optional<QString> activeShop;
  std::optional<HeldAccessToken> token = HeldAccessToken{"token-1", false};
  FakeRefresh refresh;
  std::vector<std::chrono::milliseconds> waits;
  std::vector<QString> log;
  int uuids = 0;

  void SetUp() override {
    // Both users of this lambda count on the same member, so a request id never equals an
    // idempotency key made by the chain.
    auto uuid = [this] { return QStringLiteral("uuid-%1").arg(++uuids); };
    client->addInterceptor(std::make_unique<TimeoutInterceptor>());
    client->addInterceptor(std::make_unique<RequestIdInterceptor>(uuid));
    client->addInterceptor(std::make_unique<TenantInterceptor>([this] { return activeShop; }));
    client->addInterceptor(std::make_unique<IdempotencyInterceptor>(uuid));
    client->addInterceptor(std::make_unique<AuthInterceptor>(
        *client, [this] { return token; }, refresh));
    // The wait is written down and ends at once, so retry tests spend no real time on back-off.
    client->addInterceptor(
        std::make_unique<RetryInterceptor>(*client, [this](std::chrono::milliseconds d) -> QCoro::Task<void> {
          waits.push_back(d);
          co_return;
        }));
    client->addInterceptor(
        std::make_unique<DevLogInterceptor>(true, [this](const QString& line) { log.push_back(line); }));
  }

  // A refresh that succeeds with `newToken` and puts it where the chain reads the token.
  void refreshGives(const QString& newToken) {
    // The token is captured by value because the outcome runs later, when the caller's argument
    // may be gone. It is stored as well as returned, since the auth interceptor gets its token
    // through the callback on `token`.
    refresh.outcome = [this, newToken] {
      token = HeldAccessToken{newToken, false};
      return std::optional<QString>(newToken);
    };
  }

  HttpResponse send(RequestOptions o) { return ivrelt::test::run(client->fetch(std::move(o))); }
  std::optional<HttpFailure> fail(RequestOptions o) { return failureOf(client->fetch(std::move(o))); }
};

}  // namespace ivrelt::api::testing
