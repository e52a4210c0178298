#pragma once
// A list view whose rows a delegate paints and answers taps on: no selection, no editing, no
// focus of its own (the till keeps focus in its search field), one row height, smooth scrolling.
#include <QString>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;
class QWidget;

namespace ivrelt {

// Made inside `parent`, filling it.
QListView* paintedList(QWidget* parent, const QString& objectName, QAbstractItemModel* model,
                       QAbstractItemDelegate* delegate);

}  // namespace ivrelt
