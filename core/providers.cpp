#include "core/providers.h"

#include "core/db/app_database.h"

namespace ivrelt {

const OverrideOnly<AppEnv> appEnvProvider{"appEnvProvider"};
const OverrideOnly<std::shared_ptr<AppDatabase>> databaseProvider{"databaseProvider"};

}  // namespace ivrelt
