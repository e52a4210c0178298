/*
 * Adds one route whose factory ignores the match and returns a new StockScreen, with no parent
 * passed, per call.
 */
#include "features/counter_stock/counter_stock_feature.h"

#include "app/registry/feature_registry.h"
#include "features/counter_stock/ui/stock_screen.h"

namespace ivrelt {

void registerCounterStock(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/pos/stock"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new StockScreen(c); });
}

}  // namespace ivrelt
