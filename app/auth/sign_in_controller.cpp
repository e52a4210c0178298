/*
 * Decides what a press of the sign-in form's button does and which text keys the form shows in its
 * present state. submit() either asks for a one-time code or sends the typed values through
 * send(); a failure is then sorted into a second-factor challenge, the authenticator step or an
 * error text. A received session goes to the signIn_ callback and is not kept here. State changes
 * are announced by changed(), while the typed fields are plain members read when a request is
 * built.
 */
#include "app/auth/sign_in_controller.h"

#include <QPointer>

#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/config.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/ui/problem_text.h"

namespace ivrelt {

namespace {

api::LoginDto loginBody(QString identifier, QString password, std::optional<QString> totp) {
  api::LoginDto body;
  body.identifier = std::move(identifier);
  body.password = std::move(password);
  body.totpCode = std::move(totp);
  return body;
}

api::RequestOtpDto otpRequestBody(QString identifier) {
  api::RequestOtpDto body;
  body.identifier = std::move(identifier);
  return body;
}

api::VerifyOtpDto otpVerifyBody(QString identifier, QString code, std::optional<QString> totp) {
  api::VerifyOtpDto body;
  body.identifier = std::move(identifier);
  body.code = std::move(code);
  body.totpCode = std::move(totp);
  return body;
}

}  // namespace

QString identifierAsSent(const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.contains(u'@')) return trimmed;
  return normalizePhone(trimmed);
}

std::optional<QUrl> forgotPasswordUrl(const std::optional<api::AppConfigDto>& config) {
  if (!config || !config->dashboardUrl || config->dashboardUrl->isEmpty()) return std::nullopt;
  return QUrl(*config->dashboardUrl + QStringLiteral("/en/forgot-password"));
}

SignInController::SignInController(std::shared_ptr<api::AppClient> api, SessionSink signIn, StringsSource strings,
                                   QObject* parent)
    : QObject(parent), api_(std::move(api)), signIn_(std::move(signIn)), strings_(std::move(strings)) {}

QString SignInController::titleKey() const {
  return authenticatorStep_ ? QStringLiteral("desk.signIn.totpTitle") : QStringLiteral("desk.signIn.title");
}

QString SignInController::bodyKey() const {
  return authenticatorStep_ ? QStringLiteral("desk.signIn.totpBody") : QStringLiteral("desk.signIn.body");
}

QString SignInController::submitKey() const {
  // Code mode takes two presses: the first reads as sending the code, the second, once codeSent_
  // is set, as verifying it.
  if (authenticatorStep_ || (mode_ == SignInMode::code && codeSent_)) return QStringLiteral("desk.signIn.verify");
  return mode_ == SignInMode::password ? QStringLiteral("desk.signIn.submit") : QStringLiteral("desk.signIn.sendCode");
}

QString SignInController::switchKey() const {
  return mode_ == SignInMode::password ? QStringLiteral("desk.signIn.useCode")
                                       : QStringLiteral("desk.signIn.usePassword");
}

void SignInController::setError(std::optional<QString> error) {
  error_ = std::move(error);
  emit changed();
}

QCoro::Task<api::AppSessionDto> SignInController::send() {
  const QString who = identifierAsSent(identifier);
  // Filled only in the authenticator step; otherwise a code left in the field from an earlier
  // attempt stays out of the request.
  const std::optional<QString> totp =
      authenticatorStep_ ? std::optional<QString>(authenticatorCode.trimmed()) : std::nullopt;
  if (mode_ == SignInMode::password) {
    return apiCall(api_->appAuthLogin(loginBody(who, password, totp)));
  }
  return apiCall(api_->appAuthVerifyOtp(otpVerifyBody(who, oneTimeCode.trimmed(), totp)));
}

QCoro::Task<> SignInController::submit() {
  QPointer<SignInController> self(this);
  const PosStrings strings = strings_();
  setError(std::nullopt);
  std::optional<ApiProblem> problem;
  try {
    if (mode_ == SignInMode::code && !codeSent_) {
      co_await apiCall(api_->appAuthRequestOtp(otpRequestBody(identifierAsSent(identifier))));
      if (!self) co_return;
      codeSent_ = true;
      emit changed();
      co_return;
    }
    api::AppSessionDto session = co_await send();
    if (!self) co_return;
    // Copied to a local because signing in may destroy this controller, and its member callable
    // with it, during the await.
    auto signIn = signIn_;
    co_await signIn(std::move(session));
    co_return;
  } catch (const ApiProblem& p) {
    problem = p;
  }
  if (!self) co_return;
  // Checked before the error codes. The challenge takes over from the form, so the used password
  // and code are wiped, and codeSent_ falls so that code mode is back at its first press if the
  // challenge is dropped later.
  if (auto factor = secondFactorFrom(*problem)) {
    challenge_ = std::move(factor);
    password.clear();
    oneTimeCode.clear();
    codeSent_ = false;
    emit changed();
    co_return;
  }
  const QString code = problem->code().value_or(QString());
  // The typed password or one-time code stays, since send() needs it again beside the
  // authenticator code. The same answer during that step falls through to an error text.
  if (code == u"TOTP_REQUIRED" && !authenticatorStep_) {
    authenticatorStep_ = true;
    emit changed();
    co_return;
  }
  if (code == u"EMAIL_NOT_VERIFIED") {
    setError(strings(u"desk.signIn.notVerified"));
  } else if (problem->kind() == ApiProblemKind::unauthorized && !problem->message()) {
    setError(strings(u"desk.signIn.bad"));
  } else {
    setError(describeProblem(strings, *problem));
  }
}

void SignInController::switchMode() {
  mode_ = mode_ == SignInMode::password ? SignInMode::code : SignInMode::password;
  // A sent code and the authenticator step belong to the mode being left; the typed texts are
  // kept.
  codeSent_ = false;
  authenticatorStep_ = false;
  error_.reset();
  emit changed();
}

void SignInController::togglePasswordHidden() {
  passwordHidden_ = !passwordHidden_;
  emit changed();
}

void SignInController::dropChallenge() {
  challenge_.reset();
  emit changed();
}

}  // namespace ivrelt

#include "moc_sign_in_controller.cpp"
