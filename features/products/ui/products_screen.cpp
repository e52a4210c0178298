/*
 * Shows the shop's product list and turns what the user does with it into a new query. The search
 * field, chips, menus, header clicks, pager and figure cards each build a changed ProductsQuery
 * and hand it to setQuery(), which drops the ticks if they no longer fit, stores the query and
 * calls follow(). follow() moves the page watch to the new query and calls render(), which reads
 * the providers again and fills the widgets. Figures, categories, access and currency lead to the
 * same render() through a second watch, while bulk changes and the export run as coroutines over
 * commands_.
 */
#include "features/products/ui/products_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/export_csv.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/list_frame.h"
#include "core/ui/menu_chip.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/products/model/products_commands.h"
#include "features/products/model/products_list.h"
#include "features/products/model/products_providers.h"
#include "features/products/ui/add_product_button.h"
#include "features/products/ui/ai_studio_dialog.h"

namespace ivrelt {

namespace {

// The search starts after a pause of 350 ms in typing.
constexpr std::chrono::milliseconds kProductsSearchPause{350};

// Thumbnails of 44 px: the cache holds many pages of them.
constexpr ImageLoaderLimits kListPictures{.budgetBytes = qsizetype(8) * 1024 * 1024, .inFlight = 4, .queued = 50};

}  // namespace

// The initialisers run in the order the header declares the members: commands_ takes references to
// *feedback_ and *invalidator_, and query_ is parsed from routeQuery_ after the move, so neither
// may be declared earlier than what it uses.
ProductsScreen::ProductsScreen(ProviderContainer& container, QMap<QString, QString> routeQuery, OpenRoute open,
                               QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)),
      commands_(new ProductsCommands(
          {.client = container.read(apiProvider), .invalidator = *invalidator_, .feedback = *feedback_}, this)),
      open_(std::move(open)),
      routeQuery_(std::move(routeQuery)),
      query_(ProductsQuery::fromUri(routeQuery_)),
      pictures_(new ImageLoader(kListPictures, this)) {
  setObjectName(QStringLiteral("productsScreen"));
  const QPointer<ProductsScreen> self(this);
  // One set of actions serves both add buttons, the one in the frame's header and the one shown in
  // an empty list. The studio runs on after the click has returned, so it gets the screen as a
  // QPointer, which reads null once the widget is destroyed.
  const AddProductActions adding{
      [this] {
        // open_ may be empty, and calling an empty std::function throws.
        if (open_) open_(QStringLiteral("/products/new"));
      },
      [this, self] { runDetached(showAiStudio(QPointer<QWidget>(self.data()), container_, AiMode::link, open_)); },
      [this, self] { runDetached(showAiStudio(QPointer<QWidget>(self.data()), container_, AiMode::photo, open_)); }};
  refresh_ = new QPushButton;
  refresh_->setObjectName(QStringLiteral("productsRefresh"));
  setUiRole(refresh_, UiRole::outlinedButton);
  // query_ is read at the click, so the page dropped is the one shown then. The figures and the
  // category tree are providers of their own and would stay old if only the page were named.
  connect(refresh_, &QPushButton::clicked, this, [this] {
    container_.invalidate(productsPageProvider(query_));
    container_.invalidate(productStatsProvider);
    container_.invalidate(categoriesProvider);
  });
  add_ = new AddProductButton(adding);

  // These two buttons stand in for missing rows. render() shows the clear button while a filter is
  // on, the add button when none is and the user may create, and neither for an unfiltered list
  // without that right.
  emptyActions_ = new QWidget;
  auto* emptyRow = new QHBoxLayout(emptyActions_);
  emptyRow->setContentsMargins(0, 0, 0, 0);
  emptyClear_ = new QPushButton(emptyActions_);
  emptyClear_->setObjectName(QStringLiteral("productsEmptyClear"));
  setUiRole(emptyClear_, UiRole::outlinedButton);
  connect(emptyClear_, &QPushButton::clicked, this, [this] { clearAll(); });
  emptyAdd_ = new AddProductButton(adding, emptyActions_);
  emptyRow->addStretch(1);
  emptyRow->addWidget(emptyClear_);
  emptyRow->addWidget(emptyAdd_);
  emptyRow->addStretch(1);

  // Each button's spinner runs while its own request does; the ids are the whole selection.
  const auto bulkAction = [this](const char* status) {
    // status is kept as a bare pointer, which holds because the callers below pass string
    // literals.
    return [this, status](QStringList ids) { return bulk(std::move(ids), QString::fromLatin1(status)); };
  };
  model_ = new TableModel(productsColumns());
  // refresh_, add_ and emptyActions_ go in by pointer, so they have to be made before the frame.
  frame_ = new ListFrame(
      model_,
      {.table = {.onOpen =
                     [this](const QString& id) {
                       if (open_) open_(Routes::product(id));
                     },
                 .rowHeight = 60,
                 .tickable = true,
                 .keepTicks = true,
                 .onHeader =
                     [this](int column) {
                       // A column without a sort key leaves the query alone.
                       if (const std::optional<QString> key = columnSortKey(column)) {
                         setQuery(withHeaderSort(query_, *key));
                       }
                     }},
       .paging = ListPaging::pager,
       .onPage = [this](int page) { setQuery(query_.atPage(page)); },
       .onRefresh = [this] { refresh_->click(); },
       .onRetry = [this] { container_.invalidate(productsPageProvider(query_)); },
       .onExport = [this] { return exportCsv(); },
       .emptyIcon =
           [] {
             return QIcon(paintedPixmap(48, 2.0, [](QPainter& p, const QRectF& box) {
               paintGlyphPath(p, "M 4 8 L 12 4 L 20 8 L 20 16 L 12 20 L 4 16 Z M 4 8 L 12 12 L 20 8 M 12 12 L 12 20",
                              box, themeColorsOrLight().brandInk);
             }));
           },
       .bulk = {{.labelKey = "m.publish", .run = {}, .task = bulkAction("ACTIVE"), .filled = true},
                {.labelKey = "m.prodDraft", .run = {}, .task = bulkAction("DRAFT")},
                {.labelKey = "m.archive", .run = {}, .task = bulkAction("ARCHIVED")}},
       .actionsBefore = {refresh_},
       .actionsAfter = {add_},
       .emptyAction = emptyActions_},
      this);
  frame_->table()->setPictures(pictures_);

  search_ = frame_->addSearch(
      container_.read(screenSchedulerProvider),
      [this](const QString& text) {
        // Text set by code, as in followRoute(), equals query_.q() by the time the pause is over,
        // so it starts no second query.
        if (text != query_.q()) setQuery(withSearch(query_, text));
      },
      kProductsSearchPause);
  search_->setText(query_.q());
  statuses_ =
      frame_->addChips([this](const std::optional<QString>& value) { setQuery(withStatus(query_, value)); }, true);
  stocks_ = frame_->addChips([this](const std::optional<QString>& value) {
    // A chip pressed again lets go of its filter.
    setQuery(withStock(query_, value == query_.stock() ? std::nullopt : value));
  });
  categories_ = new MenuChip(Glyph::category, [this](const std::optional<QString>& value) {
    if (value != query_.categoryId()) setQuery(withCategory(query_, value));
  });
  categories_->setObjectName(QStringLiteral("productsCategory"));
  frame_->addFilterWidget(categories_);
  sorts_ = new MenuChip(Glyph::sort, [this](const std::optional<QString>& value) {
    // Nothing happens for an empty choice, for a value withSortValue() makes no query of, or for
    // the order already in force.
    if (!value) return;
    if (const std::optional<ProductsQuery> next = withSortValue(query_, *value); next && *next != query_) {
      setQuery(*next);
    }
  });
  sorts_->setObjectName(QStringLiteral("productsSort"));
  frame_->addFilterWidget(sorts_);
  clear_ = new QPushButton;
  clear_->setObjectName(QStringLiteral("productsClear"));
  setUiRole(clear_, UiRole::textButton);
  connect(clear_, &QPushButton::clicked, this, [this] { clearAll(); });
  frame_->addFilter(clear_);
  // Ticks live in the table and not in query_, so a change to them has to ask for the render
  // itself.
  connect(frame_->table(), &DataTable::ticksChanged, this, [this] { render(); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // follow() clears the whole page watch at each new query, so the providers that do not depend on
  // the query sit on a separate watch that stays.
  pageWatch_ = new Watch(this, container_);
  dataWatch_ = new Watch(this, container_);
  dataWatch_->on(
      productStatsProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      categoriesProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      currencyProvider, [this](const auto&) { render(); }, false);
  // Comes last because it renders, and render() uses the widget pointers set above.
  follow();
}

ProductsScreen::~ProductsScreen() = default;

DataTable* ProductsScreen::table() const { return frame_->table(); }

QLineEdit* ProductsScreen::searchField() const { return search_; }

// False while no access has been loaded, when the loaded value holds none, and when the access
// lacks the permission. Buttons that depend on it therefore stay hidden until the right is known.
bool ProductsScreen::can(const char* permission) const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QString::fromLatin1(permission));
}

void ProductsScreen::followRoute(const QMap<QString, QString>& routeQuery) {
  // The raw route is compared, not the filters on screen. If the page opened with a status filter
  // and the user has cleared it since, the same route coming again does not bring it back.
  if (routeQuery == routeQuery_) return;
  routeQuery_ = routeQuery;
  const ProductsQuery next = ProductsQuery::fromUri(routeQuery_);
  // render() sets only the field's placeholder, so the text has to be replaced here.
  search_->setText(next.q());
  setQuery(next);
}

void ProductsScreen::clearAll() {
  search_->clear();
  // A default query also puts the page and the sort order back, not just the filters.
  setQuery(ProductsQuery());
}

void ProductsScreen::setQuery(ProductsQuery query) {
  // Needs the old and the new query side by side, so it must run before query_ is overwritten.
  if (!keepsSelection(query_, query)) {
    frame_->table()->ticks().clear();
    frame_->table()->ticksReset();
  }
  // An equal query keeps its watch and draws nothing.
  if (query == query_) return;
  query_ = std::move(query);
  follow();
}

// The old watch goes first, or answers for the former query would still cause renders. The render
// at the end draws at once from what the container holds for the new query.
void ProductsScreen::follow() {
  pageWatch_->clear();
  pageWatch_->on(
      productsPageProvider(query_), [this](const AsyncValue<api::AppProductPageDto>&) { render(); }, false);
  render();
}

QCoro::Task<> ProductsScreen::bulk(QStringList ids, QString status) {
  QPointer<ProductsScreen> self(this);
  const bool done = co_await commands_->bulkStatus(std::move(ids), status);
  // The screen may have been destroyed during the wait, so self is tested before any member is
  // used. After a failed change the ticks stay, and the same selection can be sent again.
  if (!self || !done) co_return;
  frame_->table()->ticks().clear();
  frame_->table()->ticksReset();
}

QCoro::Task<> ProductsScreen::exportCsv() {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  // Without a file dialog service the export ends quietly.
  if (dialogs == nullptr) co_return;
  // The filters as they are when the button is pressed.
  const QPointer<QWidget> screen(this);
  std::function<QCoro::Task<QString>()> fetch = commands_->exportFetch(query_);
  const QString name = QStringLiteral("products.csv");
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

void ProductsScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  const bool canCreate = can("products.create");
  const bool canUpdate = can("products.update");

  // Painted again at each render because the ink comes from the current theme.
  refresh_->setIcon(QIcon(paintedPixmap(20, 2.0, [&](QPainter& p, const QRectF& box) {
    paintGlyphPath(p, "M 19 12 A 12 12 7 0 300 M 19 5 L 19 10 L 14 10", box, colors.ink);
  })));
  setPlainTip(refresh_, strings("desk.refresh"));
  add_->setVisible(canCreate);
  search_->setPlaceholderText(strings("m.searchProducts"));
  statuses_->setChoices(statusChoices(strings), query_.status());
  stocks_->setChoices(stockChoices(strings), query_.stock());
  const AsyncValue<std::vector<api::CategoryTreeDto>>& tree = container_.read(categoriesProvider);
  // An error hides the category chip even if an earlier tree is at hand, since no nodes means no
  // entries.
  const std::vector<api::CategoryTreeDto>* nodes = tree.hasError() ? nullptr : tree.valueOrPrevious();
  const std::vector<Choice> categoryItems = nodes ? categoryChoices(strings, *nodes) : std::vector<Choice>{};
  categories_->setEntries(categoryItems, query_.categoryId());
  categories_->setLabel(nodes ? categoryChipLabel(strings, *nodes, query_.categoryId()) : strings("m.categoryLabel"),
                        strings("m.categoryLabel"));
  categories_->setHighlighted(query_.categoryId().has_value());
  categories_->setVisible(!categoryItems.empty());
  sorts_->setEntries(sortMenu(strings), sortValue(query_));
  sorts_->setLabel(strings("m.sortLabel"), strings("m.sortLabel"));
  clear_->setText(buttonLabel(strings("desk.products.clear")));
  clear_->setVisible(query_.filtered());
  emptyClear_->setText(buttonLabel(strings("m.clearFilters")));
  emptyClear_->setVisible(query_.filtered());
  emptyAdd_->setVisible(!query_.filtered() && canCreate);
  // Ticks serve only the status changes, so they go with the update right.
  frame_->table()->setTicksShown(canUpdate);

  const AsyncValue<api::AppProductPageDto>& page = container_.read(productsPageProvider(query_));
  const AsyncValue<api::ProductStatsDto>& stats = container_.read(productStatsProvider);
  ProductsListInput input;
  // input points at values held outside it and is used only within this call.
  input.page = &page;
  input.stats = stats.hasError() ? nullptr : stats.valueOrPrevious();
  input.currency = container_.read(currencyProvider);
  // Without an answer the model keeps the rows it had.
  if (const api::AppProductPageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious()) {
    model_->setRowsOf(answer->data, [&](const api::AppProductRowDto& row) { return productTableRow(strings, row); });
  }
  ListFrameView view = productsListView(strings, query_, input);
  const std::vector<ProductStatCard> cards = productStatCards(strings, input.stats, input.currency, query_);
  // Cards and figures are paired by position, up to the shorter list. A card without a target gets
  // no tap.
  for (std::size_t i = 0; i < cards.size() && i < view.stats.size(); ++i) {
    if (!cards[i].target) continue;
    const bool first = i == 0;
    // The target is copied because cards ends with this render, while the tap comes later. The
    // first card also empties the search field, which render() would leave as it is.
    view.stats[i].onTap = [this, target = *cards[i].target, first] {
      if (first) search_->clear();
      setQuery(target);
    };
  }
  // Must follow the loop above, so that the view handed over already carries its taps.
  frame_->setView(view);
  model_->setHeaderMarks(productsHeaderMarks(query_));
}

}  // namespace ivrelt

#include "moc_products_screen.cpp"
