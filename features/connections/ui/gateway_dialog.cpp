/*
 * Shows the form that connects a payment gateway or edits an existing connection, and sends the
 * result as one keyed write. The inputs hold the form's state: they are filled once at
 * construction, and form() reads them back for each render and each save. Edits to the keys, the
 * sandbox box and the amounts run render(), which derives texts, visibility, errors and the save
 * action afresh. A save checks the form, waits for the write and then either shows the problem or
 * accepts the dialog. The coroutine at the end opens the dialog and turns its closing, or its
 * destruction, into a true or false answer.
 */
#include "features/connections/ui/gateway_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

#include "core/async/async.h"
#include "core/format/money_input.h"
#include "core/settings/settings_values.h"
#include "core/ui/feedback.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/connections/ui/credential_inputs.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

QLabel* gatewayLabel(QWidget* parent, const QString& name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The ink is given as a member of AppColors rather than a colour, so the caller names a role and
// not a fixed value.
QLabel* gatewaySmall(QWidget* parent, const QString& name, QColor AppColors::*ink = &AppColors::inkMuted) {
  QLabel* label = gatewayLabel(parent, name);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, ink);
  return label;
}

}  // namespace

// The fields are read from entry_, the member, because the parameter has been moved from by then;
// entry_ therefore has to be declared ahead of fields_. Widgets are built from top to bottom with
// their start values, the tail last, and their texts come from the render() at the end.
GatewayDialog::GatewayDialog(QWidget* parent, GatewayCommands commands, api::GatewayCatalogueEntryDto entry,
                             std::optional<api::PaymentConnectionDto> existing)
    : FormDialog(parent),
      commands_(std::move(commands)),
      entry_(std::move(entry)),
      existing_(std::move(existing)),
      fields_(credentialFieldsOf(entry_.credentialSchema)) {
  setObjectName(QStringLiteral("gatewayDialog"));
  // The dialog deletes itself once closed, so it has to be created with new, and a pointer to it
  // must not be used after closing without a guard.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(kGatewayDialogWidth);
  setMaximumHeight(780);
  // Read once: from here on the inputs carry the values, and render() does not write start values
  // again.
  const GatewayForm start = gatewayFormStart(entry_, existing_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->setSpacing(10);
  header_ = new DialogHeader(this);
  outer->addWidget(header_);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("gatewayScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setBackgroundRole(QPalette::Base);
  scroll->viewport()->setAutoFillBackground(true);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("gatewayForm"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(10);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  const auto changed = [this] { render(); };

  intro_ = gatewayLabel(content, QStringLiteral("gatewayIntro"));
  setInk(intro_, &AppColors::inkSoft);
  column->addWidget(intro_);
  beforeStart_ = new Callout(Tone::info, content);
  beforeStart_->setObjectName(QStringLiteral("gatewayBeforeStart"));
  column->addWidget(beforeStart_);

  keys_ = new QWidget(content);
  keys_->setObjectName(QStringLiteral("gatewayKeys"));
  auto* keyColumn = new QVBoxLayout(keys_);
  keyColumn->setContentsMargins(0, 0, 0, 0);
  keyColumn->setSpacing(8);
  keysTitle_ = new GroupTitle(keys_);
  keyColumn->addWidget(keysTitle_);
  sandbox_ = new QCheckBox(keys_);
  sandbox_->setObjectName(QStringLiteral("gatewaySandbox"));
  sandbox_->setChecked(start.sandbox);
  // Connected after setChecked, so the start value does not trigger a render of a half-built
  // dialog.
  connect(sandbox_, &QCheckBox::toggled, this, changed);
  keyColumn->addWidget(sandbox_);
  sandboxHint_ = gatewaySmall(keys_, QStringLiteral("gatewaySandboxHint"));
  sandboxHint_->setContentsMargins(26, 0, 0, 0);
  keyColumn->addWidget(sandboxHint_);
  sandboxWarning_ = new Callout(Tone::warn, keys_);
  sandboxWarning_->setObjectName(QStringLiteral("gatewaySandboxWarning"));
  keyColumn->addWidget(sandboxWarning_);
  // Takes its own copy of the fields; the dialog keeps fields_ for its checks and for the request.
  credentials_ = new CredentialInputs(fields_, editing(), changed, keys_);
  keyColumn->addWidget(credentials_);
  connectedAs_ = gatewaySmall(keys_, QStringLiteral("gatewayConnectedAs"));
  keyColumn->addWidget(connectedAs_);
  column->addWidget(keys_);

  atCheckout_ = new GroupTitle(content);
  column->addWidget(atCheckout_);
  displayNameLabel_ = gatewayLabel(content, QStringLiteral("gatewayDisplayNameLabel"));
  column->addWidget(displayNameLabel_);
  displayName_ = new QLineEdit(start.displayName, content);
  displayName_->setObjectName(QStringLiteral("gatewayDisplayName"));
  // This also shortens a start name that is longer than the limit.
  displayName_->setMaxLength(kGatewayNameMax);
  column->addWidget(displayName_);

  // Builds one amount column and hands its label, input, hint and error back through the reference
  // parameters, so the minimum and maximum share one layout while render() reaches each part by
  // its own member.
  const auto amountBox = [&](const QString& name, const QString& value, QLabel*& label, QLineEdit*& edit, QLabel*& hint,
                             QLabel*& error) {
    auto* box = new QWidget(content);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    label = gatewayLabel(box, name + QStringLiteral("Label"));
    col->addWidget(label);
    edit = new QLineEdit(value, box);
    edit->setObjectName(name);
    edit->setValidator(moneyInputValidator());
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(edit, &QLineEdit::textChanged, this, [this] { render(); });
    col->addWidget(edit);
    hint = gatewaySmall(box, name + QStringLiteral("Hint"));
    col->addWidget(hint);
    error = gatewaySmall(box, name + QStringLiteral("Error"), &AppColors::bad);
    col->addWidget(error);
    // Keeps label and input at the top when the neighbouring column grows by an error line, so the
    // two inputs stay level.
    col->addStretch(1);
    return box;
  };
  auto* amounts = new QHBoxLayout;
  amounts->setSpacing(16);
  amounts->addWidget(amountBox(QStringLiteral("gatewayMin"), start.min, minLabel_, min_, minHint_, minError_), 1);
  amounts->addWidget(amountBox(QStringLiteral("gatewayMax"), start.max, maxLabel_, max_, maxHint_, maxError_), 1);
  column->addLayout(amounts);

  emi_ = new QCheckBox(content);
  emi_->setObjectName(QStringLiteral("gatewayEmi"));
  emi_->setChecked(start.emi);
  column->addWidget(emi_);
  emiHint_ = gatewaySmall(content, QStringLiteral("gatewayEmiHint"));
  emiHint_->setContentsMargins(26, 0, 0, 0);
  column->addWidget(emiHint_);

  bank_ = new QWidget(content);
  auto* bankColumn = new QVBoxLayout(bank_);
  bankColumn->setContentsMargins(0, 0, 0, 0);
  bankColumn->setSpacing(4);
  instructionsLabel_ = gatewayLabel(bank_, QStringLiteral("gatewayInstructionsLabel"));
  bankColumn->addWidget(instructionsLabel_);
  instructions_ = new QPlainTextEdit(start.instructions, bank_);
  instructions_->setObjectName(QStringLiteral("gatewayInstructions"));
  instructions_->setTabChangesFocus(true);
  const int lineHeight = instructions_->fontMetrics().lineSpacing();
  // Three to six lines plus 12 pixels: a line spacing of 18 gives 66 to 120.
  instructions_->setMinimumHeight(lineHeight * 3 + 12);
  instructions_->setMaximumHeight(lineHeight * 6 + 12);
  bankColumn->addWidget(instructions_);
  instructionsHint_ = gatewaySmall(bank_, QStringLiteral("gatewayInstructionsHint"));
  bankColumn->addWidget(instructionsHint_);
  column->addWidget(bank_);

  needs_ = new QWidget(content);
  needs_->setObjectName(QStringLiteral("gatewayNeeds"));
  auto* needsColumn = new QVBoxLayout(needs_);
  needsColumn->setContentsMargins(0, 0, 0, 0);
  needsColumn->setSpacing(8);
  needsTitle_ = new GroupTitle(needs_);
  needsColumn->addWidget(needsTitle_);
  noIpn_ = gatewayLabel(needs_, QStringLiteral("gatewayNoIpn"));
  needsColumn->addWidget(noIpn_);
  ipn_ = new CopyField({}, needs_);
  ipn_->setObjectName(QStringLiteral("gatewayIpn"));
  needsColumn->addWidget(ipn_);
  ipnState_ = gatewaySmall(needs_, QStringLiteral("gatewayIpnState"));
  needsColumn->addWidget(ipnState_);
  egress_ = new CopyField({}, needs_);
  egress_->setObjectName(QStringLiteral("gatewayEgress"));
  needsColumn->addWidget(egress_);
  needsNotes_ = gatewaySmall(needs_, QStringLiteral("gatewayNeedsNotes"));
  needsColumn->addWidget(needsNotes_);
  column->addWidget(needs_);

  problemCallout_ = new Callout(Tone::bad, content);
  problemCallout_->setObjectName(QStringLiteral("gatewayProblem"));
  column->addWidget(problemCallout_);
  column->addStretch(1);

  tail_ = new DialogTail(this, QStringLiteral("gatewayCancel"), QStringLiteral("gatewaySave"));
  outer->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->triggerOnEnter(displayName_);
  // What was typed goes with the dialog: the credentials live only for their request.
  connect(this, &QDialog::finished, this, [this] { credentials_->clear(); });
  render();
  // Opens at 720 high; the width is fixed, the height can grow to 780, and the scroll area takes
  // up what does not fit.
  resize(kGatewayDialogWidth, 720);
}

// Gives the texts as typed, without trimming or parsing. It reads every input, so it can run only
// once they are all built.
GatewayForm GatewayDialog::form() const {
  GatewayForm out;
  out.credentials = credentials_->values();
  out.displayName = displayName_->text();
  out.min = min_->text();
  out.max = max_->text();
  out.instructions = instructions_->toPlainText();
  out.sandbox = sandbox_->isChecked();
  out.emi = emi_->isChecked();
  return out;
}

void GatewayDialog::render() {
  // The tail is built last, so a null tail means that some widgets used below do not exist yet.
  if (tail_ == nullptr) return;
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), entry_.label}};
  const GatewayForm now = form();
  header_->setTitle(
      s(editing() ? "desk.settings.provider.settingsTitle" : "desk.settings.provider.connectTitle", name));
  intro_->setText(s(fields_.empty() ? "desk.settings.payments.howShown" : "desk.settings.provider.weCheck", name));
  beforeStart_->setTitle(s("desk.settings.provider.beforeStart"));
  beforeStart_->setText(entry_.setupNotes);
  // The setup notes have two places: this callout while connecting, and the notes under needs_
  // while editing. As needs_ is hidden when connecting, they do not appear twice.
  beforeStart_->setVisible(!editing() && !entry_.setupNotes.isEmpty());

  keys_->setVisible(!fields_.empty());
  keysTitle_->setTitle(s(editing() ? "desk.settings.provider.keys" : "desk.settings.provider.yourKeys", name));
  keysTitle_->setHint(editing() ? std::optional<QString>(s("desk.settings.provider.keysEditHint")) : std::nullopt);
  sandbox_->setText(buttonLabel(s("desk.settings.provider.sandboxKeys", name)));
  sandbox_->setVisible(entry_.capabilities.sandbox);
  sandboxHint_->setText(s("desk.settings.payments.sandboxHint"));
  sandboxHint_->setVisible(entry_.capabilities.sandbox);
  sandboxWarning_->setText(s("desk.settings.provider.sandboxSwitch", name));
  // editing() is tested first because existing_ is empty while connecting. With a stored
  // connection on sandbox keys, unticking the box shows the warning and ticking it again hides it.
  sandboxWarning_->setVisible(editing() && now.sandbox != existing_->sandbox);
  // Credential errors wait for the first save attempt, unlike the amount errors below, which
  // appear while typing.
  credentials_->setShowErrors(tried_);
  if (existing_) {
    // Without a stored hint, a general wording for the account takes its place.
    const QString hint =
        existing_->credentialHint.isEmpty() ? s("desk.settings.payments.thisAccount") : existing_->credentialHint;
    connectedAs_->setText(s("desk.settings.payments.connectedAs", {{QStringLiteral("hint"), hint}}));
  }
  connectedAs_->setVisible(editing());

  atCheckout_->setTitle(s("desk.settings.payments.atCheckout"));
  atCheckout_->setHint(s("desk.settings.payments.atCheckoutHint"));
  displayNameLabel_->setText(s("desk.settings.payments.displayName"));
  minLabel_->setText(s("desk.settings.payments.min"));
  minHint_->setText(s("desk.settings.payments.minHint"));
  maxLabel_->setText(s("desk.settings.payments.max"));
  maxHint_->setText(s("desk.settings.payments.maxHint"));
  const std::optional<QString> minProblem = minAmountError(s, now);
  const std::optional<QString> maxProblem = maxAmountError(s, now);
  minError_->setText(minProblem.value_or(QString()));
  minError_->setVisible(minProblem.has_value());
  setInputError(min_, minProblem.has_value());
  maxError_->setText(maxProblem.value_or(QString()));
  maxError_->setVisible(maxProblem.has_value());
  setInputError(max_, maxProblem.has_value());

  emi_->setText(buttonLabel(s("desk.settings.payments.emi")));
  emi_->setVisible(entry_.capabilities.emi);
  emiHint_->setText(s("desk.settings.payments.emiHint"));
  emiHint_->setVisible(entry_.capabilities.emi);
  bank_->setVisible(isBankTransfer(entry_));
  instructionsLabel_->setText(s("desk.settings.payments.bankDetails"));
  instructionsHint_->setText(s("desk.settings.payments.bankDetailsHint"));

  needs_->setVisible(editing());
  needsTitle_->setTitle(s("desk.settings.payments.needsFromUs", name));
  needsTitle_->setHint(s("desk.settings.payments.needsFromUsHint"));
  const QString code = entry_.provider.isUnknown() ? QString() : entry_.provider.toString();
  // An absent address and an empty one count the same. The result picks between the "none" line
  // and the address with its last-call line, so the two are not shown together.
  const bool hasIpn = existing_ && existing_->webhookUrl && !existing_->webhookUrl->isEmpty();
  noIpn_->setText(s("desk.settings.payments.noIpn", name));
  noIpn_->setVisible(!hasIpn);
  ipn_->setLabel(s("desk.settings.payments.ipnUrl"));
  ipn_->setValue(hasIpn ? *existing_->webhookUrl : QString());
  ipn_->setVisible(hasIpn);
  if (existing_ && existing_->lastWebhookAt)
    ipnState_->setText(s("desk.settings.payments.lastIpn",
                         {{QStringLiteral("when"), settings::relativeTime(s, *existing_->lastWebhookAt)}}));
  else
    ipnState_->setText(s("desk.settings.payments.noIpnYet"));
  ipnState_->setVisible(hasIpn);
  // The address row needs a stored connection, a filled address and one of these two provider
  // codes; for others the row stays hidden and its value is emptied.
  const bool egress = existing_ && !existing_->egressIp.isEmpty() && (code == u"NAGAD" || code == u"SSLCOMMERZ");
  egress_->setLabel(s("desk.settings.payments.egressIp"));
  egress_->setValue(egress ? existing_->egressIp : QString());
  egress_->setVisible(egress);
  needsNotes_->setText(entry_.setupNotes);
  needsNotes_->setVisible(!entry_.setupNotes.isEmpty());

  if (problem_) {
    QString body = describeProblem(s, *problem_);
    // A detail, if there is one, follows the general description after a blank line.
    if (const std::optional<QString> detail = problem_->detail()) body += QStringLiteral("\n\n") + *detail;
    problemCallout_->setTitle(s("desk.settings.provider.said", name));
    problemCallout_->setText(body);
  }
  // The callout keeps its old text when problem_ is reset, so hiding it is what removes the
  // message.
  problemCallout_->setVisible(problem_.has_value());

  tail_->setLabels(s("desk.cancel"), editing() ? s("desk.save") : s("desk.settings.provider.connect"));
  // While a write is frozen, the inputs no longer decide whether the button has an action, so the
  // retry stays within reach even if a key has been emptied since.
  const bool heldBack = credentialsHoldBack(fields_, now.credentials, editing()) && !frozen();
  tail_->setAction(heldBack ? BusyButton::Action() : BusyButton::Action([this] { return save(); }));
}

QCoro::Task<> GatewayDialog::save() {
  // The dialog can be destroyed during the wait below; this pointer then turns null, while a bare
  // this would dangle.
  QPointer<GatewayDialog> self(this);
  // The check and the request both use this one reading of the form, so what was checked is what
  // is sent.
  const GatewayForm typed = form();
  tried_ = true;
  problem_.reset();
  // Shows the errors that tried_ has just allowed and takes away the last refusal, even if the
  // save stops at the next check.
  render();
  // A retry while the last outcome is unknown sends the held bytes whatever the inputs say.
  if (!frozen() && gatewayFormStops(fields_, typed, editing())) co_return;
  const KeyedRequest made = gatewayWriteRequest(entry_, existing_, fields_, typed);
  const KeyedWrite write = commands_.dialogWrite();
  const bool created = !editing();
  const std::optional<Json> record = co_await attemptWrite(write, made);
  // Comes before any use of a member, as the wait may have outlived the dialog.
  if (!self) co_return;
  if (!record) {
    // Only a refusal with a problem moves into the callout; after other failures problem_ stays
    // empty and the tail's own line is left as it is.
    if (lastResult() == WriteOutcome::Result::refused && lastProblem()) {
      // The gateway's refusal is shown in the dialog's own callout, not the tail's line.
      problem_ = lastProblem();
      tail_->setProblem(std::nullopt);
    }
    render();
    co_return;
  }
  const StringArgs name{{QStringLiteral("name"), entry_.label}};
  const QString text = t(this)(created ? "desk.settings.provider.connected" : "desk.settings.provider.updated", name);
  // Shown on the parent where there is one, because accept() closes this dialog right after.
  showToast(parentWidget() != nullptr ? parentWidget() : this, text, ToastTone::good);
  // Emits finished, which clears the typed credentials and gives the waiting caller its true.
  accept();
}

// Answers true only if the dialog was accepted, which save() does after a successful write. The
// answer object lives in this coroutine while the dialog belongs to the window, so either may go
// first, and the handlers hold the answer through a QPointer.
QCoro::Task<bool> showGatewayDialog(QWidget* screen, GatewayCommands commands, api::GatewayCatalogueEntryDto entry,
                                    std::optional<api::PaymentConnectionDto> existing) {
  if (screen == nullptr) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new GatewayDialog(screen->window(), std::move(commands), std::move(entry), std::move(existing));
  QObject::connect(dialog, &QDialog::finished, dialog, [answered = QPointer<DialogAnswer>(answer.get())](int result) {
    if (answered) emit answered->answered(result == QDialog::Accepted);
  });
  // Covers a dialog destroyed without finishing, for example together with its parent window;
  // without it the wait would not end. After a normal close, finished has already answered, and
  // one answer is all that is awaited.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [answered = QPointer<DialogAnswer>(answer.get())] {
    if (answered) emit answered->answered(false);
  });
  // open() returns at once, so the wait below leaves the event loop running; both handlers are
  // connected before it.
  dialog->open();
  const bool saved = co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return saved;
}

}  // namespace ivrelt

#include "moc_gateway_dialog.cpp"
