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
#include "core/ui/problem_text.h"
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

QCoro::Task<> saveQuotationPrint(ProviderContainer* container, api::QuotationDto quotation) {
  co_await printQuotation(*container, std::move(quotation));
}

}  // namespace

QCoro::Task<bool> showSaveQuotation(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) co_return false;
  QPointer<QWidget> self(context);
  ProviderContainer* shared = &container;
  const bool update = container.read(tillProvider).cart.quotation.has_value();
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::QuotationDto>>();
  auto* dialog = new SaveQuotationDialog(context->window(), container, answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  if (!result->has_value()) co_return false;
  const api::QuotationDto saved = **result;
  shared->notifier(tillProvider).clearBill();
  if (self) {
    const PosStrings strings = t(self);
    showSnack(self, strings(update ? "quote.updated" : "quote.saved", {{QStringLiteral("number"), saved.number}}));
  }
  runDetached(saveQuotationPrint(shared, saved));
  co_return true;
}

SaveQuotationDialog::SaveQuotationDialog(QWidget* parent, ProviderContainer& container, DialogAnswer* answer,
                                         std::shared_ptr<std::optional<api::QuotationDto>> result)
    : Live<QDialog>(parent), container_(container), answer_(answer), result_(std::move(result)) {
  setObjectName(QStringLiteral("saveQuotationDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(420);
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
  error_ = saveQuotationLabel(this);
  error_->setObjectName(QStringLiteral("saveQuotationError"));
  column->addWidget(error_);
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
    QSignalBlocker blocker(note_);
    note_->setPlainText(text.left(kQuotationNoteLimit));
    note_->moveCursor(QTextCursor::End);
  });
  column->addWidget(note_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("saveQuotationCancel"));
  cancel_->setAutoDefault(false);
  setUiRole(cancel_, UiRole::textButton);
  save_ = new BusyButton(
      QString(), [this] { return save(); }, {}, {}, this);
  save_->setObjectName(QStringLiteral("saveQuotationSave"));
  save_->setAutoDefault(false);
  setUiRole(save_, UiRole::filledButton);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, [this] { finish(); });

  // The texts follow the bill while the dialog is open.
  watch_ = new Watch(this, container_);
  watch_->on(
      tillProvider, [this](const TillState&) { render(); }, false);
  render();
}

SaveQuotationDialog::~SaveQuotationDialog() { finish(); }

void SaveQuotationDialog::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(result_->has_value());
}

QString SaveQuotationDialog::problemText() const { return error_->isHidden() ? QString() : error_->text(); }

void SaveQuotationDialog::setValidity(const QDate& day) {
  validity_ = day;
  render();
}

void SaveQuotationDialog::openCalendar() {
  const QDate today = container_.read(quotationClockProvider)().date;
  auto* picker = new QDialog(this);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->setObjectName(QStringLiteral("saveQuotationCalendar"));
  auto* column = new QVBoxLayout(picker);
  auto* calendar = new QCalendarWidget(picker);
  calendar->setMinimumDate(today);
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
  connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
  QPointer<SaveQuotationDialog> self(this);
  connect(picker, &QDialog::accepted, this, [self, calendar] {
    if (self) self->setValidity(calendar->selectedDate());
  });
  picker->open();
}

QCoro::Task<> SaveQuotationDialog::save() {
  QPointer<SaveQuotationDialog> self(this);
  problem_.reset();
  render();
  const TillState& till = container_.read(tillProvider);
  const api::QuotationInputDto body = saveBody(till.cart, note_->toPlainText(), validity_);
  const std::optional<QString> updateId = link_ ? std::optional<QString>(link_->id) : std::nullopt;
  const std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  try {
    QCoro::Task<api::QuotationDto> sending = sendQuotationSave(client, body, updateId, key_);
    api::QuotationDto saved = co_await std::move(sending);
    // A dialog closed meanwhile drops the answer: the bill stays and nothing prints.
    if (!self) co_return;
    *result_ = std::move(saved);
    accept();
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    problem_ = problem;
    render();
  }
}

void SaveQuotationDialog::render() {
  const PosStrings strings = t(this);
  if (link_) {
    title_->setText(strings("quote.updateTitle", {{QStringLiteral("number"), link_->number}}));
    body_->setText(strings("quote.updateBody"));
    save_->setLabel(strings("quote.updateAndPrint"));
  } else {
    title_->setText(strings("quote.saveTitle"));
    body_->setText(strings("quote.saveBody"));
    save_->setLabel(strings("quote.saveAndPrint"));
  }
  setTextStyle(body_, &TextTheme::bodySmall);
  error_->setText(problem_ ? describeProblem(strings, *problem_) : QString());
  error_->setVisible(problem_.has_value());
  setInk(error_, &AppColors::bad);
  validityButton_->setText(buttonLabel(strings("quote.validUntil") + QStringLiteral(": ") + calendarDate(validity_)));
  noteCaption_->setText(strings("quote.note"));
  cancel_->setText(buttonLabel(strings("desk.cancel")));
}

}  // namespace ivrelt

#include "features/quotations/public/moc_save_quotation_dialog.cpp"
