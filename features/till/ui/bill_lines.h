#pragma once
// The bill's lines as an item model and the delegate that draws one line and answers taps on
// its parts (the name and price, the serial text, remove, − and +).
#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include <functional>

#include "core/money/decimal.h"
#include "features/till/model/cart.h"

namespace ivrelt {

struct BillLineRow {
  CartLine line;
  Decimal unitPrice;
  bool overridden = false;
  Decimal discount;
  Decimal total;
  std::optional<int> shortOnShelf;
  bool scanSerials = false;
};

class BillLinesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.size(); }
  QVariant data(const QModelIndex& index, int role) const override;
  // Same count: the rows that differ are announced as changed; another count resets.
  void setRows(QList<BillLineRow> rows);
  const BillLineRow& row(int i) const { return rows_[i]; }

 private:
  QList<BillLineRow> rows_;
};

enum class LinePart { none, edit, remove, minus, plus };

class BillLineDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using Pressed = std::function<void(int row, LinePart part)>;
  BillLineDelegate(const BillLinesModel* model, QString currency, Pressed pressed, QObject* parent = nullptr);
  void setCurrency(QString currency) { currency_ = std::move(currency); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The part under a point of a line drawn in `rect`.
  LinePart partAt(const QRect& rect, int row, const QPoint& point) const;

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  struct Layout;
  Layout layoutOf(const QRect& rect, const BillLineRow& row) const;
  QStringList extraLines(const BillLineRow& row) const;

  const BillLinesModel* model_;
  QString currency_;
  Pressed pressed_;
};

}  // namespace ivrelt
