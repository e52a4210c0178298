/*
 * Shows one page of stock rows with filters, and a side panel for the picked row. Two values drive
 * it: query_, which names the page being watched, and picked_, which decides whether the panel is
 * open. Chips, search, location, pager and route all change the filters through setQuery(), which
 * moves the watch to the new page and renders. Changes in the watched providers lead to render()
 * as well, and it derives the whole display from the container and these two values. Adjusting
 * stock and exporting run as coroutines started from the table and the frame.
 */
#include "features/inventory/ui/inventory_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/export_csv.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/stock_rows.h"
#include "features/inventory/ui/count_dialog.h"
#include "features/inventory/ui/locations_dialog.h"
#include "features/inventory/ui/stock_dialogs.h"
#include "features/inventory/ui/stock_panel.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// The byte budget comes to 8,388,608. One loader with these limits serves both the table and the
// stock panel.
constexpr ImageLoaderLimits kStockPictures{.budgetBytes = qsizetype(8) * 1024 * 1024, .inFlight = 4, .queued = 60};

// Gives the value of the chip that stands for a view, matching the values passed to setChoices()
// in render(). The "all" view has a chip of its own, so it returns "all" and not an empty
// optional. With no default case, a compiler can warn when a new view is not handled.
std::optional<QString> viewValue(StockView view) {
  switch (view) {
    case StockView::low:
      return QStringLiteral("low");
    case StockView::out:
      return QStringLiteral("out");
    case StockView::all:
      break;
  }
  return QStringLiteral("all");
}

}  // namespace

// The parameter routeQuery is moved into routeQuery_, and query_ is then read from that member.
// This relies on routeQuery_ being declared before query_ in the class, as members are initialised
// in the order of declaration.
InventoryScreen::InventoryScreen(ProviderContainer& container, QMap<QString, QString> routeQuery,
                                 std::function<void(const QString&)> open, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      open_(std::move(open)),
      routeQuery_(std::move(routeQuery)),
      query_(InventoryQuery::fromUri(routeQuery_)),
      pictures_(new ImageLoader(kStockPictures, this)) {
  setObjectName(QStringLiteral("inventoryScreen"));
  // The buttons and the panel are created without a parent, because they are handed to the
  // ListFrame below, which places them. Their texts are set in render().
  refresh_ = new QPushButton;
  refresh_->setObjectName(QStringLiteral("inventoryRefresh"));
  setUiRole(refresh_, UiRole::outlinedButton);
  connect(refresh_, &QPushButton::clicked, this, [this] { refresh(); });
  locationsButton_ = new QPushButton;
  locationsButton_->setObjectName(QStringLiteral("inventoryLocations"));
  setUiRole(locationsButton_, UiRole::outlinedButton);
  connect(locationsButton_, &QPushButton::clicked, this,
          [this] { runDetached(showLocationsDialog(QPointer<QWidget>(this), container_)); });
  countButton_ = new QPushButton;
  countButton_->setObjectName(QStringLiteral("inventoryCount"));
  setUiRole(countButton_, UiRole::filledButton);
  connect(countButton_, &QPushButton::clicked, this,
          [this] { runDetached(showCountDialog(QPointer<QWidget>(this), container_, query_.locationId)); });
  clear_ = new QPushButton;
  clear_->setObjectName(QStringLiteral("inventoryClear"));
  setUiRole(clear_, UiRole::outlinedButton);
  connect(clear_, &QPushButton::clicked, this, [this] {
    // The box is emptied by hand, since setQuery() changes the filters but not the search text on
    // screen. The default query also drops the view, the location and the page.
    search_->clear();
    setQuery(InventoryQuery());
  });
  // The panel reports back through callbacks: a changed level replaces picked_, and closing resets
  // it and renders, which hides the panel.
  panel_ = new StockPanel(container_, pictures_,
                          {.onChange = [this](const api::StockLevelDto& level) { setPicked(level); },
                           .onClose =
                               [this] {
                                 picked_.reset();
                                 render();
                               },
                           .open = open_});
  panel_->hide();

  model_ = new TableModel(stockColumns());
  // Connects the table and the frame to this screen. Row callbacks bring only a key, which rowOf()
  // resolves against the page held at that moment, so a key whose row has gone does nothing. Retry
  // reloads just the page that is shown, while refresh also reloads the summary, the locations and
  // the movements.
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen = [this](const QString& key) { pick(key); },
                                    .rowHeight = 56,
                                    .onLink =
                                        [this](const QString& key) {
                                          if (const api::StockLevelDto* level = rowOf(key); level && open_) {
                                            open_(Routes::product(level->productId));
                                          }
                                        },
                                    .onCell = [this](const QString& key, int) { runDetached(adjust(key)); }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setQuery(query_.copyWith({.page = page})); },
                          .onRefresh = [this] { refresh(); },
                          .onRetry = [this] { container_.invalidate(stockPageProvider(query_)); },
                          .onExport = [this] { return exportCsv(); },
                          .emptyIcon =
                              [] {
                                return QIcon(paintedPixmap(48, 2.0, [](QPainter& p, const QRectF& box) {
                                  paintGlyphPath(p, "M3 21L3 8L12 3L21 8L21 21 M7 21L7 12L17 12L17 21 M7 16L17 16", box,
                                                 themeColorsOrLight().brandInk);
                                }));
                              },
                          .actionsBefore = {refresh_, locationsButton_},
                          .actionsAfter = {countButton_},
                          .emptyAction = clear_,
                          .side = panel_},
                         this);
  frame_->table()->setPictures(pictures_);
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider), [this](const QString& text) {
    // Compared without outer spaces, so typing a space after "tea" does not start a new query. The
    // same test makes the callback do nothing when the box was filled from query_ itself.
    const QString trimmed = text.trimmed();
    if (trimmed != query_.q.trimmed()) setQuery(query_.copyWith({.q = trimmed}));
  });
  search_->setText(query_.q);
  views_ = frame_->addChips(
      [this](const std::optional<QString>& value) {
        // Any value other than "low" or "out", an empty one included, means all stock.
        const StockView view = value == u"low" ? StockView::low : value == u"out" ? StockView::out : StockView::all;
        if (view != query_.view) setQuery(query_.copyWith({.view = view}));
      },
      true);
  views_->setObjectName(QStringLiteral("inventoryViews"));
  locations_ = frame_->addDropDown(&locationLabel_, [this](const std::optional<QString>& value) {
    if (value == query_.locationId) return;
    // The value is wrapped in a function so that an empty location, meaning all of them, can be
    // told apart from a field that was not given to copyWith().
    setQuery(query_.copyWith({.locationId = [value] { return value; }}));
  });
  locations_->setObjectName(QStringLiteral("inventoryLocation"));
  locations_->setFixedWidth(240);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Two watches with different lifetimes: dataWatch_ keeps its subscriptions as long as the screen
  // exists, while pageWatch_ is cleared and set again by follow() for every new query.
  dataWatch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  dataWatch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      currencyProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      inventorySummaryProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      locationsProvider, [this](const auto&) { render(); }, false);
  // Starts the first page watch and does the first render, so it has to come after all widgets and
  // both watches exist.
  follow();
}

InventoryScreen::~InventoryScreen() = default;

QLineEdit* InventoryScreen::searchField() const { return search_; }

// Compares with the last route and not with query_, so filters changed on the screen survive a
// repeated call with the same route. If the route asked for low stock and the user then chose out
// of stock, the same route again changes nothing; a different one replaces all filters.
void InventoryScreen::followRoute(const QMap<QString, QString>& routeQuery) {
  if (routeQuery == routeQuery_) return;
  routeQuery_ = routeQuery;
  const InventoryQuery next = InventoryQuery::fromUri(routeQuery_);
  // setQuery() does not touch the search box, so its text is set here.
  search_->setText(next.q);
  setQuery(next);
}

// The single place where query_ changes after construction. An equal query returns early, which
// avoids a new subscription and a needless render.
void InventoryScreen::setQuery(const InventoryQuery& query) {
  if (query == query_) return;
  query_ = query;
  follow();
}

// The old subscription is dropped first; otherwise pages of earlier queries would go on triggering
// renders. The render at the end shows the new page's current state without waiting for it to
// change.
void InventoryScreen::follow() {
  pageWatch_->clear();
  pageWatch_->on(
      stockPageProvider(query_), [this](const auto&) { render(); }, false);
  render();
}

void InventoryScreen::refresh() {
  container_.invalidate(stockPageProvider(query_));
  container_.invalidate(inventorySummaryProvider);
  container_.invalidate(locationsProvider);
  container_.invalidate(movementsProvider);
}

// Finds a row by key on the held page, which may be the previous value while a reload runs. It
// returns null without a page, without data or without a match. The pointer leads into data owned
// by the provider's value, so it must not be kept across a wait or a reload.
const api::StockLevelDto* InventoryScreen::rowOf(const QString& key) const {
  const AsyncValue<api::GetApiV1AppInventoryResponse>& page = container_.read(stockPageProvider(query_));
  const api::GetApiV1AppInventoryResponse* held = page.valueOrPrevious();
  if (held == nullptr || !held->data) return nullptr;
  for (const api::StockLevelDto& level : *held->data) {
    if (stockRowKey(level) == key) return &level;
  }
  return nullptr;
}

void InventoryScreen::pick(const QString& key) {
  if (const api::StockLevelDto* level = rowOf(key)) setPicked(*level);
}

// Stores a copy, so the panel can stay open when paging or a filter removes the row from the
// table.
void InventoryScreen::setPicked(const api::StockLevelDto& level) {
  picked_ = level;
  render();
}

// Opens the adjust dialog for a row. The key is taken by value, as a coroutine's parameters must
// be able to outlive the caller's. Permission is checked here as well as in render(), since it may
// have changed after the row was drawn.
QCoro::Task<> InventoryScreen::adjust(QString key) {
  const api::StockLevelDto* row = rowOf(key);
  if (row == nullptr || !mayAdjustStock(container_)) co_return;
  QPointer<InventoryScreen> self(this);
  // Copied before the wait, because the page may be replaced while the dialog is open and the
  // pointer would then dangle.
  const api::StockLevelDto level = *row;
  const std::optional<api::StockLevelDto> changed =
      co_await showAdjustDialog(QPointer<QWidget>(this), container_, level);
  if (!self || !changed) co_return;
  // The panel opens on the adjusted row with the service's figures.
  setPicked(*changed);
}

QCoro::Task<> InventoryScreen::exportCsv() {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  // Without platform services or a file dialog among them there is nowhere to save, so the export
  // ends quietly.
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr) co_return;
  // The filters as they are when the button is pressed; the export's page is its own.
  std::function<QCoro::Task<QString>()> fetch = inventoryExport(container_.read(apiProvider), query_);
  const QPointer<QWidget> screen(this);
  const QString name = QStringLiteral("inventory.csv");
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

// Rebuilds texts, filters, rows and panel from the container, query_ and picked_. It runs for each
// watched change, so it must stay repeatable. It changes neither query_ nor picked_ itself; the
// callbacks it hands out do that later, through setQuery().
void InventoryScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  const bool may = mayAdjustStock(container_);
  const QString currency = container_.read(currencyProvider);

  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.ink, 20));
  setPlainTip(refresh_, strings("desk.refresh"));
  locationsButton_->setText(buttonLabel(strings("desk.inventory.locations")));
  countButton_->setText(buttonLabel(strings("m.stockCount")));
  countButton_->setVisible(may);
  clear_->setText(buttonLabel(strings("m.clearFilters")));
  clear_->setVisible(query_.filtered());
  search_->setPlaceholderText(strings("desk.inventory.search"));
  views_->setChoices({{strings("m.stockAll"), QStringLiteral("all")},
                      {strings("m.stockLow"), QStringLiteral("low")},
                      {strings("m.stockOut"), QStringLiteral("out")}},
                     viewValue(query_.view));

  const AsyncValue<std::vector<api::LocationDto>>& places = container_.read(locationsProvider);
  const std::vector<api::LocationDto>* listed = places.hasError() ? nullptr : places.valueOrPrevious();
  const bool several = listed != nullptr && listed->size() > 1;
  locationLabel_->setText(strings("desk.inventory.location"));
  // Hides the parent and not just the drop-down. The location filter is offered only with at least
  // two locations and a list that did not fail to load.
  locations_->parentWidget()->setVisible(several);
  if (several) {
    std::vector<Choice> choices{{strings("desk.inventory.allLocations"), std::nullopt}};
    // Becomes true only when the query names a location that is in the list; it stays false when
    // no location is set.
    bool known = false;
    for (const api::LocationDto& location : *listed) {
      choices.push_back({location.name, location.id});
      known = known || (query_.locationId && *query_.locationId == location.id);
    }
    // An id not listed still filters the rows; the drop-down then says "All locations".
    ListFrame::setChoices(locations_, choices, known ? query_.locationId : std::nullopt);
  }

  const AsyncValue<api::GetApiV1AppInventoryResponse>& page = container_.read(stockPageProvider(query_));
  const AsyncValue<api::InventorySummaryDto>& summary = container_.read(inventorySummaryProvider);
  InventoryListInput input;
  input.page = &page;
  // Unlike the page, the summary is withheld while it loads and after an error, so older figures
  // are not passed on as current ones.
  input.summary = summary.hasError() || summary.isLoading() ? nullptr : summary.valueOrPrevious();
  input.currency = currency;
  input.choose = [this](const InventoryQuery& next) { setQuery(next); };
  const api::GetApiV1AppInventoryResponse* held = page.valueOrPrevious();
  // With no page held, the model keeps the rows it has. A page that is held but has no data sets
  // an empty list instead, which clears the table.
  if (held != nullptr) {
    const std::vector<api::StockLevelDto> none;
    model_->setRowsOf(held->data ? *held->data : none,
                      [&](const api::StockLevelDto& level) { return stockTableRow(strings, level, may); });
  }
  frame_->setView(inventoryListView(strings, query_, input));

  if (picked_) {
    // picked_ is the copy from the moment of picking, so the held page is passed along with it.
    // The table's current row is set only when there is a page to find it on.
    const api::StockLevelDto shown = panelLevel(*picked_, held);
    panel_->setLevel(shown, currency);
    if (held != nullptr) frame_->table()->setCurrentId(stockRowKey(shown));
  }
  // Visibility follows picked_ alone, which is why closing the panel needs no more than a reset
  // and a render.
  panel_->setVisible(picked_.has_value());
}

}  // namespace ivrelt::inventory

#include "moc_inventory_screen.cpp"
