#include "features/sell/ui/product_grid.h"

#include <QListView>

namespace ivrelt {

ProductGrid::ProductGrid(QWidget* parent)
    : Live<QWidget>(parent), view_(new QListView(this)), model_(nullptr), delegate_(nullptr) {}
ProductGrid::~ProductGrid() = default;
void ProductGrid::setItems(const QList<api::CounterItemDto>&) {}
void ProductGrid::setCurrency(const QString& currency) { currency_ = currency; }
void ProductGrid::setBillQuantities(const QHash<QString, int>& q) { billQuantities_ = q; }
void ProductGrid::setFavouriteIds(const QSet<QString>& ids) { favourites_ = ids; }
void ProductGrid::setListView(bool list) { list_ = list; }
void ProductGrid::setCanManage(bool canManage) { canManage_ = canManage; }
const QList<ProductGroup>& ProductGrid::groups() const {
  static const QList<ProductGroup> none;
  return none;
}
void ProductGrid::tapGroup(int) {}
void ProductGrid::togglePin(int) {}
void ProductGrid::toggleCost(int) {}
void ProductGrid::render() {}
void ProductGrid::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
void ProductGrid::relayout() {}
void ProductGrid::pushState() {}

}  // namespace ivrelt
