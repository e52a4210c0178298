/*
 * Runs requests through the interceptor chain against a fake service to pin down how access tokens
 * are attached and renewed. Each test sets the held token, the result of a refresh and the
 * service's answers, then sends a request and looks at what went over the wire. A refresh can
 * happen before sending, when the token is missing or expiring, or after a 401, followed by one
 * repeat. It can end in a new token, in an empty result meaning the session is lost, or in an
 * exception, and each end leads to different behaviour.
 */
#include "interceptor_fixture.h"

using namespace ivrelt::api::testing;

namespace {

class AuthTest : public MainChainTest {
 protected:
  // 401 unless the request carries `accepted`.
  void answer401Unless(const std::string& method, const std::string& path, const std::string& accepted) {
    // The answer depends on the token of each request, so a single route can refuse the first pass
    // and accept the repeat.
    service.on(method, path, [accepted](const FakeRequest& r) {
      return r.header("authorization") == accepted ? FakeAnswer::json({{"ok", true}})
                                                   : FakeAnswer::json({{"message", "Unauthorized"}}, 401);
    });
  }
};

TEST_F(AuthTest, RefreshesAMissingOrExpiringTokenBeforeSending) {
  service.on("GET", "/api/v1/app/me", FakeAnswer::json({{"id", "u1"}}));
  const struct {
    const char* name;
    std::optional<HeldAccessToken> held;
    int refreshes;
    const char* sent;
  } cases[] = {
      {"valid", HeldAccessToken{"token-1", false}, 0, "Bearer token-1"},
      {"missing", std::nullopt, 1, "Bearer token-2"},
      {"expiring", HeldAccessToken{"token-1", true}, 1, "Bearer token-2"},
  };
  for (const auto& c : cases) {
    // All the cases share one fixture, so the held token, refresh counter, refresh result and
    // recorded requests are set again each time. Otherwise a token from the case before would
    // decide whether this one refreshes.
    token = c.held;
    refresh.calls = 0;
    refreshGives("token-2");
    service.clearRequests();
    send(request("GET", "/api/v1/app/me"));
    EXPECT_EQ(refresh.calls, c.refreshes) << c.name;
    EXPECT_EQ(service.requests().at(0).header("authorization"), c.sent) << c.name;
  }
}

TEST_F(AuthTest, ALostSessionSendsTheRequestWithoutAToken) {
  service.on("GET", "/api/v1/app/me", FakeAnswer::json({{"message", "Unauthorized"}}, 401));
  // No token is held and the refresh brings none, so the request still goes out, just without an
  // authorization header, and the service's own 401 is what the caller gets.
  token.reset();
  auto f = fail(request("GET", "/api/v1/app/me"));
  ASSERT_TRUE(f && f->response());
  EXPECT_EQ(f->response()->status, 401);
  EXPECT_FALSE(service.requests().at(0).header("authorization"));
}

TEST_F(AuthTest, AFailedRefreshFailsTheRequestUnsent) {
  token.reset();
  // Throwing is different from returning an empty optional. Empty means the session is gone and
  // the request proceeds without a token; an exception means the refresh itself failed, so the
  // request is not sent.
  refresh.outcome = []() -> std::optional<QString> {
    HttpResponse resp;
    resp.status = 500;
    throw HttpFailure(HttpFailureType::badResponse, request("POST", "/api/v1/app/auth/refresh"), resp);
  };
  auto f = fail(request("GET", "/api/v1/app/me"));
  ASSERT_TRUE(f && f->response());
  EXPECT_EQ(f->response()->status, 500);
  // The caller receives the failure of the refresh call, so the request inside it is the refresh
  // and not the one the caller made.
  EXPECT_EQ(f->request().path, "/api/v1/app/auth/refresh");
  EXPECT_EQ(service.requestCount(), 0u);
  EXPECT_TRUE(log.empty());  // no error step ran
}

TEST_F(AuthTest, A401IsRefreshedAndRepeatedOnceWithTheSameIds) {
  // The first pass carries token-1 and is refused; after the refresh the repeat carries token-2
  // and gets 200.
  answer401Unless("PATCH", "/api/v1/app/me", "Bearer token-2");
  refreshGives("token-2");
  activeShop = "shop-1";
  auto o = request("PATCH", "/api/v1/app/me");
  o.body = Json{{"name", "Rahim"}};

  EXPECT_EQ(send(o).status, 200);
  EXPECT_EQ(refresh.calls, 1);
  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0].header("authorization"), "Bearer token-1");
  EXPECT_EQ(wire[1].header("authorization"), "Bearer token-2");
  // The repeat must keep the idempotency key, request id and shop, so that it counts as the same
  // write and not a second one. Presence is asserted first because two missing headers would also
  // compare equal.
  for (const char* h : {"idempotency-key", "x-request-id", "x-tenant-id"}) {
    ASSERT_TRUE(wire[0].header(h)) << h;
    EXPECT_EQ(wire[1].header(h), wire[0].header(h)) << h;
  }
  EXPECT_EQ(wire[1].body, wire[0].body);
  // Only the pass that succeeded is logged.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].contains(QString::fromUtf8("PATCH /api/v1/app/me \u2192 200"))) << log[0].toStdString();
}

TEST_F(AuthTest, The401GoesOnWhenTheRepeatIsRefusedOrTheSessionIsLost) {
  service.on("GET", "/api/v1/app/me", FakeAnswer::json({{"message", "Unauthorized"}}, 401));

  refreshGives("token-2");
  auto refused = fail(request("GET", "/api/v1/app/me"));
  ASSERT_TRUE(refused && refused->response());
  EXPECT_EQ(refused->response()->status, 401);
  // The service refuses every token here, so without the limit of one repeat this would go on
  // refreshing. Two requests arrive: the original and its repeat.
  EXPECT_EQ(refresh.calls, 1);  // one repeat, never a second refresh
  EXPECT_EQ(service.requestCount(), 2u);

  service.clearRequests();
  refresh.calls = 0;
  // An empty result means there is no new token to try, so the request is not repeated and the
  // original 401 reaches the caller after a single request.
  refresh.outcome = [] { return std::optional<QString>(); };
  auto lost = fail(request("GET", "/api/v1/app/me"));
  ASSERT_TRUE(lost && lost->response());
  EXPECT_EQ(lost->response()->status, 401);
  EXPECT_EQ(refresh.calls, 1);
  EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(AuthTest, ARefreshFailureAfterA401GoesOnInPlaceOfThe401) {
  service.on("POST", "/api/v1/app/pos/sales", FakeAnswer::json({{"message", "Unauthorized"}}, 401));
  // The exception takes the place of the 401, so the caller sees a connection problem and does not
  // mistake it for a lost session. The sale is sent once and not repeated.
  refresh.outcome = []() -> std::optional<QString> {
    throw HttpFailure(HttpFailureType::connectionError, request("POST", "/api/v1/app/auth/refresh"));
  };
  auto f = fail(request("POST", "/api/v1/app/pos/sales"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type(), HttpFailureType::connectionError);
  EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(AuthTest, PublicPathsCarryNoTokenAndTheir401IsPassedOnUntouched) {
  // A working refresh is prepared although none should run, so a mistaken one would show up in the
  // call count at the end.
  refreshGives("token-2");
  for (const auto& [method, path] :
       {std::pair{"POST", "/api/v1/app/auth/login"}, std::pair{"GET", "/api/v1/app/config"}}) {
    service.on(method, path, FakeAnswer::json({{"message", "Unauthorized"}}, 401));
    service.clearRequests();
    auto f = fail(request(method, path));
    ASSERT_TRUE(f && f->response()) << path;
    EXPECT_EQ(f->response()->status, 401) << path;
    ASSERT_EQ(service.requestCount(), 1u) << path;
    EXPECT_FALSE(service.requests()[0].header("authorization")) << path;
  }
  EXPECT_EQ(refresh.calls, 0);
  // This path begins with the same letters as the public /api/v1/app/auth paths. A plain prefix
  // test would treat it as public and send it without a token, so the match has to respect the
  // segment boundary.
  EXPECT_FALSE(AuthInterceptor::isPublic("/api/v1/app/authors"));
}

}  // namespace
