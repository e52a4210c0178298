#pragma once
// Turning two-factor sign-in on: a new set-up asked for at each opening, the QR code and the
// setup key, the code typed from the authenticator, and then the recovery codes, shown once.
// While the code is being checked, and once the codes show, nothing but the dialog's own button
// closes it: the codes must not be lost.
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/ui/live.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace ivrelt {

class BusyButton;
class CopyField;
class DialogHeader;
class ErrorState;
class QrCodeView;

namespace platform {
class FileDialogs;
}

namespace security {

class SecurityCommands;

struct TwoFactorDialogParts {
  std::shared_ptr<SecurityCommands> commands;
  platform::FileDialogs* files = nullptr;
  // The e-mail, else the phone, else empty: the second line of the codes file.
  QString accountLabel;
  // Marks the status stale once two-factor sign-in is on; called after the codes show.
  std::function<void()> turnedOn;
};

class TwoFactorDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  // Without codes it asks for a set-up at once; with codes it shows only them.
  TwoFactorDialog(QWidget* parent, TwoFactorDialogParts parts, std::optional<QStringList> codes = std::nullopt);
  ~TwoFactorDialog() override;

  enum class Step { settingUp, failed, enrol, codes };
  Step step() const;
  QLineEdit* codeField() const { return code_; }
  QLabel* codeError() const { return codeError_; }
  BusyButton* enableButton() const { return enable_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* savedButton() const { return saved_; }
  QPushButton* copyAllButton() const { return copyAll_; }
  QPushButton* saveCodesButton() const { return saveCodes_; }
  QLabel* codesText() const { return codesText_; }
  CopyField* setupKey() const { return key_; }
  QrCodeView* qrCode() const { return qr_; }
  bool enabling() const { return enabling_; }

  void reject() override;

 protected:
  void render() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QCoro::Task<> setUp();
  QCoro::Task<> enable();
  QCoro::Task<> saveCodes();
  void showCodes(QStringList codes);
  bool mayClose() const;

  TwoFactorDialogParts parts_;
  std::optional<QStringList> codes_;
  std::optional<QString> error_;
  bool enabling_ = false;
  bool closing_ = false;
  DialogHeader* header_;
  QStackedWidget* pages_;
  ErrorState* failure_;
  QLabel* step1_;
  QrCodeView* qr_;
  CopyField* key_;
  QLabel* step2_;
  QLabel* codeLabel_;
  QLineEdit* code_;
  QLabel* codeError_;
  QLabel* codesBody_;
  QLabel* codesText_;
  QPushButton* copyAll_;
  QPushButton* saveCodes_;
  QPushButton* cancel_;
  BusyButton* enable_;
  QPushButton* saved_;
};

// Opens the dialog and waits until it closes.
QCoro::Task<> turnOnTwoFactor(QWidget* context, TwoFactorDialogParts parts);

}  // namespace security
}  // namespace ivrelt
