/*
 * Makes the inbox counters an auto-disposed future: each run of the fetch ties itself to live
 * notification events and to the current API client, then awaits one summary request and returns
 * its answer.
 */
#include "features/inbox/notification_summary.h"

#include <memory>

#include "core/async/async.h"
#include "core/api/generated/clients/app_client.h"
#include "core/providers.h"
#include "features/inbox/live_refresh.h"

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

}  // namespace ivrelt
