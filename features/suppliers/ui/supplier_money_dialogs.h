/*
 * Declares a payment dialog and a refund dialog that share one shape, and the coroutines that open
 * them. Each dialog owns a copy of the supplier and a draft, exposes its current input as a form
 * and keeps a flag that turns true after a stored write. Callers normally go through the show
 * functions and await the flag. The accessors give direct access to the widgets for code that
 * builds a dialog itself.
 */
#pragma once
// The supplier page's two money dialogs: paying the supplier, and money the supplier hands
// back. Each answers true when the service recorded it; one key per opening, sent on every try.
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/api/generated/models/suppliers.h"
#include "core/form/form_draft.h"
#include "core/ui/form_dialog.h"
#include "features/suppliers/model/supplier_money.h"

class QComboBox;
class QLabel;

namespace ivrelt {

class FormRow;
class ProviderContainer;

class SupplierPayDialog : public FormDialog {
  Q_OBJECT

 public:
  SupplierPayDialog(QWidget* parent, ProviderContainer& container, api::SupplierDetailDto supplier, QString currency);

  bool recorded() const { return recorded_; }
  // Builds a fresh form from the draft and the boxes on every call, so it reflects the input at
  // that moment and later edits do not change it.
  SupplierPayForm form() const;
  FormRow* amountRow() const { return amount_; }
  QComboBox* methodBox() const { return method_; }
  QComboBox* drawerBox() const { return drawer_; }
  QComboBox* orderBox() const { return order_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> pay();
  void refresh();

  // A reference, so the container has to outlive the dialog and any write it has started.
  ProviderContainer& container_;
  // A copy from the time of opening; the balance shown does not follow later changes.
  api::SupplierDetailDto supplier_;
  QString currency_;
  FormDraft draft_;
  DialogHeader* header_;
  FormRow* amount_;
  QLabel* methodLabel_;
  // Its entries are matched to the method values by position, so the order must not be changed on
  // its own.
  QComboBox* method_;
  QLabel* previousHint_;
  QLabel* drawerLabel_;
  QLabel* drawerHint_;
  QComboBox* drawer_;
  QLabel* orderLabel_;
  QComboBox* order_;
  FormRow* note_;
  DialogTail* tail_;
  bool recorded_ = false;
};

// Has no note or order, and its button depends on the supplier's balance too.
class SupplierRefundDialog : public FormDialog {
  Q_OBJECT

 public:
  SupplierRefundDialog(QWidget* parent, ProviderContainer& container, api::SupplierDetailDto supplier,
                       QString currency);

  bool recorded() const { return recorded_; }
  SupplierRefundForm form() const;
  FormRow* amountRow() const { return amount_; }
  QComboBox* methodBox() const { return method_; }
  QComboBox* drawerBox() const { return drawer_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> submit();
  void refresh();

  ProviderContainer& container_;
  api::SupplierDetailDto supplier_;
  QString currency_;
  FormDraft draft_;
  DialogHeader* header_;
  FormRow* amount_;
  QLabel* methodLabel_;
  QComboBox* method_;
  QLabel* drawerLabel_;
  QComboBox* drawer_;
  DialogTail* tail_;
  bool recorded_ = false;
};

// Returns false for a null widget or a dismissed dialog. The supplier is taken by value, which
// keeps it valid while the coroutine waits.
QCoro::Task<bool> showSupplierPayment(QWidget* over, ProviderContainer& container, api::SupplierDetailDto supplier,
                                      QString currency);
QCoro::Task<bool> showSupplierRefund(QWidget* over, ProviderContainer& container, api::SupplierDetailDto supplier,
                                     QString currency);

}  // namespace ivrelt
