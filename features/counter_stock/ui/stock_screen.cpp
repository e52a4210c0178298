/*
 * Shows one location's stock as a paged, searchable table and starts the counts that change it.
 * Chips, search and pager each edit a copy of query_ and hand it to setQuery(), which calls
 * follow() to settle the location, watch the matching page and draw. Answers from the watched
 * providers lead back to render(), which reads the providers afresh and picks the blank,
 * no-register or list view. A saved count invalidates the pages, which closes the loop.
 */
#include "features/counter_stock/ui/stock_screen.h"

#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_state.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/counter_stock/public/serial_count_launcher.h"
#include "features/counter_stock/ui/count_dialogs.h"
#include "features/pos/public/pos_context_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr char kStockScannerIcon[] =
    "M 4 7 L 4 4 L 7 4 M 17 4 L 20 4 L 20 7 M 20 17 L 20 20 L 17 20 M 7 20 L 4 20 L 4 17 M 8 8 L 8 16 M 11 8 L 11 "
    "16 M 14 8 L 14 16 M 16 8 L 16 16";
constexpr char kBoxIcon[] = "M 4 8 L 12 4 L 20 8 L 20 16 L 12 20 L 4 16 Z M 4 8 L 12 12 L 20 8 M 12 12 L 12 20";

// The order is a contract with stockTableRow(), which pushes its cells in the same sequence: title
// with picture, available figure, action badge.
std::vector<ColumnSpec> stockColumns() {
  return {{"stock.title", {.flex = 6, .picture = 40}},
          {"stock.available", {.width = 110, .numeric = true}},
          {"stock.set", {.width = 150, .badge = true}}};
}

std::optional<Tone> toneOf(StockTone tone) {
  switch (tone) {
    case StockTone::danger:
      return Tone::bad;
    case StockTone::warn:
      return Tone::warn;
    case StockTone::plain:
      break;
  }
  // A plain level has no tone, so its figure keeps the table's ordinary colour.
  return std::nullopt;
}

TableRow stockTableRow(const PosStrings& s, const api::StockLevelDto& level, bool canAdjust) {
  const StockRowView view = stockRowView(s, level, canAdjust);
  TableRow row{.id = level.variantId, .cells = {}};
  row.cells.push_back({.text = view.title, .sub = view.detail, .picture = level.imageUrl});
  row.cells.push_back(
      {.text = QString::number(view.available), .sub = s("stock.available"), .tone = toneOf(view.tone)});
  // Stays empty when the row view offers neither count; the cell is still pushed below, without a
  // tone, so that the row keeps its three cells.
  QString action;
  if (view.action == StockAction::setCount) action = s("stock.set");
  if (view.action == StockAction::bySerial) action = s("sc.bySerial");
  row.cells.push_back({.text = action, .tone = action.isEmpty() ? std::nullopt : std::optional(Tone::brand)});
  return row;
}

std::vector<Choice> viewChoices(const PosStrings& s) {
  return {{s("stock.view.low"), QStringLiteral("low")},
          {s("stock.view.out"), QStringLiteral("out")},
          {s("stock.view.all"), QStringLiteral("all")}};
}

// Inverse of viewOf(). Both must use the strings in viewChoices(), or the chip marked as chosen
// would differ from the view being queried.
QString viewValue(StockView view) {
  switch (view) {
    case StockView::out:
      return QStringLiteral("out");
    case StockView::all:
      return QStringLiteral("all");
    case StockView::low:
      break;
  }
  return QStringLiteral("low");
}

// A missing or unknown value falls back to the low view, the same default that viewValue() ends
// on.
StockView viewOf(const std::optional<QString>& value) {
  if (value == u"out") return StockView::out;
  if (value == u"all") return StockView::all;
  return StockView::low;
}

// Takes its arguments by value because they must live in the coroutine frame while the dialog is
// open. The container is touched only after self proves that the screen still exists, so closing
// the screen during a count skips the refresh. A count that returns false leaves the pages as they
// are.
QCoro::Task<> countThenRefresh(QPointer<StockScreen> self, ProviderContainer* container, QCoro::Task<bool> count) {
  const bool saved = co_await std::move(count);
  // Every page: a count may move a level onto or off any of them.
  if (saved && self) container->invalidate(stockPageProvider);
}

}  // namespace

StockScreen::StockScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("stockScreen"));
  scan_ = new QPushButton(this);
  scan_->setObjectName(QStringLiteral("stockScanCount"));
  setUiRole(scan_, UiRole::outlinedButton);
  connect(scan_, &QPushButton::clicked, this, [this] { runDetached(openScan()); });
  model_ = new TableModel(stockColumns(), this);
  frame_ = new ListFrame(
      model_,
      {.table = {.onOpen = [this](const QString& id) { runDetached(openLevel(id)); }, .rowHeight = 60, .header = false},
       .paging = ListPaging::pager,
       .onPage =
           [this](int page) {
             // Paging changes only the page. The chips and the search below also go back to page
             // 1, since page 4 of one result may not exist in another.
             StockQuery next = query_;
             next.page = page;
             setQuery(next);
           },
       .onRefresh = [this] { container_.invalidate(stockPageProvider); },
       .onRetry = [this] { container_.invalidate(stockPageProvider); },
       .emptyIcon = [] { return glyphIcon(Glyph::search, themeColorsOrLight().brandInk); },
       .actionsAfter = {scan_}},
      this);
  frame_->table()->setPictures(new ImageLoader({}, this));
  locations_ = frame_->addChips([this](const std::optional<QString>& id) {
    // The pick is kept apart from query_.locationId because follow() can put another location into
    // the query. On each pass follow() weighs this pick again against the registers then known.
    chosenLocation_ = id;
    StockQuery next = query_;
    next.locationId = id.value_or(QString());
    next.page = 1;
    setQuery(next);
  });
  views_ = frame_->addChips(
      [this](const std::optional<QString>& value) {
        StockQuery next = query_;
        next.view = viewOf(value);
        next.page = 1;
        setQuery(next);
      },
      true);
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider), [this](const QString& text) {
    StockQuery next = query_;
    // Trimming first means that typing a trailing space yields an equal query, which setQuery()
    // drops without a new watch.
    next.q = text.trimmed();
    next.page = 1;
    setQuery(next);
  });

  // Made without a parent; the stacked widget takes ownership of the page when it is added.
  blank_ = new QWidget;
  noRegisters_ = new EmptyState(QString(), QIcon());
  noRegisters_->setObjectName(QStringLiteral("stockNoRegisters"));
  stack_ = new QStackedWidget(this);
  stack_->addWidget(blank_);
  stack_->addWidget(noRegisters_);
  stack_->addWidget(frame_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(stack_);

  // Both watches must exist before the first follow(), which clears and refills pageWatch_. The
  // context watch stays for the life of the screen, while the page watch is replaced whenever the
  // query or the context changes.
  contextWatch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  contextWatch_->on(
      posContextProvider, [this](const auto&) { follow(); }, false);
  follow();
}

StockScreen::~StockScreen() = default;

// No context yet counts as no permission, so the counts stay closed until the member's rights are
// known.
bool StockScreen::canAdjust() const {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  return context != nullptr && context->can(QStringLiteral("inventory.adjust"));
}

void StockScreen::setQuery(StockQuery query) {
  // An unchanged query returns here, so the page watch isn't torn down and set up again for
  // nothing.
  if (query == query_) return;
  query_ = std::move(query);
  follow();
}

// Brings query_, the page watch and the picture into line, in that order. The location has to be
// settled first because the whole query is the key of the watched page. For example, if page 3 of
// location A is showing and shownLocation() now gives B, the query becomes page 1 of B before
// anything is watched.
void StockScreen::follow() {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  if (context != nullptr) {
    const std::optional<QString> shown = shownLocation(stockLocations(context->registers), chosenLocation_);
    if (shown && *shown != query_.locationId) {
      query_.locationId = *shown;
      query_.page = 1;
    }
  }
  // Drops the watch on the former query, so its later answers no longer cause a draw. With no
  // location there is no page to watch, but render() still runs to show the blank or no-register
  // view.
  pageWatch_->clear();
  if (!query_.locationId.isEmpty()) {
    pageWatch_->on(
        stockPageProvider(query_), [this](const auto&) { render(); }, false);
  }
  render();
}

QCoro::Task<> StockScreen::openLevel(QString variantId) {
  // Rows can be opened whatever the member's rights, so the permission is tested here and not only
  // in how the row looks.
  if (!canAdjust()) co_return;
  const auto found = std::find_if(levels_.begin(), levels_.end(),
                                  [&](const api::StockLevelDto& level) { return level.variantId == variantId; });
  if (found == levels_.end()) co_return;
  // A copy, because render() may replace levels_ while the dialog is open and would leave the
  // iterator and any reference into it dangling.
  const api::StockLevelDto level = *found;
  QPointer<StockScreen> self(this);
  // Levels tracked by serial number go to the serial dialog, as a typed total would not say which
  // units are there.
  QCoro::Task<bool> count =
      level.trackSerials ? showSerialCountDialog(this, container_, level) : showSetCountDialog(this, container_, level);
  co_await countThenRefresh(self, &container_, std::move(count));
}

QCoro::Task<> StockScreen::openScan() {
  // A scan count belongs to one location, so it can't start before follow() has settled one.
  if (!canAdjust() || query_.locationId.isEmpty()) co_return;
  QPointer<StockScreen> self(this);
  co_await countThenRefresh(self, &container_, showScanCountDialog(this, container_, query_.locationId));
}

// Redraws everything from the current providers and query_, and may be called at any time. It
// returns early without a context or without locations, so the code after those checks can rely on
// both.
void StockScreen::render() {
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  if (context == nullptr) {
    stack_->setCurrentWidget(blank_);
    return;
  }
  const std::vector<StockLocation> locations = stockLocations(context->registers);
  noRegisters_->setTitle(s("stock.empty"));
  noRegisters_->setBody(s("register.noneBody"));
  noRegisters_->setIcon(QIcon(paintedPixmap(
      24, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, kBoxIcon, box, colors.brandInk); })));
  if (locations.empty()) {
    stack_->setCurrentWidget(noRegisters_);
    return;
  }
  stack_->setCurrentWidget(frame_);
  const bool adjust = canAdjust();
  scan_->setText(buttonLabel(s("stock.scanCount")));
  scan_->setIcon(QIcon(paintedPixmap(
      18, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, kStockScannerIcon, box, colors.ink); })));
  scan_->setVisible(adjust);
  std::vector<Choice> locationChoices;
  for (const StockLocation& l : locations) locationChoices.push_back({l.name, l.id});
  locations_->setChoices(locationChoices, query_.locationId);
  // With a single location there is nothing to choose, so the row is hidden.
  locations_->setVisible(locations.size() > 1);
  views_->setChoices(viewChoices(s), viewValue(query_.view));
  search_->setPlaceholderText(s("stock.search"));
  model_->setStrings(s);

  const AsyncValue<api::GetApiV1AppInventoryResponse>& page = container_.read(stockPageProvider(query_));
  // A response without a data list counts as empty, just like one with an empty list.
  const PageStateOf<api::GetApiV1AppInventoryResponse> state =
      pageStateOf(page, [](const api::GetApiV1AppInventoryResponse& p) { return !p.data || p.data->empty(); });
  ListFrameView view;
  view.title = s("stock.title");
  view.subtitle = s("stock.body");
  view.state = state.state;
  view.error = state.error;
  view.emptyTitle = s("stock.empty");
  view.emptyBody = s("stock.emptyBody");
  view.page = query_.page;
  // Until a response is there the page count is unknown, and the pager is given 1.
  view.pages = state.value ? stockPageCount(*state.value) : 1;
  view.exportShown = false;
  // levels_ and the table rows change together, because openLevel() looks up the id of a clicked
  // row in levels_. Without a value both keep their former content.
  if (state.value) {
    levels_ = state.value->data.value_or(std::vector<api::StockLevelDto>());
    model_->setRowsOf(levels_, [&](const api::StockLevelDto& level) { return stockTableRow(s, level, adjust); });
  }
  frame_->setView(view);
}

}  // namespace ivrelt

#include "moc_stock_screen.cpp"
