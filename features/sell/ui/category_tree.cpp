#include "features/sell/ui/category_tree.h"

#include <QListView>

namespace ivrelt {

CategoryTree::CategoryTree(QWidget* parent)
    : Live<QWidget>(parent), view_(new QListView(this)), model_(nullptr), delegate_(nullptr) {}
CategoryTree::~CategoryTree() = default;
void CategoryTree::setChoice(const CategoryChoice& choice) { choice_ = choice; }
const QList<CategoryTreeRow>& CategoryTree::rows() const {
  static const QList<CategoryTreeRow> none;
  return none;
}
void CategoryTree::tapRow(int) {}
void CategoryTree::toggleRow(int) {}
void CategoryTree::render() {}
void CategoryTree::refresh() {}

}  // namespace ivrelt
