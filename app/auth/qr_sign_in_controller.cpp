/*
 * Runs a sign-in by QR code as a loop: fetch a code, wait on a one-shot timer, poll, then wait
 * again or stop. A generation number ties each wait and each poll to the code it was started for;
 * a new code or a close raises it, so late answers find a different number and are dropped. An
 * approved poll brings a session, which goes to the sign-in sink.
 */
#include "app/auth/qr_sign_in_controller.h"

#include <QPointer>

#include "core/api/generated/models/auth.h"
#include "core/async/async.h"

namespace ivrelt {

namespace {

api::QrLoginPollDto pollBody(QString id, QString secret) {
  api::QrLoginPollDto body;
  body.id = std::move(id);
  body.pollSecret = std::move(secret);
  return body;
}

}  // namespace

QtOneShotTimer::QtOneShotTimer() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (onExpiry_) onExpiry_();
  });
}

void QtOneShotTimer::start(std::chrono::milliseconds after, std::function<void()> onExpiry) {
  onExpiry_ = std::move(onExpiry);
  timer_.start(after);
}

void QtOneShotTimer::stop() { timer_.stop(); }

QrSignInController::QrSignInController(std::shared_ptr<api::AppClient> api, SessionSink signIn, StringsSource strings,
                                       std::unique_ptr<OneShotTimer> timer, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      signIn_(std::move(signIn)),
      strings_(std::move(strings)),
      timer_(std::move(timer)) {}

QrSignInController::~QrSignInController() { timer_->stop(); }

void QrSignInController::setView(QrView view) {
  view_ = view;
  emit changed();
}

// Stopping the timer ends a wait not yet expired, while raising the generation disowns a request
// already in flight; both are needed to retire the older code.
QCoro::Task<> QrSignInController::fresh() {
  timer_->stop();
  const std::uint64_t generation = ++generation_;
  setView(QrView::loading);
  // The controller may be destroyed while the request is awaited, so it is tested through this
  // guard before any member is touched again.
  QPointer<QrSignInController> self(this);
  auto client = api_;
  std::optional<api::QrLoginCreateResponseDto> created;
  std::optional<ApiProblem> problem;
  // The problem is kept and handled after the block, so success and failure pass the same check
  // for a stale generation.
  try {
    created = co_await apiCall(client->appAuthCreateQrLogin());
  } catch (const ApiProblem& p) {
    problem = p;
  }
  if (!self || generation_ != generation) co_return;
  if (problem) {
    message_ = strings_()(u"desk.qr.failed");
    setView(QrView::stopped);
    co_return;
  }
  qr_ = created->qr;
  loginId_ = created->id;
  pollSecret_ = created->pollSecret;
  scanned_ = false;
  setView(QrView::showing);
  schedule(generation);
}

// The timer fires once, so each poll that should be followed by another must call this again; two
// polls of one code therefore never overlap.
void QrSignInController::schedule(std::uint64_t generation) {
  timer_->start(kPollInterval, [this, generation] { tick(generation); });
}

QCoro::Task<> QrSignInController::tick(std::uint64_t generation) {
  if (!loginId_ || !pollSecret_) co_return;
  QPointer<QrSignInController> self(this);
  auto client = api_;
  // Copied into the coroutine's frame, since the sign-in below may outlive the controller.
  auto signIn = signIn_;
  const api::QrLoginPollDto body = pollBody(*loginId_, *pollSecret_);
  // Every failure, of the poll or of the sign-in it brings, is silent: the code is polled again.
  try {
    api::AppQrLoginPollResponseDto answer = co_await client->appAuthPollQrLogin(body);
    if (!self || self->generation_ != generation) co_return;
    switch (answer.status.member()) {
      case api::QrLoginStatus::scanned:
        // The phone's scan is announced once, though later polls keep answering the same until it
        // approves or denies.
        if (!self->scanned_) {
          self->scanned_ = true;
          emit self->changed();
        }
        self->schedule(generation);
        break;
      case api::QrLoginStatus::approved:
        if (!answer.session) {
          self->setView(QrView::expired);
          break;
        }
        // Nothing is scheduled after a completed sign-in; if it throws, the handler below resumes
        // polling, provided the generation still matches.
        co_await signIn(std::move(*answer.session));
        break;
      case api::QrLoginStatus::denied:
        self->message_ = self->strings_()(u"desk.qr.denied");
        self->setView(QrView::stopped);
        break;
      case api::QrLoginStatus::expired:
        self->setView(QrView::expired);
        break;
      case api::QrLoginStatus::pending:
      case api::QrLoginStatus::Unknown:
        self->schedule(generation);
        break;
    }
  } catch (...) {
    if (self && self->generation_ == generation) self->schedule(generation);
  }
}

// With the generation raised, a poll still in flight can neither change the view nor restart the
// timer.
void QrSignInController::close() {
  timer_->stop();
  ++generation_;
  setView(QrView::closed);
}

}  // namespace ivrelt

#include "moc_qr_sign_in_controller.cpp"
