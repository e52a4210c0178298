/*
 * Lets the user search the open quotations in a modal dialog and hands the chosen one to the till.
 * Typed text passes a debounce and becomes the search text, which selects the provider being
 * watched; its changes redraw the dialog as a spinner, an error, an empty text or a list of rows.
 * A click on a row stores the quotation in a result shared with the coroutine that opened the
 * dialog, and closing the dialog wakes that coroutine, which then starts the sale.
 */
#include "features/quotations/public/quotation_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <utility>

#include "app/router/router_provider.h"
#include "core/money/money.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/quotations/model/quotation_providers.h"
#include "features/quotations/model/quotation_rules.h"
#include "features/quotations/model/quotation_search.h"
#include "features/quotations/ui/quotation_feedback.h"
#include "features/till/public/bill_panel_model.h"

namespace ivrelt {

namespace {

// Plain text format keeps characters such as < in service data from being read as rich text
// markup.
QLabel* pickerLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One clickable quotation. It keeps the id and not the quotation itself, so a click makes pick()
// look up the data loaded at that moment.
class PickerRow : public QFrame {
 public:
  PickerRow(QWidget* parent, std::function<void(const QString&)> pick) : QFrame(parent), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("pickerRow"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    number_ = pickerLabel(this);
    badge_ = new StatusBadge({}, Tone::info, this);
    first->addWidget(number_);
    first->addWidget(badge_);
    first->addStretch(1);
    texts->addLayout(first);
    second_ = new ElidedLabel({}, this);
    texts->addWidget(second_);
    row->addLayout(texts, 1);
    total_ = pickerLabel(this);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(total_);
  }

  // Refills the row from the quotation. The id changes together with the texts, so a row that is
  // filled again reports the quotation it now shows.
  void set(const PosStrings& strings, const api::QuotationDto& quotation) {
    id_ = quotation.id;
    number_->setText(quotation.number);
    setTextStyle(number_, &TextTheme::titleSmall);
    const QuotationStatusLabel status = quotationStatus(strings, quotation.status);
    badge_->setLabel(status.label);
    badge_->setTone(status.tone);
    second_->setFullText(quotationCustomer(strings, quotation) + QStringLiteral(" \u00b7 ") +
                         strings("quote.until", {{QStringLiteral("day"), quotationDay(quotation.validUntil)}}));
    setTextStyle(second_, &TextTheme::bodySmall);
    setInk(second_, &AppColors::inkMuted);
    total_->setText(money(quotation.grandTotal, quotation.currency));
    setTextStyle(total_, &TextTheme::titleSmall);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    // Only a left button released inside the row counts: pressing, dragging out and letting go
    // picks nothing. The callback comes last because it can close the dialog that owns this row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) pick_(id_);
  }

 private:
  std::function<void(const QString&)> pick_;
  QString id_;
  QLabel* number_;
  StatusBadge* badge_;
  ElidedLabel* second_;
  QLabel* total_;
};

}  // namespace

// Waits for the dialog without blocking the event loop. The container is held by address across
// both waits, so it must outlive them.
QCoro::Task<> showQuotationPicker(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) co_return;
  QPointer<QWidget> self(context);
  ProviderContainer* shared = &container;
  auto answer = std::make_unique<DialogAnswer>();
  // Owned by this coroutine and the dialog together, so the choice can still be read after the
  // dialog has deleted itself.
  auto result = std::make_shared<std::optional<api::QuotationDto>>();
  auto* dialog = new QuotationPicker(context->window(), container, answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  // Closing without a choice leaves the result empty and ends here; so does the loss of the
  // context widget during the wait, even if a quotation was chosen.
  if (!result->has_value() || !self) co_return;
  QCoro::Task<> selling = sellQuotationAtTill(self, *shared, **result);
  co_await std::move(selling);
}

// Builds the widgets first and starts following the provider last, because render() writes to
// nearly all of them.
QuotationPicker::QuotationPicker(QWidget* parent, ProviderContainer& container, DialogAnswer* answer,
                                 std::shared_ptr<std::optional<api::QuotationDto>> result)
    : Live<QDialog>(parent), container_(container), answer_(answer), result_(std::move(result)) {
  setObjectName(QStringLiteral("quotationPicker"));
  // The opener never deletes the dialog, so closing it has to.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedSize(520, 440);
  // The search text changes only after the typing pause, so a word typed quickly does not select a
  // new provider for each letter. Trimming makes "ab" and "ab " the same search.
  debounce_ = std::make_unique<Debounce>(container_.read(screenSchedulerProvider), kQuotationPickerPause,
                                         [this](const QString& text) {
                                           search_ = text.trimmed();
                                           follow();
                                         });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(10);
  title_ = pickerLabel(this);
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);
  body_ = pickerLabel(this);
  body_->setWordWrap(true);
  column->addWidget(body_);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("pickerSearch"));
  field_->setClearButtonEnabled(true);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { debounce_->typed(text); });
  column->addWidget(field_);

  list_ = new QStackedWidget(this);
  spinner_ = new QWidget(list_);
  auto* spinnerBox = new QVBoxLayout(spinner_);
  spinnerBox->addWidget(new Spinner(spinner_, 28), 0, Qt::AlignCenter);
  list_->addWidget(spinner_);
  // Retry invalidates the provider itself, not just the one for the current search text.
  error_ = new ErrorState(
      nullptr, [this] { container_.invalidate(openQuotationsProvider); }, list_);
  list_->addWidget(error_);
  none_ = pickerLabel(list_);
  none_->setAlignment(Qt::AlignCenter);
  list_->addWidget(none_);
  auto* scroll = new QScrollArea(list_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList(holder);
  holderColumn->addWidget(rows_);
  holderColumn->addStretch(1);
  scroll->viewport()->setAutoFillBackground(false);
  holder->setAutoFillBackground(false);
  scroll->setWidget(holder);
  listPart_ = scroll;
  list_->addWidget(scroll);
  column->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  all_ = new QPushButton(this);
  all_->setObjectName(QStringLiteral("pickerAll"));
  // Push buttons in a dialog are auto-default, so without this Enter in the search field could
  // click one of them and close the picker.
  all_->setAutoDefault(false);
  setUiRole(all_, UiRole::textButton);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("pickerClose"));
  close_->setAutoDefault(false);
  setUiRole(close_, UiRole::textButton);
  buttons->addWidget(all_);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  column->addLayout(buttons);
  ProviderContainer* shared = &container_;
  connect(all_, &QPushButton::clicked, this, [this, shared] {
    // Rejecting leaves the result empty, so leaving for the full list sells nothing. The container
    // is captured separately, so the route change reads no member of the closing dialog.
    reject();
    shared->read(routerProvider)->go(QStringLiteral("/pos/quotations"));
  });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // Choosing, the close button and Escape all end in this signal, which gives the opener its
  // answer from one place.
  connect(this, &QDialog::finished, this, [this] { finish(); });

  // Must exist before follow(), which clears it straight away.
  watch_ = new Watch(this, container_);
  follow();
  field_->setFocus(Qt::OtherFocusReason);
}

// Covers a dialog destroyed without being closed, for instance along with its parent window;
// otherwise the opener would wait for an answer that never comes.
QuotationPicker::~QuotationPicker() { finish(); }

// Runs on closing and again from the destructor; the flag lets the answer out once.
void QuotationPicker::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(result_->has_value());
}

QWidget* QuotationPicker::shownPart() const { return list_->currentWidget(); }

// Moves the watch to the provider for the current search text. The old one is dropped first, so a
// late reply to an earlier search no longer redraws the dialog. The direct render() shows the new
// state without waiting for the next change.
void QuotationPicker::follow() {
  watch_->clear();
  watch_->on(
      openQuotationsProvider(search_), [this](const AsyncValue<std::vector<api::QuotationDto>>&) { render(); }, false);
  render();
}

// Reads the provider again instead of trusting the row. If the list has failed or no longer holds
// the id since the row was drawn, nothing is stored and the dialog stays open.
void QuotationPicker::pick(const QString& id) {
  const AsyncValue<std::vector<api::QuotationDto>>& loaded = container_.read(openQuotationsProvider(search_));
  const std::vector<api::QuotationDto>* all = loaded.hasError() ? nullptr : loaded.valueOrPrevious();
  if (all == nullptr) return;
  for (const api::QuotationDto& quotation : *all) {
    if (quotation.id != id) continue;
    *result_ = quotation;
    // The result has to be stored before this call, because closing runs finish(), which reports
    // whether there is one.
    accept();
    return;
  }
}

// Sets the texts and picks the one part of the stack to show. It is called again on each change of
// the watched provider, so it must give the same outcome when repeated.
void QuotationPicker::render() {
  const PosStrings strings = t(this);
  title_->setText(strings("quote.openTitle"));
  body_->setText(strings("quote.openBody"));
  setTextStyle(body_, &TextTheme::bodySmall);
  field_->setPlaceholderText(strings("quote.search"));
  all_->setText(buttonLabel(strings("quote.all")));
  close_->setText(buttonLabel(strings("desk.close")));
  none_->setText(strings("quote.none"));

  const AsyncValue<std::vector<api::QuotationDto>>& loaded = container_.read(openQuotationsProvider(search_));
  const std::vector<api::QuotationDto>* all = loaded.hasError() ? nullptr : loaded.valueOrPrevious();
  // The error is tested first and hides any rows from before. No value at all means still loading,
  // which is different from a loaded but empty list.
  if (loaded.hasError()) {
    error_->setError(loaded.error());
    list_->setCurrentWidget(error_);
  } else if (all == nullptr) {
    list_->setCurrentWidget(spinner_);
  } else if (all->empty()) {
    list_->setCurrentWidget(none_);
  } else {
    QStringList ids;
    // The keys are in the order of the quotations, so row i below is filled from quotation i.
    for (const api::QuotationDto& quotation : *all) ids << quotation.id;
    rows_->sync<PickerRow>(
        ids, [this](const QString&) { return new PickerRow(rows_, [this](const QString& id) { pick(id); }); },
        [&](PickerRow* row, qsizetype i) { row->set(strings, (*all)[static_cast<std::size_t>(i)]); });
    list_->setCurrentWidget(listPart_);
  }
}

}  // namespace ivrelt

#include "features/quotations/public/moc_quotation_picker.cpp"
