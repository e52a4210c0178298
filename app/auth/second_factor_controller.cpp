/*
 * Drives a second-factor challenge from its first stage to a session handed to the sign-in sink.
 * An account that has a factor starts at entering a code; one that must enrol chooses a method,
 * confirms a code and, if recovery codes come back, sees them before the held session is used.
 * Each request reuses the challenge in the factor, and one shared flag keeps requests from
 * overlapping. API problems end up in one error text, and views follow the changed signal.
 */
#include "app/auth/second_factor_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "core/api/generated/models/auth.h"
#include "core/async/async.h"
#include "core/ui/problem_text.h"

namespace ivrelt {

namespace {

api::TwoFactorVerifyDto verifyBody(QString challenge, QString code) {
  api::TwoFactorVerifyDto body;
  body.challenge = std::move(challenge);
  body.code = std::move(code);
  return body;
}

api::TwoFactorChallengeDto challengeBody(QString challenge) {
  api::TwoFactorChallengeDto body;
  body.challenge = std::move(challenge);
  return body;
}

api::TwoFactorSetupStartDto startBody(QString challenge, api::TwoFactorMethod method) {
  api::TwoFactorSetupStartDto body;
  body.challenge = std::move(challenge);
  body.method = method;
  return body;
}

api::TwoFactorSetupConfirmDto confirmBody(QString challenge, api::TwoFactorMethod method, QString code) {
  api::TwoFactorSetupConfirmDto body;
  body.challenge = std::move(challenge);
  body.method = method;
  body.code = std::move(code);
  return body;
}

// The confirm answer has its own type, with recovery codes besides the session; the shared fields
// are copied over so that the sink takes one type from every path.
api::AppSessionDto sessionOf(const api::AppTwoFactorSetupSessionDto& r) {
  api::AppSessionDto s;
  s.accessToken = r.accessToken;
  s.expiresIn = r.expiresIn;
  s.tokenType = r.tokenType;
  s.user = r.user;
  s.tenants = r.tenants;
  s.refreshToken = r.refreshToken;
  s.refreshExpiresAt = r.refreshExpiresAt;
  return s;
}

}  // namespace

// The stage is derived from the stored member rather than the moved-from parameter, which relies
// on the factor being declared, and so initialised, before the stage.
SecondFactorController::SecondFactorController(SecondFactor factor, std::shared_ptr<api::AppClient> api,
                                               SessionSink signIn, StringsSource strings, QObject* parent)
    : QObject(parent),
      factor_(std::move(factor)),
      api_(std::move(api)),
      signIn_(std::move(signIn)),
      strings_(std::move(strings)),
      stage_(std::holds_alternative<VerifySecondFactor>(factor_) ? SecondFactorStage::enter
                                                                 : SecondFactorStage::choose) {}

// Tells only of a real change: the panel rebuilds its content on each.
void SecondFactorController::clearError() {
  if (!error_) return;
  error_.reset();
  emit changed();
}

// True when the server already e-mailed a code or when the user switched to e-mail here; an
// enrolment challenge always gives false.
bool SecondFactorController::emailForm() const {
  const auto* verify = std::get_if<VerifySecondFactor>(&factor_);
  return verify != nullptr && (verify->byEmail || switchedToEmail_);
}

// Common end of every failed request: the typed code is dropped so the next try starts empty, and
// two groups of refusal codes get their own text. Others are described by the general problem
// text.
void SecondFactorController::problem(const ApiProblem& problem) {
  const PosStrings strings = strings_();
  const QString refusal = problem.code().value_or(QString());
  code.clear();
  if (refusal == u"TWO_FACTOR_INVALID") {
    error_ = strings(u"desk.2fa.wrong");
  } else if (refusal == u"TWO_FACTOR_CHALLENGE_EXPIRED" || refusal == u"TWO_FACTOR_ATTEMPTS_EXCEEDED") {
    error_ = strings(u"desk.2fa.expired");
  } else {
    error_ = describeProblem(strings, problem);
  }
  emit changed();
}

QCoro::Task<> SecondFactorController::verify() {
  // Recovery codes may be typed in lower case or with stray spaces: " ab12 " is sent as "AB12".
  // Digits are unaffected.
  const QString typed = code.trimmed().toUpper();
  if (typed.isEmpty() || requesting_) co_return;
  // Lives in the coroutine's frame, so the flag is released on every way out, an exception
  // included, and stays set across the awaits.
  const Turn turn(this);
  QPointer<SecondFactorController> self(this);
  clearError();
  auto client = api_;
  // The sink and the client are held locally because signing in may destroy this controller before
  // the call returns.
  auto signIn = signIn_;
  const api::TwoFactorVerifyDto body = verifyBody(challengeOf(factor_), typed);
  try {
    api::AppSessionDto session = co_await apiCall(client->appAuthVerifyTwoFactor(body));
    co_await signIn(std::move(session));
  } catch (const ApiProblem& p) {
    if (self) self->problem(p);
  }
}

// Reads members only before its first await, so it needs no guard of its own; callers check theirs
// once it returns or throws.
QCoro::Task<> SecondFactorController::resendCall() {
  auto client = api_;
  const api::TwoFactorChallengeDto body = challengeBody(challengeOf(factor_));
  co_await apiCall(client->appAuthResendTwoFactor(body));
}

QCoro::Task<> SecondFactorController::useEmail() {
  if (requesting_) co_return;
  const Turn turn(this);
  QPointer<SecondFactorController> self(this);
  clearError();
  try {
    co_await resendCall();
  } catch (const ApiProblem& p) {
    if (self) self->problem(p);
    co_return;
  }
  if (!self) co_return;
  // The form changes only after the e-mail was accepted for sending; on a problem the user stays
  // on the form they had.
  code.clear();
  recoveryMode_ = false;
  switchedToEmail_ = true;
  emit changed();
}

// Unlike the switch to e-mail, this leaves the typed code and the mode alone and only adds a
// notice.
QCoro::Task<> SecondFactorController::resend() {
  if (requesting_) co_return;
  const Turn turn(this);
  QPointer<SecondFactorController> self(this);
  try {
    co_await resendCall();
  } catch (const ApiProblem& p) {
    if (self) self->problem(p);
    co_return;
  }
  if (!self) co_return;
  info_ = strings_()(u"desk.2fa.resent");
  emit changed();
}

void SecondFactorController::toggleRecovery() {
  recoveryMode_ = !recoveryMode_;
  code.clear();
  clearError();
}

// Starts enrolment with a method. The stage moves on only once the server has answered, so the
// secret, the link and the hint are in place before views are told.
QCoro::Task<> SecondFactorController::choose(api::TwoFactorMethod method) {
  if (requesting_) co_return;
  const Turn turn(this);
  QPointer<SecondFactorController> self(this);
  clearError();
  auto client = api_;
  const api::TwoFactorSetupStartDto body = startBody(challengeOf(factor_), method);
  std::optional<api::TwoFactorSetupStartResponseDto> started;
  try {
    started = co_await apiCall(client->appAuthStartTwoFactorSetup(body));
  } catch (const ApiProblem& p) {
    if (self) self->problem(p);
    co_return;
  }
  if (!self) co_return;
  code.clear();
  setupSecret_ = started->secret;
  setupUri_ = started->otpauthUrl;
  setupEmailHint_ = started->emailHint;
  stage_ = method == api::TwoFactorMethod::totp ? SecondFactorStage::app : SecondFactorStage::email;
  emit changed();
}

QCoro::Task<> SecondFactorController::confirm() {
  const QString typed = code.trimmed();
  // Enrolment codes have exactly six characters after trimming; anything else is ignored without
  // an error or a request.
  if (typed.size() != 6 || requesting_) co_return;
  const Turn turn(this);
  QPointer<SecondFactorController> self(this);
  clearError();
  auto client = api_;
  auto signIn = signIn_;
  // The method is not stored but read back from the stage: app means an authenticator code, any
  // other stage means e-mail.
  const api::TwoFactorMethod method =
      stage_ == SecondFactorStage::app ? api::TwoFactorMethod::totp : api::TwoFactorMethod::email;
  const api::TwoFactorSetupConfirmDto body = confirmBody(challengeOf(factor_), method, typed);
  try {
    const api::AppTwoFactorSetupSessionDto result = co_await apiCall(client->appAuthConfirmTwoFactorSetup(body));
    api::AppSessionDto session = sessionOf(result);
    const std::vector<QString> codes = result.recoveryCodes.value_or(std::vector<QString>{});
    // Without recovery codes there is nothing to show, so the sign-in completes at once.
    if (codes.empty()) {
      co_await signIn(std::move(session));
      co_return;
    }
    if (!self) co_return;
    self->recoveryCodes_ = QStringList(codes.begin(), codes.end());
    // The session is held back because signing in now would take the user away before the codes,
    // shown only here, could be saved.
    self->pendingSession_ = std::move(session);
    self->stage_ = SecondFactorStage::codes;
    emit self->changed();
  } catch (const ApiProblem& p) {
    if (self) self->problem(p);
  }
}

// Asks the server for a session without enrolling; the challenge alone identifies the sign-in.
QCoro::Task<> SecondFactorController::skip() {
  if (requesting_) co_return;
  const Turn turn(this);
  QPointer<SecondFactorController> self(this);
  clearError();
  auto client = api_;
  auto signIn = signIn_;
  const api::TwoFactorChallengeDto body = challengeBody(challengeOf(factor_));
  try {
    api::AppSessionDto session = co_await apiCall(client->appAuthSkipTwoFactorSetup(body));
    co_await signIn(std::move(session));
  } catch (const ApiProblem& p) {
    if (self) self->problem(p);
  }
}

// Only the stage changes; setup values of the earlier choice stay until another start overwrites
// them.
void SecondFactorController::chooseAnother() {
  stage_ = SecondFactorStage::choose;
  emit changed();
}

void SecondFactorController::copyCodes() const {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(codesText());
}

QCoro::Task<> SecondFactorController::finish() {
  if (!pendingSession_ || requesting_) co_return;
  const Turn turn(this);
  auto signIn = signIn_;
  // A copy is handed over, so the held session is still there for another try if the sign-in
  // throws.
  api::AppSessionDto session = *pendingSession_;
  co_await signIn(std::move(session));
}

}  // namespace ivrelt

#include "moc_second_factor_controller.cpp"
