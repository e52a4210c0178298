/*
 * Keeps the transactions page in step with one state value, state_: figures over a number of days,
 * a filter bar, and below them either the payments list beside the picked payment or the refunds
 * list. The widgets are built once in the constructor; a new filter, pick or day count goes
 * through set, select or setDays, which change state_ first and then redraw. When a provider's key
 * may have changed, follow moves the watches to the new one before the redraw. Provider answers
 * come in through renderSoon, which folds a burst into one render, and render reads the values
 * itself. Without payments.read, follow watches nothing and render stops before the body.
 */
#include "features/transactions/ui/transactions_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/export_csv.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/notice_strip.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/transactions/model/payment_commands.h"
#include "features/transactions/public/gateway_refund.h"
#include "features/transactions/ui/payment_detail_panel.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The payments list keeps this width whatever the window's, and the detail beside it takes the
// rest.
constexpr int kPaymentsListWidth = 520;
constexpr int kPaymentRowHeight = 76;
constexpr int kRefundRowHeight = 60;
// The earliest day the date dialog is given; the latest is today.
const QDate kEarliestPick(2020, 1, 1);

// The box is made empty and gets its choices in renderFilters, so its width has to follow the
// contents later on too, not just when it is first shown.
QComboBox* pickerBox(QWidget* parent, const QString& name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return box;
}

// Reads the picked entry as a filter value. An entry without data, or a box with nothing current,
// gives nullopt, which stands for no filter.
std::optional<QString> boxValue(const QComboBox* box) {
  const QVariant data = box->currentData();
  if (!data.isValid()) return std::nullopt;
  return data.toString();
}

}  // namespace

// Builds the three pages and fills in no texts: titles, labels, choices and glyphs are set in
// render, so a change of language or theme needs no rebuilding.
TransactionsScreen::TransactionsScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("transactionsScreen"));
  // Lets the screen itself take the focus by click or Tab, so F5 reaches keyPressEvent when no
  // child has the focus.
  setFocusPolicy(Qt::StrongFocus);
  invalidator_ = std::make_unique<ContainerInvalidator>(container_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);
  // Added first, and a stacked widget starts on its first page, so the screen stays blank until
  // render picks another one.
  blank_ = new QWidget(pages_);
  pages_->addWidget(blank_);
  forbidden_ = new EmptyState({}, {}, {}, pages_);
  forbidden_->setObjectName(QStringLiteral("transactionsForbidden"));
  pages_->addWidget(forbidden_);

  body_ = new QWidget(pages_);
  pages_->addWidget(body_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(12);

  // A choice carries its day count as text: "30" becomes setDays(30). A row with nothing chosen
  // leaves the days as they are.
  days_ = new ChoiceRow(true, [this](const std::optional<QString>& value) {
    if (value) setDays(value->toInt());
  });
  days_->setObjectName(QStringLiteral("transactionsDays"));
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("transactionsRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  export_ = new BusyButton({}, [this] { return exportCsv(); }, {}, {.outlined = true});
  export_->setObjectName(QStringLiteral("transactionsExport"));
  heading_ = new SfHeading({}, QString(), {days_, refresh_, export_}, {}, body_);
  column->addWidget(heading_);

  // The figures: the cards, the waiting alert and the by-method table, loading on their own.
  auto* statsBox = new QWidget(body_);
  auto* statsColumn = new QVBoxLayout(statsBox);
  statsColumn->setContentsMargins(0, 0, 0, 0);
  statsColumn->setSpacing(10);
  cardsRow_ = new QWidget(statsBox);
  auto* cards = new QHBoxLayout(cardsRow_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(12);
  for (int i = 0; i < 5; ++i) {
    auto* card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, cardsRow_);
    card->setObjectName(QStringLiteral("transactionsStat"));
    cards->addWidget(card, 1);
    cards_.push_back(card);
  }
  statsColumn->addWidget(cardsRow_);
  statsNote_ = plainTextLabel(statsBox);
  statsNote_->setObjectName(QStringLiteral("transactionsStatsNote"));
  setInk(statsNote_, &AppColors::inkMuted);
  statsColumn->addWidget(statsNote_);
  alert_ = new NoticeStrip(Tone::warn, Glyph::errorOutline, statsBox);
  alert_->setObjectName(QStringLiteral("transactionsPendingAlert"));
  statsColumn->addWidget(alert_);
  byMethodToggle_ = new QToolButton(statsBox);
  byMethodToggle_->setObjectName(QStringLiteral("transactionsByMethod"));
  byMethodToggle_->setCheckable(true);
  byMethodToggle_->setAutoRaise(true);
  byMethodToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The open or closed state of the table lives in this button alone, not in state_, so a toggle
  // needs just a redraw and no new request.
  connect(byMethodToggle_, &QToolButton::toggled, this, [this] { render(); });
  statsColumn->addWidget(byMethodToggle_, 0, Qt::AlignLeft);
  byMethodModel_ = new TableModel(byMethodColumns(), this);
  byMethod_ = new DataTable(byMethodModel_, {.fitRows = true, .rowHeight = 36}, statsBox);
  byMethod_->setObjectName(QStringLiteral("transactionsByMethodTable"));
  statsColumn->addWidget(byMethod_);
  statsStates_ = new PageStates(statsBox, {}, body_);
  column->addWidget(statsStates_);

  // The filter bar: the view first; the refunds view has only its status picker.
  auto* filters = new QWidget(body_);
  filters->setObjectName(QStringLiteral("transactionsFilters"));
  auto* bar = new FlowRow(10, filters);
  // The row hands back the view's name; one that paymentsViewFrom does not know is ignored and the
  // view stays.
  views_ = new ChoiceRow(true, [this](const std::optional<QString>& value) {
    const std::optional<PaymentsView> view = value ? paymentsViewFrom(*value) : std::nullopt;
    if (view) set(paymentsWith(state_.query, [&](PaymentsQuery& q) { q.view = *view; }));
  });
  views_->setObjectName(QStringLiteral("transactionsViews"));
  bar->addWidget(views_);
  refundStatusLabel_ = plainTextLabel(filters);
  bar->addWidget(refundStatusLabel_);
  refundStatus_ = pickerBox(filters, QStringLiteral("transactionsRefundStatus"));
  // The pickers listen to activated, which Qt sends for a user's choice and not for changes made
  // by code. With currentIndexChanged, filling the boxes in renderFilters would come back here as
  // new queries.
  connect(refundStatus_, &QComboBox::activated, this, [this] {
    set(paymentsWith(state_.query, [&](PaymentsQuery& q) { q.refundStatus = boxValue(refundStatus_); }));
  });
  bar->addWidget(refundStatus_);
  // The text is trimmed before it goes into the query, so a search for " 42 " asks for "42".
  search_ = new SfSearch(
      container_.read(screenSchedulerProvider),
      [this](const QString& text) { set(paymentsWith(state_.query, [&](PaymentsQuery& q) { q.q = text.trimmed(); })); },
      300, filters, std::chrono::milliseconds(kPaymentsSearchPauseMs));
  search_->setObjectName(QStringLiteral("transactionsSearch"));
  search_->setClearButtonEnabled(true);
  bar->addWidget(search_);
  statusLabel_ = plainTextLabel(filters);
  bar->addWidget(statusLabel_);
  status_ = pickerBox(filters, QStringLiteral("transactionsStatus"));
  connect(status_, &QComboBox::activated, this,
          [this] { set(paymentsWith(state_.query, [&](PaymentsQuery& q) { q.status = boxValue(status_); })); });
  bar->addWidget(status_);
  methodLabel_ = plainTextLabel(filters);
  bar->addWidget(methodLabel_);
  method_ = pickerBox(filters, QStringLiteral("transactionsMethod"));
  connect(method_, &QComboBox::activated, this,
          [this] { set(paymentsWith(state_.query, [&](PaymentsQuery& q) { q.provider = boxValue(method_); })); });
  bar->addWidget(method_);
  dates_ = new QPushButton(filters);
  dates_->setObjectName(QStringLiteral("transactionsDates"));
  setUiRole(dates_, UiRole::outlinedButton);
  connect(dates_, &QPushButton::clicked, this, [this] { openDatePicker(); });
  bar->addWidget(dates_);
  clearDates_ = new QToolButton(filters);
  clearDates_->setObjectName(QStringLiteral("transactionsClearDates"));
  clearDates_->setAutoRaise(true);
  connect(clearDates_, &QToolButton::clicked, this, [this] {
    set(paymentsWith(state_.query, [](PaymentsQuery& q) {
      // Both ends are emptied together, as a range counts as picked only while both days are
      // valid.
      q.firstDay = QDate();
      q.lastDay = QDate();
    }));
  });
  bar->addWidget(clearDates_);
  // The pickers' labels stand level with the pickers' texts.
  for (QLabel* label : {refundStatusLabel_, statusLabel_, methodLabel_}) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The height is taken once, from the status box; the three pickers are made alike by
    // pickerBox, so it serves each label.
    label->setFixedHeight(status_->sizeHint().height());
  }
  column->addWidget(filters);

  lists_ = new QStackedWidget(body_);
  column->addWidget(lists_, 1);

  // The payments beside the picked one.
  paymentsCard_ = new QFrame(lists_);
  paymentsCard_->setObjectName(QStringLiteral("transactionsCard"));
  setUiRole(paymentsCard_, UiRole::card);
  auto* split = new QHBoxLayout(paymentsCard_);
  split->setContentsMargins(0, 0, 0, 0);
  split->setSpacing(0);
  paymentModel_ = new TableModel(paymentColumns(), this);
  // Retry drops just the provider of the current query, read when the button is pressed, while
  // refresh hands the picked payment to refreshPayments as well.
  paymentsFrame_ = new ListFrame(
      paymentModel_,
      {.table = {.onOpen = [this](const QString& id) { select(id); }, .rowHeight = kPaymentRowHeight, .header = false},
       .paging = ListPaging::pager,
       .onPage =
           [this](int page) {
             // A page turn goes through set as a filter does, so follow moves the list watch to
             // the new page's provider before the redraw.
             PaymentsQuery next = state_.query;
             next.page = page;
             set(next);
           },
       .onRefresh = [this] { refresh(); },
       .onRetry = [this] { container_.invalidate(paymentsListProvider(state_.query)); },
       .emptyIcon = [] { return glyphIcon(Glyph::document, themeColorsOrLight().brandInk); }},
      paymentsCard_);
  paymentsFrame_->setObjectName(QStringLiteral("transactionsPayments"));
  // The page has its own heading with refresh and export, so the frame's heading is hidden and
  // renderLists turns its export off.
  paymentsFrame_->heading()->hide();
  paymentsFrame_->setFixedWidth(kPaymentsListWidth);
  // With the width fixed, the rows have to fit it: a column set wider than the list would be cut
  // off, not scrolled.
  if (auto* scroll = paymentsFrame_->findChild<QScrollArea*>())
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  split->addWidget(paymentsFrame_);
  auto* divider = new QFrame(paymentsCard_);
  divider->setFrameShape(QFrame::VLine);
  split->addWidget(divider);
  detail_ = new QStackedWidget(paymentsCard_);
  detail_->setObjectName(QStringLiteral("transactionsDetail"));
  pick_ = new EmptyState({}, {}, {}, detail_);
  pick_->setObjectName(QStringLiteral("transactionsPick"));
  // The first page of the stack, so it shows until showPanel puts a payment in its place.
  detail_->addWidget(pick_);
  split->addWidget(detail_, 1);
  lists_->addWidget(paymentsCard_);

  // The refunds sent back, under their note.
  refundsBox_ = new QWidget(lists_);
  auto* refundsColumn = new QVBoxLayout(refundsBox_);
  refundsColumn->setContentsMargins(0, 0, 0, 0);
  refundsColumn->setSpacing(8);
  refundsNote_ = plainTextLabel(refundsBox_);
  refundsNote_->setObjectName(QStringLiteral("transactionsRefundsNote"));
  refundsNote_->setWordWrap(true);
  setInk(refundsNote_, &AppColors::inkMuted);
  refundsColumn->addWidget(refundsNote_);
  refundModel_ = new TableModel(refundColumns(), this);
  refundsFrame_ =
      new ListFrame(refundModel_,
                    {.table = {.onOpen =
                                   [this](const QString& id) {
                                     // The table hands over the refund's id, but the route needs
                                     // its order, so the row is looked up in shownRefunds_, which
                                     // renderLists keeps equal to the drawn rows. Without
                                     // orders.read or a route opener the click does nothing.
                                     if (!ordersRead_ || !open_) return;
                                     for (const api::PaymentRefundRowDto& row : shownRefunds_)
                                       if (row.id == id) open_(Routes::order(row.orderId));
                                   },
                               .rowHeight = kRefundRowHeight,
                               .header = false},
                     .paging = ListPaging::pager,
                     .onPage =
                         [this](int page) {
                           PaymentsQuery next = state_.query;
                           next.page = page;
                           set(next);
                         },
                     .onRefresh = [this] { refresh(); },
                     .onRetry =
                         [this] {
                           // The key must be built from the same page and status as in follow and
                           // renderLists; another key would drop a provider that is not on the
                           // screen.
                           container_.invalidate(refundsListProvider({state_.query.page, state_.query.refundStatus}));
                         },
                     .emptyIcon = [] { return glyphIcon(Glyph::repeat, themeColorsOrLight().brandInk); }},
                    refundsBox_);
  refundsFrame_->setObjectName(QStringLiteral("transactionsRefunds"));
  refundsFrame_->heading()->hide();
  refundsColumn->addWidget(refundsFrame_, 1);
  lists_->addWidget(refundsBox_);

  // Access has a watch of its own because follow runs inside its callback and clears the other
  // two.
  accessWatch_ = new Watch(this, container_);
  statsWatch_ = new Watch(this, container_);
  listWatch_ = new Watch(this, container_);
  // Registered last: the callback calls follow and render, which use the other watches and the
  // widgets made above.
  accessWatch_->on(
      accessProvider,
      [this](const AsyncValue<std::optional<ShopAccess>>& value) {
        // While access is being read again the previous answer still counts, so a reload does not
        // blank the page.
        const std::optional<ShopAccess>* access = value.valueOrPrevious();
        const PaymentsAccess before = access_;
        // Null means no answer has come yet, an empty optional an answer without access; both
        // count as loading, and both take the orders right away too.
        if (access == nullptr || !access->has_value()) {
          access_ = PaymentsAccess::loading;
          ordersRead_ = false;
        } else {
          access_ = (*access)->can(QStringLiteral("payments.read")) ? PaymentsAccess::open : PaymentsAccess::forbidden;
          ordersRead_ = (*access)->can(QStringLiteral("orders.read"));
        }
        // Only a change in the payments right moves the watches. ordersRead_ needs none of that,
        // as it is looked at when a refund row is opened.
        if (before != access_) follow();
        render();
      },
      true);
}

TransactionsScreen::~TransactionsScreen() = default;

// Built anew on each call from the catalogue's latest value, so names follow once it arrives;
// before that gatewayLabelOf gets null. The detail panel reaches it through its setup.
GatewayLabel TransactionsScreen::gatewayLabel() const {
  return gatewayLabelOf(t(this), container_.read(gatewayCatalogueProvider).valueOrPrevious());
}

// Points the watches at the providers that state_ now names. The key is part of the provider:
// going from 7 to 30 days means another one, and without this call its answer would bring no
// redraw. Call it after changing state_ or access_. The clearing comes before the access check, so
// losing the right also ends the old watches.
void TransactionsScreen::follow() {
  statsWatch_->clear();
  listWatch_->clear();
  // Without the right nothing is asked of the service.
  if (access_ != PaymentsAccess::open) return;
  statsWatch_->on(
      paymentStatsProvider(state_.days), [this](const auto&) { renderSoon(); }, false);
  statsWatch_->on(
      currencyProvider, [this](const auto&) { renderSoon(); }, false);
  // The gateway names also appear in the method picker and the payment rows; one watch is enough,
  // since each render draws the figures, filters and list together.
  statsWatch_->on(
      gatewayCatalogueProvider, [this](const auto&) { renderSoon(); }, false);
  // Just the list on show is watched, so the hidden one is not asked for again with each filter
  // change.
  if (state_.query.view == PaymentsView::refunds) {
    listWatch_->on(
        refundsListProvider({state_.query.page, state_.query.refundStatus}), [this](const auto&) { renderSoon(); },
        false);
  } else {
    listWatch_->on(
        paymentsListProvider(state_.query), [this](const auto&) { renderSoon(); }, false);
  }
}

// Waits for the next turn of the event loop, so figures, currency and list landing together cost
// one render: the first sets renderQueued_ and the other two return at once. An answer that comes
// after the render queues a new one.
void TransactionsScreen::renderSoon() {
  if (renderQueued_) return;
  renderQueued_ = true;
  // Posted to the screen, so it is dropped with it; a render in between takes its place.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (renderQueued_) render();
      },
      Qt::QueuedConnection);
}

// The one way to change the query. paymentsSet works out the whole next state, the picked payment
// included, and an equal state ends here, so choosing the same filter again asks for nothing.
void TransactionsScreen::set(const PaymentsQuery& query) {
  const PaymentsPageState next = paymentsSet(state_, query);
  if (next == state_) return;
  // Compared before state_ is overwritten. The panel is rebuilt only when the pick changed, so a
  // filter that keeps the payment also keeps its panel and what is open in it.
  const bool dropped = next.selected != state_.selected;
  state_ = next;
  if (dropped) showPanel();
  // follow and render both read state_, so they come after the assignment, and the watches move
  // before the new providers are drawn.
  follow();
  render();
}

// The pick is not part of the list's or the figures' key, so no follow is needed. Opening the same
// payment again returns at once and keeps its panel.
void TransactionsScreen::select(const QString& paymentId) {
  if (state_.selected == paymentId) return;
  state_.selected = paymentId;
  showPanel();
  render();
}

// Changes the figures' period and leaves the query and the picked payment alone; the dates in the
// filter bar are separate from it.
void TransactionsScreen::setDays(int days) {
  if (state_.days == days) return;
  state_.days = days;
  follow();
  render();
}

// Both days go in with one set, so the list is never asked for with the new first day and the old
// last one.
void TransactionsScreen::pickDays(const QDate& first, const QDate& last) {
  set(paymentsWith(state_.query, [&](PaymentsQuery& q) {
    q.firstDay = first;
    q.lastDay = last;
  }));
}

// Today is the Dhaka day of the provided clock, not the computer's local date, and it is also the
// last day offered. A query with just one valid end counts as having no range, and the dialog then
// opens on today alone.
void TransactionsScreen::openDatePicker() {
  const QDate today = dhakaToday(container_.read(paymentsClockProvider)()).date;
  const DayRange current = state_.query.firstDay.isValid() && state_.query.lastDay.isValid()
                               ? DayRange{state_.query.firstDay, state_.query.lastDay}
                               : DayRange{today, today};
  auto* dialog = new DateRangeDialog(current, kEarliestPick, today, this);
  dialog->setObjectName(QStringLiteral("transactionsDateDialog"));
  // Deletion on close is deferred by Qt, so the dialog still exists when the accepted handler
  // reads its range.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TransactionsScreen> self(this);
  connect(dialog, &QDialog::accepted, this, [self, dialog] {
    if (!self) return;
    const DayRange range = dialog->range();
    self->pickDays(range.first, range.last);
  });
  // Returns at once; the picked range comes back through the accepted signal.
  dialog->open();
}

// F5 gets here on the blank and forbidden pages too, hence the check. The picked payment, if there
// is one, is passed along with the invalidator.
void TransactionsScreen::refresh() {
  if (access_ != PaymentsAccess::open) return;
  refreshPayments(*invalidator_, state_.selected);
}

// Exports with the query and days of the moment it is started. Without platform file dialogs it
// ends without a message.
QCoro::Task<> TransactionsScreen::exportCsv() {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr) co_return;
  std::function<QCoro::Task<QString>()> fetch =
      paymentsExportFetch(container_.read(apiProvider), state_.query, state_.days);
  const QString name = paymentsExportName(dhakaToday(container_.read(paymentsClockProvider)()).date);
  // The screen can be closed while the save is pending, so saveCsv gets a pointer that turns null,
  // and this coroutine touches no member after the wait.
  const QPointer<QWidget> screen(this);
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

// Replaces the detail side to match state_.selected, so it must run after that changes. The old
// panel leaves the stack at once but is deleted later, which lets calls still running in it
// finish; panel_ is cleared straight away so nothing here uses it meanwhile.
void TransactionsScreen::showPanel() {
  if (panel_ != nullptr) {
    detail_->removeWidget(panel_);
    panel_->deleteLater();
    panel_ = nullptr;
  }
  if (!state_.selected) {
    detail_->setCurrentWidget(pick_);
    return;
  }
  // The panel's callbacks hold the screen weakly: if one is called after the screen is gone, the
  // label comes back empty and the refresh does nothing. The route opener is copied into the
  // setup.
  QPointer<TransactionsScreen> self(this);
  panel_ = new PaymentDetailPanel(container_, *state_.selected,
                                  {.gatewayLabel = [self] { return self ? self->gatewayLabel() : GatewayLabel(); },
                                   .refresh =
                                       [self] {
                                         if (self) self->refresh();
                                       },
                                   .open = open_},
                                  detail_);
  detail_->addWidget(panel_);
  detail_->setCurrentWidget(panel_);
}

void TransactionsScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F5) {
    refresh();
    event->accept();
    return;
  }
  Live<QWidget>::keyPressEvent(event);
}

// Draws the page from state_, access_ and what the providers hold at this moment, so callers
// change those first. Clearing the flag at the start turns a call already posted by renderSoon
// into a no-op.
void TransactionsScreen::render() {
  renderQueued_ = false;
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  forbidden_->setTitle(strings("m.errorForbidden"));
  // Painting a glyph costs more than the rest of a render; they change with the theme only.
  const QString iconsFor = colors.brandInk.name() + colors.inkSoft.name() + colors.inkMuted.name();
  // The key joins the names of the three colours used by the glyphs painted below. A glyph in a
  // further colour needs that colour in the key, or it would keep the old theme's ink.
  const bool newIcons = iconsFor != iconsFor_;
  iconsFor_ = iconsFor;
  if (newIcons) {
    forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk));
    dates_->setIcon(glyphIcon(Glyph::calendar, colors.inkSoft, 18));
    clearDates_->setIcon(glyphIcon(Glyph::close, colors.inkMuted, 16));
    pick_->setIcon(glyphIcon(Glyph::document, colors.brandInk));
    // These two are kept aside instead of set here, because their buttons compare icons by cache
    // key further down; copies of one QIcon share that key.
    refreshIcon_ = glyphIcon(Glyph::refresh, colors.inkMuted, 18);
    exportIcon_ = glyphIcon(Glyph::download, colors.inkSoft, 18);
  }
  // Both early returns come after the glyphs, so the forbidden page has its lock, and before any
  // provider is read, so nothing is asked for without the right.
  if (access_ == PaymentsAccess::loading) {
    pages_->setCurrentWidget(blank_);
    return;
  }
  if (access_ == PaymentsAccess::forbidden) {
    pages_->setCurrentWidget(forbidden_);
    return;
  }
  pages_->setCurrentWidget(body_);
  heading_->setTitle(strings("desk.nav.transactions"));
  heading_->setSubtitle(strings("desk.transactions.subtitle"));
  days_->setChoices(dayChoices(strings), QString::number(state_.days));
  // Set again only when it is not the one shown: a busy export clears its icon.
  if (refresh_->icon().cacheKey() != refreshIcon_.cacheKey()) refresh_->setIcon(refreshIcon_);
  setPlainTip(refresh_, strings("desk.refresh"));
  export_->setLabel(buttonLabel(strings("desk.export")));
  if (export_->icon().cacheKey() != exportIcon_.cacheKey()) export_->setIcon(exportIcon_);
  // Made once per render and shared, so figures, method picker and rows name a gateway alike.
  const GatewayLabel label = gatewayLabel();
  renderStats(strings, label);
  renderFilters(strings, label);
  renderLists(strings, label);
}

// Shows the latest figures, older ones included while a new answer is under way or has failed. The
// loading state is left for when there are neither figures nor an error.
void TransactionsScreen::renderStats(const PosStrings& strings, const GatewayLabel& label) {
  const AsyncValue<api::PaymentStatsDto>& value = container_.read(paymentStatsProvider(state_.days));
  const api::PaymentStatsDto* stats = value.valueOrPrevious();
  if (stats == nullptr && !value.hasError()) {
    statsStates_->setState(PageState::loading);
    return;
  }
  // The figures are filled before they show: each part shown inside a shown page lays out the
  // whole window again, at once.
  cardsRow_->setVisible(stats != nullptr);
  statsNote_->setVisible(stats == nullptr);
  statsNote_->setText(strings("desk.transactions.statsUnavailable"));
  if (stats == nullptr) {
    alert_->hide();
    byMethodToggle_->hide();
    byMethod_->hide();
    // A failure counts as content here: the note stands where the cards were, and the list below
    // goes on working.
    statsStates_->setState(PageState::content);
    return;
  }
  const QString currency = container_.read(currencyProvider);
  QPointer<TransactionsScreen> self(this);
  const std::vector<ListStat> shown = paymentStatCards(
      strings, *stats, currency,
      [self] {
        if (!self) return;
        self->set(paymentsWith(self->state_.query, [](PaymentsQuery& q) {
          // The status picker shows in the all view only, so the view is set with the status;
          // otherwise the list could be narrowed by a filter nobody sees.
          q.view = PaymentsView::all;
          q.status = QStringLiteral("PENDING");
        }));
      },
      [self] {
        if (!self) return;
        PaymentsQuery next = self->state_.query;
        next.view = PaymentsView::refunds;
        // The page number belonged to the list being left: from page 7 of the payments, the
        // refunds open on page 1.
        next.page = 1;
        self->set(next);
      });
  // Cards are filled by position, so paymentStatCards has to return at least as many entries as
  // the constructor made cards, five; a shorter list would be read past its end.
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setLabel(shown[i].label);
    cards_[i]->setValue(shown[i].value);
    cards_[i]->setHint(shown[i].hint);
    cards_[i]->setOnTap(shown[i].onTap);
  }
  const std::optional<QString> alert = pendingAlert(strings, *stats);
  alert_->setText(alert.value_or(QString()));
  alert_->setVisible(alert.has_value());
  // With no methods to list both the toggle and the table go. The toggle stays checked meanwhile,
  // so an opened table comes back open with the next figures.
  const bool byMethod = !stats->byProvider.empty();
  byMethodToggle_->setVisible(byMethod);
  byMethodToggle_->setText(strings("desk.transactions.byMethod"));
  byMethodToggle_->setArrowType(byMethodToggle_->isChecked() ? Qt::DownArrow : Qt::RightArrow);
  byMethod_->setVisible(byMethod && byMethodToggle_->isChecked());
  byMethodModel_->setHeaders(byMethodHeaders(strings));
  byMethodModel_->setRows(byMethodRows(*stats, label, currency));
  // Set last, once the parts are filled, for the layout reason above.
  statsStates_->setState(PageState::content);
}

// Fits the bar to the view: refunds leave just their status picker, the all view has the rest, and
// a view that is neither loses the payment status too. Hidden pickers are filled as well, so they
// are right when they return.
void TransactionsScreen::renderFilters(const PosStrings& strings, const GatewayLabel& label) {
  const PaymentsQuery& q = state_.query;
  const bool refunds = q.view == PaymentsView::refunds;
  views_->setChoices(viewChoices(strings), paymentsViewName(q.view));
  refundStatusLabel_->setText(strings("m.statusLabel"));
  refundStatusLabel_->setVisible(refunds);
  refundStatus_->setVisible(refunds);
  ListFrame::setChoices(refundStatus_, refundStatusChoices(strings), q.refundStatus);
  search_->setVisible(!refunds);
  search_->setPlaceholderText(strings("desk.transactions.search"));
  statusLabel_->setText(strings("m.statusLabel"));
  statusLabel_->setVisible(q.view == PaymentsView::all);
  status_->setVisible(q.view == PaymentsView::all);
  ListFrame::setChoices(status_, paymentStatusChoices(strings), q.status);
  methodLabel_->setText(strings("desk.transactions.method"));
  methodLabel_->setVisible(!refunds);
  method_->setVisible(!refunds);
  ListFrame::setChoices(method_, methodChoices(strings, label), q.provider);
  dates_->setVisible(!refunds);
  dates_->setText(datesLabel(strings, q));
  const bool picked = q.firstDay.isValid() && q.lastDay.isValid();
  clearDates_->setVisible(!refunds && picked);
  setPlainTip(clearDates_, strings("m.clearFilters"));
}

// Draws the list of the current view and leaves the other untouched until its view is chosen.
void TransactionsScreen::renderLists(const PosStrings& strings, const GatewayLabel& label) {
  const PaymentsQuery& q = state_.query;
  if (q.view == PaymentsView::refunds) {
    lists_->setCurrentWidget(refundsBox_);
    refundsNote_->setText(strings("desk.transactions.refundsNote"));
    const AsyncValue<api::PaymentRefundListDto>& value = container_.read(refundsListProvider({q.page, q.refundStatus}));
    // Rows already held for this key stay on show during a reload or after a failed one. Another
    // page or status is another key and can start with nothing.
    const api::PaymentRefundListDto* page = value.valueOrPrevious();
    ListFrameView view;
    view.exportShown = false;
    view.page = q.page;
    view.emptyTitle = strings("desk.transactions.noRefunds");
    if (page != nullptr) {
      // Kept in step with the model's rows, because opening a row finds its order here.
      shownRefunds_ = page->data;
      view.state = page->data.empty() ? PageState::empty : PageState::content;
      view.pages = pagesOf(page->meta);
      refundModel_->setRowsOf(page->data, [&](const api::PaymentRefundRowDto& row) { return refundRow(strings, row); });
    } else {
      shownRefunds_.clear();
      view.state = value.hasError() ? PageState::failed : PageState::loading;
      view.error = value.hasError() ? value.error() : nullptr;
      // Cleared so that the rows of the former filter do not stay under the new one while it loads
      // or fails.
      refundModel_->setRows({});
    }
    refundsFrame_->setView(view);
    return;
  }
  lists_->setCurrentWidget(paymentsCard_);
  pick_->setTitle(strings("desk.transactions.pick"));
  const AsyncValue<api::PaymentListDto>& value = container_.read(paymentsListProvider(q));
  const api::PaymentListDto* page = value.valueOrPrevious();
  ListFrameView view;
  view.exportShown = false;
  view.page = q.page;
  view.emptyTitle = strings("desk.transactions.none");
  view.emptyBody = strings("desk.transactions.noneBody");
  if (page != nullptr) {
    view.state = page->data.empty() ? PageState::empty : PageState::content;
    view.pages = pagesOf(page->meta);
    // The count is the service's total, not the rows on this page: 20 rows out of 135 read as 135.
    view.footer = strings("desk.transactions.total",
                          {{QStringLiteral("count"), static_cast<qlonglong>(page->meta.total.toInt64())}});
    paymentModel_->setRowsOf(page->data,
                             [&](const api::PaymentRowDto& row) { return paymentRow(strings, row, label); });
  } else {
    view.state = value.hasError() ? PageState::failed : PageState::loading;
    view.error = value.hasError() ? value.error() : nullptr;
    paymentModel_->setRows({});
  }
  paymentsFrame_->setView(view);
  // Comes after the rows are set, since the marked row has to be found among the new ones.
  if (state_.selected) paymentsFrame_->table()->setCurrentId(*state_.selected);
}

}  // namespace ivrelt

#include "moc_transactions_screen.cpp"
