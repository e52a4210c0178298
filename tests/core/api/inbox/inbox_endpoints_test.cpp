// The notification endpoints over the real HTTP client against the loopback fake service: what
// goes over the wire and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/inbox.h"
#include "core/async/async.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using test::FakeAnswer;

class InboxEndpointsTest : public test::EndpointTableTest<AppClient> {};

using test::drop;

// A null readAt leaves the key out altogether, which is how an unread notification looks here; the
// pointer is tested first because it cannot be turned into a JSON string.
Json itemJson(const char* id, const char* readAt) {
  Json item{{"id", id},           {"kind", "order.created"},    {"topic", "orders"},
            {"severity", "INFO"}, {"title", "New order #1001"}, {"createdAt", "2026-12-15T06:00:00.000Z"}};
  if (readAt) item["readAt"] = readAt;
  return item;
}

Json preferencesJson() {
  return Json::parse(R"({"topics": [{"topic": "orders", "label": "Orders", "muted": false},
                                    {"topic": "stock", "label": "Stock", "muted": true}]})");
}

// A row holds a name, the call, then the expected method, raw path, query and body, and last the
// JSON the service answers with. The answer has to be readable by the model the call returns, or
// the row fails for a reason other than what was sent.
TEST_F(InboxEndpointsTest, EachOperationSendsItsPathQueryAndBodyExactly) {
  const Json page = Json{{"data", Json::array({itemJson("n-1", nullptr)})}};
  // Giving only a limit still sends page=1 and sortOrder=desc, and unread appears only when set.
  // The id n/1?x travels as n%2F1%3Fx, so its slash and question mark cannot split the path or
  // start a query.
  runTable({
      {"the unread-only view", [](AppClient& c) { return drop(c.appInboxNotifications(60, {.unread = true})); }, "GET",
       "/api/v1/app/notifications", "unread=true&page=1&limit=60&sortOrder=desc", "", page},
      {"the whole list", [](AppClient& c) { return drop(c.appInboxNotifications(30)); }, "GET",
       "/api/v1/app/notifications", "page=1&limit=30&sortOrder=desc", "", page},
      {"summary", [](AppClient& c) { return drop(c.appInboxSummary()); }, "GET", "/api/v1/app/notifications/summary",
       "", "", Json{{"unread", 2}, {"urgentUnread", 1}}},
      {"mark one read, the id one segment", [](AppClient& c) { return drop(c.appInboxRead("n/1?x")); }, "POST",
       "/api/v1/app/notifications/n%2F1%3Fx/read", "", "", itemJson("n/1?x", "2026-12-15T07:00:00.000Z")},
      {"mark all read", [](AppClient& c) { return drop(c.appInboxReadAll({})); }, "POST",
       "/api/v1/app/notifications/read-all", "", "{}", Json{{"updated", 4}}},
      {"a topic set in code is still not sent",
       [](AppClient& c) { return drop(c.appInboxReadAll({.topic = "orders"})); }, "POST",
       "/api/v1/app/notifications/read-all", "", "{}", Json{{"updated", 0}}},
      {"preferences", [](AppClient& c) { return drop(c.appInboxPreferences()); }, "GET",
       "/api/v1/app/notifications/preferences", "", "", preferencesJson()},
      {"nothing muted", [](AppClient& c) { return drop(c.appInboxSavePreferences({})); }, "PUT",
       "/api/v1/app/notifications/preferences", "", R"({"muted":[]})", preferencesJson()},
      {"the whole muted set",
       [](AppClient& c) {
         // The topics go out in the order given. An empty set is written as [] in the row above
         // and not left out, so unmuting everything is still stated in the body.
         return drop(c.appInboxSavePreferences({.muted = {"stock", "payments"}}));
       },
       "PUT", "/api/v1/app/notifications/preferences", "", R"({"muted":["stock","payments"]})", preferencesJson()},
  });
}

TEST_F(InboxEndpointsTest, AnswersComeBackReadAndABrokenOneFailsWhole) {
  // The answer uses a +06:00 offset on purpose: 07:00 there is 01:00 in UTC, which is what the
  // check below expects after reading.
  service.on("POST", "/api/v1/app/notifications/n-1/read",
             FakeAnswer::json(itemJson("n-1", "2026-12-15T07:00:00.000+06:00")));
  const InboxItemDto read = test::run(client->appInboxRead("n-1"));
  ASSERT_TRUE(read.readAt);
  EXPECT_EQ(read.readAt->toIso8601(), QStringLiteral("2026-12-15T01:00:00.000Z"));

  Json page = Json{{"data", Json::array({itemJson("n-1", nullptr), itemJson("n-2", nullptr)})}};
  // Only the second row loses its title. The first stays complete, so the failure shows that a
  // page is not cut down to its readable rows.
  page["data"][1].erase("title");
  service.on("GET", "/api/v1/app/notifications", FakeAnswer::json(page));
  try {
    // Through apiCall, a body that cannot be read reaches the caller as an ApiProblem of kind
    // unknown.
    test::run(apiCall(client->appInboxNotifications(30)));
    // This records a failure without throwing, so the catch block cannot hide a call that wrongly
    // succeeded.
    ADD_FAILURE() << "read";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.kind(), ApiProblemKind::unknown);
  }

  // The answer here is an error status and not an unreadable body, and the problem must keep the
  // 503 so callers can tell the two apart.
  service.on("GET", "/api/v1/app/notifications/summary", FakeAnswer::json(Json{{"message", "down"}}, 503));
  try {
    test::run(apiCall(client->appInboxSummary()));
    ADD_FAILURE() << "read";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 503);
  }
}

}  // namespace
}  // namespace ivrelt::api
