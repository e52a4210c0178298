#pragma once
// The shop floor's own pages: the shop reports, the overview of the physical shop and the
// counter's shop settings.
namespace ivrelt {

class FeatureRegistry;

void registerShopFloor(FeatureRegistry& registry);

}  // namespace ivrelt
