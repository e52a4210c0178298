// The products page against the fake service on 127.0.0.1: what each card, filter and page sends,
// a selection kept across pages only, the three-state header box, the bulk change with its toast,
// the footer and pager, a link's filter arriving while the page is shown, the export's parameters
// and the permission gates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/access/shop_access.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/list_frame.h"
#include "core/ui/menu_chip.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/table_model.h"
#include "features/products/model/products_providers.h"
#include "features/products/ui/add_product_button.h"
#include "features/products/ui/products_screen.h"
#include "session_rig.h"
#include "support/list_keys.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kListPath[] = "/api/v1/app/products";

// Gives the decoded "key=value" pairs in the order they were sent. Tests compare whole vectors, so
// an extra parameter, a missing one or a changed order fails.
std::vector<std::string> queryOf(const FakeRequest& r) {
  std::vector<std::string> out;
  for (const auto& [key, value] : QUrlQuery(QString::fromStdString(r.query)).queryItems(QUrl::FullyDecoded)) {
    out.push_back((key + QLatin1Char('=') + value).toStdString());
  }
  return out;
}

// The remainders spread the variations over the rows and keep them predictable: each third product
// has a price range and three variants, each fourth has no stock, each fifth is a draft. Product
// 12, for example, is active, costs 100 to 150 and is out of stock.
Json productRow(int n) {
  return {{"id", "p-" + std::to_string(n)},
          {"name", "Product " + std::to_string(n)},
          {"status", n % 5 == 0 ? "DRAFT" : "ACTIVE"},
          {"priceMin", "100.00"},
          {"priceMax", n % 3 == 0 ? "150.00" : "100.00"},
          {"currency", "BDT"},
          {"variantCount", n % 3 == 0 ? 3 : 1},
          {"thumbUrl", nullptr},
          {"stock", n % 4 == 0 ? Json(0) : Json(n)},
          {"unitsSold", n}};
}

// Pages of 25 rows from 57 products: page 3 holds 7.
FakeAnswer pageOf(const FakeRequest& r, int total = 57, std::optional<int> totalPages = std::nullopt) {
  // The fake looks at the page number alone. Filters and sort do not change the rows it returns,
  // so tests of those check the request that was sent, not the list that came back.
  const int page = QUrlQuery(QString::fromStdString(r.query)).queryItemValue(QStringLiteral("page")).toInt();
  Json data = Json::array();
  // Page 3 of 57 runs from index 50 up to, but not including, min(57, 75), which gives p-51 to
  // p-57.
  for (int i = (page - 1) * 25; i < std::min(total, page * 25); ++i) data.push_back(productRow(i + 1));
  // Rounds up: (57 + 24) / 25 = 3. A test can pass its own count instead, even one that
  // contradicts the total, to see how the screen copes.
  const int pages = totalPages.value_or((total + 24) / 25);
  return FakeAnswer::json({{"data", data},
                           {"meta",
                            {{"page", page},
                             {"limit", 25},
                             {"total", total},
                             {"totalPages", pages},
                             {"hasNextPage", page < pages},
                             {"hasPreviousPage", page > 1}}}});
}

Json statsJson() {
  return {
      {"total", 57},      {"active", 45},  {"draft", 9},           {"archived", 3},         {"featured", 2},
      {"outOfStock", 14}, {"lowStock", 5}, {"valuedVariants", 30}, {"trackedVariants", 40}, {"stockValue", "85000.00"}};
}

Json categoriesJson() {
  // Each node says level 0, the nested Panjabi too, so an indent in the menu has to come from the
  // nesting and not from this field.
  const auto node = [](const char* id, const char* name, Json children = Json::array()) {
    return Json{{"id", id},
                {"name", name},
                {"slug", id},
                {"position", 0},
                {"isActive", true},
                {"level", 0},
                {"productCount", 1},
                {"source", "LOCAL"},
                {"seoKeywords", Json::array()},
                {"isRenamed", false},
                {"isRetiredCentrally", false},
                {"children", children}};
  };
  // Depth first this reads Clothing, Panjabi, Shoes. Behind the menu's All entry that puts
  // Panjabi, c-2, at index 2, the index the tests trigger.
  return Json::array({node("c-1", "Clothing", Json::array({node("c-2", "Panjabi")})), node("c-3", "Shoes")});
}

// Stands in for the system's file dialogs, which would block a test. The save dialog finishes at
// once with whatever answer holds at that moment; nullopt plays the user cancelling.
class SavingDialogs : public platform::FileDialogs {
 public:
  std::optional<QString> answer;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions) override {
    // Returns a copy, so the same answer serves a later call until the test changes it.
    co_return std::optional<QString>(answer);
  }
};

// Runs the real screen against the fake service with a hand-driven clock. The constructor prepares
// answers that do not depend on the test; start() then signs in and builds the screen, so a test
// that wants other answers from the first request on must register them before calling it.
class ProductsScreenTest : public ::testing::Test {
 protected:
  ProductsScreenTest() {
    services_.add(std::make_unique<platform::InMemorySecureStorage>());
    auto dialogs = std::make_unique<SavingDialogs>();
    // The raw pointer is taken before ownership moves into services_, because the unique_ptr is
    // empty afterwards. It stays usable as long as services_ keeps the object.
    dialogs_ = dialogs.get();
    services_.add(std::move(dialogs));
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    window_.resize(1366, 900);
    rig.service.on("GET", kListPath, [](const FakeRequest& r) { return pageOf(r); });
    rig.service.on("GET", "/api/v1/app/products/stats", FakeAnswer::json(statsJson()));
    rig.service.on("GET", "/api/v1/app/categories", FakeAnswer::json(categoriesJson()));
  }

  void start(std::vector<std::string> permissions = {"products.read", "products.create", "products.update"},
             QMap<QString, QString> route = {}) {
    // The access answer has to be in place before signing in, because the permissions it carries
    // decide which controls the screen shows.
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "MANAGER"}, {"posOnly", false}, {"permissions", permissions}}));
    // The overrides go in while the container is being set up, before the screen exists, so the
    // screen takes the fake clock and the fake dialogs from the start.
    rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock_)),
                                override(platformServicesProvider, &services_)});
    // The callback records the paths the screen asks to open instead of going there, so a test can
    // check navigation by reading opened_.
    screen_ = new ProductsScreen(
        *rig.container, route, [this](const QString& to) { opened_.push_back(to); }, &window_);
    screen_->resize(window_.size());
    window_.show();
    settle(1);
  }

  // Filters by path and method, so requests for figures, categories or bulk changes do not disturb
  // the count that settle() waits for.
  std::vector<FakeRequest> pages() const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kListPath && r.method == "GET") out.push_back(r);
    }
    return out;
  }
  // Needs at least one page request to have been made, which start() sees to; back() on an empty
  // vector is undefined.
  std::vector<std::string> lastPage() const { return queryOf(pages().back()); }
  // Waits until exactly this many page requests were made since the test began and the screen
  // shows rows. The number is a running total, not an increase, and one request too many fails as
  // well, since the count never falls back. A failed ASSERT leaves only this helper, and the test
  // goes on.
  void settle(size_t pageRequests) {
    ASSERT_TRUE(spinUntil([&] {
      return pages().size() == pageRequests && screen_->rows()->rowCount() > 0 &&
             screen_->frame()->view().state == PageState::content;
    })) << pages().size();
    // Lets events that are still queued run, so that checks after this see the finished widgets.
    test::drainEvents();
  }

  // Members are destroyed in reverse order, so the rig, being first, goes last: the window and the
  // screen in it are gone before the container the screen was built on.
  test::SessionRig rig;
  // Time moves only when a test calls advance(), so the search pause is exact and costs no real
  // waiting.
  std::shared_ptr<test::FakeScheduler> clock_ = std::make_shared<test::FakeScheduler>();
  platform::PlatformServices services_;
  SavingDialogs* dialogs_ = nullptr;
  QWidget window_;
  ProductsScreen* screen_ = nullptr;
  std::vector<QString> opened_;
};

const std::vector<std::string> kDefault{"excludeArchived=true", "sortBy=createdAt", "page=1", "limit=25",
                                        "sortOrder=desc"};

TEST_F(ProductsScreenTest, CardsFiltersAndSearchEachSendTheirPage) {
  start();
  EXPECT_EQ(lastPage(), kDefault);
  // The figures come with a request of their own, which settle() does not wait for. 14 is
  // outOfStock in statsJson, so its arrival means the cards are filled.
  ASSERT_TRUE(spinUntil([&] { return screen_->frame()->view().stats.at(4).value == u"14"; }));

  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> want;
  };
  // The cases are one continuous session: each starts from the query the one before left, so the
  // expected parameters build up and the order of the rows matters. The actions look up their
  // widget or card when they run, so a card's tap acts on the query of that moment.
  const Case cases[] = {
      {"the Out card",
       [&] { screen_->frame()->view().stats.at(4).onTap(); },
       {"excludeArchived=true", "availability=out_of_stock", "sortBy=createdAt", "page=1", "limit=25",
        "sortOrder=desc"}},
      {"the Draft segment clears nothing else",
       [&] { screen_->statusRow()->buttons().at(2)->click(); },
       {"status=DRAFT", "availability=out_of_stock", "sortBy=createdAt", "page=1", "limit=25", "sortOrder=desc"}},
      {"the Out chip pressed again lets go",
       [&] { screen_->stockRow()->buttons().at(1)->click(); },
       {"status=DRAFT", "sortBy=createdAt", "page=1", "limit=25", "sortOrder=desc"}},
      {"a category from the menu",
       [&] { screen_->categoryChip()->entryMenu()->actions().at(2)->trigger(); },
       {"status=DRAFT", "categoryId=c-2", "sortBy=createdAt", "page=1", "limit=25", "sortOrder=desc"}},
      {"price high to low",
       [&] { screen_->sortChip()->entryMenu()->actions().at(4)->trigger(); },
       {"status=DRAFT", "categoryId=c-2", "sortBy=basePrice", "page=1", "limit=25", "sortOrder=desc"}},
      {"a search after its pause, trimmed",
       [&] {
         // The second text comes 100 ms after the first, inside the 350 ms pause, and starts the
         // wait again; the next 400 ms complete it. One request with the final text must come of
         // this, and none for "pan".
         screen_->searchField()->setText(QStringLiteral("  pan"));
         clock_->advance(std::chrono::milliseconds(100));
         screen_->searchField()->setText(QStringLiteral("  panjabi "));
         clock_->advance(std::chrono::milliseconds(400));
       },
       {"q=panjabi", "status=DRAFT", "categoryId=c-2", "sortBy=basePrice", "page=1", "limit=25", "sortOrder=desc"}},
      {"the Product title sorts by name, A first",
       [&] { emit screen_->table()->horizontalHeader()->sectionClicked(0); },
       {"q=panjabi", "status=DRAFT", "categoryId=c-2", "sortBy=name", "page=1", "limit=25", "sortOrder=asc"}},
      {"the All products card clears the filters, the sort and the search box",
       [&] { screen_->frame()->view().stats.at(0).onTap(); }, kDefault},
  };
  size_t sent = pages().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    // The cached page of an equal query answers without a request.
    ASSERT_TRUE(spinUntil([&] { return screen_->frame()->view().state == PageState::content; }));
    test::drainEvents();
    // The last case returns to the default query, whose page was fetched at the start and may
    // still be cached. With no new request to look at, the check falls back to the query, which
    // must be on page 1.
    if (pages().size() > sent) {
      EXPECT_EQ(lastPage(), c.want);
      EXPECT_EQ(pages().size(), sent + 1) << "one request per change";
    } else {
      EXPECT_EQ(productsListParams(screen_->query()).page, 1);
    }
    sent = pages().size();
  }
  EXPECT_TRUE(screen_->searchField()->text().isEmpty());
  // The sort is back to newest first, which marks no title, so the arrow set by the name sort must
  // be gone from this text.
  EXPECT_EQ(screen_->rows()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Product"));
  EXPECT_FALSE(screen_->clearButton()->isVisibleTo(screen_));
}

TEST_F(ProductsScreenTest, CategoryAndSortAreChipsWithMenusThatShowWhatIsSet) {
  start();
  ASSERT_TRUE(spinUntil([&] { return !screen_->categoryChip()->entries().empty(); }));
  MenuChip* category = screen_->categoryChip();
  MenuChip* sort = screen_->sortChip();
  // Gives the index of the first checked entry, or -1 when none is, which the end of the test uses
  // for an unknown category.
  const auto checkedAt = [](MenuChip* chip) {
    const QList<QAction*> actions = chip->entryMenu()->actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
      if (actions[i]->isChecked()) return i;
    return qsizetype(-1);
  };
  EXPECT_EQ(category->text(), QStringLiteral("Category"));
  EXPECT_EQ(category->toolTip(), QStringLiteral("Category"));
  EXPECT_FALSE(category->highlighted());
  EXPECT_EQ(checkedAt(category), 0) << "All is checked without a category";
  EXPECT_EQ(sort->text(), QStringLiteral("Sort"));
  EXPECT_EQ(checkedAt(sort), 0) << "newest first";
  ASSERT_EQ(sort->entryMenu()->actions().size(), 5);

  // The menu's entries: tall enough to tap, a child indented past its parent.
  QMenu* menu = category->entryMenu();
  // An action has no real geometry until the menu is laid out, so the menu must be opened before
  // heights are measured. popup() returns at once, where exec() would block the test.
  menu->popup(category->mapToGlobal(QPoint(0, category->height())));
  ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
  const QList<QAction*> entries = menu->actions();
  ASSERT_EQ(entries.size(), 4);  // All, Clothing, Panjabi, Shoes
  for (QAction* entry : entries) EXPECT_GE(menu->actionGeometry(entry).height(), MenuChip::kEntryHeight);
  const QFontMetrics metrics(menu->font());
  // The indent is part of the entry's text, so it is measured as the width of the indented text
  // minus the width of the bare name. Blanks cannot hit a pixel count exactly in an arbitrary
  // font, so a difference of 4 is allowed.
  const int indent =
      metrics.horizontalAdvance(category->entryText(2)) - metrics.horizontalAdvance(QStringLiteral("Panjabi"));
  EXPECT_EQ(category->entryText(1), QStringLiteral("Clothing"));
  EXPECT_NEAR(indent, MenuChip::kIndentPerLevel, 4);
  menu->close();

  entries.at(2)->trigger();
  settle(2);
  EXPECT_EQ(category->text(), QStringLiteral("Panjabi"));
  EXPECT_TRUE(category->highlighted());
  EXPECT_EQ(checkedAt(category), 2);
  sort->entryMenu()->actions().at(3)->trigger();
  settle(3);
  EXPECT_EQ(checkedAt(sort), 3);
  // An id the tree does not hold still marks the chip as set.
  screen_->followRoute({{QStringLiteral("category"), QStringLiteral("c-gone")}});
  // The label falls back to the general word, so the highlight is the one sign left that a filter
  // is active. No entry may be checked, not even All, since the list is in fact filtered.
  settle(4);
  EXPECT_EQ(category->text(), QStringLiteral("Category"));
  EXPECT_TRUE(category->highlighted());
  EXPECT_EQ(checkedAt(category), -1);
}

TEST_F(ProductsScreenTest, TheSearchWaitsFor350Milliseconds) {
  start();
  screen_->searchField()->setText(QStringLiteral("pan"));
  // Stops one millisecond short of the pause and then adds the last one, which pins the limit from
  // both sides: a shorter pause fails the count, a longer one fails settle(2).
  clock_->advance(std::chrono::milliseconds(349));
  test::drainEvents();
  EXPECT_EQ(pages().size(), 1u) << "nothing sent before the pause is over";
  clock_->advance(std::chrono::milliseconds(1));
  settle(2);
  EXPECT_EQ(lastPage().front(), "q=pan");
}

TEST_F(ProductsScreenTest, TheListIsWorkedFromTheKeyboard) {
  start();
  // Key handling and focus depend on an active window, so the test asks for one and waits for it
  // before sending keys.
  QApplication::setActiveWindow(&window_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  // The callbacks let the shared helper read the opened paths and the request count afresh after
  // each key; a refresh is recognised by one more page request.
  test::expectListKeys({.search = screen_->searchField(),
                        .table = screen_->table(),
                        .opened = [this] { return opened_; },
                        .refreshes = [this] { return static_cast<int>(pages().size()); }});
}

TEST_F(ProductsScreenTest, SelectionSpansPagesUntilTheQueryChangesAndBulkSendsItInOrder) {
  std::vector<Json> bulkBodies;
  // The handler below writes to bulkBodies by reference from the service. Being declared after the
  // vector, this object is destroyed before it, so the service has stopped by the time the vector
  // goes. Keep the two in this order.
  const test::StopAtScopeEnd stop(rig.service);
  rig.service.on("POST", "/api/v1/app/products/bulk/status", [&](const FakeRequest& r) {
    bulkBodies.push_back(Json::parse(r.body));
    // The delay keeps the request open long enough for the busy state to be seen; an instant
    // answer could end it before the checks run.
    return FakeAnswer::json({{"updated", 2}, {"skipped", 1}}).withDelay(std::chrono::milliseconds(150));
  });
  start();
  DataTable* table = screen_->table();
  table->toggleTick(QStringLiteral("p-3"));
  table->toggleTick(QStringLiteral("p-1"));
  table->toggleTick(QStringLiteral("p-2"));
  EXPECT_EQ(table->headerCheck()->checkState(), Qt::PartiallyChecked);
  // From a partial selection the header box ticks the whole page, 25 rows, and does not clear it.
  // Only from the full state does the next press clear.
  table->toggleAll();
  EXPECT_EQ(table->headerCheck()->checkState(), Qt::Checked);
  EXPECT_EQ(table->ticks().count(), 25);
  table->toggleAll();
  EXPECT_EQ(table->headerCheck()->checkState(), Qt::Unchecked);
  table->toggleTick(QStringLiteral("p-2"));

  // Changing the page alone keeps the selection. p-2 is then ticked but not on show, and the
  // header box reads Unchecked because it speaks only for the rows of the page shown.
  screen_->setQuery(screen_->query().atPage(3));
  settle(2);
  EXPECT_EQ(screen_->frame()->footer()->text(), QStringLiteral("51–57 of 57"));
  EXPECT_EQ(table->ticks().count(), 1) << "page 2's tick stays on page 3";
  EXPECT_EQ(table->headerCheck()->checkState(), Qt::Unchecked);
  table->toggleTick(QStringLiteral("p-57"));
  EXPECT_TRUE(screen_->frame()->selectionBar()->isVisibleTo(screen_));

  // Each bulk button is busy while its own request runs; the others stay free.
  const std::vector<QPushButton*>& bulkButtons = screen_->frame()->bulkButtons();
  ASSERT_EQ(bulkButtons.size(), 3u);
  auto* archive = qobject_cast<BusyButton*>(bulkButtons[2]);
  ASSERT_NE(archive, nullptr);
  archive->click();
  // Checked straight after the click with no event loop in between: the button must block itself
  // within the click, or a quick second click could send the change twice.
  EXPECT_TRUE(archive->busy());
  EXPECT_FALSE(archive->isEnabled());
  EXPECT_TRUE(bulkButtons[0]->isEnabled());
  EXPECT_TRUE(bulkButtons[1]->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return !archive->busy(); }));
  EXPECT_TRUE(archive->isEnabled());
  ASSERT_EQ(bulkBodies.size(), 1u);
  // One request carries both pages' ticks, in the order they were made, including p-2, which is
  // not on the page shown.
  EXPECT_EQ(bulkBodies[0], (Json{{"ids", {"p-2", "p-57"}}, {"status", "ARCHIVED"}}));
  SnackBar* bar = SnackBar::current(screen_);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->content().message, QStringLiteral("2 updated, 1 skipped"));
  EXPECT_EQ(table->ticks().count(), 0);
  // The lists were dropped: the page shown is fetched again.
  settle(3);

  table->toggleTick(QStringLiteral("p-51"));
  screen_->setQuery(screen_->query().copyWith({.sortBy = QStringLiteral("name"), .ascending = true}));
  EXPECT_EQ(table->ticks().count(), 0) << "a new sort empties the selection";

  // A failed bulk change keeps the selection.
  rig.service.on("POST", "/api/v1/app/products/bulk/status",
                 FakeAnswer::json({{"statusCode", 500}, {"message", "down"}}, 500));
  // Waits for the newly sorted first page, the fourth request. Until it is shown the table may not
  // hold p-1, which the next line ticks.
  settle(4);
  table->toggleTick(QStringLiteral("p-1"));
  auto* publish = qobject_cast<BusyButton*>(bulkButtons[0]);
  ASSERT_NE(publish, nullptr);
  publish->click();
  ASSERT_TRUE(spinUntil([&] { return !publish->busy(); }));
  // The tick must outlive the failure, so that the user can try again without choosing the
  // products anew.
  EXPECT_EQ(table->ticks().all(), QStringList{QStringLiteral("p-1")});
}

TEST_F(ProductsScreenTest, ALinksFilterWhileShownAndAnEmptyPageCount) {
  start();
  screen_->table()->toggleTick(QStringLiteral("p-4"));
  // A link that arrives while the page is open goes through followRoute and not the constructor.
  // It must do what a filter click does: fetch, show the chip as pressed and empty the selection.
  screen_->followRoute({{QStringLiteral("stock"), QStringLiteral("out")}});
  settle(2);
  EXPECT_EQ(lastPage(), (std::vector<std::string>{"excludeArchived=true", "availability=out_of_stock",
                                                  "sortBy=createdAt", "page=1", "limit=25", "sortOrder=desc"}));
  EXPECT_EQ(screen_->stockRow()->buttons().at(1)->isChecked(), true);
  EXPECT_EQ(screen_->table()->ticks().count(), 0);

  // Three rows with a page count of 0, a combination the pager must survive. The search text on
  // the next line makes a query that was not fetched before, so the new answer is really asked for
  // and not taken from the cache.
  rig.service.on("GET", kListPath, [](const FakeRequest& r) { return pageOf(r, 3, 0); });
  screen_->setQuery(screen_->query().copyWith({.q = QStringLiteral("x")}));
  settle(3);
  EXPECT_EQ(screen_->frame()->view().pages, 1) << "0 pages show as page 1 of 1";

  screen_->table()->setCurrentId(QStringLiteral("p-2"));
  QTest::keyClick(screen_->table(), Qt::Key_Return);
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("/products/p-2")});
}

TEST_F(ProductsScreenTest, ExportSendsTheQueryOfTheMomentAndNothingWhenCancelled) {
  QTemporaryDir dir;
  rig.service.on("GET", "/api/v1/app/exports/products", FakeAnswer::text("id,name\n", 200, "text/csv"));
  // The filters come from the opening link and the user may only read, so this also shows that
  // exporting needs neither the create nor the update permission.
  start({"products.read"},
        {{QStringLiteral("status"), QStringLiteral("DRAFT")}, {QStringLiteral("q"), QStringLiteral("tee")}});
  const auto exports = [&] { return rig.requestsTo("/api/v1/app/exports/products"); };
  dialogs_->answer.reset();
  screen_->frame()->exportButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !screen_->frame()->exportButton()->busy(); }));
  // Events still queued get their chance first; otherwise a request sent late would slip past the
  // check that none was made.
  test::drainEvents();
  EXPECT_EQ(exports(), 0u);
  dialogs_->answer = dir.filePath(QStringLiteral("products.csv"));
  screen_->frame()->exportButton()->click();
  // Waits for the button as well as for the request, since the export goes on after the request
  // has reached the service.
  ASSERT_TRUE(spinUntil([&] { return exports() == 1u && !screen_->frame()->exportButton()->busy(); }));
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path != "/api/v1/app/exports/products") continue;
    // The export repeats the list's filters and sort but not its paging: it sends page 1 with a
    // limit of 20, where the list asks for 25. With DRAFT chosen, excludeArchived is left out here
    // too.
    EXPECT_EQ(queryOf(r), (std::vector<std::string>{"q=tee", "status=DRAFT", "sortBy=createdAt", "page=1", "limit=20",
                                                    "sortOrder=desc"}));
  }
}

TEST_F(ProductsScreenTest, PermissionsGateTheBoxesAndTheAddButton) {
  start({"products.read"});
  // Waits until the access answer has arrived. Before that, hidden controls might only mean that
  // the permissions are not known yet, and the checks would prove nothing.
  ASSERT_TRUE(spinUntil([&] { return rig.container->read(accessProvider).valueOrPrevious() != nullptr; }));
  test::drainEvents();
  EXPECT_FALSE(screen_->table()->ticksShown());
  EXPECT_FALSE(screen_->table()->headerCheck()->isVisibleTo(screen_));
  EXPECT_FALSE(screen_->addButton()->isVisibleTo(screen_));
  // Hiding the boxes is not enough: the Space key must not tick a row either, or a selection could
  // be made that the user cannot see.
  QTest::keyClick(screen_->table(), Qt::Key_Space);
  EXPECT_EQ(screen_->table()->ticks().count(), 0);
  EXPECT_FALSE(screen_->frame()->selectionBar()->isVisibleTo(screen_));
}

TEST_F(ProductsScreenTest, TheAddMenuOpensTheEditorByHand) {
  start();
  // The button appears once the create permission is known, which start() does not wait for.
  ASSERT_TRUE(spinUntil([&] { return screen_->addButton()->isVisibleTo(screen_); }));
  const QList<QAction*> entries = screen_->addButton()->entries();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[2]->text(), QStringLiteral("From a photo (AI)"));
  // The first entry is the one that creates by hand, and it opens the editor's path for a new
  // product. The screen only asks for the path through its callback, so the request lands in
  // opened_.
  entries[0]->trigger();
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("/products/new")});
}

}  // namespace
}  // namespace ivrelt
