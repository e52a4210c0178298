#pragma once
// Dues typed in from the shop's old software: the panel that lists a supplier's entries with
// their state and the Edit and Void actions, and the dialog that adds one or corrects one.
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/api/generated/models/suppliers.h"
#include "core/form/form_draft.h"
#include "core/ui/form_dialog.h"
#include "core/ui/live.h"
#include "features/suppliers/model/supplier_old_dues.h"

class QLabel;

namespace ivrelt {

class DataTable;
class Feedback;
class FormRow;
class Panel;
class ProviderContainer;
class TableModel;

class SupplierOldDueDialog : public FormDialog {
  Q_OBJECT

 public:
  // Without an entry it adds an old due; with one it corrects that entry.
  SupplierOldDueDialog(QWidget* parent, ProviderContainer& container, api::SupplierDetailDto supplier, QString currency,
                       std::optional<api::SupplierOldDueDto> editing, Feedback* feedback);

  bool recorded() const { return recorded_; }
  OldDueForm form() const;
  FormRow* amountRow() const { return amount_; }
  FormRow* noteRow() const { return note_; }
  FormRow* reasonRow() const { return reason_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> submit();
  void refresh();

  ProviderContainer& container_;
  api::SupplierDetailDto supplier_;
  QString currency_;
  std::optional<api::SupplierOldDueDto> editing_;
  Feedback* feedback_;
  FormDraft draft_;
  DialogHeader* header_;
  QLabel* explain_;
  FormRow* amount_;
  FormRow* note_;
  FormRow* reason_;
  DialogTail* tail_;
  bool recorded_ = false;
};

// True when an entry was added or corrected. The toast goes through `feedback` when given.
QCoro::Task<bool> showSupplierOldDue(QWidget* over, ProviderContainer& container, api::SupplierDetailDto supplier,
                                     QString currency, std::optional<api::SupplierOldDueDto> editing = std::nullopt,
                                     Feedback* feedback = nullptr);

class SupplierOldDuesPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  SupplierOldDuesPanel(ProviderContainer& container, Feedback& feedback, std::function<void()> afterChange,
                       QWidget* parent = nullptr);

  // The supplier as the page shows it, its currency and whether the member may manage.
  void setSupplier(const api::SupplierDetailDto& supplier, const QString& currency, bool canManage);
  TableModel* rows() const { return rows_; }
  DataTable* table() const { return table_; }
  QLabel* bodyLine() const { return body_; }
  // What a press of the entry's Edit or Void does (the table's buttons run these).
  QCoro::Task<> edit(QString entryId);
  QCoro::Task<> voidEntry(QString entryId);

 protected:
  void render() override;

 private:
  std::optional<api::SupplierOldDueDto> entry(const QString& id) const;

  ProviderContainer& container_;
  Feedback& feedback_;
  std::function<void()> afterChange_;
  std::optional<api::SupplierDetailDto> supplier_;
  QString currency_;
  bool canManage_ = false;
  Panel* panel_;
  QLabel* body_;
  TableModel* rows_;
  DataTable* table_;
};

}  // namespace ivrelt
