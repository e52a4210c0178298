#pragma once
// The counter: its context for the active shop and the guard around its pages.
namespace ivrelt {

class FeatureRegistry;

void registerPos(FeatureRegistry& registry);

}  // namespace ivrelt
