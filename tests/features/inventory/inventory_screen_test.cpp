// The inventory screen against the fake service on 127.0.0.1 with a fake clock: the search's
// pause, a link's filters arriving while it is shown, the adjustment's one key over a retry, the
// transfer without a destination and with nothing to move, a threshold answered for another
// location, what a counter-only member sees, the export's parameters, the buy-price column's
// width rule, and the screenshots in both languages and themes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/list_frame.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/table_model.h"
#include "core/ui/theme_fonts.h"
#include "demo_inventory.h"
#include "demo_shop.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/stock_rows.h"
#include "features/inventory/ui/inventory_screen.h"
#include "features/inventory/ui/stock_dialogs.h"
#include "features/inventory/ui/stock_panel.h"
#include "inventory_fixtures.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::LevelSpec;
using test::spinUntil;

// Compared with the whole request path, so calls to the summary, locations and movements paths
// below it do not count as list requests.
constexpr char kStockPath[] = "/api/v1/app/inventory";

// Splits a request's query into decoded "key=value" strings in the order they were sent, so a
// comparison pins the order of the parameters as well as their values: "q=tee&page=1" becomes
// {"q=tee", "page=1"}. An extra parameter fails a comparison just as a missing one does.
std::vector<std::string> screenQueryOf(const FakeRequest& r) {
  std::vector<std::string> out;
  for (const auto& [key, value] : QUrlQuery(QString::fromStdString(r.query)).queryItems(QUrl::FullyDecoded)) {
    out.push_back((key + QLatin1Char('=') + value).toStdString());
  }
  return out;
}

// Stands in for the system's file dialogs. Neither coroutine awaits anything, so a save is
// answered at once with whatever `answer` holds at that moment, and opening files picks none.
class CsvDialogs : public platform::FileDialogs {
 public:
  // Empty until a test sets a path, which has to happen before the export button is clicked.
  std::optional<QString> answer;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions) override {
    // Hands out a copy, so `answer` still holds the path when the export test looks for the file
    // there.
    co_return std::optional<QString>(answer);
  }
};

// The constructor scripts the answers and start() signs in and builds the screen. They are apart
// so that a test can add or replace answers before the first requests go out.
class InventoryScreenTest : public ::testing::Test {
 protected:
  InventoryScreenTest() {
    services_.add(std::make_unique<platform::InMemorySecureStorage>());
    // The raw pointer is taken before ownership moves to services_; it stays usable for as long as
    // services_ keeps the object.
    auto dialogs = std::make_unique<CsvDialogs>();
    dialogs_ = dialogs.get();
    services_.add(std::move(dialogs));
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    window_.resize(1366, 900);
    // Each list request gets these same three levels whatever its query, so the tests tell filters
    // and pages apart by the requests sent and not by the rows shown. Row 0 is v-1 at loc-1 with
    // 10 available and a threshold of 5.
    rig.service.on("GET", kStockPath,
                   FakeAnswer::json(test::stockPage(
                       {test::levelJson({}), test::levelJson({.variant = "v-2", .quantity = 3, .low = true}),
                        test::levelJson({.variant = "v-3", .location = "loc-2"})},
                       1, 120, 3)));
    rig.service.on("GET", "/api/v1/app/inventory/summary", FakeAnswer::json(test::summaryJson()));
    // loc-3 is the closed location. It counts in the drop-down but not as a place to transfer to,
    // and the transfer test replaces this answer to use that difference.
    rig.service.on("GET", "/api/v1/app/inventory/locations",
                   FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true),
                                                 test::locationJson("loc-2", "Back store"),
                                                 test::locationJson("loc-3", "Old godown", false)})));
    rig.service.on("GET", "/api/v1/app/inventory/movements", FakeAnswer::json(Json{{"data", Json::array()}}));
  }

  // Scripts the member's access, signs in, builds the screen from the route and waits until it has
  // settled. An ASSERT that fails in here leaves only this function, not the test that called it.
  void start(bool posOnly = false, QMap<QString, QString> route = {},
             std::vector<std::string> permissions = {"inventory.read", "inventory.adjust"}) {
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(
                       {{"tenantId", "s-1"}, {"role", "MANAGER"}, {"posOnly", posOnly}, {"permissions", permissions}}));
    // With clock_ as the screen's scheduler, the search's pause passes only when a test calls
    // advance(), never by real time.
    rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock_)),
                                override(platformServicesProvider, &services_)});
    screen_ = new InventoryScreen(
        *rig.container, route, [this](const QString& to) { opened_.push_back(to); }, &window_);
    screen_->resize(window_.size());
    window_.show();
    // The list, the access and the summary are answered separately, so each is waited for: rows in
    // the content state, an access value that decides which actions are shown, and a first figure
    // that is no longer the dash placeholder.
    ASSERT_TRUE(spinUntil([&] {
      return screen_->rows()->rowCount() == 3 && screen_->frame()->view().state == PageState::content &&
             rig.container->read(accessProvider).valueOrPrevious() != nullptr &&
             screen_->frame()->view().stats.at(0).value != u"—";
    }));
    test::drainEvents();
  }

  // Copies the matching requests in the order the service recorded them, so at(0) is the first and
  // back() the latest.
  std::vector<FakeRequest> sent(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == path && r.method == method) out.push_back(r);
    }
    return out;
  }
  // Includes the request start() causes: the count is 1 once the screen is up, and the first
  // reload makes it 2.
  size_t pages() const { return sent("GET", kStockPath).size(); }

  // visualRect() answers in the viewport's coordinates, so the click goes to the viewport and not
  // to the table, whose own origin may differ because of its header and frame.
  void clickCell(int row, int column) {
    DataTable* table = screen_->frame()->table();
    const QRect cell = table->visualRect(screen_->rows()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Waits for a visible dialog of type D below window_. EXPECT is used because ASSERT cannot
  // return from a function with a result; on a timeout the pointer may be null, so the callers
  // check it.
  template <class D>
  D* openDialog() {
    D* found = nullptr;
    EXPECT_TRUE(spinUntil([&] {
      found = window_.findChild<D*>();
      return found != nullptr && found->isVisible();
    }));
    return found;
  }
  // Gives an empty string when no snack bar is up, which lets a test poll for the first message
  // without a null check.
  QString toast() const {
    SnackBar* bar = SnackBar::current(screen_);
    return bar ? bar->content().message : QString();
  }
  // Clicks the location cell because a click in the adjust column opens the dialog instead. The
  // level picked is row 0, v-1 at loc-1.
  void pickFirst() {
    clickCell(0, locationColumn);
    ASSERT_TRUE(spinUntil([&] { return screen_->panel()->isVisible(); }));
  }

  // Members are destroyed in reverse order, so window_ and the screen in it go before services_,
  // clock_ and the rig whose container the screen was given. Moving rig below window_ would turn
  // that round.
  test::SessionRig rig;
  std::shared_ptr<test::FakeScheduler> clock_ = std::make_shared<test::FakeScheduler>();
  platform::PlatformServices services_;
  CsvDialogs* dialogs_ = nullptr;
  QWidget window_;
  InventoryScreen* screen_ = nullptr;
  std::vector<QString> opened_;
};

TEST_F(InventoryScreenTest, ASearchAppliesTrimmedAfterItsPauseOnPageOneKeepingViewAndLocation) {
  // The route's "stock" and "location" become lowStockOnly and locationId. Page, limit and order
  // are sent as well, though the route names none of them.
  start(false, {{"stock", "low"}, {"location", "loc-2"}});
  EXPECT_EQ(
      screenQueryOf(sent("GET", kStockPath).back()),
      (std::vector<std::string>{"locationId=loc-2", "lowStockOnly=true", "page=1", "limit=50", "sortOrder=desc"}));
  screen_->frame()->pager()->findChildren<QToolButton*>().back()->click();
  // A request is recorded before its answer has been shown, so the content state is waited for too
  // before the query is read.
  ASSERT_TRUE(spinUntil([&] { return pages() == 2 && screen_->frame()->view().state == PageState::content; }));
  EXPECT_EQ(screen_->query().page, 2);

  // The second text restarts the pause. 200 ms and then 299 ms pass, 499 ms since the first text
  // but only 299 ms since the second, so nothing is sent; one more millisecond completes 300 ms. A
  // pause still running from the first text would have fired within the 299.
  screen_->searchField()->setText(QStringLiteral("  te"));
  clock_->advance(std::chrono::milliseconds(200));
  screen_->searchField()->setText(QStringLiteral("  tee "));
  clock_->advance(std::chrono::milliseconds(299));
  test::drainEvents();
  EXPECT_EQ(pages(), 2u) << "nothing before the pause ends";
  clock_->advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(spinUntil([&] { return pages() == 3; }));
  // The search goes from page 2 back to page 1, while the location and the low-stock view from the
  // route stay in the query.
  EXPECT_EQ(screenQueryOf(sent("GET", kStockPath).back()),
            (std::vector<std::string>{"q=tee", "locationId=loc-2", "lowStockOnly=true", "page=1", "limit=50",
                                      "sortOrder=desc"}));
  EXPECT_EQ(screen_->searchField()->text(), QStringLiteral("  tee ")) << "the field keeps what was typed";
}

TEST_F(InventoryScreenTest, ALinksParametersRebuildTheQueryAndAnUnlistedLocationStillFilters) {
  start();
  // A level is picked before the links arrive, so that the end of the test can tell whether a new
  // query drops it.
  pickFirst();
  ASSERT_TRUE(spinUntil([&] { return screen_->locations()->isVisibleTo(screen_); }))
      << "more than one location lists them";
  EXPECT_EQ(screen_->locations()->count(), 4) << "All locations and every listed one, a closed one too";

  // A route replaces the whole query. The comparison covers the fields left at their defaults too,
  // so a location or page carried over from before would fail it.
  screen_->followRoute({{"stock", "out"}, {"q", "shirt"}});
  ASSERT_TRUE(spinUntil([&] { return pages() == 2; }));
  EXPECT_EQ(screen_->query(), (InventoryQuery{.q = QStringLiteral("shirt"), .view = StockView::out}));
  EXPECT_EQ(screen_->searchField()->text(), QStringLiteral("shirt"));

  // This route has neither "stock" nor "q", so both leave the query. The unknown id is still sent
  // as locationId, while the drop-down, having no entry for it, shows its first one.
  screen_->followRoute({{"location", "nowhere"}});
  ASSERT_TRUE(spinUntil([&] { return pages() == 3; }));
  EXPECT_EQ(screenQueryOf(sent("GET", kStockPath).back()),
            (std::vector<std::string>{"locationId=nowhere", "page=1", "limit=50", "sortOrder=desc"}));
  test::drainEvents();
  EXPECT_EQ(screen_->locations()->currentText(), QStringLiteral("All locations"));
  EXPECT_TRUE(screen_->picked().has_value()) << "the picked level stays";

  screen_->followRoute({{"location", "nowhere"}});
  test::drainEvents();
  EXPECT_EQ(pages(), 3u) << "the same parameters change nothing";
}

TEST_F(InventoryScreenTest, AnAdjustmentKeepsItsKeyOverAnUnknownOutcomeAndOpensThePanelOnTheRow) {
  // The 503 comes first and the stored level second. A 503 does not tell whether the change was
  // stored, which is why the retry must be recognisable as the same change. The 13 is the 10 on
  // hand plus the 3 added.
  rig.service.onSequence(
      "POST", "/api/v1/app/inventory/adjust",
      {FakeAnswer::json({{"message", "Try later"}}, 503), FakeAnswer::json(test::levelJson({.quantity = 13}))});
  start();
  clickCell(0, adjustColumn);
  AdjustDialog* dialog = openDialog<AdjustDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("1"));
  dialog->quantityField()->setText(QStringLiteral("3"));
  dialog->tail()->actionButton()->click();
  // Waits for frozen() as well, since the request is recorded before the dialog has dealt with its
  // answer.
  ASSERT_TRUE(spinUntil([&] { return sent("POST", "/api/v1/app/inventory/adjust").size() == 1 && dialog->frozen(); }));
  test::drainEvents();
  EXPECT_TRUE(dialog->quantityField()->isReadOnly()) << "frozen while the outcome is unknown";
  // A change made anyway is not what the retry sends.
  dialog->quantityField()->setText(QStringLiteral("7"));
  // The retry repeats the first request, key and body, so the quantity sent is 3 and not the 7 now
  // in the field. A new key or a changed body would let one adjustment count as two.
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return sent("POST", "/api/v1/app/inventory/adjust").size() == 2; }));
  ASSERT_TRUE(spinUntil([&] { return screen_->picked().has_value(); }));
  const std::vector<FakeRequest> writes = sent("POST", "/api/v1/app/inventory/adjust");
  EXPECT_EQ(writes[0].header("idempotency-key"), writes[1].header("idempotency-key"));
  EXPECT_EQ(writes[0].body, writes[1].body);
  EXPECT_EQ(Json::parse(writes[1].body),
            (Json{{"variantId", "v-1"}, {"quantity", 3}, {"type", "PURCHASE"}, {"locationId", "loc-1"}}));
  EXPECT_EQ(toast(), QStringLiteral("Cotton tee: 13 available"));
  EXPECT_EQ(screen_->picked()->quantity.toInt(), 13) << "the panel opens with the service's figures";
  EXPECT_TRUE(screen_->panel()->isVisible());
  // One request from start() and one after the adjustment; the failed first attempt causes no
  // reload.
  ASSERT_TRUE(spinUntil([&] { return pages() == 2; })) << "the stored change reloads the page";
}

TEST_F(InventoryScreenTest, ATransferNeedsAnotherOpenLocationAndSendsNothingForNone) {
  start();
  pickFirst();
  // The picked level is at loc-1, so with only the closed loc-3 beside it no destination is left.
  rig.service.on("GET", "/api/v1/app/inventory/locations",
                 FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true),
                                               test::locationJson("loc-3", "Old godown", false)})));
  rig.container->invalidate(locationsProvider);
  // A refetch keeps the earlier list readable through valueOrPrevious(), so the size alone could
  // match stale data; isLoading() has to be false too.
  const auto listed = [&](size_t n) {
    const auto* value = rig.container->read(locationsProvider).valueOrPrevious();
    return value != nullptr && value->size() == n && !rig.container->read(locationsProvider).isLoading();
  };
  ASSERT_TRUE(spinUntil([&] { return listed(2) && screen_->locations()->count() == 3; }))
      << "a closed location is listed in the drop-down but no place to move to";
  screen_->panel()->transferButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !toast().isEmpty(); }));
  EXPECT_EQ(toast(), QStringLiteral("There is no other location to move it to."));
  EXPECT_EQ(window_.findChild<TransferDialog*>(), nullptr);

  rig.service.on("GET", "/api/v1/app/inventory/locations",
                 FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true),
                                               test::locationJson("loc-2", "Back store")})));
  rig.container->invalidate(locationsProvider);
  // The list before this one also had two entries, so listed(2) can hold for either. Finding "Back
  // store" in the drop-down is what shows that the new list has arrived.
  ASSERT_TRUE(spinUntil([&] { return listed(2) && screen_->locations()->findText("Back store") >= 0; }));
  screen_->panel()->transferButton()->click();
  TransferDialog* dialog = openDialog<TransferDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->destination()->currentText(), QStringLiteral("Back store"));
  dialog->quantityField()->clear();
  // The dialog may be deleted when it closes. The QPointer turns null then, where the plain
  // pointer would dangle while the condition is polled.
  const QPointer<TransferDialog> shown(dialog);
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !shown || !shown->isVisible(); }));
  // Confirming with an empty quantity closes the dialog as if it were cancelled, without a
  // request.
  EXPECT_TRUE(sent("POST", "/api/v1/app/inventory/transfer").empty());
}

TEST_F(InventoryScreenTest, AThresholdAnsweredForAnotherLocationKeepsThePanelsOwn) {
  // The threshold is stored for the variant, as neither the path nor the body names a location, so
  // the answer may describe another one. Its quantity of 40 differs from the panel's 10 to show
  // which figures are taken over.
  rig.service.on("POST", "/api/v1/app/inventory/v-1/settings",
                 FakeAnswer::json(test::levelJson({.location = "loc-2", .quantity = 40, .threshold = 12})));
  start();
  pickFirst();
  screen_->panel()->thresholdButton()->click();
  ThresholdDialog* dialog = openDialog<ThresholdDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("5"));
  dialog->field()->setText(QStringLiteral("12"));
  // Return in the field submits the dialog, with no click on its button.
  QTest::keyClick(dialog->field(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return screen_->picked() && screen_->picked()->lowStockThreshold.toInt() == 12; }));
  EXPECT_EQ(screen_->picked()->locationId, QStringLiteral("loc-1"));
  EXPECT_EQ(screen_->picked()->quantity.toInt(), 10);
  // The flag follows from the panel's own quantity and the new threshold: 10 against 12 is low,
  // while the answered 40 would not be, and neither was 10 against the old 5.
  EXPECT_TRUE(screen_->picked()->isLowStock) << "10 available is at or below 12";
  EXPECT_EQ(Json::parse(sent("POST", "/api/v1/app/inventory/v-1/settings").at(0).body),
            (Json{{"lowStockThreshold", 12}}));
  EXPECT_EQ(toast(), QStringLiteral("Saved"));
}

TEST_F(InventoryScreenTest, ACounterOnlyMemberSeesNoStockWrite) {
  // The permissions still include inventory.adjust here, so it is posOnly alone that takes the
  // actions away.
  start(true);
  for (int row = 0; row < 3; ++row) {
    EXPECT_TRUE(screen_->rows()->rowAt(row).cells[adjustColumn].marks.empty()) << row;
  }
  pickFirst();
  // isVisibleTo() asks whether the button itself is hidden within the panel, so the result does
  // not depend on the window being shown.
  EXPECT_FALSE(screen_->panel()->adjustButton()->isVisibleTo(screen_->panel()));
  EXPECT_FALSE(screen_->panel()->thresholdButton()->isVisibleTo(screen_->panel()));
  EXPECT_FALSE(screen_->panel()->transferButton()->isVisibleTo(screen_->panel()));
  EXPECT_TRUE(screen_->panel()->openButton()->isVisibleTo(screen_->panel()));
  screen_->panel()->openButton()->click();
  // The panel opens nothing itself; it passes the product's route to the callback given in
  // start(), which records it.
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("/products/p-1")});
}

TEST_F(InventoryScreenTest, TheExportSendsTheFiltersWithItsOwnPage) {
  // The directory and the exported file in it are removed when the test ends.
  QTemporaryDir dir;
  dialogs_->answer = dir.filePath(QStringLiteral("inventory.csv"));
  rig.service.on("GET", "/api/v1/app/exports/inventory", FakeAnswer::text("SKU\nSKU-v-1\n", 200, "text/csv"));
  start(false, {{"stock", "out"}, {"location", "loc-1"}, {"q", "tee"}});
  screen_->frame()->exportButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !sent("GET", "/api/v1/app/exports/inventory").empty(); }));
  // The filters are those of the list, but the export's limit is 20 where the list asks for 50.
  EXPECT_EQ(screenQueryOf(sent("GET", "/api/v1/app/exports/inventory").at(0)),
            (std::vector<std::string>{"q=tee", "locationId=loc-1", "outOfStockOnly=true", "page=1", "limit=20",
                                      "sortOrder=desc"}));
  // The request is seen before its answer has been written to disk, so the file needs a wait of
  // its own.
  ASSERT_TRUE(spinUntil([&] { return QFile::exists(*dialogs_->answer); }));
}

TEST_F(InventoryScreenTest, TheBuyPriceColumnShowsFromEightHundredSixtyWide) {
  start();
  DataTable* table = screen_->frame()->table();
  // One width for each side of the limit. The rule goes by the table's viewport, which is narrower
  // than the screen around it, so the expectation is measured rather than taken from the width
  // set; the last check makes sure that both sides really occur.
  for (int width : {1366, 700}) {
    SCOPED_TRACE(width);
    screen_->resize(width, 900);
    test::drainEvents();
    const bool wide = table->viewport()->width() >= kBuyPriceFromWidth;
    EXPECT_EQ(table->isColumnHidden(buyPriceColumn), !wide) << table->viewport()->width();
    EXPECT_EQ(width == 1366, wide);
  }
  screen_->resize(1366, 900);
}

TEST(InventoryScreenshot, ThePageWithThePanelAndTheAdjustmentInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  auto shop = std::make_shared<demo::DemoShop>();
  demo::scriptInventory(rig.service, shop);
  rig.service.on("GET", "/api/v1/app/me/access",
                 FakeAnswer::json({{"tenantId", "s-1"},
                                   {"role", "OWNER"},
                                   {"posOnly", false},
                                   {"permissions", {"inventory.read", "inventory.adjust"}}}));
  // This clock is never advanced, so nothing that waits on the screen's scheduler can change the
  // page between the pictures.
  auto clock = std::make_shared<test::FakeScheduler>();
  rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
  test::inEachLook(QSize(1366, 860), [&](QWidget& window, const QString& tag) {
    auto* page = new InventoryScreen(*rig.container, {}, {}, &window);
    page->resize(window.size());
    page->show();
    // A full page of 50 rows, all six figures and the location drop-down come from separate
    // answers; a picture taken earlier could show placeholders.
    ASSERT_TRUE(spinUntil([&] {
      return page->rows()->rowCount() == 50 && page->frame()->view().stats.size() == 6 &&
             page->frame()->view().stats[5].value != u"—" && page->locations()->isVisibleTo(page);
    }));
    // A level with a past, picked as a click would.
    const QRect cell = page->frame()->table()->visualRect(page->rows()->index(1, locationColumn));
    QTest::mouseClick(page->frame()->table()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(spinUntil([&] { return page->panel()->movements()->count() > 0; }));
    test::saveScreenshot(window, QStringLiteral("inventory_page_") + tag);

    // A copy, so the dialog and the check below work on one fixed level even if the page's pick
    // changes.
    const api::StockLevelDto level = *page->picked();
    auto* dialog = new AdjustDialog(&window, stockWriteDeps(*rig.container), level);
    dialog->show();
    dialog->kinds()->buttons().at(3)->click();
    dialog->signs()->buttons().at(1)->click();
    // Two more than is on hand, with the second sign chosen, takes the result below zero: a level
    // of 10 gets 12 typed and ends at -2. The picture shows the dialog in that state.
    dialog->quantityField()->setText(QString::number(level.quantity.toInt() + 2));
    test::saveScreenshot(*dialog, QStringLiteral("inventory_adjust_") + tag);
    EXPECT_LT(dialog->form().after(level), 0);
    // The dialog is a child of the window and not of the page, so deleting the page would leave it
    // behind; both go before this look ends.
    delete dialog;
    delete page;
  });
}

}  // namespace
}  // namespace ivrelt::inventory
