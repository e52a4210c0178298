/*
 * Asks for a confirmation, an amount or a note in a modal dialog and returns the answer from a
 * coroutine. Each ask function opens its dialog over the screen's window and waits for
 * DialogAnswer; wireAnswer() has by then stored the result in a slot both sides share. A dialog
 * given a request builder sends the write itself and closes on success, so its caller receives the
 * stored record. Without a builder it merely collects what was typed. An empty result means
 * cancelled, or that there was no screen to ask on.
 */
#include "features/orders/ui/order_actions_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "core/orders/order_money.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/theme.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The longest text that the amount and note fields accept, in characters.
constexpr int kFieldLimit = 255;

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Titles, bodies and hints may carry typed text; as plain text a "<b>" in them is shown as it
  // stands instead of being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title, int width) {
  // Closing deletes the dialog, so a result has to be read in its finished signal and not after
  // the wait.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  QLabel* heading = plainLabel(title, dialog);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  setTextStyle(heading, &TextTheme::titleLarge);
  column->addWidget(heading);
  // The width is that of the contents plus the two side margins of 24: 400 gives 448. Equal limits
  // fix the width, while the height follows the text.
  dialog->setMinimumWidth(width + 48);
  dialog->setMaximumWidth(width + 48);
  return column;
}

QLineEdit* textField(QWidget* parent, const QString& objectName) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setMaxLength(kFieldLimit);
  return field;
}

// Blank text counts as no note: " paid cash " becomes "paid cash", and three spaces become
// nullopt.
std::optional<QString> trimmedOrNone(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// The dialog answers through `answer`; its fields are read in the finished slot, before the
// dialog goes, and released only after its closing animation.
template <class Result, class Dialog, class Read>
void wireAnswer(Dialog* dialog, DialogAnswer* answer, std::shared_ptr<std::optional<Result>> out, Read read,
                QList<QObject*> fields) {
  // The dialog is the connection's context, so the slot goes with it. The answer is held weakly
  // because the waiting coroutine owns it and may have ended; the result slot is shared, so it
  // lasts for whichever side finishes later.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, answer = QPointer<DialogAnswer>(answer), out, read, fields](int result) {
                     // A rejected dialog leaves the slot empty, which is how the ask functions
                     // recognise a cancel.
                     if (result == QDialog::Accepted) *out = read(dialog);
                     disposeAfterDialog(fields);
                     // Comes last, as the waiting coroutine can resume inside this emit and reads
                     // the slot straight away.
                     if (answer) emit answer->answered(result == QDialog::Accepted);
                   });
}

}  // namespace

// Runs an action to its end and turns an exception into a message on the screen. If the screen was
// destroyed or hidden meanwhile, the exception is dropped, so a caller cannot tell failure from
// success by waiting.
QCoro::Task<> runAction(QWidget* screen, QCoro::Task<> action) {
  QPointer<QWidget> self(screen);
  try {
    co_await std::move(action);
  } catch (...) {
    if (self && self->isVisible()) showProblem(self, std::current_exception());
  }
}

AmountDialog::AmountDialog(QWidget* parent, AmountRequest request) : FormDialog(parent), request_(std::move(request)) {
  setObjectName(QStringLiteral("amountDialog"));
  const MobileStrings m = l10n(parent);
  QVBoxLayout* column = dialogColumn(this, request_.title, 400);
  column->addWidget(plainLabel(m.amountLabel(), this));
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(6);
  QLabel* prefix = plainLabel(currencySymbol(request_.currency) + u' ', this);
  prefix->setWordWrap(false);
  fieldRow->addWidget(prefix);
  amount_ = textField(this, QStringLiteral("amountField"));
  amount_->setValidator(moneyInputValidator());
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amount_->setText(request_.initial.value_or(QString()));
  fieldRow->addWidget(amount_, 1);
  column->addLayout(fieldRow);
  if (request_.hint) {
    QLabel* hint = plainLabel(*request_.hint, this);
    hint->setObjectName(QStringLiteral("amountHint"));
    setTextStyle(hint, &TextTheme::bodySmall);
    setInk(hint, &AppColors::inkMuted);
    // Room for three lines: a line spacing of 16 gives 16 * 3 + 2 = 50 pixels. The text style has
    // to be set before this, because the height is reckoned from the label's font.
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 3 + 2);
    column->addWidget(hint);
  }
  problem_ = plainLabel(QString(), this);
  problem_->setObjectName(QStringLiteral("amountProblem"));
  setInk(problem_, &AppColors::bad);
  // Stays hidden until trySave() finds something wrong with the amount.
  problem_->hide();
  column->addWidget(problem_);
  column->addWidget(plainLabel(request_.noteLabel.value_or(m.noteLabel()), this));
  note_ = textField(this, QStringLiteral("amountNote"));
  column->addWidget(note_);
  tail_ = new DialogTail(this, QStringLiteral("amountCancel"), QStringLiteral("amountSave"));
  tail_->setLabels(m.cancel(), m.save());
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->setAction([this] { return trySave(); });
  tail_->triggerOnEnter(amount_);
  tail_->triggerOnEnter(note_);
  amount_->setFocus(Qt::OtherFocusReason);
}

QPushButton* AmountDialog::saveButton() const { return tail_->actionButton(); }

// Once a key has been sent it wins over the opening key, so a repeated attempt names the same
// write and not a new one.
QString AmountDialog::key() const { return sentKey().isEmpty() ? openingKey().value() : sentKey(); }

// Empty when the text is not an amount. The upper limit is not tested here but in trySave(). The
// record is filled in once a write has succeeded.
std::optional<AmountEntry> AmountDialog::entry() const {
  const std::optional<Decimal> amount = orders::parseAmount(amount_->text());
  if (!amount) return std::nullopt;
  return AmountEntry{*amount, key(), trimmedOrNone(note_->text()), record_};
}

QCoro::Task<> AmountDialog::trySave() {
  QPointer<AmountDialog> self(this);
  // While the form is frozen the check is skipped and the fields are taken as they stand.
  if (!frozen()) {
    const std::optional<orders::AmountProblem> problem = orders::checkAmount(amount_->text(), request_.largest);
    if (problem) {
      // Too large an amount gets the caller's own wording, which can name the limit; other
      // problems share one text.
      problem_->setText(*problem == orders::AmountProblem::tooMuch ? request_.tooMuch : l10n(this).amountInvalid());
    }
    // Set in both directions, so a corrected amount clears the earlier message and mark before
    // saving goes on.
    problem_->setVisible(problem.has_value());
    setInputError(amount_, problem.has_value());
    if (problem) co_return;
  }
  const std::optional<AmountEntry> typed = entry();
  // Without a request builder there is nothing to send: accepting is enough, and the entry reaches
  // the caller through askAmount().
  if (!request_.request || !typed) {
    accept();
    co_return;
  }
  const KeyedRequest made = request_.request(*typed);
  // Copied into the coroutine's frame, because the dialog and its request_ may be destroyed during
  // the wait.
  const KeyedWrite write = request_.write;
  std::optional<Json> record = co_await attemptWrite(write, made);
  // No record means that the write did not go through: the dialog stays open with what was typed,
  // ready for another try.
  if (!self || !record) co_return;
  // Must come before accept(), which emits finished; the slot there calls entry() and takes the
  // record from this field.
  record_ = std::move(record);
  accept();
}

NoteDialog::NoteDialog(QWidget* parent, const QString& body, const QString& title,
                       std::function<KeyedRequest(const QString& note)> request, KeyedWrite write)
    : FormDialog(parent), request_(std::move(request)), write_(std::move(write)) {
  setObjectName(QStringLiteral("noteDialog"));
  const MobileStrings m = l10n(parent);
  QVBoxLayout* column = dialogColumn(this, title, 400);
  column->addWidget(plainLabel(body, this));
  note_ = textField(this, QStringLiteral("noteField"));
  column->addWidget(note_);
  tail_ = new DialogTail(this, QStringLiteral("noteCancel"), QStringLiteral("noteSave"));
  tail_->setLabels(m.cancel(), m.save());
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->setAction([this] { return trySave(); });
  tail_->triggerOnEnter(note_);
  note_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> NoteDialog::trySave() {
  QPointer<NoteDialog> self(this);
  // The form askNote() uses: no builder, so the note is just handed back.
  if (!request_) {
    accept();
    co_return;
  }
  // An empty note is passed on as well; unlike the amount, it is not checked here.
  const KeyedRequest made = request_(note_->text().trimmed());
  // Held locally for the same reason as in AmountDialog: the member may be gone before the write
  // returns.
  const KeyedWrite write = write_;
  std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self || !record) co_return;
  record_ = std::move(record);
  accept();
}

// False stands for a refusal and for a missing screen alike. Number and status are taken by value
// so that they last through the wait.
QCoro::Task<bool> confirmMove(QWidget* screen, QString number, QString status) {
  if (screen == nullptr) co_return false;
  const MobileStrings m = l10n(screen);
  const QString label = moveLabel(m, status);
  ConfirmRequest request;
  request.confirmLabel = label;
  request.title = label;
  request.body = m.confirmMoveBody(number, orderStatusLabel(m, status));
  const bool confirmed = co_await confirm(screen, request);
  co_return confirmed;
}

QCoro::Task<std::optional<AmountEntry>> askAmount(QWidget* screen, AmountRequest request) {
  if (screen == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  // The outer optional is set on accept, the inner one is what entry() returned. The caller gets
  // both kinds of emptiness as one nullopt.
  auto out = std::make_shared<std::optional<std::optional<AmountEntry>>>();
  auto* dialog = new AmountDialog(screen->window(), std::move(request));
  wireAnswer<std::optional<AmountEntry>>(dialog, answer.get(), out, [](AmountDialog* d) { return d->entry(); },
                                         {dialog->amountField(), dialog->noteField()});
  dialog->open();
  // Waiting after open() misses nothing: open() returns at once, and the member can answer only
  // when the event loop runs again.
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  if (!out->has_value()) co_return std::nullopt;
  co_return std::optional<AmountEntry>(**out);
}

// The result is the record the write returned. A failed write does not end the wait, since the
// dialog stays open until a try succeeds or the member cancels.
QCoro::Task<std::optional<Json>> askNoteAndWrite(QWidget* screen, QString body, QString title,
                                                 std::function<KeyedRequest(const QString& note)> request,
                                                 KeyedWrite write) {
  if (screen == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto out = std::make_shared<std::optional<std::optional<Json>>>();
  auto* dialog = new NoteDialog(screen->window(), body, title, std::move(request), std::move(write));
  wireAnswer<std::optional<Json>>(dialog, answer.get(), out, [](NoteDialog* d) { return d->record(); },
                                  {dialog->noteField()});
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  if (!out->has_value()) co_return std::nullopt;
  co_return std::optional<Json>(**out);
}

// An empty string and nullopt differ here: the first means saved without a note, the second
// cancelled. One optional is therefore enough for the slot.
QCoro::Task<std::optional<QString>> askNote(QWidget* screen, QString body, QString title) {
  if (screen == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto out = std::make_shared<std::optional<QString>>();
  auto* dialog = new NoteDialog(screen->window(), body, title);
  wireAnswer<QString>(dialog, answer.get(), out, [](NoteDialog* d) { return d->noteField()->text().trimmed(); },
                      {dialog->noteField()});
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<QString>(*out);
}

}  // namespace ivrelt

#include "moc_order_actions_dialogs.cpp"
