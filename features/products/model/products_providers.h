#pragma once
// The catalogue's shared reads: a page of products per query and one product, both kept until
// invalidated; the figures and the category tree, dropped when no screen shows them.
#include <QString>

#include <utility>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/state/provider_container.h"
#include "features/products/model/products_query.h"

namespace ivrelt {

extern const Family<FutureProvider<api::AppProductPageDto>, ProductsQuery> productsPageProvider;
extern const Family<FutureProvider<api::ProductDto>, QString> productDetailProvider;
extern const FutureProvider<api::ProductStatsDto> productStatsProvider;
extern const FutureProvider<std::vector<api::CategoryTreeDto>> categoriesProvider;

// Every category of the tree with its depth, each followed at once by its subtree.
struct FlatCategory {
  const api::CategoryTreeDto* category;
  int depth;
};
std::vector<FlatCategory> flattenCategories(const std::vector<api::CategoryTreeDto>& nodes, int depth = 0);

// After a write to products: every cached page and the figures; not the tree, not a product.
void invalidateProductLists(ProviderContainer& container);
void invalidateProductLists(Ref& ref);

}  // namespace ivrelt
