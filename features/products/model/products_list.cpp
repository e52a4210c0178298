/*
 * Turns the product query and the service's answers into what the list screen shows, and turns
 * clicks and typed text into new queries. The with... functions return a changed copy of the query
 * and leave the given one as it is. productsListView gathers the frame: titles, figures, page
 * state, footer and the texts for an empty list. Table rows, column specs, header marks and header
 * sorting are separate functions tied together by column position, so a change of column order has
 * to be made in all of them.
 */
#include "features/products/model/products_list.h"

#include <algorithm>

#include "core/money/money.h"

namespace ivrelt {

namespace {

QString emDash() { return QString(QChar(0x2014)); }

QString productsCount(const api::JsonNumber& n) { return QString::number(n.toInt64()); }

}  // namespace

// Any status other than ACTIVE and DRAFT gets the archived label and the neutral tone.
ProductStatusLabel productStatusLabel(const PosStrings& strings, const QString& status) {
  if (status == u"ACTIVE") return {strings("m.prodActive"), Tone::good};
  if (status == u"DRAFT") return {strings("m.prodDraft"), Tone::warn};
  return {strings("m.prodArchived"), Tone::neutral};
}

// Builds the six cards in a fixed order, even without figures: a null `stats` puts an em dash in
// each value, so the cards are there before the numbers are. The optional query on a card is the
// list it leads to; the stock value card has none.
std::vector<ProductStatCard> productStatCards(const PosStrings& strings, const api::ProductStatsDto* stats,
                                              const QString& currency, const ProductsQuery& query) {
  // Takes a pointer to the member, so the null check is written once for the five plain counts.
  const auto value = [&](const api::JsonNumber api::ProductStatsDto::*field) {
    return stats != nullptr ? productsCount(stats->*field) : emDash();
  };
  std::vector<ProductStatCard> cards;
  // A default query instead of a copy of the current one, so the total does not carry over the
  // present filters.
  cards.push_back({strings("desk.products.statTotal"), value(&api::ProductStatsDto::total), {}, ProductsQuery()});
  // This card and the next three set both status and stock, one of them to nothing. Otherwise
  // going from the low stock card to the active one would leave the stock filter on and show fewer
  // products than the card counts.
  cards.push_back({strings("m.prodActive"),
                   value(&api::ProductStatsDto::active),
                   {},
                   query.copyWith({.status = to(QStringLiteral("ACTIVE")), .stock = to(std::nullopt)})});
  cards.push_back({strings("m.prodDraft"),
                   value(&api::ProductStatsDto::draft),
                   {},
                   query.copyWith({.status = to(QStringLiteral("DRAFT")), .stock = to(std::nullopt)})});
  cards.push_back({strings("m.stockLow"),
                   value(&api::ProductStatsDto::lowStock),
                   {},
                   query.copyWith({.status = to(std::nullopt), .stock = to(QStringLiteral("low"))})});
  cards.push_back({strings("m.stockOut"),
                   value(&api::ProductStatsDto::outOfStock),
                   {},
                   query.copyWith({.status = to(std::nullopt), .stock = to(QStringLiteral("out"))})});
  ProductStatCard worth{strings("m.stockValue"), emDash(), {}, std::nullopt};
  // The value may be missing even when the other figures are there; the card then keeps its dash
  // and has no hint. The hint tells how many of the tracked variants the sum covers.
  if (stats != nullptr && stats->stockValue) {
    worth.value = money(*stats->stockValue, currency);
    worth.hint =
        strings("desk.products.valuedOf", {{QStringLiteral("valued"), productsCount(stats->valuedVariants)},
                                           {QStringLiteral("tracked"), productsCount(stats->trackedVariants)}});
  }
  cards.push_back(std::move(worth));
  return cards;
}

ProductsQuery withStatus(const ProductsQuery& query, std::optional<QString> status) {
  return query.copyWith({.status = to(std::move(status))});
}

ProductsQuery withStock(const ProductsQuery& query, std::optional<QString> stock) {
  return query.copyWith({.stock = to(std::move(stock))});
}

ProductsQuery withCategory(const ProductsQuery& query, std::optional<QString> categoryId) {
  return query.copyWith({.categoryId = to(std::move(categoryId))});
}

ProductsQuery withSort(const ProductsQuery& query, const QString& sortBy, bool ascending) {
  return query.copyWith({.sortBy = sortBy, .ascending = ascending});
}

ProductsQuery withSearch(const ProductsQuery& query, const QString& typed) {
  // Trimmed, so spaces around the search text do not make a different query.
  return query.copyWith({.q = typed.trimmed()});
}

// Both queries are put on page 1 before comparing, so turning a page keeps the ticked rows, while
// a change of filter, search or sort drops them.
bool keepsSelection(const ProductsQuery& from, const ProductsQuery& to) { return from.atPage(1) == to.atPage(1); }

std::vector<Choice> statusChoices(const PosStrings& strings) {
  return {{strings("m.allLabel"), std::nullopt},
          {strings("m.prodActive"), QStringLiteral("ACTIVE")},
          {strings("m.prodDraft"), QStringLiteral("DRAFT")},
          {strings("m.prodArchived"), QStringLiteral("ARCHIVED")}};
}

std::vector<Choice> stockChoices(const PosStrings& strings) {
  return {{strings("m.stockLow"), QStringLiteral("low")}, {strings("m.stockOut"), QStringLiteral("out")}};
}

std::vector<Choice> categoryChoices(const PosStrings& strings, const std::vector<api::CategoryTreeDto>& tree) {
  // Without categories there is nothing to filter by, so even the "all" entry is left out.
  if (tree.empty()) return {};
  std::vector<Choice> out{{strings("m.allLabel"), std::nullopt}};
  for (const FlatCategory& flat : flattenCategories(tree)) {
    // The depth goes along with each entry because the flattened list no longer shows which
    // category lies under which.
    out.push_back({.label = flat.category->name, .value = flat.category->id, .depth = flat.depth});
  }
  return out;
}

QString categoryChipLabel(const PosStrings& strings, const std::vector<api::CategoryTreeDto>& tree,
                          const std::optional<QString>& categoryId) {
  // The general label is used both when no category is chosen and when the chosen id is not in the
  // tree, for example while the tree is still empty.
  if (categoryId) {
    for (const FlatCategory& flat : flattenCategories(tree)) {
      if (flat.category->id == *categoryId) return flat.category->name;
    }
  }
  return strings("m.categoryLabel");
}

// The one list behind both the sort menu and the reading of its values, so an entry added here
// works in both directions. The pair of field and direction must stay unique, since withSortValue
// takes the first match.
const std::vector<SortChoice>& sortChoices() {
  static const std::vector<SortChoice> choices{{"m.sortNewest", QStringLiteral("createdAt"), false},
                                               {"m.sortOldest", QStringLiteral("createdAt"), true},
                                               {"m.sortByName", QStringLiteral("name"), true},
                                               {"m.sortPriceLow", QStringLiteral("basePrice"), true},
                                               {"m.sortPriceHigh", QStringLiteral("basePrice"), false}};
  return choices;
}

namespace {

// Joins field and direction into one menu value, such as "basePrice:asc". Menu entries, the
// current value and the lookup all use it, so they compare equal as text.
QString sortValueOf(const QString& sortBy, bool ascending) {
  return sortBy + (ascending ? QStringLiteral(":asc") : QStringLiteral(":desc"));
}

}  // namespace

std::vector<Choice> sortMenu(const PosStrings& strings) {
  std::vector<Choice> out;
  for (const SortChoice& c : sortChoices()) out.push_back({strings(c.key), sortValueOf(c.sortBy, c.ascending)});
  return out;
}

// A sort set from a table header may have no menu entry: name descending gives "name:desc", which
// sortChoices does not contain.
QString sortValue(const ProductsQuery& query) { return sortValueOf(query.sortBy(), query.ascending()); }

// Finds the value by building each choice's text again instead of splitting the given one, so an
// unknown value gives none and not a half-read sort.
std::optional<ProductsQuery> withSortValue(const ProductsQuery& query, const QString& value) {
  for (const SortChoice& c : sortChoices()) {
    if (sortValueOf(c.sortBy, c.ascending) == value) return withSort(query, c.sortBy, c.ascending);
  }
  return std::nullopt;
}

// The order here is the order of the cells in productTableRow, and columnSortKey refers to these
// columns by index.
std::vector<ColumnSpec> productsColumns() {
  return {
      {"desk.products.colProduct", {.flex = 5, .picture = 44}},
      {"desk.products.colVariants", {.width = 110}},
      {"desk.products.colPrice", {.width = 170, .numeric = true}},
      {"desk.products.colStock", {.width = 130, .badge = true}},
      {"desk.products.colStatus", {.width = 110, .badge = true}},
  };
}

// Indexes count from 0 in productsColumns: 0 is the product and 2 the price. The other columns
// give none, so they cannot be sorted by.
std::optional<QString> columnSortKey(int column) {
  if (column == 0) return QStringLiteral("name");
  if (column == 2) return QStringLiteral("basePrice");
  return std::nullopt;
}

// A header that already sorts turns the direction round; another one starts ascending. From newest
// first, the price header gives lowest first, and a second click highest first.
ProductsQuery withHeaderSort(const ProductsQuery& query, const QString& sortBy) {
  if (query.sortBy() == sortBy) return withSort(query, sortBy, !query.ascending());
  return withSort(query, sortBy, true);
}

QStringList productsHeaderMarks(const ProductsQuery& query) {
  QStringList marks;
  for (int column = 0; column < int(productsColumns().size()); ++column) {
    // A column without a sort key never equals the query's field, so its mark is an empty string.
    // Sorting by createdAt therefore marks no column, and the list still has one entry per column.
    const bool sorted = columnSortKey(column) == query.sortBy();
    marks.push_back(sorted ? (query.ascending() ? QStringLiteral(" \u2191") : QStringLiteral(" \u2193")) : QString());
  }
  return marks;
}

QString productPrice(const api::AppProductRowDto& row) {
  // Equal ends are shown as one price; otherwise the cell reads as a range from the lowest to the
  // highest.
  if (row.priceMin == row.priceMax) return money(row.priceMin, row.currency);
  return money(row.priceMin, row.currency) + QStringLiteral(" \u2013 ") + money(row.priceMax, row.currency);
}

TableRow productTableRow(const PosStrings& strings, const api::AppProductRowDto& row) {
  TableCell product{.text = row.name, .picture = row.thumbUrl};
  // Missing and zero sales both leave the second line out, so a product without sales does not
  // show a count of 0.
  if (row.unitsSold && row.unitsSold->toInt64() > 0) {
    product.sub = strings("m.unitsSold", {{QStringLiteral("count"), productsCount(*row.unitsSold)}});
  }
  // A product with a single variant shows a dash, as there is no choice of variants to count.
  const QString variants =
      row.variantCount.toInt64() > 1
          ? strings("m.variantsCount", {{QStringLiteral("count"), productsCount(row.variantCount)}})
          : emDash();
  TableCell stock;
  if (!row.stock) {
    // Not a state of the stock but its absence: small type, not a badge.
    stock = {.text = strings("m.noStockTracking"), .small = true};
  } else if (row.stock->toDouble() <= 0) {
    stock = {.text = strings("m.stockOut"), .tone = Tone::bad};
  } else {
    stock = {.text = strings("m.inStock", {{QStringLiteral("count"), productsCount(*row.stock)}}),
             .tone = Tone::neutral};
  }
  const ProductStatusLabel status = productStatusLabel(strings, row.status);
  // The cells must follow the order of productsColumns: product, variants, price, stock, status.
  return {
      row.id,
      {product, {.text = variants}, {.text = productPrice(row)}, stock, {.text = status.label, .tone = status.tone}}};
}

QString productsFooter(const PosStrings& strings, const api::PaginationMetaDto& meta, int rows) {
  // A page number below 1 is read as 1, so the range never starts below 1.
  const qint64 page = std::max<qint64>(1, meta.page.toInt64());
  const qint64 from = (page - 1) * kProductsPageSize + 1;
  // Counts the rows received, not a full page, so a short last page ends at its real last row:
  // page 3 with 7 rows runs from two page sizes plus 1 to two page sizes plus 7. With no rows the
  // end would lie before the start, which is why productsListView asks for a footer only when
  // there are some.
  const qint64 to = (page - 1) * kProductsPageSize + rows;
  return strings("desk.products.showing", {{QStringLiteral("from"), QString::number(from)},
                                           {QStringLiteral("to"), QString::number(to)},
                                           {QStringLiteral("total"), productsCount(meta.total)}});
}

int productsPages(const api::PaginationMetaDto& meta) {
  // At least one page even for an empty list, and an upper limit applied before the narrowing to
  // int, so a huge total cannot overflow.
  return int(std::clamp<qint64>(meta.totalPages.toInt64(), 1, 1048576));
}

ListFrameView productsListView(const PosStrings& strings, const ProductsQuery& query, const ProductsListInput& input) {
  ListFrameView view;
  view.title = strings("desk.products.title");
  view.exportLabel = strings("desk.export");
  // The loop takes the cards by reference to move their texts out. Only label, value and hint go
  // into the frame; a card's query has to be taken from productStatCards.
  for (ProductStatCard& card : productStatCards(strings, input.stats, input.currency, query)) {
    view.stats.push_back({std::move(card.label), std::move(card.value), std::move(card.hint)});
  }
  // The asked page stands until an answer is there; then the page number the service reports
  // replaces it.
  view.page = query.page();
  if (input.page != nullptr) {
    // The lambda tells pageStateOf what an empty page is here: an answer that has no rows.
    const PageStateOf<api::AppProductPageDto> state =
        pageStateOf(*input.page, [](const api::AppProductPageDto& page) { return page.data.empty(); });
    view.state = state.state;
    view.error = state.error;
    if (state.value != nullptr) {
      view.page = int(std::max<qint64>(1, state.value->meta.page.toInt64()));
      view.pages = productsPages(state.value->meta);
      if (!state.value->data.empty()) {
        view.footer = productsFooter(strings, state.value->meta, int(state.value->data.size()));
      }
    }
  }
  // An empty list under filters only says that nothing matches; the longer text is for a shop list
  // that is empty without them.
  if (query.filtered()) {
    view.emptyTitle = strings("m.noMatches");
  } else {
    view.emptyTitle = strings("m.noProductsTitle");
    view.emptyBody = strings("m.noProductsBody");
  }
  return view;
}

}  // namespace ivrelt
