#pragma once
// The sign-in page: the form, the second-factor panel in its place while a challenge is pending,
// and the QR sign-in panel under the form.
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "app/auth/auth_frame.h"
#include "app/auth/qr_sign_in_controller.h"
#include "app/auth/second_factor_controller.h"
#include "app/auth/sign_in_controller.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"

namespace ivrelt {

class BusyButton;
class QrCodeView;

// Hands a finished sign-in to the session of the container.
SessionSink sessionSinkOf(ProviderContainer& container);

class QrSignInPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  QrSignInPanel(std::shared_ptr<api::AppClient> api, SessionSink signIn, QWidget* parent = nullptr);
  QrSignInController* controller() const { return controller_; }

 protected:
  void render() override;

 private:
  QrSignInController* controller_;
  QWidget* content_ = nullptr;
};

class SecondFactorPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  SecondFactorPanel(SecondFactor factor, std::shared_ptr<api::AppClient> api, SessionSink signIn,
                    std::function<void()> onBack, QWidget* parent = nullptr);
  SecondFactorController* controller() const { return controller_; }

 protected:
  void render() override;

 private:
  SecondFactorController* controller_;
  std::function<void()> onBack_;
  QWidget* content_ = nullptr;
};

class SignInScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit SignInScreen(ProviderContainer& container, QWidget* parent = nullptr);
  SignInController* controller() const { return controller_; }
  QrSignInPanel* qrPanel() const { return qrPanel_; }

 protected:
  void render() override;

 private:
  void forgot();
  void setSubmitLabel(const QString& label);

  ProviderContainer& container_;
  std::shared_ptr<api::AppClient> api_;
  SignInController* controller_;
  QStackedWidget* pages_;
  QWidget* form_;
  QLabel* title_;
  QLabel* body_;
  QLabel* posNote_;
  LabelledField totp_;
  LabelledField identifier_;
  LabelledField password_;
  QToolButton* eye_;
  QLabel* codeSent_;
  LabelledField oneTimeCode_;
  QLabel* error_;
  BusyButton* submit_ = nullptr;
  QString submitLabel_;
  QPushButton* switch_;
  QPushButton* forgot_;
  QWidget* qrSlot_;
  QPointer<QrSignInPanel> qrPanel_;
  QPointer<SecondFactorPanel> factorPanel_;
  QLabel* noAccount_;
  bool posLock_ = false;
};

}  // namespace ivrelt
