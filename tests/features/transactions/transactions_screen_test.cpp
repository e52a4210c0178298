// The payments page over the fake service: what it asks for first, the failed view and its
// return, the page going back to 1 on every filter, the picked payment kept across pages, the
// figure cards' taps, F5, the export, and a member without the right.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "../../core/sse/fake_scheduler.h"
#include "core/list/paged_list.h"
#include "core/platform/file_dialogs.h"
#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/notice_strip.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "features/transactions/ui/payment_detail_panel.h"
#include "features/transactions/ui/transactions_screen.h"
#include "transactions_rig.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;
using test::FakeScheduler;
using test::spinUntil;

// The rig compares paths whole, so requests for the figures, refunds and export never count as
// list requests although their paths are close.
constexpr char kPaymentsPath[] = "/api/v1/app/payments";
constexpr char kStatsPath[] = "/api/v1/app/payments/stats";
constexpr char kRefundsPath[] = "/api/v1/app/payments/refunds";
constexpr char kExportPath[] = "/api/v1/app/exports/payments";

// Stands in for the system's file dialogs: both calls finish without showing a window, and the
// save call records what it was asked.
class PayFileDialogs : public platform::FileDialogs {
 public:
  // Empty until a test sets it, so by default a save request gets no path back.
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    // Returns a copy, so one answer serves several exports in the same test.
    co_return std::optional<QString>(answer);
  }
};

struct ScreenRig {
  explicit ScreenRig(std::vector<std::string> permissions = {"payments.read", "payments.refund", "orders.read"})
      : pay(std::move(permissions)) {
    auto files = std::make_unique<PayFileDialogs>();
    // The pointer is taken before ownership moves to the services; it stays usable because pay
    // holds them for the rig's whole life.
    dialogs = files.get();
    pay.services.add(std::move(files));
    test::FakeService& service = pay.rig.service;
    service.on("GET", kPaymentsPath, [](const FakeRequest& r) {
      // A missing or unreadable page becomes 0 and is raised to 1. Pages 1 and 2 have 25 rows and
      // page 3 has 10, which makes the 60 of the total. Filters do not change the rows, so the
      // tests judge a filter by the query sent, not by what the table shows.
      const int page = std::max(1, std::atoi(test::payQueryMap(r)["page"].c_str()));
      return FakeAnswer::json(test::paymentsPageJson(page, 60, page < 3 ? 25 : 10));
    });
    // The figures stay the same for every period; only days is echoed.
    service.on("GET", kStatsPath, [](const FakeRequest& r) {
      return FakeAnswer::json(test::statsJson(std::atoi(test::payQueryMap(r)["days"].c_str())));
    });
    service.on("GET", kRefundsPath,
               FakeAnswer::json(Json{{"data", Json::array({Json{{"id", "rf-1"},
                                                                {"orderId", "o-77"},
                                                                {"orderNumber", "1077"},
                                                                {"amount", "300.00"},
                                                                {"currency", "BDT"},
                                                                {"status", "PROCESSING"},
                                                                {"createdAt", "2025-03-02T04:00:00.000Z"}}})},
                                     {"meta", test::pageMetaJson(1, 1, 20)}}));
    service.on("GET", "/api/v1/app/payments/providers", FakeAnswer::json(Json::array()));
    // Only p1 has a detail route, so tests that open a payment pick p1.
    service.on("GET", "/api/v1/app/payments/p1", FakeAnswer::json(test::paymentDetailJson("p1")));
    service.on("GET", kExportPath, FakeAnswer::text("id,amount\np1,1000.00\n", 200, "text/csv"));
  }
  ~ScreenRig() {
    // The screen goes first, while the container and services it refers to still exist, and the
    // events left over are run before pay is destroyed. If open() was never called the pointer is
    // null and the delete does nothing.
    delete screen;
    test::drainEvents();
  }

  TransactionsScreen& open() {
    // Fixes the day: 06:00 UTC is noon on 5 March in the shop's time, six hours ahead, so date
    // texts do not depend on when the tests run.
    const Instant today = *Instant::parseIso8601(u"2025-03-05T06:00:00Z");
    // With the fake scheduler the screen's timers move only when a test advances screenClock, so
    // the typing pause can be tested to the millisecond.
    pay.start({override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
               override(paymentsClockProvider, auth::Clock([today] { return today; }))});
    // Navigation is recorded in opened instead of leading anywhere.
    screen = new TransactionsScreen(
        *pay.rig.container, [this](const QString& to) { opened.push_back(to); }, &pay.window);
    screen->resize(pay.window.size());
    pay.window.show();
    return *screen;
  }

  bool settled() const {
    // Looks at the list of the view now selected. A failed load counts as settled too, and nothing
    // here tells which query the rows answer; pair it with listAsked() where that matters.
    ListFrame* frame =
        screen->state().query.view == PaymentsView::refunds ? screen->refundsFrame() : screen->paymentsFrame();
    const PageState state = frame->view().state;
    return state == PageState::content || state == PageState::empty || state == PageState::failed;
  }

  std::vector<FakeRequest> lists() const { return pay.requests("GET", kPaymentsPath); }
  std::string lastListQuery() const {
    const std::vector<FakeRequest> all = lists();
    return all.empty() ? std::string() : all.back().query;
  }
  // Waits for a list request with this query after `before` requests.
  bool listAsked(std::size_t before, const std::string& query) const {
    // Take `before` ahead of the action: the count rules out an older request with the same query.
    // Only the newest query is compared, so extra requests in between go unnoticed.
    return spinUntil([&] { return lists().size() > before && lastListQuery() == query; });
  }

  void choose(QComboBox* box, const QString& value) {
    const int index = box->findData(value);
    // Looks values up by item data, not label. A failed assertion here leaves only this helper, so
    // the calling test goes on with the box unchanged.
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is sent by hand.
    emit box->activated(index);
  }

  // Declared first and so destroyed last, after everything that leans on it.
  test::PayServiceRig pay;
  std::shared_ptr<FakeScheduler> screenClock = std::make_shared<FakeScheduler>();
  PayFileDialogs* dialogs = nullptr;
  // Becomes null by itself if the window deletes the screen first, so the destructor cannot delete
  // it twice.
  QPointer<TransactionsScreen> screen;
  std::vector<QString> opened;
};

TEST(TransactionsScreen, TheFirstRequestAsksForPageOneOfAllPaymentsAndNothingElse) {
  ScreenRig r;
  TransactionsScreen& screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  ASSERT_FALSE(r.lists().empty());
  // The front of the log is checked, not the back, so a first request with wrong parameters cannot
  // hide behind a corrected one.
  EXPECT_EQ(r.lists().front().query, "page=1&limit=25");
  // Waited for apart, because settled() covers only the list.
  ASSERT_TRUE(spinUntil([&] { return !r.pay.requests("GET", kStatsPath).empty(); }));
  EXPECT_EQ(r.pay.requests("GET", kStatsPath).front().query, "days=30");
  EXPECT_EQ(screen.paymentRows()->rowCount(), 25);
  EXPECT_EQ(screen.paymentsFrame()->view().footer, QStringLiteral("60 payments"));
  EXPECT_EQ(screen.paymentsFrame()->view().pages, 3);
  // The refunds are not fetched while their view has not been opened.
  EXPECT_TRUE(r.pay.requests("GET", kRefundsPath).empty());
}

TEST(TransactionsScreen, TheFailedViewAsksForFailedAndTheFirstViewGetsItsStatusBack) {
  ScreenRig r;
  TransactionsScreen& screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  std::size_t before = r.lists().size();
  r.choose(screen.statusPicker(), QStringLiteral("CAPTURED"));
  ASSERT_TRUE(r.listAsked(before, "page=1&limit=25&status=CAPTURED"));
  // A payment is opened so that the view change below has a selection to drop.
  screen.select(QStringLiteral("p1"));
  ASSERT_NE(screen.detailPanel(), nullptr);

  before = r.lists().size();
  screen.viewSegments()->buttons().at(1)->click();
  // FAILED takes the place of the chosen CAPTURED; the two are not sent together.
  ASSERT_TRUE(r.listAsked(before, "page=1&limit=25&status=FAILED"));
  EXPECT_EQ(screen.detailPanel(), nullptr);
  EXPECT_FALSE(screen.state().selected.has_value());
  // The failed view fixes the status itself, so the picker has nothing to offer there.
  EXPECT_FALSE(screen.statusPicker()->isVisibleTo(&screen));

  screen.viewSegments()->buttons().at(0)->click();
  ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  // The status must return in three places: the page's state, the picker the user sees, and the
  // parameters built for the request.
  EXPECT_EQ(screen.state().query.status, QStringLiteral("CAPTURED"));
  EXPECT_EQ(screen.statusPicker()->currentData().toString(), QStringLiteral("CAPTURED"));
  EXPECT_EQ(paymentsListParams(screen.state().query).status->toString(), QStringLiteral("CAPTURED"));
}

TEST(TransactionsScreen, EveryFilterGoesBackToPageOneWhilePagingKeepsTheFiltersAndThePickedPayment) {
  ScreenRig r;
  TransactionsScreen& screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  r.choose(screen.methodPicker(), QStringLiteral("BKASH"));
  ASSERT_TRUE(spinUntil([&] { return r.lastListQuery() == "page=1&limit=25&provider=BKASH" && r.settled(); }));
  screen.select(QStringLiteral("p1"));
  PaymentDetailPanel* panel = screen.detailPanel();
  ASSERT_NE(panel, nullptr);
  for (int page : {2, 3}) {
    SCOPED_TRACE(page);
    const std::size_t before = r.lists().size();
    // The pager's last tool button leads to the next page, as the expected queries for pages 2 and
    // 3 show.
    screen.paymentsFrame()->pager()->findChildren<QToolButton*>().back()->click();
    ASSERT_TRUE(r.listAsked(before, "page=" + std::to_string(page) + "&limit=25&provider=BKASH"));
    ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  }
  // p1 is not on page 3, and its panel stays all the same.
  EXPECT_EQ(screen.detailPanel(), panel);
  EXPECT_EQ(screen.state().selected, QStringLiteral("p1"));

  struct Case {
    const char* name;
    std::function<void()> change;
    const char* query;
  };
  // Moves to page 3 with the filters untouched, so that finding page 1 after a change proves a
  // reset.
  auto backToThree = [&] {
    PaymentsQuery q = screen.state().query;
    q.page = 3;
    screen.set(q);
  };
  // The cases build on each other and must keep their order: each query still carries the filters
  // set before it. Picked days cover whole shop days, six hours ahead of UTC, so 1 to 3 March runs
  // from 18:00 UTC on 28 February to 17:59:59.999 UTC on 3 March.
  const Case cases[] = {
      {"search",
       [&] {
         // The blanks around the text are dropped, so q is TRX9. Nothing is sent until the 350 ms
         // pause has run out.
         QTest::keyClicks(screen.searchField(), QStringLiteral("  TRX9 "));
         r.screenClock->advance(350ms);
       },
       "page=1&limit=25&provider=BKASH&q=TRX9"},
      {"status", [&] { r.choose(screen.statusPicker(), QStringLiteral("PENDING")); },
       "page=1&limit=25&status=PENDING&provider=BKASH&q=TRX9"},
      {"method", [&] { r.choose(screen.methodPicker(), QStringLiteral("NAGAD")); },
       "page=1&limit=25&status=PENDING&provider=NAGAD&q=TRX9"},
      {"days picked", [&] { screen.pickDays(QDate(2025, 3, 1), QDate(2025, 3, 3)); },
       "page=1&limit=25&status=PENDING&provider=NAGAD&from=2025-02-28T18%3A00%3A00.000Z&to=2025-03-03T17%3A59%3A59."
       "999Z&"
       "q=TRX9"},
      {"days cleared", [&] { screen.clearDatesButton()->click(); },
       "page=1&limit=25&status=PENDING&provider=NAGAD&q=TRX9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backToThree();
    ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
    // Counted once page 3 has settled, so that its own request is not taken for the filter's.
    const std::size_t before = r.lists().size();
    c.change();
    EXPECT_EQ(screen.state().query.page, 1);
    ASSERT_TRUE(r.listAsked(before, c.query));
    EXPECT_EQ(screen.detailPanel(), panel);
  }
  // Blanks alone search for nothing.
  screen.searchField()->clear();
  QTest::keyClicks(screen.searchField(), QStringLiteral("   "));
  // Counted before the pause ends, so the request awaited is the one that drops q altogether
  // rather than sending it empty.
  const std::size_t before = r.lists().size();
  r.screenClock->advance(350ms);
  ASSERT_TRUE(r.listAsked(before, "page=1&limit=25&status=PENDING&provider=NAGAD"));
}

TEST(TransactionsScreen, TypingWithinThePauseAsksOnlyForTheLastText) {
  ScreenRig r;
  TransactionsScreen& screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  const std::size_t before = r.lists().size();
  QTest::keyClicks(screen.searchField(), QStringLiteral("ABC"));
  // The D comes 200 ms into the pause and starts it anew. After 349 ms more, 549 ms have passed
  // since ABC but the new pause is still 1 ms short.
  r.screenClock->advance(200ms);
  QTest::keyClicks(screen.searchField(), QStringLiteral("D"));
  r.screenClock->advance(349ms);
  // Gives a request sent too early the chance to show up before the count is compared.
  test::drainEvents();
  EXPECT_EQ(r.lists().size(), before);
  r.screenClock->advance(1ms);
  ASSERT_TRUE(r.listAsked(before, "page=1&limit=25&q=ABCD"));
  test::drainEvents();
  // Exactly one request for the four letters; listAsked() alone would let extra ones pass.
  EXPECT_EQ(r.lists().size(), before + 1);
}

TEST(TransactionsScreen, TheFigureCardsOpenTheWaitingPaymentsAndTheRefunds) {
  ScreenRig r;
  TransactionsScreen& screen = r.open();
  // The cards depend on the figures, which load apart from the list, so both are waited for.
  ASSERT_TRUE(spinUntil([&] { return r.settled() && screen.statCards().at(0)->isVisibleTo(&screen); }));
  ASSERT_TRUE(spinUntil([&] { return screen.pendingStrip()->isVisibleTo(&screen); }));
  EXPECT_TRUE(screen.pendingStrip()->text().contains(QStringLiteral("33 minutes")));

  // Sets a status that the tap on the waiting card must later replace with PENDING.
  r.choose(screen.statusPicker(), QStringLiteral("CAPTURED"));
  // Card 3 opens the refunds; card 2, tapped further down, opens the payments still waiting.
  QTest::mouseClick(screen.statCards().at(3), Qt::LeftButton);
  EXPECT_EQ(screen.state().query.view, PaymentsView::refunds);
  r.choose(screen.refundStatusPicker(), QStringLiteral("PROCESSING"));
  ASSERT_TRUE(spinUntil([&] {
    const std::vector<FakeRequest> asked = r.pay.requests("GET", kRefundsPath);
    // The refunds query carries no limit, unlike the payments one. By now settled() looks at the
    // refunds list, because the view has changed.
    return !asked.empty() && asked.back().query == "page=1&status=PROCESSING" && r.settled();
  }));
  EXPECT_EQ(screen.refundRows()->rowCount(), 1);
  // A row opens its order for a member who may read orders.
  screen.refundsFrame()->table()->setCurrentIndex(screen.refundRows()->index(0, 0));
  // Return acts on the current row, so the row has to be made current first.
  QTest::keyClick(screen.refundsFrame()->table(), Qt::Key_Return);
  EXPECT_EQ(r.opened, std::vector<QString>{QStringLiteral("/orders/o-77")});

  const std::size_t before = r.lists().size();
  QTest::mouseClick(screen.statCards().at(2), Qt::LeftButton);
  EXPECT_EQ(screen.state().query.view, PaymentsView::all);
  // The tap changes the view, the status and the page together, and the picker checked below must
  // follow it.
  EXPECT_EQ(screen.state().query.page, 1);
  ASSERT_TRUE(r.listAsked(before, "page=1&limit=25&status=PENDING"));
  EXPECT_EQ(screen.statusPicker()->currentData().toString(), QStringLiteral("PENDING"));

  // Back in the refunds the last refund status still applies.
  QTest::mouseClick(screen.statCards().at(3), Qt::LeftButton);
  EXPECT_EQ(screen.state().query.refundStatus, QStringLiteral("PROCESSING"));
}

TEST(TransactionsScreen, FiveAsksAgainForTheFiguresTheListAndTheOpenPayment) {
  ScreenRig r;
  TransactionsScreen& screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  screen.select(QStringLiteral("p1"));
  ASSERT_TRUE(spinUntil([&] { return !r.pay.requests("GET", "/api/v1/app/payments/p1").empty(); }));
  ASSERT_TRUE(spinUntil([&] { return !r.pay.requests("GET", kStatsPath).empty(); }));
  // Lets the requests of the opening finish before the baseline is counted, or a late one could
  // pass for the work of F5.
  test::drainEvents();
  const std::size_t lists = r.lists().size();
  const std::size_t stats = r.pay.requests("GET", kStatsPath).size();
  const std::size_t detail = r.pay.requests("GET", "/api/v1/app/payments/p1").size();
  // The key has to reach the page even while a text field holds the focus.
  screen.searchField()->setFocus();
  QTest::keyClick(screen.searchField(), Qt::Key_F5);
  ASSERT_TRUE(spinUntil([&] {
    // Each count must rise by exactly one; one request too many would keep the condition from
    // coming true.
    return r.lists().size() == lists + 1 && r.pay.requests("GET", kStatsPath).size() == stats + 1 &&
           r.pay.requests("GET", "/api/v1/app/payments/p1").size() == detail + 1;
  }));
  // From inside the list the same key does the same.
  screen.paymentsFrame()->table()->setFocus();
  QTest::keyClick(screen.paymentsFrame()->table(), Qt::Key_F5);
  ASSERT_TRUE(spinUntil([&] { return r.lists().size() == lists + 2; }));
  // Seven days change the figures, not the list.
  const std::size_t listsNow = r.lists().size();
  // The day buttons stand for periods: the first sends 7 and the third, used in the export test,
  // 90. The page starts with 30.
  screen.daySegments()->buttons().at(0)->click();
  ASSERT_TRUE(spinUntil([&] { return r.pay.requests("GET", kStatsPath).back().query == "days=7"; }));
  // A list request sent by mistake would have to show up here, before the counts are compared.
  test::drainEvents();
  EXPECT_EQ(r.lists().size(), listsNow);
}

TEST(TransactionsScreen, TheExportNamesTheShopDayAndSendsTheFailedViewWithoutDays) {
  ScreenRig r;
  QTemporaryDir folder;
  // Without a path here the save dialog would answer with nothing chosen.
  r.dialogs->answer = folder.filePath(QStringLiteral("out.csv"));
  TransactionsScreen& screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return r.settled(); }));
  screen.viewSegments()->buttons().at(1)->click();
  screen.exportButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !r.pay.requests("GET", kExportPath).empty(); }));
  ASSERT_EQ(r.dialogs->asked.size(), 1u);
  // The name takes its day from the fixed clock, not from the machine's date.
  EXPECT_EQ(r.dialogs->asked[0].suggestedName, QStringLiteral("payments-5-Mar-2025.csv"));
  // The failed view goes out as a status filter. The days=30 is the period of the figures; there
  // is no from or to, since no dates were picked.
  EXPECT_EQ(r.pay.requests("GET", kExportPath)[0].query, "page=1&limit=25&days=30&status=FAILED");

  // From the refunds view it is the payments that go out, with their last filters.
  ASSERT_TRUE(spinUntil([&] { return !screen.exportButton()->busy(); }));
  screen.viewSegments()->buttons().at(2)->click();
  screen.daySegments()->buttons().at(2)->click();
  screen.exportButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.pay.requests("GET", kExportPath).size() == 2u; }));
  // FAILED belonged to the failed view and is gone again, while the new period of 90 days is taken
  // over. Neither the refunds view nor its filters appear in the query.
  EXPECT_EQ(r.pay.requests("GET", kExportPath)[1].query, "page=1&limit=25&days=90");
}

TEST(TransactionsScreen, WithoutTheRightThePageSaysSoAndAsksNothing) {
  // The member may read orders but lacks payments.read.
  ScreenRig r({"orders.read"});
  TransactionsScreen& screen = r.open();
  // The access is not known at once, so the test waits for a decision before it checks which one
  // was made.
  ASSERT_TRUE(spinUntil([&] { return screen.access() != PaymentsAccess::loading; }));
  EXPECT_EQ(screen.access(), PaymentsAccess::forbidden);
  EXPECT_TRUE(screen.forbiddenState()->isVisibleTo(&screen));
  // A refresh must not get round the missing right, so the key is pressed before the counts are
  // checked.
  QTest::keyClick(&screen, Qt::Key_F5);
  test::drainEvents();
  // The log covers the whole test, so this also rules out a request sent while the access was
  // still loading.
  EXPECT_TRUE(r.lists().empty());
  EXPECT_TRUE(r.pay.requests("GET", kStatsPath).empty());
  EXPECT_TRUE(r.pay.requests("GET", kRefundsPath).empty());
}

}  // namespace
}  // namespace ivrelt
