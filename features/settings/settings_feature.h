#pragma once
// The store's settings: its general details, branding and search-engine text, and its checkout
// and delivery settings, as the tabs of one page.
namespace ivrelt {

class FeatureRegistry;

// Adds the page of "/settings/store".
void registerSettings(FeatureRegistry& registry);

}  // namespace ivrelt
