/*
 * Registers a factory that builds a new AccountsScreen from the container on each call and ignores
 * the route match.
 */
#include "features/accounts/accounts_feature.h"

#include "app/registry/feature_registry.h"
#include "features/accounts/ui/accounts_screen.h"

namespace ivrelt {

void registerAccounts(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/accounts"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new AccountsScreen(c); });
}

}  // namespace ivrelt
