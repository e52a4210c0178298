#pragma once
// The notification counters the shell's bell and rail show.
#include "core/api/generated/models/inbox.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Fetched from the main API client (again for a new client, that is a new shop) and again on
// every live "notifications" event while something watches it; dropped when nothing does.
// Failures arrive as an ApiProblem.
extern const FutureProvider<api::InboxSummaryDto> notificationSummaryProvider;

}  // namespace ivrelt
