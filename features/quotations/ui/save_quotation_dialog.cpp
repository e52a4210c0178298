/*
 * Asks for a validity day and a note, then stores the till's bill as a new quotation or updates
 * the one it is linked to. showSaveQuotation() opens the dialog and waits on a DialogAnswer, while
 * the dialog leaves the stored quotation in a shared result slot. That slot must be filled before
 * accept(), because closing runs finish(), which reports success by whether the slot holds a
 * value. After a success the caller clears the bill, shows a notice and starts printing without
 * waiting for it.
 */
#include "features/quotations/public/save_quotation_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "features/quotations/model/quotation_print.h"
#include "features/quotations/model/quotation_providers.h"
#include "features/quotations/model/quotation_rules.h"
#include "features/quotations/model/quotation_till.h"
#include "features/quotations/ui/quotation_feedback.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

namespace {

QLabel* saveQuotationLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// Runs detached, so the quotation is taken by value and lives in the coroutine's own frame. The
// container is only pointed to and has to outlive the printing.
QCoro::Task<> saveQuotationPrint(ProviderContainer* container, api::QuotationDto quotation) {
  co_await printQuotation(*container, std::move(quotation));
}

}  // namespace

// Gives true once the quotation is stored, whether or not printing works out, and false for a null
// context or a dialog closed without a result.
QCoro::Task<bool> showSaveQuotation(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) co_return false;
  QPointer<QWidget> self(context);
  ProviderContainer* shared = &container;
  // Read before the dialog opens, since the bill has been cleared by the time the notice chooses
  // between "updated" and "saved".
  const bool update = container.read(tillProvider).cart.quotation.has_value();
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::QuotationDto>>();
  auto* dialog = new SaveQuotationDialog(context->window(), container, answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  if (!result->has_value()) co_return false;
  // Copied out of the slot, so the notice and the print job don't depend on it.
  const api::QuotationDto saved = **result;
  shared->notifier(tillProvider).clearBill();
  // The widget that asked may have gone during the wait. Then just the notice is skipped; the bill
  // is still cleared and the quotation still printed.
  if (self) {
    const PosStrings strings = t(self);
    showSnack(self, strings(update ? "quote.updated" : "quote.saved", {{QStringLiteral("number"), saved.number}}));
  }
  runDetached(saveQuotationPrint(shared, saved));
  co_return true;
}

SaveQuotationDialog::SaveQuotationDialog(QWidget* parent, ProviderContainer& container, DialogAnswer* answer,
                                         std::shared_ptr<std::optional<api::QuotationDto>> result)
    : FormDialog(parent), container_(container), answer_(answer), result_(std::move(result)) {
  setObjectName(QStringLiteral("saveQuotationDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(420);
  // Taken once, when the dialog is built. It decides for the dialog's whole life whether save()
  // creates or updates, and it supplies the proposed day and the existing note.
  link_ = container_.read(tillProvider).cart.quotation;
  validity_ = proposedValidity(link_, container_.read(quotationClockProvider)());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  title_ = saveQuotationLabel(this);
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);
  body_ = saveQuotationLabel(this);
  column->addWidget(body_);
  validityButton_ = new QPushButton(this);
  validityButton_->setObjectName(QStringLiteral("saveQuotationValidity"));
  validityButton_->setAutoDefault(false);
  setUiRole(validityButton_, UiRole::outlinedButton);
  connect(validityButton_, &QPushButton::clicked, this, [this] { openCalendar(); });
  column->addWidget(validityButton_, 0, Qt::AlignLeft);
  noteCaption_ = saveQuotationLabel(this);
  column->addWidget(noteCaption_);
  note_ = new QPlainTextEdit(this);
  note_->setObjectName(QStringLiteral("saveQuotationNote"));
  note_->setTabChangesFocus(true);
  note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 16);
  if (link_ && link_->note) note_->setPlainText(*link_->note);
  // At most 1000 characters, cut as they are typed or pasted.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = note_->toPlainText();
    if (text.size() <= kQuotationNoteLimit) return;
    // setPlainText() would emit textChanged again and re-enter this handler, so signals are held
    // back while the text is cut. The cursor is then moved to the end because replacing the text
    // puts it back at the start.
    QSignalBlocker blocker(note_);
    note_->setPlainText(text.left(kQuotationNoteLimit));
    note_->moveCursor(QTextCursor::End);
  });
  column->addWidget(note_);

  // The failure over the buttons; no close while a request runs.
  tail_ = new DialogTail(this, QStringLiteral("saveQuotationCancel"), QStringLiteral("saveQuotationSave"));
  tail_->problemLine()->setObjectName(QStringLiteral("saveQuotationError"));
  tail_->setAction([this] { return save(); });
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  // Covers accept, reject and close alike; the destructor calls finish() too, for a dialog
  // destroyed without finishing.
  connect(this, &QDialog::finished, this, [this] { finish(); });

  // The texts follow the bill while the dialog is open.
  watch_ = new Watch(this, container_);
  watch_->on(
      tillProvider, [this](const TillState&) { render(); }, false);
  render();
}

SaveQuotationDialog::~SaveQuotationDialog() { finish(); }

// Answers the waiting caller at most once. An ordinary close gets here twice, first from finished
// and later from the destructor, and the flag turns the second call into a no-op.
void SaveQuotationDialog::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(result_->has_value());
}

QString SaveQuotationDialog::problemText() const { return tail_->problemText(); }

BusyButton* SaveQuotationDialog::saveButton() const { return tail_->actionButton(); }

void SaveQuotationDialog::setValidity(const QDate& day) {
  validity_ = day;
  render();
}

// Opens without blocking, and the day reaches the dialog through setValidity() only when the
// picker is accepted. Cancelling leaves validity_ as it was.
void SaveQuotationDialog::openCalendar() {
  const QDate today = container_.read(quotationClockProvider)().date;
  auto* picker = new QDialog(this);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->setObjectName(QStringLiteral("saveQuotationCalendar"));
  auto* column = new QVBoxLayout(picker);
  auto* calendar = new QCalendarWidget(picker);
  calendar->setMinimumDate(today);
  // Both ends can be chosen, so the range spans 366 days: today and the 365 after it.
  calendar->setMaximumDate(today.addDays(365));
  calendar->setSelectedDate(validity_);
  calendar->setGridVisible(false);
  column->addWidget(calendar);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, picker);
  const PosStrings strings = t(this);
  box->button(QDialogButtonBox::Cancel)->setText(buttonLabel(strings("desk.cancel")));
  column->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, picker, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, picker, &QDialog::reject);
  // Double-clicking a day or pressing Enter on it accepts the picker without the OK button.
  connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
  QPointer<SaveQuotationDialog> self(this);
  connect(picker, &QDialog::accepted, this, [self, calendar] {
    if (self) self->setValidity(calendar->selectedDate());
  });
  picker->open();
}

// The tail's action. A linked bill goes to update(); any other is sent as a keyed write, which can
// be repeated while its outcome is unknown.
QCoro::Task<> SaveQuotationDialog::save() {
  if (link_) {
    co_await update();
    co_return;
  }
  QPointer<SaveQuotationDialog> self(this);
  const TillState& till = container_.read(tillProvider);
  // While an earlier attempt's outcome is unknown the kit sends its bytes, whatever the bill says.
  const KeyedRequest made = newQuotationRequest(saveBody(till.cart, note_->toPlainText(), validity_));
  const std::optional<Json> record = co_await attemptWrite(quotationWrite(container_.read(posApiProvider)), made);
  // A dialog closed meanwhile drops the answer: the bill stays and nothing prints.
  if (!self) co_return;
  // The attempt may have changed whether the request is frozen, so the button label and the
  // validity button are refreshed even when no record came back.
  render();
  if (!record) co_return;
  *result_ = quotationOf(*record);
  // Comes after the slot is filled: accept() emits finished, and finish() reads the slot straight
  // away.
  accept();
}

// Sends the linked quotation's new content as a plain request, without the key that save() uses. A
// problem from the service is shown over the buttons and the dialog stays open for another try.
QCoro::Task<> SaveQuotationDialog::update() {
  QPointer<SaveQuotationDialog> self(this);
  // A second press during a running request is ignored. The flag is reset only on failure; after a
  // success the dialog is closing.
  if (updating_) co_return;
  updating_ = true;
  tail_->setProblem(std::nullopt);
  const TillState& till = container_.read(tillProvider);
  const api::QuotationInputDto body = saveBody(till.cart, note_->toPlainText(), validity_);
  // Body, id and client are gathered into locals before the wait, so the request does not lean on
  // the dialog's fields while it runs.
  const QString updateId = link_->id;
  const std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  try {
    QCoro::Task<api::QuotationDto> sending = sendQuotationUpdate(client, body, updateId);
    api::QuotationDto saved = co_await std::move(sending);
    // If the dialog was destroyed during the wait, its members must not be touched, so the answer
    // is dropped before result_ is used.
    if (!self) co_return;
    *result_ = std::move(saved);
    accept();
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    updating_ = false;
    tail_->setProblem(problem);
  }
}

// Can be called at any time, as it derives every text from link_, frozen() and validity_. Only a
// new quotation has the "try again" label; an update keeps its own.
void SaveQuotationDialog::render() {
  const PosStrings strings = t(this);
  if (link_) {
    title_->setText(strings("quote.updateTitle", {{QStringLiteral("number"), link_->number}}));
    body_->setText(strings("quote.updateBody"));
    tail_->setLabels(strings("desk.cancel"), strings("quote.updateAndPrint"));
  } else {
    title_->setText(strings("quote.saveTitle"));
    body_->setText(strings("quote.saveBody"));
    tail_->setLabels(strings("desk.cancel"), strings(frozen() ? "form.tryAgain" : "quote.saveAndPrint"));
  }
  setTextStyle(body_, &TextTheme::bodySmall);
  // What went out while the outcome is unknown stays what the dialog shows.
  validityButton_->setEnabled(!frozen());
  validityButton_->setText(buttonLabel(strings("quote.validUntil") + QStringLiteral(": ") + calendarDate(validity_)));
  noteCaption_->setText(strings("quote.note"));
}

}  // namespace ivrelt

#include "features/quotations/public/moc_save_quotation_dialog.cpp"
