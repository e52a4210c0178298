/*
 * Reads the catalogue through the app client and keeps the replies in providers, with helpers that
 * flatten the category tree and drop outdated lists. Each loader takes its client from apiProvider
 * and sends its call through apiCall. Pages are held per query and products per id, so an equal
 * query leads to the same cached page. After a write, invalidateProductLists drops the pages and
 * the figures together.
 */
#include "features/products/model/products_providers.h"

#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<api::AppProductPageDto> loadPage(Ref& ref, const ProductsQuery& query) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appProductsList(kProductsPageSize, productsListParams(query)));
}

QCoro::Task<api::ProductDto> loadProduct(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appProductsFindOne(id));
}

QCoro::Task<api::ProductStatsDto> loadStats(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appProductsStats());
}

QCoro::Task<std::vector<api::CategoryTreeDto>> loadCategories(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appProductsCategories());
}

// Adds a node before going into its children: A with child B, followed by C, gives A 0, B 1, C 0
// from depth 0. The entries point into the given nodes, so they are good only while that tree
// lives unchanged.
void flattenInto(const std::vector<api::CategoryTreeDto>& nodes, int depth, std::vector<FlatCategory>& out) {
  for (const api::CategoryTreeDto& node : nodes) {
    out.push_back({&node, depth});
    flattenInto(node.children, depth + 1, out);
  }
}

}  // namespace

const Family<FutureProvider<api::AppProductPageDto>, ProductsQuery> productsPageProvider{"productsPageProvider",
                                                                                         loadPage, Lifetime::keepAlive};
const Family<FutureProvider<api::ProductDto>, QString> productDetailProvider{"productDetailProvider", loadProduct,
                                                                             Lifetime::keepAlive};
const FutureProvider<api::ProductStatsDto> productStatsProvider{"productStatsProvider", loadStats,
                                                                Lifetime::autoDispose};
const FutureProvider<std::vector<api::CategoryTreeDto>> categoriesProvider{"categoriesProvider", loadCategories,
                                                                           Lifetime::autoDispose};

std::vector<FlatCategory> flattenCategories(const std::vector<api::CategoryTreeDto>& nodes, int depth) {
  std::vector<FlatCategory> out;
  flattenInto(nodes, depth, out);
  return out;
}

void invalidateProductLists(ProviderContainer& container) {
  // The family is passed without a key, so the pages of all queries are dropped, not just one
  // query's.
  container.invalidate(productsPageProvider);
  container.invalidate(productStatsProvider);
}

void invalidateProductLists(Ref& ref) {
  ref.invalidate(productsPageProvider);
  ref.invalidate(productStatsProvider);
}

}  // namespace ivrelt
