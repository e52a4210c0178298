/*
 * Builds a guard that passes the container's unsaved edits to UnsavedEdits::mayLeave(), whichever
 * route is being left.
 */
#include "app/registry/unsaved_edits_guard.h"

#include "core/form/unsaved_edits.h"

namespace ivrelt {

FeatureExitGuard unsavedEditsGuard() {
  return [](ProviderContainer& container, const RouteMatch&) {
    return UnsavedEdits::mayLeave(container.read(unsavedEditsProvider));
  };
}

}  // namespace ivrelt
