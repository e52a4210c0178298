#pragma once
// The counter's sell screen and the dialogs it opens.
namespace ivrelt {

class FeatureRegistry;

void registerSell(FeatureRegistry& registry);

}  // namespace ivrelt
