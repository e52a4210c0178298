/*
 * Runs the modal dialogs of a shift: opening, cash movement, closing, no-sale, and adding or
 * editing a register. Each show function is a coroutine that keeps a DialogAnswer in its own
 * frame, opens a dialog deriving from ShiftDialog, and waits for the answer. Inside a dialog,
 * typed text goes from the field to draft_, from there to form_, and refresh() then decides
 * whether the action button has something to run. Where a dialog has a result, it must be written
 * before accept(), since accepting wakes the waiting coroutine. Code after a wait checks a
 * QPointer before it uses the dialog again.
 */
#include "features/shifts/public/shift_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/async/async.h"
#include "core/money/money.h"
#include "core/payments_in_flight.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/cash_drawer.h"
#include "features/printing/public/print_settings.h"
#include "features/shifts/model/shift_figures.h"
#include "features/shifts/model/shift_providers.h"
#include "features/shifts/ui/shift_widgets.h"
#include "features/till/public/sale_queue.h"

namespace ivrelt {

namespace {

// One attempt of a dialog's write; true once it is known stored. Nothing when the dialog went.
QCoro::Task<bool> attemptStored(QPointer<FormDialog> dialog, KeyedWrite write, KeyedRequest made) {
  // The dialog may have been closed before the record is attempted. After the wait below it is not
  // touched again, so it may also vanish during the write.
  if (!dialog) co_return false;
  const std::optional<Json> record = co_await dialog->attemptWrite(std::move(write), std::move(made));
  co_return record.has_value();
}

// A device without a drawer set up says so, whatever printing service it has.
QCoro::Task<> kickIfSetUp(ProviderContainer* container, DrawerSettings settings) {
  // Thrown inside the coroutine, so the error reaches whoever awaits the task, the same way as a
  // failure of the kick itself.
  if (!settings.configured()) throw DrawerNotConfigured();
  co_await kickDrawer(*container, std::move(settings));
}

}  // namespace

// ---- the shared frame ---------------------------------------------------------------------------

ShiftDialog::ShiftDialog(QWidget* parent, ProviderContainer& container, int width, DialogAnswer* answer)
    : FormDialog(parent), container_(container), answer_(answer) {
  // The dialog deletes itself after closing. The show functions therefore neither delete it nor
  // touch it after their wait.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  // The body scrolls inside the window when the dialog would be taller (the close count's lines).
  auto* frame = new ScrollDialogFrame(this, {.width = width, .spacing = 12});
  title_ = frame->titleLine();
  title_->setObjectName(QStringLiteral("shiftDialogTitle"));
  QVBoxLayout* column = frame->bodyColumn();
  body_ = plainLabel(this, true);
  body_->setObjectName(QStringLiteral("shiftDialogBody"));
  column->addWidget(body_);
  fields_ = new QVBoxLayout;
  fields_->setSpacing(8);
  column->addLayout(fields_);
  // The problem line sits over the buttons in the foot, in view however far the body scrolls;
  // Enter in a field and Ctrl+S press the action, once at a time.
  tail_ = new DialogTail(this, QStringLiteral("shiftDialogCancel"), QStringLiteral("shiftDialogAction"));
  error_ = tail_->problemLine();
  error_->setObjectName(QStringLiteral("shiftDialogError"));
  actions_ = tail_->actions();
  cancel_ = actions_->cancelButton();
  action_ = actions_->actionButton();
  frame->addFoot(tail_);
  guardClose(&draft_, tail_);
  // Accepting, cancelling and closing the window all arrive here; anything but Accepted counts as
  // a refusal.
  connect(this, &QDialog::finished, this, [this](int result) { finish(result == QDialog::Accepted); });
}

// Covers a dialog destroyed without finishing, for instance together with its parent window: the
// waiting coroutine still gets an answer. After a normal finish this call does nothing.
ShiftDialog::~ShiftDialog() { finish(false); }

void ShiftDialog::showTitle(const QString& text) {
  title_->setText(text);
  setWindowTitle(text);
}

QString ShiftDialog::errorText() const { return tail_->problemText(); }

// No text clears the line, the same as an empty one.
void ShiftDialog::setError(const std::optional<QString>& text) { tail_->setProblemText(text.value_or(QString())); }

// Adds the caption, then the currency prefix and the field on one row. Caption and prefix are
// handed back through the pointers because their texts are set by the derived dialog's render().
// Fields appear in the order in which the add methods are called.
QLineEdit* ShiftDialog::addAmountField(const QString& objectName, QLabel** caption, QLabel** prefix) {
  *caption = plainLabel(this, true);
  fields_->addWidget(*caption);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  *prefix = new QLabel(this);
  (*prefix)->setTextFormat(Qt::PlainText);
  auto* field = new QLineEdit(this);
  field->setObjectName(objectName);
  field->setValidator(new ShiftAmountValidator(field));
  // The hint only suggests a keyboard on touch devices; the validator is what restricts the input.
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  row->addWidget(*prefix);
  row->addWidget(field, 1);
  fields_->addLayout(row);
  return field;
}

// The maximum length is enforced by the field, which cuts longer pasted text down to it.
QLineEdit* ShiftDialog::addTextField(const QString& objectName, QLabel** caption, int maxLength) {
  *caption = plainLabel(this, true);
  fields_->addWidget(*caption);
  auto* field = new QLineEdit(this);
  field->setObjectName(objectName);
  field->setMaxLength(maxLength);
  fields_->addWidget(field);
  return field;
}

// Ties a field, an entry of the draft and a form member together. The draft starts from the
// field's present text, so a preset value must be put into the field before this call. The form
// member is not written here but on the first change. Call this before connecting refresh() to the
// same signal: slots run in connection order, and refresh() would otherwise read the form as it
// was before the edit.
void ShiftDialog::bindText(QLineEdit* field, const QString& key, std::function<void(const QString&)> into) {
  // Blanks around a text are not an edit worth asking about; an amount is held as typed.
  draft_.addField(key, Json(field->text().toStdString()), FormDraft::trimmed);
  connect(field, &QLineEdit::textChanged, &draft_, [this, key](const QString& text) { draft_.setText(key, text); });
  // The draft has one signal for all its entries, so this also runs when another field changes and
  // then passes on an unchanged text.
  connect(&draft_, &FormDraft::changed, field, [this, field, key, into = std::move(into)] {
    const QString now = draft_.text(key);
    // The comparison ends the circle of field, draft and field, and spares the user a cursor
    // jumping to the end on each key. Typing "5" sets the draft to "5"; the signal comes back,
    // finds "5" in the field and goes straight on to the form.
    if (field->text() != now) field->setText(now);
    into(now);
  });
}

// Answers once, whichever comes first. After accept() the answer is true, and the later call from
// the destructor returns at the flag.
void ShiftDialog::finish(bool accepted) {
  Q_UNUSED(accepted);
  if (answered_) return;
  // Set before the signal, because the signal can resume the waiting coroutine, which then frees
  // the answer object. Nothing may use answer_ after that.
  answered_ = true;
  if (answer_) emit answer_->answered(accepted);
}

// ---- open a shift ---------------------------------------------------------------------------------

OpenShiftDialog::OpenShiftDialog(QWidget* parent, ProviderContainer& container, api::PosRegisterDto reg,
                                 QString currency, DialogAnswer* answer,
                                 std::shared_ptr<std::optional<api::SessionDetailDto>> result)
    : ShiftDialog(parent, container, 420, answer),
      register_(std::move(reg)),
      currency_(std::move(currency)),
      result_(std::move(result)) {
  setObjectName(QStringLiteral("openShiftDialog"));
  amount_ = addAmountField(QStringLiteral("openShiftAmount"), &amountCaption_, &amountPrefix_);
  note_ = addTextField(QStringLiteral("openShiftNote"), &noteCaption_, 500);
  noteCount_ = plainLabel(this, true);
  noteCount_->setAlignment(Qt::AlignRight);
  fields_->addWidget(noteCount_);
  bindText(amount_, QStringLiteral("amount"), [this](const QString& text) { form_.amountText = text; });
  bindText(note_, QStringLiteral("note"), [this](const QString& text) { form_.noteText = text; });
  // Connected after both bindText() calls, so the form already holds the new text when refresh()
  // reads it.
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  actions_->triggerOnEnter(amount_);
  amount_->setFocus(Qt::OtherFocusReason);
  render();
}

// Sets the texts and ends in refresh(), since the counter and the button depend on the form and
// not on the texts alone.
void OpenShiftDialog::render() {
  const PosStrings s = t(this);
  showTitle(s("shift.openTitle", {{QStringLiteral("name"), register_.name}}));
  body_->setText(s("shift.openBody"));
  amountCaption_->setText(s("shift.float"));
  amountPrefix_->setText(currencySymbol(currency_) + QStringLiteral(" "));
  noteCaption_->setText(s("shift.note"));
  cancel_->setText(buttonLabel(s("shift.cancel")));
  action_->setLabel(s("shift.open"));
  refresh();
}

void OpenShiftDialog::refresh() {
  // Twelve characters give "12/500"; the 500 repeats the limit given to the note field, so change
  // both together.
  noteCount_->setText(QStringLiteral("%1/500").arg(form_.noteText.size()));
  // The action is set anew on each change; while the form is not fit to send, the button gets an
  // empty one.
  action_->setAction(form_.canOpen() ? BusyButton::Action([this] { return openShift(); }) : BusyButton::Action());
}

// Sends the opening, reloads the registers, shows a toast and closes. If the write does not yield
// a record, the dialog stays open with its fields as they are.
QCoro::Task<> OpenShiftDialog::openShift() {
  QPointer<OpenShiftDialog> self(this);
  const std::optional<api::OpenSessionDto> body = form_.body();
  if (!body) co_return;
  // Taken out of the dialog because the registers are reloaded across a further wait, during which
  // the dialog may go.
  ProviderContainer* container = &container_;
  const ShiftCommands commands(*container);
  const KeyedRequest made = openShiftRequest(register_.id, *body);
  // There is no session id to pass yet, unlike in the cash and close dialogs.
  const KeyedWrite write = commands.sessionWrite(std::nullopt);
  // While the outcome is unknown the amount is frozen: the one sent is the one told.
  const Decimal amount = *parseInput(form_.amountText);
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self || !record) co_return;
  // The shift is open whether or not the dialog still stands: the cards must show it.
  co_await container->notifier(posContextProvider).reloadRegisters();
  if (!self) co_return;
  // Shown on the parent, as the dialog is about to close and would take the toast with it.
  showToast(parentWidget(),
            t(this)("shift.opened",
                    {{QStringLiteral("name"), register_.name}, {QStringLiteral("amount"), money(amount, currency_)}}),
            ToastTone::good);
  *result_ = sessionOf(*record);
  // Comes after the result is stored, because the signal from accept() lets showOpenShift() read
  // it.
  accept();
}

// Returns the opened session, or nothing when the user cancels, the dialog is destroyed early or
// there is no context widget. The parent is the top-level window of the context, so the dialog can
// outlive the widget that asked for it.
QCoro::Task<std::optional<api::SessionDetailDto>> showOpenShift(QWidget* context, ProviderContainer& container,
                                                                api::PosRegisterDto reg, QString currency) {
  if (context == nullptr) co_return std::nullopt;
  // Outlives the dialog, so that a dialog taken down with its window still answers.
  auto answer = std::make_unique<DialogAnswer>();
  // Shared with the dialog, so that each side can still use it when the other has gone first.
  auto result = std::make_shared<std::optional<api::SessionDetailDto>>();
  auto* dialog =
      new OpenShiftDialog(context->window(), container, std::move(reg), std::move(currency), answer.get(), result);
  dialog->open();
  // open() returns at once and the coroutine suspends here before the user can act, so the answer
  // is not missed.
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *result;
}

// ---- cash in or out -------------------------------------------------------------------------------

CashMovementDialog::CashMovementDialog(QWidget* parent, ProviderContainer& container, QString sessionId,
                                       QString currency, DialogAnswer* answer, std::shared_ptr<bool> result)
    : ShiftDialog(parent, container, 460, answer),
      sessionId_(std::move(sessionId)),
      currency_(std::move(currency)),
      result_(std::move(result)) {
  setObjectName(QStringLiteral("cashMovementDialog"));
  what_ = plainLabel(this, true);
  setTextStyle(what_, &TextTheme::titleSmall);
  fields_->addWidget(what_);
  kinds_ = new QButtonGroup(this);
  // The order on screen. render() labels the buttons by the same positions, so its list must be
  // changed along with this one.
  const api::CashMovementInputDtoType order[] = {
      api::CashMovementInputDtoType::payOut, api::CashMovementInputDtoType::drop, api::CashMovementInputDtoType::payIn};
  for (const api::CashMovementInputDtoType kind : order) {
    auto* button = new QRadioButton(this);
    button->setObjectName(QStringLiteral("cashKind_") + codeOf(kind));
    // The button's id is the index of its kind; the click handler and choose() both look kinds up
    // by it.
    kinds_->addButton(button, kind.index());
    kindButtons_.push_back(button);
    fields_->addWidget(button);
  }
  // Checking a button in code does not emit idClicked, so this leaves form_.kind alone. The form's
  // own default has to be the kind of the first button.
  kindButtons_.front()->setChecked(true);
  connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
    // Turns the id back into a kind by comparing indexes; an id that matches none leaves the form
    // unchanged.
    for (const api::CashMovementInputDtoType kind : api::CashMovementInputDtoType::valuesDefined()) {
      if (kind.index() == id) form_.kind = kind;
    }
  });
  amount_ = addAmountField(QStringLiteral("cashAmount"), &amountCaption_, &amountPrefix_);
  reason_ = addTextField(QStringLiteral("cashReason"), &reasonCaption_, 250);
  bindText(amount_, QStringLiteral("amount"), [this](const QString& text) { form_.amountText = text; });
  bindText(reason_, QStringLiteral("reason"), [this](const QString& text) { form_.reasonText = text; });
  // Changing the kind does not pass through the draft, so this refresh follows the amount and the
  // reason alone.
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  actions_->triggerOnEnter(reason_);
  amount_->setFocus(Qt::OtherFocusReason);
  render();
}

// Goes through a real click so that the form is updated by the same handler as for the user. A
// kind without a button is ignored.
void CashMovementDialog::choose(api::CashMovementInputDtoType kind) {
  if (QAbstractButton* button = kinds_->button(kind.index())) button->click();
}

void CashMovementDialog::render() {
  const PosStrings s = t(this);
  showTitle(s("shift.cashTitle"));
  body_->setText(s("shift.cashBody"));
  what_->setText(s("shift.what"));
  // Same order as the buttons: pay out, drop, pay in.
  const char* labels[] = {"shift.payOut", "shift.drop", "shift.payIn"};
  for (std::size_t i = 0; i < kindButtons_.size(); ++i) kindButtons_[i]->setText(buttonLabel(s(labels[i])));
  amountCaption_->setText(s("shift.amount"));
  amountPrefix_->setText(currencySymbol(currency_) + QStringLiteral(" "));
  reasonCaption_->setText(s("shift.reason"));
  reason_->setPlaceholderText(s("shift.reasonPlaceholder"));
  cancel_->setText(buttonLabel(s("shift.cancel")));
  action_->setLabel(s("shift.record"));
  refresh();
}

void CashMovementDialog::refresh() {
  action_->setAction(form_.ready() ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
}

// Keeps the dialog open unless the movement is recorded. The caller learns of success from the
// shared flag, which starts as false and is set just before accept().
QCoro::Task<> CashMovementDialog::save() {
  QPointer<CashMovementDialog> self(this);
  const std::optional<api::CashMovementInputDto> body = form_.body();
  if (!body) co_return;
  const ShiftCommands commands(container_);
  const KeyedRequest made = cashMovementRequest(sessionId_, *body);
  const KeyedWrite write = commands.sessionWrite(sessionId_);
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self || !record) co_return;
  *result_ = true;
  accept();
}

// True means the movement was stored; cancelling, an early end of the dialog or a null context all
// give false. The caller is left to reload its figures.
QCoro::Task<bool> showCashMovement(QWidget* context, ProviderContainer& container, QString sessionId,
                                   QString currency) {
  if (context == nullptr) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<bool>(false);
  auto* dialog = new CashMovementDialog(context->window(), container, std::move(sessionId), std::move(currency),
                                        answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *result;
}

// ---- close a shift --------------------------------------------------------------------------------

CloseShiftDialog::CloseShiftDialog(QWidget* parent, ProviderContainer& container, QString sessionId, QString currency,
                                   DialogAnswer* answer, std::shared_ptr<std::optional<api::SessionDetailDto>> result)
    : ShiftDialog(parent, container, 460, answer),
      sessionId_(std::move(sessionId)),
      currency_(std::move(currency)),
      result_(std::move(result)) {
  setObjectName(QStringLiteral("closeShiftDialog"));
  spinner_ = new Spinner(this, 28);
  fields_->addWidget(spinner_, 0, Qt::AlignCenter);
  loadedPart_ = new QWidget(this);
  auto* part = new QVBoxLayout(loadedPart_);
  part->setContentsMargins(0, 0, 0, 0);
  part->setSpacing(6);
  // Five rows matched by position to the lines of reckoning(). The last, index 4, is set apart by
  // a divider and the stronger text style.
  for (int i = 0; i < 5; ++i) {
    if (i == 4) {
      auto* divider = new QFrame(loadedPart_);
      divider->setFrameShape(QFrame::HLine);
      part->addWidget(divider);
    }
    auto* row = new QHBoxLayout;
    auto* label = plainLabel(loadedPart_, true);
    auto* value = new QLabel(loadedPart_);
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (i == 4) {
      setTextStyle(label, &TextTheme::titleSmall);
      setTextStyle(value, &TextTheme::titleSmall);
    }
    row->addWidget(label, 1);
    row->addWidget(value);
    part->addLayout(row);
    // Label and value are kept as a pair, so refresh() can fill a row by its index.
    reckoning_.emplace_back(label, value);
  }
  fields_->addWidget(loadedPart_);
  counted_ = addAmountField(QStringLiteral("closeCounted"), &countedCaption_, &countedPrefix_);
  check_ = plainLabel(this, true);
  check_->setObjectName(QStringLiteral("closeCheck"));
  fields_->addWidget(check_);
  note_ = addTextField(QStringLiteral("closeNote"), &noteCaption_, 500);
  explain_ = plainLabel(this, true);
  setTextStyle(explain_, &TextTheme::bodySmall);
  fields_->addWidget(explain_);
  queued_ = plainLabel(this, true);
  queued_->setObjectName(QStringLiteral("closeQueued"));
  fields_->addWidget(queued_);
  setDanger(action_, true);
  bindText(counted_, QStringLiteral("counted"), [this](const QString& text) { form_.countedText = text; });
  bindText(note_, QStringLiteral("note"), [this](const QString& text) { form_.noteText = text; });
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  // The count follows the queue: a replay that sends them while the dialog is open lowers it.
  watch_ = new Watch(this, container_);
  watch_->on(
      queuedSalesProvider, [this](const AsyncValue<std::vector<QueuedSale>>&) { refresh(); }, false);
  // Runs before the load starts, so the dialog opens with the spinner and with the fields hidden.
  render();
  // A constructor cannot wait, so the load runs on its own; it catches the fetch's errors and
  // checks that the dialog still exists.
  runDetached(load());
}

// Empty while the line is hidden, since a hidden label can still carry the text of an earlier
// count.
QString CloseShiftDialog::checkText() const { return check_->isHidden() ? QString() : check_->text(); }

QString CloseShiftDialog::queuedText() const { return queued_->isHidden() ? QString() : queued_->text(); }

// Fetches the session and ends with either shift_ or problem_ set, which takes refresh() out of
// its waiting state.
QCoro::Task<> CloseShiftDialog::load() {
  QPointer<CloseShiftDialog> self(this);
  const ShiftCommands commands(container_);
  // A copy in the coroutine's frame, so the id does not depend on the dialog during the wait.
  const QString id = sessionId_;
  std::optional<api::SessionDetailDto> shift;
  std::exception_ptr failure;
  try {
    shift = co_await commands.session(id);
  } catch (...) {
    // Kept rather than handled here, so that success and failure pass the same check for a
    // vanished dialog below.
    failure = std::current_exception();
  }
  if (!self) co_return;
  shift_ = std::move(shift);
  problem_ = failure;
  refresh();
  // The field is hidden until refresh() has seen the shift, so the focus is set after it.
  if (shift_) counted_->setFocus(Qt::OtherFocusReason);
}

void CloseShiftDialog::render() {
  const PosStrings s = t(this);
  showTitle(s("shift.closeTitle"));
  body_->setText(s("shift.closeBody"));
  countedCaption_->setText(s("shift.counted"));
  countedPrefix_->setText(currencySymbol(currency_) + QStringLiteral(" "));
  noteCaption_->setText(s("shift.note"));
  explain_->setText(s("shift.explain"));
  cancel_->setText(buttonLabel(s("shift.cancel")));
  action_->setLabel(s("shift.close"));
  refresh();
}

// Derives the whole view from shift_, problem_, refusal_ and the form. With neither shift nor
// problem it shows the spinner; with a shift, the figures and fields; with a problem, the body
// text and the error line.
void CloseShiftDialog::refresh() {
  const PosStrings s = t(this);
  const bool waiting = !shift_ && !problem_;
  spinner_->setVisible(waiting);
  body_->setVisible(!waiting);
  loadedPart_->setVisible(shift_.has_value());
  countedCaption_->setVisible(shift_.has_value());
  countedPrefix_->setVisible(shift_.has_value());
  counted_->setVisible(shift_.has_value());
  noteCaption_->setVisible(shift_.has_value());
  note_->setVisible(shift_.has_value());
  explain_->setVisible(shift_.has_value());
  std::optional<CountCheck> check;
  if (shift_) {
    const std::vector<ReckoningLine> lines = reckoning(shift_->cash, s, currency_);
    for (std::size_t i = 0; i < lines.size() && i < reckoning_.size(); ++i) {
      reckoning_[i].first->setText(lines[i].label);
      reckoning_[i].second->setText(lines[i].amount);
    }
    // No check comes back as an empty optional, and the line below is then hidden instead of left
    // with an old text.
    check = countCheck(s, form_.counted(), shift_->cash.expected, currency_);
  }
  check_->setVisible(check.has_value());
  if (check) {
    check_->setText(check->text);
    setInk(check_, toneInk(check->tone));
  }
  // Sales of this register made offline and not yet sent belong to this shift too: the cashier
  // should know before closing that the figures above lack them.
  int unsent = 0;
  if (shift_) {
    // A queue that has no value yet counts as zero unsent sales, so the warning may appear later,
    // when the watch calls refresh().
    if (const std::vector<QueuedSale>* rows = container_.read(queuedSalesProvider).valueOrPrevious()) {
      for (const QueuedSale& row : *rows)
        if (row.registerId == shift_->registerId) ++unsent;
    }
  }
  queued_->setVisible(unsent > 0);
  // With queued sales for registers A, B and A and a shift on A, the text names 2.
  if (unsent > 0) {
    queued_->setText(s("shift.queued", {{QStringLiteral("count"), unsent}}));
    setInk(queued_, toneInk(Tone::warn));
  }
  // A typed count is not enough: without the loaded shift the button has no action.
  const bool ready = shift_ && form_.canClose();
  action_->setAction(ready ? BusyButton::Action([this] { return close(); }) : BusyButton::Action());
  // A write's outcome is the tail's own to show; only a failed load or a refused close is
  // shown from here.
  if (problem_) {
    setError(describeProblem(s, problem_));
  } else if (refusal_) {
    setError(refusal_);
  }
}

// Checks for sales still being sent, then sends the close, reloads the registers and hands the
// closed session to the caller. A refusal ends the attempt before any request is made.
QCoro::Task<> CloseShiftDialog::close() {
  QPointer<CloseShiftDialog> self(this);
  const std::optional<api::CloseSessionDto> body = form_.body();
  if (!body || !shift_) co_return;
  problem_ = nullptr;
  // refresh() leaves the error line alone when there is nothing to show, so the old refusal must
  // be cleared explicitly.
  if (refusal_) {
    refusal_.reset();
    setError(std::nullopt);
  }
  // As a switch of shop or register: the close waits until no sale's request is out, whose
  // answer would otherwise land on a closed shift.
  if (container_.read(paymentsInFlightProvider)->any()) refusal_ = t(this)("shift.stillSending");
  // Puts a new refusal into the error line before the early return below.
  refresh();
  if (refusal_) co_return;
  ProviderContainer* container = &container_;
  const ShiftCommands commands(*container);
  const KeyedRequest made = closeShiftRequest(sessionId_, *body);
  const KeyedWrite write = commands.sessionWrite(sessionId_);
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!self || !record) co_return;
  // Taken from the stored record before the reload, so the result does not depend on what the
  // registers then report.
  const std::optional<api::SessionDetailDto> closed = sessionOf(*record);
  co_await container->notifier(posContextProvider).reloadRegisters();
  if (!self) co_return;
  *result_ = closed;
  // Only after the registers are reloaded, so the caller resumes with the cards already up to
  // date.
  accept();
}

// Returns the closed session as read from the stored record, or nothing if the close was not
// carried out in this dialog.
QCoro::Task<std::optional<api::SessionDetailDto>> showCloseShift(QWidget* context, ProviderContainer& container,
                                                                 QString sessionId, QString currency) {
  if (context == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::SessionDetailDto>>();
  auto* dialog = new CloseShiftDialog(context->window(), container, std::move(sessionId), std::move(currency),
                                      answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *result;
}

// ---- no-sale --------------------------------------------------------------------------------------

NoSaleDialog::NoSaleDialog(QWidget* parent, ProviderContainer& container, bool offline, QString registerId,
                           DialogAnswer* answer)
    : ShiftDialog(parent, container, 420, answer), offline_(offline), registerId_(std::move(registerId)) {
  setObjectName(QStringLiteral("noSaleDialog"));
  reason_ = addTextField(QStringLiteral("noSaleReason"), &reasonCaption_, 250);
  bindText(reason_, QStringLiteral("reason"), [this](const QString& text) { form_.reasonText = text; });
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  actions_->triggerOnEnter(reason_);
  reason_->setFocus(Qt::OtherFocusReason);
  render();
}

void NoSaleDialog::render() {
  const PosStrings s = t(this);
  showTitle(s("noSale.title"));
  body_->setText(s("noSale.body"));
  reasonCaption_->setText(s("noSale.reason"));
  reason_->setPlaceholderText(s("noSale.placeholder"));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  action_->setLabel(s("noSale.open"));
  refresh();
}

void NoSaleDialog::refresh() {
  // A frozen attempt keeps the button armed, so that a record with an unknown outcome can be tried
  // again.
  const bool ready = form_.canOpen() || frozen();
  action_->setAction(ready ? BusyButton::Action([this] { return openDrawer(); }) : BusyButton::Action());
}

// Leaves the order of drawer kick and record to runNoSale(), handing it both as callables. The
// dialog itself only shows the outcome and closes when it is done.
QCoro::Task<> NoSaleDialog::openDrawer() {
  QPointer<NoSaleDialog> self(this);
  if (!form_.canOpen()) co_return;
  // A drawer's failure from an earlier press; the record's failures are the tail's to show.
  if (!frozen()) setError(std::nullopt);
  ProviderContainer* container = &container_;
  // Copied at the time of the press; a change of the settings during the wait does not affect this
  // kick.
  const DrawerSettings settings = container->read(drawerSettingsProvider);
  // Builds no task yet: the drawer is not touched until the callable is invoked. It holds the
  // container and not the dialog.
  const DrawerKick kick = [container, settings]() { return kickIfSetUp(container, settings); };
  const ShiftCommands commands(*container);
  // The QPointer is read when the record is made, so a dialog closed in the meantime yields false
  // instead of being used.
  const NoSaleRecord record = [self, write = commands.noSaleWrite()](KeyedRequest made) {
    return attemptStored(self.data(), write, std::move(made));
  };
  const NoSaleOutcome outcome = co_await runNoSale(kick, record, offline_, registerId_, form_.reasonText, t(this));
  if (!self) co_return;
  // The frozen state may have changed during the attempt, so the button is worked out again before
  // any error is shown.
  refresh();
  if (outcome.error) setError(outcome.error);
  // Error and completion are looked at separately: an error without completion leaves the dialog
  // open for another press.
  if (!outcome.done) co_return;
  showToast(parentWidget(), t(this)("drawer.openToast"), ToastTone::good);
  accept();
}

// There is no result to return; the caller just resumes when the dialog is gone, whether the
// drawer was opened or not.
QCoro::Task<> showNoSale(QWidget* context, ProviderContainer& container, bool offline, QString registerId) {
  if (context == nullptr) co_return;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new NoSaleDialog(context->window(), container, offline, std::move(registerId), answer.get());
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

// ---- the register dialog --------------------------------------------------------------------------

RegisterDialog::RegisterDialog(QWidget* parent, ProviderContainer& container, std::optional<api::PosRegisterDto> reg,
                               DialogAnswer* answer, std::shared_ptr<bool> result)
    : ShiftDialog(parent, container, 420, answer), result_(std::move(result)), form_(std::move(reg)) {
  setObjectName(QStringLiteral("registerDialog"));
  body_->hide();
  name_ = addTextField(QStringLiteral("registerName"), &nameCaption_, 80);
  // Placed before bindText(), so the register's existing name becomes the draft's starting value
  // and not an edit.
  name_->setText(form_.nameText);
  locationCaption_ = plainLabel(this, true);
  fields_->addWidget(locationCaption_);
  location_ = new QComboBox(this);
  location_->setObjectName(QStringLiteral("registerLocation"));
  fields_->addWidget(location_);
  bindText(name_, QStringLiteral("name"), [this](const QString& text) { form_.nameText = text; });
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  actions_->triggerOnEnter(name_);
  // activated is emitted for a choice by the user, not for setCurrentIndex(), so refilling the
  // list does not overwrite the chosen location.
  connect(location_, &QComboBox::activated, this, [this](int index) {
    // Items and offered_ share one order, which makes the index valid for both.
    if (index >= 0 && index < int(offered_.size())) form_.locationId = offered_[std::size_t(index)].id;
    refresh();
  });
  watch_ = new Watch(this, container_);
  watch_->on(locationsProvider, [this](const AsyncValue<std::vector<api::LocationDto>>&) { fillLocations(); });
  name_->setFocus(Qt::OtherFocusReason);
  render();
}

// Rebuilds the choice whenever the locations change. The selection is found again by id, because
// the same location may now stand at another index.
void RegisterDialog::fillLocations() {
  const AsyncValue<std::vector<api::LocationDto>>& value = container_.read(locationsProvider);
  // Nothing to choose from while the list loads or after it failed.
  const std::vector<api::LocationDto>* all = value.hasError() ? nullptr : value.valueOrPrevious();
  offered_ = all ? form_.offer(*all) : std::vector<api::LocationDto>{};
  location_->clear();
  int chosen = -1;
  for (std::size_t i = 0; i < offered_.size(); ++i) {
    location_->addItem(offered_[i].name);
    // With offered ids a, b and c and b in the form, chosen becomes 1. Without a match it stays -1
    // and the box shows no selection, while the form keeps its id.
    if (form_.locationId && offered_[i].id == *form_.locationId) chosen = int(i);
  }
  location_->setCurrentIndex(chosen);
  refresh();
}

void RegisterDialog::render() {
  const PosStrings s = t(this);
  showTitle(form_.editing() ? s("sf.reg.editTitle", {{QStringLiteral("name"), form_.editing()->name}})
                            : s("sf.reg.addTitle"));
  nameCaption_->setText(s("sf.reg.name"));
  locationCaption_->setText(s("sf.reg.location"));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  action_->setLabel(s("desk.save"));
  refresh();
}

void RegisterDialog::refresh() {
  // A chosen location that is not offered (switched off since) cannot be saved; a retry of a
  // create whose outcome is unknown sends what went.
  bool offered = false;
  // An empty locationId equals no id, so without a choice the result stays false.
  for (const api::LocationDto& location : offered_) offered = offered || (form_.locationId == location.id);
  const bool ready = (form_.canSave() && offered && !saving_) || frozen();
  action_->setAction(ready ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
}

// Editing goes to change(); adding is a keyed write that can be repeated while its outcome is
// unknown.
QCoro::Task<> RegisterDialog::save() {
  QPointer<RegisterDialog> self(this);
  if (form_.editing()) {
    co_await change();
    co_return;
  }
  // A frozen attempt passes even if the form would not, in line with the condition in refresh().
  if (!form_.canSave() && !frozen()) co_return;
  const ShiftCommands commands(container_);
  const std::optional<Json> record =
      co_await attemptWrite(commands.registerWrite(), newRegisterRequest(form_.createBody()));
  if (!self) co_return;
  // Runs before the check of the record, since a failed attempt can change whether the dialog is
  // frozen and so whether the button is armed.
  refresh();
  if (!record) co_return;
  *result_ = true;
  accept();
}

// Sends an edit as a plain request, without the keyed attempt that adding uses, so it needs
// saving_ to keep a second save from starting meanwhile.
QCoro::Task<> RegisterDialog::change() {
  QPointer<RegisterDialog> self(this);
  if (!form_.canSave() || saving_) co_return;
  saving_ = true;
  const ShiftCommands commands(container_);
  try {
    co_await commands.changeRegister(form_.editing()->id, form_.updateBody());
    if (!self) co_return;
    *result_ = true;
    accept();
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    // Reset before refresh(), which would otherwise leave the button without an action and make a
    // second try impossible.
    saving_ = false;
    refresh();
    tail_->setProblem(problem);
  }
}

// A register in the argument means editing it, none means adding one. True tells the caller that
// the change was stored.
QCoro::Task<bool> showRegisterDialog(QWidget* context, ProviderContainer& container,
                                     std::optional<api::PosRegisterDto> reg) {
  if (context == nullptr) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<bool>(false);
  auto* dialog = new RegisterDialog(context->window(), container, std::move(reg), answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *result;
}

}  // namespace ivrelt

#include "features/shifts/public/moc_shift_dialogs.cpp"
