/*
 * Shows the figures of a period, the filtered list of parcels and the selected parcel beside it.
 * Two pieces of state drive the data: query_ chooses the page of the list and days_ the period of
 * the figures. setQuery() and setDays() change them and call follow(), which moves the watches to
 * the matching providers and redraws, so the input handlers need not touch the list or figures
 * themselves. render() fills the widgets from whatever the providers hold at that moment. A change
 * made in the detail pane comes back through changed(), which makes the list, the figures and the
 * open parcel load again.
 */
#include "features/shipping/ui/shipments_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include <utility>

#include "app/nav/nav_icons.h"
#include "core/api/generated/clients/app_client.h"
#include "core/format/dates.h"
#include "core/list/shop_floor_providers.h"
#include "core/orders/order_labels.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/app_colors.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/export_csv.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/shipping/model/shipments_export.h"
#include "features/shipping/model/shipping_providers.h"
#include "features/shipping/public/parcel.h"
#include "features/shipping/public/shipment_detail_provider.h"
#include "features/shipping/public/shipping_hooks.h"
#include "features/shipping/ui/shipment_detail_pane.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Each different search text makes a new query and so a new provider to load; the pause is there
// so that fast typing does not cause one per letter.
constexpr auto kShipmentsSearchPause = std::chrono::milliseconds(350);

// The status badge keeps the width of its longest text in either language.
std::vector<ColumnSpec> parcelColumns() { return {{"", {.flex = 1}}, {"", {.width = 140, .badge = true}}}; }

// The order must match the cells that renderStats() puts in each row: courier, total, delivered,
// returned, failed, delivery rate, return rate. The texts here are string keys, and the model
// receives the strings for them in renderStats().
std::vector<ColumnSpec> courierColumns() {
  return {{"m.courierLabel", {.flex = 2}},
          {"desk.shipments.parcels", {.flex = 1, .numeric = true}},
          {"m.shipDelivered", {.flex = 1, .numeric = true}},
          {"m.shipReturned", {.flex = 1, .numeric = true}},
          {"m.shipFailed", {.flex = 1, .numeric = true}},
          {"desk.shipments.deliveryRate", {.flex = 1, .numeric = true}},
          {"desk.shipments.returnRate", {.flex = 1, .numeric = true}}};
}

// Gives one cell for each column of parcelColumns(). The shipment id becomes the row id, which is
// what the table hands to select() when a row is opened.
TableRow parcelRow(const PosStrings& strings, const api::ShipmentDto& shipment) {
  const ParcelLineView v = parcelLineView(strings, shipment);
  return TableRow{shipment.id,
                  {TableCell{.text = v.title, .sub = v.subtitle}, TableCell{.text = v.status, .tone = v.tone}}};
}

// The built-in way to pick a range, used when the setup brings none. A missing end starts as
// today: with no range chosen yet, the dialog opens on today to today. Days before 2020 and after
// today lie outside the limits it is given.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> kitPickDays(QWidget* screen, std::optional<QDate> first,
                                                                std::optional<QDate> last, QDate today) {
  QPointer<QWidget> self(screen);
  const DayRange current{first.value_or(today), last.value_or(today)};
  auto* dialog = new DateRangeDialog(current, QDate(2020, 1, 1), today, screen->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself when it closes, so its range is copied here by the callback. Asking
  // the dialog after the wait could reach a deleted object.
  auto range = std::make_shared<DayRange>(current);
  const bool picked = co_await openAndAwait(dialog, [dialog, range] { *range = dialog->range(); });
  // A screen that is gone and a dialog closed without a choice look the same to the caller: no
  // range.
  if (!self || !picked) co_return std::nullopt;
  co_return std::optional<std::pair<QDate, QDate>>(std::pair{range->first, range->last});
}

}  // namespace

// Builds the widgets mostly without texts and leaves those to render(), which follow() calls near
// the end. A widget that render() uses must therefore be created before that call.
ShipmentsScreen::ShipmentsScreen(ProviderContainer& container, ShipmentsScreenSetup setup, QWidget* parent)
    : Live<QWidget>(parent), container_(container), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("shipmentsScreen"));
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 24, 16);
  outer->setSpacing(12);

  period_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // A choice without a value is ignored, so days_ keeps its last number.
        if (value) setDays(value->toInt());
      },
      this);
  period_->setObjectName(QStringLiteral("shipmentsPeriod"));
  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("shipmentsRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  export_ = new BusyButton(
      {}, [this] { return exportCsv(); }, {}, {.outlined = true}, this);
  export_->setObjectName(QStringLiteral("shipmentsExport"));
  heading_ = new SfHeading({}, std::nullopt, {period_, refresh_, export_}, {}, this);
  outer->addWidget(heading_);

  // The figures of the period.
  statsBox_ = new QWidget(this);
  auto* statsColumn = new QVBoxLayout(statsBox_);
  statsColumn->setContentsMargins(0, 0, 0, 0);
  statsLoading_ = new QWidget(statsBox_);
  auto* spinRow = new QHBoxLayout(statsLoading_);
  spinRow->addStretch(1);
  spinRow->addWidget(new Spinner(statsLoading_, 24));
  spinRow->addStretch(1);
  statsColumn->addWidget(statsLoading_);
  statsLine_ = new QLabel(statsBox_);
  statsLine_->setObjectName(QStringLiteral("shipmentsStatsUnavailable"));
  setInk(statsLine_, &AppColors::inkMuted);
  statsColumn->addWidget(statsLine_);
  cardsBox_ = new QWidget(statsBox_);
  auto* cardsRow = new QHBoxLayout(cardsBox_);
  cardsRow->setContentsMargins(0, 0, 0, 0);
  cardsRow->setSpacing(12);
  // Five cards are made once and reused; renderStats() changes their texts and taps.
  for (int i = 0; i < 5; ++i) {
    auto* card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, cardsBox_);
    card->setObjectName(QStringLiteral("shipmentsCard"));
    cardsRow->addWidget(card, 1);
    cards_.push_back(card);
  }
  statsColumn->addWidget(cardsBox_);
  byCourier_ = new QToolButton(statsBox_);
  byCourier_->setObjectName(QStringLiteral("shipmentsByCourier"));
  byCourier_->setCheckable(true);
  byCourier_->setAutoRaise(true);
  byCourier_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  statsColumn->addWidget(byCourier_, 0, Qt::AlignLeft);
  courierModel_ = new TableModel(courierColumns(), this);
  courierTable_ = new DataTable(courierModel_, {.fitRows = true, .rowHeight = 36}, statsBox_);
  courierTable_->setObjectName(QStringLiteral("shipmentsCourierTable"));
  courierTable_->hide();
  statsColumn->addWidget(courierTable_);
  // Shows or hides the table at once; the render() after it turns the arrow, which renderStats()
  // takes from the button's checked state.
  connect(byCourier_, &QToolButton::toggled, this, [this](bool open) {
    courierTable_->setVisible(open);
    render();
  });
  outer->addWidget(statsBox_);

  // The card: the parcels and the selected one.
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("shipmentsPanel"));
  setUiRole(card, UiRole::card);
  auto* split = new QHBoxLayout(card);
  split->setContentsMargins(0, 0, 0, 0);
  split->setSpacing(0);
  model_ = new TableModel(parcelColumns(), this);
  // The callbacks read query_ when they run, not when they are set, so paging and retry apply to
  // the filters in force at that moment. Retry drops only the page on screen, while refresh drops
  // more, as refresh() shows.
  frame_ =
      new ListFrame(model_,
                    {.table = {.onOpen = [this](const QString& id) { select(id); }, .rowHeight = 58, .header = false},
                     .paging = ListPaging::pager,
                     .onPage = [this](int page) { setQuery(withPage(query_, page)); },
                     .onRefresh = [this] { refresh(); },
                     .onRetry = [this] { container_.invalidate(shipmentsListProvider(query_)); },
                     .emptyIcon = [] { return navIcon(NavIcon::shipments, themeColorsOrLight().brandInk); }},
                    card);
  // The page has its own heading above, with the export and refresh buttons, so the one inside the
  // frame would be a second one.
  frame_->heading()->hide();
  frame_->setFixedWidth(480);
  search_ = frame_->addSearch(
      container_.read(screenSchedulerProvider), [this](const QString& text) { setQuery(withSearch(query_, text)); },
      kShipmentsSearchPause);
  search_->setObjectName(QStringLiteral("shipmentsSearch"));
  search_->setClearButtonEnabled(true);
  // The frame gives the filter's label back through the pointer, and render() writes its text
  // later in the current language.
  status_ =
      frame_->addDropDown(&statusLabel_, [this](const std::optional<QString>& v) { setQuery(withStatus(query_, v)); });
  status_->setObjectName(QStringLiteral("shipmentsStatus"));
  courier_ = frame_->addDropDown(&courierLabel_,
                                 [this](const std::optional<QString>& v) { setQuery(withProvider(query_, v)); });
  courier_->setObjectName(QStringLiteral("shipmentsCourier"));
  daysButton_ = new QPushButton(this);
  daysButton_->setObjectName(QStringLiteral("shipmentsDays"));
  setUiRole(daysButton_, UiRole::outlinedButton);
  // A click handler cannot wait for a coroutine, so the task is started on its own. pickDays()
  // itself checks that the screen still exists before using its result.
  connect(daysButton_, &QPushButton::clicked, this, [this] { runDetached(pickDays()); });
  frame_->addFilterWidget(daysButton_);
  clearDays_ = new QToolButton(this);
  clearDays_->setObjectName(QStringLiteral("shipmentsClearDays"));
  clearDays_->setAutoRaise(true);
  connect(clearDays_, &QToolButton::clicked, this, [this] { setQuery(withDays(query_, std::nullopt, std::nullopt)); });
  frame_->addFilterWidget(clearDays_);
  split->addWidget(frame_);
  auto* divider = new QFrame(card);
  divider->setFrameShape(QFrame::VLine);
  split->addWidget(divider);
  detailStack_ = new QStackedWidget(card);
  detailStack_->setObjectName(QStringLiteral("shipmentsDetail"));
  // The first widget added to a stack is the one it shows, so this hint stands there until
  // select() adds a pane.
  pick_ = new EmptyState({}, navIcon(NavIcon::shipments, themeColorsOrLight().brandInk), {}, detailStack_);
  pick_->setObjectName(QStringLiteral("shipmentsPick"));
  detailStack_->addWidget(pick_);
  split->addWidget(detailStack_, 1);
  outer->addWidget(card, 1);

  // The list frame has its own F5; this one reaches the rest of the page.
  for (QWidget* part : {static_cast<QWidget*>(heading_), statsBox_, static_cast<QWidget*>(detailStack_)}) {
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), part);
    // Limits each shortcut to its own part of the page. If two enabled shortcuts matched the same
    // F5 press, Qt would report it as ambiguous and not send activated.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });
  }

  listWatch_ = new Watch(this, container_);
  statsWatch_ = new Watch(this, container_);
  // Needs both watches and all the widgets above, because it clears the watches and then draws the
  // page for the first time.
  follow();
  // The page's keys start in the list, where Up/Down, Enter and F5 work.
  setFocusProxy(frame_->table());
  // Goes to the table through the proxy set just before, so the order of the two calls matters.
  setFocus();
}

ShipmentsScreen::~ShipmentsScreen() = default;

// Either the hint to pick a parcel or the pane of the selected one.
QWidget* ShipmentsScreen::detailSide() const { return detailStack_->currentWidget(); }

// The way by which filters, search, paging and the status cards change the list. An equal query
// ends here, so a control that reports the value it already has causes no new subscription or
// redraw.
void ShipmentsScreen::setQuery(const ShipmentsQuery& query) {
  if (query == query_) return;
  query_ = query;
  follow();
}

// Moves the figures to another period. query_ is left alone, so the list keeps its filters and
// page.
void ShipmentsScreen::setDays(int days) {
  if (days == days_) return;
  days_ = days;
  follow();
}

// Makes a new pane for each parcel, since a pane is tied to one id for its whole life. Choosing
// the parcel that is already open returns early and leaves its pane as it is.
void ShipmentsScreen::select(const QString& id) {
  if (selected_ == id) return;
  selected_ = id;
  // Freed once control is back in the event loop, not at once, so code of the old pane that is
  // still running can finish. The stack lets go of it when it is destroyed.
  if (detail_) detail_->deleteLater();
  detail_ = new ShipmentDetailPane(container_, id,
                                   {.onChanged =
                                        [self = QPointer<ShipmentsScreen>(this)](const api::ShipmentDto& s) {
                                          // An action can finish after this screen has closed, so
                                          // the callback tests a QPointer instead of relying on
                                          // this.
                                          if (self) self->changed(s);
                                        },
                                    .open = setup_.open,
                                    .openLink = setup_.openLink},
                                   detailStack_);
  detailStack_->addWidget(detail_);
  // The stack can switch only to a widget it already holds, so the pane is added first.
  detailStack_->setCurrentWidget(detail_);
  // Keeps the marked row in step with the pane, also when select() is called from code and not by
  // opening a row.
  frame_->table()->setCurrentId(id);
}

// The first two calls name the providers without a query or period, so results kept for other
// filters are dropped as well as those on screen. The detail is dropped for the selected parcel
// alone, and only if there is one.
void ShipmentsScreen::refresh() {
  container_.invalidate(shipmentsListProvider);
  container_.invalidate(shippingStatsProvider);
  if (selected_) container_.invalidate(shipmentDetailProvider(*selected_));
}

// An action on a parcel can move it to another status, which affects its row and the figures too,
// so the whole page is loaded again. The optional hook then tells whoever shows the order, by the
// shipment's orderId.
void ShipmentsScreen::changed(const api::ShipmentDto& shipment) {
  refresh();
  if (shippingHooks().orderChanged) shippingHooks().orderChanged(container_, shipment.orderId);
}

QCoro::Task<> ShipmentsScreen::exportCsv() {
  // Either the services or the file dialogs may be absent, and the export then ends without a
  // message.
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr) co_return;
  // Built from query_ as it is at the click, so the export takes the filters chosen then, not the
  // ones set while it runs.
  std::function<QCoro::Task<QString>()> fetch = shipmentsExportFetch(container_.read(apiProvider), query_);
  const QString name = shipmentsExportName(dhakaToday().date);
  // Handed on as a QPointer so that a screen closed during the wait can be noticed instead of
  // being used.
  const QPointer<QWidget> screen(this);
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

// Asks for a range and turns it into a new query. Leaving the dialog without a choice keeps the
// present range; only the clear button removes it.
QCoro::Task<> ShipmentsScreen::pickDays() {
  QPointer<ShipmentsScreen> self(this);
  const QDate today = dhakaToday().date;
  // A picker from the setup replaces the dialog. ask is a local copy, so the function stays alive
  // in this coroutine through the wait, whatever happens to the screen.
  auto ask = setup_.pickDays ? setup_.pickDays : kitPickDays;
  const std::optional<std::pair<QDate, QDate>> range = co_await ask(this, query_.firstDay, query_.lastDay, today);
  if (!self || !range) co_return;
  // Uses query_ as it is after the wait, so a filter changed while the picker was open is kept.
  setQuery(withDays(query_, range->first, range->second));
}

// Moves the subscriptions to the providers for the current query and period. The old ones are
// cleared first, or results for filters no longer chosen would go on causing redraws. The final
// render() shows the new state at once, be it loading or a result already there.
void ShipmentsScreen::follow() {
  listWatch_->clear();
  statsWatch_->clear();
  listWatch_->on(
      shipmentsListProvider(query_), [this](const auto&) { render(); }, false);
  statsWatch_->on(
      shippingStatsProvider(days_), [this](const auto&) { render(); }, false);
  // The cards are built with the currency, so it is watched beside the figures. clear() removed
  // this subscription too, so it has to be added again each time.
  statsWatch_->on(
      currencyProvider, [this](const auto&) { render(); }, false);
  render();
}

// Shows one of three things: the spinner while there are neither figures nor an error, the line of
// text when the first fetch failed, or the cards. Figures from an earlier fetch count as figures,
// so a failed reload leaves the cards in place.
void ShipmentsScreen::renderStats() {
  const PosStrings s = t(this);
  const AsyncValue<api::ShippingStatsDto>& value = container_.read(shippingStatsProvider(days_));
  const api::ShippingStatsDto* stats = value.valueOrPrevious();
  statsLoading_->setVisible(stats == nullptr && !value.hasError());
  statsLine_->setText(s("desk.shipments.statsUnavailable"));
  statsLine_->setVisible(stats == nullptr && value.hasError());
  cardsBox_->setVisible(stats != nullptr);
  byCourier_->setVisible(stats != nullptr && !stats->byProvider.empty());
  courierTable_->setVisible(byCourier_->isVisible() && byCourier_->isChecked());
  // Everything below reads the figures. The cards may still hold old texts, but their box has just
  // been hidden.
  if (stats == nullptr) return;
  const std::vector<ShippingCard> cards = shippingCards(s, *stats, container_.read(currencyProvider));
  // Stops at the end of the shorter list, so neither index can run past its end.
  for (std::size_t i = 0; i < cards_.size() && i < cards.size(); ++i) {
    cards_[i]->setLabel(cards[i].label);
    cards_[i]->setValue(cards[i].value);
    cards_[i]->setHint(cards[i].hint);
    // Copied out for the tap, because the list of cards is gone when this call ends. A card with a
    // status filters the list by it; one without gets an empty function, which also removes a tap
    // set by an earlier draw.
    const std::optional<QString> status = cards[i].status;
    cards_[i]->setOnTap(status ? std::function<void()>([this, status] { setQuery(withStatus(query_, status)); })
                               : std::function<void()>());
  }
  byCourier_->setText(s("desk.shipments.byCourier"));
  byCourier_->setArrowType(byCourier_->isChecked() ? Qt::DownArrow : Qt::RightArrow);
  courierModel_->setStrings(s);
  std::vector<TableRow> rows;
  int index = 0;
  for (const CourierStatsRow& r : courierStatsRows(*stats)) {
    // The row id is just a running number, "0", "1" and so on. This table was given nothing to
    // open, so the id never has to lead back to a courier.
    rows.push_back(
        TableRow{QString::number(index++),
                 {{r.courier}, {r.total}, {r.delivered}, {r.returned}, {r.failed}, {r.deliveryRate}, {r.returnRate}}});
  }
  courierModel_->setRows(std::move(rows));
}

// Writes the texts, choices and icons afresh each time, so a change of language or theme needs
// only another call. After that it reads the list for query_ and hands the frame one complete
// view. It changes neither query_ nor days_.
void ShipmentsScreen::render() {
  const PosStrings s = t(this);
  const MobileStrings m(s);
  heading_->setTitle(s("desk.nav.shipments"));
  heading_->setSubtitle(s("desk.shipments.subtitle"));
  std::vector<Choice> periods;
  // Each choice carries its number of days as text, which the handler of the period row turns back
  // into a number: "30" leads to setDays(30).
  for (int d : {7, 30, 90})
    periods.push_back({s("desk.shipments.days", {{QStringLiteral("n"), d}}), QString::number(d)});
  period_->setChoices(periods, QString::number(days_));
  refresh_->setIcon(glyphIcon(Glyph::refresh, themeColorsOrLight().ink, 20));
  setPlainTip(refresh_, s("desk.refresh"));
  export_->setLabel(s("desk.export"));
  renderStats();

  search_->setPlaceholderText(s("desk.shipments.search"));
  statusLabel_->setText(s("m.statusLabel"));
  courierLabel_->setText(s("m.courierLabel"));
  // The first choice has no value and stands for no filter, so picking it calls withStatus() with
  // nothing and lifts the restriction. The courier list below is made the same way.
  std::vector<Choice> statuses{{s("m.anyLabel"), std::nullopt}};
  for (const QString& code : shipmentStatusCodes()) statuses.push_back({shipmentStatusLabel(m, code), code});
  ListFrame::setChoices(status_, statuses, query_.status);
  std::vector<Choice> couriers{{s("m.anyLabel"), std::nullopt}};
  for (const QString& code : courierCodes()) couriers.push_back({courierName(code), code});
  ListFrame::setChoices(courier_, couriers, query_.provider);
  // hasRange() has to be asked first, since both days are dereferenced for the text. Without a
  // range the button shows the invitation to pick dates.
  daysButton_->setText(buttonLabel(query_.hasRange() ? calendarDate(*query_.firstDay) + QStringLiteral(" – ") +
                                                           calendarDate(*query_.lastDay)
                                                     : s("desk.orders.pickDates")));
  daysButton_->setIcon(glyphIcon(Glyph::calendar, themeColorsOrLight().ink, 18));
  clearDays_->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 16));
  setPlainTip(clearDays_, s("m.clearFilters"));
  clearDays_->setVisible(query_.hasRange());
  pick_->setTitle(s("desk.shipments.pick"));

  const AsyncValue<api::GetApiV1AppShipmentsResponse>& page = container_.read(shipmentsListProvider(query_));
  const api::GetApiV1AppShipmentsResponse* answer = page.valueOrPrevious();
  ListFrameView view;
  // The export button sits in the page heading, so the frame does not show one of its own.
  view.exportShown = false;
  view.page = query_.page;
  // With no answer to show, the frame says loading or failed. Once there is one, a later failure
  // only sets refreshFailed and the rows stay on screen.
  if (answer == nullptr) {
    view.state = page.hasError() ? PageState::failed : PageState::loading;
    view.error = page.error();
  } else {
    // Stands in when the answer has no data, which then counts as an empty list. It is a named
    // object because data is a reference to one of the two, and whichever it is must live until
    // the end of the block.
    const std::vector<api::ShipmentDto> none;
    const std::vector<api::ShipmentDto>& data = answer->data ? *answer->data : none;
    model_->setRowsOf(data, [&](const api::ShipmentDto& shipment) { return parcelRow(s, shipment); });
    view.state = data.empty() ? PageState::empty : PageState::content;
    view.emptyTitle = s("desk.shipments.none");
    view.emptyBody = s("desk.shipments.noneBody");
    view.pages = shipmentsPageCount(*answer);
    view.footer = shipmentsTotalText(s, *answer);
    view.refreshFailed = page.hasError();
    // The rows have just been replaced, so the mark is set again by id. The pane stays open even
    // if its parcel is not on this page or no longer matches the filters.
    if (selected_) frame_->table()->setCurrentId(*selected_);
  }
  // Comes after the model has its rows, so the state and footer given to the frame describe the
  // rows it now holds.
  frame_->setView(view);
}

}  // namespace ivrelt

#include "moc_shipments_screen.cpp"
