/*
 * Registers the payments and shipping settings routes, each with a factory that builds a new
 * screen on the container it is handed.
 */
#include "features/connections/connections_feature.h"

#include "app/registry/feature_registry.h"
#include "features/connections/ui/payment_settings_screen.h"
#include "features/connections/ui/shipping_settings_screen.h"

namespace ivrelt {

void registerConnections(FeatureRegistry& registry) {
  // The route match is ignored because this path carries no parameter.
  registry.addPage(QStringLiteral("/settings/payments"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new PaymentSettingsScreen(c); });
  registry.addPage(QStringLiteral("/settings/shipping"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new ShippingSettingsScreen(c); });
}

}  // namespace ivrelt
