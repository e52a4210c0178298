#include "app/auth/sign_in_screen.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/auth/qr_code_view.h"
#include "app/gate/app_gate.h"
#include "app/settings/device_settings.h"
#include "core/api/generated/models/auth.h"
#include "core/platform/url_launcher.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"

namespace ivrelt {

namespace {

QCoro::Task<> signInWith(ProviderContainer* container, api::AppSessionDto session) {
  co_await container->notifier(sessionProvider).signIn(std::move(session));
}

QVBoxLayout* column(QWidget* box, int spacing = 12) {
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// Replaces a panel's content: later, since the button being clicked may be what changed it.
void retire(QWidget*& content) {
  if (content == nullptr) return;
  content->hide();
  content->deleteLater();
  content = nullptr;
}

}  // namespace

SessionSink sessionSinkOf(ProviderContainer& container) {
  return [c = &container](api::AppSessionDto session) { return signInWith(c, std::move(session)); };
}

// ---- QR sign-in panel

QrSignInPanel::QrSignInPanel(std::shared_ptr<api::AppClient> api, SessionSink signIn, QWidget* parent)
    : Live<QWidget>(parent),
      controller_(new QrSignInController(
          std::move(api), std::move(signIn), [this] { return t(this); }, std::make_unique<QtOneShotTimer>(), this)) {
  setObjectName(QStringLiteral("qrPanel"));
  column(this, 0);
  connect(controller_, &QrSignInController::changed, this, &QrSignInPanel::render);
  render();
}

void QrSignInPanel::render() {
  const PosStrings strings = t(this);
  retire(content_);
  const QrView view = controller_->view();
  const auto fresh = [this] { return controller_->fresh(); };
  if (view == QrView::closed) {
    content_ = new BusyButton(strings(u"desk.qr.open"), fresh, {}, BusyButton::Style{.outlined = true});
    content_->setObjectName(QStringLiteral("qrOpen"));
    layout()->addWidget(content_);
    return;
  }
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("qrBox"));
  box->setFrameShape(QFrame::StyledPanel);
  auto* layout = column(box, 10);
  layout->setContentsMargins(16, 12, 16, 16);
  auto* header = new QHBoxLayout;
  header->addWidget(authText(strings(u"desk.qr.title"), &TextTheme::titleSmall), 1);
  auto* close = authButton(strings(u"desk.qr.close"), UiRole::textButton);
  close->setObjectName(QStringLiteral("qrClose"));
  connect(close, &QPushButton::clicked, controller_, &QrSignInController::close);
  header->addWidget(close);
  layout->addLayout(header);

  auto* body = new QWidget;
  body->setFixedSize(200, 200);
  auto* stack = new QGridLayout(body);
  stack->setContentsMargins(0, 0, 0, 0);
  const auto picture = [&](qreal opacity) {
    auto* code = new QrCodeView(controller_->qrText().value_or(QString()), 184, 8);
    code->setObjectName(QStringLiteral("qrCode"));
    code->setAccessibleName(strings(u"desk.qr.alt"));
    code->setOpacity(opacity);
    stack->addWidget(code, 0, 0, Qt::AlignCenter);
  };
  const auto over = [&](QWidget* w) { stack->addWidget(w, 0, 0, Qt::AlignCenter); };
  switch (view) {
    case QrView::loading:
      over(new Spinner(nullptr, 28));
      break;
    case QrView::showing:
      picture(controller_->scanned() ? 0.2 : 1.0);
      if (controller_->scanned()) {
        // As wide as the code, so that the lines wrap inside it instead of being cut.
        auto* note = authText(strings(u"desk.qr.scanned"), &TextTheme::titleSmall);
        note->setObjectName(QStringLiteral("qrScanned"));
        note->setAlignment(Qt::AlignCenter);
        note->setFixedWidth(184);
        over(note);
      }
      break;
    case QrView::expired: {
      picture(0.15);
      auto* note = new QWidget;
      auto* noteColumn = column(note, 8);
      noteColumn->addWidget(authText(strings(u"desk.qr.expired"), &TextTheme::titleSmall), 0, Qt::AlignHCenter);
      auto* reload = new BusyButton(strings(u"desk.qr.reload"), fresh);
      reload->setObjectName(QStringLiteral("qrReload"));
      noteColumn->addWidget(reload, 0, Qt::AlignHCenter);
      over(note);
      break;
    }
    case QrView::stopped: {
      auto* note = new QWidget;
      auto* noteColumn = column(note, 8);
      auto* message =
          authText(controller_->message().value_or(QString()), &TextTheme::bodyMedium, &AppColors::inkMuted);
      message->setObjectName(QStringLiteral("qrMessage"));
      message->setAlignment(Qt::AlignHCenter);
      noteColumn->addWidget(message);
      auto* again = new BusyButton(strings(u"desk.qr.again"), fresh, {}, BusyButton::Style{.outlined = true});
      again->setObjectName(QStringLiteral("qrAgain"));
      noteColumn->addWidget(again, 0, Qt::AlignHCenter);
      over(note);
      break;
    }
    case QrView::closed:
      break;
  }
  layout->addWidget(body, 0, Qt::AlignHCenter);
  int n = 0;
  for (const char16_t* key : {u"desk.qr.step1", u"desk.qr.step2", u"desk.qr.step3"}) {
    layout->addWidget(authText(QString::number(++n) + QStringLiteral(". ") + strings(key), &TextTheme::bodySmall,
                               &AppColors::inkMuted));
  }
  content_ = box;
  this->layout()->addWidget(content_);
}

// ---- Second-factor panel

SecondFactorPanel::SecondFactorPanel(SecondFactor factor, std::shared_ptr<api::AppClient> api, SessionSink signIn,
                                     std::function<void()> onBack, QWidget* parent)
    : Live<QWidget>(parent),
      controller_(new SecondFactorController(
          std::move(factor), std::move(api), std::move(signIn), [this] { return t(this); }, this)),
      onBack_(std::move(onBack)) {
  setObjectName(QStringLiteral("secondFactorPanel"));
  column(this, 0);
  connect(controller_, &SecondFactorController::changed, this, &SecondFactorPanel::render);
  render();
}

void SecondFactorPanel::render() {
  const PosStrings strings = t(this);
  SecondFactorController* c = controller_;
  retire(content_);
  content_ = new QWidget;
  auto* layout = column(content_);
  const auto title = [&](const char16_t* key) {
    auto* l = authText(strings(key), &TextTheme::titleLarge);
    l->setObjectName(QStringLiteral("title"));
    layout->addWidget(l);
  };
  const auto body = [&](const QString& text) {
    layout->addWidget(authText(text, &TextTheme::bodyMedium, &AppColors::inkSoft));
  };
  const auto textButton = [&](const QString& text, const char* name, std::function<void()> action) {
    auto* b = authButton(text, UiRole::textButton);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, std::move(action));
    layout->addWidget(b, 0, Qt::AlignLeft);
  };
  const auto codeField = [&](std::function<QCoro::Task<>()> main, const QString& buttonText) {
    LabelledField f =
        labelledField(c->recoveryMode() ? strings(u"desk.2fa.recoveryLabel") : strings(u"desk.signIn.code"));
    f.field->setObjectName(QStringLiteral("code"));
    if (c->recoveryMode()) {
      f.field->setMaxLength(12);
      f.field->setInputMethodHints(Qt::ImhPreferUppercase);
    } else {
      digitsOnly(f.field, 6);
    }
    f.field->setText(c->code);
    connect(f.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->code = v; });
    layout->addWidget(f.box);
    auto* button = new BusyButton(buttonText, main);
    button->setObjectName(QStringLiteral("mainAction"));
    connect(f.field, &QLineEdit::returnPressed, button, &QPushButton::click);
    layout->addWidget(button);
    QMetaObject::invokeMethod(f.field, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
  };
  const QString hint = emailHintOf(c->factor()).value_or(QString());
  switch (c->stage()) {
    case SecondFactorStage::enter:
      if (c->emailForm()) {
        title(u"desk.2fa.emailTitle");
        body(strings(u"desk.2fa.emailBody", {{QStringLiteral("to"), hint}}));
        codeField([c] { return c->verify(); }, strings(u"desk.signIn.verify"));
        textButton(strings(u"desk.2fa.resend"), "resend", [c] { runDetached(c->resend()); });
      } else {
        title(u"desk.signIn.totpTitle");
        body(strings(u"desk.signIn.totpBody"));
        codeField([c] { return c->verify(); }, strings(u"desk.signIn.verify"));
        if (emailHintOf(c->factor())) {
          textButton(strings(u"desk.2fa.emailInstead"), "emailInstead", [c] { runDetached(c->useEmail()); });
        }
        textButton(strings(c->recoveryMode() ? u"desk.2fa.useApp" : u"desk.2fa.recovery"), "recovery",
                   [c] { c->toggleRecovery(); });
      }
      break;
    case SecondFactorStage::choose: {
      title(u"desk.2fa.setupTitle");
      body(strings(u"desk.2fa.setupBody"));
      const auto* setUp = std::get_if<SetUpSecondFactor>(&c->factor());
      const bool canUseEmail = setUp != nullptr && setUp->canUseEmail;
      const auto tile = [&](const QString& heading, const QString& note, const char* name, bool enabled,
                            api::TwoFactorMethod method) {
        auto* t = new QPushButton;
        t->setObjectName(QString::fromLatin1(name));
        setUiRole(t, UiRole::outlinedButton);
        auto* tileColumn = new QVBoxLayout(t);
        tileColumn->setContentsMargins(14, 10, 14, 10);
        tileColumn->addWidget(authText(heading, &TextTheme::titleSmall));
        tileColumn->addWidget(authText(note, &TextTheme::bodySmall, &AppColors::inkMuted));
        t->setMinimumHeight(72);
        for (auto* child : t->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (enabled) {
          connect(t, &QPushButton::clicked, this, [c, method] { runDetached(c->choose(method)); });
        } else {
          t->setEnabled(false);
          auto* dim = new QGraphicsOpacityEffect(t);
          dim->setOpacity(0.6);
          t->setGraphicsEffect(dim);
        }
        layout->addWidget(t);
      };
      tile(strings(u"desk.2fa.app"), strings(u"desk.2fa.appNote"), "methodApp", true, api::TwoFactorMethod::totp);
      tile(strings(u"desk.2fa.email"),
           canUseEmail ? strings(u"desk.2fa.emailNote", {{QStringLiteral("to"), hint}})
                       : strings(u"desk.2fa.emailUnavailable"),
           "methodEmail", canUseEmail, api::TwoFactorMethod::email);
      layout->addWidget(authText(strings(u"desk.2fa.skipNote"), &TextTheme::bodySmall, &AppColors::inkMuted));
      textButton(strings(u"desk.2fa.skip"), "skip", [c] { runDetached(c->skip()); });
      break;
    }
    case SecondFactorStage::app: {
      title(u"desk.2fa.app");
      body(strings(u"desk.2fa.scanBody"));
      if (c->setupUri()) {
        auto* code = new QrCodeView(*c->setupUri(), 164, 8);
        code->setObjectName(QStringLiteral("setupQr"));
        layout->addWidget(code, 0, Qt::AlignHCenter);
      }
      layout->addWidget(authText(strings(u"desk.2fa.key"), &TextTheme::bodySmall, &AppColors::inkSoft));
      auto* key = new QLabel(c->setupSecret().value_or(QString()));
      key->setObjectName(QStringLiteral("setupKey"));
      key->setTextInteractionFlags(Qt::TextSelectableByMouse);
      key->setFont(QFont(QStringLiteral("GeistMono")));
      layout->addWidget(key);
      codeField([c] { return c->confirm(); }, strings(u"desk.2fa.turnOn"));
      textButton(strings(u"desk.2fa.another"), "another", [c] { c->chooseAnother(); });
      break;
    }
    case SecondFactorStage::email:
      title(u"desk.2fa.emailTitle");
      body(strings(u"desk.2fa.emailBody", {{QStringLiteral("to"), c->setupEmailHint().value_or(QString())}}));
      codeField([c] { return c->confirm(); }, strings(u"desk.2fa.turnOn"));
      textButton(strings(u"desk.2fa.resend"), "resend", [c] { runDetached(c->resend()); });
      textButton(strings(u"desk.2fa.another"), "another", [c] { c->chooseAnother(); });
      break;
    case SecondFactorStage::codes: {
      title(u"desk.2fa.codesTitle");
      body(strings(u"desk.2fa.codesBody"));
      auto* codes = new QLabel(c->codesText());
      codes->setObjectName(QStringLiteral("recoveryCodes"));
      codes->setTextInteractionFlags(Qt::TextSelectableByMouse);
      codes->setFont(QFont(QStringLiteral("GeistMono")));
      layout->addWidget(codes);
      auto* copy = authButton(strings(u"desk.2fa.copy"), UiRole::outlinedButton);
      copy->setObjectName(QStringLiteral("copy"));
      connect(copy, &QPushButton::clicked, c, &SecondFactorController::copyCodes);
      layout->addWidget(copy, 0, Qt::AlignLeft);
      auto* saved = new BusyButton(strings(u"desk.2fa.saved"), [c] { return c->finish(); });
      saved->setObjectName(QStringLiteral("saved"));
      layout->addWidget(saved);
      break;
    }
  }
  auto* info = authText(QString(), &TextTheme::bodySmall, &AppColors::inkMuted);
  setLine(info, c->info());
  layout->addWidget(info);
  auto* error = authText(QString(), &TextTheme::bodyMedium, &AppColors::bad);
  error->setObjectName(QStringLiteral("error"));
  setLine(error, c->error());
  layout->addWidget(error);
  if (c->canGoBack()) {
    textButton(strings(u"desk.2fa.back"), "back", [this] {
      if (onBack_) onBack_();
    });
  }
  this->layout()->addWidget(content_);
}

// ---- Sign-in screen

SignInScreen::SignInScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      api_(container.read(bareApiProvider)),
      controller_(new SignInController(
          api_, sessionSinkOf(container), [this] { return t(this); }, this)),
      pages_(new QStackedWidget),
      form_(new QWidget),
      title_(authText(QString(), &TextTheme::titleLarge)),
      body_(authText(QString(), &TextTheme::bodyMedium, &AppColors::inkSoft)),
      posNote_(authText(QString(), &TextTheme::bodySmall, &AppColors::brandInk)),
      totp_(labelledField(QString())),
      identifier_(labelledField(QString())),
      password_(labelledField(QString())),
      eye_(new QToolButton),
      codeSent_(authText(QString(), &TextTheme::bodySmall, &AppColors::inkSoft)),
      oneTimeCode_(labelledField(QString())),
      error_(authText(QString(), &TextTheme::bodyMedium, &AppColors::bad)),
      switch_(authButton(QString(), UiRole::textButton)),
      forgot_(authButton(QString(), UiRole::textButton)),
      qrSlot_(new QWidget),
      noAccount_(authText(QString(), &TextTheme::bodySmall, &AppColors::inkMuted)) {
  setObjectName(QStringLiteral("signInScreen"));
  title_->setObjectName(QStringLiteral("title"));
  posNote_->setObjectName(QStringLiteral("posNote"));
  totp_.field->setObjectName(QStringLiteral("totpCode"));
  identifier_.field->setObjectName(QStringLiteral("identifier"));
  password_.field->setObjectName(QStringLiteral("password"));
  oneTimeCode_.field->setObjectName(QStringLiteral("oneTimeCode"));
  error_->setObjectName(QStringLiteral("error"));
  setSubmitLabel(t(this)(controller_->submitKey()));
  switch_->setObjectName(QStringLiteral("switchMode"));
  forgot_->setObjectName(QStringLiteral("forgot"));
  eye_->setObjectName(QStringLiteral("eye"));
  identifier_.field->setProperty("autofillHint", QStringLiteral("username"));
  password_.field->setProperty("autofillHint", QStringLiteral("password"));
  digitsOnly(totp_.field, 6);
  digitsOnly(oneTimeCode_.field, 6);
  eye_->setText(QStringLiteral("👁"));
  eye_->setAutoRaise(true);
  eye_->setCursor(Qt::PointingHandCursor);
  password_.field->setTextMargins(0, 0, 28, 0);
  auto* eyeRow = new QHBoxLayout(password_.field);
  eyeRow->setContentsMargins(0, 0, 4, 0);
  eyeRow->addStretch(1);
  eyeRow->addWidget(eye_);
  noAccount_->setAlignment(Qt::AlignHCenter);
  column(qrSlot_, 0);

  auto* layout = column(form_);
  layout->addWidget(title_);
  layout->addWidget(body_);
  layout->addWidget(posNote_);
  layout->addWidget(totp_.box);
  layout->addWidget(identifier_.box);
  layout->addWidget(password_.box);
  layout->addWidget(codeSent_);
  layout->addWidget(oneTimeCode_.box);
  layout->addWidget(error_);
  layout->addWidget(submit_);
  auto* links = new QHBoxLayout;
  links->addWidget(switch_);
  links->addStretch(1);
  links->addWidget(forgot_);
  layout->addLayout(links);
  layout->addWidget(qrSlot_);
  layout->addWidget(noAccount_);
  pages_->addWidget(form_);
  auto* outer = column(this, 0);
  outer->addWidget(new AuthFrame(pages_, container));

  SignInController* c = controller_;
  connect(identifier_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->identifier = v; });
  connect(password_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->password = v; });
  connect(oneTimeCode_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->oneTimeCode = v; });
  connect(totp_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->authenticatorCode = v; });
  connect(identifier_.field, &QLineEdit::returnPressed, this, [this] {
    if (controller_->identifierEnterSubmits()) {
      submit_->click();
    } else {
      password_.field->setFocus();
    }
  });
  for (QLineEdit* f : {password_.field, oneTimeCode_.field, totp_.field}) {
    connect(f, &QLineEdit::returnPressed, this, [this] { submit_->click(); });
  }
  connect(eye_, &QToolButton::clicked, c, &SignInController::togglePasswordHidden);
  connect(switch_, &QPushButton::clicked, c, &SignInController::switchMode);
  connect(forgot_, &QPushButton::clicked, this, &SignInScreen::forgot);
  connect(c, &SignInController::changed, this, &SignInScreen::render);
  auto* watch = new Watch(this, container);
  watch->on(deviceSettingsProvider, [this](const DeviceSettings& s) {
    posLock_ = s.posLock;
    render();
  });
  render();
  // The router focuses the page it opens: the keyboard then goes to the email field.
  setFocusProxy(identifier_.field);
  identifier_.field->setFocus();
}

// A busy button keeps its label; a new label is a new button.
void SignInScreen::setSubmitLabel(const QString& label) {
  if (submit_ != nullptr && submitLabel_ == label) return;
  submitLabel_ = label;
  auto* next = new BusyButton(label, [this] { return controller_->submit(); });
  next->setObjectName(QStringLiteral("submit"));
  if (submit_ != nullptr) {
    form_->layout()->replaceWidget(submit_, next);
    submit_->hide();
    submit_->deleteLater();
  }
  submit_ = next;
}

void SignInScreen::forgot() {
  const auto url = forgotPasswordUrl(currentConfig(container_.read(appConfigProvider)));
  if (!url) return;
  auto* services = container_.read(platformServicesProvider);
  if (auto* launcher = services != nullptr ? services->get<platform::UrlLauncher>() : nullptr) launcher->openUrl(*url);
}

void SignInScreen::render() {
  const PosStrings strings = t(this);
  SignInController* c = controller_;

  if (c->challenge()) {
    if (!factorPanel_) {
      factorPanel_ =
          new SecondFactorPanel(*c->challenge(), api_, sessionSinkOf(container_), [c] { c->dropChallenge(); });
      pages_->addWidget(factorPanel_);
    }
    pages_->setCurrentWidget(factorPanel_);
  } else {
    pages_->setCurrentWidget(form_);
    if (factorPanel_) {
      factorPanel_->hide();
      factorPanel_->deleteLater();
      factorPanel_ = nullptr;
    }
  }

  const bool totpStep = c->authenticatorStep();
  const bool code = c->mode() == SignInMode::code;
  title_->setText(strings(c->titleKey()));
  body_->setText(strings(c->bodyKey()));
  posNote_->setText(QStringLiteral("🖥  ") + strings(u"desk.posMode.signIn"));
  posNote_->setVisible(posLock_);
  totp_.label->setText(strings(u"desk.signIn.code"));
  totp_.box->setVisible(totpStep);
  identifier_.label->setText(strings(u"desk.signIn.identifier"));
  identifier_.box->setVisible(!totpStep);
  identifier_.field->setEnabled(!c->codeSent());
  password_.label->setText(strings(u"desk.signIn.password"));
  password_.box->setVisible(!code && !totpStep);
  password_.field->setEchoMode(c->passwordHidden() ? QLineEdit::Password : QLineEdit::Normal);
  eye_->setToolTip(strings(u"desk.signIn.password"));
  codeSent_->setText(strings(u"desk.signIn.codeSent", {{QStringLiteral("to"), identifierAsSent(c->identifier)}}));
  codeSent_->setVisible(code && c->codeSent());
  oneTimeCode_.label->setText(strings(u"desk.signIn.code"));
  oneTimeCode_.box->setVisible(code && c->codeSent());
  syncText(identifier_.field, c->identifier);
  syncText(password_.field, c->password);
  syncText(oneTimeCode_.field, c->oneTimeCode);
  syncText(totp_.field, c->authenticatorCode);
  setLine(error_, c->error());
  setSubmitLabel(strings(c->submitKey()));
  switch_->setText(buttonLabel(strings(c->switchKey())));
  switch_->setVisible(!totpStep);
  forgot_->setText(buttonLabel(strings(u"desk.signIn.forgot")));
  forgot_->setVisible(!code && !totpStep);
  noAccount_->setText(strings(u"desk.signIn.noAccount"));

  if (c->qrPanelShown() && !qrPanel_) {
    qrPanel_ = new QrSignInPanel(api_, sessionSinkOf(container_));
    qrSlot_->layout()->addWidget(qrPanel_);
  } else if (!c->qrPanelShown() && qrPanel_) {
    // Removing the panel ends its polling.
    qrPanel_->controller()->close();
    qrPanel_->hide();
    qrPanel_->deleteLater();
    qrPanel_ = nullptr;
  }
  qrSlot_->setVisible(qrPanel_ != nullptr);

  if (totpStep && !totp_.field->hasFocus()) totp_.field->setFocus();
  if (code && c->codeSent() && !totpStep && !oneTimeCode_.field->hasFocus()) oneTimeCode_.field->setFocus();
}

}  // namespace ivrelt
