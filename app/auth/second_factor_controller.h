#pragma once
// The stages of a second-factor challenge: verifying a code, or enrolling at sign-in with the
// recovery codes shown once. Every call goes through the bare client.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "app/auth/second_factor.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/auth.h"

namespace ivrelt {

enum class SecondFactorStage { choose, app, email, enter, codes };

class SecondFactorController : public QObject {
  Q_OBJECT

 public:
  SecondFactorController(SecondFactor factor, std::shared_ptr<api::AppClient> api, SessionSink signIn,
                         StringsSource strings, QObject* parent = nullptr);

  // The one code field of every stage; emptied by the controller, typed by the user.
  QString code;

  const SecondFactor& factor() const { return factor_; }
  SecondFactorStage stage() const { return stage_; }
  bool recoveryMode() const { return recoveryMode_; }
  // The enter stage asks for an e-mailed code.
  bool emailForm() const;
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& info() const { return info_; }
  const std::optional<QString>& setupSecret() const { return setupSecret_; }
  const std::optional<QString>& setupUri() const { return setupUri_; }
  const std::optional<QString>& setupEmailHint() const { return setupEmailHint_; }
  const QStringList& recoveryCodes() const { return recoveryCodes_; }
  // The field takes a recovery code: any 12 characters, else 6 digits.
  int codeMaxLength() const { return recoveryMode_ ? 12 : 6; }
  bool canGoBack() const { return stage_ != SecondFactorStage::codes; }

  // Each call below sends at most one request; while one runs, every call does nothing.
  bool requesting() const { return requesting_; }
  QCoro::Task<> verify();
  QCoro::Task<> useEmail();
  QCoro::Task<> resend();
  void toggleRecovery();
  QCoro::Task<> choose(api::TwoFactorMethod method);
  QCoro::Task<> confirm();
  QCoro::Task<> skip();
  void chooseAnother();
  // The recovery codes on the system clipboard, one per line.
  void copyCodes() const;
  QString codesText() const { return recoveryCodes_.join(u'\n'); }
  // Signs in with the session held back while the codes were shown.
  QCoro::Task<> finish();

 signals:
  void changed();

 private:
  // Held by an action while its request runs: one request at a time, whatever the panel shows.
  class Turn {
   public:
    explicit Turn(SecondFactorController* c) : c_(c) { c->requesting_ = true; }
    ~Turn() {
      if (c_) c_->requesting_ = false;
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    QPointer<SecondFactorController> c_;
  };

  void problem(const ApiProblem& problem);
  void clearError();
  QCoro::Task<> resendCall();

  SecondFactor factor_;
  std::shared_ptr<api::AppClient> api_;
  SessionSink signIn_;
  StringsSource strings_;
  SecondFactorStage stage_;
  bool recoveryMode_ = false;
  bool switchedToEmail_ = false;
  std::optional<QString> error_;
  std::optional<QString> info_;
  std::optional<QString> setupSecret_;
  std::optional<QString> setupUri_;
  std::optional<QString> setupEmailHint_;
  QStringList recoveryCodes_;
  std::optional<api::AppSessionDto> pendingSession_;
  bool requesting_ = false;
};

}  // namespace ivrelt
