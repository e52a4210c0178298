#pragma once
// Edits the cells of a table in place, like a small spreadsheet: each column gets its own line
// edit (a length limit, an input rule such as the money rule, a fixed prefix such as a currency
// symbol), opened by a click, a typed key or F2, and written back on every keystroke so the row
// counts as changed while it is typed.
#include <QStyledItemDelegate>

#include <map>

class QValidator;

namespace ivrelt {

struct CellEditRule {
  int maxLength = 0;  // 0: no limit
  QValidator* validator = nullptr;
  QString prefix;  // shown before the text, not part of it
};

class CellEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit CellEditDelegate(QObject* parent = nullptr);
  void setRule(int column, CellEditRule rule);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  std::map<int, CellEditRule> rules_;
};

}  // namespace ivrelt
