/*
 * Shows the account's modal questions and hands the answers back to waiting coroutines. An ask
 * function opens its dialog on the window of the given context, waits in openAndRead() and returns
 * what was read from the fields, or nothing after a cancel. The fields are read while the dialog
 * still exists, since it deletes itself on closing. The name and password change dialogs show
 * problems from the first save on: save() sets checked_, render() shows what is wrong, and the
 * dialog is accepted once nothing is. The receipt asks nothing and waits to be acknowledged.
 */
#include "features/security/ui/security_dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "core/format/dates.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "features/security/model/security_rules.h"
#include "l10n/strings.h"

namespace ivrelt::security {

namespace {

// Plain text, so that markup characters in a prompt or a deadline show as they are and are not
// read as formatting.
QLabel* dialogText(QWidget* parent, bool muted = false) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (muted) setInk(label, &AppColors::inkMuted);
  return label;
}

QLabel* errorText(QWidget* parent) {
  QLabel* label = dialogText(parent);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::bad);
  label->hide();
  return label;
}

// Called on each render() with or without a problem: an empty key hides the message and takes the
// error mark off the field, so a corrected input loses its error.
void showError(QLabel* label, QLineEdit* field, const std::optional<QString>& key, const PosStrings& s) {
  label->setVisible(key.has_value());
  if (key) label->setText(s(*key));
  setInputError(field, key.has_value());
}

QLineEdit* secretField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setEchoMode(QLineEdit::Password);
  // The echo mode hides the characters on the screen; the hints ask an input method not to predict
  // from them or store them.
  field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  return field;
}

// The row has no parent yet; it belongs to the dialog once the caller adds it to its column. The
// default button is the one Enter presses.
QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* ok) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel);
  row->addWidget(ok);
  setUiRole(ok, UiRole::filledButton);
  ok->setDefault(true);
  return row;
}

// Opens the dialog and waits for its end; `read` runs in the finished slot, before the dialog
// goes, with whether it was accepted.
template <class Read>
QCoro::Task<> openAndRead(QDialog* dialog, Read read) {
  // The coroutine owns the carrier of the answer. If the waiting task is destroyed the carrier
  // goes too, while the dialog may stay open; the QPointer in the finished slot is then null and
  // nothing is emitted.
  auto answer = std::make_unique<DialogAnswer>();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [carrier = QPointer<DialogAnswer>(answer.get()), read](int result) mutable {
                     // Reading comes first, because the signal can resume the coroutine on the
                     // spot, and that takes the result left by read.
                     read(result == QDialog::Accepted);
                     if (carrier) emit carrier->answered(result == QDialog::Accepted);
                   });
  // A dialog that goes with its window without finishing answers no.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [carrier = QPointer<DialogAnswer>(answer.get())] {
    if (carrier) emit carrier->answered(false);
  });
  // open() does not block: the dialog ends later, from the event loop, when the co_await below is
  // already listening.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

}  // namespace

PasswordPromptDialog::PasswordPromptDialog(QWidget* parent, PasswordPrompt prompt)
    : Live<QDialog>(parent), prompt_(std::move(prompt)) {
  setObjectName(QStringLiteral("passwordPrompt"));
  setModal(true);
  header_ = new DialogHeader(this);
  body_ = dialogText(this, true);
  ask_ = dialogText(this, true);
  label_ = dialogText(this);
  field_ = secretField(this);
  field_->setObjectName(QStringLiteral("passwordPromptField"));
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("passwordPromptCancel"));
  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("passwordPromptOk"));
  setDanger(ok_, prompt_.destructive);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // Enter in the field accepts even an empty password; askPassword() turns that into no answer.
  connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
  auto* column = new QVBoxLayout(this);
  column->addWidget(header_);
  column->addWidget(body_);
  column->addWidget(ask_);
  column->addSpacing(6);
  column->addWidget(label_);
  column->addWidget(field_);
  column->addSpacing(10);
  column->addLayout(buttonRow(cancel_, ok_));
  setMinimumWidth(420);
  field_->setFocus();
  render();
}

void PasswordPromptDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(prompt_.title);
  body_->setVisible(prompt_.body.has_value());
  body_->setText(prompt_.body.value_or(QString()));
  ask_->setText(s("m.confirmPasswordBody"));
  label_->setText(s("m.passwordLabel"));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  ok_->setText(buttonLabel(prompt_.confirm.value_or(s("m.continueLabel"))));
}

// Nothing comes back for a null context, a cancel, an empty password, or a window destroyed with
// the dialog open. The dialog hangs on the window rather than on the context, so a page replaced
// meanwhile does not take it along.
QCoro::Task<std::optional<QString>> askPassword(QWidget* context, PasswordPrompt prompt) {
  if (context == nullptr) co_return std::nullopt;
  auto* dialog = new PasswordPromptDialog(context->window(), std::move(prompt));
  // Shared with the finished slot, which can still run after this coroutine is gone and must then
  // have somewhere to write.
  auto out = std::make_shared<std::optional<QString>>();
  QLineEdit* field = dialog->field();
  co_await openAndRead(dialog, [out, field](bool accepted) {
    if (accepted && !field->text().isEmpty()) *out = field->text();
    // Cleared after a cancel too, so that the password does not stay in the widget until its
    // deletion. The result has been copied by now.
    field->clear();
    disposeAfterDialog({field});
  });
  co_return std::optional<QString>(*out);
}

NameDialog::NameDialog(QWidget* parent, const NameEdit& current) : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("nameDialog"));
  setModal(true);
  header_ = new DialogHeader(this);
  firstLabel_ = dialogText(this);
  first_ = new QLineEdit(current.first, this);
  first_->setObjectName(QStringLiteral("nameFirst"));
  first_->setMaxLength(kNameMax);
  firstError_ = errorText(this);
  lastLabel_ = dialogText(this);
  last_ = new QLineEdit(current.last, this);
  last_->setObjectName(QStringLiteral("nameLast"));
  last_->setMaxLength(kNameMax);
  cancel_ = new QPushButton(this);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("nameSave"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(first_, &QLineEdit::returnPressed, this, [this] { save(); });
  connect(last_, &QLineEdit::returnPressed, this, [this] { save(); });
  // The last name has no check, so just the edits of the first name need a new render(), and not
  // before a save has been tried.
  connect(first_, &QLineEdit::textChanged, this, [this] {
    if (checked_) render();
  });
  auto* column = new QVBoxLayout(this);
  column->addWidget(header_);
  column->addWidget(firstLabel_);
  column->addWidget(first_);
  column->addWidget(firstError_);
  column->addSpacing(6);
  column->addWidget(lastLabel_);
  column->addWidget(last_);
  column->addSpacing(10);
  column->addLayout(buttonRow(cancel_, save_));
  setMinimumWidth(420);
  first_->setFocus();
  render();
}

void NameDialog::save() {
  // Set before render(), which shows no problem while it is false.
  checked_ = true;
  render();
  if (!nameProblems(first_->text()).first) accept();
}

void NameDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("desk.settings.security.editName"));
  firstLabel_->setText(s("m.firstNameLabel"));
  lastLabel_->setText(s("m.lastNameLabel"));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  save_->setText(buttonLabel(s("desk.save")));
  showError(firstError_, first_, checked_ ? nameProblems(first_->text()).first : std::nullopt, s);
}

QCoro::Task<std::optional<NameEdit>> askName(QWidget* context, NameEdit current) {
  if (context == nullptr) co_return std::nullopt;
  auto* dialog = new NameDialog(context->window(), current);
  auto out = std::make_shared<std::optional<NameEdit>>();
  QLineEdit* first = dialog->firstField();
  QLineEdit* last = dialog->lastField();
  co_await openAndRead(dialog, [out, first, last](bool accepted) {
    // The first name cannot be empty here, since save() accepts it only with something besides
    // white space; the last name can.
    if (accepted) *out = NameEdit{first->text().trimmed(), last->text().trimmed()};
    disposeAfterDialog({first, last});
  });
  co_return std::optional<NameEdit>(*out);
}

PasswordChangeDialog::PasswordChangeDialog(QWidget* parent) : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("passwordChangeDialog"));
  setModal(true);
  header_ = new DialogHeader(this);
  auto* column = new QVBoxLayout(this);
  column->addWidget(header_);
  // The order current, new, repeat also holds for labels_, fields_ and errors_, and save() and
  // render() rely on these indexes.
  const char* names[] = {"passwordCurrent", "passwordNew", "passwordRepeat"};
  // Made before the loop, which places it in its second round, between the new password's field
  // and its error.
  hint_ = dialogText(this, true);
  setTextStyle(hint_, &TextTheme::bodySmall);
  for (int i = 0; i < 3; ++i) {
    labels_[i] = dialogText(this);
    fields_[i] = secretField(this);
    fields_[i]->setObjectName(QString::fromLatin1(names[i]));
    errors_[i] = errorText(this);
    // An edit in each of the three fields repeats the checks, because a change to the new password
    // can also make or break the match with the repeat.
    connect(fields_[i], &QLineEdit::textChanged, this, [this] {
      if (checked_) render();
    });
    connect(fields_[i], &QLineEdit::returnPressed, this, [this] { save(); });
    if (i > 0) column->addSpacing(6);
    column->addWidget(labels_[i]);
    column->addWidget(fields_[i]);
    if (i == 1) column->addWidget(hint_);
    column->addWidget(errors_[i]);
  }
  cancel_ = new QPushButton(this);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("passwordSave"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  column->addSpacing(10);
  column->addLayout(buttonRow(cancel_, save_));
  setMinimumWidth(420);
  fields_[0]->setFocus();
  render();
}

void PasswordChangeDialog::save() {
  checked_ = true;
  render();
  if (!passwordProblems(fields_[0]->text(), fields_[1]->text(), fields_[2]->text()).any()) accept();
}

void PasswordChangeDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("m.changePassword"));
  labels_[0]->setText(s("m.currentPassword"));
  labels_[1]->setText(s("m.newPassword"));
  labels_[2]->setText(s("desk.settings.security.repeatPassword"));
  hint_->setText(s("m.passwordHint"));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  save_->setText(buttonLabel(s("desk.save")));
  // Before the first save an empty set of problems goes to showError(), which keeps the three
  // messages hidden.
  const PasswordProblems p =
      checked_ ? passwordProblems(fields_[0]->text(), fields_[1]->text(), fields_[2]->text()) : PasswordProblems{};
  showError(errors_[0], fields_[0], p.current, s);
  showError(errors_[1], fields_[1], p.fresh, s);
  showError(errors_[2], fields_[2], p.repeat, s);
}

QCoro::Task<std::optional<PasswordChange>> askPasswordChange(QWidget* context) {
  if (context == nullptr) co_return std::nullopt;
  auto* dialog = new PasswordChangeDialog(context->window());
  auto out = std::make_shared<std::optional<PasswordChange>>();
  QLineEdit* current = dialog->currentField();
  QLineEdit* fresh = dialog->freshField();
  QLineEdit* repeat = dialog->repeatField();
  co_await openAndRead(dialog, [out, current, fresh, repeat](bool accepted) {
    // Handed over untrimmed, unlike the names. The repeat is left out, as save() has already found
    // it equal to the new password.
    if (accepted) *out = PasswordChange{current->text(), fresh->text()};
    for (QLineEdit* field : {current, fresh, repeat}) field->clear();
    disposeAfterDialog({current, fresh, repeat});
  });
  co_return std::optional<PasswordChange>(*out);
}

DeletionReceiptDialog::DeletionReceiptDialog(QWidget* parent, QString deadline, QString reference)
    : Live<QDialog>(parent), deadline_(std::move(deadline)) {
  setObjectName(QStringLiteral("deletionReceipt"));
  setModal(true);
  header_ = new DialogHeader(this);
  body_ = dialogText(this);
  reference_ = new CopyField({.secret = false}, this);
  reference_->setValue(reference);
  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("deletionDone"));
  setUiRole(done_, UiRole::filledButton);
  connect(done_, &QPushButton::clicked, this, [this] {
    // Set before accept(), so that a close event sent while the dialog ends is let through by
    // closeEvent().
    closing_ = true;
    accept();
  });
  auto* column = new QVBoxLayout(this);
  column->addWidget(header_);
  column->addWidget(body_);
  column->addWidget(reference_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(done_);
  column->addSpacing(10);
  column->addLayout(row);
  setMinimumWidth(440);
  render();
}

// The reference is shown only here: only "Done" closes the receipt.
void DeletionReceiptDialog::reject() {}

// The window's own close button arrives here, whereas Escape goes to reject(). A close event
// starts out accepted, so leaving it alone lets the window close.
void DeletionReceiptDialog::closeEvent(QCloseEvent* event) {
  if (!closing_) event->ignore();
}

void DeletionReceiptDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("m.deleteAccount"));
  // The deadline is kept in a member because this text is built anew on each render(); the
  // reference was set once in the constructor.
  body_->setText(s("desk.settings.security.deletionBody", {{QStringLiteral("date"), deadline_}}));
  reference_->setLabel(s("desk.settings.security.reference"));
  done_->setText(buttonLabel(s("m.done")));
}

QCoro::Task<> showDeletionReceipt(QWidget* context, QString deadline, QString reference) {
  if (context == nullptr) co_return;
  auto* dialog = new DeletionReceiptDialog(context->window(), std::move(deadline), std::move(reference));
  // There is nothing to read, but the wait matters: the caller goes on after "Done", or when the
  // window takes the dialog with it.
  co_await openAndRead(dialog, [](bool) {});
}

}  // namespace ivrelt::security

#include "moc_security_dialogs.cpp"
