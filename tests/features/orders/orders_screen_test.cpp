// The orders page offscreen against the fake service: tabs with their counts, the search pause,
// chips, the selection and the bulk actions with their toasts and failure lists, stepping with
// the keys, the address it follows and the CSV export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/ui/busy_button.h"
#include "core/ui/count_chip.h"
#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "features/orders/model/orders_list.h"
#include "orders_screen_rig.h"
#include "support/list_keys.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Each test builds its own rig, opens an OrdersScreen at an address and works it with clicks, keys
// or direct calls. What happened is read back from the addresses collected in r.opened, the
// requests the fake service received and the widgets themselves. The search pause and the list's
// reload run on clocks stepped by hand, while answers coming through the event loop are awaited
// with spinUntil. An answer the first load depends on has to be scripted before open(), and the
// tests of the bulk buttons call settleAccess() before they look at them.
constexpr char kListPath[] = "/api/v1/app/orders";

// Hidden tabs are left out, so a position in the result matches a chip's index only while the tabs
// before it are visible.
QStringList tabTexts(OrdersScreen& screen) {
  QStringList out;
  for (QPushButton* b : screen.tabs()->buttons()) {
    if (b->isVisible()) out.push_back(b->text());
  }
  return out;
}

TEST(OrdersScreen, TabsShowTheirCountsAndOpenTheirAddress) {
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open(QStringLiteral("/orders?q=rupa&payment=PAID"));
  // The counts come with an answer from the service. Once Pending shows its 7, the other figures
  // can be read without waiting.
  ASSERT_TRUE(spinUntil([&] { return screen.tabs()->chip(1)->countText() == QStringLiteral("7"); }));
  // The count is a figure of its own beside the label, not part of it.
  const QStringList tabs = tabTexts(screen);
  EXPECT_EQ(tabs.value(0), QStringLiteral("All"));
  EXPECT_EQ(screen.tabs()->chip(0)->countText(), QString()) << "All never shows a number";
  EXPECT_EQ(tabs.value(1), QStringLiteral("Pending"));
  EXPECT_EQ(tabs.value(2), QStringLiteral("Held"));
  EXPECT_EQ(screen.tabs()->chip(2)->countText(), QStringLiteral("3"));
  EXPECT_EQ(screen.tabs()->chip(4)->countText(), QString()) << "a status without an entry shows no number";
  EXPECT_TRUE(screen.tabs()->buttons()[0]->isChecked());

  screen.tabs()->buttons()[2]->click();
  ASSERT_FALSE(r.opened.empty());
  // Only the tab's part of the address changes: payment and search survive the click. They are
  // also written in a fixed order, as the page was opened with q before payment.
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders?view=held&payment=PAID&q=rupa"));
  EXPECT_TRUE(screen.tabs()->buttons()[2]->isChecked());

  // Held and a status at once is no tab.
  screen.routeUpdated(test::matchOf(QStringLiteral("/orders?view=held&status=PENDING")));
  // Held was checked just above, so this also proves that the old mark is taken away.
  for (QPushButton* b : screen.tabs()->buttons()) EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
}

TEST(OrdersScreen, TheListIsWorkedFromTheKeyboard) {
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open();
  // Qt sends keyboard focus and shortcuts to the active window, so the window must be active
  // before any key is tried.
  QApplication::setActiveWindow(&r.window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&r.window));
  // The address list and the refresh count are passed as lambdas, so the shared check can read
  // them afresh instead of a value fixed here.
  test::expectListKeys({.search = screen.searchField(),
                        .table = screen.frame()->table(),
                        .opened = [&r] { return r.opened; },
                        .refreshes = [&r] { return static_cast<int>(r.requests("GET", kListPath).size()); }});
}

TEST(OrdersScreen, ASearchWaitsForAPauseInTyping) {
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open();
  QLineEdit* search = screen.searchField();
  search->setText(QStringLiteral("ab"));
  r.screenClock->advance(200ms);
  search->setText(QStringLiteral("abc"));
  // The second change restarts the pause. By now 200 + 349 = 549 ms have gone since "ab", so a
  // pause counted from the first text would already have ended.
  r.screenClock->advance(349ms);
  EXPECT_TRUE(r.opened.empty());
  r.screenClock->advance(1ms);
  // One address for two changes: "ab" is never searched.
  ASSERT_EQ(r.opened.size(), 1u);
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders?q=abc"));
  EXPECT_EQ(screen.query().q, QStringLiteral("abc"));

  // A blank after the word is the same search.
  search->setText(QStringLiteral("abc "));
  r.screenClock->advance(350ms);
  EXPECT_EQ(r.opened.size(), 1u);
  // The list also asked for its rows when the page opened, so every list request is looked through
  // for the one with the new search.
  ASSERT_TRUE(spinUntil([&] {
    for (const FakeRequest& q : r.requests("GET", kListPath))
      if (test::queryMap(q)["q"] == "abc") return true;
    return false;
  }));
}

TEST(OrdersScreen, FilterChipsRemoveTheirFilter) {
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open(QStringLiteral("/orders?status=PENDING&q=x&customer=c1&range=week&flagged=true"));
  const QList<QPushButton*> chips = screen.chipButtons();
  // The chips are indexed up to 2 below, so a shorter list has to stop the test here.
  ASSERT_GE(chips.size(), 3);
  EXPECT_EQ(chips[0]->text(), QStringLiteral("Last 7 days"));
  // The address holds five parameters but the button counts 2: the tab's status and the search,
  // for example, are no filters of the dialog.
  EXPECT_TRUE(screen.filtersButton()->text().endsWith(QStringLiteral("2")));
  // The customer's chip keeps the tab only: no search, no filters.
  chips[2]->click();
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders?status=PENDING"));
  // The field has to be emptied along with the query, or it would show a search that the list no
  // longer applies.
  EXPECT_TRUE(screen.searchField()->text().isEmpty());
  EXPECT_FALSE(screen.chipsShown());
}

TEST(OrdersScreen, TheEmptyStateSaysWhetherFiltersHideOrders) {
  test::OrdersScreenRig r;
  // A page without rows and a total of 0. It is scripted before the page opens so that the first
  // load already finds nothing.
  r.rig.service.on("GET", kListPath, FakeAnswer::json(test::orderPageJson({}, 1, 0)));
  OrdersScreen& screen = r.open(QStringLiteral("/orders?q=zzz"));
  ASSERT_TRUE(spinUntil([&] { return screen.frame()->states()->state() == PageState::empty; }));
  EXPECT_EQ(screen.frame()->view().emptyTitle, QStringLiteral("No orders here"));
  EXPECT_EQ(screen.frame()->view().emptyBody, QStringLiteral("Nothing matches these filters."));
  EXPECT_FALSE(screen.emptyClearButton()->isVisibleTo(&screen)) << "a search alone sets no dialog filter";
  screen.routeUpdated(test::matchOf(QStringLiteral("/orders?q=zzz&payment=PAID")));
  ASSERT_TRUE(spinUntil([&] { return screen.frame()->states()->state() == PageState::empty; }));
  ASSERT_TRUE(screen.emptyClearButton()->isVisibleTo(&screen));
  screen.emptyClearButton()->click();
  // The button drops what the dialog sets, here payment=PAID, and leaves the search in place.
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders?q=zzz"));
}

TEST(OrdersScreen, WithATickedRowATapTicksInsteadOfOpening) {
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open();
  screen.tapRow(QStringLiteral("o1"));
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders/o1"));
  EXPECT_EQ(screen.openId(), QStringLiteral("o1"));
  EXPECT_EQ(screen.detailSide(), r.childArea);

  // One ticked row is enough to change what a tap means, until no row is ticked any more.
  screen.frame()->table()->toggleTick(QStringLiteral("o2"));
  const size_t opened = r.opened.size();
  screen.tapRow(QStringLiteral("o3"));
  // The number of addresses is compared because the last one would look the same if nothing had
  // been opened.
  EXPECT_EQ(r.opened.size(), opened);
  EXPECT_EQ(screen.selected(), (QStringList{QStringLiteral("o2"), QStringLiteral("o3")}));
  // Tapping a ticked row unticks it. When the last tick is gone, the tap on o4 opens an order
  // again.
  screen.tapRow(QStringLiteral("o2"));
  screen.tapRow(QStringLiteral("o3"));
  EXPECT_TRUE(screen.selected().isEmpty());
  screen.tapRow(QStringLiteral("o4"));
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders/o4"));

  // Moving to another order keeps the selection; a new query empties it.
  screen.frame()->table()->toggleTick(QStringLiteral("o5"));
  screen.routeUpdated(test::matchOf(QStringLiteral("/orders/o6")));
  // The path names another order but the query is the same, so the list and its ticks still belong
  // together.
  EXPECT_EQ(screen.selected(), QStringList{QStringLiteral("o5")});
  screen.routeUpdated(test::matchOf(QStringLiteral("/orders/o6?status=PENDING")));
  // Here the order stays o6 and only the query differs. Ticks kept from the old list could send a
  // bulk action to orders the new one does not show.
  EXPECT_TRUE(screen.selected().isEmpty());
}

TEST(OrdersScreen, AltArrowsStepThroughTheLoadedRows) {
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open();
  QWidget* focus = screen.frame()->table();
  focus->setFocus();
  QTest::keyClick(focus, Qt::Key_Up, Qt::AltModifier);
  ASSERT_FALSE(r.opened.empty());
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders/o1")) << "nothing open: the first row";
  QTest::keyClick(focus, Qt::Key_Up, Qt::AltModifier);
  // o1 is open after the first key, so there is no row above it to step to and no address is
  // added.
  EXPECT_EQ(r.opened.size(), 1u) << "up on the first row";
  QTest::keyClick(focus, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders/o2"));
  screen.routeUpdated(test::matchOf(QStringLiteral("/orders/o20")));
  // Taken after the route has moved to o20, so only what the key itself opens would be counted.
  const size_t before = r.opened.size();
  QTest::keyClick(focus, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(r.opened.size(), before) << "down on the last loaded row loads nothing and opens nothing";
}

TEST(OrdersScreen, F5RefreshesTheCountsAndTheList) {
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open();
  // Both totals are taken before the key, so the waits measure one more request of each kind
  // rather than a fixed number.
  const size_t lists = r.requests("GET", kListPath).size();
  const size_t counts = r.requests("GET", "/api/v1/app/orders/counts").size();
  QTest::keyClick(screen.frame()->table(), Qt::Key_F5);
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", kListPath).size() == lists + 1; }));
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", "/api/v1/app/orders/counts").size() == counts + 1; }));
}

TEST(OrdersScreen, BulkConfirmTellsWhatChangedAndListsWhatDidNot) {
  test::OrdersScreenRig r;
  // Two failures of different kinds: o2 is one of the loaded rows, the other id is not.
  r.rig.service.on("POST", "/api/v1/app/orders/bulk/status",
                   FakeAnswer::json(Json{{"updated", 3},
                                         {"skipped", 1},
                                         {"failed", Json::array({{{"id", "o2"}, {"reason", "Already shipped"}},
                                                                 {{"id", "elsewhere-123456"}, {"reason", "Gone"}}})}}));
  OrdersScreen& screen = r.open();
  r.settleAccess();
  // Ticked against the rows' order: the ids go in the order they were ticked.
  screen.frame()->table()->toggleTick(QStringLiteral("o3"));
  screen.frame()->table()->toggleTick(QStringLiteral("o2"));
  ASSERT_TRUE(screen.confirmButton()->isVisible());
  const size_t lists = r.requests("GET", kListPath).size();
  screen.confirmButton()->click();
  QDialog* problems = nullptr;
  // The dialog appears only after the service has answered, so it is looked up by name again on
  // each turn of the wait.
  ASSERT_TRUE(spinUntil([&] {
    problems = r.window.findChild<QDialog*>(QStringLiteral("ordersBulkProblems"));
    return problems != nullptr && problems->isVisible();
  }));
  const std::vector<FakeRequest> sent = r.requests("POST", "/api/v1/app/orders/bulk/status");
  ASSERT_EQ(sent.size(), 1u);
  // The parsed bodies are compared, so spacing does not matter, but the order of the ids in the
  // array does.
  EXPECT_EQ(Json::parse(sent[0].body), (Json{{"ids", {"o3", "o2"}}, {"status", "CONFIRMED"}}));
  // The toast adds the failures to the skipped orders: 1 skipped and 2 failed make 3.
  EXPECT_EQ(r.shownMessage(), QStringLiteral("3 updated, 3 skipped"));
  EXPECT_TRUE(screen.selected().isEmpty());
  QStringList lines;
  for (QLabel* label : problems->findChildren<QLabel*>()) lines.push_back(label->text());
  // A failed order found among the loaded rows is named by its order number.
  EXPECT_TRUE(lines.contains(QStringLiteral("#N-o2")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Already shipped")));
  // An order that is not loaded has no number to show, so the first eight characters of its id are
  // used: elsewhere-123456 becomes #elsewher.
  EXPECT_TRUE(lines.contains(QStringLiteral("#elsewher")));
  problems->findChild<QPushButton*>(QStringLiteral("ordersBulkProblemsClose"))->click();
  // Every list and the counts load again: the saved page at once, then the service's.
  ASSERT_TRUE(spinUntil([&] {
    // A step of zero moves no time but lets work already due on the list's clock run. It is
    // repeated on every turn because the reload may be queued only during the wait.
    r.listClock->advance(0ms);
    return r.requests("GET", kListPath).size() > lists;
  }));
}

TEST(OrdersScreen, AFailedBulkConfirmKeepsTheSelection) {
  test::OrdersScreenRig r;
  r.rig.service.on("POST", "/api/v1/app/orders/bulk/status", FakeAnswer::json(Json{{"message", "Not now"}}, 409));
  OrdersScreen& screen = r.open();
  r.settleAccess();
  screen.frame()->table()->toggleTick(QStringLiteral("o1"));
  // The action is run directly and to its end, so the checks below need no waiting.
  test::run(screen.bulkConfirm());
  EXPECT_EQ(r.shownMessage(), QStringLiteral("Not now"));
  // Nothing was changed, so the tick stays and the same orders can be confirmed again without
  // picking them anew.
  EXPECT_EQ(screen.selected(), QStringList{QStringLiteral("o1")});
  EXPECT_TRUE(screen.confirmButton()->isEnabled());
}

TEST(OrdersScreen, BulkBookingAsksFirst) {
  test::OrdersScreenRig r;
  r.rig.service.on("POST", "/api/v1/app/orders/bulk/courier",
                   FakeAnswer::json(Json{{"queued", 2}, {"skipped", Json::array()}}));
  OrdersScreen& screen = r.open();
  r.settleAccess();
  screen.frame()->table()->toggleTick(QStringLiteral("o2"));
  screen.frame()->table()->toggleTick(QStringLiteral("o1"));
  // posts is the total number of booking requests after the round: none after the refusal, one
  // after the confirmation.
  struct Case {
    const char* name;
    const char* button;
    size_t posts;
  };
  // The refusal has to come first. It keeps the selection, which the second round then books,
  // while a success empties it.
  for (const Case c : {Case{"refused", "confirmCancel", 0}, Case{"confirmed", "confirmOk", 1}}) {
    SCOPED_TRACE(c.name);
    screen.bookButton()->click();
    // A QPointer turns null when its dialog is deleted, so the last wait of the round can look at
    // it even if the dialog is gone by then.
    QPointer<ConfirmDialog> ask;
    ASSERT_TRUE(spinUntil([&] {
      // Only a visible dialog counts, because one from the round before may still be a child of
      // the window.
      for (ConfirmDialog* d : r.window.findChildren<ConfirmDialog*>())
        if (d->isVisible()) ask = d;
      return ask != nullptr;
    }));
    EXPECT_TRUE(screen.bookButton()->isEnabled() == false) << "busy while it asks";
    ask->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    // A refusal gives the button back, while a success empties the selection, so either one ends
    // the round.
    ASSERT_TRUE(spinUntil([&] { return screen.bookButton()->isEnabled() || screen.selected().isEmpty(); }));
    ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/orders/bulk/courier").size() == c.posts; }));
    // The old dialog has to be gone before the next click, or the next round could take it for the
    // new one.
    ASSERT_TRUE(spinUntil([&] { return ask == nullptr || !ask->isVisible(); }));
  }
  ASSERT_TRUE(spinUntil([&] { return r.shownMessage() == QStringLiteral("2 parcels queued for booking."); }));
  EXPECT_EQ(Json::parse(r.requests("POST", "/api/v1/app/orders/bulk/courier")[0].body), (Json{{"ids", {"o2", "o1"}}}));
  EXPECT_TRUE(screen.selected().isEmpty());
}

// A booking whose outcome is unknown goes again under its key; a known refusal frees the
// selection for a new booking, and so does a success.
TEST(OrdersScreen, ABulkBookingKeepsItsKeyOnlyWhileItsOutcomeIsUnknown) {
  test::OrdersScreenRig r;
  // The answers are used up in order: 503 leaves the outcome unknown, 422 is a refusal, and the
  // third books.
  r.rig.service.onSequence("POST", "/api/v1/app/orders/bulk/courier",
                           {FakeAnswer::json(Json{{"message", "Try again"}}, 503),
                            FakeAnswer::json(Json{{"message", "Courier is down"}}, 422),
                            FakeAnswer::json(Json{{"queued", 2}, {"skipped", Json::array()}})});
  OrdersScreen& screen = r.open();
  r.settleAccess();
  screen.frame()->table()->toggleTick(QStringLiteral("o1"));
  screen.frame()->table()->toggleTick(QStringLiteral("o2"));
  // posts is the running total of booking requests, not those of this call. An ASSERT that fails
  // in here leaves only the lambda, and the test goes on after it.
  const auto book = [&](size_t posts) {
    screen.bookButton()->click();
    QPointer<ConfirmDialog> ask;
    ASSERT_TRUE(spinUntil([&] {
      for (ConfirmDialog* d : r.window.findChildren<ConfirmDialog*>())
        if (d->isVisible()) ask = d;
      return ask != nullptr;
    }));
    ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
    ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/orders/bulk/courier").size() == posts; }));
    // The request being sent is not enough: the screen must also have dealt with the answer before
    // the selection is checked or the button is clicked again.
    ASSERT_TRUE(spinUntil([&] { return screen.bookButton()->isEnabled() || screen.selected().isEmpty(); }));
  };
  book(1);
  EXPECT_EQ(screen.selected().size(), 2);
  book(2);
  EXPECT_EQ(screen.selected().size(), 2);
  book(3);
  const auto posts = r.requests("POST", "/api/v1/app/orders/bulk/courier");
  // Two missing headers would compare equal, so the key has to be shown to exist first.
  ASSERT_TRUE(posts[0].header("idempotency-key").has_value());
  EXPECT_EQ(posts[0].header("idempotency-key"), posts[1].header("idempotency-key"));
  // The repeat carries the same orders in the same order, so the key still stands for the same
  // booking.
  EXPECT_EQ(posts[0].body, posts[1].body);
  // The 422 settled the second attempt, so the third gets a key of its own although the same rows
  // are ticked.
  EXPECT_NE(posts[2].header("idempotency-key"), posts[1].header("idempotency-key"));
  EXPECT_TRUE(screen.selected().isEmpty());

  // A new selection after a success is a new booking.
  r.rig.service.on("POST", "/api/v1/app/orders/bulk/courier",
                   FakeAnswer::json(Json{{"queued", 1}, {"skipped", Json::array()}}));
  screen.frame()->table()->toggleTick(QStringLiteral("o1"));
  // The button may still be hidden or busy from the last booking, and a click would then do
  // nothing.
  ASSERT_TRUE(spinUntil([&] { return screen.bookButton()->isVisible() && screen.bookButton()->isEnabled(); }));
  book(4);
  EXPECT_NE(r.requests("POST", "/api/v1/app/orders/bulk/courier")[3].header("idempotency-key"),
            posts[2].header("idempotency-key"));
}

TEST(OrdersScreen, ButtonsFollowTheMembersRights) {
  test::OrdersScreenRig r({"orders.read"});
  OrdersScreen& screen = r.open();
  r.settleAccess();
  // With a row ticked, an empty selection cannot be the reason why the bulk buttons are hidden.
  screen.frame()->table()->toggleTick(QStringLiteral("o1"));
  EXPECT_FALSE(screen.confirmButton()->isVisible());
  EXPECT_FALSE(screen.bookButton()->isVisible());
  EXPECT_FALSE(screen.newOrderButton()->isVisible());
  EXPECT_TRUE(screen.incompleteButton()->isVisible());
}

TEST(OrdersScreen, ExportsTheFilteredOrders) {
  test::OrdersScreenRig r;
  r.rig.service.on("GET", "/api/v1/app/exports/orders", FakeAnswer::text("Order,Total\n1001,250.00\n"));
  QTemporaryDir dir;
  // The path that the faked save dialog gives back. The temporary folder and the file in it go
  // when the test ends.
  r.dialogs->answer = dir.filePath(QStringLiteral("out.csv"));
  OrdersScreen& screen = r.open(QStringLiteral("/orders?status=PENDING&from=2026-12-01&to=2026-12-02&q=rupa"));
  test::run(screen.exportCsv());
  ASSERT_EQ(r.dialogs->asked.size(), 1u);
  // Only the two ends of the suggested name are checked, so the part between them is left open.
  EXPECT_TRUE(r.dialogs->asked[0].suggestedName.startsWith(QStringLiteral("orders-")));
  EXPECT_TRUE(r.dialogs->asked[0].suggestedName.endsWith(QStringLiteral(".csv")));
  const std::vector<FakeRequest> sent = r.requests("GET", "/api/v1/app/exports/orders");
  ASSERT_EQ(sent.size(), 1u);
  // The days are the shop's, six hours ahead of UTC: 1 December begins at 18:00Z on 30 November,
  // and 2 December ends at 17:59:59.999Z. Both days are therefore covered in full.
  EXPECT_EQ(test::queryList(sent[0]),
            (std::vector<std::string>{"status=PENDING", "q=rupa", "from=2026-11-30T18:00:00.000Z",
                                      "to=2026-12-02T17:59:59.999Z", "page=1", "limit=20", "sortBy=placedAt",
                                      "sortOrder=desc"}));
  QFile file(*r.dialogs->answer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file starts with the UTF-8 byte order mark, which the service's text does not have;
  // spreadsheet programs use it to recognise the encoding. The escape ends after BF only because O
  // is no hex digit.
  EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBFOrder,Total\n1001,250.00\n"));
}

TEST(OrdersScreen, TheFiltersDialogsAnswerIsAppliedOnlyWhenItDiffers) {
  // The fake reads this by reference on every call, so setting it between calls changes the
  // dialog's next answer. Empty means cancelled.
  std::optional<OrdersQuery> answer;
  OpenOrdersFilters fake = [&answer](QWidget*, OrdersQuery) -> QCoro::Task<std::optional<OrdersQuery>> {
    co_return answer;
  };
  test::OrdersScreenRig r;
  OrdersScreen& screen = r.open(QStringLiteral("/orders?status=PENDING"), fake);
  test::run(screen.openFilters());
  EXPECT_TRUE(r.opened.empty()) << "cancelled";
  answer = screen.query();
  test::run(screen.openFilters());
  EXPECT_TRUE(r.opened.empty()) << "the same query";
  OrdersQueryEdit edit;
  edit.paymentStatus = std::optional<QString>(QStringLiteral("PAID"));
  // The edit names the payment status alone; the copy keeps the rest, so status=PENDING is still
  // in the address.
  answer = screen.query().copyWith(edit);
  test::run(screen.openFilters());
  ASSERT_EQ(r.opened.size(), 1u);
  EXPECT_EQ(r.opened.back(), QStringLiteral("/orders?status=PENDING&payment=PAID"));
}

TEST(OrdersScreen, AFailedNextPageOffersARetry) {
  test::OrdersScreenRig r;
  // The first page holds 20 of 45 orders, so there is a next page to ask for, and that one fails
  // each time.
  r.rig.service.on("GET", kListPath, [](const FakeRequest& q) {
    if (test::queryMap(q)["page"] == "2") return FakeAnswer::json(Json{{"message", "down"}}, 503);
    return FakeAnswer::json(test::orderPageJson(test::orderIds(1, 20), 1, 45));
  });
  OrdersScreen& screen = r.open();
  // The list is looked up by the screen's own query, so this is the very list on show; another
  // query would give another list.
  OrdersListController& list = r.rig.container->notifier(ordersListProvider(screen.query()));
  test::run(list.loadMore());
  ASSERT_TRUE(spinUntil([&] { return screen.frame()->view().loadMoreFailed; }));
  // The failed page takes nothing away: the 20 loaded rows and the total stay.
  EXPECT_EQ(screen.shownText()->text(), QStringLiteral("20 of 45"));
  QPushButton* more = screen.frame()->loadMoreButton();
  EXPECT_TRUE(more->isVisible());
  const size_t sent = r.requests("GET", kListPath).size();
  more->click();
  // The retry fails as well, since the answer is unchanged. What counts is that the click sends
  // one more request.
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", kListPath).size() == sent + 1; }));
}

}  // namespace
}  // namespace ivrelt
