#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "core/net/http_client.h"
#include "core/net/interceptor.h"

namespace ivrelt::api {

// Sends a failed read (GET) again, at most twice: after connect or receive time-outs, broken
// connections and 502/503/504 with a growing backoff, after a 429 with exactly its short
// Retry-After. Writes are never repeated here.
class RetryInterceptor : public net::Interceptor {
 public:
  using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
  using Jitter = std::function<int()>;  // 0 to 249 milliseconds

  static constexpr int maxRetries = 2;
  static constexpr std::chrono::milliseconds baseDelay{400};
  static constexpr std::chrono::seconds longestRetryAfter{10};

  // `client` is the client this interceptor is installed in: retries go through its chain.
  // `delay` waits (a timer by default); `jitter` draws the random part of each backoff.
  explicit RetryInterceptor(net::HttpClient& client, Delay delay = {}, Jitter jitter = {});

  // The wait before retry number attempt + 1, or nothing when this failure is not retried.
  std::optional<std::chrono::milliseconds> delayFor(const net::HttpFailure& failure, int attempt) const;

  QCoro::Task<net::StepResult> onError(net::HttpFailure& failure) override;

 private:
  net::HttpClient& client_;
  Delay delay_;
  Jitter jitter_;
};

}  // namespace ivrelt::api
