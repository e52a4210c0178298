/*
 * Registers the shipments page under its route. Each call of the factory makes a new screen and
 * gives it two callbacks, for moving to another route and for opening a link.
 */
#include "features/shipping/shipping_feature.h"

#include <QDesktopServices>

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/shipping/ui/shipments_screen.h"

namespace ivrelt {

void registerShipping(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/shipments"), [](ProviderContainer& c, const RouteMatch&) -> QWidget* {
    // The callback keeps this address, so the container must outlive the screen.
    ProviderContainer* container = &c;
    ShipmentsScreenSetup setup;
    setup.open = [container](const QString& route) { container->read(routerProvider)->go(route); };
    setup.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return new ShipmentsScreen(c, std::move(setup));
  });
}

}  // namespace ivrelt
