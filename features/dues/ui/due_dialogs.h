/*
 * Two form dialogs and the functions that open them over a widget. A dialog is given its customer
 * by value and the provider container by reference, so the container must outlive it. The write
 * runs in a private coroutine, and the answer reaches the opener as a bool, on which it decides
 * whether to refetch the ledger.
 */
#pragma once
// The due ledger's two write dialogs: a payment towards what a customer owes, and a manager's
// correction of it. Each answers true when the service recorded it; one key per opening, sent on
// every try of that opening.
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/form/form_draft.h"
#include "core/ui/form_dialog.h"
#include "features/dues/model/due_writes.h"
#include "features/pos/public/pos_context.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace ivrelt {

class ChoiceRow;
class FormRow;
class ProviderContainer;

// Keeps its own copies of the customer and the context, so a ledger refetched while the dialog is
// open does not change the values it works on.
class DuePaymentDialog : public FormDialog {
  Q_OBJECT

 public:
  DuePaymentDialog(QWidget* parent, ProviderContainer& container, api::DueCustomerDto customer, PosContext context);

  bool recorded() const { return recorded_; }
  DuePayForm form() const;
  FormRow* amountRow() const { return amount_; }
  QPushButton* allButton() const { return all_; }
  QLabel* tooMuchLine() const { return tooMuch_; }
  QComboBox* methodBox() const { return method_; }
  QComboBox* drawerBox() const { return drawer_; }
  FormRow* noteRow() const { return note_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> receive();
  void refresh();

  ProviderContainer& container_;
  api::DueCustomerDto customer_;
  PosContext context_;
  QString currency_;
  std::vector<DueDrawer> drawers_;
  std::vector<api::DuePaymentInputDtoMethod> methods_;
  FormDraft draft_;
  DialogHeader* header_;
  FormRow* amount_;
  QPushButton* all_;
  QLabel* tooMuch_;
  QLabel* methodLabel_;
  QComboBox* method_;
  QLabel* drawerLabel_;
  QComboBox* drawer_;
  FormRow* note_;
  DialogTail* tail_;
  // False from the start, so a dialog closed before any write reads as not recorded.
  bool recorded_ = false;
};

// Takes a bare currency code where the payment dialog takes the whole context, so the caller can
// open it with a fallback currency when no context is at hand.
class DueAdjustDialog : public FormDialog {
  Q_OBJECT

 public:
  DueAdjustDialog(QWidget* parent, ProviderContainer& container, api::DueCustomerDto customer, QString currency);

  bool recorded() const { return recorded_; }
  DueAdjustForm form() const;
  ChoiceRow* direction() const { return direction_; }
  FormRow* amountRow() const { return amount_; }
  FormRow* reasonRow() const { return reason_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  void refresh();

  ProviderContainer& container_;
  api::DueCustomerDto customer_;
  QString currency_;
  bool add_ = false;
  FormDraft draft_;
  DialogHeader* header_;
  ChoiceRow* direction_;
  FormRow* amount_;
  FormRow* reason_;
  DialogTail* tail_;
  bool recorded_ = false;
};

// Customer and context are passed by value: the caller reads them from provider state that may be
// replaced while it awaits the answer. The container is a reference and has to live until the task
// ends.
QCoro::Task<bool> showDuePayment(QWidget* over, ProviderContainer& container, api::DueCustomerDto customer,
                                 PosContext context);
QCoro::Task<bool> showDueAdjust(QWidget* over, ProviderContainer& container, api::DueCustomerDto customer,
                                QString currency);

}  // namespace ivrelt
