#pragma once
// Courier cash with its payout dialog, and the transfers between money accounts with their
// reversal: the screen's only bookkeeping writes.
#include <QWidget>

#include <optional>
#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/state/provider_container.h"
#include "core/ui/form_dialog.h"
#include "core/ui/live.h"
#include "features/accounts/model/courier_payout.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace ivrelt {

class AccountsCommands;
class BusyButton;
class DataTable;
class EmptyState;
class Panel;
class RowList;
class TableModel;
class Watch;

class CouriersPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  CouriersPanel(ProviderContainer& container, AccountsCommands* commands, QWidget* parent = nullptr);
  void setValue(const std::vector<api::CourierCashDto>& couriers, const QString& currency, bool mayManage);

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  AccountsCommands* commands_;
  std::vector<api::CourierCashDto> couriers_;
  QString currency_;
  bool mayManage_ = false;
  EmptyState* empty_;
  RowList* rows_;
};

// Records what one courier paid out, under one key per opening: while an attempt's outcome is
// unknown the dialog stays open and frozen and "Try again" sends the same bytes; it cannot be
// closed while a request runs.
class PayoutDialog : public FormDialog {
  Q_OBJECT

 public:
  PayoutDialog(ProviderContainer& container, AccountsCommands* commands, api::CourierCashDto courier, QString currency,
               QWidget* parent = nullptr);
  ~PayoutDialog() override;

  const PayoutDraft& draft() const { return draft_; }
  DataTable* parcels() const { return table_; }
  QComboBox* accounts() const { return accounts_; }
  QLineEdit* amount() const { return amount_; }
  BusyButton* saveButton() const;
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  void followTicks();
  void fillAccounts(const std::vector<api::MoneyAccountDto>& accounts);
  void refresh();
  QCoro::Task<> save();

  AccountsCommands* commands_;
  QString currency_;
  PayoutDraft draft_;
  std::vector<api::MoneyAccountDto> offered_;
  DialogHeader* header_;
  QLabel* intoLabel_;
  QComboBox* accounts_;
  QLabel* amountLabel_;
  QLineEdit* amount_;
  QLabel* expected_;
  QLabel* referenceLabel_;
  QLineEdit* reference_;
  QLabel* pickCaption_;
  TableModel* model_;
  DataTable* table_;
  DialogTail* tail_;
  Watch* watch_;
};

class TransfersPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  TransfersPanel(AccountsCommands* commands, QWidget* parent = nullptr);
  // Accounts that have not loaded (or failed) name every account "—".
  void setValue(const std::vector<api::MoneyTransferDto>& transfers, const std::vector<api::MoneyAccountDto>* accounts,
                const QString& currency, bool mayManage);

 protected:
  void render() override;

 private:
  AccountsCommands* commands_;
  std::vector<api::MoneyTransferDto> transfers_;
  std::optional<std::vector<api::MoneyAccountDto>> accounts_;
  QString currency_;
  bool mayManage_ = false;
  Panel* panel_;
  QLabel* onWeb_;
  EmptyState* empty_;
  RowList* rows_;
};

}  // namespace ivrelt
