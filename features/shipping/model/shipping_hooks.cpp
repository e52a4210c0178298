/*
 * Keeps one set of hooks for the whole process, built on first use; setting replaces it as a
 * whole.
 */
#include "features/shipping/public/shipping_hooks.h"

#include <utility>

namespace ivrelt {

namespace {

ShippingHooks& hooks() {
  static ShippingHooks value;
  return value;
}

}  // namespace

void setShippingHooks(ShippingHooks value) { hooks() = std::move(value); }

const ShippingHooks& shippingHooks() { return hooks(); }

}  // namespace ivrelt
