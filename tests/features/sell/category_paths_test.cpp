// The path to a category, its children, and the rows and taps of the category tree.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "features/sell/model/category_paths.h"

namespace ivrelt {
namespace {

// A brace list of two C strings would make a QStringList from an iterator pair.
QStringList pathNames(const std::vector<const char*>& list) {
  QStringList out;
  for (const char* s : list) out.append(QString::fromUtf8(s));
  return out;
}

// Without a parent, parentId stays unset, which is what marks a top-level category. Without a
// name, the id serves as the name too.
api::CounterCategoryDto categoryPathsCategory(const char* id, const char* parent = nullptr,
                                              const char* name = nullptr) {
  api::CounterCategoryDto c;
  c.id = QString::fromUtf8(id);
  c.name = QString::fromUtf8(name ? name : id);
  if (parent) c.parentId = QString::fromUtf8(parent);
  return c;
}

// The unbranded entry is marked by its flag and not by its name, which the tests leave empty.
api::CounterBrandDto brand(const char* name, int count, bool unbranded = false) {
  api::CounterBrandDto b;
  b.name = QString::fromUtf8(name);
  b.count = api::JsonNumber(count);
  b.unbranded = unbranded;
  return b;
}

// Keeps the order of the list, so comparing the ids also checks the order in which categories come
// back.
QStringList ids(const QList<api::CounterCategoryDto>& list) {
  QStringList out;
  for (const auto& c : list) out.append(c.id);
  return out;
}

// electronics > phones > android, electronics > tv; food (no children)
const QList<api::CounterCategoryDto> kShop = {
    categoryPathsCategory("electronics"),
    categoryPathsCategory("phones", "electronics"),
    categoryPathsCategory("food", nullptr, "খাবার"),
    categoryPathsCategory("android", "phones"),
    categoryPathsCategory("tv", "electronics"),
};

// pathTo climbs from the asked category through the parents and returns the path from the top
// down. Whatever is odd on the way ends the climb quietly: an unknown id or the favourites key
// gives an empty path, and a missing parent leaves the part already found.
TEST(PathToTest, Table) {
  QList<api::CounterCategoryDto> deep;
  deep.append(categoryPathsCategory("d0"));
  // Builds one chain of a hundred, d0 to d99, each the child of the one before. The ids are set
  // afterwards because the helper takes C strings.
  for (int i = 1; i < 100; ++i) {
    deep.append(categoryPathsCategory(""));
    deep.back().id = QStringLiteral("d%1").arg(i);
    deep.back().parentId = QStringLiteral("d%1").arg(i - 1);
  }
  struct Case {
    const char* name;
    QList<api::CounterCategoryDto> categories;
    std::optional<QString> id;
    std::vector<const char*> want;
  };
  // In the loop of three the climb goes from a to its parent c, then to b, whose parent is a
  // again. It stops there, since a is already on the path, and read from the top down that gives
  // b, c, a. The category that is its own parent stops after one step in the same way.
  const Case cases[] = {
      {"three levels down", kShop, QStringLiteral("android"), {"electronics", "phones", "android"}},
      {"top level", kShop, QStringLiteral("food"), {"food"}},
      {"none", kShop, std::nullopt, {}},
      {"unknown id", kShop, QStringLiteral("shoes"), {}},
      {"the favourites key is no category", kShop, kFavouritesKey, {}},
      {"parent not among the categories",
       {categoryPathsCategory("orphan", "gone")},
       QStringLiteral("orphan"),
       {"orphan"}},
      {"its own parent", {categoryPathsCategory("self", "self")}, QStringLiteral("self"), {"self"}},
      {"a loop of three",
       {categoryPathsCategory("a", "c"), categoryPathsCategory("b", "a"), categoryPathsCategory("c", "b")},
       QStringLiteral("a"),
       {"b", "c", "a"}},
      {"no categories", {}, QStringLiteral("a"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(pathTo(c.categories, c.id)), pathNames(c.want));
  }
  // A chain deeper than the cap ends at the cap, nearest the asked category kept.
  const QStringList path = ids(pathTo(deep, QStringLiteral("d99")));
  // An ASSERT and not an EXPECT, because back() below must not be called on an empty list.
  ASSERT_EQ(path.size(), kMaxCategoryDepth);
  EXPECT_EQ(path.back(), "d99");
}

// The order is that of the category list, not sorted: phones stands before tv although food and
// android lie between them. No id asks for the top level, while a leaf and an unknown id both give
// an empty list.
TEST(ChildrenOfTest, InGivenOrder) {
  EXPECT_EQ(ids(childrenOf(kShop, std::nullopt)), QStringList({"electronics", "food"}));
  EXPECT_EQ(ids(childrenOf(kShop, QStringLiteral("electronics"))), QStringList({"phones", "tv"}));
  EXPECT_TRUE(childrenOf(kShop, QStringLiteral("android")).isEmpty());
  EXPECT_TRUE(childrenOf(kShop, QStringLiteral("nope")).isEmpty());
}

// Rows as "name@depth" with "+" for expanded, "*" for selected, brands as "brand:key".
QStringList picture(const QList<CategoryTreeRow>& rows) {
  QStringList out;
  for (const CategoryTreeRow& r : rows) {
    QString s;
    // The two fixed rows are written without key or depth; the others need both, since the depth
    // shows where in the tree a row sits.
    switch (r.kind) {
      case CategoryRowKind::all:
        s = QStringLiteral("All");
        break;
      case CategoryRowKind::favourites:
        s = QStringLiteral("Fav");
        break;
      case CategoryRowKind::category:
        s = r.key + u'@' + QString::number(r.depth);
        break;
      case CategoryRowKind::brand:
        s = QStringLiteral("brand:") + r.key + u'@' + QString::number(r.depth);
        break;
    }
    // The plus goes in before the star, so a row that is both open and selected reads
    // electronics@0+*.
    if (r.expanded) s += u'+';
    if (r.selected) s += u'*';
    out.append(s);
  }
  return out;
}

// Brands are left empty; the brand test fills them in itself. No selected category stands for All.
CategoryChoice choice(std::optional<QString> selected, bool favourites = false) {
  CategoryChoice c;
  c.categories = kShop;
  c.category = std::move(selected);
  c.hasFavourites = favourites;
  return c;
}

// The result points into the list passed in. With a list made on the spot, it may be used within
// the same expression, as the toggle calls do, but must not be kept. A missing key fails the test
// and falls back to the first row, so the list must not be empty.
const CategoryTreeRow& rowOf(const QList<CategoryTreeRow>& rows, const QString& key) {
  for (const CategoryTreeRow& r : rows) {
    if (r.key == key) return r;
  }
  ADD_FAILURE() << "no row " << key.toStdString();
  return rows.front();
}

// Nobody toggles anything here. Choosing android opens phones and electronics because they lie on
// its path, while android itself gets no plus, having no children. All and the favourites open no
// branch.
TEST(CategoryTreeTest, SelectionOpensItsBranch) {
  CategoryTreeState state;
  EXPECT_EQ(picture(state.rows(choice(std::nullopt, true))), QStringList({"All*", "Fav", "electronics@0", "food@0"}));
  EXPECT_EQ(picture(state.rows(choice(kFavouritesKey, true))), QStringList({"All", "Fav*", "electronics@0", "food@0"}));
  EXPECT_EQ(picture(state.rows(choice(QStringLiteral("android")))),
            QStringList({"All", "electronics@0+", "phones@1+", "android@2*", "tv@1", "food@0"}));
}

// All is there whatever the shop holds. The favourites row depends on its own flag and not on
// there being categories.
TEST(CategoryTreeTest, NoCategoriesLeavesTheFixedRows) {
  CategoryTreeState state;
  CategoryChoice c;
  EXPECT_EQ(picture(state.rows(c)), QStringList({"All*"}));
  c.hasFavourites = true;
  EXPECT_EQ(picture(state.rows(c)), QStringList({"All*", "Fav"}));
}

// android stays selected throughout, and that alone would keep electronics open. The test shows
// that closing by hand outweighs the selection and is remembered by the state from one rows() call
// to the next.
TEST(CategoryTreeTest, ClosedByHandStaysClosedUntilReopened) {
  CategoryTreeState state;
  const CategoryChoice android = choice(QStringLiteral("android"));
  state.toggle(rowOf(state.rows(android), QStringLiteral("electronics")));
  EXPECT_EQ(picture(state.rows(android)), QStringList({"All", "electronics@0", "food@0"}));
  // The chevron reopens it.
  state.toggle(rowOf(state.rows(android), QStringLiteral("electronics")));
  EXPECT_EQ(picture(state.rows(android)).mid(0, 3), QStringList({"All", "electronics@0+", "phones@1+"}));
  // Closed again, then tapping the row selects it and opens it.
  state.toggle(rowOf(state.rows(android), QStringLiteral("electronics")));
  const CategoryTap tap = state.tap(android, rowOf(state.rows(android), QStringLiteral("electronics")));
  EXPECT_EQ(tap.category, std::optional<std::optional<QString>>(QStringLiteral("electronics")));
  EXPECT_FALSE(tap.brand.has_value());
  EXPECT_EQ(picture(state.rows(choice(QStringLiteral("electronics")))),
            QStringList({"All", "electronics@0+*", "phones@1", "tv@1", "food@0"}));
}

TEST(CategoryTreeTest, TapTable) {
  struct Case {
    const char* name;
    std::optional<QString> selected;
    QString row;
    // Two layers with three meanings: an empty outer value leaves the category as it is, a set
    // outer with an empty inner goes back to All, and a value inside picks that category.
    std::optional<std::optional<QString>> wantCategory;
    bool wantExpandedAfter;
  };
  // In the first row electronics is selected and so already open; the tap closes it and changes no
  // selection. With nothing selected, the same tap selects and opens. A leaf has nothing to fold,
  // so tapping it selects it even when it was selected before.
  const Case cases[] = {
      {"selected with children only flips", QStringLiteral("electronics"), QStringLiteral("electronics"), std::nullopt,
       false},
      {"unselected with children selects and opens", std::nullopt, QStringLiteral("electronics"),
       std::optional<QString>(QStringLiteral("electronics")), true},
      {"leaf selects", std::nullopt, QStringLiteral("food"), std::optional<QString>(QStringLiteral("food")), false},
      {"selected leaf selects again", QStringLiteral("food"), QStringLiteral("food"),
       std::optional<QString>(QStringLiteral("food")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each row, because taps leave their open and closed marks behind.
    CategoryTreeState state;
    const CategoryChoice ch = choice(c.selected);
    const CategoryTap tap = state.tap(ch, rowOf(state.rows(ch), c.row));
    EXPECT_EQ(tap.category, c.wantCategory);
    EXPECT_EQ(state.isExpanded(c.row, {}), c.wantExpandedAfter);
  }
  CategoryTreeState state;
  const CategoryChoice ch = choice(QStringLiteral("food"), true);
  const auto rows = state.rows(ch);
  // Row 0 is All and row 1 the favourites, which are there because the choice was made with
  // favourites on.
  EXPECT_EQ(state.tap(ch, rows[0]).category, std::optional<std::optional<QString>>(std::optional<QString>()));
  EXPECT_EQ(state.tap(ch, rows[1]).category, std::optional<std::optional<QString>>(kFavouritesKey));
}

// Brands sit one level below their category, so under food at depth 0 they are at depth 1. The
// unbranded entry has no name to serve as its key and gets the fixed __no_brand instead.
TEST(CategoryTreeTest, BrandsUnderASelectedLeafOnly) {
  CategoryTreeState state;
  CategoryChoice c = choice(QStringLiteral("food"));
  c.brands = {brand("Pran", 12), brand("", 3, true)};
  EXPECT_EQ(picture(state.rows(c)),
            QStringList({"All", "electronics@0", "food@0*", "brand:Pran@1", "brand:__no_brand@1"}));
  // A selected category with children lists no brands.
  CategoryChoice parent = choice(QStringLiteral("electronics"));
  parent.brands = c.brands;
  EXPECT_FALSE(picture(state.rows(parent)).join(u',').contains(u"brand:"));

  c.brand = kNoBrandKey;
  const auto rows = state.rows(c);
  EXPECT_EQ(rows[4].count, 3);
  EXPECT_TRUE(rows[4].unbranded);
  EXPECT_TRUE(rows[4].selected);
  // Tapping the selected brand clears the brand; another brand picks it.
  EXPECT_EQ(state.tap(c, rows[4]).brand, std::optional<std::optional<QString>>(std::optional<QString>()));
  EXPECT_EQ(state.tap(c, rows[3]).brand, std::optional<std::optional<QString>>(QStringLiteral("Pran")));
  // A brand tap leaves the category alone, so the brand list it came from stays open.
  EXPECT_FALSE(state.tap(c, rows[3]).category.has_value());
}

// Two categories sharing an id make a branch its own child; the tree stops at the cap.
TEST(CategoryTreeTest, SharedIdsStopAtTheDepthCap) {
  CategoryTreeState state;
  CategoryChoice c;
  // The second x is a child of x, so asking for the children of x finds x again at every level,
  // and the depth cap alone ends it. The bound allows two rows a level for the two categories,
  // plus one for All.
  c.categories = {categoryPathsCategory("x"), categoryPathsCategory("x", "x")};
  c.category = QStringLiteral("x");
  const auto rows = state.rows(c);
  EXPECT_LE(rows.size(), kMaxCategoryDepth * 2 + 1);
  EXPECT_EQ(rows[1].key, "x");
}

}  // namespace
}  // namespace ivrelt
