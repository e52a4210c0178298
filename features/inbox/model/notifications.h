#pragma once
// The shop's notifications and the member's muted topics, as the notifications page reads them.
#include <QtGlobal>

#include <cstddef>
#include <vector>

#include "core/api/generated/models/inbox.h"
#include "core/state/provider_container.h"
#include "core/ui/tone.h"

namespace ivrelt {

// The page grows by asking again from the first page with a larger limit.
struct NotificationsQuery {
  static constexpr int kStep = 30;
  int limit = kStep;
  bool unread = false;  // unread notifications only
  friend bool operator==(const NotificationsQuery&, const NotificationsQuery&) = default;
};
size_t qHash(const NotificationsQuery& query, size_t seed = 0) noexcept;

struct NotificationList {
  std::vector<api::InboxItemDto> items;  // newest first, as the service sent them
  bool more = false;                     // a larger limit would show more
  friend bool operator==(const NotificationList&, const NotificationList&) = default;
};

enum class NotificationMark { error, warning, check, bell };
struct NotificationLook {
  Tone tone;
  NotificationMark mark;
  friend bool operator==(const NotificationLook&, const NotificationLook&) = default;
};
// By the severity's value: a severity this app does not know looks like info.
NotificationLook notificationLook(const api::InboxSeverity& severity);

// Fetched again on every live "notifications" event while watched, and for a new shop; dropped
// when nothing watches it. Failures arrive as an ApiProblem.
extern const Family<FutureProvider<NotificationList>, NotificationsQuery> notificationsProvider;

// The topics in the service's order with whether each is muted. Not refreshed by live events:
// only when first watched, invalidated, or for a new shop.
extern const FutureProvider<api::InboxPreferencesDto> notificationPreferencesProvider;

}  // namespace ivrelt
