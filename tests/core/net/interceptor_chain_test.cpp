/*
 * Checks in which order an HttpClient runs its interceptors and how one step can answer, fail or
 * repeat a request, against a fake service. Scripted steps append to one trace owned by the
 * fixture, so a test compares the whole sequence at once. RepeatOnce sends a failed request again
 * through the same client, which nests a second full pass inside the first. Steps run in the order
 * they were added, so the order of the add calls is part of each expectation.
 */
#include <gtest/gtest.h>

#include "net_test_support.h"

using namespace ivrelt;
using namespace ivrelt::net;
using namespace ivrelt::net::testing;
using ivrelt::test::FakeAnswer;

namespace {

// Records every step it runs as "<name>.<step>" and does what it is told.
class Scripted : public Interceptor {
 public:
  // Keeps a reference, so the vector must outlive any step that still runs.
  Scripted(std::string name, std::vector<std::string>& trace) : name_(std::move(name)), trace_(trace) {}

  std::function<StepResult(RequestOptions&)> request;
  std::function<StepResult(HttpResponse&)> response;
  std::function<StepResult(HttpFailure&)> error;

  QCoro::Task<StepResult> onRequest(RequestOptions& o) override {
    trace_.push_back(name_ + ".request");
    // The trace entry is written before the hook runs, so a hook that throws is still recorded.
    // Without a hook the step just passes on.
    co_return request ? request(o) : StepResult::next();
  }
  QCoro::Task<StepResult> onResponse(HttpResponse& r) override {
    trace_.push_back(name_ + ".response");
    co_return response ? response(r) : StepResult::next();
  }
  QCoro::Task<StepResult> onError(HttpFailure& f) override {
    trace_.push_back(name_ + ".error");
    co_return error ? error(f) : StepResult::next();
  }

 private:
  std::string name_;
  std::vector<std::string>& trace_;
};

// Sends a failed request once more through its own client, like the refresh and retry steps.
class RepeatOnce : public Interceptor {
 public:
  explicit RepeatOnce(HttpClient& client) : client_(client) {}
  QCoro::Task<StepResult> onError(HttpFailure& failure) override {
    // The repeat passes through this step too. The mark ends the recursion; without it a request
    // that keeps failing would be repeated forever.
    if (failure.request().extras.other.value("repeated").toBool()) co_return StepResult::next();
    RequestOptions again = failure.request();
    again.extras.other["repeated"] = true;
    // Holds a copy, because the caught object is gone once the catch block ends.
    std::optional<HttpFailure> repeatFailure;
    try {
      co_return StepResult::resolve(co_await client_.fetch(again));
    } catch (const HttpFailure& f) {
      repeatFailure = f;
    }
    failure = *repeatFailure;  // the repeat's failure goes on instead of the first one
    co_return StepResult::next();
  }

 private:
  HttpClient& client_;
};

class ChainTest : public ClientTest {
 protected:
  std::vector<std::string> trace;

  Scripted& add(const std::string& name) {
    auto s = std::make_unique<Scripted>(name, trace);
    // Taken before the move: the client then owns the step, but the object stays where it is, so
    // tests can still set hooks through the reference.
    auto& ref = *s;
    client->addInterceptor(std::move(s));
    return ref;
  }
};

TEST_F(ChainTest, StepsRunInInstallationOrderAndChangesReachTheWire) {
  service.on("GET", "/ok", FakeAnswer::json({{"n", 1}}));
  service.on("GET", "/fail", FakeAnswer::json({{"n", 2}}, 500));
  add("a").request = [](RequestOptions& o) {
    o.headers.set("x-chain", "a");
    return StepResult::next();
  };
  add("b").request = [](RequestOptions& o) {
    // Reads what step a wrote, so "ab" on the wire proves both the order and that changes carry
    // over.
    o.headers.set("x-chain", *o.headers.value("x-chain") + "b");
    return StepResult::next();
  };

  ivrelt::test::run(client->fetch(request("GET", "/ok")));
  // Response steps run in installation order as well, not in reverse.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.response", "b.response"}));
  EXPECT_EQ(service.requests().at(0).header("x-chain"), "ab");

  trace.clear();
  EXPECT_TRUE(failureOf(client->fetch(request("GET", "/fail"))));
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.error", "b.error"}));
}

TEST_F(ChainTest, ARequestStepCanAnswerOrFailWithoutTheNetwork) {
  auto& a = add("a");
  add("b");
  HttpResponse canned;
  canned.status = 299;
  // Resolving here ends the pass at once: neither b nor any response step runs.
  a.request = [&](RequestOptions&) { return StepResult::resolve(canned); };
  EXPECT_EQ(ivrelt::test::run(client->fetch(request("GET", "/x"))).status, 299);
  EXPECT_EQ(trace, std::vector<std::string>{"a.request"});

  // A rejection, returned or thrown, skips every error step.
  for (const bool thrown : {false, true}) {
    trace.clear();
    a.request = [thrown](RequestOptions& o) {
      HttpFailure f(HttpFailureType::connectionError, o);
      if (thrown) throw f;
      return StepResult::reject(f);
    };
    auto f = failureOf(client->fetch(request("GET", "/x")));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type(), HttpFailureType::connectionError);
    EXPECT_EQ(trace, std::vector<std::string>{"a.request"});
  }
  // Covers all three fetches above; none of them reached the service.
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(ChainTest, AnErrorStepCanRepeatTheRequestThroughTheWholeChain) {
  service.onSequence("GET", "/flaky", {FakeAnswer::json({}, 503), FakeAnswer::json({{"ok", true}})});
  add("a").request = [](RequestOptions& o) {
    if (!o.headers.contains("x-pass")) o.headers.set("x-pass", "first");
    return StepResult::next();
  };
  client->addInterceptor(std::make_unique<RepeatOnce>(*client));
  add("c");

  const HttpResponse r = ivrelt::test::run(client->fetch(request("GET", "/flaky")));
  EXPECT_EQ(std::get<Json>(r.data)["ok"], true);
  // The repeat runs every request step again; once answered, the first pass's later error
  // steps do not run.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "c.request", "a.error", "a.request", "c.request",
                                             "a.response", "c.response"}));
  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[1].header("x-pass"), "first");  // headers set on the first pass are kept
}

TEST_F(ChainTest, AnErrorStepCanPassOnAnotherFailure) {
  service.onSequence("GET", "/x", {FakeAnswer::json({}, 503), FakeAnswer::json({{"code", "GONE"}}, 410)});
  client->addInterceptor(std::make_unique<RepeatOnce>(*client));
  // RepeatOnce sits before this step. In the inner pass it sees the mark and lets the 410 through;
  // in the outer pass it replaces the 503 with that 410. So this step never sees 503.
  std::vector<int> seen;
  add("after").error = [&](HttpFailure& f) {
    seen.push_back(f.response()->status);
    return StepResult::next();
  };

  auto f = failureOf(client->fetch(request("GET", "/x")));
  ASSERT_TRUE(f && f->response());
  EXPECT_EQ(f->response()->status, 410);
  // Once inside the repeat's own pass, then for the first pass with the repeat's failure.
  EXPECT_EQ(seen, (std::vector<int>{410, 410}));
}

TEST_F(ChainTest, AResponseStepCanTurnASuccessIntoAFailure) {
  service.on("GET", "/ok", FakeAnswer::json({{"n", 1}}));
  add("a").response = [](HttpResponse& r) {
    // The rejection skips b.response, yet the error steps then run from the start, including the
    // one that rejected. A rejection from a request step runs none of them.
    return StepResult::reject(HttpFailure(HttpFailureType::unknown, r.request, r));
  };
  add("b");
  auto f = failureOf(client->fetch(request("GET", "/ok")));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::unknown);
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.response", "a.error", "b.error"}));
}

}  // namespace
