/*
 * Shows the page with three password fields and drives a SetPasswordController from it. Typed text
 * goes straight into the controller's public fields, the save button or Enter in the last field
 * starts submit(), and changed() leads to render(), which repaints texts, errors and the enabled
 * state from the controller. The constructor creates the controller before its first render(),
 * because render() reads it. After a successful change the container's access data is invalidated
 * and the shops are reloaded.
 */
#include "app/auth/set_password_screen.h"

#include <QVBoxLayout>

#include "core/access/shop_access.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"

namespace ivrelt {

namespace {

// A plain function with a pointer parameter, which is copied into the coroutine's frame; a
// coroutine lambda would lose its captures together with the lambda object.
QCoro::Task<> reloadAfterChange(ProviderContainer* container) {
  container->invalidate(accessProvider);
  co_await container->notifier(sessionProvider).reloadShops();
}

void passwordField(QLineEdit* field, const char* hint) {
  field->setEchoMode(QLineEdit::Password);
  field->setProperty("autofillHint", QString::fromLatin1(hint));
}

}  // namespace

SetPasswordScreen::SetPasswordScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      title_(authText(QString(), &TextTheme::titleLarge)),
      body_(authText(QString(), &TextTheme::bodyMedium, &AppColors::inkSoft)),
      given_(labelledField(QString())),
      fresh_(labelledField(QString())),
      hint_(authText(QString(), &TextTheme::bodySmall, &AppColors::inkMuted)),
      repeat_(labelledField(QString())),
      save_(authButton(QString(), UiRole::filledButton)),
      signOut_(authButton(QString(), UiRole::textButton)) {
  setObjectName(QStringLiteral("setPasswordScreen"));
  // The problem callback may capture this: the controller is a child of the screen and checks that
  // it still exists before it calls back.
  SetPasswordController::Services services{container.read(apiProvider),
                                           [c = &container] { return reloadAfterChange(c); },
                                           [this](const ApiProblem& problem) { showProblem(this, problem); }};
  controller_ = new SetPasswordController(
      std::move(services), [this] { return t(this); }, this);
  given_.field->setObjectName(QStringLiteral("given"));
  fresh_.field->setObjectName(QStringLiteral("fresh"));
  repeat_.field->setObjectName(QStringLiteral("repeat"));
  save_->setObjectName(QStringLiteral("save"));
  signOut_->setObjectName(QStringLiteral("signOut"));
  passwordField(given_.field, "password");
  passwordField(fresh_.field, "newPassword");
  passwordField(repeat_.field, "newPassword");

  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setSpacing(12);
  column->addWidget(title_);
  column->addWidget(body_);
  column->addWidget(given_.box);
  column->addWidget(fresh_.box);
  column->addWidget(hint_);
  column->addWidget(repeat_.box);
  column->addWidget(save_);
  column->addWidget(signOut_, 0, Qt::AlignHCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AuthFrame(form, container));

  // textEdited fires for the user's edits only, not for setText(), so text put into a field by
  // code would not reach the controller.
  connect(given_.field, &QLineEdit::textEdited, controller_, [this](const QString& v) { controller_->given = v; });
  connect(fresh_.field, &QLineEdit::textEdited, controller_, [this](const QString& v) { controller_->fresh = v; });
  connect(repeat_.field, &QLineEdit::textEdited, controller_, [this](const QString& v) { controller_->repeat = v; });
  // Nobody waits for the task: its outcome comes back through changed() or the problem callback.
  const auto submit = [this] { runDetached(controller_->submit()); };
  connect(repeat_.field, &QLineEdit::returnPressed, this, submit);
  connect(save_, &QPushButton::clicked, this, submit);
  // Captures the container and not the screen, since signing out may remove this page while the
  // task still runs.
  connect(signOut_, &QPushButton::clicked, this,
          [c = &container] { runDetached(c->notifier(sessionProvider).signOut()); });
  connect(controller_, &SetPasswordController::changed, this, &SetPasswordScreen::render);
  // The labels and buttons were built with empty texts; this first call fills them.
  render();
  // The router focuses the page it opens: the keyboard then goes to the first field.
  setFocusProxy(given_.field);
  given_.field->setFocus();
}

void SetPasswordScreen::render() {
  const PosStrings strings = t(this);
  title_->setText(strings(u"m.setPasswordTitle"));
  body_->setText(strings(u"m.setPasswordBody"));
  given_.label->setText(strings(u"m.setPasswordGiven"));
  fresh_.label->setText(strings(u"m.newPassword"));
  hint_->setText(strings(u"m.passwordHint"));
  repeat_.label->setText(strings(u"m.setPasswordRepeat"));
  save_->setText(buttonLabel(strings(u"m.setPasswordSave")));
  signOut_->setText(buttonLabel(strings(u"m.signOut")));
  const SetPasswordErrors& errors = controller_->errors();
  setLine(given_.error, errors.given);
  setLine(fresh_.error, errors.fresh);
  setLine(repeat_.error, errors.repeat);
  setInputError(given_.field, errors.given.has_value());
  setInputError(fresh_.field, errors.fresh.has_value());
  setInputError(repeat_.field, errors.repeat.has_value());
  const bool busy = controller_->busy();
  // While a submit runs, nothing can be edited, sent again or signed out; the controller's last
  // changed() enables it all again.
  for (QWidget* w :
       {static_cast<QWidget*>(given_.field), static_cast<QWidget*>(fresh_.field), static_cast<QWidget*>(repeat_.field),
        static_cast<QWidget*>(save_), static_cast<QWidget*>(signOut_)}) {
    w->setEnabled(!busy);
  }
}

}  // namespace ivrelt

#include "moc_set_password_screen.cpp"
