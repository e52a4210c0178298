#pragma once
// A column of row widgets, one per key, kept in step with a list that changes: a row whose key
// stays is updated in place (its focus and state stay), new keys get a new row, rows of keys
// gone are deleted, and the column follows the list's order.
//
//   rows_->sync<ShopRow>(ids, [](const QString& id) { return new ShopRow; },
//                        [&](ShopRow* row, qsizetype i) { row->setShop(shops[i]); });
//
// For long or sortable lists use an item model with a view instead.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace ivrelt {

class RowList : public QWidget {
  Q_OBJECT

 public:
  explicit RowList(QWidget* parent = nullptr);

  void setSpacing(int spacing) { column_->setSpacing(spacing); }
  qsizetype count() const { return order_.size(); }
  QWidget* rowAt(qsizetype index) const { return rows_.value(order_.value(index)); }
  QWidget* row(const QString& key) const { return rows_.value(key); }

  template <class Row, class Make, class Update>
  void sync(const QStringList& keys, Make make, Update update) {
    QHash<QString, QWidget*> kept;
    for (qsizetype i = 0; i < keys.size(); ++i) {
      QWidget* widget = rows_.take(keys[i]);
      if (widget == nullptr) widget = make(keys[i]);
      kept.insert(keys[i], widget);
      update(static_cast<Row*>(widget), i);
    }
    dropRows();
    rows_ = std::move(kept);
    order_ = keys;
    place();
  }

 private:
  // The rows left in rows_ are gone from the list; one of them may be what was clicked.
  void dropRows();
  void place();

  QVBoxLayout* column_;
  QHash<QString, QWidget*> rows_;
  QStringList order_;
};

}  // namespace ivrelt
