#pragma once
// The shop's counter categories as a tree: the path down to one, the children of one, and what
// the category tree and the category rows are given to show.
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "core/api/generated/models/pos_counter.h"

namespace ivrelt {

// The reserved keys of the till's product filter.
inline const QString kFavouritesKey = QStringLiteral("__favourites");
inline const QString kNoBrandKey = QStringLiteral("__no_brand");

// Deeper than any real shop's categories; a walk or a tree stops here whatever the data says.
inline constexpr int kMaxCategoryDepth = 32;

// From the top-level category down to the one of `id`; empty for none or an unknown id. A loop
// in the parent links ends the walk.
QList<api::CounterCategoryDto> pathTo(const QList<api::CounterCategoryDto>& categories,
                                      const std::optional<QString>& id);
// The categories under `parentId` in the given order; the top-level ones for none.
QList<api::CounterCategoryDto> childrenOf(const QList<api::CounterCategoryDto>& categories,
                                          const std::optional<QString>& parentId);

// "__no_brand" for the entry of the products without a brand, else the brand's name.
QString brandKey(const api::CounterBrandDto& brand);

// What the till hands the category tree and the category rows; the picks come back as their
// signals.
struct CategoryChoice {
  QList<api::CounterCategoryDto> categories;
  std::optional<QString> category;  // none: all products; kFavouritesKey; else a category id
  bool hasFavourites = false;       // whether to offer the favourites entry
  QString favouritesKey = kFavouritesKey;
  QList<api::CounterBrandDto> brands;  // of the selected category
  std::optional<QString> brand;        // none: all brands; kNoBrandKey; else a brand name
  friend bool operator==(const CategoryChoice&, const CategoryChoice&) = default;
};

enum class CategoryRowKind { all, favourites, category, brand };

// One row of the category tree as drawn.
struct CategoryTreeRow {
  CategoryRowKind kind = CategoryRowKind::all;
  QString key;   // the category id or the brand key; empty for "All", kFavouritesKey
  QString name;  // the category's or brand's name as given; empty for the fixed rows
  int depth = 0;
  bool hasChildren = false;
  bool expanded = false;
  bool selected = false;
  bool unbranded = false;
  int count = 0;  // a brand's products
  friend bool operator==(const CategoryTreeRow&, const CategoryTreeRow&) = default;
};

// What a tap asks of the till and of the tree.
struct CategoryTap {
  std::optional<std::optional<QString>> category;  // run the category action with this key
  std::optional<std::optional<QString>> brand;     // run the brand action with this key
  friend bool operator==(const CategoryTap&, const CategoryTap&) = default;
};

// The branches the cashier opened or closed by hand; the rest follows the selection.
class CategoryTreeState {
 public:
  bool isExpanded(const QString& id, const QList<api::CounterCategoryDto>& pathToSelected) const;
  void setExpanded(const QString& id, bool open);

  // The rows top to bottom for a choice.
  QList<CategoryTreeRow> rows(const CategoryChoice& choice) const;
  // A tap on a row's label (not its chevron): changes the expansion as the tap does and says
  // which action runs.
  CategoryTap tap(const CategoryChoice& choice, const CategoryTreeRow& row);
  // The chevron: only flips the expansion.
  void toggle(const CategoryTreeRow& row);

 private:
  QSet<QString> opened_;
  QSet<QString> closed_;
};

}  // namespace ivrelt
