/*
 * Registers a frame factory for the counter's route pattern that wraps the route's child area in a
 * new PosGate.
 */
#include "features/pos/pos_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/routes.h"
#include "features/pos/ui/pos_gate.h"

namespace ivrelt {

void registerPos(FeatureRegistry& registry) {
  registry.addFrame(counterFramePattern(), [](ProviderContainer& container, const RouteMatch&, QWidget* childArea) {
    return new PosGate(container, childArea);
  });
}

}  // namespace ivrelt
