#pragma once
// The product catalogue's list and the studio that drafts a product.
namespace ivrelt {

class FeatureRegistry;

// Adds the page of "/products".
void registerProducts(FeatureRegistry& registry);

}  // namespace ivrelt
