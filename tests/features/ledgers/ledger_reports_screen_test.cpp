// The ledger reports page over the fake service: what each view asks, a key figure and its view
// sharing one request, a failed report or card beside a page that stays usable, where rows lead,
// nothing before the counter context, and the screenshots of each view.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "../../core/sse/fake_scheduler.h"
#include "../today/today_fixtures.h"
#include "core/access/shop_access.h"
#include "core/format/dates.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "features/ledgers/public/ledger_widgets.h"
#include "features/ledgers/ui/ledger_reports_screen.h"
#include "ledger_reports_fixtures.h"
#include "ledgers_fixtures.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Drives the real reports screen through ReportsRig, whose constructor registers an answer for
// every report before start() signs in and open() builds the screen. A test then clicks or sets a
// state, waits for the page or for a request count, and reads the request log to see what was
// asked. The count matters as much as the content, because cards and views share answers by key.
// Time for the search pause comes from a fake clock that the test advances, and the places rows
// lead to are collected in a list.
constexpr char kReportCustomers[] = "/api/v1/app/pos/ledger-reports/customers";
constexpr char kReportSuppliers[] = "/api/v1/app/pos/ledger-reports/suppliers";
constexpr char kReportAgingCustomers[] = "/api/v1/app/pos/ledger-reports/aging/customers";
constexpr char kReportAgingSuppliers[] = "/api/v1/app/pos/ledger-reports/aging/suppliers";
constexpr char kReportCash[] = "/api/v1/app/pos/ledger-reports/cash";

QUrlQuery reportQueryOf(const FakeRequest& request) { return QUrlQuery(QString::fromStdString(request.query)); }

// A missing or unreadable page turns into 0 and is taken as page 1. The customers answer uses this
// to number its rows, so page 2 at 50 starts with c-51.
int reportPageOf(const FakeRequest& request) {
  const int page = reportQueryOf(request).queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded).toInt();
  return page > 0 ? page : 1;
}

// A counter context that never comes.
class NoPosContext : public PosContextController {
 public:
  QCoro::Task<PosContext> build() override {
    // The co_return after it is never reached, but its presence makes this function a coroutine.
    // The exception is therefore kept in the task and reaches whoever awaits it, instead of
    // leaving the call itself.
    throw PosNotAvailable();
    co_return PosContext();
  }
};

// Holds the signed-in session, the platform services and the window for one test. A test that
// wants another answer registers it again for the same path, which replaces the one from this
// constructor.
struct ReportsRig {
  explicit ReportsRig(const char* lang = "en", int customerRows = 50) {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    auto files = std::make_unique<test::LedgerSaveDialogs>();
    // The plain pointer is taken before the move, after which the services own the object.
    dialogs = files.get();
    services.add(std::move(files));
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(Json{{"tenantId", "s-1"},
                                         {"role", "OWNER"},
                                         {"posOnly", false},
                                         {"permissions", Json::array({"shop.manage"})}}));
    // The total stays 120 at 50 a page whatever the number of rows sent, so the pager has three
    // pages. The row count is captured by value, because the handler runs long after the
    // constructor's parameter is gone.
    rig.service.on("GET", kReportCustomers, [customerRows](const FakeRequest& r) {
      return FakeAnswer::json(test::customersReportJson(reportPageOf(r), 120, 50, customerRows));
    });
    rig.service.on("GET", kReportSuppliers, FakeAnswer::json(test::suppliersReportJson(1)));
    rig.service.on("GET", kReportAgingCustomers, FakeAnswer::json(test::agingReportJson("customers", 2, 2)));
    rig.service.on("GET", kReportAgingSuppliers, FakeAnswer::json(test::agingReportJson("suppliers", 2, 2)));
    rig.service.on("GET", kReportCash, FakeAnswer::json(test::cashReportJson()));
    // Put on the window before open() builds the screen inside it, so the language is already in
    // place.
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 900);
  }

  // Call before open(), which needs the container. Passing false puts in the context that fails,
  // for the test of a screen without one.
  void start(bool context = true) {
    // The provider gets the clock as a plain Scheduler while the rig keeps the same object under
    // its fake type, so that a test can advance it.
    std::vector<Override> extra{override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
                                override(platformServicesProvider, &services)};
    extra.push_back(context ? test::fixedPosContext(test::managerContext())
                            : overrideWith(posContextProvider, [] { return std::make_shared<NoPosContext>(); }));
    rig.startSignedIn({"s-1"}, std::move(extra));
  }

  // The callback stores the target instead of navigating, so a test can compare the exact path a
  // tap asks for.
  LedgerReportsScreen* open() {
    screen = new LedgerReportsScreen(
        *rig.container, [this](const QString& to) { opened.push_back(to); }, &window);
    screen->resize(window.size());
    window.show();
    return screen;
  }

  // A page that is already in the state passes at once, so steps that expect a new request wait
  // for the request count as well.
  bool shows(PageState state) const {
    return spinUntil([&] { return screen->states()->state() == state; });
  }

  // Copies in the order they were logged, so index 0 is the first request for that path and a copy
  // stays valid when more arrive.
  std::vector<FakeRequest> requests(const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == "GET" && r.path == path) out.push_back(r);
    return out;
  }

  // The enum's value is used as the chip's index, so the chips must stand in the same order as
  // LedgerReportView.
  void chooseView(LedgerReportView view) { screen->viewChips()->buttons()[static_cast<std::size_t>(view)]->click(); }

  test::SessionRig rig;
  std::shared_ptr<test::FakeScheduler> screenClock = std::make_shared<test::FakeScheduler>();
  platform::PlatformServices services;
  test::LedgerSaveDialogs* dialogs = nullptr;
  // Declared after the session and the services, so it is destroyed before them and takes the
  // screen along while the container still exists.
  QWidget window;
  // Becomes null when the window deletes the screen, so it cannot dangle.
  QPointer<LedgerReportsScreen> screen;
  std::vector<QString> opened;
};

// Sorted, so a comparison does not depend on the order of the query; the expected lists below are
// alphabetical for that reason. A repeated key would stay in the list and fail the comparison.
QStringList reportKeysOf(const FakeRequest& request) {
  QStringList keys;
  for (const auto& [key, value] : reportQueryOf(request).queryItems()) keys << key;
  keys.sort();
  return keys;
}

// One long walk through the views on a single screen: each step starts from the state the previous
// one left, so the request counts add up and the steps cannot be reordered.
TEST(LedgerReportsScreen, EachViewAsksItsReport) {
  ReportsRig r;
  r.start();
  r.open();
  ASSERT_TRUE(r.shows(PageState::content));
  // The screen works with the real shop date, so the expected bounds are computed from it rather
  // than written down.
  const QDate today = dhakaToday().date;
  const QString from90 = query(lastDays(90, today)).value(QStringLiteral("from"));
  const QString fromYear = query(LedgerPeriod::of({QDate(today.year(), 1, 1), today})).value(QStringLiteral("from"));

  // The first open: customers page 1 of 50 over the last 90 days, and the cards' three reports.
  ASSERT_EQ(r.requests(kReportCustomers).size(), 1u);
  const QUrlQuery first = reportQueryOf(r.requests(kReportCustomers)[0]);
  EXPECT_EQ(reportKeysOf(r.requests(kReportCustomers)[0]),
            QStringList({QStringLiteral("from"), QStringLiteral("limit"), QStringLiteral("page")}));
  EXPECT_EQ(first.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded), QStringLiteral("1"));
  EXPECT_EQ(first.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded), QStringLiteral("50"));
  EXPECT_EQ(first.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), from90);
  for (const char* aging : {kReportAgingCustomers, kReportAgingSuppliers}) {
    SCOPED_TRACE(aging);
    ASSERT_EQ(r.requests(aging).size(), 1u);
    // No "from": aging is a balance as of now and does not follow the period.
    EXPECT_EQ(reportKeysOf(r.requests(aging)[0]), QStringList({QStringLiteral("limit"), QStringLiteral("page")}));
  }
  ASSERT_EQ(r.requests(kReportCash).size(), 1u);
  EXPECT_EQ(reportQueryOf(r.requests(kReportCash)[0]).queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded),
            from90);

  // Owing on sends "owing" true; a search sends "q" after its pause.
  r.screen->owingChip()->buttons()[0]->click();
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportCustomers).size() == 2; }));
  EXPECT_EQ(reportQueryOf(r.requests(kReportCustomers)[1]).queryItemValue(QStringLiteral("owing"), QUrl::FullyDecoded),
            QStringLiteral("true"));
  // The blanks around the name are typed on purpose; the request must carry it trimmed.
  r.screen->searchField()->setText(QStringLiteral(" Karim "));
  // The search waits on the fake clock, so without this step it would never be sent.
  r.screenClock->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportCustomers).size() == 3; }));
  const QUrlQuery searched = reportQueryOf(r.requests(kReportCustomers)[2]);
  EXPECT_EQ(searched.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Karim"));
  EXPECT_EQ(searched.queryItemValue(QStringLiteral("owing"), QUrl::FullyDecoded), QStringLiteral("true"));

  // Suppliers: owing off, the search kept.
  r.chooseView(LedgerReportView::suppliers);
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportSuppliers).size() == 1; }));
  const FakeRequest suppliers = r.requests(kReportSuppliers)[0];
  // The missing "owing" shows that changing the view dropped it, while "q" came along.
  EXPECT_EQ(reportKeysOf(suppliers), QStringList({QStringLiteral("from"), QStringLiteral("limit"),
                                                  QStringLiteral("page"), QStringLiteral("q")}));
  EXPECT_FALSE(r.screen->state().owing);
  EXPECT_FALSE(r.screen->owingChip()->buttons()[0]->isChecked());

  // Who owes you with the search: no period.
  r.chooseView(LedgerReportView::agingCustomers);
  // The first of the two was the card's, without a search. With "q" the key is another one, so the
  // card's answer cannot serve this view.
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportAgingCustomers).size() == 2; }));
  EXPECT_EQ(reportKeysOf(r.requests(kReportAgingCustomers)[1]),
            QStringList({QStringLiteral("limit"), QStringLiteral("page"), QStringLiteral("q")}));
  // isVisibleTo asks whether the widget would show if the screen did, so the check does not depend
  // on the window really being on display.
  EXPECT_FALSE(r.screen->periodPicker()->isVisibleTo(r.screen));
  EXPECT_EQ(r.screen->fileButtons()->findChildren<BusyButton*>().size(), 3);

  // All time, then the cash view: this year on the chip and in the request, the note.
  r.chooseView(LedgerReportView::customers);
  r.screen->set(withReportPeriod(r.screen->state(), LedgerPeriod::everything()));
  EXPECT_TRUE(r.screen->periodPicker()->allowsAllTime());
  r.chooseView(LedgerReportView::cash);
  // The first cash request was the card's over the last 90 days; this one has a new start and
  // therefore a new key.
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportCash).size() == 2; }));
  // No "q", although a search was typed earlier: the cash view has no search.
  EXPECT_EQ(reportKeysOf(r.requests(kReportCash)[1]),
            QStringList({QStringLiteral("from"), QStringLiteral("limit"), QStringLiteral("page")}));
  EXPECT_EQ(reportQueryOf(r.requests(kReportCash)[1]).queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded),
            fromYear);
  ASSERT_TRUE(r.shows(PageState::content));
  EXPECT_EQ(r.screen->periodPicker()->text(), QStringLiteral("This year"));
  EXPECT_FALSE(r.screen->periodPicker()->allowsAllTime());
  EXPECT_FALSE(r.screen->searchField()->isVisibleTo(r.screen));
  EXPECT_FALSE(r.screen->owingChip()->isVisibleTo(r.screen));
  EXPECT_TRUE(r.screen->yearNote()->isVisibleTo(r.screen));
  EXPECT_TRUE(r.screen->methodsTable()->isVisibleTo(r.screen));
  // The cash view narrows what it asks and shows, not the stored choice.
  EXPECT_EQ(r.screen->state().period, LedgerPeriod::everything()) << "the state keeps all time";
}

// Cards and views read the same report under the same key, so opening a view whose card is loaded
// must not ask again. A change to the page, limit or period on one side alone would split the key
// and show up here as a second request.
TEST(LedgerReportsScreen, ACardAndItsViewShareOneRequest) {
  ReportsRig r;
  r.start();
  r.open();
  ASSERT_TRUE(r.shows(PageState::content));
  ASSERT_TRUE(spinUntil([&] { return r.screen->cards()[0]->findChildren<QLabel*>().size() > 0; }));
  const auto cardTexts = [&](std::size_t i) {
    QStringList texts;
    for (QLabel* label : r.screen->cards()[i]->findChildren<QLabel*>()) texts << label->text();
    return texts.join(u'|');
  };
  // The figure is the answer's total balance of 1500.00, so from here on the card's report is
  // known to have arrived.
  ASSERT_TRUE(spinUntil([&] { return cardTexts(0).contains(QStringLiteral("৳1,500.00")); }));

  // A click on a card opens its view; its report is the card's, asked once.
  QTest::mouseClick(r.screen->cards()[0], Qt::LeftButton);
  EXPECT_EQ(r.screen->state().view, LedgerReportView::agingCustomers);
  ASSERT_TRUE(r.shows(PageState::content));
  // Two parties and the totals row.
  EXPECT_EQ(r.screen->table(LedgerReportView::agingCustomers)->tableModel()->rowCount(), 3);
  QTest::mouseClick(r.screen->cards()[2], Qt::LeftButton);
  EXPECT_EQ(r.screen->state().view, LedgerReportView::cash);
  ASSERT_TRUE(r.shows(PageState::content));
  r.chooseView(LedgerReportView::agingSuppliers);
  ASSERT_TRUE(r.shows(PageState::content));
  // Lets anything still queued run first; otherwise a second request on its way would be missed by
  // the counts below.
  test::drainEvents();
  EXPECT_EQ(r.requests(kReportAgingCustomers).size(), 1u);
  EXPECT_EQ(r.requests(kReportAgingSuppliers).size(), 1u);
  EXPECT_EQ(r.requests(kReportCash).size(), 1u);

  // Back to customers: its key was let go, so it is asked again; page 2 asks page 2.
  r.chooseView(LedgerReportView::customers);
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportCustomers).size() == 2; }));
  ASSERT_TRUE(r.shows(PageState::content));
  EXPECT_TRUE(r.screen->pager()->isVisibleTo(r.screen)) << "120 at 50 is three pages";
  // Goes through the state rather than the pager's button; another page is another key and so
  // another request.
  r.screen->set(withReportPage(r.screen->state(), 2));
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportCustomers).size() == 3; }));
  EXPECT_EQ(reportPageOf(r.requests(kReportCustomers)[2]), 2);
}

TEST(LedgerReportsScreen, AFailedReportShowsItsRetryWhileTheRestStaysUsable) {
  ReportsRig r;
  // Registered before start(), so the first open already meets the refusals. One path feeds the
  // suppliers view, the other the second card, which covers both kinds of failure at once.
  r.rig.service.on("GET", kReportSuppliers, FakeAnswer::json(Json{{"message", "No"}}, 403));
  r.rig.service.on("GET", kReportAgingSuppliers, FakeAnswer::json(Json{{"message", "No"}}, 403));
  r.start();
  r.open();
  ASSERT_TRUE(r.shows(PageState::content));
  r.chooseView(LedgerReportView::suppliers);
  ASSERT_TRUE(r.shows(PageState::failed));
  EXPECT_TRUE(r.screen->heading()->isVisibleTo(r.screen));
  EXPECT_TRUE(r.screen->periodPicker()->isEnabled() && r.screen->periodPicker()->isVisibleTo(r.screen));
  EXPECT_TRUE(r.screen->searchField()->isEnabled() && r.screen->searchField()->isVisibleTo(r.screen));
  EXPECT_TRUE(r.screen->owingChip()->isVisibleTo(r.screen));
  EXPECT_TRUE(r.screen->fileButtons()->pdfButton()->isEnabled());

  // The failed card shows a dash and no hint; the others their figures.
  ASSERT_TRUE(spinUntil([&] { return r.requests(kReportAgingSuppliers).size() >= 1; }));
  test::drainEvents();
  // Leaves out hidden and empty labels, so the number of texts tells whether the hint is gone: the
  // failed card keeps two, one of them the dash.
  const auto labelsOf = [&](std::size_t i) {
    QStringList texts;
    for (QLabel* label : r.screen->cards()[i]->findChildren<QLabel*>())
      if (label->isVisibleTo(r.screen->cards()[i]) && !label->text().isEmpty()) texts << label->text();
    return texts;
  };
  ASSERT_TRUE(spinUntil([&] { return labelsOf(1).contains(QStringLiteral("—")); }));
  EXPECT_EQ(labelsOf(1).size(), 2) << labelsOf(1).join(u'|').toStdString();
  EXPECT_TRUE(labelsOf(0).contains(QStringLiteral("2 customers")));

  // Its retry asks that key again and shows the answer.
  r.rig.service.on("GET", kReportSuppliers, FakeAnswer::json(test::suppliersReportJson(1)));
  auto* retry = r.screen->states()->errorState()->findChild<QPushButton*>();
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(r.shows(PageState::content));
  // One refused request and one from the button: the refusal was not repeated without being asked.
  EXPECT_EQ(r.requests(kReportSuppliers).size(), 2u);

  // The chips still work.
  r.chooseView(LedgerReportView::cash);
  ASSERT_TRUE(r.shows(PageState::content));
}

// The last row of a report table is the sum and belongs to no party, so it must not lead anywhere
// by mouse or by key.
TEST(LedgerReportsScreen, RowsOpenTheirLedgerAndTheTotalsRowNothing) {
  struct Case {
    LedgerReportView view;
    int rows;  // with the totals row
    const char* first;
  };
  // Rows count the parties plus one: 50, 1 and 2 become 51, 2 and 3. Both supplier views lead to
  // the same ledger, because their first rows share the id s-1.
  const Case cases[] = {
      {LedgerReportView::customers, 51, "/pos/dues/c-1"},
      {LedgerReportView::suppliers, 2, "/shop/suppliers/s-1"},
      {LedgerReportView::agingSuppliers, 3, "/shop/suppliers/s-1"},
  };
  ReportsRig r;
  r.start();
  r.open();
  for (const Case& c : cases) {
    SCOPED_TRACE(ledgerReportViewKey(c.view));
    r.chooseView(c.view);
    ASSERT_TRUE(r.shows(PageState::content));
    DataTable* table = r.screen->table(c.view);
    // Waits for the row count too, since the page may still count as showing content before this
    // table is filled.
    ASSERT_TRUE(spinUntil([&] { return table->tableModel()->rowCount() == c.rows; }));
    EXPECT_EQ(table->tableModel()->idAt(c.rows - 1), kReportTotalsId);
    r.opened.clear();
    // The rectangle is in the viewport's coordinates, which is why the click goes to the viewport
    // and not to the table.
    const QRect total = table->visualRect(table->tableModel()->index(c.rows - 1, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, total.center());
    EXPECT_TRUE(r.opened.empty()) << "a tap on the totals row does nothing";
    const QRect first = table->visualRect(table->tableModel()->index(0, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(r.opened, std::vector<QString>{QString::fromLatin1(c.first)});
    // The keys of the kit's table: Down to the next row, Enter opens it; on the totals row nothing.
    if (c.rows < 3) continue;
    // Reached with at least two parties, as Down from the first row must land on another party and
    // not on the totals.
    r.opened.clear();
    table->setFocus();
    table->setCurrentId(table->tableModel()->idAt(0));
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    table->setCurrentId(kReportTotalsId);
    QTest::keyClick(table, Qt::Key_Return);
    // Enter was pressed twice, on the second party and on the totals row; a single entry proves
    // that the latter opened nothing.
    ASSERT_EQ(r.opened.size(), 1u);
    EXPECT_NE(r.opened[0], QString::fromLatin1(c.first)) << "the second row's, not the first's";
  }
  r.opened.clear();
  r.screen->heading()->backButton()->click();
  EXPECT_EQ(r.opened, std::vector<QString>{QStringLiteral("/shop/reports")});
}

// Without the context the page must stay blank and the service must not be asked.
TEST(LedgerReportsScreen, ShowsNothingAndAsksNothingWithoutTheCounterContext) {
  ReportsRig r;
  r.start(false);
  r.open();
  // Waits for the failure itself; checked earlier, the page would be blank merely because the
  // context was still loading.
  ASSERT_TRUE(spinUntil([&] { return r.rig.container->read(posContextProvider).hasError(); }));
  // Gives a request that should not exist the chance to appear before the log is read.
  test::drainEvents();
  EXPECT_FALSE(r.screen->scroller()->isVisibleTo(r.screen));
  EXPECT_TRUE(r.requests(kReportCustomers).empty());
  EXPECT_TRUE(r.requests(kReportCash).empty());
}

TEST(LedgerReportsScreen, Screenshots) {
  struct Shot {
    const char* name;
    LedgerReportView view;
    bool allTime;
  };
  const Shot shots[] = {
      {"ledger_reports_customers", LedgerReportView::customers, false},
      {"ledger_reports_suppliers", LedgerReportView::suppliers, false},
      {"ledger_reports_aging_customers", LedgerReportView::agingCustomers, false},
      {"ledger_reports_aging_suppliers", LedgerReportView::agingSuppliers, false},
      {"ledger_reports_cash_all_time", LedgerReportView::cash, true},
  };
  // Six rows keep the picture short and still show each mix of name and phone twice.
  ReportsRig r("en", 6);
  r.start();
  test::inEachLook(QSize(1240, 900), [&](QWidget& window, const QString& tag) {
    // A new screen for each look, over the one signed-in container. The callback is empty because
    // nothing is tapped.
    auto* screen = new LedgerReportsScreen(*r.rig.container, {}, &window);
    screen->resize(window.size());
    screen->show();
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      LedgerReportsState next = withReportViewChip(screen->state(), shot.view);
      // Set outright for every shot, so the all-time period of the last one does not carry over
      // into another.
      next.period = shot.allTime ? LedgerPeriod::everything() : lastDays(90, dhakaToday().date);
      screen->set(next);
      ASSERT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::content; }));
      test::drainEvents();
      // The page grows to its full content before it is drawn, so the picture is not cut at the
      // height of the window.
      screen->page()->adjustSize();
      test::saveScreenshot(*screen->page(), QString::fromLatin1(shot.name) + u'_' + tag);
    }
    // Removed before the next look begins, so that no older screen goes on using the shared
    // container.
    delete screen;
  });
}

}  // namespace
}  // namespace ivrelt
