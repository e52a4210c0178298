/*
 * Builds the customers page once, in the constructor, and afterwards refills it: render() reads
 * the providers' present values and writes texts, figures and rows into widgets that already
 * exist. Search, segment and sort live together in query_; a change to one of them goes through
 * apply(), which stores the new query and has follow() move the list watch to the provider of that
 * query. The open customer comes from the route alone, so opening another one renders again
 * without touching the query. The detail side is a stack that shows either a hint to pick a
 * customer or the router's own child area.
 */
#include "features/customers/ui/customers_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/list/paged_list.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/export_csv.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/menu_chip.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/customers/model/customers_view.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr std::chrono::milliseconds kCustomersSearchPause{350};
constexpr int kCustomerRowHeight = 60;

// An empty parameter becomes nullopt, so openId_ holds no empty string and has_value() alone tells
// whether a customer is open.
std::optional<QString> customerIdOf(const RouteMatch& match) {
  const QString id = match.param(QStringLiteral("id"));
  if (id.isEmpty()) return std::nullopt;
  return id;
}

}  // namespace

CustomersScreen::CustomersScreen(ProviderContainer& container, const RouteMatch& match, CustomersScreenSetup setup,
                                 QWidget* parent)
    : Live<QWidget>(parent), container_(container), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("customersScreen"));
  openId_ = customerIdOf(match);
  tableRows_ = std::make_unique<CustomerRows>();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 24, 16);
  outer->setSpacing(14);

  // Label and icon stay empty here, as the heading's title does, because render() fills them in
  // the current language. The lambda returns the task of exportCsv() to the button instead of
  // detaching it.
  export_ = new BusyButton(
      {}, [this] { return exportCsv(); }, {}, {.outlined = true}, this);
  export_->setObjectName(QStringLiteral("customersExport"));
  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("customersRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  heading_ = new SfHeading({}, std::nullopt, {export_, refresh_}, {}, this);
  outer->addWidget(heading_);

  // The figures of the last 30 days: four to a line where the width allows.
  stats_ = new WrapGrid([](int width) { return customerStatColumns(width); }, 14, this);
  stats_->setObjectName(QStringLiteral("customersStats"));
  // render() writes stats[i] into cards_[i] for each card made here, so customerStatCards() has to
  // return at least as many entries as this loop makes.
  for (int i = 0; i < 4; ++i) {
    auto* card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, stats_);
    card->setObjectName(QStringLiteral("customersStat"));
    stats_->addWidget(card);
    cards_.push_back(card);
  }
  outer->addWidget(stats_);

  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("customersCard"));
  setUiRole(card, UiRole::card);
  auto* split = new QHBoxLayout(card);
  split->setContentsMargins(0, 0, 0, 0);
  split->setSpacing(0);

  master_ = new QWidget(card);
  master_->setObjectName(QStringLiteral("customersMaster"));
  master_->setFixedWidth(kCustomersListWidth);
  auto* masterColumn = new QVBoxLayout(master_);
  masterColumn->setContentsMargins(0, 0, 0, 0);
  model_ = new TableModel(customerColumns(), this);
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen =
                                        [this](const QString& id) {
                                          // Opening a row only asks for another address. openId_
                                          // is not set here: it changes when the route comes back
                                          // through routeUpdated(). Without an open callback a
                                          // click on a row does nothing.
                                          if (setup_.open) setup_.open(Routes::customer(id));
                                        },
                                    .rowHeight = kCustomerRowHeight,
                                    .header = false},
                          .paging = ListPaging::loadMore,
                          .onLoadMore =
                              [this] {
                                // Looked up at the moment of the call, with query_ as it is then,
                                // so more rows are asked of the list now on screen and not of the
                                // one shown when the page was built.
                                CustomersController& list = container_.notifier(customersProvider(query_));
                                const CustomersState* shown = list.state().valueOrPrevious();
                                // Passes true when the shown state says the last attempt to load
                                // more failed, and false otherwise, also when there is no state
                                // yet.
                                runDetached(list.loadMore(shown != nullptr && shown->loadMoreFailed));
                              },
                          .onRefresh = [this] { refresh(); },
                          .onRetry = [this] { container_.invalidate(customersProvider(query_)); },
                          .emptyIcon = [] { return glyphIcon(Glyph::people, themeColorsOrLight().brandInk); }},
                         master_);
  // The page has its own heading with the title, export and refresh; render() turns off the
  // frame's export for the same reason.
  frame_->heading()->hide();
  // The list pane has a fixed width; its rows cut their texts instead of scrolling sideways.
  if (auto* scroll = frame_->findChild<QScrollArea*>()) scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  search_ = frame_->addSearch(
      container_.read(screenSchedulerProvider),
      [this](const QString& text) {
        CustomersQuery next = query_;
        // Trimmed before the comparison in apply(): typing "abc " after "abc" gives the same q, so
        // nothing is fetched again and the list does not jump to the top.
        next.q = text.trimmed();
        apply(next);
      },
      kCustomersSearchPause);
  search_->setObjectName(QStringLiteral("customersSearch"));
  // The sort menu stands beside the field within the list's width.
  search_->setFixedWidth(kCustomersListWidth - 48 - 10 - 110);
  search_->setClearButtonEnabled(true);
  sort_ = new MenuChip(
      Glyph::sort,
      [this](const std::optional<QString>& value) {
        // A list needs some sort, so a choice without a value leaves the query as it is. The
        // segment chips below differ: there, no value is a choice of its own.
        if (!value) return;
        CustomersQuery next = query_;
        next.sortBy = *value;
        apply(next);
      },
      this);
  sort_->setObjectName(QStringLiteral("customersSort"));
  frame_->addFilterWidget(sort_);
  // The chips wrap: the longer labels in Bengali do not fit one line of the list's width.
  segments_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        CustomersQuery next = query_;
        // nullopt is stored as it comes and means a query without a segment.
        next.segment = value;
        apply(next);
      },
      this, true);
  frame_->addFilterWidget(segments_);
  segments_->setObjectName(QStringLiteral("customersSegments"));
  summary_ = plainTextLabel(this);
  summary_->setObjectName(QStringLiteral("customersSummary"));
  frame_->addFilterWidget(summary_);
  masterColumn->addWidget(frame_, 1);

  auto* divider = new QFrame(card);
  divider->setFrameShape(QFrame::VLine);
  divider->setObjectName(QStringLiteral("customersDivider"));

  detail_ = new QStackedWidget(card);
  detail_->setObjectName(QStringLiteral("customersDetail"));
  pick_ = new EmptyState({}, glyphIcon(Glyph::personSearch, themeColorsOrLight().brandInk), {}, detail_);
  pick_->setObjectName(QStringLiteral("customersPick"));
  detail_->addWidget(pick_);
  // addWidget() makes the stack the parent of the router's widget, which the destructor has to
  // undo.
  if (setup_.childArea != nullptr) detail_->addWidget(setup_.childArea);
  split->addWidget(master_);
  split->addWidget(divider);
  split->addWidget(detail_, 1);
  outer->addWidget(card, 1);

  // Two watches, because follow() clears the whole list watch at each change of the query, while
  // the subscriptions to the figures and the currency must outlast it.
  listWatch_ = new Watch(this, container_);
  statsWatch_ = new Watch(this, container_);
  statsWatch_->on(
      customerStatsProvider, [this](const auto&) { render(); }, false);
  statsWatch_->on(
      currencyProvider, [this](const auto&) { render(); }, false);
  // Has to stay the last step: follow() uses listWatch_ and renders at once, and render() writes
  // to the widgets, the model and tableRows_ created above.
  follow();
}

CustomersScreen::~CustomersScreen() {
  // The child area is the router's: it goes with the route, not with this page's stack.
  if (setup_.childArea != nullptr && detail_->indexOf(setup_.childArea) >= 0) {
    // removeWidget() takes the area off the stack's layout but leaves the stack as its parent.
    // Without setParent(nullptr) it would still be destroyed together with the stack.
    detail_->removeWidget(setup_.childArea);
    setup_.childArea->setParent(nullptr);
    // Deletion waits for the event loop, so a handler of the child area that is still running can
    // return first.
    setup_.childArea->deleteLater();
  }
}

// Renders without follow(), since the query and therefore the watched list stay the same; what
// changes is the detail side and the current row.
void CustomersScreen::routeUpdated(const RouteMatch& match) {
  openId_ = customerIdOf(match);
  render();
}

// query_ is replaced before follow() runs, because follow() picks the provider by it. An equal
// query returns early and keeps the scroll position.
void CustomersScreen::apply(const CustomersQuery& query) {
  if (query == query_) return;
  query_ = query;
  frame_->table()->scrollToTop();
  follow();
}

// The old subscription goes first, so states of the former query no longer cause a render. The
// render() at the end shows at once what the new provider holds, be it rows or still loading.
void CustomersScreen::follow() {
  listWatch_->clear();
  listWatch_->on(
      customersProvider(query_), [this](const auto&) { render(); }, false);
  render();
}

void CustomersScreen::refresh() { refreshCustomers(container_, query_, openId_); }

// The api, the query and the file name are gathered before the co_await, as the user may change
// the filters while the file is being saved. The page is handed on as a QPointer, which turns null
// if the page is destroyed in the meantime.
QCoro::Task<> CustomersScreen::exportCsv() {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  // Where the platform offers no file dialogs the export ends quietly, with nothing fetched.
  if (dialogs == nullptr) co_return;
  std::function<QCoro::Task<QString>()> fetch = customersExportFetch(container_.read(apiProvider), query_);
  const QPointer<QWidget> screen(this);
  const QString name = customersExportName();
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

QWidget* CustomersScreen::detailSide() const { return detail_->currentWidget(); }

void CustomersScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  heading_->setTitle(strings("m.customersTitle"));
  export_->setLabel(buttonLabel(strings("desk.export")));
  export_->setIcon(glyphIcon(Glyph::download, colors.inkSoft, 18));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted, 18));
  setPlainTip(refresh_, strings("desk.refresh"));

  const AsyncValue<api::CustomerStatsDto>& statsValue = container_.read(customerStatsProvider);
  const std::vector<ListStat> stats = customerStatCards(strings, statsValue.valueOrPrevious());
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setLabel(stats[i].label);
    cards_[i]->setValue(stats[i].value);
    cards_[i]->setHint(stats[i].hint);
  }

  search_->setPlaceholderText(strings("m.searchCustomers"));
  sort_->setLabel(strings("m.sortLabel"), strings("m.sortLabel"));
  sort_->setEntries(sortChoices(strings), query_.sortBy);
  segments_->setChoices(segmentChoices(strings), query_.segment);
  // A line of its own in the filter bar, as tall as its wrapped chips.
  const int chipsWidth = kCustomersListWidth - 48;
  segments_->setFixedWidth(chipsWidth);
  // Measured after setChoices() at each render, since the labels and so the number of lines change
  // with the language. Qt answers heightForWidth() with -1 when a layout has no such height; the
  // minimum size hint then decides.
  segments_->setFixedHeight(std::max(segments_->minimumSizeHint().height(), segments_->heightForWidth(chipsWidth)));

  pick_->setTitle(strings("desk.customers.pick"));
  // An id alone is not enough: without a child area there is no second page in the stack, and the
  // hint stays.
  const bool open = openId_.has_value() && setup_.childArea != nullptr;
  detail_->setCurrentWidget(open ? setup_.childArea : static_cast<QWidget*>(pick_));

  const AsyncValue<CustomersState>& list = container_.read(customersProvider(query_));
  // May be older than the provider's current state. Since it is tested before hasError(), a failed
  // refresh keeps the rows already loaded, and the failed or loading page appears only when there
  // is no value to show.
  const CustomersState* rows = list.valueOrPrevious();
  summary_->setText(customersSummary(strings, query_, rows));
  setTextStyle(summary_, &TextTheme::bodySmall);
  setInk(summary_, &AppColors::inkMuted);
  ListFrameView view;
  view.exportShown = false;
  view.emptyTitle = customersEmptyTitle(strings, query_);
  if (rows != nullptr) {
    // A search without a match is a value with no rows, so it reads as empty and not as loading.
    view.state = rows->rows.empty() ? PageState::empty : PageState::content;
    const QString currency = container_.read(currencyProvider);
    model_->setRows(tableRows_->update(strings, rows->rows, currency));
    view.hasMore = rows->hasMore();
    view.loadingMore = rows->loadingMore;
    view.loadMoreFailed = rows->loadMoreFailed;
  } else {
    view.state = list.hasError() ? PageState::failed : PageState::loading;
    view.error = list.hasError() ? list.error() : nullptr;
    // Takes away the rows of the former query, which would otherwise remain in the model while the
    // new one loads or fails.
    model_->setRows({});
  }
  frame_->setView(view);
  // Comes after setRows(), so the id is applied to the rows now in the table.
  if (openId_) frame_->table()->setCurrentId(*openId_);
}

}  // namespace ivrelt

#include "moc_customers_screen.cpp"
