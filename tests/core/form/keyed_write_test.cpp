// A write under one key against a service that keeps writes by key: how each answer leaves the
// outcome (also for a write whose answer is not read), the bytes a pending key holds, and the reused-key refusal of
// other bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/form/opening_key.h"
#include "core/net/net_test_support.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;

struct KeyedRig {
  KeyedRig() {
    http = net::testing::makeClient(service.baseUrl());
    http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
  }
  WriteOutcome send(const std::string& body, const QString& key, KeyedAnswer answer = KeyedAnswer::json) {
    return test::run(sendKeyed(http, KeyedRequest{"POST", "/w", QByteArray::fromStdString(body)}, key, answer));
  }
  FakeService service;
  std::shared_ptr<net::QtHttpClient> http;
};

TEST(KeyedWrite, EachAnswerLeavesItsOutcome) {
  using R = WriteOutcome::Result;
  struct Case {
    const char* name;
    FakeAnswer answer;
    R result;
    R unread;  // for a write whose answer is not read
  };
  const Case cases[] = {
      {"stored", FakeAnswer::json(Json{{"id", "r-1"}}, 201), R::done, R::done},
      {"no content", FakeAnswer::empty(), R::done, R::done},
      {"a 502", FakeAnswer::text("Bad gateway", 502), R::unknown, R::unknown},
      {"a 429", FakeAnswer::json(Json::object(), 429), R::unknown, R::unknown},
      {"dropped", FakeAnswer::dropped(), R::unknown, R::unknown},
      {"a 2xx that cannot be read", FakeAnswer::text("{\"id\":", 200, "application/json"), R::unknown, R::done},
      {"a 2xx of plain text", FakeAnswer::text("ok", 200), R::unknown, R::done},
      {"a refusal with a reason", FakeAnswer::json(Json{{"message", "Name taken"}}, 409), R::refused, R::refused},
      {"a reused key", FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"details", {{"id", "r-1"}}}}, 422),
       R::recorded, R::recorded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const KeyedAnswer answer : {KeyedAnswer::json, KeyedAnswer::ignored}) {
      SCOPED_TRACE(answer == KeyedAnswer::json ? "read" : "not read");
      KeyedRig rig;
      rig.service.on("POST", "/w", c.answer);
      const WriteOutcome outcome = rig.send("{}", QStringLiteral("k-1"), answer);
      EXPECT_EQ(outcome.result, answer == KeyedAnswer::json ? c.result : c.unread);
      if (answer == KeyedAnswer::ignored) EXPECT_FALSE(outcome.answer.has_value());
      if (outcome.recorded()) {
        EXPECT_EQ(outcome.recordId(), QStringLiteral("r-1"));
      }
      // The network layer may send a dropped request once more on its own: under the same key.
      ASSERT_FALSE(rig.service.requests().empty());
      for (const test::FakeRequest& r : rig.service.requests()) EXPECT_EQ(r.header("idempotency-key"), "k-1");
    }
  }
}

TEST(KeyedWrite, APendingKeyHoldsItsBytesAndAKnownOutcomeMakesANewKey) {
  OpeningKey key;
  const QString first = key.value();
  const KeyedRequest made{"POST", QStringLiteral("/w"), "{\"a\":1}"};
  EXPECT_EQ(key.take(made), made);
  WriteOutcome lost;
  lost.result = WriteOutcome::Result::unknown;
  key.settle(lost);
  EXPECT_TRUE(key.pending());
  EXPECT_EQ(key.take(KeyedRequest{"POST", QStringLiteral("/w"), "{\"a\":2}"}), made) << "the retry sends what went out";
  EXPECT_EQ(key.value(), first);
  WriteOutcome refused;
  refused.result = WriteOutcome::Result::refused;
  key.settle(refused);
  EXPECT_FALSE(key.pending());
  EXPECT_NE(key.value(), first);

  // A key the opening fixes holds the bytes the same way but outlives every known outcome.
  OpeningKey fixed = OpeningKey::fixed(QStringLiteral("po-receive-1"));
  EXPECT_EQ(fixed.take(made), made);
  fixed.settle(lost);
  EXPECT_EQ(fixed.take(KeyedRequest{"POST", QStringLiteral("/w"), "{\"a\":2}"}), made);
  fixed.settle(refused);
  EXPECT_FALSE(fixed.pending());
  EXPECT_EQ(fixed.value(), QStringLiteral("po-receive-1"));

  // A form kept between uses opens again as if built anew, even over an unknown outcome the user
  // chose to close on: its bytes go and a key of the same kind is made.
  OpeningKey kept(QStringLiteral("supplier-pay-"));
  const QString before = kept.value();
  kept.take(made);
  kept.settle(lost);
  kept.renew();
  EXPECT_FALSE(kept.pending());
  EXPECT_NE(kept.value(), before);
  EXPECT_TRUE(kept.value().startsWith(QStringLiteral("supplier-pay-")));
  const KeyedRequest next{"POST", QStringLiteral("/w"), "{\"a\":3}"};
  EXPECT_EQ(kept.take(next), next) << "the new opening sends what it made";
  fixed.take(made);
  fixed.renew();
  EXPECT_FALSE(fixed.pending());
  EXPECT_EQ(fixed.value(), QStringLiteral("po-receive-1")) << "its opening sets a fixed key again";
}

TEST(KeyedWrite, AServiceKeepingWritesByKeyReplaysTheSameRequestAndRefusesOtherBytes) {
  KeyedRig rig;
  rig.service.keepWritesByKey();
  int made = 0;
  rig.service.on("POST", "/w", [&made](const test::FakeRequest&) {
    return FakeAnswer::json(Json{{"id", "r-" + std::to_string(++made)}}, 201);
  });
  const WriteOutcome first = rig.send("{\"a\":1}", QStringLiteral("k-1"));
  const WriteOutcome again = rig.send("{\"a\":1}", QStringLiteral("k-1"));
  const WriteOutcome other = rig.send("{\"a\":2}", QStringLiteral("k-1"));
  ASSERT_TRUE(first.done());
  ASSERT_TRUE(again.done());
  EXPECT_EQ(again.answer, first.answer);
  EXPECT_TRUE(other.recorded());
  EXPECT_EQ(other.recordId(), QStringLiteral("r-1"));
  EXPECT_EQ(made, 1) << "one record under one key";
}

}  // namespace
}  // namespace ivrelt
