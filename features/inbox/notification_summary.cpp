#include "features/inbox/notification_summary.h"

#include <memory>

#include "core/api/api_call.h"
#include "core/api/generated/clients/app_client.h"
#include "core/providers.h"
#include "features/inbox/live_refresh.h"

namespace ivrelt {

namespace {

QCoro::Task<api::InboxSummaryDto> fetchSummary(Ref& ref) {
  onLive(ref, LiveChange::notifications);
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  // A plain pointer: g++ 12 destroys this lambda temporary twice. `client` outlives the call.
  api::InboxSummaryDto summary = co_await apiCall([c = client.get()] { return c->appInboxSummary(); });
  co_return summary;
}

}  // namespace

const FutureProvider<api::InboxSummaryDto> notificationSummaryProvider{"notificationSummaryProvider", fetchSummary,
                                                                       Lifetime::autoDispose};

}  // namespace ivrelt
