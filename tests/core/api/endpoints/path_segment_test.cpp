// Ids that would leave their path segment, through generated endpoints over real HTTP: what
// reaches the service's socket, or that nothing does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/catalogue.h"
#include "core/api/generated/models/common.h"
#include "core/async/async.h"
#include "core/net/net_test_support.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

TEST(PathSegments, HostileIdsAreRefusedBeforeAnythingIsSentOrStayInTheirSegment) {
  test::FakeService service;
  AppClient client(net::testing::makeClient(service.baseUrl()));
  using Call = std::function<QCoro::Task<void>(AppClient&)>;
  const auto remove = [](const char* id) -> Call {
    return [id](AppClient& c) -> QCoro::Task<void> { co_await c.appProductsRemove(QString::fromUtf8(id)); };
  };
  const struct {
    const char* name;
    Call call;
    const char* sent;  // the raw path on the wire; none: refused
  } cases[] = {
      // Each would name the parent resource (or the list) once dot segments are removed.
      {"a note \"..\" of a thread",
       [](AppClient& c) -> QCoro::Task<void> { co_await c.appInboxAdminDeleteNote("t1", ".."); }, nullptr},
      {"an option value \"..\"",
       [](AppClient& c) -> QCoro::Task<void> { co_await c.appProductsRemoveOptionValue("p1", "o1", ".."); }, nullptr},
      {"a product \"..\"", remove(".."), nullptr},
      {"a product \".\"", remove("."), nullptr},
      {"an empty product id", remove(""), nullptr},
      {"a thread \"..\" before a good note",
       [](AppClient& c) -> QCoro::Task<void> { co_await c.appInboxAdminDeleteNote("..", "n1"); }, nullptr},
      // Dots that are not a whole segment are plain text.
      {"three dots", remove("..."), "/api/v1/app/products/..."},
      {"a leading dot", remove(".hidden"), "/api/v1/app/products/.hidden"},
      {"dots around a slash", remove("../x"), "/api/v1/app/products/..%2Fx"},
      {"dots already escaped", remove("%2e%2E"), "/api/v1/app/products/%252e%252E"},
      {"a blank between dots", remove(". ."), "/api/v1/app/products/.%20."},
      {"dots and a query mark", remove("..?"), "/api/v1/app/products/..%3F"},
      {"a plain id", remove("p-1"), "/api/v1/app/products/p-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    std::optional<ApiProblem> problem;
    try {
      test::run(apiCall(c.call(client)));
    } catch (const ApiProblem& p) {
      problem = p;
    }
    const auto sent = service.requests();
    if (!c.sent) {
      EXPECT_TRUE(sent.empty()) << sent.front().method << " " << sent.front().path;
      ASSERT_TRUE(problem);
      EXPECT_EQ(problem->kind(), ApiProblemKind::validation);
      EXPECT_EQ(problem->code(), QStringLiteral("INVALID_ID"));
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "DELETE");
    EXPECT_EQ(sent[0].path, c.sent);
  }
}

}  // namespace
}  // namespace ivrelt::api
