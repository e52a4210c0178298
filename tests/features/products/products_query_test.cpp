// The products list's query by table: links, copies back to page 1, what a page request and the
// export send, the category tree's order, and the page's figures, rows, footer and pager.
#include <gtest/gtest.h>

#include <QHash>

#include <optional>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/api/generated/models/common.h"
#include "features/products/model/products_list.h"
#include "features/products/model/products_query.h"

namespace ivrelt {
namespace {

using Maybe = std::optional<QString>;
using Params = QMap<QString, QString>;

// English strings for the whole file, so labels can be compared with literal text.
const PosStrings kStrings(QStringLiteral("en"));

// Flattens a typed request into one line that a case can spell out. A field that is not set adds
// nothing, while one set to an empty text still adds "categoryId=", so the two stay
// distinguishable. The order is the one written here; page and sortOrder are not optional and so
// end each line.
QString sent(const api::AppProductsListQuery& p) {
  QStringList parts;
  if (p.q) parts << QStringLiteral("q=") + *p.q;
  if (p.status) parts << QStringLiteral("status=") + p.status->toString();
  if (p.excludeArchived) parts << QStringLiteral("excludeArchived=%1").arg(*p.excludeArchived ? "true" : "false");
  // The value is read back through its JSON form, so the line shows what the service would
  // receive, low_stock, and not the link's word "low".
  if (p.availability)
    parts << QStringLiteral("availability=") + QString::fromStdString(p.availability->toJson().get<std::string>());
  if (p.categoryId) parts << QStringLiteral("categoryId=") + *p.categoryId;
  if (p.sortBy) parts << QStringLiteral("sortBy=") + p.sortBy->toString();
  parts << QStringLiteral("page=%1").arg(p.page);
  parts << QStringLiteral("sortOrder=") + QString::fromStdString(p.sortOrder.toJson().get<std::string>());
  return parts.join(u'&');
}

TEST(ProductsQuery, LinksBecomeQueriesAndRequests) {
  struct Case {
    const char* name;
    Params params;
    bool filtered;
    const char* request;
  };
  // excludeArchived=true stands in for a missing status: it is sent while no status is chosen and
  // goes away as soon as one is, or the ARCHIVED list could not show its own rows. A value that is
  // not recognised is dropped and does not count as a filter, so "active" in lower case gives the
  // default request with filtered() false.
  const Case cases[] = {
      {"no keys: the default request", {}, false, "excludeArchived=true&sortBy=createdAt&page=1&sortOrder=desc"},
      {"lower-case status is dropped",
       {{"status", "active"}},
       false,
       "excludeArchived=true&sortBy=createdAt&page=1&sortOrder=desc"},
      {"stock and status together",
       {{"stock", "low"}, {"status", "DRAFT"}},
       true,
       "status=DRAFT&availability=low_stock&sortBy=createdAt&page=1&sortOrder=desc"},
      {"an unknown stock value is dropped",
       {{"stock", "none"}},
       false,
       "excludeArchived=true&sortBy=createdAt&page=1&sortOrder=desc"},
      {"an empty category is kept and sent",
       {{"category", ""}},
       true,
       "excludeArchived=true&categoryId=&sortBy=createdAt&page=1&sortOrder=desc"},
      {"out of stock",
       {{"stock", "out"}},
       true,
       "excludeArchived=true&availability=out_of_stock&sortBy=createdAt&page=1&sortOrder=desc"},
      {"archived lists archived only",
       {{"status", "ARCHIVED"}},
       true,
       "status=ARCHIVED&sortBy=createdAt&page=1&sortOrder=desc"},
      {"the search is taken untrimmed, sort and page keys ignored",
       {{"q", " tee "}, {"sort", "name"}, {"page", "3"}},
       true,
       "q= tee &excludeArchived=true&sortBy=createdAt&page=1&sortOrder=desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProductsQuery query = ProductsQuery::fromUri(c.params);
    EXPECT_EQ(query.filtered(), c.filtered);
    EXPECT_EQ(sent(productsListParams(query)), QString::fromUtf8(c.request));
  }
  // The key was present with no value, so the query must hold an empty id and not nullopt, the
  // value that means no category.
  EXPECT_EQ(ProductsQuery::fromUri({{"category", ""}}).categoryId(), Maybe(QString()));
}

TEST(ProductsQuery, CopiesGoBackToPageOneAndProducersClear) {
  // A query with each field set away from its default, so a copy that loses a field shows up in
  // the comparisons below.
  const ProductsQuery atThree(QStringLiteral("ACTIVE"), QStringLiteral("low"), QStringLiteral("tee"),
                              QStringLiteral("c1"), QStringLiteral("createdAt"), false, 3);
  // No page is named here, so the copy falls from page 3 to page 1: under another sort or filter
  // the old page number would point at unrelated rows or past the end.
  const ProductsQuery sorted = atThree.copyWith({.sortBy = QStringLiteral("name"), .ascending = true});
  EXPECT_EQ(sorted.page(), 1);
  EXPECT_EQ(sorted.sortBy(), QStringLiteral("name"));
  EXPECT_EQ(sorted.status(), atThree.status());
  // Naming the page is the exception to the reset, and it must give the same query as atPage.
  const ProductsQuery paged = ProductsQuery().copyWith({.page = 3});
  EXPECT_EQ(paged, ProductsQuery().atPage(3));
  EXPECT_EQ(atThree.atPage(1).atPage(3), atThree);
  // A nullable field needs three answers: keep it, set it, or set it to nothing. Leaving the field
  // out keeps it, as the next lines check, so clearing takes an explicit to(std::nullopt).
  EXPECT_EQ(atThree.copyWith({.status = to(std::nullopt)}).status(), std::nullopt);
  EXPECT_EQ(atThree.copyWith({}).status(), Maybe(QStringLiteral("ACTIVE")));
  EXPECT_EQ(atThree.copyWith({}).stock(), Maybe(QStringLiteral("low")));

  // Pages are cached apart: two queries a page apart differ, equal ones share a hash.
  EXPECT_NE(ProductsQuery(), ProductsQuery().atPage(2));
  // Three inserts make two entries. A query read from an empty link equals the default one, so the
  // third insert replaces the value 1 with 3 instead of adding a key; that needs equality and hash
  // to agree.
  QHash<ProductsQuery, int> cache;
  cache.insert(ProductsQuery(), 1);
  cache.insert(ProductsQuery().atPage(2), 2);
  cache.insert(ProductsQuery::fromUri({}), 3);
  EXPECT_EQ(cache.size(), 2);
  EXPECT_EQ(cache.value(ProductsQuery()), 3);
}

TEST(ProductsQuery, ExportSendsTheListsFilters) {
  // A link's sort key is ignored, so the sort has to be put on with copyWith after the query is
  // read.
  const ProductsQuery query = ProductsQuery::fromUri({{"stock", "out"}, {"q", "tee"}, {"category", "c1"}})
                                  .copyWith({.sortBy = QStringLiteral("basePrice"), .ascending = true});
  const ProductsExportParams out = productsExportParams(query);
  EXPECT_EQ(out.sortBy.toString(), QStringLiteral("basePrice"));
  EXPECT_EQ(out.sortOrder.toJson(), Json("asc"));
  EXPECT_EQ(out.query.q, Maybe(QStringLiteral("tee")));
  EXPECT_FALSE(out.query.status.has_value());
  EXPECT_EQ(out.query.excludeArchived, std::optional<bool>(true));
  EXPECT_EQ(out.query.availability->toJson(), Json("out_of_stock"));
  EXPECT_EQ(out.query.categoryId, Maybe(QStringLiteral("c1")));
  // With a status chosen excludeArchived must be absent, not false, and a search that was never
  // typed must be absent, not empty.
  const ProductsExportParams drafts = productsExportParams(withStatus(ProductsQuery(), QStringLiteral("DRAFT")));
  EXPECT_FALSE(drafts.query.excludeArchived.has_value());
  EXPECT_FALSE(drafts.query.q.has_value());
}

// The id doubles as the name, so an expected label can be written as the id. Children are taken by
// value and moved in, which lets a tree be written as nested calls.
api::CategoryTreeDto category(const char* id, std::vector<api::CategoryTreeDto> children = {}) {
  api::CategoryTreeDto node;
  node.id = QString::fromLatin1(id);
  node.name = QString::fromLatin1(id);
  node.children = std::move(children);
  return node;
}

TEST(ProductsQuery, CategoriesFlattenDepthFirst) {
  // Three levels, with A2 following A1's child: a breadth-first walk would list A2 before A1a and
  // fail the order check below.
  const std::vector<api::CategoryTreeDto> tree{category("A", {category("A1", {category("A1a")}), category("A2")}),
                                               category("B")};
  QStringList order;
  for (const FlatCategory& flat : flattenCategories(tree)) {
    order << QStringLiteral("%1:%2").arg(flat.category->id).arg(flat.depth);
  }
  EXPECT_EQ(order.join(u' '), QStringLiteral("A:0 A1:1 A1a:2 A2:1 B:0"));
  // The menu is the flattened tree behind one entry without a value, so five categories give six
  // entries and each sits one place later: A, A1 and A1a are at 1, 2 and 3.
  const std::vector<Choice> menu = categoryChoices(kStrings, tree);
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(menu[0].value, std::nullopt);
  EXPECT_EQ(menu[3].value, Maybe(QStringLiteral("A1a")));
  EXPECT_EQ(menu[3].depth, 2);
  EXPECT_EQ(menu[3].label, QStringLiteral("A1a")) << "indented by depth, not by its text";
  // Without categories there is no menu at all, not even the entry that stands for all of them.
  EXPECT_TRUE(categoryChoices(kStrings, {}).empty());
  EXPECT_EQ(categoryChipLabel(kStrings, tree, QStringLiteral("A1a")), QStringLiteral("A1a"));
  // An id that is not in the tree falls back to the same general label as no category at all, so
  // the label alone does not tell whether a filter is set.
  EXPECT_EQ(categoryChipLabel(kStrings, tree, QStringLiteral("gone")), QStringLiteral("Category"));
  EXPECT_EQ(categoryChipLabel(kStrings, tree, std::nullopt), QStringLiteral("Category"));
}

// The counts are all different, so a card that reads the wrong field shows a wrong number. The
// three statuses add up to the total: 40 + 12 + 5 = 57.
api::ProductStatsDto stats() {
  api::ProductStatsDto s;
  s.total = 57;
  s.active = 40;
  s.draft = 12;
  s.archived = 5;
  s.lowStock = 6;
  s.outOfStock = 3;
  s.valuedVariants = 30;
  s.trackedVariants = 44;
  s.stockValue = QStringLiteral("125000.50");
  return s;
}

TEST(ProductsScreenRules, CardsAndFiltersChangeTheQuery) {
  // Starts on page 3 with a status, search, category and sort set, so each change below has
  // something to keep, something to clear and a page to reset.
  const ProductsQuery current = ProductsQuery(QStringLiteral("DRAFT"), std::nullopt, QStringLiteral("tee"),
                                              QStringLiteral("c1"), QStringLiteral("name"), true, 3);
  const api::ProductStatsDto figures = stats();
  const std::vector<ProductStatCard> cards = productStatCards(kStrings, &figures, QStringLiteral("BDT"), current);
  ASSERT_EQ(cards.size(), 6u);
  struct Case {
    const char* name;
    std::optional<ProductsQuery> got;
    std::optional<ProductsQuery> want;
  };
  // What remains of the current query once status and stock are cleared: search, category and
  // sort, back on page 1. Most expected values are built from it.
  const ProductsQuery keep(std::nullopt, std::nullopt, QStringLiteral("tee"), QStringLiteral("c1"),
                           QStringLiteral("name"), true, 1);
  // Cards and filter controls differ in what they clear. The low stock card drops DRAFT, so the
  // list shows as many products as the card counted, while a stock chip keeps DRAFT and narrows it
  // further. The first card goes all the way back to the default query, sort included.
  const Case cases[] = {
      {"all products clears everything", cards[0].target, ProductsQuery()},
      {"active keeps search, category and sort", cards[1].target,
       keep.copyWith({.status = to(QStringLiteral("ACTIVE"))})},
      {"draft", cards[2].target, keep.copyWith({.status = to(QStringLiteral("DRAFT"))})},
      {"low clears the status", cards[3].target, keep.copyWith({.stock = to(QStringLiteral("low"))})},
      {"out", cards[4].target, keep.copyWith({.stock = to(QStringLiteral("out"))})},
      {"stock value has no tap", cards[5].target, std::nullopt},
      {"the All segment clears the status", withStatus(current, std::nullopt), keep},
      {"a stock chip", withStock(current, QStringLiteral("out")),
       keep.copyWith({.status = to(QStringLiteral("DRAFT")), .stock = to(QStringLiteral("out"))})},
      {"a category", withCategory(current, QStringLiteral("c2")),
       current.copyWith({.categoryId = to(QStringLiteral("c2"))})},
      {"a sort entry", withSortValue(current, QStringLiteral("basePrice:desc")),
       current.copyWith({.sortBy = QStringLiteral("basePrice"), .ascending = false})},
      {"a search is trimmed", withSearch(current, QStringLiteral("  shirt ")),
       current.copyWith({.q = QStringLiteral("shirt")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides must agree on whether there is a target before either is dereferenced; ASSERT
    // stops here, where EXPECT would go on to read an empty optional.
    ASSERT_EQ(c.got.has_value(), c.want.has_value());
    if (c.got) {
      EXPECT_EQ(*c.got, *c.want);
    }
  }
  EXPECT_EQ(cards[0].value, QStringLiteral("57"));
  EXPECT_EQ(cards[5].hint, Maybe(QStringLiteral("Cost known for 30 of 44 variants")));
  // A null pointer stands for figures that have not arrived: each card then shows a dash, which
  // cannot be mistaken for a count of zero.
  for (const ProductStatCard& card : productStatCards(kStrings, nullptr, QStringLiteral("BDT"), current)) {
    EXPECT_EQ(card.value, QString(QChar(0x2014)));
  }
  // The sortable titles: the current key flips, a new key starts ascending; the arrow follows.
  const ProductsQuery newest;
  // The default sort is createdAt, so name is a new key and starts ascending. A second press on
  // the same key turns it to descending, and a third brings ascending back, as the basePrice check
  // shows.
  EXPECT_EQ(withHeaderSort(newest, QStringLiteral("name")), withSort(newest, QStringLiteral("name"), true));
  EXPECT_EQ(withHeaderSort(withSort(newest, QStringLiteral("name"), true), QStringLiteral("name")),
            withSort(newest, QStringLiteral("name"), false));
  EXPECT_EQ(
      withHeaderSort(withSort(newest, QStringLiteral("basePrice"), false), QStringLiteral("basePrice")).ascending(),
      true);
  // One mark per column, joined with bars: four bars mean five columns, and the arrow stands in
  // the third, the price. The blank before it separates it from the title it is added to.
  EXPECT_EQ(productsHeaderMarks(withSort(newest, QStringLiteral("basePrice"), false)).join(u'|'),
            QStringLiteral("|| \u2193||"));
  EXPECT_EQ(productsHeaderMarks(newest).join(QString()), QString()) << "newest first marks no title";
  // Only a page change keeps the selection.
  EXPECT_TRUE(keepsSelection(current, current.atPage(4)));
  // withSortValue returns an optional, since the text it is given may not name a sort; value()
  // throws here if this entry were not understood.
  EXPECT_FALSE(keepsSelection(current, withSortValue(current, QStringLiteral("createdAt:asc")).value()));
  EXPECT_FALSE(keepsSelection(current, withSearch(current, QStringLiteral("x"))));
}

// Amounts are passed as text, as the service sends them. A missing stock is left unset on the row,
// which means untracked and is not the same as 0, which means sold out.
api::AppProductRowDto row(const char* id, const char* min, const char* max, std::optional<int> stock,
                          const char* status = "ACTIVE") {
  api::AppProductRowDto r;
  r.id = QString::fromLatin1(id);
  r.name = QStringLiteral("Tee");
  r.status = QString::fromLatin1(status);
  r.priceMin = QString::fromLatin1(min);
  r.priceMax = QString::fromLatin1(max);
  r.currency = QStringLiteral("BDT");
  r.variantCount = 1;
  if (stock) r.stock = *stock;
  return r;
}

TEST(ProductsScreenRules, RowsFooterAndPager) {
  struct Case {
    const char* name;
    api::AppProductRowDto product;
    int cell;
    QString text;
    std::optional<Tone> tone;
    bool small = false;  // small muted type instead of a badge
  };
  // The price cell compares the two ends: equal ones show a single amount, different ones a range.
  // A stock of 0 is a badge with the bad tone, while an untracked row has no tone and is the one
  // case in small type. A status the client does not know falls back to Archived.
  const Case cases[] = {
      {"one price", row("p1", "500.00", "500.00", 3), 2, QStringLiteral("৳500.00"), std::nullopt},
      {"a price range", row("p1", "500.00", "750.00", 3), 2, QStringLiteral("৳500.00 – ৳750.00"), std::nullopt},
      {"no stock is out, bad", row("p1", "1", "1", 0), 3, QStringLiteral("Out"), Tone::bad},
      {"untracked is small type, no badge", row("p1", "1", "1", std::nullopt), 3, QStringLiteral("Not tracked"),
       std::nullopt, true},
      {"in stock", row("p1", "1", "1", 7), 3, QStringLiteral("7 in stock"), Tone::neutral},
      {"one variant shows a dash", row("p1", "1", "1", 7), 1, QString(QChar(0x2014)), std::nullopt},
      {"draft is warn", row("p1", "1", "1", 7, "DRAFT"), 4, QStringLiteral("Draft"), Tone::warn},
      {"an unknown status reads archived", row("p1", "1", "1", 7, "GONE"), 4, QStringLiteral("Archived"),
       Tone::neutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRow shown = productTableRow(kStrings, c.product);
    // at() checks its index, so a row with fewer cells than a case expects throws instead of
    // reading past the end.
    EXPECT_EQ(shown.cells.at(std::size_t(c.cell)).text, c.text);
    EXPECT_EQ(shown.cells.at(std::size_t(c.cell)).tone, c.tone);
    EXPECT_EQ(shown.cells.at(std::size_t(c.cell)).small, c.small);
  }
  api::AppProductRowDto many = row("p2", "1", "1", 1);
  many.variantCount = 4;
  many.unitsSold = 12;
  many.thumbUrl = QStringLiteral("https://cdn.shop.t/p2.jpg");
  const TableRow shown = productTableRow(kStrings, many);
  EXPECT_EQ(shown.cells[1].text, QStringLiteral("4 variants"));
  EXPECT_EQ(shown.cells[0].sub, Maybe(QStringLiteral("12 sold")));
  EXPECT_EQ(shown.cells[0].picture, many.thumbUrl);

  // The footer's range starts from the page number and ends by the rows actually shown: with 25 a
  // page, page 3 starts at 2 * 25 + 1 = 51, and 7 rows reach 57.
  api::PaginationMetaDto meta;
  meta.page = 3;
  meta.total = 57;
  meta.totalPages = 3;
  EXPECT_EQ(productsFooter(kStrings, meta, 7), QStringLiteral("51–57 of 57"));
  EXPECT_EQ(productsPages(meta), 3);
  // An empty list may report 0 pages, but the pager needs at least page 1 to stand on.
  meta.totalPages = 0;
  EXPECT_EQ(productsPages(meta), 1);
  // 2^40 does not fit a 32-bit int, and its low 32 bits are all zero, so a plain narrowing would
  // give 0 pages. The count is capped at 2^20 = 1048576 instead.
  meta.totalPages = std::int64_t(1) << 40;
  EXPECT_EQ(productsPages(meta), 1048576);
}

}  // namespace
}  // namespace ivrelt
