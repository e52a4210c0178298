/*
 * Runs the enrolment for two-factor sign-in as one dialog with four stacked pages: waiting,
 * failed, enrol and codes. setUp() fetches the secret and opens the enrol page, enable() checks
 * and sends the typed code, and showCodes() puts up the recovery codes that come back. The
 * presence of codes_ marks the last stage: it switches the buttons in render() and makes
 * mayClose() refuse until the user says the codes are saved. turnOnTwoFactor() opens the dialog
 * and waits until it has finished or been destroyed.
 */
#include "features/security/ui/two_factor_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

#include "app/auth/qr_code_view.h"
#include "core/api/api_problem.h"
#include "core/api/generated/models/account.h"
#include "core/async/async.h"
#include "core/platform/file_dialogs.h"
#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "features/security/model/security_data.h"
#include "features/security/model/security_rules.h"
#include "l10n/strings.h"

namespace ivrelt::security {

namespace {

// The margin gives the QR code the light border that scanners need: 200 pixels and 14 on both
// sides make a tile of 228.
constexpr int kQrSide = 200;
constexpr int kQrMargin = 14;

QLabel* twoFactorText(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QFont twoFactorMono(qreal pixels) {
  QFont mono(QString::fromLatin1(kGeistMonoFamily));
  mono.setPixelSize(qRound(pixels));
  return mono;
}

}  // namespace

// With codes given, the dialog opens directly on them and asks for no new setup; enable() uses
// this when the first dialog is gone. Otherwise it starts on the waiting page and fetches the
// secret.
TwoFactorDialog::TwoFactorDialog(QWidget* parent, TwoFactorDialogParts parts, std::optional<QStringList> codes)
    : Live<QDialog>(parent), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("twoFactorDialog"));
  setModal(true);
  header_ = new DialogHeader(this);
  pages_ = new QStackedWidget(this);

  auto* waiting = new QWidget;
  waiting->setFixedHeight(200);
  auto* waitingLayout = new QVBoxLayout(waiting);
  waitingLayout->addWidget(new Spinner(waiting, 28), 0, Qt::AlignCenter);
  // The pages must be added in the order of Step, because step() casts the index of the current
  // page: waiting is 0, failed 1, enrol 2 and codes 3.
  pages_->addWidget(waiting);

  failure_ = new ErrorState(nullptr);
  pages_->addWidget(failure_);

  auto* enrol = new QWidget;
  auto* enrolColumn = new QVBoxLayout(enrol);
  enrolColumn->setContentsMargins(0, 0, 0, 0);
  step1_ = twoFactorText(enrol);
  auto* tile = new QFrame(enrol);
  tile->setObjectName(QStringLiteral("twoFactorQrTile"));
  // The code reads only dark on light, whatever the theme.
  tile->setStyleSheet(QStringLiteral("#twoFactorQrTile { background: white; border-radius: 12px; }"));
  auto* tileLayout = new QVBoxLayout(tile);
  tileLayout->setContentsMargins(kQrMargin, kQrMargin, kQrMargin, kQrMargin);
  qr_ = new QrCodeView(QString(), kQrSide, 0, tile);
  qr_->setFixedSize(kQrSide, kQrSide);
  tileLayout->addWidget(qr_);
  key_ = new CopyField({.secret = true}, enrol);
  key_->setObjectName(QStringLiteral("twoFactorSetupKey"));
  step2_ = twoFactorText(enrol);
  codeLabel_ = twoFactorText(enrol);
  code_ = new QLineEdit(enrol);
  code_->setObjectName(QStringLiteral("twoFactorCode"));
  code_->setMaxLength(kCodeFieldMax);
  // Takes Latin and Bengali digits and spaces. The star also accepts an empty field, so Enter
  // still reaches enable(), which then shows the error; with a validator that refused it,
  // QLineEdit would not emit returnPressed.
  code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9০-৯ ]*")), code_));
  code_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  code_->setPlaceholderText(QStringLiteral("123456"));
  code_->setFont(twoFactorMono(22));
  // Enter goes past the button and its busy state, so a running request has to be tested for here.
  connect(code_, &QLineEdit::returnPressed, this, [this] {
    if (!enabling_) runDetached(enable());
  });
  codeError_ = twoFactorText(enrol);
  codeError_->setObjectName(QStringLiteral("twoFactorCodeError"));
  setTextStyle(codeError_, &TextTheme::bodySmall);
  setInk(codeError_, &AppColors::bad);
  enrolColumn->addWidget(step1_);
  enrolColumn->addWidget(tile, 0, Qt::AlignHCenter);
  enrolColumn->addWidget(key_);
  enrolColumn->addWidget(step2_);
  enrolColumn->addWidget(codeLabel_);
  enrolColumn->addWidget(code_);
  enrolColumn->addWidget(codeError_);
  // The enrol page is the tallest, so it scrolls: in a low window the code field can still be
  // reached.
  auto* enrolScroll = new QScrollArea;
  enrolScroll->setWidgetResizable(true);
  enrolScroll->setFrameShape(QFrame::NoFrame);
  enrolScroll->setWidget(enrol);
  pages_->addWidget(enrolScroll);

  auto* codesPage = new QWidget;
  auto* codesColumn = new QVBoxLayout(codesPage);
  codesColumn->setContentsMargins(0, 0, 0, 0);
  codesBody_ = twoFactorText(codesPage);
  auto* box = new QFrame(codesPage);
  box->setObjectName(QStringLiteral("twoFactorCodesBox"));
  setUiRole(box, UiRole::card);
  auto* boxLayout = new QVBoxLayout(box);
  codesText_ = twoFactorText(box);
  codesText_->setObjectName(QStringLiteral("twoFactorCodes"));
  codesText_->setFont(twoFactorMono(14));
  codesText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  boxLayout->addWidget(codesText_);
  copyAll_ = new QPushButton(codesPage);
  copyAll_->setObjectName(QStringLiteral("twoFactorCopyAll"));
  saveCodes_ = new QPushButton(codesPage);
  saveCodes_->setObjectName(QStringLiteral("twoFactorSaveCodes"));
  setUiRole(copyAll_, UiRole::outlinedButton);
  setUiRole(saveCodes_, UiRole::outlinedButton);
  // One code per line, the same text as in the label above.
  connect(copyAll_, &QPushButton::clicked, this, [this] {
    if (codes_) copyText(this, codes_->join(QLatin1Char('\n')), {.secret = true});
  });
  connect(saveCodes_, &QPushButton::clicked, this, [this] { runDetached(saveCodes()); });
  auto* codeButtons = new QHBoxLayout;
  codeButtons->addWidget(copyAll_);
  codeButtons->addWidget(saveCodes_);
  codeButtons->addStretch();
  codesColumn->addWidget(codesBody_);
  codesColumn->addWidget(box);
  codesColumn->addLayout(codeButtons);
  codesColumn->addStretch();
  pages_->addWidget(codesPage);

  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("twoFactorCancel"));
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (mayClose()) QDialog::reject();
  });
  enable_ = new BusyButton(QString(), [this] { return enable(); });
  enable_->setObjectName(QStringLiteral("twoFactorEnable"));
  setUiRole(enable_, UiRole::filledButton);
  saved_ = new QPushButton(this);
  saved_->setObjectName(QStringLiteral("twoFactorSaved"));
  setUiRole(saved_, UiRole::filledButton);
  // closing_ has to be set before accept(), because codes_ still holds the codes and mayClose()
  // would go on refusing.
  connect(saved_, &QPushButton::clicked, this, [this] {
    closing_ = true;
    accept();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addWidget(enable_);
  buttons->addWidget(saved_);

  auto* column = new QVBoxLayout(this);
  column->addWidget(header_);
  column->addWidget(pages_, 1);
  column->addSpacing(8);
  column->addLayout(buttons);
  setMinimumWidth(480);
  resize(520, 640);

  if (codes) {
    showCodes(std::move(*codes));
  } else {
    pages_->setCurrentIndex(0);
    runDetached(setUp());
  }
  render();
}

TwoFactorDialog::~TwoFactorDialog() { code_->clear(); }

TwoFactorDialog::Step TwoFactorDialog::step() const { return static_cast<Step>(pages_->currentIndex()); }

// True while waiting, after a failure and on the idle enrol page. False while the code is being
// sent, since the answer carries the recovery codes, and false once they show, until the saved
// button sets closing_.
bool TwoFactorDialog::mayClose() const { return closing_ || (!enabling_ && !codes_); }

// Escape ends up here, so the key follows the same rule as the cancel button.
void TwoFactorDialog::reject() {
  if (mayClose()) QDialog::reject();
}

// Covers the window's own close button. An allowed close is simply left accepted, without a call
// to the base class.
void TwoFactorDialog::closeEvent(QCloseEvent* event) {
  if (!mayClose()) event->ignore();
}

// Fetches the secret and picks the next page. The failure is kept and shown after the check of
// self, so that a dialog closed during the wait is not touched.
QCoro::Task<> TwoFactorDialog::setUp() {
  QPointer<TwoFactorDialog> self(this);
  const std::shared_ptr<SecurityCommands> commands = parts_.commands;
  std::optional<api::TwoFactorSetupDto> setup;
  std::exception_ptr failure;
  try {
    setup = co_await commands->setupTwoFactor();
  } catch (const ApiProblem&) {
    failure = std::current_exception();
  }
  if (!self || codes_) co_return;
  if (!setup) {
    failure_->setError(failure);
    pages_->setCurrentIndex(static_cast<int>(Step::failed));
  } else {
    qr_->setText(setup->otpauthUrl);
    key_->setValue(setup->secret);
    pages_->setCurrentIndex(static_cast<int>(Step::enrol));
    code_->setFocus();
  }
  render();
}

// Sends the code and shows the recovery codes or the problem. A second call during a request, or
// one from another page, returns at once. A code that totpCode() refuses is reported without
// asking the service.
QCoro::Task<> TwoFactorDialog::enable() {
  QPointer<TwoFactorDialog> self(this);
  if (enabling_ || step() != Step::enrol) co_return;
  const std::optional<QString> code = totpCode(code_->text());
  if (!code) {
    // Holds the key of the message and not its text; render() translates it each time, so it
    // follows a change of language.
    error_ = QStringLiteral("desk.settings.security.codeInvalid");
    render();
    co_return;
  }
  error_.reset();
  enabling_ = true;
  render();
  // What is needed after the wait is copied now: with the dialog gone, neither its parts nor its
  // parent could be asked for.
  const std::shared_ptr<SecurityCommands> commands = parts_.commands;
  const TwoFactorDialogParts parts = parts_;
  const QPointer<QWidget> owner = parentWidget();
  std::optional<api::RecoveryCodesDto> codes;
  std::optional<ApiProblem> problem;
  try {
    codes = co_await commands->enableTwoFactor(*code);
  } catch (const ApiProblem& p) {
    problem = p;
  }
  if (codes) {
    QStringList list;
    for (const QString& c : codes->recoveryCodes) list << c;
    // The codes come first: a slow or failing reload must never keep them from showing.
    if (self) {
      enabling_ = false;
      showCodes(list);
    } else if (owner) {
      auto* again = new TwoFactorDialog(owner, parts, list);
      again->setAttribute(Qt::WA_DeleteOnClose);
      again->open();
    }
    // Reported before the reload, so that the page behind learns of the change without waiting for
    // it.
    if (parts.turnedOn) parts.turnedOn();
    try {
      co_await commands->reloadShops();
    } catch (const ApiProblem&) {
      // The refreshed user only carries the flag the status panel already shows.
    }
    co_return;
  }
  // Without codes there was a problem, so it has a value below. The field is emptied for a fresh
  // code, and enabling_ is reset first so that render() unlocks it.
  if (!self) co_return;
  enabling_ = false;
  error_ = describeProblem(t(this), *problem);
  code_->clear();
  render();
}

// The text is joined before the list is moved into codes_, and the page is switched before
// render(), which reads both codes_ and step().
void TwoFactorDialog::showCodes(QStringList codes) {
  code_->clear();
  codesText_->setText(codes.join(QLatin1Char('\n')));
  codes_ = std::move(codes);
  pages_->setCurrentIndex(static_cast<int>(Step::codes));
  render();
}

// Does nothing without codes or a file dialog, and a cancelled choice of path ends it silently.
// Saving does not close the dialog: the user still confirms with the saved button, so a failed
// write leaves the codes on screen for another try.
QCoro::Task<> TwoFactorDialog::saveCodes() {
  QPointer<TwoFactorDialog> self(this);
  if (!codes_ || parts_.files == nullptr) co_return;
  const PosStrings s = t(this);
  platform::FileDialogs* files = parts_.files;
  const std::optional<QString> path =
      co_await files->saveFile({.title = s("desk.settings.security.saveCodes"),
                                .suggestedName = QStringLiteral("ivrelt-recovery-codes.txt"),
                                .types = {{QStringLiteral("Text"), {QStringLiteral("txt")}}}});
  if (!self || !path) co_return;
  const QByteArray bytes =
      recoveryCodesFile(*codes_, parts_.accountLabel, s("desk.settings.security.codesFileHeading"));
  // The result is the failure message; none means that the file was written.
  const std::optional<QString> failure = writeOwnerOnlyFile(*path, bytes);
  if (failure)
    showToast(this, *failure, ToastTone::bad);
  else
    showToast(this, s("desk.exported", {{QStringLiteral("path"), *path}}), ToastTone::good);
}

// Sets the texts and the state of the buttons from codes_, error_, enabling_ and the current page.
// Whatever changes one of these has to call it afterwards.
void TwoFactorDialog::render() {
  const PosStrings s = t(this);
  const bool codes = codes_.has_value();
  header_->setTitle(s(codes ? "m.recoveryCodesTitle" : "m.twoFactor"));
  step1_->setText(s("m.twoFactorSetupStep1"));
  key_->setLabel(s("m.setupKey"));
  step2_->setText(s("m.twoFactorSetupStep2"));
  codeLabel_->setText(s("desk.settings.security.code"));
  codeError_->setVisible(error_.has_value());
  // error_ comes in two forms: a key such as desk.settings.security.codeInvalid is looked up,
  // while a text from describeProblem() is ready and shown as it is.
  if (error_) codeError_->setText(error_->startsWith(QLatin1String("desk.")) ? s(*error_) : *error_);
  setInputError(code_, error_.has_value());
  codesBody_->setText(s("m.recoveryCodesBody"));
  copyAll_->setText(buttonLabel(s("m.copyAll")));
  saveCodes_->setText(buttonLabel(s("desk.settings.security.saveCodes")));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  enable_->setLabel(buttonLabel(s("desk.settings.security.enable")));
  saved_->setText(buttonLabel(s("m.savedThem")));
  cancel_->setVisible(!codes);
  cancel_->setEnabled(!enabling_);
  enable_->setVisible(!codes);
  // Off while waiting and after a failed setup, when there is no secret to confirm yet.
  enable_->setEnabled(step() == Step::enrol);
  code_->setReadOnly(enabling_);
  saved_->setVisible(codes);
}

// Opens the dialog over the window of the given widget and returns when it is over. The outcome
// itself is not passed on; success is reported earlier, through turnedOn. Without a widget nothing
// is opened.
QCoro::Task<> turnOnTwoFactor(QWidget* context, TwoFactorDialogParts parts) {
  if (context == nullptr) co_return;
  auto* dialog = new TwoFactorDialog(context->window(), std::move(parts));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Turns the dialog's signals into one that can be awaited. It is also the context of both
  // connections, so they end with this coroutine, and a dialog destroyed later finds no one to
  // call.
  auto answer = std::make_unique<DialogAnswer>();
  const QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, answer.get(), [carrier](int result) {
    if (carrier) emit carrier->answered(result == QDialog::Accepted);
  });
  // A dialog can be destroyed without finishing, for instance together with its window. Without
  // this second connection the caller would then wait forever.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [carrier] {
    if (carrier) emit carrier->answered(false);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

}  // namespace ivrelt::security

#include "moc_two_factor_dialog.cpp"
