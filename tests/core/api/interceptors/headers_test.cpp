/*
 * Checks which headers the main chain puts on the wire: request id, shop, idempotency key and
 * authorization. The tests set the fixture's state or the request's own extras and headers, send,
 * and read the result from what the fake service received. The last test leaves the client out and
 * calls the time-out interceptor directly on a set of options.
 */
#include "interceptor_fixture.h"

using namespace ivrelt::api::testing;

namespace {

class HeadersTest : public MainChainTest {};

TEST_F(HeadersTest, WritesGetAnIdempotencyKeyAndReadsDoNot) {
  const struct {
    const char* method;
    // Whether the request must arrive with an idempotency key.
    bool key;
  } cases[] = {{"GET", false}, {"get", false}, {"POST", true}, {"put", true}, {"PATCH", true}, {"DELETE", true}};
  for (const auto& c : cases) {
    // The lower-case rows check that "get" still counts as a read and "put" as a write; the route
    // itself is registered in upper case.
    service.on(QString(c.method).toUpper().toStdString(), "/api/v1/app/x", FakeAnswer::json({{"ok", true}}));
    // Cleared for each case, so that the first recorded request below belongs to this one.
    service.clearRequests();
    send(request(c.method, "/api/v1/app/x"));
    const auto wire = service.requests().at(0);
    EXPECT_EQ(wire.header("idempotency-key").has_value(), c.key) << c.method;
    EXPECT_TRUE(wire.header("x-request-id")) << c.method;
    EXPECT_EQ(wire.header("authorization"), "Bearer token-1") << c.method;
    EXPECT_FALSE(wire.header("x-tenant-id")) << c.method;  // no active shop
  }
}

TEST_F(HeadersTest, UsesTheCallersKeyAndKeepsHeadersTheCallerSet) {
  service.on("POST", "/api/v1/app/pos/sales", FakeAnswer::json({{"id", "s1"}}, 201));
  activeShop = "shop-1";

  auto withKey = request("POST", "/api/v1/app/pos/sales");
  withKey.extras.idempotencyKey = "form-key-1";
  send(withKey);
  auto emptyKey = withKey;
  // An empty key counts as no key: the chain makes a new one, which shows below as a "uuid-"
  // value.
  emptyKey.extras.idempotencyKey = "";
  send(emptyKey);
  auto own = request("POST", "/api/v1/app/pos/sales");
  // Headers that the caller set win over all three interceptors, even with shop-1 active.
  own.headers.set("Idempotency-Key", "own-key");
  own.headers.set("X-Request-Id", "own-id");
  own.headers.set("X-Tenant-Id", "own-shop");
  send(own);

  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 3u);
  EXPECT_EQ(wire[0].header("idempotency-key"), "form-key-1");
  EXPECT_EQ(wire[0].header("x-tenant-id"), "shop-1");
  const auto fresh = wire[1].header("idempotency-key");
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->rfind("uuid-", 0) == 0) << *fresh;
  // Request id and key draw from the same counter in the fixture, so equal values would mean that
  // one draw served both.
  EXPECT_NE(fresh, wire[1].header("x-request-id"));
  EXPECT_EQ(wire[2].header("idempotency-key"), "own-key");
  EXPECT_EQ(wire[2].header("x-request-id"), "own-id");
  EXPECT_EQ(wire[2].header("x-tenant-id"), "own-shop");
}

TEST_F(HeadersTest, ReadsTheActiveShopAtEachRequest) {
  service.on("GET", "/api/v1/app/me", FakeAnswer::json({{"id", "u1"}}));
  for (const auto& shop :
       {std::optional<QString>(), std::optional<QString>("shop-1"), std::optional<QString>("shop-2")}) {
    // The client was built before this change, so the header follows only if the chain asks for
    // the shop at every request.
    activeShop = shop;
    send(request("GET", "/api/v1/app/me"));
  }
  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 3u);
  EXPECT_FALSE(wire[0].header("x-tenant-id"));
  EXPECT_EQ(wire[1].header("x-tenant-id"), "shop-1");
  EXPECT_EQ(wire[2].header("x-tenant-id"), "shop-2");
}

TEST_F(HeadersTest, AWriteNamingItsShopKeepsItWhateverShopIsActive) {
  service.on("POST", "/api/v1/app/pos/sales", FakeAnswer::json({{"id", "s1"}}, 201));
  activeShop = "shop-2";
  auto queued = request("POST", "/api/v1/app/pos/sales");
  // The extra pins the write to shop-1. It must win over the active shop-2 and, in the second
  // send, also stand when no shop is active.
  queued.extras.other.insert(QString::fromLatin1(TenantInterceptor::kTenantExtra), QStringLiteral("shop-1"));
  send(queued);
  activeShop = std::nullopt;
  send(queued);
  const auto wire = service.requests();
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[0].header("x-tenant-id"), "shop-1");
  EXPECT_EQ(wire[1].header("x-tenant-id"), "shop-1");
}

TEST(TimeoutInterceptor, TheExtraValueBecomesTheReceiveTimeout) {
  TimeoutInterceptor timeout;
  RequestOptions o;
  // Without the extra the options keep the time-out they came with, here 20 s; with it the 90 s
  // replace them.
  o.receiveTimeout = 20s;
  ivrelt::test::run(timeout.onRequest(o));
  EXPECT_EQ(o.receiveTimeout, 20s);
  o.extras.receiveTimeout = 90s;
  ivrelt::test::run(timeout.onRequest(o));
  EXPECT_EQ(o.receiveTimeout, 90s);
}

}  // namespace
