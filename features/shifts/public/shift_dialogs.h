#pragma once
// The four shift dialogs (open a shift, cash in or out, close a shift, no-sale) and the register
// dialog. Each is modal and dismissed by Escape like its cancel button. Each write goes out under
// one key per opening: a dialog cannot be closed while its request runs, stays open and frozen
// while an outcome is unknown (a retry sends the same bytes), and a dialog taken down meanwhile
// applies nothing when the answer comes.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/inventory.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/form/form_draft.h"
#include "core/state/provider_container.h"
#include "core/ui/form_dialog.h"
#include "features/shifts/model/shift_forms.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace ivrelt {

class BusyActionRow;
class BusyButton;
class DialogAnswer;
class Watch;

// The opened shift, or none when the dialog was closed without opening.
QCoro::Task<std::optional<api::SessionDetailDto>> showOpenShift(QWidget* context, ProviderContainer& container,
                                                                api::PosRegisterDto reg, QString currency);
// True when a movement was recorded.
QCoro::Task<bool> showCashMovement(QWidget* context, ProviderContainer& container, QString sessionId, QString currency);
// The closed shift, or none.
QCoro::Task<std::optional<api::SessionDetailDto>> showCloseShift(QWidget* context, ProviderContainer& container,
                                                                 QString sessionId, QString currency);
// Completes when the dialog closes.
QCoro::Task<> showNoSale(QWidget* context, ProviderContainer& container, bool offline, QString registerId);
// Adds a register (none given) or edits one; true when saved.
QCoro::Task<bool> showRegisterDialog(QWidget* context, ProviderContainer& container,
                                     std::optional<api::PosRegisterDto> reg = std::nullopt);

// The frame the dialogs share: title, body, their own fields, the error line, cancel and the
// busy action button.
class ShiftDialog : public FormDialog {
  Q_OBJECT

 public:
  ~ShiftDialog() override;
  BusyButton* actionButton() const { return action_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The error line as shown; empty when none.
  QString errorText() const;

 protected:
  ShiftDialog(QWidget* parent, ProviderContainer& container, int width, DialogAnswer* answer);
  void setError(const std::optional<QString>& text);
  // The heading, and the window's title with it.
  void showTitle(const QString& text);
  // A money field with the currency symbol before it, added to the fields.
  QLineEdit* addAmountField(const QString& objectName, QLabel** caption, QLabel** prefix);
  QLineEdit* addTextField(const QString& objectName, QLabel** caption, int maxLength);
  // Makes `field` a field of the dialog's draft, loaded with what it shows now: typing writes the
  // draft, a change of the draft (a discard) shows in the input, and `into` gets the text after
  // every change. The close asks before edits of the draft are dropped.
  void bindText(QLineEdit* field, const QString& key, std::function<void(const QString&)> into);
  // Answers the awaiting caller; the dialog then goes.
  void finish(bool accepted);

  ProviderContainer& container_;
  FormDraft draft_;
  QLabel* title_;
  QLabel* body_;
  QVBoxLayout* fields_;
  DialogTail* tail_;
  QLabel* error_;
  // Enter in a field presses action_, so a request never runs twice at once.
  BusyActionRow* actions_;
  QPushButton* cancel_;
  BusyButton* action_;

 private:
  QPointer<DialogAnswer> answer_;
  bool answered_ = false;
};

class OpenShiftDialog : public ShiftDialog {
  Q_OBJECT

 public:
  OpenShiftDialog(QWidget* parent, ProviderContainer& container, api::PosRegisterDto reg, QString currency,
                  DialogAnswer* answer, std::shared_ptr<std::optional<api::SessionDetailDto>> result);
  const OpenShiftForm& form() const { return form_; }
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* noteField() const { return note_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> openShift();
  void refresh();

  api::PosRegisterDto register_;
  QString currency_;
  std::shared_ptr<std::optional<api::SessionDetailDto>> result_;
  OpenShiftForm form_;
  QLabel* amountCaption_;
  QLabel* amountPrefix_;
  QLineEdit* amount_;
  QLabel* noteCaption_;
  QLineEdit* note_;
  QLabel* noteCount_;
};

class CashMovementDialog : public ShiftDialog {
  Q_OBJECT

 public:
  CashMovementDialog(QWidget* parent, ProviderContainer& container, QString sessionId, QString currency,
                     DialogAnswer* answer, std::shared_ptr<bool> result);
  const CashMovementForm& form() const { return form_; }
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* reasonField() const { return reason_; }
  void choose(api::CashMovementInputDtoType kind);

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  void refresh();

  QString sessionId_;
  QString currency_;
  std::shared_ptr<bool> result_;
  CashMovementForm form_;
  QLabel* what_;
  QButtonGroup* kinds_;
  std::vector<QRadioButton*> kindButtons_;
  QLabel* amountCaption_;
  QLabel* amountPrefix_;
  QLineEdit* amount_;
  QLabel* reasonCaption_;
  QLineEdit* reason_;
};

class CloseShiftDialog : public ShiftDialog {
  Q_OBJECT

 public:
  CloseShiftDialog(QWidget* parent, ProviderContainer& container, QString sessionId, QString currency,
                   DialogAnswer* answer, std::shared_ptr<std::optional<api::SessionDetailDto>> result);
  const CloseShiftForm& form() const { return form_; }
  QLineEdit* countedField() const { return counted_; }
  QLineEdit* noteField() const { return note_; }
  bool loaded() const { return shift_.has_value(); }
  // The line under the counted field as shown.
  QString checkText() const;
  // The line that counts this register's sales still waiting on this device; empty when none.
  QString queuedText() const;

 protected:
  void render() override;

 private:
  QCoro::Task<> load();
  QCoro::Task<> close();
  void refresh();

  QString sessionId_;
  QString currency_;
  std::shared_ptr<std::optional<api::SessionDetailDto>> result_;
  CloseShiftForm form_;
  std::optional<api::SessionDetailDto> shift_;
  std::exception_ptr problem_;
  // A close refused while a sale's request is out: its answer belongs to this shift.
  std::optional<QString> refusal_;
  QWidget* spinner_;
  QWidget* loadedPart_;
  std::vector<std::pair<QLabel*, QLabel*>> reckoning_;
  QLabel* countedCaption_;
  QLabel* countedPrefix_;
  QLineEdit* counted_;
  QLabel* check_;
  QLabel* noteCaption_;
  QLineEdit* note_;
  QLabel* explain_;
  QLabel* queued_;
  Watch* watch_;
};

class NoSaleDialog : public ShiftDialog {
  Q_OBJECT

 public:
  NoSaleDialog(QWidget* parent, ProviderContainer& container, bool offline, QString registerId, DialogAnswer* answer);
  const NoSaleForm& form() const { return form_; }
  QLineEdit* reasonField() const { return reason_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> openDrawer();
  void refresh();

  bool offline_;
  QString registerId_;
  NoSaleForm form_;
  QLabel* reasonCaption_;
  QLineEdit* reason_;
};

class RegisterDialog : public ShiftDialog {
  Q_OBJECT

 public:
  RegisterDialog(QWidget* parent, ProviderContainer& container, std::optional<api::PosRegisterDto> reg,
                 DialogAnswer* answer, std::shared_ptr<bool> result);
  const RegisterForm& form() const { return form_; }
  QLineEdit* nameField() const { return name_; }
  QComboBox* locationBox() const { return location_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> save();
  // An edit: name and location, the same whenever sent again.
  QCoro::Task<> change();
  void refresh();
  void fillLocations();

  std::shared_ptr<bool> result_;
  RegisterForm form_;
  // An edit's request runs.
  bool saving_ = false;
  std::vector<api::LocationDto> offered_;
  QLabel* nameCaption_;
  QLineEdit* name_;
  QLabel* locationCaption_;
  QComboBox* location_;
  Watch* watch_;
};

}  // namespace ivrelt
