// Notification models: what a reply must hold to read, what may be missing, and what an unknown
// severity or an unread mark reads as.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/api/generated/models/inbox.h"
#include "core/api/model_read_error.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

// All the optional texts and readAt are filled in, and the keys follow the model's write order,
// because the last test compares the dumped text of this object with what the model writes.
Json fullItemJson() {
  return Json::parse(R"({"id": "n-1", "kind": "payment.failed", "topic": "payments", "severity": "CRITICAL",
      "title": "A payment failed", "body": "bKash did not confirm #1001", "linkPath": "/orders/1?tab=payments",
      "actionLabel": "Open order", "readAt": "2026-12-15T07:00:00.000Z", "createdAt": "2026-12-15T06:00:00.000Z"})");
}

// One reply that must not read: the call that should throw, and the model and key that the error
// must name.
struct InboxModelsReadFailure {
  const char* name;
  std::function<void()> read;
  const char* model;
  const char* key;
};

TEST(InboxModels, ANotificationAndThePreferencesReadBackAsSent) {
  test::expectRoundTrip<InboxItemDto>(fullItemJson());
  test::expectRoundTrip<InboxPreferencesDto>(Json::parse(R"({"topics": [{"topic": "orders", "label": "Orders",
                                                                        "muted": false}]})"));
}

TEST(InboxModels, AReplyFailsWholeNamingTheModelAndKey) {
  // The full notification with `key` set to `value`, or without it.
  const auto itemWith = [](const char* key, std::optional<Json> value) {
    // Each call starts from a new full notification, so a change made for one case cannot leak
    // into another and the altered key is the sole reason for failing.
    Json item = fullItemJson();
    if (value) {
      item[key] = std::move(*value);
    } else {
      item.erase(key);
    }
    return item;
  };
  // An empty optional means "remove the key". Passing nullptr instead builds an optional that
  // holds JSON null, as the severity case does, so the two cannot be swapped.
  const std::optional<Json> gone;
  // The lambdas only run in the loop below. Capturing itemWith and gone by reference works because
  // both live until the end of this test.
  const InboxModelsReadFailure cases[] = {
      {"summary without urgentUnread",
       [] {
         InboxSummaryDto::fromJson(Json{{"unread", 3}});
       },
       "InboxSummaryDto", "urgentUnread"},
      {"summary count as text",
       [] {
         // A count sent as text is refused even though "3" could be converted to a number.
         InboxSummaryDto::fromJson(Json{{"unread", "3"}, {"urgentUnread", 0}});
       },
       "InboxSummaryDto", "unread"},
      {"read time that does not parse", [&] { InboxItemDto::fromJson(itemWith("readAt", "yesterday")); },
       "InboxItemDto", "readAt"},
      {"raised time that does not parse", [&] { InboxItemDto::fromJson(itemWith("createdAt", "2026-13-40")); },
       "InboxItemDto", "createdAt"},
      {"no raised time", [&] { InboxItemDto::fromJson(itemWith("createdAt", gone)); }, "InboxItemDto", "createdAt"},
      {"severity null", [&] { InboxItemDto::fromJson(itemWith("severity", nullptr)); }, "InboxItemDto", "severity"},
      {"one bad row fails the page",
       [&] {
         // The error names the row's model and its missing key, not the page type, so it points at
         // the real cause. The first row is complete, which leaves the second as the only source
         // of the error.
         GetApiV1AppNotificationsResponse::fromJson(
             Json{{"data", Json::array({fullItemJson(), itemWith("title", gone)})}});
       },
       "InboxItemDto", "title"},
      {"page meta without hasNextPage",
       [] {
         // The data list is absent here too, but it is optional, so the error comes from the
         // incomplete meta object.
         GetApiV1AppNotificationsResponse::fromJson(Json::parse(
             R"({"meta": {"page": 1, "limit": 30, "total": 0, "totalPages": 0, "hasPreviousPage": false}})"));
       },
       "PaginationMetaDto", "hasNextPage"},
      {"preferences without topics", [] { InboxPreferencesDto::fromJson(Json::object()); }, "InboxPreferencesDto",
       "topics"},
      {"muted as text",
       [] {
         InboxPreferencesDto::fromJson(Json::parse(R"({"topics": [{"topic": "t", "label": "T", "muted": "true"}]})"));
       },
       "InboxTopicDto", "muted"},
      {"mark-all result without updated", [] { MarkAllInboxReadResultDto::fromJson(Json::object()); },
       "MarkAllInboxReadResultDto", "updated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A read that succeeds is reported by ADD_FAILURE. An exception of another type is not caught
    // here and fails the test as well.
    try {
      c.read();
      ADD_FAILURE() << "read";
    } catch (const ModelReadError& e) {
      EXPECT_EQ(e.model(), QString::fromUtf8(c.model));
      EXPECT_EQ(e.key(), QString::fromUtf8(c.key));
    }
  }
}

TEST(InboxModels, AnUnreadNotificationWithoutItsOptionalTextsAndAnUnknownSeverityStillReads) {
  // Both spellings of "not read yet" must give the same result: readAt missing altogether, and
  // readAt present as null.
  for (const std::string readAt : {"absent", "null"}) {
    SCOPED_TRACE(readAt);
    // The body is null while linkPath and actionLabel are missing, so both forms of an empty text
    // are covered. The time has no milliseconds, and the written form below adds .000 to it.
    Json item = Json::parse(R"({"id": "n-2", "kind": "k", "topic": "t", "severity": "URGENT", "title": "Hi",
                                "body": null, "createdAt": "2026-12-15T06:00:00Z"})");
    if (readAt == "null") item["readAt"] = nullptr;
    const auto read = InboxItemDto::fromJson(item);
    EXPECT_FALSE(read.readAt);
    EXPECT_FALSE(read.body || read.linkPath || read.actionLabel);
    EXPECT_TRUE(read.severity.isUnknown());
    // The original text is kept beside the unknown mark, which lets the item be written back with
    // URGENT instead of losing the value.
    EXPECT_EQ(read.severity.unknownValue(), QStringLiteral("URGENT"));
    // Written back: the empty ones left out, the unknown value and the time as received.
    EXPECT_EQ(
        read.toJson().dump(),
        R"({"id":"n-2","kind":"k","topic":"t","severity":"URGENT","title":"Hi","createdAt":"2026-12-15T06:00:00.000Z"})");
  }

  const auto full = InboxItemDto::fromJson(fullItemJson());
  EXPECT_EQ(full.severity, InboxSeverity::critical);
  EXPECT_TRUE(full.readAt);
  EXPECT_EQ(full.toJson().dump(), fullItemJson().dump());

  // A null list counts as missing, and a page without data or meta still reads. Callers must test
  // data before walking through it.
  const auto empty = GetApiV1AppNotificationsResponse::fromJson(Json{{"data", nullptr}});
  EXPECT_FALSE(empty.data || empty.meta);
}

}  // namespace
}  // namespace ivrelt::api
