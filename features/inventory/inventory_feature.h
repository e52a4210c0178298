#pragma once
// Stock control: the inventory list with its stock panel and the stock dialogs.
namespace ivrelt {

class FeatureRegistry;

// Adds the page of "/inventory".
void registerInventory(FeatureRegistry& registry);

}  // namespace ivrelt
