#pragma once
// The rules of the products page: the figure cards and what tapping one does, the filter
// choices, a product as a row, the footer and the pager, and the whole list frame's view.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/state/async_value.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"
#include "features/products/model/products_providers.h"
#include "features/products/model/products_query.h"
#include "l10n/strings.h"

namespace ivrelt {

struct ProductStatusLabel {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const ProductStatusLabel&, const ProductStatusLabel&) = default;
};
// ACTIVE good, DRAFT warn, anything else "Archived" neutral.
ProductStatusLabel productStatusLabel(const PosStrings& strings, const QString& status);

// A figure card; tapping one with a target sets that query (the first also empties the search box).
struct ProductStatCard {
  QString label;
  QString value;
  std::optional<QString> hint;
  std::optional<ProductsQuery> target;
};
std::vector<ProductStatCard> productStatCards(const PosStrings& strings, const api::ProductStatsDto* stats,
                                              const QString& currency, const ProductsQuery& query);

// Each filter change keeps the other fields and goes back to page 1.
ProductsQuery withStatus(const ProductsQuery& query, std::optional<QString> status);
ProductsQuery withStock(const ProductsQuery& query, std::optional<QString> stock);
ProductsQuery withCategory(const ProductsQuery& query, std::optional<QString> categoryId);
ProductsQuery withSort(const ProductsQuery& query, const QString& sortBy, bool ascending);
ProductsQuery withSearch(const ProductsQuery& query, const QString& typed);
// A new query keeps the selection only when it differs from the current one in its page alone.
bool keepsSelection(const ProductsQuery& from, const ProductsQuery& to);

std::vector<Choice> statusChoices(const PosStrings& strings);
std::vector<Choice> stockChoices(const PosStrings& strings);
// "All", then every category of the tree indented by its depth; empty for an empty tree (the menu
// is then hidden).
std::vector<Choice> categoryChoices(const PosStrings& strings, const std::vector<api::CategoryTreeDto>& tree);
// The category chip's label: the set category's name, else "Category" (also for an id the tree
// does not hold).
QString categoryChipLabel(const PosStrings& strings, const std::vector<api::CategoryTreeDto>& tree,
                          const std::optional<QString>& categoryId);

struct SortChoice {
  const char* key;
  QString sortBy;
  bool ascending;
};
const std::vector<SortChoice>& sortChoices();
// The sort menu's entries, each value "sortBy:asc|desc".
std::vector<Choice> sortMenu(const PosStrings& strings);
QString sortValue(const ProductsQuery& query);
std::optional<ProductsQuery> withSortValue(const ProductsQuery& query, const QString& value);

std::vector<ColumnSpec> productsColumns();
// The sort key of a column whose title sorts ("name" for the product, "basePrice" for the price).
std::optional<QString> columnSortKey(int column);
// A sortable title pressed: its key again flips the direction, a new key starts ascending.
ProductsQuery withHeaderSort(const ProductsQuery& query, const QString& sortBy);
// " ↑" or " ↓" after the title of the column the list is sorted by, by column.
QStringList productsHeaderMarks(const ProductsQuery& query);
TableRow productTableRow(const PosStrings& strings, const api::AppProductRowDto& row);
QString productPrice(const api::AppProductRowDto& row);

// "51–57 of 57" from the page's meta and its rows.
QString productsFooter(const PosStrings& strings, const api::PaginationMetaDto& meta, int rows);
// The page count between 1 and 1,048,576 (a reply of 0 pages is one empty page).
int productsPages(const api::PaginationMetaDto& meta);

struct ProductsListInput {
  const AsyncValue<api::AppProductPageDto>* page = nullptr;
  const api::ProductStatsDto* stats = nullptr;
  QString currency;
};
ListFrameView productsListView(const PosStrings& strings, const ProductsQuery& query, const ProductsListInput& input);

}  // namespace ivrelt
