/*
 * Fetches the counters and reduces them to one number for the badge. The fetch listens to live
 * events and watches the client, so either can make it run again, and the number is worked out
 * anew from each state it passes through.
 */
#include "features/inbox/model/notification_summary.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/inbox.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/inbox/model/live_refresh.h"

namespace ivrelt {

namespace {

QCoro::Task<api::InboxSummaryDto> fetchSummary(Ref& ref) {
  onLive(ref, LiveChange::notifications);
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::InboxSummaryDto summary = co_await apiCall(client->appInboxSummary());
  co_return summary;
}

}  // namespace

const FutureProvider<api::InboxSummaryDto> notificationSummaryProvider{"notificationSummaryProvider", fetchSummary,
                                                                       Lifetime::autoDispose};

const Provider<int> unreadNotificationsProvider{
    "unreadNotificationsProvider",
    [](Ref& ref) {
      const AsyncValue<api::InboxSummaryDto>& summary = ref.watch(notificationSummaryProvider);
      const api::InboxSummaryDto* value = summary.valueOrPrevious();
      // A load that is not a refresh may still carry the former shop's count, so it shows 0.
      if (!value || summary.hasError() || (summary.isLoading() && !summary.isRefreshing())) return 0;
      const std::int64_t unread = value->unread.toInt64();
      // Clamped before the cast: -1 gives 0, and 3000000000 gives the largest int, not a wrapped
      // value.
      return static_cast<int>(std::clamp<std::int64_t>(unread, 0, std::numeric_limits<int>::max()));
    },
    Lifetime::autoDispose};

}  // namespace ivrelt
