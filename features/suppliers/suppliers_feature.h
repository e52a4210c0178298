/*
 * Lets the application add the supplier and partner pages to its registry.
 */
#pragma once

namespace ivrelt {

class FeatureRegistry;

void registerSuppliers(FeatureRegistry& registry);

}  // namespace ivrelt
