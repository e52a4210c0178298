// The parcel buttons and the shipments page over the fake service: each action's request, the
// changed parcel handed on even after its row is gone, and what the page fetches again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <QPushButton>
#include <atomic>
#include <memory>

#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "features/shipping/public/parcel_actions.h"
#include "features/shipping/ui/shipment_detail_pane.h"
#include "features/shipping/ui/shipments_screen.h"
#include "shipping_rig.h"
#include "support/list_keys.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// A window with the parcel buttons for a delivered parcel with 350.00 to collect. The callback
// captures this rig and writes to its changed list, so the rig has to stay where it was built.
struct ActionsRig {
  ActionsRig() {
    r.start();
    r.window.show();
    actions = new ParcelActions({.client = r.rig.container->read(apiProvider),
                                 .onChanged = [this](const api::ShipmentDto& s) { changed.push_back(s.id); }},
                                &r.window);
    actions->show(Parcel{.id = "sh-1", .status = "DELIVERED", .forward = true, .codAmount = QStringLiteral("350.00")},
                  true);
    // Qt does not show a child that is added to a window already on screen, and the tests ask
    // isVisible(), so it is shown explicitly.
    actions->setVisible(true);
  }
  test::ShippingRig r;
  QPointer<ParcelActions> actions;
  std::vector<QString> changed;
};

// Each row names its button by a pointer to the getter, so one body can press them all. A new rig
// per row keeps requests and messages from mixing.
TEST(ParcelActions, EachButtonSendsItsRequest) {
  struct Case {
    const char* name;
    BusyButton* (ParcelActions::*button)() const;
    const char* path;
    Json body;
    const char* toast;
  };
  const Case cases[] = {
      {"refresh status", &ParcelActions::syncButton, "/api/v1/app/shipments/sh-1/sync", Json(),
       "Asked the courier — the parcel is up to date."},
      {"cash received", &ParcelActions::codButton, "/api/v1/app/shipments/sh-1/cod-collected",
       Json{{"collected", true}}, ""},
      {"collect back with no note", &ParcelActions::collectBackButton, "/api/v1/app/shipments/sh-1/reverse-pickup",
       Json::object(), ""},
      {"exchange", &ParcelActions::exchangeButton, "/api/v1/app/shipments/sh-1/exchange", Json::object(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActionsRig a;
    // The parcel asked about is sh-1 but the answer is sh-2, which proves that the callback gets
    // the parcel from the answer and not the one on display.
    a.r.rig.service.on("POST", c.path, FakeAnswer::json(test::shipmentJson({{"id", "sh-2"}})));
    BusyButton* button = (a.actions->*c.button)();
    ASSERT_TRUE(button->isVisible());
    button->click();
    // Marking cash as received asks for confirmation first, so nothing is sent until the dialog's
    // OK button is pressed. The other rows send at once.
    if (QString::fromLatin1(c.name) == u"cash received") {
      ConfirmDialog* ask = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (ask = a.r.window.findChild<ConfirmDialog*>()) != nullptr; }));
      ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
    }
    ASSERT_TRUE(spinUntil([&] { return a.changed.size() == 1; }));
    const std::vector<test::FakeRequest> sent = a.r.requests("POST", c.path);
    ASSERT_EQ(sent.size(), 1u);
    // A null body in the table means that the content is not checked, as for the refresh.
    // Json::object() is stricter: the request must carry an empty object.
    if (!c.body.is_null()) {
      EXPECT_EQ(Json::parse(sent[0].body), c.body);
    }
    EXPECT_EQ(a.changed[0], QStringLiteral("sh-2")) << "the parcel the service answered";
    if (*c.toast) {
      EXPECT_EQ(a.r.shownMessage(), QString::fromUtf8(c.toast));
    }
  }
}

TEST(ParcelActions, CancelAsksForAReasonAndAKeptOneSendsNothing) {
  ActionsRig a;
  // The rig starts with a delivered parcel, which has no cancel button, so one in transit is shown
  // instead.
  a.actions->show(Parcel{.id = "sh-1", .status = "IN_TRANSIT"}, true);
  const char path[] = "/api/v1/app/shipments/sh-1/cancel";
  a.r.rig.service.on("POST", path, FakeAnswer::json(test::shipmentJson({{"status", "CANCELLED"}})));
  // No answer stands for a question that was dismissed: it must have been asked, with a reason
  // required, yet no request may follow.
  a.r.cancelAnswer = std::nullopt;
  a.actions->cancelButton()->click();
  test::drainEvents();
  ASSERT_EQ(a.r.cancelQuestions.size(), 1u);
  EXPECT_TRUE(a.r.cancelQuestions[0].requireReason);
  EXPECT_EQ(a.r.cancelQuestions[0].reasonLabel, QStringLiteral("Why? (the courier needs a reason)"));
  EXPECT_TRUE(a.r.requests("POST", path).empty());
  a.r.cancelAnswer = QStringLiteral("Wrong address");
  // Clicking a disabled button does nothing in Qt, so the second click has to wait until the first
  // question is fully over.
  ASSERT_TRUE(spinUntil([&] { return a.actions->cancelButton()->isEnabled(); }));
  a.actions->cancelButton()->click();
  ASSERT_TRUE(spinUntil([&] { return a.changed.size() == 1; }));
  EXPECT_EQ(Json::parse(a.r.requests("POST", path).at(0).body), (Json{{"reason", "Wrong address"}}));
}

// The first half removes the buttons while their request runs: the change must still be reported,
// but without a message. The second half is a failure with the buttons in place: a message and no
// change.
TEST(ParcelActions, AnAnswerAfterTheRowIsGoneStillReachesTheScreen) {
  ActionsRig a;
  FakeAnswer slow = FakeAnswer::json(test::shipmentJson());
  slow.delay = std::chrono::milliseconds(300);
  a.r.rig.service.on("POST", "/api/v1/app/shipments/sh-1/sync", slow);
  a.actions->syncButton()->click();
  // The request must have left before the widget is deleted; otherwise the test would cover a
  // click that never got anywhere.
  ASSERT_TRUE(spinUntil([&] { return a.r.requests("POST", "/api/v1/app/shipments/sh-1/sync").size() == 1; }));
  // Deletes the widget behind the QPointer, which then turns null. The answer, 300ms away, finds
  // no buttons and has to reach the callback without them.
  delete a.actions;
  ASSERT_TRUE(spinUntil([&] { return a.changed.size() == 1; }));
  test::drainEvents();
  EXPECT_EQ(a.r.shownMessage(), QString()) << "no notice over a screen that moved on";

  ActionsRig failing;
  failing.r.rig.service.on("POST", "/api/v1/app/shipments/sh-1/sync",
                           FakeAnswer::json(Json{{"message", "Courier unreachable"}}, 502));
  failing.actions->syncButton()->click();
  ASSERT_TRUE(spinUntil([&] { return failing.r.shownMessage() == QStringLiteral("Courier unreachable"); }));
  EXPECT_TRUE(failing.changed.empty());
}

TEST(ParcelActions, WithoutTheRightOnlyTrack) {
  ActionsRig a;
  // BOOKED would offer sync and cancel to someone with the right, so their absence here comes from
  // the false and not from the status.
  a.actions->show(Parcel{.id = "sh-1", .status = "BOOKED", .trackingUrl = QStringLiteral("https://t.example/1")},
                  false);
  EXPECT_TRUE(a.actions->trackButton()->isVisible());
  for (QWidget* w : std::initializer_list<QWidget*>{a.actions->syncButton(), a.actions->cancelButton(),
                                                    a.actions->codButton(), a.actions->collectBackButton()})
    EXPECT_FALSE(w->isVisible());
}

// Rows count from 1, so row 2 is parcel sh-2 of order o-2, the pair used by the tests below. The
// default total of 60 at 25 a page makes three pages (25, 25 and 10); totalPages is a fixed value
// and does not follow the total.
Json pageJson(int count, int page = 1, int total = 60) {
  Json data = Json::array();
  for (int i = 0; i < count; ++i)
    data.push_back(
        test::shipmentJson({{"id", "sh-" + std::to_string(i + 1)}, {"orderId", "o-" + std::to_string(i + 1)}}));
  return {{"data", data},
          {"meta",
           {{"page", page},
            {"limit", 25},
            {"total", total},
            {"totalPages", 3},
            {"hasNextPage", true},
            {"hasPreviousPage", page > 1}}}};
}

// Amounts are strings with two decimals while counts are plain numbers, in the shape the stat
// cards read.
Json statsJson() {
  return {
      {"since", "2026-11-15T18:00:00.000Z"},
      {"days", 30},
      {"byProvider", Json::array()},
      {"open", {{"BOOKED", 4}}},
      {"failed", 1},
      {"cod", {{"pendingAmount", "1200.00"}, {"pendingCount", 2}, {"collectedAmount", "0.00"}, {"collectedCount", 0}}}};
}

// The shipments page with 25 rows and its figures loaded. The answers are registered before the
// screen is built, since its first requests go out from there.
struct ScreenRig {
  ScreenRig() {
    r.rig.service.on("GET", "/api/v1/app/shipments", FakeAnswer::json(pageJson(25)));
    r.rig.service.on("GET", "/api/v1/app/shipping/stats", FakeAnswer::json(statsJson()));
    // The parcel as the service keeps it: the cash is marked received by its action.
    auto received = std::make_shared<std::atomic<bool>>(false);
    // The answer is worked out per request, so it changes once the cash action has run. Both
    // handlers hold a copy of the shared pointer, because the constructor's local variable is gone
    // by the time they are called.
    r.rig.service.on("GET", "/api/v1/app/shipments/sh-2", [received](const test::FakeRequest&) {
      Json parcel = test::shipmentJson({{"id", "sh-2"}, {"orderId", "o-2"}});
      if (*received) parcel["codCollectedAt"] = "2026-12-15T09:00:00.000Z";
      return FakeAnswer::json(parcel);
    });
    r.rig.service.on("POST", "/api/v1/app/shipments/sh-2/cod-collected", [received](const test::FakeRequest&) {
      *received = true;
      return FakeAnswer::json(
          test::shipmentJson({{"id", "sh-2"}, {"orderId", "o-2"}, {"codCollectedAt", "2026-12-15T09:00:00.000Z"}}));
    });
    r.start();
    screen = new ShipmentsScreen(*r.rig.container, {}, &r.window);
    screen->resize(r.window.size());
    r.window.show();
    // Waits for the list and the figures both, since tests count requests from here on and a first
    // load still running would be mistaken for a refresh.
    EXPECT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 25 && screen->statCards()[0]->isVisible(); }));
    r.settleAccess();
  }
  // The query is recorded apart from the path, so requests for different pages and filters add up
  // under one path.
  size_t gets(const std::string& path) const { return r.requests("GET", path).size(); }
  test::ShippingRig r;
  QPointer<ShipmentsScreen> screen;
};

TEST(ShipmentsScreen, AStatCardSetsOnlyTheStatusAndGoesBackToPageOne) {
  ScreenRig s;
  ShipmentsQuery q = withProvider(s.screen->query(), QStringLiteral("PATHAO"));
  // The page is set after the provider, so page 3 stands whether or not a change of filter goes
  // back to page one.
  q = withPage(q, 3);
  s.screen->setQuery(q);
  ASSERT_TRUE(spinUntil([&] {
    // Earlier requests for the list are recorded too, so all of them are searched for the one with
    // the expected query.
    for (const auto& r : s.r.requests("GET", "/api/v1/app/shipments"))
      if (r.query == "page=3&limit=25&provider=PATHAO") return true;
    return false;
  }));
  // The third card is the one for delivered parcels. The query then reads page 1, DELIVERED and
  // still PATHAO: the card replaces the status and the page and leaves the provider alone.
  QTest::mouseClick(s.screen->statCards()[2], Qt::LeftButton);
  EXPECT_EQ(s.screen->query().page, 1);
  EXPECT_EQ(s.screen->query().status, QStringLiteral("DELIVERED"));
  EXPECT_EQ(s.screen->query().provider, QStringLiteral("PATHAO"));
  EXPECT_EQ(s.screen->statusField()->currentText(), QStringLiteral("Delivered"));
  ASSERT_TRUE(spinUntil([&] {
    for (const auto& r : s.r.requests("GET", "/api/v1/app/shipments"))
      if (r.query == "page=1&limit=25&status=DELIVERED&provider=PATHAO") return true;
    return false;
  }));
}

TEST(ShipmentsScreen, AParcelActionFetchesTheListFiguresParcelAndOrderAgain) {
  ScreenRig s;
  s.screen->select(QStringLiteral("sh-2"));
  ShipmentDetailPane* pane = s.screen->detailPane();
  ASSERT_NE(pane, nullptr);
  // The button appears once the parcel's details and the rights are in, so the counts taken below
  // already include the first load of the pane.
  ASSERT_TRUE(spinUntil([&] { return pane->actions()->codButton()->isVisible(); }));
  const size_t lists = s.gets("/api/v1/app/shipments");
  const size_t stats = s.gets("/api/v1/app/shipping/stats");
  const size_t details = s.gets("/api/v1/app/shipments/sh-2");
  pane->actions()->codButton()->click();
  ConfirmDialog* ask = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (ask = s.r.window.findChild<ConfirmDialog*>()) != nullptr; }));
  ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  // All three counts must grow past their earlier values, in whatever order the requests go out.
  // More than one extra request is accepted.
  ASSERT_TRUE(spinUntil([&] {
    return s.gets("/api/v1/app/shipments") > lists && s.gets("/api/v1/app/shipping/stats") > stats &&
           s.gets("/api/v1/app/shipments/sh-2") > details;
  }));
  EXPECT_EQ(s.r.changedOrders, std::vector<QString>{QStringLiteral("o-2")});
  // The badge depends on the service's new answer for sh-2, which carries the collection time
  // since the action.
  ASSERT_TRUE(spinUntil([&] { return pane->actions()->codDoneBadge()->isVisible(); }));
}

TEST(ShipmentsScreen, DaysPickedInTheRangeDialogFilterTheList) {
  ScreenRig s;
  s.screen->findChild<QPushButton*>(QStringLiteral("shipmentsDays"))->click();
  QPointer<DateRangeDialog> dialog;
  ASSERT_TRUE(spinUntil([&] { return (dialog = s.r.window.findChild<DateRangeDialog*>()) != nullptr; }));
  // Taken from the calendar instead of the clock, so both picked days are within what the dialog
  // allows. Two days back to the last one makes a range of three days, both ends included.
  const QDate last = dialog->toCalendar()->maximumDate();
  dialog->fromCalendar()->setSelectedDate(last.addDays(-2));
  dialog->toCalendar()->setSelectedDate(last);
  // Applied as a click in the program's loop: the dialog is deleted before a queued answer runs.
  ASSERT_TRUE(test::actInLoopUntil([&] { dialog->findChild<QPushButton*>(QStringLiteral("rangeApply"))->click(); },
                                   [&] { return s.screen->query().firstDay.has_value(); }));
  EXPECT_EQ(s.screen->query().firstDay, last.addDays(-2));
  EXPECT_EQ(s.screen->query().lastDay, last);
}

TEST(ShipmentsScreen, TheListIsWorkedFromTheKeyboard) {
  ScreenRig s;
  // Keyboard focus needs an active window; without it the key presses would not reach the list.
  QApplication::setActiveWindow(&s.r.window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s.r.window));
  // Enter here selects the parcel beside the list.
  std::vector<QString> chosen;
  test::expectListKeys({.search = s.screen->searchField(),
                        .table = s.screen->frame()->table(),
                        .opened =
                            [&] {
                              // The screen knows just its current selection, while the helper
                              // wants a history. A value is added when it differs from the last
                              // one, so seeing sh-1, sh-1, sh-2 gives a list of two.
                              if (s.screen->selected() && (chosen.empty() || chosen.back() != *s.screen->selected()))
                                chosen.push_back(*s.screen->selected());
                              return chosen;
                            },
                        .refreshes = [&] { return static_cast<int>(s.gets("/api/v1/app/shipments")); }});
}

TEST(ShipmentsScreen, F5FromTheListFetchesTheListAndTheFiguresAgain) {
  ScreenRig s;
  const size_t lists = s.gets("/api/v1/app/shipments");
  const size_t stats = s.gets("/api/v1/app/shipping/stats");
  // The key goes to the widget that takes the focus on the screen's behalf, as it would for a user
  // who has just opened the page.
  QWidget* focused = s.screen->focusProxy();
  ASSERT_NE(focused, nullptr);
  QTest::keyClick(focused, Qt::Key_F5);
  ASSERT_TRUE(spinUntil(
      [&] { return s.gets("/api/v1/app/shipments") > lists && s.gets("/api/v1/app/shipping/stats") > stats; }));
  // Checked as soon as the new requests are out, so a list emptied at the start of a refresh could
  // be caught here.
  EXPECT_EQ(s.screen->rows()->rowCount(), 25) << "the rows stay while they load again";
}

TEST(ShipmentsScreen, ExportsTheFiltersUnderTodaysName) {
  ScreenRig s;
  s.r.rig.service.on("GET", "/api/v1/app/exports/shipments",
                     FakeAnswer::text("Order,Courier\n1042,STEADFAST\n", 200, "text/csv"));
  const QString path = QDir::temp().filePath(QStringLiteral("ivrelt-shipments-test.csv"));
  // Removes what an earlier run may have left, so the content read below can come from this export
  // alone.
  QFile::remove(path);
  // The fake file dialog answers with this path and records what it was asked, which is how the
  // suggested name is checked.
  s.r.dialogs->answer = path;
  // The blanks around the search must be gone from the request, which carries q=0172 along with
  // the page and limit of the list.
  s.screen->setQuery(withSearch(s.screen->query(), QStringLiteral(" 0172 ")));
  test::run(s.screen->exportCsv());
  ASSERT_EQ(s.r.dialogs->asked.size(), 1u);
  EXPECT_TRUE(s.r.dialogs->asked[0].suggestedName.startsWith(QStringLiteral("shipments-")));
  EXPECT_EQ(s.r.requests("GET", "/api/v1/app/exports/shipments").at(0).query, "page=1&limit=25&q=0172");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("1042,STEADFAST"));
  // Closed before it is removed, since Windows refuses to delete a file that is still open.
  file.close();
  QFile::remove(path);
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// The first load is refused and the retry succeeds, so the pane passes from failed to content. The
// parcel's texts carry markup on purpose: QLabel guesses the format by default and would render
// it, so the labels have to be set to plain text.
TEST(ShipmentDetailPane, CourierTextsArePlainAndAFailedLoadOffersARetry) {
  test::ShippingRig r;
  r.rig.service.onSequence(
      "GET", "/api/v1/app/shipments/sh-9",
      {FakeAnswer::json(Json{{"message", "Not now"}}, 422),
       FakeAnswer::json(test::shipmentJson({{"id", "sh-9"},
                                            {"rawStatus", "<img src=x>Delivered"},
                                            {"failureMessage", "<b>Hub</b> closed"},
                                            {"labelUrl", "https://labels.example.com/sh-9.pdf"}}))});
  r.start();
  // Links are collected here through the openLink callback, so the test can compare the address
  // without opening a browser.
  std::vector<QUrl> links;
  auto* pane =
      new ShipmentDetailPane(*r.rig.container, QStringLiteral("sh-9"),
                             {.onChanged = {}, .openLink = [&](const QUrl& url) { links.push_back(url); }}, &r.window);
  pane->resize(900, 800);
  r.window.show();
  ASSERT_TRUE(spinUntil([&] { return pane->states()->state() == PageState::failed; }));
  // No name is given, so this takes the first button found inside the error state, which has to be
  // the retry.
  pane->states()->errorState()->findChild<QPushButton*>()->click();
  ASSERT_TRUE(spinUntil([&] { return pane->states()->state() == PageState::content; }));
  int plain = 0;
  for (QLabel* label : pane->findChildren<QLabel*>()) {
    if (label->text().contains(QStringLiteral("<img")) || label->text().contains(QStringLiteral("<b>"))) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      ++plain;
    }
  }
  // Makes sure that both texts were found, the status and the failure message. With no matching
  // label the loop would check nothing and still pass.
  EXPECT_EQ(plain, 2);
  pane->labelButton()->click();
  EXPECT_EQ(links, std::vector<QUrl>{QUrl(QStringLiteral("https://labels.example.com/sh-9.pdf"))});
  // The button depends on a right that may arrive after the parcel itself, so it is waited for
  // instead of checked at once.
  ASSERT_TRUE(spinUntil([&] { return pane->openOrderButton()->isVisibleTo(pane); })) << "with orders.read";
}

}  // namespace
}  // namespace ivrelt
