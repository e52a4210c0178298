#pragma once
// The Home dashboard's figures per period: the copy cached on this device at once, then the
// service's, and what the screen makes of the stream's state.
#include <exception>
#include <optional>

#include "core/api/generated/models/home.h"
#include "core/cache/stale_while_revalidate.h"
#include "core/state/provider_container.h"

namespace ivrelt {

using HomeValue = Cached<api::AppHomeDto>;

// One stream per number of days, kept for the whole run; without an active shop it never emits.
// Built again when the shop, the API client or the database changes.
extern const Family<StreamProvider<HomeValue>, int> homeProvider;

struct HomeViewState {
  // The value on screen: the stream's, else while it loads the one shown last (another period's).
  std::optional<HomeValue> shown;
  // Loading, or showing the cached copy while the fetch is still out.
  bool busy = false;
  // The fetch failed and an earlier value stays.
  bool stale = false;
  // Nothing to show and the stream failed.
  std::exception_ptr error;
};
HomeViewState homeViewState(const AsyncValue<HomeValue>& stream, const std::optional<HomeValue>& lastShown);

}  // namespace ivrelt
