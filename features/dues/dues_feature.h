/*
 * Declares the call that adds the dues pages to the registry.
 */
#pragma once

namespace ivrelt {

class FeatureRegistry;

void registerDues(FeatureRegistry& registry);

}  // namespace ivrelt
