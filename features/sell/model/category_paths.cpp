/*
 * Turns the flat category list, linked by parent ids, into paths and into the rows of a tree. The
 * tree state keeps just the ids opened or closed by hand; rows() builds the rest afresh from the
 * choice it is given. tap() and toggle() take the current expansion from the row passed in, change
 * the two id sets and leave the selection to the caller, so the rows must be built again
 * afterwards.
 */
#include "features/sell/model/category_paths.h"

#include <QHash>

namespace ivrelt {

QList<api::CounterCategoryDto> pathTo(const QList<api::CounterCategoryDto>& categories,
                                      const std::optional<QString>& id) {
  QList<api::CounterCategoryDto> path;
  if (!id) return path;
  QHash<QString, qsizetype> byId;
  for (qsizetype i = 0; i < categories.size(); ++i) {
    // The first of two categories with one id is the one the tree shows.
    if (!byId.contains(categories[i].id)) byId.insert(categories[i].id, i);
  }
  QSet<QString> visited;
  std::optional<QString> at = id;
  // Climbs from the category to its root and prepends, so the result reads top down. With a under
  // b and b under a, the walk from a gives b, a and stops when a comes up again. Past
  // kMaxCategoryDepth entries the upper ones are left out, not the category asked for.
  while (at && path.size() < kMaxCategoryDepth) {
    const auto found = byId.constFind(*at);
    if (found == byId.constEnd() || visited.contains(*at)) break;
    visited.insert(*at);
    const api::CounterCategoryDto& category = categories[*found];
    path.prepend(category);
    at = category.parentId;
  }
  return path;
}

QList<api::CounterCategoryDto> childrenOf(const QList<api::CounterCategoryDto>& categories,
                                          const std::optional<QString>& parentId) {
  QList<api::CounterCategoryDto> out;
  for (const api::CounterCategoryDto& c : categories) {
    if (c.parentId == parentId) out.append(c);
  }
  return out;
}

QString brandKey(const api::CounterBrandDto& brand) { return brand.unbranded ? kNoBrandKey : brand.name; }

bool CategoryTreeState::isExpanded(const QString& id, const QList<api::CounterCategoryDto>& pathToSelected) const {
  // A branch closed by hand stays closed even while the selection lies inside it, so this test
  // comes before the path.
  if (closed_.contains(id)) return false;
  if (opened_.contains(id)) return true;
  for (const api::CounterCategoryDto& c : pathToSelected) {
    if (c.id == id) return true;
  }
  return false;
}

void CategoryTreeState::setExpanded(const QString& id, bool open) {
  // Keeps an id in at most one of the two sets; an id left in closed_ would make isExpanded()
  // ignore the opening.
  if (open) {
    opened_.insert(id);
    closed_.remove(id);
  } else {
    closed_.insert(id);
    opened_.remove(id);
  }
}

namespace {

struct CategoryRowsBuild {
  const CategoryChoice& choice;
  const CategoryTreeState& state;
  QList<api::CounterCategoryDto> path;
  QHash<QString, QList<api::CounterCategoryDto>> children;  // by parent id; "" holds nothing
  QList<api::CounterCategoryDto> top;
  QList<CategoryTreeRow> rows;

  void add(const api::CounterCategoryDto& c, int depth) {
    const QList<api::CounterCategoryDto> kids = children.value(c.id);
    CategoryTreeRow row;
    row.kind = CategoryRowKind::category;
    row.key = c.id;
    row.name = c.name;
    row.depth = depth;
    row.hasChildren = !kids.isEmpty();
    row.expanded = row.hasChildren && state.isExpanded(c.id, path);
    row.selected = choice.category == c.id;
    rows.append(row);
    // Two categories sharing an id would make a branch its own child: the depth cap ends it.
    if (row.expanded && depth + 1 < kMaxCategoryDepth) {
      for (const api::CounterCategoryDto& k : kids) add(k, depth + 1);
    }
    // Brands hang one level below the selected category, and only when it has no subcategories.
    if (!row.hasChildren && row.selected) {
      for (const api::CounterBrandDto& b : choice.brands) {
        CategoryTreeRow brand;
        brand.kind = CategoryRowKind::brand;
        brand.key = brandKey(b);
        brand.name = b.name;
        brand.depth = depth + 1;
        brand.selected = choice.brand == brand.key;
        brand.unbranded = b.unbranded;
        brand.count = int(b.count.toInt64());
        rows.append(brand);
      }
    }
  }
};

}  // namespace

QList<CategoryTreeRow> CategoryTreeState::rows(const CategoryChoice& choice) const {
  CategoryRowsBuild build{choice, *this, pathTo(choice.categories, choice.category), {}, {}, {}};
  for (const api::CounterCategoryDto& c : choice.categories) {
    // A category whose parent id is not in the list gets no row, as add() starts from the top ones
    // only.
    if (c.parentId) {
      build.children[*c.parentId].append(c);
    } else {
      build.top.append(c);
    }
  }
  CategoryTreeRow all;
  all.kind = CategoryRowKind::all;
  all.selected = !choice.category.has_value();
  build.rows.append(all);
  if (choice.hasFavourites) {
    CategoryTreeRow fav;
    fav.kind = CategoryRowKind::favourites;
    fav.key = choice.favouritesKey;
    fav.selected = choice.category == choice.favouritesKey;
    build.rows.append(fav);
  }
  for (const api::CounterCategoryDto& c : build.top) build.add(c, 0);
  return build.rows;
}

CategoryTap CategoryTreeState::tap(const CategoryChoice& choice, const CategoryTreeRow& row) {
  CategoryTap out;
  switch (row.kind) {
    case CategoryRowKind::all:
      // Outer optional set, inner one empty: run the action with no category. Assigning
      // std::nullopt would clear the outer one and mean no action.
      out.category = std::optional<QString>();
      break;
    case CategoryRowKind::favourites:
      out.category = std::optional<QString>(choice.favouritesKey);
      break;
    case CategoryRowKind::category:
      // A tap on the branch already selected only folds or unfolds it; out stays empty, so no
      // action runs.
      if (row.hasChildren && choice.category == row.key) {
        setExpanded(row.key, !row.expanded);
        break;
      }
      out.category = std::optional<QString>(row.key);
      if (row.hasChildren) setExpanded(row.key, true);
      break;
    case CategoryRowKind::brand:
      out.brand = choice.brand == row.key ? std::optional<QString>() : std::optional<QString>(row.key);
      break;
  }
  return out;
}

void CategoryTreeState::toggle(const CategoryTreeRow& row) {
  if (row.kind == CategoryRowKind::category && row.hasChildren) setExpanded(row.key, !row.expanded);
}

}  // namespace ivrelt
