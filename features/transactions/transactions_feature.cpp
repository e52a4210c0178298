/*
 * Registers the payments page under its path and gives the screen a navigation callback, which
 * reads the router from the container on each call, so the screen needs no router itself.
 */
#include "features/transactions/transactions_feature.h"

#include <QString>

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/transactions/ui/transactions_screen.h"

namespace ivrelt {

void registerTransactions(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/transactions"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    ProviderContainer* container = &c;
    return new TransactionsScreen(c, [container](const QString& to) { container->read(routerProvider)->go(to); });
  });
}

}  // namespace ivrelt
