/*
 * Shows one quotation with its lines, details and actions, and steps to its neighbours in the
 * list. The screen watches the provider for its id, and each change runs render(), which chooses
 * between failure, loading and content; for content, fill() turns the quotation into a view and
 * writes it to the widgets. Print, cancel, edit and sell start from button coroutines that may
 * outlast the screen, so they copy what they need before waiting. Cancelling and editing
 * invalidate the quotation afterwards, which brings the new state back through the same watch.
 */
#include "features/quotations/ui/quotation_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "app/router/routes.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/quotations/model/quotation_detail.h"
#include "features/quotations/model/quotation_print.h"
#include "features/quotations/model/quotation_providers.h"
#include "features/quotations/ui/edit_items_dialog.h"
#include "features/quotations/ui/quotation_feedback.h"

namespace ivrelt {

namespace {

QLabel* quotationDetailLabel(QWidget* parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align);
  return label;
}

// Keys rows by position: a count of 3 gives "0", "1" and "2". Nothing in the key tells one product
// from another, so the fill step has to rewrite what a row shows.
QStringList quotationIndexKeys(std::size_t count) {
  QStringList keys;
  for (std::size_t i = 0; i < count; ++i) keys << QString::number(i);
  return keys;
}

constexpr Qt::Alignment kQuotationRight = Qt::AlignRight | Qt::AlignVCenter;

// One quotation line: name and a smaller text on the left, quantity with price and the total in
// fixed columns of 120 pixels, so the figures line up from row to row.
class QuotationLineRow : public QWidget {
 public:
  explicit QuotationLineRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    auto* first = new QVBoxLayout;
    first->setSpacing(2);
    name_ = quotationDetailLabel(this);
    name_->setWordWrap(true);
    sub_ = quotationDetailLabel(this);
    first->addWidget(name_);
    first->addWidget(sub_);
    row->addLayout(first, 1);
    quantity_ = quotationDetailLabel(this, kQuotationRight);
    quantity_->setFixedWidth(120);
    row->addWidget(quantity_);
    total_ = quotationDetailLabel(this, kQuotationRight);
    total_->setFixedWidth(120);
    row->addWidget(total_);
  }

  void set(const QuotationLineView& view) {
    setTextStyle(name_, &TextTheme::titleSmall);
    name_->setText(view.name);
    sub_->setText(view.sub);
    // Hidden when empty so that it leaves no gap, and shown again when the same row later gets a
    // line that has such a text.
    sub_->setVisible(!view.sub.isEmpty());
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    quantity_->setText(view.quantityPrice);
    total_->setText(view.total);
    setTextStyle(total_, &TextTheme::titleSmall);
  }

 private:
  QLabel* name_;
  QLabel* sub_;
  QLabel* quantity_;
  QLabel* total_;
};

}  // namespace

// Builds the widgets without any quotation data; the labels of the buttons and the rows come from
// fill(). Watching and the first render() come last, as they need the finished widgets.
QuotationScreen::QuotationScreen(ProviderContainer& container, QString id, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), id_(std::move(id)), open_(std::move(open)) {
  setObjectName(QStringLiteral("quotationScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* scroll = new QWidget;
  auto* column = new QVBoxLayout(scroll);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);

  frame_ = new DetailFrame({.onBack =
                                [this] {
                                  // The route callback may be empty, in which case going back does
                                  // nothing; step() makes the same check.
                                  if (open_) open_(QStringLiteral("/pos/quotations"));
                                },
                            .onStep = [this](int by) { step(by); }},
                           scroll);
  print_ = new BusyButton(
      {}, [this] { return print(); }, {}, {.outlined = true}, scroll);
  print_->setObjectName(QStringLiteral("quotationPrint"));
  cancel_ = new BusyButton(
      {}, [this] { return cancelQuotation(); }, {}, {.outlined = true}, scroll);
  cancel_->setObjectName(QStringLiteral("quotationCancel"));
  edit_ = new BusyButton(
      {}, [this] { return editItems(); }, {}, {.outlined = true}, scroll);
  edit_->setObjectName(QStringLiteral("quotationEdit"));
  sell_ = new BusyButton(
      {}, [this] { return sell(); }, {}, {}, scroll);
  sell_->setObjectName(QStringLiteral("quotationSell"));
  setUiRole(sell_, UiRole::filledButton);
  for (QWidget* action : std::initializer_list<QWidget*>{print_, cancel_, edit_, sell_}) frame_->addAction(action);
  column->addWidget(frame_);

  QVBoxLayout* main = frame_->mainColumn();
  expired_ = quotationDetailLabel(scroll);
  expired_->setObjectName(QStringLiteral("quotationExpired"));
  expired_->setWordWrap(true);
  main->addWidget(expired_);
  lines_ = new RowList;
  main->addWidget(new Panel(lines_, {}, scroll));
  main->addStretch(1);

  QVBoxLayout* side = frame_->sideColumn();
  info_ = new RowList;
  side->addWidget(new Panel(info_, {}, scroll));
  side->addStretch(1);
  column->addStretch(1);

  auto* scrolling = new QScrollArea;
  scrolling->setWidgetResizable(true);
  scrolling->setFrameShape(QFrame::NoFrame);
  scrolling->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrolling->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scrolling->setWidget(scroll);
  // Retry drops only this quotation's provider, and the watch set up below redraws the screen as
  // it loads again.
  states_ = new PageStates(scrolling, {.onRetry = [this] { container_.invalidate(quotationProvider(id_)); }}, this);
  outer->addWidget(states_);

  watch_ = new Watch(this, container_);
  watch_->on(
      quotationProvider(id_), [this](const AsyncValue<api::QuotationDto>&) { render(); }, false);
  render();
}

QWidget* QuotationScreen::shownPart() const { return states_->shown(); }

// Asks whether the label itself was hidden, not whether it is visible on screen, so the text is
// also right while the screen or a parent is not shown.
QString QuotationScreen::expiredText() const { return expired_->isHidden() ? QString() : expired_->text(); }

QString QuotationScreen::subtitleText() const { return frame_->metaLabel()->text(); }

// Opens the quotation that lies the given number of places away in the list shown. Without such a
// neighbour, as at the ends of the list, nothing happens.
void QuotationScreen::step(int by) {
  const std::optional<QString> to = shownNeighbour(container_.read(quotationsShownProvider), id_, by);
  if (to && open_) open_(Routes::quotation(*to));
}

// Null while nothing is loaded and after an error, even if an older value exists. The pointer
// refers to data held by the provider, so callers copy the quotation before anything can wait or
// reload.
const api::QuotationDto* QuotationScreen::quotation() const {
  const AsyncValue<api::QuotationDto>& loaded = container_.read(quotationProvider(id_));
  return loaded.hasError() ? nullptr : loaded.valueOrPrevious();
}

QCoro::Task<> QuotationScreen::print() {
  const api::QuotationDto* loaded = quotation();
  if (loaded == nullptr) co_return;
  // Not awaited by the button: the print dialog is the system's and the screen may go meanwhile.
  runDetached([](ProviderContainer* container, api::QuotationDto quotation) -> QCoro::Task<> {
    // Container and quotation are parameters and not captures: parameters live in the coroutine's
    // frame, while captures would vanish with the temporary lambda at the end of the statement.
    co_await printQuotation(*container, std::move(quotation));
  }(&container_, *loaded));
}

// Asks first, then sends the cancellation and reports the outcome. Strings, id and container are
// copied up front because members cannot be read once the screen is gone.
QCoro::Task<> QuotationScreen::cancelQuotation() {
  QPointer<QuotationScreen> self(this);
  const PosStrings strings = t(this);
  const QString id = id_;
  ProviderContainer* container = &container_;
  ConfirmRequest request;
  request.confirmLabel = strings("quote.cancelQuote");
  request.title = strings("quote.cancelQuote");
  request.body = strings("quote.cancelBody");
  request.danger = true;
  const bool confirmed = co_await confirm(this, request);
  // Nothing has been sent yet, so declining or losing the screen during the question leaves the
  // quotation as it was.
  if (!self || !confirmed) co_return;
  // The quotation and the list reload whether or not the screen still stands.
  QCoro::Task<std::optional<ApiProblem>> cancelling = sendQuotationCancel(
      container->read(posApiProvider), id, [container](const QString& done) { invalidateQuotation(*container, done); });
  const std::optional<ApiProblem> failure = co_await std::move(cancelling);
  // From here only the message is left, and it needs the screen as its context. An empty failure
  // means that the cancellation succeeded.
  if (!self) co_return;
  showSnack(self, failure ? cancelFailureText(strings, *failure) : strings("quote.cancelled"));
}

// Opens the dialog on a copy of the loaded quotation and waits for the updated one. Closing
// without saving returns none, so there is neither a reload nor a message.
QCoro::Task<> QuotationScreen::editItems() {
  const api::QuotationDto* loaded = quotation();
  if (loaded == nullptr) co_return;
  QPointer<QuotationScreen> self(this);
  ProviderContainer* container = &container_;
  const QString id = id_;
  QCoro::Task<std::optional<api::QuotationDto>> editing = showEditItems(this, container_, *loaded);
  const std::optional<api::QuotationDto> updated = co_await std::move(editing);
  if (!updated) co_return;
  // Done before looking at the screen: the update is already stored, so the cached data is out of
  // date even if the screen has closed meanwhile.
  invalidateQuotation(*container, id);
  if (self) showSnack(self, t(self)("quote.updated", {{QStringLiteral("number"), updated->number}}));
}

// Starts the sale detached, so the button's own task ends at once and does not wait for the bill.
// The quotation is passed by value and the sale checks its context widget itself, so it can finish
// after this screen has gone.
QCoro::Task<> QuotationScreen::sell() {
  const api::QuotationDto* loaded = quotation();
  if (loaded == nullptr) co_return;
  runDetached(sellQuotationAtTill(this, container_, *loaded));
  co_return;
}

// An error wins over an older value, and loading is shown only when there is no value at all. The
// content is filled before its page is shown, so the old texts do not appear first.
void QuotationScreen::render() {
  const PosStrings strings = t(this);
  const AsyncValue<api::QuotationDto>& loaded = container_.read(quotationProvider(id_));
  if (loaded.hasError()) {
    // Drops the actions of the last quotation shown, so none are on record while there is no
    // content; the loading case does the same.
    actions_.reset();
    states_->setState(PageState::failed, loaded.error());
    return;
  }
  if (loaded.valueOrPrevious() == nullptr) {
    actions_.reset();
    states_->setState(PageState::loading);
    return;
  }
  fill(strings, *loaded.valueOrPrevious());
  states_->setState(PageState::content);
}

void QuotationScreen::fill(const PosStrings& strings, const api::QuotationDto& quotation) {
  const QuotationDetailView view = quotationDetailView(strings, quotation);
  // Read from the same list of shown quotations that step() uses, so the step buttons are enabled
  // for the neighbours it can find.
  const ShownStep place = shownStep(container_.read(quotationsShownProvider), id_);
  frame_->setView({.title = view.title,
                   .badge = BadgeText{view.status.label, view.status.tone},
                   .meta = view.subtitle,
                   .canStepBack = place.canStepBack,
                   .canStepForward = place.canStepForward});

  // Kept after this call, while the view is local. The visibility of cancel, edit and sell below
  // follows it; print has no such condition and stays available.
  actions_ = view.actions;
  print_->setLabel(strings("quote.print"));
  cancel_->setLabel(strings("quote.cancelQuote"));
  cancel_->setVisible(actions_->cancel);
  edit_->setLabel(strings("quote.editItems"));
  edit_->setVisible(actions_->edit);
  sell_->setLabel(strings("quote.sell"));
  sell_->setVisible(actions_->sell);

  expired_->setText(view.expired.value_or(QString()));
  // Without a notice the label is hidden and not just empty, which expiredText() relies on.
  expired_->setVisible(view.expired.has_value());
  setInk(expired_, &AppColors::warn);

  lines_->sync<QuotationLineRow>(
      quotationIndexKeys(view.lines.size()), [this](const QString&) { return new QuotationLineRow(lines_); },
      [&view](QuotationLineRow* row, qsizetype i) { row->set(view.lines[static_cast<std::size_t>(i)]); });

  QStringList keys;
  for (const QuotationInfoLine& line : view.info)
    keys << line.label + (line.emphasised ? QStringLiteral("!") : QString());
  // The filling step below changes only label and value, while emphasis is given to the
  // constructor. The mark in the key makes up for that: when "Total" becomes emphasised its key
  // turns into "Total!", so it no longer matches the plain row and a new one is built.
  info_->sync<InfoRow>(
      keys,
      [this, &view, &keys](const QString& key) {
        // Finds the line for a new row by its key. The first match counts, so two lines with equal
        // keys would both be built from the first; the filling step then writes label and value by
        // position.
        const std::size_t i = static_cast<std::size_t>(keys.indexOf(key));
        return new InfoRow(view.info[i].label, view.info[i].value, view.info[i].emphasised, info_);
      },
      [&view](InfoRow* row, qsizetype i) {
        row->setLabel(view.info[static_cast<std::size_t>(i)].label);
        row->setValue(view.info[static_cast<std::size_t>(i)].value);
      });
}

}  // namespace ivrelt

#include "moc_quotation_screen.cpp"
