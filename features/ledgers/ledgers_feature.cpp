/*
 * Registers the two ledger pages, each as a function that makes its screen from the container.
 */
#include "features/ledgers/ledgers_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/ledgers/ui/expenses_screen.h"
#include "features/ledgers/ui/ledger_reports_screen.h"

namespace ivrelt {

void registerLedgers(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/shop/reports/ledgers"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    // The screen keeps the navigation callback after this function returns, so it captures a
    // pointer to the container, which must outlive the screen.
    ProviderContainer* shared = &c;
    return new LedgerReportsScreen(c, [shared](const QString& to) { shared->read(routerProvider)->go(to); });
  });
  registry.addPage(QStringLiteral("/shop/expenses"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new ledgers::ExpensesScreen(c); });
}

}  // namespace ivrelt
