#pragma once
// The long-lived core services of the root container.
#include <memory>

#include "core/config/app_env.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class AppDatabase;

// Both come from the entry point's overrides; reading either without one fails with
// "<name> must be overridden".
extern const OverrideOnly<AppEnv> appEnvProvider;
extern const OverrideOnly<std::shared_ptr<AppDatabase>> databaseProvider;

}  // namespace ivrelt
