#pragma once
// The till's product area as the screenshots show it: the category tree beside the grid, filling
// a window that carries the strings, the tree's choice the shop's categories with favourites.
#include <QHBoxLayout>
#include <QWidget>

#include "features/sell/ui/category_tree.h"
#include "features/sell/ui/product_grid.h"
#include "grid_fixture.h"
#include "l10n/strings.h"

namespace ivrelt::test {

struct TreeBesideGrid {
  CategoryTree* tree;
  ProductGrid* grid;
  CategoryChoice choice;
};

inline TreeBesideGrid treeBesideGrid(QWidget& window, const PosStrings& strings) {
  new PosStringsScope(&window, strings);
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  TreeBesideGrid out{new CategoryTree(&window), new ProductGrid(&window), {}};
  row->addWidget(out.tree);
  row->addWidget(out.grid, 1);
  out.choice.categories = gridCategories();
  out.choice.hasFavourites = true;
  return out;
}

}  // namespace ivrelt::test
