/*
 * Builds the JSON that the thread endpoint and model tests share, so both check against the same
 * answers. Two functions parse a fixed thread, one full and one bare, and the third puts together
 * one message from the caller's id and time. Each call returns a fresh value, so a test can change
 * or erase keys without touching another test's copy.
 */
#pragma once
// Thread answers as the service sends them, keys in declared order and times with milliseconds.
#include "core/api/json.h"

namespace ivrelt::api {

inline Json fullThreadJson() {
  return Json::parse(R"({"id": "t-1", "channel": "MESSENGER", "status": "SNOOZED",
    "lastMessageAt": "2026-12-15T04:15:30.250Z", "tags": ["eid", "vip"],
    "conversation": {"id": "cv-1", "mode": "HUMAN", "unreadCount": 2, "name": "Rahim",
                     "pictureUrl": "https://cdn.test/r.jpg", "windowExpiresAt": "2026-12-16T04:15:30.250Z",
                     "lastCustomerMessageAt": "2026-12-15T04:15:30.250Z"},
    "snoozedUntil": "2026-12-16T04:00:00.000Z", "assigneeUserId": "u-1", "customerId": "c-1",
    "awaitingSince": "2026-12-15T04:15:30.250Z", "firstResponseAt": "2026-12-14T04:00:00.000Z",
    "lastResponseSeconds": 42.5, "preview": {"origin": "CUSTOMER", "hasAttachment": true, "text": "Price?"}})");
}

// Tags stay as an empty array rather than being left out, because a thread without that key fails
// to read.
inline Json minimalThreadJson() {
  return Json::parse(R"({"id": "t-2", "channel": "MESSENGER", "status": "OPEN",
    "lastMessageAt": "2026-12-15T04:15:30.250Z", "tags": [],
    "conversation": {"id": "cv-2", "mode": "AI", "unreadCount": 0}})");
}

inline Json messageJson(const char* id, const char* createdAt) {
  return Json{{"id", id},
              {"origin", "CUSTOMER"},
              {"direction", "INBOUND"},
              {"images", Json::array()},
              {"otherAttachment", false},
              {"createdAt", createdAt}};
}

}  // namespace ivrelt::api
