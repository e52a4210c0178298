#pragma once
// The sign-in page: the form, the second-factor panel in its place while a challenge is pending,
// and the QR sign-in panel under the form.
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "app/auth/auth_frame.h"
#include "app/auth/qr_sign_in_controller.h"
#include "app/auth/second_factor_controller.h"
#include "app/auth/sign_in_controller.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"

namespace ivrelt {

class BusyButton;
class QrCodeView;
class Spinner;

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
  void makeBox();

  QrSignInController* controller_;
  // Made once (the box with the code on first opening); render() shows those of the view.
  BusyButton* open_;
  QFrame* box_ = nullptr;
  QLabel* title_;
  QPushButton* close_;
  QrCodeView* code_;
  Spinner* spinner_;
  QLabel* scanned_;
  QWidget* expired_;
  QLabel* expiredText_;
  BusyButton* reload_;
  QWidget* stopped_;
  QLabel* message_;
  BusyButton* again_;
  QList<QLabel*> steps_;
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
  struct Tile {
    QPushButton* button;
    QLabel* heading;
    QLabel* note;
    QGraphicsOpacityEffect* dim;
  };

  SecondFactorController* controller_;
  std::function<void()> onBack_;
  // Made once for every stage; render() shows the ones of the current stage.
  QLabel* title_;
  QLabel* body_;
  Tile appTile_;
  Tile emailTile_;
  QLabel* skipNote_;
  QPushButton* skip_;
  QrCodeView* setupQr_;
  QLabel* keyCaption_;
  QLabel* key_;
  QLabel* codes_;
  QPushButton* copy_;
  BusyButton* saved_;
  LabelledField code_;
  QValidator* digits_;
  BusyButton* main_;
  QPushButton* emailInstead_;
  QPushButton* recovery_;
  QPushButton* resend_;
  QPushButton* another_;
  QLabel* info_;
  QLabel* error_;
  QPushButton* back_;
  // The stage and code kind the field was last focused for.
  std::optional<std::pair<SecondFactorStage, bool>> focusedStep_;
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
  BusyButton* submit_;
  QPushButton* switch_;
  QPushButton* forgot_;
  QWidget* qrSlot_;
  QPointer<QrSignInPanel> qrPanel_;
  QPointer<SecondFactorPanel> factorPanel_;
  QLabel* noAccount_;
  bool posLock_ = false;
};

}  // namespace ivrelt
