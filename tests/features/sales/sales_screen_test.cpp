// The sales list against the fake service on 127.0.0.1, signed in to s-1, on a fixed shop day and
// a hand-moved clock: what goes on the wire for each filter, the profit report only for an
// unfiltered manager's list, failures with a retry, and the CSV export.
#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QTest>
#include "../../core/sse/fake_scheduler.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/data_table.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/table_model.h"
#include "features/sales/model/sales_providers.h"
#include "features/sales/ui/sales_screen.h"
#include "sales_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// This path is a prefix of the export's, so requests are matched by the whole path; a prefix match
// would count exports as list pages.
constexpr char kSalesPath[] = "/api/v1/app/pos/sales";
constexpr char kExportPath[] = "/api/v1/app/pos/sales/export";
constexpr char kProfitPath[] = "/api/v1/app/pos/reports/sales";

// "key=value" in the order sent, decoded.
std::vector<std::string> queryOf(const FakeRequest& r) {
  std::vector<std::string> out;
  // Keeps the order of the items, so comparisons with this result pin the order of the parameters
  // as well as their values.
  for (const auto& [key, value] : QUrlQuery(QString::fromStdString(r.query)).queryItems(QUrl::FullyDecoded)) {
    out.push_back((key + QLatin1Char('=') + value).toStdString());
  }
  return out;
}

// Takes the place of the system's save dialog: it answers at once with `answer` and records the
// options of each request in `asked`. An empty `answer` means that no file was chosen.
class SavingDialogs : public platform::FileDialogs {
 public:
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    // Returns a copy, so `answer` stays readable afterwards; the export test uses it to find the
    // saved file.
    co_return std::optional<QString>(answer);
  }
};

// Holds a signed-in session, a fake service and the screen in a real window. A test scripts the
// service's answers, calls start(), then spins the event loop until the screen reaches the state
// it wants, since answers arrive asynchronously. Waits on the screen's own timer need clock_ to be
// advanced by hand.
class SalesListTest : public ::testing::Test {
 protected:
  SalesListTest() {
    services_.add(std::make_unique<platform::InMemorySecureStorage>());
    auto dialogs = std::make_unique<SavingDialogs>();
    // The plain pointer is taken before ownership moves to services_, so a test can set the answer
    // and read the requests later. It must not outlive services_.
    dialogs_ = dialogs.get();
    services_.add(std::move(dialogs));
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    window_.resize(1366, 800);
  }

  // Signs in with the given context and replaces what would make a run depend on its surroundings:
  // the timer, today's date and the platform services. The tests script the service before calling
  // this, because the screen starts fetching without further prompting.
  void start(const PosContext& context) {
    rig.startSignedIn(
        {"s-1"}, {test::fixedPosContext(context), override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock_)),
                  overrideWith(shopTodayProvider,
                               [](Ref&) -> std::function<QDate()> { return [] { return QDate(2026, 12, 15); }; }),
                  override(platformServicesProvider, &services_)});
    // Routes the screen wants to open are collected in opened_ instead of being followed.
    screen_ = new SalesScreen(
        *rig.container, [this](const QString& to) { opened_.push_back(to); }, &window_);
    screen_->resize(window_.size());
    window_.show();
  }

  // The requests for pages of the list, in order.
  std::vector<FakeRequest> pages() const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kSalesPath) out.push_back(r);
    }
    return out;
  }
  // Whether any profit request asked with this query (reloads may arrive in any order).
  bool profitAsked(const std::vector<std::string>& query) const {
    for (const FakeRequest& r : rig.service.requests())
      if (r.path == kProfitPath && queryOf(r) == query) return true;
    return false;
  }
  std::vector<std::string> lastProfitQuery() const {
    // Each match overwrites the one before, so the last request in the order of arrival remains.
    // The result is empty when there was none.
    std::vector<std::string> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kProfitPath) out = queryOf(r);
    }
    return out;
  }
  // Waits for an exact number of list requests, so one request too many makes the wait fail too. A
  // fatal failure here ends just this helper, and the calling test runs on.
  void settle(size_t pageRequests) {
    ASSERT_TRUE(spinUntil([&] { return pages().size() == pageRequests && screen_->shownPart() != nullptr; }));
    test::drainEvents();
  }

  // The order of declaration matters. Members are destroyed in reverse, so window_ goes first and
  // takes the screen, its child, with it, while the services, the clock and the session's
  // container that the screen was given still exist.
  test::SessionRig rig;
  std::shared_ptr<test::FakeScheduler> clock_ = std::make_shared<test::FakeScheduler>();
  platform::PlatformServices services_;
  SavingDialogs* dialogs_ = nullptr;
  QWidget window_;
  SalesScreen* screen_ = nullptr;
  std::vector<QString> opened_;
};

// The other tests sign in with "pos.sell" alone; "shop.manage" is the permission added here for
// the profit card.
const QStringList kManager{QStringLiteral("shop.manage"), QStringLiteral("pos.sell")};

// Walks one screen through a chain of changes. The filters build up step by step, so each expected
// query contains the earlier ones, and the order of the steps cannot be changed without changing
// the expected queries.
TEST_F(SalesListTest, EachFilterGoesOnTheWireAndOnlyAnUnfilteredManagersListAsksForProfit) {
  // The same two rows come back for every query. What a filter does is therefore read from the
  // recorded requests, not from the rows on screen.
  rig.service.on(
      "GET", kSalesPath,
      FakeAnswer::json(test::salePageJson(Json::array({test::saleListItemJson("o-1"), test::saleListItemJson("o-2")}),
                                          test::summaryJson(2, {{"collected", "5200"}, {"due", "0"}}), 2)));
  rig.service.on("GET", kProfitPath, FakeAnswer::json(test::salesReportJson("5200", 2, {{"grossProfit", "800"}})));
  // The second register is closed and inactive, yet it has to be offered in the filter, because it
  // is the one picked below.
  PosContext context = test::counterContext(
      kManager, {test::counterRegister("r-1", "Front", true), test::counterRegister("r-2", "Back", false, false)});
  start(context);
  ASSERT_TRUE(spinUntil([&] { return screen_->rows()->rowCount() == 2; }));
  // The sixth card shows a dash until the report arrives, so waiting for its value also waits for
  // the profit request.
  ASSERT_TRUE(spinUntil([&] { return screen_->cards().size() == 6 && screen_->cards()[5].value != u"\u2014"; }));

  const std::vector<std::string> today{"from=2026-12-14T18:00:00.000Z", "to=2026-12-15T18:00:00.000Z", "page=1",
                                       "limit=20", "sortOrder=desc"};
  EXPECT_EQ(queryOf(pages().at(0)), today);
  // The report takes the two time bounds alone, without paging or sorting.
  ASSERT_EQ(rig.requestsTo(kProfitPath), 1u);
  EXPECT_EQ(lastProfitQuery(), (std::vector<std::string>{today[0], today[1]}));

  // Typing waits for a pause of 300 ms, then sends the trimmed text on page 1.
  screen_->searchField()->setText(QStringLiteral("  R-10"));
  clock_->advance(std::chrono::milliseconds(200));
  // Restarts the wait. The check after 299 ms more comes 499 ms after the first text, and there is
  // still just the request made at the start.
  screen_->searchField()->setText(QStringLiteral("  R-1001 "));
  clock_->advance(std::chrono::milliseconds(299));
  test::drainEvents();
  EXPECT_EQ(pages().size(), 1u);
  clock_->advance(std::chrono::milliseconds(1));
  settle(2);
  EXPECT_EQ(queryOf(pages().at(1)),
            (std::vector<std::string>{"q=R-1001", today[0], today[1], "page=1", "limit=20", "sortOrder=desc"}));
  // A filtered list shows no profit and asks for none.
  ASSERT_TRUE(spinUntil([&] { return screen_->cards().size() == 6; }));
  EXPECT_EQ(screen_->cards()[5].hint, QStringLiteral("Clear the filters to see profit"));
  // Still the one request from the start, made before the search was set.
  EXPECT_EQ(rig.requestsTo(kProfitPath), 1u);

  // Unlike typing, a choice in a box goes out without the clock being moved.
  screen_->registerBox()->setCurrentIndex(screen_->registerBox()->findData(QStringLiteral("r-2")));
  settle(3);
  EXPECT_EQ(queryOf(pages().at(2)), (std::vector<std::string>{"q=R-1001", today[0], today[1], "registerId=r-2",
                                                              "page=1", "limit=20", "sortOrder=desc"}));
  screen_->tenderBox()->setCurrentIndex(screen_->tenderBox()->findData(QStringLiteral("BKASH")));
  settle(4);
  EXPECT_EQ(queryOf(pages().at(3)), (std::vector<std::string>{"q=R-1001", today[0], today[1], "registerId=r-2",
                                                              "tender=BKASH", "page=1", "limit=20", "sortOrder=desc"}));

  // Cleared, the search is left out; a picked range runs from the first day's start.
  screen_->searchField()->clear();
  // Index 0 is the entry that removes the filter, as the query awaited below has neither a
  // register nor a tender.
  screen_->registerBox()->setCurrentIndex(0);
  screen_->tenderBox()->setCurrentIndex(0);
  // Emptying the field counts as typing, so it needs the full pause before it is sent.
  clock_->advance(std::chrono::milliseconds(300));
  // Three reloads leave at once on their own connections and may reach the service in any
  // order: the cleared filter is among those that came after the tender's.
  ASSERT_TRUE(spinUntil([&] {
    const std::vector<FakeRequest> all = pages();
    // Skips the four requests already checked. The earlier settle(4) saw that many, so the start
    // of the search is within range.
    return std::any_of(all.begin() + 4, all.end(), [&](const FakeRequest& r) { return queryOf(r) == today; });
  }));
  // Marks where to start looking. A late reload from the clearing above may still land after this
  // point, which is why the range is searched for and not expected at a fixed position.
  const std::size_t beforeRange = pages().size();
  // 1 to 3 December inclusive: from the start of the 1st, 18:00 UTC on 30 November, to the start
  // of the 4th, 18:00 UTC on the 3rd.
  screen_->pickRange({QDate(2026, 12, 1), QDate(2026, 12, 3)});
  ASSERT_TRUE(spinUntil([&] {
    const std::vector<FakeRequest> all = pages();
    return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(beforeRange), all.end(), [](const FakeRequest& r) {
      return queryOf(r) == std::vector<std::string>{"from=2026-11-30T18:00:00.000Z", "to=2026-12-03T18:00:00.000Z",
                                                    "page=1", "limit=20", "sortOrder=desc"};
    });
  }));
  // The new range's profit, over the same window.
  ASSERT_TRUE(spinUntil([&] {
    return profitAsked(std::vector<std::string>{"from=2026-11-30T18:00:00.000Z", "to=2026-12-03T18:00:00.000Z"});
  }));

  // The keyboard opens a sale: Down from the search field reaches the first row, Down moves to
  // the second, Enter opens it.
  ASSERT_TRUE(spinUntil([&] { return screen_->rows()->rowCount() == 2; }));
  screen_->searchField()->setFocus();
  QTest::keyClick(screen_->searchField(), Qt::Key_Down);
  // A fatal check, because the keys sent next to the table mean nothing if focus never moved
  // there.
  ASSERT_TRUE(screen_->table()->hasFocus());
  EXPECT_EQ(screen_->table()->currentId(), QStringLiteral("o-1"));
  QTest::keyClick(screen_->table(), Qt::Key_Down);
  QTest::keyClick(screen_->table(), Qt::Key_Return);
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("/pos/sales/o-2")});
  // And a click on a row opens that one.
  QTest::mouseClick(screen_->table()->viewport(), Qt::LeftButton, {},
                    screen_->table()->visualRect(screen_->rows()->index(0, 2)).center());
  // Looks at the last entry, since the sale opened by keyboard is still in the list.
  EXPECT_EQ(opened_.back(), QStringLiteral("/pos/sales/o-1"));
}

// Covers a user without "shop.manage" whose range holds no sales: the empty state takes the place
// of the table, and no summary cards are built for a count of 0.
TEST_F(SalesListTest, ACashierSeesNeitherProfitNorExportAndAnEmptyCountHidesTheSummary) {
  rig.service.on("GET", kSalesPath, FakeAnswer::json(test::salePageJson(Json::array(), test::summaryJson(0), 0)));
  PosContext context = test::counterContext({QStringLiteral("pos.sell")});
  context.posOnly = true;
  start(context);
  settle(1);
  // settle() accepts whichever part is shown, so this waits for the empty state itself.
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<EmptyState*>(screen_->shownPart()) != nullptr; }));
  EXPECT_TRUE(screen_->cards().empty());
  // Asks whether the button would show if the screen did, so the result reflects the button's own
  // hidden state and not that of the window.
  EXPECT_FALSE(screen_->exportButton()->isVisibleTo(screen_));
  const auto* empty = qobject_cast<EmptyState*>(screen_->shownPart());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->title(), QStringLiteral("No counter sales in this range"));
  // Checked after the list has settled, to give a wrongly sent profit request time to be recorded.
  EXPECT_EQ(rig.requestsTo(kProfitPath), 0u);
}

// The first request fails with a 500 and the second succeeds, so the single row can appear only if
// the retry really fetches again.
TEST_F(SalesListTest, AFailedPageShowsItsProblemAndTheRetryFetchesAgain) {
  rig.service.onSequence(
      "GET", kSalesPath,
      {FakeAnswer::json(Json{{"message", "Database is having a moment"}}, 500),
       FakeAnswer::json(test::salePageJson(Json::array({test::saleListItemJson("o-1")}), test::summaryJson(1), 41))});
  start(test::counterContext({QStringLiteral("pos.sell")}));
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<ErrorState*>(screen_->shownPart()) != nullptr; }));
  auto* error = qobject_cast<ErrorState*>(screen_->shownPart());
  // Searched for within the error part, so a button elsewhere on the screen cannot be picked up by
  // mistake.
  auto* retry = error->findChild<QPushButton*>();
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(spinUntil([&] { return screen_->rows()->rowCount() == 1; }));
  // 41 sales of 20 a page: page 3 is there to choose, with the filters kept.
  auto* pager = screen_->findChild<Pager*>();
  ASSERT_NE(pager, nullptr);
  // The page count comes from the total and not from the one row received: 41 / 20 rounds up to 3.
  EXPECT_EQ(pager->findChild<QLabel*>()->text(), QStringLiteral("1 / 3"));
}

// Follows one export from the click through the save dialog to the bytes on disk, with a search
// set so that the filters can be seen in the request.
TEST_F(SalesListTest, TheExportSendsTheFiltersAsTheServiceAsksAndSavesWithAByteOrderMark) {
  rig.service.on(
      "GET", kSalesPath,
      FakeAnswer::json(test::salePageJson(Json::array({test::saleListItemJson("o-1")}), test::summaryJson(1), 60)));
  // The body is served without a byte order mark, so the one found in the saved file must have
  // been added by the application.
  rig.service.on("GET", kExportPath, FakeAnswer::text("number,total\nR-1,1000.00\n", 200, "text/csv"));
  QTemporaryDir dir;
  // Set before the click, because the dialog answers as soon as it is asked. The temporary
  // directory removes the file when the test ends.
  dialogs_->answer = dir.filePath(QStringLiteral("out.csv"));
  start(test::counterContext({QStringLiteral("pos.sell")}));
  ASSERT_TRUE(spinUntil([&] { return screen_->rows()->rowCount() == 1; }));
  screen_->searchField()->setText(QStringLiteral(" 0171 "));
  clock_->advance(std::chrono::milliseconds(300));
  // The search must have settled into the filter before the export is clicked, or the export would
  // go out without "q=0171".
  settle(2);
  static_cast<QPushButton*>(screen_->exportButton())->click();
  // The file can exist before its content is complete, so this wait covers the request and the
  // file's presence, and the bytes are checked separately at the end.
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kExportPath) == 1u && QFile::exists(*dialogs_->answer); }));
  ASSERT_EQ(dialogs_->asked.size(), 1u);
  EXPECT_EQ(dialogs_->asked[0].suggestedName, QStringLiteral("counter-sales.csv"));
  // The wait above saw exactly one export request, so the comparison inside runs and is not
  // skipped for lack of a match.
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path != kExportPath) continue;
    // The service's contract: the first 20, whatever the list shows. A range of more sales may
    // come back cut short when the service honours it.
    EXPECT_EQ(queryOf(r),
              (std::vector<std::string>{"q=0171", "from=2026-12-14T18:00:00.000Z", "to=2026-12-15T18:00:00.000Z",
                                        "page=1", "limit=20", "sortOrder=desc"}));
  }
  // Reads the file again on each turn until it holds the three bytes of the UTF-8 mark followed by
  // the unchanged body. A partly written file is simply tried again.
  ASSERT_TRUE(spinUntil([&] {
    QFile file(*dialogs_->answer);
    return file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray("\xEF\xBB\xBFnumber,total\nR-1,1000.00\n");
  }));
}

}  // namespace
}  // namespace ivrelt
