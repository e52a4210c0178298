#include "core/ui/form_dialog.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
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

}  // namespace

QCoro::Task<bool> askDiscardEdits(QWidget* context) {
  const ConfirmRequest request = discardRequest(t(context));
  co_return co_await confirm(context, request);
}

FormDialog::FormDialog(QWidget* parent) : Live<QDialog>(parent) {}

void FormDialog::guardClose(FormDraft* draft, DialogTail* tail) {
  draft_ = draft;
  tail_ = tail;
}

void FormDialog::reject() {
  if (asking_) return;
  if (!draft_ || !draft_->dirty() || (tail_ && tail_->busy())) {
    Live<QDialog>::reject();
    return;
  }
  runDetached(askThenClose(QPointer<FormDialog>(this)));
}

QCoro::Task<> FormDialog::askThenClose(QPointer<FormDialog> self) {
  self->asking_ = true;
  const bool discard = co_await askDiscardEdits(self);
  if (!self) co_return;
  self->asking_ = false;
  if (!discard) co_return;
  // Dropped once: the close goes through without a second question.
  if (self->draft_) self->draft_->discard();
  self->Live<QDialog>::reject();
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
  actions_->setParent(this);
  column->addWidget(problem_);
  column->addWidget(actions_);
  // Ctrl+S saves as the button does, and is refused while a save runs or the button is off.
  auto* save = new QShortcut(QKeySequence::Save, dialog);
  save->setContext(Qt::WindowShortcut);
  connect(save, &QShortcut::activated, this, [this] { actions_->trigger(); });
  render();
}

BusyButton* DialogTail::actionButton() const { return actions_->actionButton(); }

QPushButton* DialogTail::cancelButton() const { return actions_->cancelButton(); }

void DialogTail::setLabels(const QString& cancel, const QString& action) { actions_->setLabels(cancel, action); }

void DialogTail::setAction(BusyButton::Action action) { actions_->setAction(std::move(action)); }

bool DialogTail::busy() const { return actions_->busy(); }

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

QString DialogTail::problemText() const { return problem_->isHidden() ? QString() : problem_->text(); }

void DialogTail::triggerOnEnter(QLineEdit* field) { actions_->triggerOnEnter(field); }

void DialogTail::render() {
  setInk(problem_, &AppColors::bad);
  showProblem();
}

void DialogTail::showProblem() {
  const QString text = apiProblem_ ? describeProblem(t(this), *apiProblem_) : ownProblem_;
  problem_->setText(text);
  problem_->setVisible(!text.isEmpty());
}

}  // namespace ivrelt

#include "moc_form_dialog.cpp"
