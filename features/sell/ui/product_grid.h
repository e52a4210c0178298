#pragma once
// The till's products as tiles in a grid or as rows in a list, one per product: its picture or
// initial, name, options, price, stock, the units already on the bill, the favourite star and,
// for members who manage the shop, a peek at the buy price. Made once; a new item list only
// resets the item model, so no widget is made per product.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "core/api/generated/models/pos_counter.h"
#include "core/ui/live.h"
#include "features/sell/model/offline_search.h"

class QListView;
class QStackedLayout;

namespace ivrelt {

class ProductGridModel;
class ImageLoader;
using ProductImages = ImageLoader;
class ProductTileDelegate;

class ProductGrid : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit ProductGrid(QWidget* parent = nullptr);
  ~ProductGrid() override;

  void setItems(const QList<api::CounterItemDto>& items);
  void setCurrency(const QString& currency);
  // Variant id to the units of it on the bill.
  void setBillQuantities(const QHash<QString, int>& quantities);
  void setFavouriteIds(const QSet<QString>& variantIds);
  void setListView(bool list);
  // Whether buy prices may be peeked at.
  void setCanManage(bool canManage);

  // The groups as shown, in order.
  const QList<ProductGroup>& groups() const;
  bool listView() const { return list_; }
  bool costRevealed(const QString& productId) const { return revealed_.contains(productId); }
  // The view that draws the tiles or rows (for tests and focus).
  QListView* view() const { return view_; }
  // The pictures, fetched as their rows are drawn (for tests).
  ProductImages* images() const { return images_; }

  // What a tap on a product does: one variant is added at once, several open the picker.
  void tapGroup(int row);
  void togglePin(int row);
  void toggleCost(int row);

 signals:
  // The variant to put on the bill (after the picker for a product with several).
  void tapped(const ivrelt::api::CounterItemDto& item);
  void pinToggled(const QList<ivrelt::api::CounterItemDto>& group);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  void pushState();

  QListView* view_ = nullptr;
  ProductGridModel* model_;
  ProductImages* images_;
  ProductTileDelegate* delegate_;
  QString currency_ = QStringLiteral("BDT");
  QHash<QString, int> billQuantities_;
  QSet<QString> favourites_;
  QSet<QString> revealed_;
  bool list_ = false;
  bool canManage_ = false;
  bool picking_ = false;
};

}  // namespace ivrelt
