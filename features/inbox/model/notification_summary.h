#pragma once
// The notification counters the shell's bell and rail show.
#include "core/api/generated/models/inbox.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Fetched from the main API client (again for a new client, that is a new shop) and again on
// every live "notifications" event while something watches it; dropped when nothing does.
// Failures arrive as an ApiProblem.
extern const FutureProvider<api::InboxSummaryDto> notificationSummaryProvider;

// The summary's unread count as a whole number for the bell and the rail: 0 while it loads for
// the first time or for a new shop and after a failure; the last count while it fetches again
// after an invalidation, so that a live event does not blank the badge. Dropped with the shell.
extern const Provider<int> unreadNotificationsProvider;

}  // namespace ivrelt
