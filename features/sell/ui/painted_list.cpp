/*
 * Builds a bare list view that fills its parent and leaves the drawing and the taps to the
 * delegate it is given.
 */
#include "features/sell/ui/painted_list.h"

#include <QListView>
#include <QVBoxLayout>

namespace ivrelt {

QListView* paintedList(QWidget* parent, const QString& objectName, QAbstractItemModel* model,
                       QAbstractItemDelegate* delegate) {
  auto* view = new QListView(parent);
  auto* column = new QVBoxLayout(parent);
  column->setContentsMargins(0, 0, 0, 0);
  view->setObjectName(objectName);
  view->setModel(model);
  view->setItemDelegate(delegate);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setFocusPolicy(Qt::NoFocus);
  // The rows must all have the same size hint, since the view measures one and uses it for the
  // rest.
  view->setUniformItemSizes(true);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(view);
  return view;
}

}  // namespace ivrelt
