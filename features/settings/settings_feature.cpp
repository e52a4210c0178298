/*
 * Maps three settings routes to builders that make a new screen on each call; the route match is
 * ignored, so no path parameter reaches a screen.
 */
#include "features/settings/settings_feature.h"

#include "app/registry/feature_registry.h"
#include "features/settings/ui/ai_settings_screen.h"
#include "features/settings/ui/invoice_design_screen.h"
#include "features/settings/ui/store_settings_screen.h"

namespace ivrelt {

void registerSettings(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/settings/store"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new StoreSettingsScreen(c); });
  registry.addPage(QStringLiteral("/settings/ai"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new AiSettingsScreen(c); });
  // This screen sits in the nested settings namespace, unlike the other two, so its name needs the
  // qualifier.
  registry.addPage(QStringLiteral("/settings/invoice"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    return new settings::InvoiceDesignScreen(c);
  });
}

}  // namespace ivrelt
