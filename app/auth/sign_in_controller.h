#pragma once
// The rules of the sign-in form: password or one-time code, the authenticator step, and the
// hand-over to the second-factor panel. Every call goes through the bare client.
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "app/auth/second_factor.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/config.h"

namespace ivrelt {

enum class SignInMode { password, code };

// Trimmed; kept as typed with an "@", else in the international phone form.
QString identifierAsSent(const QString& typed);
// The dashboard's page for a forgotten password, when the configuration names the dashboard.
std::optional<QUrl> forgotPasswordUrl(const std::optional<api::AppConfigDto>& config);

class SignInController : public QObject {
  Q_OBJECT

 public:
  SignInController(std::shared_ptr<api::AppClient> api, SessionSink signIn, StringsSource strings,
                   QObject* parent = nullptr);

  // The fields as typed; setting them tells nobody.
  QString identifier;
  QString password;
  QString oneTimeCode;
  QString authenticatorCode;

  SignInMode mode() const { return mode_; }
  bool codeSent() const { return codeSent_; }
  bool authenticatorStep() const { return authenticatorStep_; }
  bool passwordHidden() const { return passwordHidden_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<SecondFactor>& challenge() const { return challenge_; }
  // Neither the authenticator step nor a sent code.
  // Not behind a second-factor challenge either: its polling would sign in past the challenge.
  bool qrPanelShown() const { return !authenticatorStep_ && !codeSent_ && !challenge_; }
  // Submit is the only Enter of the identifier field in code mode; in password mode it moves on.
  bool identifierEnterSubmits() const { return mode_ == SignInMode::code; }
  QString titleKey() const;
  QString bodyKey() const;
  QString submitKey() const;
  QString switchKey() const;

  QCoro::Task<> submit();
  void switchMode();
  void togglePasswordHidden();
  // The second-factor panel's way back to the form.
  void dropChallenge();

 signals:
  void changed();

 private:
  QCoro::Task<api::AppSessionDto> send();
  void setError(std::optional<QString> error);

  std::shared_ptr<api::AppClient> api_;
  SessionSink signIn_;
  StringsSource strings_;
  SignInMode mode_ = SignInMode::password;
  bool codeSent_ = false;
  bool authenticatorStep_ = false;
  bool passwordHidden_ = true;
  std::optional<QString> error_;
  std::optional<SecondFactor> challenge_;
};

}  // namespace ivrelt
