#pragma once
// The categories area: the shop's category tree and the shared catalogue it adopts from.
namespace ivrelt {

class FeatureRegistry;

// Shows the categories screen at "/categories".
void registerCategories(FeatureRegistry& registry);

}  // namespace ivrelt
