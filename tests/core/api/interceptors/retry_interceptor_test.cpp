/*
 * Checks when a failed request is sent again and how long the chain waits before it. The fixture
 * tests script the fake service's answers and count requests, waits and log lines; the last test
 * asks delayFor directly, with a fixed jitter, so its expected delays are exact.
 */
#include "interceptor_fixture.h"

using namespace ivrelt::api::testing;

namespace {

class RetryTest : public MainChainTest {};

TEST_F(RetryTest, AReadAnswered503TwiceSucceedsAfterTwoGrowingWaits) {
  service.onSequence(
      "GET", "/api/v1/app/orders",
      {FakeAnswer::json({}, 503), FakeAnswer::json({}, 503), FakeAnswer::json({{"data", Json::array()}})});
  const HttpResponse r = send(request("GET", "/api/v1/app/orders"));
  EXPECT_EQ(r.status, 200);
  ASSERT_EQ(waits.size(), 2u);
  // Jitter is not pinned in the fixture's chain, so the bounds allow 0 to 249 ms on top of a base
  // of 400 ms, which doubles to 800 ms for the second wait.
  EXPECT_GE(waits[0], 400ms);
  EXPECT_LE(waits[0], 649ms);
  EXPECT_GE(waits[1], 800ms);
  EXPECT_LE(waits[1], 1049ms);
  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 3u);
  // A retry keeps the id of the first attempt, so all passes of one read can be matched.
  EXPECT_EQ(wire[2].header("x-request-id"), wire[0].header("x-request-id"));
  EXPECT_EQ(log.size(), 1u);  // only the pass that succeeded
}

TEST_F(RetryTest, AReadGivesUpAfterTwoRetriesAndAWriteIsNeverRetried) {
  service.on("GET", "/api/v1/app/orders", FakeAnswer::json({{"message", "Down"}}, 503));
  service.on("POST", "/api/v1/app/orders", FakeAnswer::json({{"message", "Down"}}, 503));

  auto read = fail(request("GET", "/api/v1/app/orders"));
  ASSERT_TRUE(read && read->response());
  EXPECT_EQ(read->response()->status, 503);
  // One first attempt plus two retries, each with its own wait.
  EXPECT_EQ(service.requestCount(), 3u);
  EXPECT_EQ(waits.size(), 2u);
  EXPECT_EQ(log.size(), 3u);  // the last failure passes back through every pass's log

  // Both records are emptied so that the counts below belong to the write alone.
  service.clearRequests();
  waits.clear();
  auto write = fail(request("POST", "/api/v1/app/orders"));
  ASSERT_TRUE(write && write->response());
  EXPECT_EQ(write->response()->status, 503);
  EXPECT_EQ(service.requestCount(), 1u);
  EXPECT_TRUE(waits.empty());
}

TEST_F(RetryTest, A429IsRetriedOnlyAfterAShortRetryAfter) {
  const struct {
    const char* retryAfter;
    // Requests that reach the service: 2 when the 429 is retried, 1 when it is passed on. A wait
    // of 5 s is taken as 5000 ms, 30 s is too long, and the date form leads to no retry.
    size_t sent;
    std::vector<std::chrono::milliseconds> waited;
  } cases[] = {
      {"5", 2, {5000ms}},
      {"30", 1, {}},
      {"Wed, 21 Oct 2026 07:28:00 GMT", 1, {}},
  };
  for (const auto& c : cases) {
    // Set anew for each case, because a case without a retry uses up only the first answer.
    service.onSequence(
        "GET", "/api/v1/app/products",
        {FakeAnswer::json({}, 429).withHeader("Retry-After", c.retryAfter), FakeAnswer::json({{"ok", true}})});
    service.clearRequests();
    waits.clear();
    (void)fail(request("GET", "/api/v1/app/products"));
    EXPECT_EQ(service.requestCount(), c.sent) << c.retryAfter;
    EXPECT_EQ(waits, c.waited) << c.retryAfter;
  }
}

TEST_F(RetryTest, ATimedOutReadIsRetriedAndA401DuringARetryIsStillRefreshed) {
  service.on("GET", "/api/v1/app/slow", FakeAnswer::hanging());
  auto slow = request("GET", "/api/v1/app/slow");
  // A short time-out keeps the test quick: three attempts take about 450 ms in all.
  slow.extras.receiveTimeout = 150ms;
  auto f = fail(slow);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::receiveTimeout);
  EXPECT_EQ(service.requestCount(), 3u);

  // The first retry meets the 401, so the refresh has to work inside a retried pass: 503, wait,
  // 401, refresh to token-2, then 200.
  service.onSequence("GET", "/api/v1/app/me",
                     {FakeAnswer::json({}, 503), FakeAnswer::json({}, 401), FakeAnswer::json({{"id", "u1"}})});
  refreshGives("token-2");
  EXPECT_EQ(send(request("GET", "/api/v1/app/me")).status, 200);
  EXPECT_EQ(refresh.calls, 1);
}

TEST(RetryDelay, FollowsTheFailureTypeStatusAndAttempt) {
  // Only its base URL is used; no request is sent in this test.
  FakeService unused;
  auto client = makeClient(unused.baseUrl());
  int jitter = 0;
  // The wait callback may stay empty because delayFor just computes a delay. Jitter is read
  // through a reference, so the test can change it between calls.
  RetryInterceptor retry(*client, {}, [&] { return jitter; });

  // Without a status the failure has no response at all, which is how a badResponse lacking one is
  // covered.
  const auto failure = [](HttpFailureType type, std::optional<int> status = {}, const char* retryAfter = nullptr) {
    std::optional<HttpResponse> response;
    if (status) {
      response = HttpResponse{};
      response->status = *status;
      if (retryAfter) response->headers.set("retry-after", retryAfter);
    }
    return HttpFailure(type, RequestOptions{}, response);
  };
  using T = HttpFailureType;
  const struct {
    HttpFailure failure;
    // Empty means the failure is not retried. A Retry-After is accepted up to and including 10 s:
    // "10" gives 10000 ms, "11" gives nothing, and a 429 without the header is not retried either.
    std::optional<std::chrono::milliseconds> delay;
  } cases[] = {
      {failure(T::connectionTimeout), 400ms},
      {failure(T::receiveTimeout), 400ms},
      {failure(T::connectionError), 400ms},
      {failure(T::sendTimeout), std::nullopt},
      {failure(T::badCertificate), std::nullopt},
      {failure(T::cancel), std::nullopt},
      {failure(T::unknown), std::nullopt},
      {failure(T::transformTimeout), std::nullopt},
      {failure(T::badResponse), std::nullopt},
      {failure(T::badResponse, 502), 400ms},
      {failure(T::badResponse, 504), 400ms},
      {failure(T::badResponse, 500), std::nullopt},
      {failure(T::badResponse, 408), std::nullopt},
      {failure(T::badResponse, 429, "10"), 10000ms},
      {failure(T::badResponse, 429, "11"), std::nullopt},
      {failure(T::badResponse, 429), std::nullopt},
  };
  // Attempts count from 0 and jitter is still 0 here, so the plain base of 400 ms shows.
  for (const auto& c : cases) EXPECT_EQ(retry.delayFor(c.failure, 0), c.delay) << c.failure.what();

  // Jitter is added after the doubling: attempt 0 gives 400 + 249 = 649 ms and attempt 1 gives 800
  // + 249 = 1049 ms.
  jitter = 249;
  EXPECT_EQ(retry.delayFor(failure(T::badResponse, 503), 0), 649ms);
  EXPECT_EQ(retry.delayFor(failure(T::badResponse, 503), 1), 1049ms);
  EXPECT_EQ(retry.delayFor(failure(T::badResponse, 429, "3"), 1), 3000ms);  // exact, no jitter
}

}  // namespace
