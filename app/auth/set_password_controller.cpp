/*
 * Runs a password change from three typed fields to the reloaded session. submit() checks the
 * fields first, and only when there is no error raises busy_, sends the change and awaits the
 * reload. Results reach the owner through changed(), after which errors() and busy() are to be
 * read again.
 */
#include "app/auth/set_password_controller.h"

#include <QPointer>

#include "core/api/generated/models/account.h"
#include "core/api/generated/models/common.h"
#include "core/async/async.h"

namespace ivrelt {

namespace {

api::ChangePasswordDto changeBody(QString current, QString fresh) {
  api::ChangePasswordDto body;
  body.currentPassword = std::move(current);
  body.newPassword = std::move(fresh);
  return body;
}

}  // namespace

SetPasswordErrors validateNewPassword(const PosStrings& strings, const QString& given, const QString& fresh,
                                      const QString& repeat) {
  SetPasswordErrors errors;
  if (given.isEmpty()) errors.given = strings(u"m.fieldRequired");
  // Counts UTF-16 units, so 9 fail and 10 pass; a short password gets this message even when it
  // also equals the given one.
  if (fresh.size() < 10) {
    errors.fresh = strings(u"m.passwordTooShort");
  } else if (fresh == given) {
    errors.fresh = strings(u"m.setPasswordSame");
  }
  if (repeat != fresh) errors.repeat = strings(u"m.setPasswordMismatch");
  return errors;
}

SetPasswordController::SetPasswordController(Services services, StringsSource strings, QObject* parent)
    : QObject(parent), services_(std::move(services)), strings_(std::move(strings)) {}

QCoro::Task<> SetPasswordController::submit() {
  errors_.given.reset();
  if (busy_) {
    emit changed();
    co_return;
  }
  const PosStrings strings = strings_();
  errors_ = validateNewPassword(strings, given, fresh, repeat);
  if (errors_.any()) {
    emit changed();
    co_return;
  }
  busy_ = true;
  emit changed();
  // The controller may be destroyed while a call is awaited, so what is used afterwards is copied
  // into the coroutine, and members are then reached only through self.
  QPointer<SetPasswordController> self(this);
  auto client = services_.api;
  auto reload = services_.reload;
  auto showProblem = services_.showProblem;
  const api::ChangePasswordDto body = changeBody(given, fresh);
  // busy is cleared on every way out while the screen stands, failures not of the service included.
  struct ClearBusy {
    explicit ClearBusy(QPointer<SetPasswordController> owner) : self(std::move(owner)) {}
    QPointer<SetPasswordController> self;
    ~ClearBusy() {
      if (self) {
        self->busy_ = false;
        emit self->changed();
      }
    }
  };
  const ClearBusy clearBusy(self);
  try {
    co_await apiCall(client->appMeChangePassword(body));
    co_await reload();
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    if (problem.status() == 401) {
      // Not announced here: clearBusy goes out of scope after this, and its changed() shows the
      // error together with the end of the busy state.
      self->errors_.given = strings(u"m.setPasswordGivenWrong");
    } else if (showProblem) {
      showProblem(problem);
    }
  }
}

}  // namespace ivrelt

#include "moc_set_password_controller.cpp"
