#include "core/ui/row_list.h"

namespace ivrelt {

RowList::RowList(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("rowList"));
  column_->setContentsMargins(0, 0, 0, 0);
}

void RowList::dropRows() {
  for (QWidget* gone : std::as_const(rows_)) {
    column_->removeWidget(gone);
    gone->hide();
    gone->deleteLater();
  }
  rows_.clear();
}

void RowList::place() {
  for (qsizetype i = 0; i < order_.size(); ++i) {
    QWidget* widget = rows_.value(order_[i]);
    if (column_->indexOf(widget) == i) continue;
    column_->removeWidget(widget);
    column_->insertWidget(static_cast<int>(i), widget);
  }
  // Rows made in this sync are shown with the column; those kept keep their state.
  for (QWidget* widget : std::as_const(rows_)) {
    if (widget->parentWidget() != this) widget->setParent(this);
    widget->show();
  }
}

}  // namespace ivrelt

#include "moc_row_list.cpp"
