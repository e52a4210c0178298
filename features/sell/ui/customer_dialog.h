#pragma once
// The bill's customer: pick a known one (recent or searched) or type in a new one. Modal; every
// pick, edit and removal reaches the bill through the till at once, so a dialog dismissed by
// Escape leaves the bill as it stands. One is built per window and kept, hidden, between uses.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/sse/scheduler.h"
#include "core/ui/kept_dialog.h"
#include "core/ui/live.h"
#include "features/sell/model/customer_dialog_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace ivrelt {

class DialogAnswer;
class ProviderContainer;
class RowList;
class ScrollDialogFrame;
class SearchListFrame;
class Watch;

// Completes when the dialog closes.
QCoro::Task<> showCustomerDialog(QWidget* context, ProviderContainer& container);
// Makes the window's kept dialog a while after the till's first frame, a part a turn, so that the
// first opening only starts it and shows it.
void prepareCustomerDialog(QWidget* context, ProviderContainer& container);

class CustomerDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  CustomerDialog(QWidget* parent, ProviderContainer& container, QString currency, DialogAnswer* answer);
  // Made ahead of any opening: nothing is looked up until its reopen(); buildStep() readies it.
  struct Ahead {};
  CustomerDialog(QWidget* parent, ProviderContainer& container, QString currency, Ahead);
  ~CustomerDialog() override;

  // One part of readying a dialog made ahead for its show (polish, layout, its window and store);
  // false once there is nothing left or it is shown.
  bool buildStep();
  bool readied() const;

  // The next opening: the search, its answers on their way and the fields start afresh from the
  // bill, and the close is told to `answer` alone.
  void reopen(DialogAnswer* answer);
  ProviderContainer& container() const { return container_; }

  const CustomerSearch& search() const { return customers_->search(); }
  QLineEdit* queryField() const { return query_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* phoneField() const { return phone_; }
  QLineEdit* emailField() const { return email_; }
  QPushButton* addBlankButton() const { return addBlank_; }
  QPushButton* addRow() const { return addRow_; }
  QString addRowText() const;
  QPushButton* addToBillButton() const { return addToBill_; }
  QPushButton* closeButton() const { return close_; }
  QToolButton* removeButton() const { return remove_; }
  // The customer rows as listed, in order.
  int rowCount() const;
  QPushButton* rowAt(int index) const;
  // The line shown instead of the rows ("Searching…", "No customers yet"), empty when hidden.
  QString messageText() const;
  bool showsCustomer() const;

 protected:
  void render() override;

 private:
  void renderParts();
  void onQuery(const QString& text);
  void submit();
  void pick(const api::CounterCustomerDto& customer);
  void setCustomer(const NewCustomer& customer);
  void fill(const std::optional<NewCustomer>& customer);
  void update(const NewCustomer::Changes& change);
  void removeCustomer();
  void acceptIfChecked();
  CustomerChecks checks() const;
  void finish();
  // A lookup of its own for each opening: a search of the last one and its answers go with it.
  std::unique_ptr<CustomerLookup> lookup();
  // Fields, search and focus as the bill stands, for an opening.
  void start();
  void build();

  ProviderContainer& container_;
  QString currency_;
  QPointer<DialogAnswer> answer_;
  bool answered_ = false;
  std::unique_ptr<CustomerLookup> customers_;
  bool filling_ = false;
  AheadSteps ahead_;

  ScrollDialogFrame* frame_;
  QWidget* searchPart_;
  QPushButton* addBlank_;
  SearchListFrame* lookup_;
  QLineEdit* query_;
  RowList* rows_;
  QPushButton* addRow_;
  QLabel* addIcon_;
  QLabel* addText_;
  QWidget* customerPart_;
  QLabel* heading_;
  QLabel* contact_;
  QLabel* owes_;
  QToolButton* remove_;
  QWidget* editor_;
  QLabel* nameCaption_;
  QLineEdit* name_;
  QLabel* nameError_;
  QWidget* phonePart_;
  QLabel* phoneCaption_;
  QLineEdit* phone_;
  QLabel* phoneError_;
  QWidget* emailPart_;
  QLabel* emailCaption_;
  QLineEdit* email_;
  QLabel* emailError_;
  QLabel* note_;
  QPushButton* addToBill_;
  QPushButton* close_;
  Watch* watch_;
};

}  // namespace ivrelt
