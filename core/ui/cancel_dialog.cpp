/*
 * Asks for confirmation of a cancellation, with an optional or required reason, and can send the
 * write itself. The confirm button leads to tryConfirm(), which checks the reason, awaits the
 * write if there is one and accepts only on success. confirmCancel() opens the dialog and waits
 * for its finished signal to carry the answer back to the awaiting coroutine.
 */
#include "core/ui/cancel_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kCancelReasonLimit = 255;

// Plain text format keeps markup in a caller's title or body from being interpreted.
QLabel* cancelPlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

CancelDialog::CancelDialog(QWidget* parent, CancelRequest request) : FormDialog(parent), request_(std::move(request)) {
  setObjectName(QStringLiteral("cancelOrderDialog"));
  const MobileStrings m = l10n(parent);
  const QString title = request_.title.value_or(m.actCancel());
  // The dialog deletes itself once closed, so code that resumes after an await has to check that
  // it still exists.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setWindowTitle(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  QLabel* heading = cancelPlainLabel(title, this);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  setTextStyle(heading, &TextTheme::titleLarge);
  column->addWidget(heading);
  // Equal limits fix the width at 468: 420 for the content and 24 for each side margin.
  setMinimumWidth(420 + 48);
  setMaximumWidth(420 + 48);
  column->addWidget(cancelPlainLabel(request_.body.value_or(m.cancelConfirmBody()), this));
  column->addWidget(cancelPlainLabel(request_.reasonLabel.value_or(m.cancelReasonLabel()), this));
  reason_ = new QLineEdit(this);
  reason_->setObjectName(QStringLiteral("cancelReason"));
  reason_->setMaxLength(kCancelReasonLimit);
  column->addWidget(reason_);
  problem_ = cancelPlainLabel(m.fieldRequired(), this);
  problem_->setObjectName(QStringLiteral("cancelReasonProblem"));
  setInk(problem_, &AppColors::bad);
  problem_->hide();
  column->addWidget(problem_);
  tail_ = new DialogTail(this, QStringLiteral("cancelKeep"), QStringLiteral("cancelConfirm"));
  tail_->setLabels(request_.keepLabel.value_or(m.keepOrder()), title);
  setDanger(tail_->actionButton(), true);
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->setAction([this] { return tryConfirm(); });
  if (request_.requireReason && request_.holdUntilReason) {
    connect(reason_, &QLineEdit::textChanged, this, [this] { holdAction(); });
    // textChanged reports only later edits, so the state for the still empty field is set here,
    // replacing the action given above.
    holdAction();
  }
  tail_->triggerOnEnter(reason_);
  reason_->setFocus(Qt::OtherFocusReason);
}

void CancelDialog::holdAction() {
  // A frozen dialog keeps its action whatever the field holds, so the retry stays possible.
  const bool ready = frozen() || !reason().isEmpty();
  tail_->setAction(ready ? BusyButton::Action([this] { return tryConfirm(); }) : BusyButton::Action());
}

QPushButton* CancelDialog::confirmButton() const { return tail_->actionButton(); }

QPushButton* CancelDialog::keepButton() const { return tail_->cancelButton(); }

QString CancelDialog::reason() const { return reason_->text().trimmed(); }

QCoro::Task<> CancelDialog::tryConfirm() {
  QPointer<CancelDialog> self(this);
  // A retry of a write whose outcome is unknown sends what went out: the field is not read.
  const bool invalid = !frozen() && request_.requireReason && reason().isEmpty();
  // Runs on each attempt, so a reason typed after a refusal also clears the earlier message and
  // mark.
  problem_->setVisible(invalid);
  setInputError(reason_, invalid);
  if (invalid) co_return;
  if (!request_.request) {
    accept();
    co_return;
  }
  // The request and the write are held in the coroutine frame, so they stay valid if the dialog
  // goes during the await.
  const KeyedRequest made = request_.request(reason());
  const KeyedWrite write = request_.write;
  std::optional<Json> record = co_await attemptWrite(write, made);
  // The dialog is tested first because the lines below use its members. Without a record it stays
  // open for another try.
  if (!self || !record) co_return;
  if (request_.stored) request_.stored(*record);
  accept();
}

QCoro::Task<std::optional<QString>> confirmCancel(QWidget* screen, CancelRequest request) {
  if (screen == nullptr) co_return std::nullopt;
  // The coroutine owns the answer object, while the result is shared with the slot. If the
  // coroutine ends early, the slot finds a null carrier and still writes to valid memory.
  auto answer = std::make_unique<DialogAnswer>();
  auto out = std::make_shared<std::optional<QString>>();
  // The parent is the top-level window, so the dialog does not go with a screen that is only a
  // child of it.
  auto* dialog = new CancelDialog(screen->window(), std::move(request));
  // The reason is read in the finished slot, before the dialog goes; the field is released only
  // after the closing animation.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, carrier = QPointer<DialogAnswer>(answer.get()), out](int result) {
                     // Confirming with only spaces stores an empty string; keeping the order
                     // leaves the result without a value, so the two stay distinct.
                     if (result == QDialog::Accepted) *out = dialog->reason();
                     disposeAfterDialog({dialog->reasonField()});
                     if (carrier) emit carrier->answered(result == QDialog::Accepted);
                   });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<QString>(*out);
}

}  // namespace ivrelt

#include "moc_cancel_dialog.cpp"
