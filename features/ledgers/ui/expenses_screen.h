/*
 * Declares one screen and two dialogs for a shop's expenses. Each holds the ProviderContainer by
 * reference, so the container has to outlive them. The actions are coroutines that hand back a
 * QCoro::Task, so a caller learns that one has ended by awaiting it. The inline getters give out
 * the inner widgets and state without passing ownership, and render() is the hook that each class
 * overrides from its base.
 */
#pragma once
// The shop's expenses: a period's expenses page by page with its total, filtered by category;
// for members who manage them, adding, correcting and deleting an expense and keeping the
// categories.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/ui/form_dialog.h"
#include "core/ui/live.h"
#include "features/ledgers/model/expenses.h"

// Headers stay light here: these types appear below only as pointers or references, so a source
// file that uses their members has to include their full headers itself.
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace ivrelt {
class ListFrame;
class ProviderContainer;
class SettingSwitch;
class TableModel;
class Watch;
}  // namespace ivrelt

namespace ivrelt::ledgers {

class ExpensesScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit ExpensesScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The reference is bound to the member, so a caller that keeps it will see later queries. Copy
  // it to compare the query before and after a change.
  const ExpensesQuery& query() const { return query_; }
  ListFrame* frame() const { return frame_; }
  TableModel* rows() const { return model_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* categoriesButton() const { return categories_; }
  QComboBox* categoryPicker() const { return categoryPicker_; }
  bool mayManage() const;
  void setQuery(ExpensesQuery query);
  QCoro::Task<> addExpense();
  // The id is taken by value because a coroutine keeps its parameters in its own frame. A
  // reference could dangle once the task is suspended and the caller's string is gone.
  QCoro::Task<> editExpense(QString id);
  QCoro::Task<> deleteExpense(QString id);
  QCoro::Task<> openCategories();

 protected:
  void render() override;

 private:
  void follow();
  void refresh();
  void openMenu(const QString& id);
  const api::ExpenseDto* expenseOf(const QString& id) const;
  QString currency() const;

  ProviderContainer& container_;
  ExpensesQuery query_;
  TableModel* model_;
  ListFrame* frame_;
  QPushButton* categories_;
  QPushButton* add_;
  QLabel* categoryLabel_;
  QComboBox* categoryPicker_;
  Watch* pageWatch_;
  Watch* dataWatch_;
};

class ExpenseDialog : public FormDialog {
  Q_OBJECT

 public:
  // The optional tells the two uses apart: with an expense the dialog corrects it, without one it
  // adds a new one. It comes by value, so the dialog does not depend on the caller's row staying
  // alive.
  ExpenseDialog(QWidget* parent, ProviderContainer& container, QString currency,
                std::optional<api::ExpenseDto> expense);

  const ExpenseForm& form() const { return form_; }
  QComboBox* categoryPicker() const { return category_; }
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* vatField() const { return vat_; }
  QLabel* vatProblem() const { return vatProblem_; }
  QComboBox* paidFromPicker() const { return paidFrom_; }
  QComboBox* drawerPicker() const { return drawer_; }
  QLabel* noDrawerLine() const { return noDrawer_; }
  QPushButton* dayButton() const { return day_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  QCoro::Task<> pickSpentOn();

  ProviderContainer& container_;
  QString currency_;
  ExpenseForm form_;
  DialogHeader* header_;
  QLabel* fixed_;
  QLabel* categoryLabel_;
  QComboBox* category_;
  QLabel* amountLabel_;
  QLineEdit* amount_;
  QLabel* vatLabel_;
  QLineEdit* vat_;
  QLabel* vatHint_;
  QLabel* vatProblem_;
  QWidget* paidFromBox_;
  QLabel* paidFromLabel_;
  QComboBox* paidFrom_;
  QWidget* drawerBox_;
  QLabel* drawerLabel_;
  QComboBox* drawer_;
  QLabel* drawerHint_;
  QLabel* noDrawer_;
  QLabel* dayLabel_;
  QPushButton* day_;
  QLabel* noteLabel_;
  QPlainTextEdit* note_;
  DialogTail* tail_;
  Watch* watch_;
};

class CategoriesDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  CategoriesDialog(QWidget* parent, ProviderContainer& container);

  QLineEdit* nameField() const { return name_; }
  QPushButton* addButton() const { return add_; }
  QVBoxLayout* rows() const { return rows_; }
  const OpeningKey& addKey() const { return addKey_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> addCategory();
  QCoro::Task<> switchCategory(QString id, bool active);

  ProviderContainer& container_;
  bool adding_ = false;
  // One key for the categories added in this opening: a press after a lost answer resends the
  // held name under it, so the category is made once.
  OpeningKey addKey_{QStringLiteral("expense-category-")};
  DialogHeader* header_;
  QVBoxLayout* rows_;
  // Plain pointers: clearing this vector deletes no switch, so it has to be kept in step with the
  // widgets that really exist.
  std::vector<SettingSwitch*> switches_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QPushButton* add_;
  QPushButton* close_;
  Watch* watch_;
};

// The QPointer turns null if the context widget is destroyed while the task is suspended, which a
// raw pointer could not show. The container is still a reference and must live until the task
// ends.
QCoro::Task<bool> showExpenseDialog(QPointer<QWidget> context, ProviderContainer& container, QString currency,
                                    std::optional<api::ExpenseDto> expense);

}  // namespace ivrelt::ledgers
