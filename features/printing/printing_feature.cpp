/*
 * Gives the registry a callback that opens the devices dialog, so callers need not include the
 * dialog's header.
 */
#include "features/printing/printing_feature.h"

#include "app/registry/feature_registry.h"
#include "features/printing/ui/devices_dialog.h"

namespace ivrelt {

void registerPrinting(FeatureRegistry& registry) {
  registry.setDevicesDialog(
      [](ProviderContainer& container, QWidget* parent) { showDevicesDialog(container, parent); });
}

}  // namespace ivrelt
