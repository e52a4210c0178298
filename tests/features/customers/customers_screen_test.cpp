// The customers page and a customer's pane offscreen against the fake service: the search pause,
// the empty texts, the summary while loading, the failed further page and its retry, the row the
// address selects, the export, the orders pager, "All in Orders" by right and the links.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <QMenu>

#include "core/access/shop_access.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/detail_frame.h"
#include "core/ui/list_frame.h"
#include "core/ui/menu_chip.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "customers_screen_rig.h"
#include "features/customers/model/customers_view.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kCustomersListPath[] = "/api/v1/app/customers";

// The search text of each first-page list request, in the order sent. A request without q counts
// as an empty string, so the opening load appears as "".
std::vector<std::string> searchesSent(const test::CustomersScreenRig& r) {
  std::vector<std::string> out;
  // First pages only: a short list asks for its next page by itself.
  for (const FakeRequest& req : r.requests("GET", kCustomersListPath)) {
    std::map<std::string, std::string> query = test::customersQueryMap(req);
    if (query["page"] == "1") out.push_back(query["q"]);
  }
  return out;
}

// Drives the 350 ms pause by hand, so no real time passes while typing. The point under test is
// that a further keystroke starts the pause afresh and that the text is trimmed before it becomes
// the query.
TEST(CustomersScreen, TheSearchWaitsForAPauseAndSendsOnlyTheLastTrimmedText) {
  test::CustomersScreenRig r;
  r.scriptNinety();
  CustomersScreen& screen = r.open();
  // The unfiltered opening load is the one search so far; the counts below build on it.
  ASSERT_EQ(searchesSent(r).size(), 1u);
  screen.searchField()->setText(QStringLiteral("ab"));
  r.screenClock->advance(200ms);
  screen.searchField()->setText(QStringLiteral("abc "));
  // By now 549 ms have passed since "ab" but only 349 ms since "abc ". An unchanged query shows
  // that the first pause was dropped and the second is still running.
  r.screenClock->advance(349ms);
  EXPECT_EQ(screen.query().q, QString());
  // This completes the 350 ms since the last change, and the trailing blank is gone from the
  // query.
  r.screenClock->advance(1ms);
  EXPECT_EQ(screen.query().q, QStringLiteral("abc"));
  ASSERT_TRUE(spinUntil([&] { return searchesSent(r).size() == 2; }));
  // Lets any stray request come in before the exact list is compared, so a late "ab" would be
  // caught.
  test::drainEvents();
  EXPECT_EQ(searchesSent(r), (std::vector<std::string>{"", "abc"}));
  // Blanks only are no search: back to the first list, already loaded.
  screen.searchField()->setText(QStringLiteral("   "));
  r.screenClock->advance(350ms);
  // Compares the whole query with a default one, so neither blanks nor any other filter may
  // remain.
  EXPECT_EQ(screen.query(), CustomersQuery());
}

// The same empty answer must read differently by query: with no filter the shop has no customers,
// while with a segment chosen there are just no matches.
TEST(CustomersScreen, EmptyTextsTellNoCustomersFromNoMatches) {
  test::CustomersScreenRig r;
  r.rig.service.on("GET", kCustomersListPath, FakeAnswer::json(test::customersPageJson(Json::array(), 1, 0, false)));
  CustomersScreen& screen = r.open();
  EXPECT_EQ(screen.frame()->view().state, PageState::empty);
  EXPECT_EQ(screen.frame()->view().emptyTitle, QStringLiteral("No customers yet"));
  // The "Guest" chip.
  screen.segments()->buttons().at(4)->click();
  EXPECT_EQ(screen.query().segment, QStringLiteral("guest"));
  ASSERT_TRUE(spinUntil([&] { return screen.frame()->view().state == PageState::empty; }));
  EXPECT_EQ(screen.frame()->view().emptyTitle, QStringLiteral("No matches"));
  // The last list request must carry the segment, which shows that the filter went to the service
  // and was not applied to loaded rows.
  EXPECT_EQ(test::customersQueryMap(r.requests("GET", kCustomersListPath).back())["segment"], "guest");
}

// The count in the summary belongs to the loaded list. Before the first answer, and again right
// after a change of sort, the summary must name the sort without a count.
TEST(CustomersScreen, TheSummaryShowsTheSortAloneUntilTheListArrives) {
  test::CustomersScreenRig r;
  // The 400 ms delay holds the answer back long enough to look at the loading state. The page has
  // 3 rows but a total of 57, so the two numbers cannot be mistaken for each other, and hasNext is
  // false so no further page is asked for.
  r.rig.service.on("GET", kCustomersListPath,
                   FakeAnswer::json(test::customersPageJson(test::customerIds(1, 3), 1, 57, false)).withDelay(400ms));
  // Opened without settling, because waiting for content would skip the state under test.
  CustomersScreen& screen = r.open(QStringLiteral("/customers"), false);
  EXPECT_EQ(screen.summary()->text(), QStringLiteral("Last order"));
  EXPECT_EQ(screen.frame()->view().state, PageState::loading);
  ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() == 3; }));
  // 57 is the total from meta, not the 3 rows shown.
  EXPECT_EQ(screen.summary()->text(), QStringLiteral("Last order · 57 customers"));
  // The sort menu checks the current sort and applies another at once.
  const std::vector<Choice>& entries = screen.sortMenu()->entries();
  ASSERT_EQ(entries.size(), 4u);
  // Triggers the second entry directly, without opening the menu on screen.
  screen.sortMenu()->entryMenu()->actions().at(1)->trigger();
  EXPECT_EQ(screen.query().sortBy, QStringLiteral("totalSpent"));
  // Checked without waiting: the answer for the new sort is again 400 ms away, so the old count
  // must already be gone.
  EXPECT_EQ(screen.summary()->text(), QStringLiteral("Spent the most"));
  EXPECT_TRUE(screen.sortMenu()->entryMenu()->actions().at(1)->isChecked());
}

// A failure on a further page keeps the rows and turns the load-more button into a retry. Without
// the stop, each scroll to the end would send the failing request again.
TEST(CustomersScreen, AFailedFurtherPageStopsTheScrollUntilTryAgain) {
  test::CustomersScreenRig r;
  r.window.resize(1366, 700);
  r.rig.service.on("GET", kCustomersListPath, [](const FakeRequest& req) {
    const int page = std::max(1, std::atoi(test::customersQueryMap(req)["page"].c_str()));
    // Page 2 fails every time, so the retry at the end fails as well; the test looks only at what
    // was asked, not at a recovery.
    if (page == 2) return FakeAnswer::json(Json{{"message", "bad page"}}, 400);
    return FakeAnswer::json(test::customersPageJson(test::customerIds(1, 40), 1, 90, true));
  });
  CustomersScreen& screen = r.open();
  // The page number of each list request so far, in order; read anew on each call so it can be
  // used inside a wait.
  auto pagesAsked = [&] {
    std::vector<std::string> out;
    for (const FakeRequest& req : r.requests("GET", kCustomersListPath)) {
      out.push_back(test::customersQueryMap(req)["page"]);
    }
    return out;
  };
  QScrollArea* scroll = screen.frame()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Reaching the end of the scroll area is what asks for page 2.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  ASSERT_TRUE(spinUntil([&] { return screen.frame()->view().loadMoreFailed; }));
  QPushButton* more = screen.frame()->loadMoreButton();
  EXPECT_TRUE(more->isVisible());
  EXPECT_EQ(more->text(), QStringLiteral("Could not load more. Try again"));
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2"}));
  // The bar goes to the top first because a scroll bar set to the value it already has signals no
  // change, and the second jump would then prove nothing.
  scroll->verticalScrollBar()->setValue(0);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  test::drainEvents();
  EXPECT_EQ(pagesAsked().size(), 2u) << "scrolling does not ask again after a failure";
  // Only the button asks again, and it must repeat page 2 rather than skip to page 3 or start over
  // at page 1.
  more->click();
  ASSERT_TRUE(spinUntil([&] { return pagesAsked().size() == 3; }));
  EXPECT_EQ(pagesAsked().back(), "2");
}

// The address, not the list, decides which customer is open. c-3 is among the 90 listed, so its
// row is selected too; c-700 is not, yet its pane must load from its own request.
TEST(CustomersScreen, TheAddressSelectsTheRowAndOpensTheCustomerEvenWhenNotListed) {
  test::CustomersScreenRig r;
  r.scriptNinety();
  r.rig.service.on("GET", "/api/v1/app/customers/c-3", FakeAnswer::json(test::customerJson("c-3")));
  r.rig.service.on("GET", "/api/v1/app/customers/c-700",
                   FakeAnswer::json(test::customerJson("c-700", Json{{"firstName", "Late"}, {"lastName", "Comer"}})));
  // The pane also loads the customer's orders; an empty first page is enough here.
  r.rig.service.on("GET", "/api/v1/app/orders", FakeAnswer::json(test::customerOrdersJson(0, 1)));
  CustomersScreen& screen = r.open(QStringLiteral("/customers/c-3"));
  EXPECT_EQ(screen.detailSide(), r.childArea);
  // open() has waited for the rows, so the selection from the address can be checked at once.
  const QModelIndex current = screen.frame()->table()->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(screen.rows()->idAt(current.row()), QStringLiteral("c-3"));

  // A tap goes to the row's address; the pane follows.
  screen.frame()->table()->setCurrentIndex(screen.rows()->index(4, 0));
  r.go(QStringLiteral("/customers/c-700"));
  EXPECT_EQ(screen.detailSide(), r.childArea);
  // The pane was replaced by go(), so this waits on the new one, which starts its own load.
  ASSERT_TRUE(spinUntil([&] { return r.pane->states()->state() == PageState::content; }));
  EXPECT_EQ(r.pane->frame()->view().title, QStringLiteral("Late Comer"));
  EXPECT_EQ(r.pane->customerId(), QStringLiteral("c-700"));

  r.go(QStringLiteral("/customers"));
  // Without an id the detail side is no longer the area that holds the pane.
  EXPECT_NE(screen.detailSide(), r.childArea);
}

// The export carries the page's filters and sort but its own paging: page 1 and limit 20, although
// the list itself loads 40 at a time. The answer is text, written to the path the save dialog
// returns.
TEST(CustomersScreen, TheExportSendsTheQueryWithTheFixedFirstPageAndSavesTheText) {
  test::CustomersScreenRig r;
  r.scriptNinety();
  r.rig.service.on("GET", "/api/v1/app/exports/customers", FakeAnswer::text("id,name\nc-1,Rahim\n"));
  QTemporaryDir dir;
  r.dialogs->answer = dir.filePath(QStringLiteral("out.csv"));
  CustomersScreen& screen = r.open();
  // In order: the search text, the segment and the sort field. All three differ from the defaults,
  // so each must show up in the request.
  screen.apply({QStringLiteral("rah"), QStringLiteral("repeat"), QStringLiteral("ordersCount")});
  const QString expected = customersExportName();
  test::run(screen.exportCsv());
  ASSERT_EQ(r.dialogs->asked.size(), 1u);
  EXPECT_EQ(r.dialogs->asked[0].suggestedName, expected);
  const std::vector<FakeRequest> sent = r.requests("GET", "/api/v1/app/exports/customers");
  ASSERT_EQ(sent.size(), 1u);
  std::vector<std::string> query = test::customersQueryList(sent[0]);
  // Sorted so that the check covers exactly which parameters were sent, with no extras or repeats,
  // but not their order.
  std::sort(query.begin(), query.end());
  EXPECT_EQ(query, (std::vector<std::string>{"limit=20", "page=1", "q=rah", "segment=repeat", "sortBy=ordersCount",
                                             "sortOrder=desc"}));
  QFile file(*r.dialogs->answer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The saved file starts with the UTF-8 byte order mark, which the service's text lacks. The last
  // hex escape ends before "id" because i is not a hex digit.
  EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBFid,name\nc-1,Rahim\n"));
}

// The pane of c-1 with `count` orders for a member with the given rights.
struct PaneCase {
  const char* name;
  int orders;
  std::vector<std::string> rights;
  bool pager;
  bool allOrders;
};

// The two controls follow different rules: the pager depends on the number of orders, the link on
// orders.read. The third case keeps 11 orders but drops the right, so the pager stays while the
// link goes.
TEST(CustomerPane, ThePagerAppearsBeyondTenOrdersAndAllInOrdersNeedsTheRight) {
  const PaneCase cases[] = {
      {"ten orders", 10, {"customers.read", "orders.read"}, false, true},
      {"eleven orders", 11, {"customers.read", "orders.read"}, true, true},
      {"without orders.read", 11, {"customers.read"}, true, false},
  };
  for (const PaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so recorded requests and addresses do not carry over.
    test::CustomersScreenRig r(c.rights);
    r.scriptNinety();
    r.rig.service.on("GET", "/api/v1/app/customers/c-1", FakeAnswer::json(test::customerJson("c-1")));
    const int count = c.orders;
    r.rig.service.on("GET", "/api/v1/app/orders", [count](const FakeRequest& req) {
      const int page = std::max(1, std::atoi(test::customersQueryMap(req)["page"].c_str()));
      return FakeAnswer::json(test::customerOrdersJson(count, page));
    });
    r.open(QStringLiteral("/customers/c-1"));
    ASSERT_TRUE(spinUntil([&] { return r.pane->orderLines()->count() > 0; }));
    // The link depends on the member's rights, which come in a separate answer. Checking before it
    // arrives could see the button in its earlier state.
    ASSERT_TRUE(spinUntil([&] { return r.rig.container->read(accessProvider).hasValue(); }));
    test::drainEvents();
    // Ten rows in each case, since a page holds 10 and both 10 and 11 orders fill the first one.
    EXPECT_EQ(r.pane->orderLines()->count(), 10);
    // isVisibleTo asks whether the control would show if the pane did, so the result does not hang
    // on the state of the window around it.
    EXPECT_EQ(r.pane->pager()->isVisibleTo(r.pane), c.pager);
    EXPECT_EQ(r.pane->allOrdersButton()->isVisibleTo(r.pane), c.allOrders);
    if (c.allOrders) {
      r.pane->allOrdersButton()->click();
      EXPECT_EQ(r.opened.back(), QStringLiteral("/orders?customer=c-1"));
    }
    if (c.pager) {
      // Page 2 of 11 orders holds one row, so a count of 1 shows that the new page replaced the
      // old rows instead of joining them.
      r.pane->showOrdersPage(2);
      ASSERT_TRUE(spinUntil([&] { return r.pane->orderLines()->count() == 1; }));
      const std::vector<FakeRequest> sent = r.requests("GET", "/api/v1/app/orders");
      EXPECT_EQ(test::customersQueryMap(sent.back())["page"], "2");
      EXPECT_EQ(test::customersQueryMap(sent.back())["customerId"], "c-1");
    }
  }
}

// The links are built from what the service sends, so the phone and the email are chosen to need
// work: one has a plus, blanks and a dash, the other a question mark in the address.
TEST(CustomerPane, TheQuickActionsCopyAndOpenTheirLinks) {
  test::CustomersScreenRig r;
  r.scriptNinety();
  r.rig.service.on(
      "GET", "/api/v1/app/customers/c-1",
      FakeAnswer::json(test::customerJson("c-1", Json{{"phone", "+880 1711-000 001"}, {"email", "a?cc=boss@x.test"}})));
  r.rig.service.on("GET", "/api/v1/app/orders", FakeAnswer::json(test::customerOrdersJson(0, 1)));
  // The cursor "cur-2" tells that older messages follow, which is why the "Show more" button is
  // expected below.
  r.rig.service.on("GET", "/api/v1/app/customers/c-1/messages",
                   FakeAnswer::json(test::historyJson({"m-1", "m-2"}, "cur-2")));
  r.open(QStringLiteral("/customers/c-1"));
  ASSERT_TRUE(spinUntil([&] { return r.pane->messageRows()->count() == 2; }));
  r.pane->whatsappButton()->click();
  r.pane->emailButton()->click();
  ASSERT_EQ(r.launcher->opened.size(), 2u);
  // Only the digits of the phone are kept: "+880 1711-000 001" becomes 8801711000001.
  EXPECT_EQ(r.launcher->opened[0].toString(), QStringLiteral("https://wa.me/8801711000001"));
  EXPECT_EQ(r.launcher->opened[1].scheme(), QStringLiteral("mailto"));
  // The question mark must stay part of the address. Left as it is, it would start the query of
  // the mailto link and turn the rest into a cc field.
  EXPECT_FALSE(r.launcher->opened[1].hasQuery());
  EXPECT_EQ(r.pane->ordersStates()->state(), PageState::empty);
  EXPECT_TRUE(r.pane->moreMessages()->isVisibleTo(r.pane));
  EXPECT_EQ(r.pane->moreMessages()->label(), QStringLiteral("Show more"));
}

// QLabel by default guesses from the text whether it is rich text, so a label showing service text
// must be set to plain text for tags to appear as written.
TEST(CustomerPane, ServiceTextsShowAsWrittenNeverAsMarkup) {
  test::CustomersScreenRig r;
  r.scriptNinety();
  r.rig.service.on(
      "GET", "/api/v1/app/customers/c-1",
      FakeAnswer::json(test::customerJson("c-1", Json{{"firstName", "<b>Rahim</b>"}, {"city", "<i>Dhaka</i>"}})));
  r.rig.service.on("GET", "/api/v1/app/orders", FakeAnswer::json(test::customerOrdersJson(0, 1)));
  Json history = test::historyJson({"m-1"}, std::nullopt);
  // historyJson takes only ids, so the marked-up texts are put into the finished JSON.
  history["data"][0]["text"] = "<a href='x'>tap</a>";
  history["data"][0]["error"] = "<font color=red>down</font>";
  r.rig.service.on("GET", "/api/v1/app/customers/c-1/messages", FakeAnswer::json(history));
  r.open(QStringLiteral("/customers/c-1"));
  ASSERT_TRUE(spinUntil([&] { return r.pane->messageRows()->count() == 1; }));
  test::drainEvents();
  int marked = 0;
  for (const QLabel* label : r.pane->findChildren<QLabel*>()) {
    // Labels without a "<" are passed over, as their format makes no difference to this test.
    if (!label->text().contains(QLatin1Char('<'))) continue;
    ++marked;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  // Name, city, message text and message error each carry a tag, so at least four labels must have
  // been checked. Without this count the loop would also pass if none of them were shown.
  EXPECT_GE(marked, 4);
}

// One press must reach five addresses: two for the page and three for the open pane.
TEST(CustomersScreen, RefreshAsksAgainForTheListTheFiguresAndTheOpenCustomer) {
  test::CustomersScreenRig r;
  r.scriptNinety();
  r.rig.service.on("GET", "/api/v1/app/customers/c-1", FakeAnswer::json(test::customerJson("c-1")));
  r.rig.service.on("GET", "/api/v1/app/orders", FakeAnswer::json(test::customerOrdersJson(3, 1)));
  r.rig.service.on("GET", "/api/v1/app/customers/c-1/messages",
                   FakeAnswer::json(test::historyJson({"m-1"}, std::nullopt)));
  CustomersScreen& screen = r.open(QStringLiteral("/customers/c-1"));
  // Waits until the pane's messages and orders are shown, so their first requests are already in
  // the counts taken below.
  ASSERT_TRUE(spinUntil([&] { return r.pane->messageRows()->count() == 1 && r.pane->orderLines()->count() == 3; }));
  const std::vector<std::string> paths{"/api/v1/app/customers", "/api/v1/app/customers/stats",
                                       "/api/v1/app/customers/c-1", "/api/v1/app/orders",
                                       "/api/v1/app/customers/c-1/messages"};
  // Counts are compared with those before the press rather than with fixed numbers, because the
  // list may load further pages by itself.
  std::map<std::string, std::size_t> before;
  for (const std::string& path : paths) before[path] = r.requests("GET", path).size();
  screen.refreshButton()->click();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(spinUntil([&] { return r.requests("GET", path).size() > before[path]; }));
  }
  // The rows stay while the list loads again.
  EXPECT_GT(screen.rows()->rowCount(), 0);
}

// The pane's other loads hang on the customer itself: after a 404 it must show the failure and
// send no request for orders or messages.
TEST(CustomerPane, AnUnknownCustomerShowsOnlyItsFailureAndAsksNothingElse) {
  test::CustomersScreenRig r;
  r.scriptNinety();
  r.rig.service.on("GET", "/api/v1/app/customers/c-gone", FakeAnswer::json(Json{{"message", "Not found"}}, 404));
  r.open(QStringLiteral("/customers/c-gone"));
  ASSERT_TRUE(spinUntil([&] { return r.pane->states()->state() == PageState::failed; }));
  // Gives any wrongly started request time to arrive, since the checks below look for something
  // that must not happen.
  test::drainEvents();
  EXPECT_TRUE(r.requests("GET", "/api/v1/app/orders").empty());
  EXPECT_TRUE(r.requests("GET", "/api/v1/app/customers/c-gone/messages").empty());
}

}  // namespace
}  // namespace ivrelt
