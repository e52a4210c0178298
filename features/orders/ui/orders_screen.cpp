/*
 * Shows the orders page: tabs, search and filters over a master list, with the opened order beside
 * it. The query is the shared state: it picks the list provider to watch, fills the controls and
 * is written into the address. A change made on the page goes through apply, which adopts the
 * query first and then opens the new address; a change of address arrives through routeUpdated,
 * which adopts the query if it differs. Drawing reads the providers again each time, so callbacks
 * only need to call render. Coroutines that use the page after a wait first check that it still
 * exists.
 */
#include "features/orders/ui/orders_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

#include "app/nav/nav_icons.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/export_csv.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/orders/model/orders_bulk.h"
#include "features/orders/model/orders_list.h"
#include "features/orders/model/orders_screen_model.h"
#include "features/orders/ui/incomplete_dialog.h"
#include "features/orders/ui/orders_filters_dialog.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// How long the search box waits before typed text becomes a query.
constexpr std::chrono::milliseconds kOrdersSearchPause{350};
// Page width in pixels from which the master list gets its wider size.
constexpr int kWideCard = 1000;

// A static inside the function is built on first use, so the factory can be set at any point of
// startup. It is empty until setOrderDetailFactory is called.
OrderDetailFactory& detailFactory() {
  static OrderDetailFactory factory;
  return factory;
}

// A plain copy of the address's query items, kept so that routeUpdated can tell whether they
// changed.
OrdersParams paramsOf(const RouteMatch& match) {
  OrdersParams out;
  for (const auto& [key, value] : match.query.items()) out.insert(key, value);
  return out;
}

// An empty id becomes none, so openId_ holds a value just when the route names an order.
std::optional<QString> orderIdOf(const RouteMatch& match) {
  const QString id = match.param(QStringLiteral("id"));
  if (id.isEmpty()) return std::nullopt;
  return id;
}

ConfirmRequest bookQuestion(const PosStrings& strings, qsizetype count) {
  ConfirmRequest request;
  request.confirmLabel = strings("m.bookCourier");
  request.title = strings("m.bookCourierBulk");
  request.body = strings("desk.orders.bulkBookBody", {{QStringLiteral("count"), static_cast<qint64>(count)}});
  return request;
}

std::vector<std::pair<QString, QString>> linesOf(const std::vector<BulkProblemLine>& lines) {
  std::vector<std::pair<QString, QString>> out;
  for (const BulkProblemLine& line : lines) out.emplace_back(line.title, line.reason);
  return out;
}

// The kit's modal dialog, answered once it closes; nothing when it went without an answer.
QCoro::Task<std::optional<OrdersQuery>> filtersDialog(QWidget* screen, OrdersQuery query,
                                                      std::function<QDate()> today) {
  auto* dialog = new OrdersFiltersDialog(std::move(query), std::move(today), screen);
  // The dialog is a child of the screen and can be deleted with it during the wait, so it is
  // reached through a guarded pointer afterwards.
  QPointer<OrdersFiltersDialog> shown(dialog);
  auto answer = std::make_unique<DialogAnswer>();
  // Both ways a dialog can end lead to the one signal awaited below. With finished alone, a dialog
  // destroyed together with its screen would leave this coroutine waiting for good.
  DialogAnswer* relay = answer.get();
  QObject::connect(dialog, &QDialog::finished, relay, [relay] { emit relay->answered(true); });
  QObject::connect(dialog, &QObject::destroyed, relay, [relay] { emit relay->answered(false); });
  dialog->open();
  co_await qCoro(relay, &DialogAnswer::answered);
  std::optional<OrdersQuery> out;
  if (shown) {
    out = shown->result();
    shown->deleteLater();
  }
  co_return out;
}

}  // namespace

void setOrderDetailFactory(OrderDetailFactory factory) { detailFactory() = std::move(factory); }

// Until a factory is set, the detail side gets a titled placeholder, so the page works without
// one.
QWidget* makeOrderDetail(ProviderContainer& container, const QString& orderId, QWidget* parent) {
  if (detailFactory()) return detailFactory()(container, orderId, parent);
  auto* placeholder = PlaceholderPage::titled(QStringLiteral("m.tabOrders"), parent);
  placeholder->setObjectName(QStringLiteral("orderDetailPlaceholder"));
  return placeholder;
}

OrdersScreen::OrdersScreen(ProviderContainer& container, const RouteMatch& match, OrdersScreenSetup setup,
                           QWidget* parent)
    : Live<QWidget>(parent), container_(container), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("ordersScreen"));
  setFocusPolicy(Qt::StrongFocus);
  // The query and the open order are read before any widget is made: the search text and the first
  // list watch depend on them.
  params_ = paramsOf(match);
  query_ = OrdersQuery::fromUri(params_);
  openId_ = orderIdOf(match);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 24, 16);
  outer->setSpacing(12);

  // The page's heading and its buttons.
  auto* top = new QWidget(this);
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(10);
  incomplete_ = new QPushButton(top);
  incomplete_->setObjectName(QStringLiteral("ordersIncomplete"));
  setUiRole(incomplete_, UiRole::outlinedButton);
  connect(incomplete_, &QPushButton::clicked, this, [this] { showIncompleteDialog(container_, this); });
  export_ = new BusyButton(
      {}, [this] { return exportCsv(); }, {}, {.outlined = true}, top);
  export_->setObjectName(QStringLiteral("ordersExport"));
  newOrder_ = new QPushButton(top);
  newOrder_->setObjectName(QStringLiteral("ordersNew"));
  setUiRole(newOrder_, UiRole::filledButton);
  // Hidden until renderAccess finds the right to create orders.
  newOrder_->hide();
  connect(newOrder_, &QPushButton::clicked, this, [this] {
    if (setup_.open) setup_.open(QStringLiteral("/orders/new"));
  });
  heading_ = new SfHeading({}, std::nullopt, {incomplete_, export_, newOrder_}, {}, top);
  topColumn->addWidget(heading_);

  tabs_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        // A tab chip's value is its index as text, "2" for the third tab. A missing value counts
        // as 0, and the bounds check keeps an index outside the list from being used.
        const std::vector<OrdersTab>& all = ordersTabs();
        const std::size_t index = value ? value->toULongLong() : 0;
        if (index < all.size()) apply(withTab(query_, all[index]));
      },
      nullptr);
  tabs_->setObjectName(QStringLiteral("ordersTabs"));
  auto* tabScroll = new QScrollArea(top);
  tabScroll->setObjectName(QStringLiteral("ordersTabScroll"));
  tabScroll->setFrameShape(QFrame::NoFrame);
  // The chips keep their width; the row scrolls sideways where the window is narrower.
  tabScroll->setWidgetResizable(false);
  tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tabScroll->setWidget(tabs_);
  tabScroll->setFixedHeight(56);
  topColumn->addWidget(tabScroll);
  outer->addWidget(top);

  // The card: the master list, a divider and the detail side.
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("ordersCard"));
  setUiRole(card, UiRole::card);
  auto* split = new QHBoxLayout(card);
  split->setContentsMargins(0, 0, 0, 0);
  split->setSpacing(0);

  master_ = new QWidget(card);
  master_->setObjectName(QStringLiteral("ordersMaster"));
  auto* masterColumn = new QVBoxLayout(master_);
  masterColumn->setContentsMargins(0, 0, 0, 0);
  masterColumn->setSpacing(0);
  model_ = new TableModel(ordersColumns(), this);
  emptyClear_ = new QPushButton;
  emptyClear_->setObjectName(QStringLiteral("ordersEmptyClear"));
  setUiRole(emptyClear_, UiRole::outlinedButton);
  connect(emptyClear_, &QPushButton::clicked, this, [this] { apply(query_.cleared()); });
  // The order matters: confirmButton, bookButton and renderAccess find confirm at position 1 and
  // book at position 2. An action put before them would shift the rights to the wrong buttons.
  std::vector<BulkAction> bulk{
      {"m.selectAll",
       [this](const QStringList&) {
         // Ticks the rows loaded so far, not the orders still to be fetched. The ticks are set one
         // by one behind the table's back, so the repaint and a single ticksChanged are asked for
         // afterwards. frame_ is read when the button is pressed, by which time it has been
         // assigned.
         DataTable* table = frame_->table();
         for (const QString& id : model_->ids()) table->ticks().set(id, true);
         table->viewport()->update();
         emit table->ticksChanged();
       }},
      {"m.actConfirm", [this](const QStringList&) { runDetached(bulkConfirm()); }},
      {"m.bookCourier", [this](const QStringList&) { runDetached(bulkBook()); }},
  };
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen = [this](const QString& id) { tapRow(id); },
                                    .rowHeight = kOrderRowHeight,
                                    .tickable = true,
                                    .header = false},
                          .paging = ListPaging::loadMore,
                          .onLoadMore =
                              [this] {
                                // The controller is looked up at each press, because query_ may
                                // have changed since this callback was made. The flag tells
                                // loadMore whether the previous attempt at a further page failed.
                                OrdersListController& list = container_.notifier(ordersListProvider(query_));
                                const OrdersListState* shown = list.state().valueOrPrevious();
                                runDetached(list.loadMore(shown != nullptr && shown->loadMoreFailed));
                              },
                          .onRefresh = [this] { runDetached(refresh()); },
                          .onRetry = [this] { container_.invalidate(ordersListProvider(query_)); },
                          .emptyIcon = [] { return navIcon(NavIcon::orders, themeColorsOrLight().brandInk); },
                          .bulk = std::move(bulk),
                          .emptyAction = emptyClear_},
                         master_);
  // The page has its own heading above the card.
  frame_->heading()->hide();
  search_ = frame_->addSearch(
      container_.read(screenSchedulerProvider),
      [this](const QString& text) {
        // Text that already stands in the query is ignored, so filling the box from the address
        // does not open that address again.
        if (text != query_.q) {
          OrdersQueryEdit e;
          e.q = text;
          apply(query_.copyWith(e));
        }
      },
      kOrdersSearchPause);
  search_->setObjectName(QStringLiteral("ordersSearch"));
  search_->setClearButtonEnabled(true);
  search_->setText(query_.q);
  filters_ = new QToolButton(this);
  filters_->setObjectName(QStringLiteral("ordersFilters"));
  filters_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  filters_->setMinimumHeight(36);
  setUiRole(filters_, UiRole::outlinedButton);
  connect(filters_, &QToolButton::clicked, this, [this] { runDetached(openFilters()); });
  frame_->addFilterWidget(filters_);
  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("ordersRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { runDetached(refresh()); });
  frame_->addFilterWidget(refresh_);
  // The chips stand in the filter bar, which wraps them; there are at most eight.
  chips_ = nullptr;
  // The buttons are made once and reused by position; renderChips gives them their text and shows
  // as many as there are filters.
  for (int i = 0; i < 8; ++i) {
    auto* chip = new QPushButton(this);
    chip->setObjectName(QStringLiteral("ordersChip"));
    chip->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 14));
    // Right to left puts the closing cross after the text.
    chip->setLayoutDirection(Qt::RightToLeft);
    chip->hide();
    connect(chip, &QPushButton::clicked, this, [this, i] {
      // The chips are worked out anew at the press, since a button stands for a position and not
      // for a filter. With two filters set, removing the first moves the second to button 0. Each
      // entry carries the query that remains without it.
      const std::vector<OrdersFilterChip> now = filterChips(t(this), query_);
      if (i < static_cast<int>(now.size())) apply(now[static_cast<std::size_t>(i)].without);
    });
    frame_->addFilterWidget(chip);
    chipButtons_.push_back(chip);
  }
  clearFilters_ = new QPushButton(this);
  clearFilters_->setObjectName(QStringLiteral("ordersClearFilters"));
  setUiRole(clearFilters_, UiRole::textButton);
  clearFilters_->hide();
  connect(clearFilters_, &QPushButton::clicked, this, [this] { apply(query_.cleared()); });
  frame_->addFilterWidget(clearFilters_);
  masterColumn->addWidget(frame_, 1);
  footer_ = plainTextLabel(master_);
  footer_->setObjectName(QStringLiteral("ordersShown"));
  footer_->setContentsMargins(24, 8, 24, 8);
  masterColumn->addWidget(footer_);

  auto* divider = new QFrame(card);
  divider->setFrameShape(QFrame::VLine);
  divider->setObjectName(QStringLiteral("ordersDivider"));

  detail_ = new QStackedWidget(card);
  detail_->setObjectName(QStringLiteral("ordersDetail"));
  pick_ = new EmptyState({}, navIcon(NavIcon::orders, themeColorsOrLight().brandInk), {.body = QString()}, detail_);
  pick_->setObjectName(QStringLiteral("ordersPick"));
  detail_->addWidget(pick_);
  // Adding the child area to the stack makes it a child of this page, which the destructor has to
  // undo.
  if (setup_.childArea != nullptr) detail_->addWidget(setup_.childArea);
  split->addWidget(master_);
  split->addWidget(divider);
  split->addWidget(detail_, 1);
  outer->addWidget(card, 1);

  // The shortcut works while the focus is anywhere inside the page, including the search box and
  // the detail side.
  auto* down = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), this);
  down->setContext(Qt::WidgetWithChildrenShortcut);
  connect(down, &QShortcut::activated, this, [this] { step(1); });
  auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
  up->setContext(Qt::WidgetWithChildrenShortcut);
  connect(up, &QShortcut::activated, this, [this] { step(-1); });
  // The list frame has its own F5; these reach the rest of the page without overlapping it.
  for (QWidget* part : {static_cast<QWidget*>(top), static_cast<QWidget*>(detail_)}) {
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), part);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { runDetached(refresh()); });
  }

  // The list has a watch of its own because follow clears it at each change of query; the counts
  // and access subscriptions must survive that.
  listWatch_ = new Watch(this, container_);
  countsWatch_ = new Watch(this, container_);
  accessWatch_ = new Watch(this, container_);
  countsWatch_->on(
      orderCountsProvider, [this](const auto&) { render(); }, false);
  accessWatch_->on(
      accessProvider, [this](const auto&) { renderAccess(); }, false);
  connect(frame_->table(), &DataTable::ticksChanged, this, [this] { renderAccess(); });
  // Draws the page for the first time, so it has to come after the widgets and watches are made.
  follow();
  renderAccess();
}

OrdersScreen::~OrdersScreen() {
  // The child area is the router's: it goes with the route, not with this page's stack.
  if (setup_.childArea != nullptr && detail_->indexOf(setup_.childArea) >= 0) {
    // Taken out of the stack and unparented first; as a child it would be deleted straight away
    // with this page. The index check leaves the area alone when it no longer sits in this stack,
    // for instance after another page has taken it over.
    detail_->removeWidget(setup_.childArea);
    setup_.childArea->setParent(nullptr);
    setup_.childArea->deleteLater();
  }
}

// The open order is updated even when the query items are the same, because moving from one order
// to the next changes just the path. The comparison with query_ skips adopt for a query that apply
// has already taken on, so the list is not followed twice.
void OrdersScreen::routeUpdated(const RouteMatch& match) {
  const OrdersParams params = paramsOf(match);
  openId_ = orderIdOf(match);
  if (params != params_) {
    params_ = params;
    const OrdersQuery next = OrdersQuery::fromUri(params);
    if (next != query_) adopt(next);
    // The box follows the address (a chip that drops the search, a link) without searching again.
    if (search_->text().trimmed() != query_.q) {
      // Blocked so that the box does not report the new text as typed.
      const QSignalBlocker quiet(search_);
      search_->setText(query_.q);
    }
  }
  render();
}

// Limited to the ids in the model, so a tick on a row that is no longer loaded does not reach a
// bulk action.
QStringList OrdersScreen::selected() const { return frame_->table()->ticks().tickedAmong(model_->ids()); }

// Makes the query current without touching the address. Ticks belong to the list they were made
// in, so they are dropped; clearing them is silent, hence the signal by hand.
void OrdersScreen::adopt(const OrdersQuery& query) {
  query_ = query;
  frame_->table()->ticks().clear();
  emit frame_->table()->ticksChanged();
  follow();
}

// Adopts before opening, so routeUpdated finds the query already current. The open order stays in
// the address. Choosing the present query again still scrolls to the top, and without an open
// callback the page changes its list but no address.
void OrdersScreen::apply(const OrdersQuery& query) {
  if (query != query_) adopt(query);
  frame_->table()->scrollToTop();
  if (setup_.open) setup_.open(ordersLocation(openId_, query_));
}

// Each query has its own list provider. The old subscription is dropped first, or updates of a
// list no longer shown would keep redrawing the page.
void OrdersScreen::follow() {
  listWatch_->clear();
  listWatch_->on(
      ordersListProvider(query_), [this](const auto&) { render(); }, false);
  render();
}

// Returns a copy, so a bulk action can hold the rows while it waits. During a reload the previous
// rows are given, and none before the first load.
std::vector<api::AppOrderRowDto> OrdersScreen::loadedRows() const {
  const OrdersListState* state = container_.read(ordersListProvider(query_)).valueOrPrevious();
  return state != nullptr ? state->rows : std::vector<api::AppOrderRowDto>();
}

// While anything is ticked, a tap ticks or unticks the row; it opens the order just when nothing
// is ticked.
void OrdersScreen::tapRow(const QString& id) {
  DataTable* table = frame_->table();
  if (table->ticks().count() > 0) {
    table->toggleTick(id);
    return;
  }
  if (setup_.open) setup_.open(ordersLocation(id, query_));
}

// Moves the open order by delta rows in the order shown, 1 down and -1 up. Nothing happens when
// stepTarget gives no target. The query goes into the new address, so the list stays the same.
void OrdersScreen::step(int delta) {
  const std::optional<QString> target = stepTarget(model_->ids(), openId_, delta);
  if (target && setup_.open) setup_.open(ordersLocation(target, query_));
}

// The counts and the open order's data are invalidated, while the list is refreshed through its
// controller and awaited. The page is not used after the wait, so no guarded pointer is needed
// here.
QCoro::Task<> OrdersScreen::refresh() {
  ProviderContainer& container = container_;
  container.invalidate(orderCountsProvider);
  if (openId_) {
    container.invalidate(orderDetailProvider(*openId_));
    container.invalidate(orderShipmentsProvider(*openId_));
  }
  OrdersListController& list = container.notifier(ordersListProvider(query_));
  co_await list.refresh();
}

// Covers select all too, so the buttons cannot start a second action or change the ticks while one
// is running.
void OrdersScreen::setBulkBusy(bool busy) {
  for (QPushButton* button : frame_->bulkButtons()) button->setEnabled(!busy);
}

QCoro::Task<> OrdersScreen::bulkConfirm() {
  QPointer<OrdersScreen> self(this);
  // The ids are fixed before the wait; ticks changed meanwhile do not alter the request. An empty
  // selection leaves before the buttons are disabled, since nothing would enable them again.
  const QStringList ids = selected();
  if (ids.isEmpty()) co_return;
  setBulkBusy(true);
  const BulkOutcome outcome = co_await confirmOrders(container_.read(apiProvider), ids, loadedRows(), t(this));
  if (!self) co_return;
  co_await settleBulk(outcome);
}

QCoro::Task<> OrdersScreen::bulkBook() {
  QPointer<OrdersScreen> self(this);
  // Taken before the question, so the number the user agrees to is the number of orders sent,
  // whatever happens to the ticks while the question is open.
  const QStringList ids = selected();
  if (ids.isEmpty()) co_return;
  setBulkBusy(true);
  const bool yes = co_await confirm(this, bookQuestion(t(this), ids.size()));
  if (!self) co_return;
  if (!yes) {
    // A refusal does not pass through settleBulk, so the buttons are enabled here.
    setBulkBusy(false);
    co_return;
  }
  // The key is asked for after consent and with the same ids that are sent. Its holder is told how
  // the request ended before the page shows the outcome.
  const QString key = bookKey_.keyFor(ids);
  const BulkOutcome outcome = co_await bookCouriers(container_.read(apiProvider), ids, key, loadedRows(), t(this));
  if (!self) co_return;
  bookKey_.settled(outcome.failure);
  co_await settleBulk(outcome);
}

// The shared end of both bulk actions. The buttons are enabled first, so they work again after a
// failure as well as after a success.
QCoro::Task<> OrdersScreen::settleBulk(BulkOutcome outcome) {
  setBulkBusy(false);
  if (outcome.failure) {
    // The selection stays for another try.
    showProblem(this, outcome.failure);
    co_return;
  }
  showToast(this, outcome.toast, outcome.good ? ToastTone::good : ToastTone::plain);
  frame_->table()->ticks().clear();
  emit frame_->table()->ticksChanged();
  // The lists are refreshed before the problems dialog opens, so the page behind it is brought up
  // to date while the user reads.
  refreshOrderLists(container_, openId_);
  co_await showBulkProblems(outcome.problemsTitle, linesOf(outcome.problems));
}

// The title and lines are taken by value because the coroutine outlives the expressions they come
// from. No lines means no dialog.
QCoro::Task<> OrdersScreen::showBulkProblems(QString title, std::vector<std::pair<QString, QString>> lines) {
  if (lines.empty()) co_return;
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("ordersBulkProblems"));
  dialog->setModal(true);
  auto* frame = new ScrollDialogFrame(dialog, {.width = 440 + 48, .spacing = 8});
  frame->setTitle(title);
  for (const auto& [number, reason] : lines) {
    auto* entry = new QWidget(frame->body());
    entry->setObjectName(QStringLiteral("ordersBulkProblem"));
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    auto* first = plainTextLabel(entry);
    first->setText(number);
    auto* second = plainTextLabel(entry);
    second->setText(reason);
    second->setWordWrap(true);
    setTextStyle(second, &TextTheme::bodySmall);
    setInk(second, &AppColors::inkMuted);
    column->addWidget(first);
    column->addWidget(second);
    frame->bodyColumn()->addWidget(entry);
  }
  auto* close = new QPushButton(buttonLabel(t(this)("m.close")), dialog);
  close->setObjectName(QStringLiteral("ordersBulkProblemsClose"));
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  frame->addButton(close);
  // The same relay as in filtersDialog: closing or destroying the dialog resumes the wait.
  // Afterwards the page itself is not touched, just the guarded dialog.
  auto answer = std::make_unique<DialogAnswer>();
  DialogAnswer* relay = answer.get();
  QObject::connect(dialog, &QDialog::finished, relay, [relay] { emit relay->answered(true); });
  QObject::connect(dialog, &QObject::destroyed, relay, [relay] { emit relay->answered(false); });
  QPointer<QDialog> shown(dialog);
  dialog->open();
  co_await qCoro(relay, &DialogAnswer::answered);
  if (shown) shown->deleteLater();
}

QCoro::Task<> OrdersScreen::openFilters() {
  QPointer<OrdersScreen> self(this);
  std::optional<OrdersQuery> chosen;
  // A callback in the setup takes the place of the page's own dialog; both answer with a query or
  // none.
  if (setup_.openFilters) {
    std::optional<OrdersQuery> answer = co_await setup_.openFilters(this, query_);
    chosen = std::move(answer);
  } else {
    std::optional<OrdersQuery> answer = co_await filtersDialog(this, query_, container_.read(shopTodayProvider));
    chosen = std::move(answer);
  }
  // Stops when the page is gone, the dialog was cancelled or nothing changed. An unchanged query
  // would otherwise scroll the list to the top and open the same address.
  if (!self || !chosen || *chosen == query_) co_return;
  apply(*chosen);
}

QCoro::Task<> OrdersScreen::exportCsv() {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  // Without platform services or a file dialog there is nowhere to save to, so the button does
  // nothing.
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr) co_return;
  // The export is tied to the query at the moment of the press; filters changed while it runs do
  // not affect it.
  std::function<QCoro::Task<QString>()> fetch = ordersExportFetch(container_.read(apiProvider), query_);
  const QPointer<QWidget> screen(this);
  const QString name = ordersExportName();
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

QList<QPushButton*> OrdersScreen::chipButtons() const {
  QList<QPushButton*> out;
  for (QPushButton* chip : chipButtons_) {
    // isHidden looks at the chip's own flag. isVisible would be false for each chip as long as the
    // page itself is not on screen.
    if (!chip->isHidden()) out.push_back(chip);
  }
  return out;
}

bool OrdersScreen::chipsShown() const { return !clearFilters_->isHidden(); }

QPushButton* OrdersScreen::confirmButton() const { return frame_->bulkButtons().at(1); }

QPushButton* OrdersScreen::bookButton() const { return frame_->bulkButtons().at(2); }

QWidget* OrdersScreen::detailSide() const { return detail_->currentWidget(); }

void OrdersScreen::renderAccess() {
  // Two levels can be missing: no value has arrived yet, or the value holds no access. In both
  // cases the three rights are false and their buttons are hidden.
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  const bool known = access != nullptr && access->has_value();
  mayConfirm_ = known && (*access)->can(QStringLiteral("orders.update"));
  mayBook_ = known && (*access)->can(QStringLiteral("shipments.manage"));
  mayCreate_ = known && (*access)->can(QStringLiteral("orders.create"));
  newOrder_->setVisible(mayCreate_);
  // The positions are used just when the bar has the three buttons of the constructor's list.
  if (frame_->bulkButtons().size() == 3) {
    frame_->bulkButtons()[1]->setVisible(mayConfirm_);
    frame_->bulkButtons()[2]->setVisible(mayBook_);
  }
}

void OrdersScreen::renderChips() {
  const PosStrings strings = t(this);
  const std::vector<OrdersFilterChip> chips = filterChips(strings, query_);
  for (qsizetype i = 0; i < chipButtons_.size(); ++i) {
    QPushButton* chip = chipButtons_[i];
    // With three filters, buttons 0 to 2 are shown and the rest hidden.
    const bool shown = i < static_cast<qsizetype>(chips.size());
    chip->setVisible(shown);
    if (shown) chip->setText(buttonLabel(chips[static_cast<std::size_t>(i)].label));
  }
  clearFilters_->setText(buttonLabel(strings("m.clearFilters")));
  clearFilters_->setVisible(!chips.empty());
}

void OrdersScreen::render() {
  const PosStrings strings = t(this);
  heading_->setTitle(strings("m.tabOrders"));
  incomplete_->setText(buttonLabel(strings("m.incompleteCheckouts")));
  export_->setLabel(buttonLabel(strings("desk.export")));
  newOrder_->setText(buttonLabel(strings("desk.orders.newOrder")));

  const AsyncValue<api::OrderStatusCountsDto>& countsValue = container_.read(orderCountsProvider);
  // After an error the counts are left out, not shown from an earlier answer; during a reload the
  // previous ones stay.
  const api::OrderStatusCountsDto* counts = countsValue.hasError() ? nullptr : countsValue.valueOrPrevious();
  std::vector<Choice> tabChoices;
  const std::vector<OrdersTab>& all = ordersTabs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    tabChoices.push_back({strings(all[i].labelKey), QString::number(i), countFor(all[i], counts)});
  }
  const std::optional<std::size_t> tab = selectedTab(query_);
  // When no tab fits the query the choice is "none", a text that no chip has, as the chips' values
  // are numbers.
  tabs_->setChoices(
      tabChoices, tab ? std::optional<QString>(QString::number(*tab)) : std::optional<QString>(QStringLiteral("none")));
  // The scroll area does not resize its content, so the row must take its new size itself once
  // labels or counts change.
  tabs_->adjustSize();

  search_->setPlaceholderText(strings("m.searchOrders"));
  const int count = query_.filterCount();
  // Three filters give the label followed by two spaces and 3; with none set the label stands
  // alone.
  filters_->setText(buttonLabel(count > 0 ? strings("m.filters") + QStringLiteral("  ") + QString::number(count)
                                          : strings("m.filters")));
  setPlainTip(filters_, strings("m.filters"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, themeColorsOrLight().inkMuted, 18));
  setPlainTip(refresh_, strings("desk.refresh"));
  renderChips();

  pick_->setTitle(strings("m.pickAnOrder"));
  pick_->setBody(strings("desk.orders.pickHint"));
  // The child area is shown just when the route names an order and there is an area to show;
  // otherwise the hint to pick an order takes its place.
  const bool open = openId_.has_value() && setup_.childArea != nullptr;
  detail_->setCurrentWidget(open ? setup_.childArea : static_cast<QWidget*>(pick_));

  const AsyncValue<OrdersListState>& list = container_.read(ordersListProvider(query_));
  const PageStateOf<OrdersListState> state = pageStateOf(list, [](const OrdersListState& s) { return s.rows.empty(); });
  ListFrameView view;
  view.state = state.state;
  view.error = state.error;
  view.emptyTitle = strings("m.noOrdersTitle");
  // An empty list is explained differently when a filter may be the reason.
  view.emptyBody = strings(query_.filtered() ? "m.noOrdersFiltered" : "m.noOrdersBody");
  view.exportShown = false;
  emptyClear_->setText(buttonLabel(strings("m.clearFilters")));
  emptyClear_->setVisible(query_.filterCount() >= 1);
  if (state.value != nullptr) {
    const OrdersListState& rows = *state.value;
    model_->setRowsOf(rows.rows, [&](const api::AppOrderRowDto& row) { return orderTableRow(strings, row); });
    footer_->setText(ivrelt::shownLine(strings, rows.rows.size(), rows.total));
    view.hasMore = rows.hasMore();
    view.loadingMore = rows.loadingMore;
    view.loadMoreFailed = rows.loadMoreFailed;
    view.refreshFailed = rows.problem != nullptr;
    // Cached rows count as stale only while there is no problem; with one, refreshFailed tells the
    // user instead.
    view.stale = rows.fromCache && rows.problem == nullptr;
  } else if (state.state != PageState::failed) {
    // While a new query loads, the rows of the old one are removed, so ticking and stepping cannot
    // reach them. After a failure without a value the model is left as it is.
    model_->setRows({});
  }
  footer_->setVisible(state.value != nullptr && !state.value->rows.empty());
  setTextStyle(footer_, &TextTheme::bodySmall);
  setInk(footer_, &AppColors::inkMuted);
  // The rule names the footer's object, so the line on top is drawn for it alone and not for
  // children.
  footer_->setStyleSheet(
      QStringLiteral("#ordersShown { border-top: 1px solid %1; }").arg(themeColorsOrLight().divider.name()));
  frame_->setView(view);
  if (openId_) frame_->table()->setCurrentId(*openId_);
  // A page 1000 px wide gives the list 460 px, one of 999 px gives it 380. The width is set just
  // when it differs, which spares needless layout work.
  const int masterWidth = width() >= kWideCard ? 460 : 380;
  if (master_->width() != masterWidth) master_->setFixedWidth(masterWidth);
}

}  // namespace ivrelt

#include "moc_orders_screen.cpp"
