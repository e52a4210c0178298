/*
 * Maps "/discounts" to a factory that makes a new DiscountsScreen on each call; the route match is
 * not used.
 */
#include "features/discounts/discounts_feature.h"

#include "app/registry/feature_registry.h"
#include "features/discounts/ui/discounts_screen.h"

namespace ivrelt {

void registerDiscounts(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/discounts"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new DiscountsScreen(c); });
}

}  // namespace ivrelt
