#include "features/ledgers/ledgers_feature.h"

#include "app/registry/feature_registry.h"
#include "features/ledgers/ui/expenses_screen.h"

namespace ivrelt {

void registerLedgers(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/shop/expenses"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new ledgers::ExpensesScreen(c); });
}

}  // namespace ivrelt
