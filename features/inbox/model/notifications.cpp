/*
 * Loads the notifications for one limit and filter, and the muted topics, and picks the look of a
 * severity. Both fetches watch the client, so a new one makes them run again; only the list also
 * listens to live events. Raising the limit makes a different query with its own fetch, and the
 * longer list comes back whole, not appended to the shorter one.
 */
#include "features/inbox/model/notifications.h"

#include <QHashFunctions>

#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/inbox/model/live_refresh.h"

namespace ivrelt {

// Equal queries must hash alike to find the same entry of the family, so this reads just the
// fields that operator== compares.
size_t qHash(const NotificationsQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.limit, query.unread);
}

NotificationLook notificationLook(const api::InboxSeverity& severity) {
  switch (severity.member()) {
    case api::InboxSeverity::critical:
      return {Tone::bad, NotificationMark::error};
    case api::InboxSeverity::warning:
      return {Tone::warn, NotificationMark::warning};
    case api::InboxSeverity::success:
      return {Tone::good, NotificationMark::check};
    default:
      return {Tone::info, NotificationMark::bell};
  }
}

namespace {

QCoro::Task<NotificationList> fetchNotifications(Ref& ref, const NotificationsQuery& query) {
  onLive(ref, LiveChange::notifications);
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::AppInboxNotificationsQuery options;
  // Sent only when it narrows the list.
  if (query.unread) options.unread = true;
  const int limit = query.limit;
  api::GetApiV1AppNotificationsResponse page = co_await apiCall(client->appInboxNotifications(limit, options));
  NotificationList list;
  if (page.data) list.items = std::move(*page.data);
  // Without page data a full list counts as a sign of more: with a limit of 30, 30 items say yes
  // and 29 say no. The items must be moved in first, as their number is read here.
  list.more = page.meta ? page.meta->hasNextPage : static_cast<qsizetype>(list.items.size()) >= limit;
  co_return list;
}

QCoro::Task<api::InboxPreferencesDto> fetchPreferences(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::InboxPreferencesDto preferences = co_await apiCall(client->appInboxPreferences());
  co_return preferences;
}

}  // namespace

const Family<FutureProvider<NotificationList>, NotificationsQuery> notificationsProvider{
    "notificationsProvider", fetchNotifications, Lifetime::autoDispose};

const FutureProvider<api::InboxPreferencesDto> notificationPreferencesProvider{"notificationPreferencesProvider",
                                                                               fetchPreferences, Lifetime::autoDispose};

}  // namespace ivrelt
