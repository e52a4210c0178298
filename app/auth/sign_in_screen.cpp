/*
 * Builds the sign-in page: a form for a password or a one-time code, a QR panel below it, and a
 * second-factor panel that takes the form's place while the controller holds a challenge. The
 * three widgets work alike: input goes to a controller, its changed() signal calls render(), and
 * render() sets texts and visibility from the controller's state. Each controller is given a
 * SessionSink, made here by sessionSinkOf(), that passes a session to the container's session
 * notifier. SignInScreen::render() also creates and removes the two panels, so their lifetime
 * follows the sign-in controller's state.
 */
#include "app/auth/sign_in_screen.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <initializer_list>

#include "app/auth/qr_code_view.h"
#include "app/gate/app_gate.h"
#include "app/settings/device_settings.h"
#include "core/api/generated/models/auth.h"
#include "core/platform/paint_marks.h"
#include "core/platform/url_launcher.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme_fonts.h"

namespace ivrelt {

namespace {

// Both arguments are held by value in the coroutine's frame, so the session stays alive until
// signIn() takes it, even after the sink that started this has returned.
QCoro::Task<> signInWith(ProviderContainer* container, api::AppSessionDto session) {
  co_await container->notifier(sessionProvider).signIn(std::move(session));
}

// The password toggle: an open eye while the password is hidden (pressing shows it), the kit's
// struck-through eye while it shows.
QIcon eyeIcon(bool passwordHidden, const QColor& color) {
  constexpr int kSize = 18;
  if (!passwordHidden) return glyphIcon(Glyph::eyeOff, color, kSize);
  static constexpr char kOpenEye[] =
      "M2.5 12C5 7.5 8.5 5.5 12 5.5C15.5 5.5 19 7.5 21.5 12C19 16.5 15.5 18.5 12 18.5C8.5 18.5 5 16.5 2.5 12 Z O12 12 "
      "3";
  return QIcon(paintedPixmap(
      kSize, 2.0, [&color](QPainter& painter, const QRectF& box) { paintGlyphPath(painter, kOpenEye, box, color); }));
}

QVBoxLayout* column(QWidget* box, int spacing = 12) {
  // Constructing the layout with the box installs it there, so a box goes through here once. Later
  // additions reach it through layout(), as makeBox() and SignInScreen::render() do.
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// A text button of a panel, its action bound once.
QPushButton* panelButton(QWidget* owner, const char* name, std::function<void()> action) {
  auto* b = authButton(QString(), UiRole::textButton);
  b->setObjectName(QString::fromLatin1(name));
  // The owner is the connection's context object: once it is destroyed the action is no longer
  // called, so the action may hold pointers that live as long as the owner.
  QObject::connect(b, &QPushButton::clicked, owner, std::move(action));
  return b;
}

void showAll(std::initializer_list<QWidget*> widgets, bool visible) {
  for (QWidget* w : widgets) w->setVisible(visible);
}

// A button holding a column of labels, as tall as they are at its width: the push button's own
// size ignores its layout, and the style sheet replaces a minimum height set on it.
class TileButton final : public QPushButton {
 public:
  // The labels can need more lines at a narrow width, so the height must follow the width. The
  // policy flag, hasHeightForWidth() and heightForWidth() tell the surrounding layout the same
  // thing and have to stay in step.
  TileButton() {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // Needs a layout on the button already, as layout() is not tested for null here or in the two
  // methods below that use it. The push button's own hint serves as the lower bound.
  QSize sizeHint() const override { return layout()->totalSizeHint().expandedTo(QPushButton::sizeHint()); }
  QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
};

// A note laid over the QR code: lines in a column, centred.
QWidget* overlay(std::initializer_list<QWidget*> lines) {
  // Made without a parent: the layout that later takes the note in adopts it, just as addWidget()
  // below hands the lines over to the note.
  auto* note = new QWidget;
  auto* noteColumn = column(note, 8);
  for (QWidget* w : lines) noteColumn->addWidget(w, 0, Qt::AlignHCenter);
  return note;
}

}  // namespace

SessionSink sessionSinkOf(ProviderContainer& container) {
  // The sink keeps only the container's address, so the container has to outlive every copy of it,
  // sign-ins still running included.
  return [c = &container](api::AppSessionDto session) { return signInWith(c, std::move(session)); };
}

// ---- QR sign-in panel

QrSignInPanel::QrSignInPanel(std::shared_ptr<api::AppClient> api, SessionSink signIn, QWidget* parent)
    : Live<QWidget>(parent),
      controller_(new QrSignInController(
          std::move(api), std::move(signIn), [this] { return t(this); }, std::make_unique<QtOneShotTimer>(), this)) {
  setObjectName(QStringLiteral("qrPanel"));
  const auto fresh = [this] { return controller_->fresh(); };
  // Only this button exists at first. Its action starts a fresh code, and render() builds the rest
  // once the controller's view is no longer closed.
  open_ = new BusyButton(QString(), fresh, {}, BusyButton::Style{.outlined = true});
  open_->setObjectName(QStringLiteral("qrOpen"));

  column(this, 0)->addWidget(open_);
  connect(controller_, &QrSignInController::changed, this, &QrSignInPanel::render);
  render();
}

// Made the first time the panel leaves its closed view: the sign-in page opens without it.
void QrSignInPanel::makeBox() {
  const auto fresh = [this] { return controller_->fresh(); };
  box_ = new QFrame;
  box_->setObjectName(QStringLiteral("qrBox"));
  box_->setFrameShape(QFrame::StyledPanel);
  auto* layout = column(box_, 10);
  layout->setContentsMargins(16, 12, 16, 16);
  auto* header = new QHBoxLayout;
  title_ = authText(QString(), &TextTheme::titleSmall);
  header->addWidget(title_, 1);
  close_ = authButton(QString(), UiRole::textButton);
  close_->setObjectName(QStringLiteral("qrClose"));
  connect(close_, &QPushButton::clicked, controller_, &QrSignInController::close);
  header->addWidget(close_);
  layout->addLayout(header);

  // The code with whatever stands over it, one at a time, in one cell.
  auto* body = new QWidget;
  // A fixed square keeps the panel from changing its height as the code, the spinner and the notes
  // take turns in it.
  body->setFixedSize(200, 200);
  auto* stack = new QGridLayout(body);
  stack->setContentsMargins(0, 0, 0, 0);
  code_ = new QrCodeView(QString(), 184, 8);
  code_->setObjectName(QStringLiteral("qrCode"));
  spinner_ = new Spinner(nullptr, 28);
  // As wide as the code, so that the lines wrap inside it instead of being cut.
  scanned_ = authText(QString(), &TextTheme::titleSmall);
  scanned_->setObjectName(QStringLiteral("qrScanned"));
  scanned_->setAlignment(Qt::AlignCenter);
  scanned_->setFixedWidth(184);
  expiredText_ = authText(QString(), &TextTheme::titleSmall);
  reload_ = new BusyButton(QString(), fresh);
  reload_->setObjectName(QStringLiteral("qrReload"));
  expired_ = overlay({expiredText_, reload_});
  message_ = authText(QString(), &TextTheme::bodyMedium, &AppColors::inkMuted);
  message_->setObjectName(QStringLiteral("qrMessage"));
  message_->setAlignment(Qt::AlignHCenter);
  again_ = new BusyButton(QString(), fresh, {}, BusyButton::Style{.outlined = true});
  again_->setObjectName(QStringLiteral("qrAgain"));
  stopped_ = overlay({message_, again_});
  // A grid layout accepts several widgets in one cell. Later ones are stacked above earlier ones,
  // so the code must come first for the scanned and expired notes to lie over it; which of them
  // show is up to render().
  for (QWidget* w : std::initializer_list<QWidget*>{code_, spinner_, scanned_, expired_, stopped_}) {
    stack->addWidget(w, 0, 0, Qt::AlignCenter);
  }
  layout->addWidget(body, 0, Qt::AlignHCenter);
  // The count has to match the three step keys in render(), which indexes steps_ by their
  // position.
  for (int i = 0; i < 3; ++i) {
    steps_.append(authText(QString(), &TextTheme::bodySmall, &AppColors::inkMuted));
    layout->addWidget(steps_.back());
  }
  // Goes below the opening button, into the column the constructor put on the panel. The box stays
  // from then on and is only hidden when the panel closes.
  this->layout()->addWidget(box_);
}

void QrSignInPanel::render() {
  const PosStrings strings = t(this);
  const QrView view = controller_->view();
  // The scanned note counts only while a code is showing; in an expired or stopped view a scan
  // reported earlier has no effect on the display.
  const bool scanned = view == QrView::showing && controller_->scanned();
  open_->setLabel(strings(u"desk.qr.open"));
  open_->setVisible(view == QrView::closed);
  // Before makeBox() has run, the box's widgets do not exist, and everything below uses them. A
  // closed panel without a box therefore ends here, while one that was opened before goes on and
  // hides its box.
  if (box_ == nullptr && view == QrView::closed) return;
  if (box_ == nullptr) makeBox();
  box_->setVisible(view != QrView::closed);
  title_->setText(strings(u"desk.qr.title"));
  close_->setText(buttonLabel(strings(u"desk.qr.close")));
  code_->setText(controller_->qrText().value_or(QString()));
  code_->setAccessibleName(strings(u"desk.qr.alt"));
  // The code is faded when something lies over it: 0.15 under the expired note, 0.2 under the
  // scanned one, and 1.0 when it is there to be scanned.
  code_->setOpacity(view == QrView::expired ? 0.15 : scanned ? 0.2 : 1.0);
  code_->setVisible(view == QrView::showing || view == QrView::expired);
  spinner_->setVisible(view == QrView::loading);
  scanned_->setText(strings(u"desk.qr.scanned"));
  scanned_->setVisible(scanned);
  expiredText_->setText(strings(u"desk.qr.expired"));
  reload_->setLabel(strings(u"desk.qr.reload"));
  expired_->setVisible(view == QrView::expired);
  message_->setText(controller_->message().value_or(QString()));
  again_->setLabel(strings(u"desk.qr.again"));
  stopped_->setVisible(view == QrView::stopped);
  int n = 0;
  for (const char16_t* key : {u"desk.qr.step1", u"desk.qr.step2", u"desk.qr.step3"}) {
    // n counts from 0 for the index and is shown from 1, so steps_[0] begins with "1. ".
    steps_[n]->setText(QString::number(n + 1) + QStringLiteral(". ") + strings(key));
    ++n;
  }
}

// ---- Second-factor panel

SecondFactorPanel::SecondFactorPanel(SecondFactor factor, std::shared_ptr<api::AppClient> api, SessionSink signIn,
                                     std::function<void()> onBack, QWidget* parent)
    : Live<QWidget>(parent),
      controller_(new SecondFactorController(
          std::move(factor), std::move(api), std::move(signIn), [this] { return t(this); }, this)),
      onBack_(std::move(onBack)) {
  setObjectName(QStringLiteral("secondFactorPanel"));
  // The key and the recovery codes are monospaced: their family may not be registered yet.
  if (!registerFonts()) qWarning("Some bundled fonts could not be loaded");
  // The lambdas below capture this pointer by value. The controller is created as a child of the
  // panel, so both go together.
  SecondFactorController* c = controller_;
  title_ = authText(QString(), &TextTheme::titleLarge);
  title_->setObjectName(QStringLiteral("title"));
  body_ = authText(QString(), &TextTheme::bodyMedium, &AppColors::inkSoft);

  // Builds one method button. The method is captured by value in the click handler, because the
  // handler runs long after this lambda has returned.
  const auto tile = [this](const char* name, api::TwoFactorMethod method) {
    Tile t;
    t.button = new TileButton;
    t.button->setObjectName(QString::fromLatin1(name));
    setUiRole(t.button, UiRole::outlinedButton);
    auto* tileColumn = new QVBoxLayout(t.button);
    tileColumn->setContentsMargins(14, 10, 14, 10);
    t.heading = authText(QString(), &TextTheme::titleSmall);
    t.note = authText(QString(), &TextTheme::bodySmall, &AppColors::inkMuted);
    tileColumn->addWidget(t.heading);
    tileColumn->addWidget(t.note);
    // The labels cover most of the button and would otherwise be the widgets under the mouse; made
    // transparent, they let hover and clicks reach the button. This has to follow the two
    // addWidget() calls, which make the labels its children.
    for (auto* child : t.button->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Dims the tile while it cannot be chosen.
    t.dim = new QGraphicsOpacityEffect(t.button);
    t.dim->setOpacity(0.6);
    // The effect starts switched off; render() turns it on for the email tile when that method
    // cannot be used.
    t.dim->setEnabled(false);
    t.button->setGraphicsEffect(t.dim);
    connect(t.button, &QPushButton::clicked, this, [c = controller_, method] { runDetached(c->choose(method)); });
    return t;
  };
  appTile_ = tile("methodApp", api::TwoFactorMethod::totp);
  emailTile_ = tile("methodEmail", api::TwoFactorMethod::email);
  skipNote_ = authText(QString(), &TextTheme::bodySmall, &AppColors::inkMuted);
  skip_ = panelButton(this, "skip", [c] { runDetached(c->skip()); });

  setupQr_ = new QrCodeView(QString(), 164, 8);
  setupQr_->setObjectName(QStringLiteral("setupQr"));
  keyCaption_ = authText(QString(), &TextTheme::bodySmall, &AppColors::inkSoft);
  key_ = new QLabel;
  key_->setObjectName(QStringLiteral("setupKey"));
  // Plain text, so that the label shows the characters as they come and does not try to read them
  // as rich text. Selecting by mouse lets the user copy the key by hand.
  key_->setTextFormat(Qt::PlainText);
  key_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  key_->setFont(QFont(QStringLiteral("GeistMono")));
  codes_ = new QLabel;
  codes_->setObjectName(QStringLiteral("recoveryCodes"));
  codes_->setTextFormat(Qt::PlainText);
  codes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  codes_->setFont(QFont(QStringLiteral("GeistMono")));
  copy_ = authButton(QString(), UiRole::outlinedButton);
  copy_->setObjectName(QStringLiteral("copy"));
  connect(copy_, &QPushButton::clicked, c, &SecondFactorController::copyCodes);
  saved_ = new BusyButton(QString(), [c] { return c->finish(); });
  saved_->setObjectName(QStringLiteral("saved"));

  code_ = labelledField(QString());
  code_.field->setObjectName(QStringLiteral("code"));
  // Kept in a member because render() takes the validator off the field for recovery codes and
  // puts the same one back afterwards.
  digits_ = new DigitsValidator(6, code_.field);
  // Only the user's typing triggers this, so the text that render() writes back into the field
  // does not come round again as an edit.
  connect(code_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->code = v; });
  // Created without an action: render() gives it one that fits the stage, and the constructor's
  // own render() does so before the panel can be used.
  main_ = new BusyButton(QString(), {});
  main_->setObjectName(QStringLiteral("mainAction"));
  // Enter goes through the button and not straight to the controller, so it does nothing while the
  // button is disabled and runs whichever action render() set last.
  connect(code_.field, &QLineEdit::returnPressed, main_, &QPushButton::click);
  emailInstead_ = panelButton(this, "emailInstead", [c] { runDetached(c->useEmail()); });
  recovery_ = panelButton(this, "recovery", [c] { c->toggleRecovery(); });
  resend_ = panelButton(this, "resend", [c] { runDetached(c->resend()); });
  another_ = panelButton(this, "another", [c] { c->chooseAnother(); });

  info_ = authText(QString(), &TextTheme::bodySmall, &AppColors::inkMuted);
  error_ = authText(QString(), &TextTheme::bodyMedium, &AppColors::bad);
  error_->setObjectName(QStringLiteral("error"));
  back_ = panelButton(this, "back", [this] {
    // The callback may be empty. In this page it drops the challenge, which leads to the removal
    // of this very panel during the click.
    if (onBack_) onBack_();
  });

  // One column for every stage, in the order each shows its part of it.
  auto* layout = column(this);
  layout->addWidget(title_);
  layout->addWidget(body_);
  layout->addWidget(appTile_.button);
  layout->addWidget(emailTile_.button);
  layout->addWidget(skipNote_);
  layout->addWidget(skip_, 0, Qt::AlignLeft);
  layout->addWidget(setupQr_, 0, Qt::AlignHCenter);
  layout->addWidget(keyCaption_);
  layout->addWidget(key_);
  layout->addWidget(codes_);
  layout->addWidget(copy_, 0, Qt::AlignLeft);
  layout->addWidget(saved_);
  layout->addWidget(code_.box);
  layout->addWidget(main_);
  for (QWidget* b : {emailInstead_, recovery_, resend_, another_}) layout->addWidget(b, 0, Qt::AlignLeft);
  layout->addWidget(info_);
  layout->addWidget(error_);
  layout->addWidget(back_, 0, Qt::AlignLeft);
  connect(c, &SecondFactorController::changed, this, &SecondFactorPanel::render);
  render();
}

// Sets every widget on each call, not only those of the current stage, so no text or visibility is
// left over from the stage before. A widget added to the panel needs its visibility set here too.
void SecondFactorPanel::render() {
  const PosStrings strings = t(this);
  SecondFactorController* c = controller_;
  const SecondFactorStage stage = c->stage();
  const bool enter = stage == SecondFactorStage::enter;
  // The enter stage has two forms: a code sent by email, or one from the authenticator app, which
  // can also take a recovery code. This tells them apart for the titles and for the links further
  // down.
  const bool emailEnter = enter && c->emailForm();
  // Empty when the factor carries no email hint; the texts below then get an empty "to".
  const QString hint = emailHintOf(c->factor()).value_or(QString());

  const char16_t* title = u"desk.2fa.emailTitle";
  QString body;
  switch (stage) {
    case SecondFactorStage::enter:
      title = emailEnter ? u"desk.2fa.emailTitle" : u"desk.signIn.totpTitle";
      body = emailEnter ? strings(u"desk.2fa.emailBody", {{QStringLiteral("to"), hint}})
                        : strings(u"desk.signIn.totpBody");
      break;
    case SecondFactorStage::choose:
      title = u"desk.2fa.setupTitle";
      body = strings(u"desk.2fa.setupBody");
      break;
    case SecondFactorStage::app:
      title = u"desk.2fa.app";
      body = strings(u"desk.2fa.scanBody");
      break;
    case SecondFactorStage::email:
      title = u"desk.2fa.emailTitle";
      body = strings(u"desk.2fa.emailBody", {{QStringLiteral("to"), c->setupEmailHint().value_or(QString())}});
      break;
    case SecondFactorStage::codes:
      title = u"desk.2fa.codesTitle";
      body = strings(u"desk.2fa.codesBody");
      break;
  }
  title_->setText(strings(title));
  body_->setText(body);

  const bool choose = stage == SecondFactorStage::choose;
  // get_if() gives null when the factor is another kind than the set-up one, so canUseEmail is
  // false then. The pointer refers into the controller's factor and is used only within this call.
  const auto* setUp = std::get_if<SetUpSecondFactor>(&c->factor());
  const bool canUseEmail = setUp != nullptr && setUp->canUseEmail;
  appTile_.heading->setText(strings(u"desk.2fa.app"));
  appTile_.note->setText(strings(u"desk.2fa.appNote"));
  emailTile_.heading->setText(strings(u"desk.2fa.email"));
  emailTile_.note->setText(canUseEmail ? strings(u"desk.2fa.emailNote", {{QStringLiteral("to"), hint}})
                                       : strings(u"desk.2fa.emailUnavailable"));
  emailTile_.button->setEnabled(canUseEmail);
  emailTile_.dim->setEnabled(!canUseEmail);
  skipNote_->setText(strings(u"desk.2fa.skipNote"));
  skip_->setText(buttonLabel(strings(u"desk.2fa.skip")));
  showAll({appTile_.button, emailTile_.button, skipNote_, skip_}, choose);

  const bool app = stage == SecondFactorStage::app;
  setupQr_->setText(c->setupUri().value_or(QString()));
  // The setup URI may not be there yet when the app stage begins; the picture waits for it, while
  // the caption and the key label stand for the whole stage.
  setupQr_->setVisible(app && c->setupUri());
  keyCaption_->setText(strings(u"desk.2fa.key"));
  keyCaption_->setVisible(app);
  key_->setText(c->setupSecret().value_or(QString()));
  key_->setVisible(app);

  const bool codes = stage == SecondFactorStage::codes;
  codes_->setText(c->codesText());
  copy_->setText(buttonLabel(strings(u"desk.2fa.copy")));
  saved_->setLabel(strings(u"desk.2fa.saved"));
  showAll({codes_, copy_, saved_}, codes);

  // The code field of the enter, app and email stages: six digits, or a recovery code.
  const bool asksCode = enter || app || stage == SecondFactorStage::email;
  const bool recovery = c->recoveryMode();
  code_.label->setText(recovery ? strings(u"desk.2fa.recoveryLabel") : strings(u"desk.signIn.code"));
  // The validator and the length come before syncText(), because a line edit cuts text to its
  // limit: a recovery code of 12 characters written while the limit was still 6 would lose its
  // second half. Without a validator the field also takes letters.
  code_.field->setValidator(recovery ? nullptr : digits_);
  code_.field->setMaxLength(recovery ? 12 : 6);
  code_.field->setInputMethodHints(recovery ? Qt::ImhPreferUppercase : Qt::ImhDigitsOnly);
  syncText(code_.field, c->code);
  code_.box->setVisible(asksCode);
  main_->setLabel(strings(enter ? u"desk.signIn.verify" : u"desk.2fa.turnOn"));
  // Replaced on every render, since one button serves two tasks: verify() for a sign-in code in
  // the enter stage, confirm() for switching a method on in the app and email stages.
  if (enter) {
    main_->setAction([c] { return c->verify(); });
  } else {
    main_->setAction([c] { return c->confirm(); });
  }
  main_->setVisible(asksCode);

  emailInstead_->setText(buttonLabel(strings(u"desk.2fa.emailInstead")));
  // Offered only where it leads somewhere: in the authenticator form of the enter stage, and only
  // if the factor has an email hint.
  emailInstead_->setVisible(enter && !emailEnter && emailHintOf(c->factor()));
  recovery_->setText(buttonLabel(strings(recovery ? u"desk.2fa.useApp" : u"desk.2fa.recovery")));
  recovery_->setVisible(enter && !emailEnter);
  resend_->setText(buttonLabel(strings(u"desk.2fa.resend")));
  // Stands wherever the code comes by email, both when signing in and when setting the method up.
  resend_->setVisible(emailEnter || stage == SecondFactorStage::email);
  another_->setText(buttonLabel(strings(u"desk.2fa.another")));
  another_->setVisible(app || stage == SecondFactorStage::email);

  setLine(info_, c->info());
  setLine(error_, c->error());
  back_->setText(buttonLabel(strings(u"desk.2fa.back")));
  back_->setVisible(c->canGoBack());

  // A new stage (or the other kind of code) starts in its field; a render for anything else
  // leaves the focus where the user put it.
  const std::pair<SecondFactorStage, bool> step{stage, recovery};
  if (asksCode && focusedStep_ != step) {
    // Queued, so the focus moves after the current event is handled and the visibility set above
    // is in place. If the field is destroyed before that, Qt drops the call.
    QMetaObject::invokeMethod(code_.field, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
  }
  // Recorded in stages without a code field too. Going from app to choose and back to app thus
  // counts as a new step and focuses the field again, while an error shown within one stage does
  // not.
  focusedStep_ = step;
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
      // In the body's size, as the notes under the card are.
      noAccount_(authText(QString(), &TextTheme::bodyMedium, &AppColors::inkMuted)) {
  setObjectName(QStringLiteral("signInScreen"));
  title_->setObjectName(QStringLiteral("title"));
  posNote_->setObjectName(QStringLiteral("posNote"));
  totp_.field->setObjectName(QStringLiteral("totpCode"));
  identifier_.field->setObjectName(QStringLiteral("identifier"));
  password_.field->setObjectName(QStringLiteral("password"));
  oneTimeCode_.field->setObjectName(QStringLiteral("oneTimeCode"));
  error_->setObjectName(QStringLiteral("error"));
  // The button gets the task itself and not a detached call, unlike the panel buttons; Enter in
  // the fields is also led through it by click().
  submit_ = new BusyButton(QString(), [this] { return controller_->submit(); });
  submit_->setObjectName(QStringLiteral("submit"));
  switch_->setObjectName(QStringLiteral("switchMode"));
  forgot_->setObjectName(QStringLiteral("forgot"));
  eye_->setObjectName(QStringLiteral("eye"));
  identifier_.field->setProperty("autofillHint", QStringLiteral("username"));
  password_.field->setProperty("autofillHint", QStringLiteral("password"));
  digitsOnly(totp_.field, 6);
  digitsOnly(oneTimeCode_.field, 6);
  // Drawn, not a pictograph from the system's fonts: it looks the same everywhere, and the page
  // does not wait for a search through every installed font for it.
  eye_->setIconSize(QSize(18, 18));
  eye_->setAutoRaise(true);
  eye_->setCursor(Qt::PointingHandCursor);
  // The eye button sits inside the line edit, in a layout of the field's own. The right margin of
  // 28 keeps the typed text from running under its 18 pixel icon.
  password_.field->setTextMargins(0, 0, 28, 0);
  auto* eyeRow = new QHBoxLayout(password_.field);
  eyeRow->setContentsMargins(0, 0, 4, 0);
  eyeRow->addStretch(1);
  eyeRow->addWidget(eye_);
  noAccount_->setAlignment(Qt::AlignHCenter);
  // An empty column for now: render() adds the QR panel through qrSlot_->layout(), which would be
  // null without it.
  column(qrSlot_, 0);

  // The frame first and the form's parts into it: a part that joins the page then is restyled
  // alone, not again with every widget under it at each level it is put into.
  pages_->addWidget(form_);
  auto* outer = column(this, 0);
  outer->addWidget(new AuthFrame(pages_, container, 440, this));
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

  SignInController* c = controller_;
  // Typed text goes to the controller without a changed() signal, so typing does not repaint the
  // page; the controller reads the fields when it submits.
  connect(identifier_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->identifier = v; });
  connect(password_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->password = v; });
  connect(oneTimeCode_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->oneTimeCode = v; });
  connect(totp_.field, &QLineEdit::textEdited, c, [c](const QString& v) { c->authenticatorCode = v; });
  connect(identifier_.field, &QLineEdit::returnPressed, this, [this] {
    // In code mode the password field is hidden, so Enter has nowhere to move to and asks for the
    // code instead.
    if (controller_->identifierEnterSubmits()) {
      submit_->click();
    } else {
      password_.field->setFocus();
    }
  });
  for (QLineEdit* f : {password_.field, oneTimeCode_.field, totp_.field}) {
    // Pressed through the button, so that Enter is ignored while the button is disabled, just as a
    // click would be.
    connect(f, &QLineEdit::returnPressed, this, [this] { submit_->click(); });
  }
  connect(eye_, &QToolButton::clicked, c, &SignInController::togglePasswordHidden);
  connect(switch_, &QPushButton::clicked, c, &SignInController::switchMode);
  connect(forgot_, &QPushButton::clicked, this, &SignInScreen::forgot);
  connect(c, &SignInController::changed, this, &SignInScreen::render);
  auto* watch = new Watch(this, container);
  // posLock_ is the only part of the page's state that does not come from the sign-in controller;
  // it decides whether the note under the heading shows.
  watch->on(deviceSettingsProvider, [this](const DeviceSettings& s) {
    posLock_ = s.posLock;
    render();
  });
  // Called here as well so that the texts, which were all created empty, are filled whether or not
  // the watch has reported yet.
  render();
  platform::markFirstPaint(title_, "sign-in");
  // The router focuses the page it opens: the keyboard then goes to the email field.
  setFocusProxy(identifier_.field);
  identifier_.field->setFocus();
}

// Opens the dashboard's page in the platform's launcher. It does nothing when the configuration
// names no dashboard, or when there are no platform services or no launcher among them.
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
    // The panel is made once per challenge and kept through later renders, so its stage and typed
    // code are not lost. A different challenge gets its own panel only after the old one was
    // dropped.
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
      // This can run inside a click on the panel's own back button: its callback calls
      // dropChallenge(), whose changed() comes straight back here. Deleting at once would destroy
      // the button while it is still handling the click, so the panel is hidden now and deleted
      // from the event loop.
      factorPanel_->deleteLater();
      // Cleared so that the next challenge builds a new panel and does not reuse the one about to
      // be deleted.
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
  // The identifier and the password are hidden in the authenticator step but not cleared: the
  // controller sends them again together with the code.
  identifier_.box->setVisible(!totpStep);
  // Locked once a code was sent, because the code is verified with the identifier read at that
  // moment, which must still be the one it was requested for. Switching the mode unlocks it.
  identifier_.field->setEnabled(!c->codeSent());
  password_.label->setText(strings(u"desk.signIn.password"));
  password_.box->setVisible(!code && !totpStep);
  password_.field->setEchoMode(c->passwordHidden() ? QLineEdit::Password : QLineEdit::Normal);
  eye_->setIcon(eyeIcon(c->passwordHidden(), themeColorsOrLight().inkSoft));
  eye_->setToolTip(strings(u"desk.signIn.password"));
  // Shows the identifier in the form it is sent in, so the user sees the normalised phone number
  // and not what was typed.
  codeSent_->setText(strings(u"desk.signIn.codeSent", {{QStringLiteral("to"), identifierAsSent(c->identifier)}}));
  codeSent_->setVisible(code && c->codeSent());
  oneTimeCode_.label->setText(strings(u"desk.signIn.code"));
  oneTimeCode_.box->setVisible(code && c->codeSent());
  // Carries changes made by the controller back into the fields, such as the password and one-time
  // code it clears when a challenge arrives.
  syncText(identifier_.field, c->identifier);
  syncText(password_.field, c->password);
  syncText(oneTimeCode_.field, c->oneTimeCode);
  syncText(totp_.field, c->authenticatorCode);
  setLine(error_, c->error());
  submit_->setLabel(strings(c->submitKey()));
  switch_->setText(buttonLabel(strings(c->switchKey())));
  switch_->setVisible(!totpStep);
  forgot_->setText(buttonLabel(strings(u"desk.signIn.forgot")));
  forgot_->setVisible(!code && !totpStep);
  noAccount_->setText(strings(u"desk.signIn.noAccount"));

  // The QR panel exists only while the controller allows it. In code mode, for example, sending
  // the code sets codeSent_ and the panel goes; switching back to the password clears it, and a
  // new panel with a new controller is built.
  if (c->qrPanelShown() && !qrPanel_) {
    qrPanel_ = new QrSignInPanel(api_, sessionSinkOf(container_));
    qrSlot_->layout()->addWidget(qrPanel_);
  } else if (!c->qrPanelShown() && qrPanel_) {
    // Removing the panel ends its polling.
    qrPanel_->controller()->close();
    // Hidden at once so that it does not stay on the page until the event loop deletes it. The
    // pointer is cleared for the same reason as the other panel's.
    qrPanel_->hide();
    qrPanel_->deleteLater();
    qrPanel_ = nullptr;
  }
  qrSlot_->setVisible(qrPanel_ != nullptr);

  // The step's field takes the keyboard as soon as the step begins, and again at any later render
  // that finds the focus elsewhere.
  if (totpStep && !totp_.field->hasFocus()) totp_.field->setFocus();
  // The authenticator step can follow a one-time code, and then codeSent_ still holds. Testing
  // totpStep here keeps the two fields from taking the focus from each other; the authenticator
  // field wins.
  if (code && c->codeSent() && !totpStep && !oneTimeCode_.field->hasFocus()) oneTimeCode_.field->setFocus();
}

}  // namespace ivrelt

#include "moc_sign_in_screen.cpp"
