/*
 * Runs the shared life of a writing dialog: sending under a key, showing what came of it, and
 * deciding whether the dialog may close. An attempt passes through runWrite, which takes the
 * request and key, waits, settles the key and then has the inputs and the tail show the outcome.
 * The key's pending state, the writing flag and the draft together decide in reject whether
 * closing is refused, questioned or immediate. Both coroutines hold the dialog through a QPointer
 * and look at it again after each wait, since it may be deleted meanwhile.
 */
#include "core/ui/form_dialog.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

#include "core/async/async.h"
#include "core/form/form_draft.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/problem_text.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Plain text format makes any markup in a title or a problem appear literally instead of being
// rendered.
QLabel* dialogLine(QWidget* parent, const char* name, TextStyle TextTheme::*style) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  return label;
}

ConfirmRequest discardRequest(const PosStrings& s) {
  ConfirmRequest request;
  request.confirmLabel = s("form.discard");
  request.title = s("form.discardTitle");
  request.body = s("form.discardBody");
  request.danger = true;
  return request;
}

// Asked in place of the discard question while the key is pending, even when the draft has no
// edits.
ConfirmRequest unknownRequest(const PosStrings& s) {
  ConfirmRequest request;
  request.confirmLabel = s("form.closeUnknown");
  request.title = s("form.unknownTitle");
  request.body = s("form.unknownBody");
  request.danger = true;
  return request;
}

// An input the user types or picks in; buttons that only act (not checkable) are not.
bool isInput(QWidget* w) {
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
      qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
    return true;
  auto* button = qobject_cast<QAbstractButton*>(w);
  return button != nullptr && button->isCheckable();
}

// Text inputs and spin boxes become read-only, so their content can still be selected and copied.
// Combo boxes and checkable buttons have no such mode here and are disabled.
void freezeInput(QWidget* w, bool frozen) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    line->setReadOnly(frozen);
  } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
    text->setReadOnly(frozen);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    plain->setReadOnly(frozen);
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
    spin->setReadOnly(frozen);
  } else {
    w->setEnabled(!frozen);
  }
}

}  // namespace

QCoro::Task<bool> askDiscardEdits(QWidget* context) {
  const ConfirmRequest request = discardRequest(t(context));
  co_return co_await confirm(context, request);
}

FormDialog::FormDialog(QWidget* parent) : Live<QDialog>(parent) {}

// Both are held weakly: once the draft is gone, closing no longer asks about edits, and without a
// tail only the dialog's own flags can refuse it.
void FormDialog::guardClose(FormDraft* draft, DialogTail* tail) {
  draft_ = draft;
  tail_ = tail;
}

void FormDialog::reject() {
  // While a request runs its answer decides what the dialog shows: it cannot be closed.
  if (asking_ || writing_ || (tail_ && tail_->busy())) return;
  // Tested before the draft, because an unknown outcome needs its own question whether or not
  // there are edits.
  if (key_.pending()) {
    runDetached(askThenClose(QPointer<FormDialog>(this), true));
    return;
  }
  if (!draft_ || !draft_->dirty()) {
    Live<QDialog>::reject();
    return;
  }
  runDetached(askThenClose(QPointer<FormDialog>(this), false));
}

// Static, with the dialog passed as a QPointer, so that resuming after the question never depends
// on a `this` that may be deleted.
QCoro::Task<> FormDialog::askThenClose(QPointer<FormDialog> self, bool unknown) {
  // Set before the first wait, so a second Escape while the question is open returns early in
  // reject.
  self->asking_ = true;
  const ConfirmRequest request = unknownRequest(t(self));
  const bool close = unknown ? co_await confirm(self, request) : co_await askDiscardEdits(self);
  if (!self) co_return;
  self->asking_ = false;
  if (!close) co_return;
  // Dropped once: the close goes through without a second question.
  if (self->draft_) self->draft_->discard();
  // The qualified call skips FormDialog::reject, which would ask again while the key is still
  // pending.
  self->Live<QDialog>::reject();
}

void FormDialog::reopen() {
  // A runWrite still waiting compares its own copy with this count and drops its answer when they
  // differ: started at opening 0, it finds 1 and returns none.
  ++opening_;
  key_.renew();
  setWriting(false);
  sentKey_.clear();
  lastResult_.reset();
  lastProblem_.reset();
  setFrozen(false);
  if (tail_) tail_->setProblem(std::nullopt);
  if (draft_) draft_->discard();
}

void FormDialog::useKeyPrefix(const QString& prefix) {
  // A pending key stays, since the held request must be retried under the key it was first sent
  // with.
  if (!key_.pending()) key_ = OpeningKey(prefix);
}

QCoro::Task<std::optional<Json>> FormDialog::attemptWrite(KeyedWrite write, KeyedRequest made) {
  return runWrite(QPointer<FormDialog>(this), std::move(write), std::move(made));
}

QCoro::Task<std::optional<Json>> FormDialog::runWrite(QPointer<FormDialog> self, KeyedWrite write, KeyedRequest made) {
  // A second attempt during a running one gives none and leaves the last result and problem as
  // they were.
  if (!self || self->writing_) co_return std::nullopt;
  const int opening = self->opening_;
  const KeyedRequest request = self->key_.take(std::move(made));
  // Copied before the wait, because settle may put a new key in place afterwards while sentKey_
  // must still name the one used.
  const QString key = self->key_.value();
  self->sentKey_ = key;
  self->setWriting(true);
  const KeyedAttempt attempt = co_await sendAttempt(write, request, key);
  // The dialog went, or opened again for another write under its own key.
  if (!self || self->opening_ != opening) co_return std::nullopt;
  const WriteOutcome& outcome = attempt.outcome;
  const std::optional<Json> record = attempt.record;
  // From here to the return there is no further wait, so the dialog checked above stays the one
  // being updated.
  self->setWriting(false);
  self->lastResult_ = outcome.result;
  self->lastProblem_ = outcome.problem;
  self->key_.settle(outcome);
  self->showWriteOutcome(outcome);
  co_return record;
}

void FormDialog::setWriting(bool writing) {
  writing_ = writing;
  // The dialog cannot be closed while its request runs, and says so.
  if (tail_) tail_->cancelButton()->setEnabled(!writing);
}

void FormDialog::showWriteOutcome(const WriteOutcome& outcome) {
  setFrozen(outcome.unknown());
  if (!tail_) return;
  // An outcome that is neither unknown nor refused clears the line, which removes the problem of
  // an earlier attempt.
  tail_->setProblem(outcome.unknown() || outcome.refused() ? outcome.problem : std::nullopt);
  // The problem line takes room the dialog did not have.
  if (isVisible()) adjustSize();
}

void FormDialog::setFrozen(bool frozen) {
  // While the list holds inputs, another unknown outcome changes nothing here, so the saved label
  // is not overwritten by "Try again".
  if (frozen && frozenInputs_.isEmpty()) {
    for (QWidget* w : findChildren<QWidget*>()) {
      // The tail is passed over so that its buttons stay usable for the retry.
      if (!isInput(w) || (tail_ && tail_->isAncestorOf(w))) continue;
      // A line edit that was already read-only, or another input already disabled, is not
      // recorded, so the later release does not open it to the user.
      if (qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)->isReadOnly() : !w->isEnabled()) continue;
      freezeInput(w, true);
      frozenInputs_.append(w);
    }
    if (tail_) {
      actionLabel_ = tail_->actionButton()->label();
      tail_->actionButton()->setLabel(t(this)("form.tryAgain"));
    }
  } else if (!frozen) {
    // The entries are weak pointers because a form may delete an input while it is frozen.
    for (const QPointer<QWidget>& w : std::as_const(frozenInputs_))
      if (w) freezeInput(w, false);
    frozenInputs_.clear();
    if (tail_ && actionLabel_) tail_->actionButton()->setLabel(*actionLabel_);
    // Emptied so that the next freeze saves the label of that time, and a release without a freeze
    // before it leaves the button alone.
    actionLabel_.reset();
  }
}

DialogHeader::DialogHeader(QDialog* dialog) : Live<QWidget>(dialog), dialog_(dialog) {
  setObjectName(QStringLiteral("dialogHeader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  title_ = dialogLine(this, "dialogTitle", &TextTheme::titleLarge);
  body_ = dialogLine(this, "dialogBody", &TextTheme::bodyMedium);
  body_->hide();
  column->addWidget(title_);
  column->addWidget(body_);
  // Comes last because it colours both labels, which must exist by then.
  render();
}

void DialogHeader::setTitle(const QString& text) {
  title_->setText(text);
  dialog_->setWindowTitle(text);
}

void DialogHeader::setBody(const QString& text) {
  body_->setText(text);
  body_->setVisible(!text.isEmpty());
}

void DialogHeader::render() {
  setInk(title_, &AppColors::ink);
  setInk(body_, &AppColors::inkSoft);
}

DialogTail::DialogTail(QDialog* dialog, const QString& cancelName, const QString& actionName) : Live<QWidget>(dialog) {
  setObjectName(QStringLiteral("dialogTail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  problem_ = dialogLine(this, "dialogProblem", &TextTheme::bodySmall);
  problem_->hide();
  actions_ = new BusyActionRow(dialog, cancelName, actionName);
  // Puts the row's buttons below the tail in the widget tree, where setFrozen recognises them by
  // isAncestorOf.
  actions_->setParent(this);
  column->addWidget(problem_);
  column->addWidget(actions_);
  // Ctrl+S saves as the button does, and is refused while a save runs or the button is off.
  auto* save = new QShortcut(QKeySequence::Save, dialog);
  // The shortcut works wherever the focus is within the dialog's window.
  save->setContext(Qt::WindowShortcut);
  connect(save, &QShortcut::activated, this, [this] { actions_->trigger(); });
  render();
}

BusyButton* DialogTail::actionButton() const { return actions_->actionButton(); }

QPushButton* DialogTail::cancelButton() const { return actions_->cancelButton(); }

void DialogTail::setLabels(const QString& cancel, const QString& action) { actions_->setLabels(cancel, action); }

void DialogTail::setAction(BusyButton::Action action) { actions_->setAction(std::move(action)); }

bool DialogTail::busy() const { return actions_->busy(); }

// The service problem and the dialog's own text replace each other: each setter clears the other's
// value, so showProblem has one source at most.
void DialogTail::setProblem(const std::optional<ApiProblem>& problem) {
  apiProblem_ = problem;
  ownProblem_.clear();
  showProblem();
}

void DialogTail::setProblemText(const QString& text) {
  apiProblem_.reset();
  ownProblem_ = text;
  showProblem();
}

// isHidden tells whether the line itself was hidden, so the text is also returned before the
// dialog is first shown, when isVisible would be false.
QString DialogTail::problemText() const { return problem_->isHidden() ? QString() : problem_->text(); }

void DialogTail::triggerOnEnter(QLineEdit* field) { actions_->triggerOnEnter(field); }

void DialogTail::render() {
  setInk(problem_, &AppColors::bad);
  // Describes the stored problem again instead of keeping its old wording, so the line follows the
  // language t(this) gives now.
  showProblem();
}

void DialogTail::showProblem() {
  const QString text = apiProblem_ ? describeProblem(t(this), *apiProblem_) : ownProblem_;
  problem_->setText(text);
  problem_->setVisible(!text.isEmpty());
}

}  // namespace ivrelt

#include "moc_form_dialog.cpp"
