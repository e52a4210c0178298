/*
 * Decides in delayFor whether and how long to wait, then sends a copy of the request through the
 * same client. The attempt count travels in the request's extras, so the nested pass through this
 * interceptor sees it and the recursion ends. A success replaces the failure; a later failure
 * takes its place.
 */
#include "core/api/interceptors/retry_interceptor.h"

#include <qcoro/qcorotimer.h>

#include <QRandomGenerator>

#include "core/net/retry_after.h"

namespace ivrelt::api {
namespace {

const QString kRetryAttempt = QStringLiteral("retryAttempt");

QCoro::Task<void> sleep(std::chrono::milliseconds d) { co_await QCoro::sleepFor(d); }

// The bound is exclusive: 0 to 249.
int randomJitter() { return static_cast<int>(QRandomGenerator::global()->bounded(250)); }

}  // namespace

RetryInterceptor::RetryInterceptor(net::HttpClient& client, Delay delay, Jitter jitter)
    : client_(client),
      delay_(delay ? std::move(delay) : Delay(sleep)),
      jitter_(jitter ? std::move(jitter) : Jitter(randomJitter)) {}

std::optional<std::chrono::milliseconds> RetryInterceptor::delayFor(const net::HttpFailure& failure,
                                                                    int attempt) const {
  using net::HttpFailureType;
  const auto backoff = [&] {
    // The base doubles per attempt: 400 to 649 ms for attempt 0, 800 to 1049 ms for attempt 1. The
    // clamp keeps the shift within int's range whatever attempt is passed in.
    return baseDelay * (1 << std::clamp(attempt, 0, 20)) + std::chrono::milliseconds(jitter_());
  };
  switch (failure.type()) {
    case HttpFailureType::connectionTimeout:
    case HttpFailureType::receiveTimeout:
    case HttpFailureType::connectionError:
      return backoff();
    case HttpFailureType::badResponse: {
      if (!failure.response()) return std::nullopt;
      const int status = failure.response()->status;
      if (status == 502 || status == 503 || status == 504) return backoff();
      if (status == 429) {
        const auto header = failure.response()->headers.value(QStringLiteral("retry-after"));
        const auto seconds = header ? net::parseRetryAfterSeconds(*header) : std::nullopt;
        // A header of 10 waits 10000 ms. A longer, missing or unreadable one means no retry, and
        // no jitter is added.
        if (seconds && *seconds <= longestRetryAfter) return std::chrono::milliseconds(*seconds);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

QCoro::Task<net::StepResult> RetryInterceptor::onError(net::HttpFailure& failure) {
  const auto& request = failure.request();
  // A request without the extra is the first try and counts as 0.
  const int attempt = request.extras.other.value(kRetryAttempt, 0).toInt();
  const auto delay = delayFor(failure, attempt);
  if (request.method.toUpper() != QLatin1String("GET") || attempt >= maxRetries || !delay)
    co_return net::StepResult::next();

  net::RequestOptions again = request;
  // Must be set before fetch, or each nested pass would start again at 0.
  again.extras.other[kRetryAttempt] = attempt + 1;
  co_await delay_(*delay);
  std::optional<net::HttpFailure> later;
  try {
    co_return net::StepResult::resolve(co_await client_.fetch(std::move(again)));
  } catch (const net::HttpFailure& f) {
    // Copied because the caught exception does not outlive its handler.
    later = f;
  }
  failure = std::move(*later);
  co_return net::StepResult::next();
}

}  // namespace ivrelt::api
