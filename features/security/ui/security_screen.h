#pragma once
// The signed-in user's own account: the name, the password, two-factor sign-in, the devices
// signed in, and the request to delete the account. It needs no permission of the shop.
#include <QWidget>

#include <memory>

#include "core/state/provider_container.h"
#include "core/ui/live.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace ivrelt {

class ErrorState;
class InfoRow;
class PageFrame;
class Panel;
class RowList;
class Watch;

namespace security {
class SecurityCommands;
}

class SecurityScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit SecurityScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~SecurityScreen() override;

  QPushButton* editNameButton() const { return editName_; }
  QPushButton* changePasswordButton() const { return changePassword_; }
  QLabel* passwordBody() const { return passwordBody_; }
  InfoRow* nameRow() const { return name_; }
  QLabel* twoFactorText() const { return twoFactorText_; }
  QPushButton* turnOnButton() const { return turnOn_; }
  QPushButton* turnOffButton() const { return turnOff_; }
  RowList* devices() const { return devices_; }
  QPushButton* deleteButton() const { return delete_; }
  // For a test to stand in for the session's reload and sign-out.
  void setCommands(std::shared_ptr<security::SecurityCommands> commands);

 protected:
  void render() override;

 private:
  void refresh();
  QCoro::Task<> editName();
  QCoro::Task<> changePassword();
  QCoro::Task<> disableTwoFactor();
  QCoro::Task<> enableTwoFactor();
  QCoro::Task<> signOutDevice(QString id, QString name);
  QCoro::Task<> deleteAccount(bool hasPassword);

  ProviderContainer& container_;
  std::shared_ptr<security::SecurityCommands> commands_;
  PageFrame* frame_;
  QToolButton* refresh_;
  Panel* profile_;
  QPushButton* editName_;
  InfoRow* name_;
  InfoRow* email_;
  InfoRow* phone_;
  Panel* password_;
  QPushButton* changePassword_;
  QLabel* passwordBody_;
  Panel* twoFactor_;
  QProgressBar* twoFactorLoading_;
  ErrorState* twoFactorError_;
  QWidget* twoFactorRow_;
  QLabel* twoFactorIcon_;
  QLabel* twoFactorText_;
  QPushButton* turnOn_;
  QPushButton* turnOff_;
  Panel* devicesPanel_;
  QProgressBar* devicesLoading_;
  ErrorState* devicesError_;
  RowList* devices_;
  Panel* deletion_;
  QLabel* deletionBody_;
  QPushButton* delete_;
  Watch* watch_;
};

}  // namespace ivrelt
