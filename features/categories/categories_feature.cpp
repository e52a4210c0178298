/*
 * Ties the "/categories" path to a factory that ignores the matched route and returns a new screen
 * on each call.
 */
#include "features/categories/categories_feature.h"

#include "app/registry/feature_registry.h"
#include "features/categories/ui/categories_screen.h"

namespace ivrelt {

void registerCategories(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/categories"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new CategoriesScreen(c); });
}

}  // namespace ivrelt
