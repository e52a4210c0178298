/*
 * Passes both kinds of invalidation straight to the container held by reference, adding no state
 * or checks.
 */
#include "core/screen/invalidator.h"

#include "core/state/provider_container.h"

namespace ivrelt {

void ContainerInvalidator::invalidate(const ProviderHandle& provider) { container_.invalidate(provider); }

void ContainerInvalidator::invalidate(const FamilyHandle& family) { container_.invalidate(family); }

}  // namespace ivrelt
