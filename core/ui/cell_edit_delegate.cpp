/*
 * Edits table cells in a line edit shaped by a rule for the column. Typed text goes to the model
 * at once, and the view's usual commit writes the final text through the same edit role.
 */
#include "core/ui/cell_edit_delegate.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>

namespace ivrelt {

CellEditDelegate::CellEditDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Replaces an earlier rule for the column; an editor already open keeps its settings.
void CellEditDelegate::setRule(int column, CellEditRule rule) { rules_[column] = std::move(rule); }

QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QStringLiteral("cellEdit"));
  edit->setFrame(false);
  if (auto rule = rules_.find(index.column()); rule != rules_.end()) {
    if (rule->second.maxLength > 0) edit->setMaxLength(rule->second.maxLength);
    if (rule->second.validator) edit->setValidator(rule->second.validator);
    if (!rule->second.prefix.isEmpty()) {
      auto* prefix = new QLabel(rule->second.prefix, edit);
      prefix->setTextFormat(Qt::PlainText);
      prefix->setObjectName(QStringLiteral("cellPrefix"));
      prefix->adjustSize();
      // The text starts where the prefix ends: a label 10 wide placed at x = 4 needs a margin of
      // 14.
      edit->setTextMargins(prefix->width() + 4, 0, 0, 0);
      prefix->move(4, 0);
      prefix->setFixedHeight(edit->sizeHint().height());
    }
  }
  // Every keystroke reaches the model: the row is unsaved while it is typed, not once it is left.
  const QPersistentModelIndex at(index);
  auto* model = const_cast<QAbstractItemModel*>(index.model());
  // textEdited fires for the user's typing but not for setText(), so filling the editor writes
  // nothing back. The persistent index follows its row when rows move and turns invalid when the
  // row is removed.
  connect(edit, &QLineEdit::textEdited, edit, [model, at](const QString& text) {
    if (at.isValid()) model->setData(at, text, Qt::EditRole);
  });
  return edit;
}

void CellEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* edit = static_cast<QLineEdit*>(editor);
  const QString text = index.data(Qt::EditRole).toString();
  // Each keystroke can come back here through the model's change signal; setting equal text again
  // would move the cursor to the end.
  if (edit->text() != text) edit->setText(text);
}

void CellEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

}  // namespace ivrelt

#include "moc_cell_edit_delegate.cpp"
