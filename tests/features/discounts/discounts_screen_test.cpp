// The discounts page offscreen against the fake service: what the filters send, the empty
// texts by filter and right, the rows' actions by status and right, a status change and its
// refetch of every page, and a member who may not read discounts.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/async/async.h"

#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "discounts_rig.h"
#include "features/discounts/model/discounts_list.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;
using test::kDiscountsPath;
using test::spinUntil;

// One parameter map for each GET the fake service recorded on the discounts path. The tests use
// its size as a count of list fetches and its entries as a record of what each fetch sent.
std::vector<std::map<std::string, std::string>> listQueries(const test::DiscountsRig& r) {
  std::vector<std::map<std::string, std::string>> out;
  for (const FakeRequest& req : r.requests("GET", kDiscountsPath)) out.push_back(test::discountsQueryMap(req));
  return out;
}

// Four rows, not three: d-4 keeps the status discountJson gives it and only its phase says
// used_up, so a test can tell whether something follows the status or the phase. The order
// matters, because other tests reach d-1 as row 0 and d-4 as row 3.
Json threeStatuses() {
  Json active = test::discountJson("d-1", "EID10");
  Json paused = test::discountJson("d-2", "PAUSED5");
  paused["status"] = "PAUSED";
  paused["phase"] = "paused";
  Json archived = test::discountJson("d-3", "OLD20");
  archived["status"] = "ARCHIVED";
  archived["phase"] = "archived";
  Json usedUp = test::discountJson("d-4", "");
  usedUp["phase"] = "used_up";
  return Json::array({active, paused, archived, usedUp});
}

// Walks one screen through pager, chip, search and back, checking the key right after each step
// and waiting for the fetch it causes before taking the next. That wait keeps the recorded queries
// in a fixed order, which the comparisons by index at the end rely on.
TEST(DiscountsScreen, ChipsPagesAndSearchSendWhatTheyShouldAndGoBackToPageOne) {
  test::DiscountsRig r;
  // The answer echoes the page that was asked for. A query without a page gives an empty string,
  // which atoi turns into 0 and max lifts to 1.
  r.rig.service.on("GET", kDiscountsPath, [](const FakeRequest& req) {
    const int page = std::max(1, std::atoi(test::discountsQueryMap(req)["page"].c_str()));
    return FakeAnswer::json(
        test::discountsPageJson(Json::array({test::discountJson("d-" + std::to_string(page))}), page, 3));
  });
  DiscountsScreen& screen = r.open();
  ASSERT_NE(screen.frame()->pager(), nullptr);
  EXPECT_TRUE(screen.frame()->pager()->isVisibleTo(&screen));
  // The last tool button of the pager is the one that leads forward, so the key moves from page 1
  // to page 2.
  screen.frame()->pager()->findChildren<QToolButton*>().back()->click();
  ASSERT_TRUE(spinUntil([&] { return listQueries(r).size() == 2; }));
  EXPECT_EQ(screen.key().page, 2);
  // "Paused".
  screen.chips()->buttons().at(3)->click();
  // The key has changed as soon as the click returns, before any answer. Page 2 of the unfiltered
  // list means nothing for paused discounts, so the chip also puts the page back to 1.
  EXPECT_EQ(screen.key(), (DiscountsKey{.page = 1, .phase = QStringLiteral("paused")}));
  ASSERT_TRUE(spinUntil([&] { return listQueries(r).size() == 3; }));
  // Typing restarts the 350 ms wait. The second text comes at 200 ms, so a wait counted from the
  // first text would end 150 ms later, well inside the 349 ms step, and the key would no longer be
  // without a search. One more millisecond completes the wait, and the text arrives trimmed to
  // "eid".
  screen.searchField()->setText(QStringLiteral("ei"));
  r.clock->advance(200ms);
  screen.searchField()->setText(QStringLiteral("  eid "));
  r.clock->advance(349ms);
  EXPECT_EQ(screen.key().q, QString());
  r.clock->advance(1ms);
  EXPECT_EQ(screen.key(), (DiscountsKey{.page = 1, .phase = QStringLiteral("paused"), .q = QStringLiteral("eid")}));
  ASSERT_TRUE(spinUntil([&] { return listQueries(r).size() == 4; }));
  // "All", and no text.
  screen.chips()->buttons().at(0)->click();
  // Clearing the text goes through the same wait as typing, so the clock has to move on 350 ms
  // before the key equals the default one again.
  screen.searchField()->setText(QString());
  r.clock->advance(350ms);
  EXPECT_EQ(screen.key(), DiscountsKey{});
  // Only a lower bound, since the comparisons below look at the first four queries and further
  // fetches after the filters are cleared do not matter to them.
  ASSERT_TRUE(spinUntil([&] { return listQueries(r).size() >= 4; }));
  test::drainEvents();
  const auto queries = listQueries(r);
  const std::map<std::string, std::string> first{{"page", "1"}, {"limit", "25"}, {"sortOrder", "desc"}};
  // Whole maps are compared, so a filter that is not set has to be missing from the query; an
  // empty phase or q would fail here.
  EXPECT_EQ(queries.at(0), first);
  EXPECT_EQ(queries.at(1).at("page"), "2");
  EXPECT_EQ(queries.at(2), (std::map<std::string, std::string>{
                               {"page", "1"}, {"limit", "25"}, {"sortOrder", "desc"}, {"phase", "paused"}}));
  EXPECT_EQ(queries.at(3),
            (std::map<std::string, std::string>{
                {"page", "1"}, {"limit", "25"}, {"sortOrder", "desc"}, {"phase", "paused"}, {"q", "eid"}}));
}

// Each case gets its own rig, because the permissions are fixed when the rig is built.
TEST(DiscountsScreen, EmptyTextsByFilterAndRightAndNoPagerForOnePage) {
  struct Case {
    const char* name;
    std::vector<std::string> permissions;
    bool filtered;
    const char* title;
    bool body;
    bool button;
  };
  // The title and body depend on the filter, the button on both filter and right: a reader gets
  // the explanation without the button, and a filter that matches nothing takes away both, even
  // for a manager.
  const Case cases[] = {
      {"a manager, no filter", {"discounts.read", "discounts.manage"}, false, "No discounts yet", true, true},
      {"a reader, no filter", {"discounts.read"}, false, "No discounts yet", true, false},
      {"a manager, the Paused chip", {"discounts.read", "discounts.manage"}, true, "No matches", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::DiscountsRig r(c.permissions);
    // The answer carries only the meta part and no data member at all, so the screen has to show a
    // page without rows as empty and not as an error.
    r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(Json{{"meta", test::discountsPageJson({})["meta"]}}));
    DiscountsScreen& screen = r.open();
    if (c.filtered) {
      screen.chips()->buttons().at(3)->click();
      // Both conditions are needed. The screen was already empty before the click, so the state
      // alone could still be that of the first list, and the count alone says only that the
      // request went out.
      ASSERT_TRUE(
          spinUntil([&] { return listQueries(r).size() == 2 && screen.frame()->view().state == PageState::empty; }));
    }
    ASSERT_EQ(screen.frame()->view().state, PageState::empty);
    EXPECT_EQ(screen.frame()->view().emptyTitle, QString::fromLatin1(c.title));
    EXPECT_EQ(screen.frame()->view().emptyBody.has_value(), c.body);
    EXPECT_EQ(screen.emptyNewButton()->isVisibleTo(&screen), c.button);
    // Two permissions means that discounts.manage is among them. Unlike the button in the empty
    // text, this one stays for a manager while a filter is on.
    EXPECT_EQ(screen.newButton()->isVisibleTo(&screen), c.permissions.size() == 2);
    EXPECT_FALSE(screen.frame()->pager()->isVisibleTo(&screen));
  }
}

// Runs the same four rows once for a manager and once for a reader, who differ only in
// discounts.manage.
TEST(DiscountsScreen, RowActionsFollowTheStatusAndTheRight) {
  for (const bool manager : {true, false}) {
    SCOPED_TRACE(manager ? "manager" : "reader");
    test::DiscountsRig r(manager ? std::vector<std::string>{"discounts.read", "discounts.manage"}
                                 : std::vector<std::string>{"discounts.read"});
    r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson(threeStatuses())));
    DiscountsScreen& screen = r.open();
    ASSERT_EQ(screen.rows()->rowCount(), 4);
    using A = DiscountAction;
    if (manager) {
      EXPECT_EQ(screen.menuOf(QStringLiteral("d-1")), (std::vector<A>{A::edit, A::pause, A::archive}));
      EXPECT_EQ(screen.menuOf(QStringLiteral("d-2")), (std::vector<A>{A::edit, A::resume, A::archive}));
      // Active but used up: still Pause.
      EXPECT_EQ(screen.menuOf(QStringLiteral("d-4")), (std::vector<A>{A::edit, A::pause, A::archive}));
    } else {
      EXPECT_TRUE(screen.menuOf(QStringLiteral("d-1")).empty());
      // For a reader the whole column goes, so no row is left with an empty menu cell.
      EXPECT_TRUE(screen.frame()->table()->isColumnHidden(kDiscountMenuColumn));
    }
    // Outside the branch above because it holds for both: archived is a final status, and even a
    // manager gets no action on it.
    EXPECT_TRUE(screen.menuOf(QStringLiteral("d-3")).empty());
    // An archived row opens nothing, and for a reader no row opens.
    screen.frame()->table()->setCurrentId(QStringLiteral("d-3"));
    // Return on the current row is the keyboard's way to open it.
    QTest::keyClick(screen.frame()->table(), Qt::Key_Return);
    if (!manager) {
      screen.frame()->table()->setCurrentId(QStringLiteral("d-1"));
      QTest::keyClick(screen.frame()->table(), Qt::Key_Return);
    }
    // A dialog might open only once queued events have run, so they are drained before the check
    // that none is shown.
    test::drainEvents();
    EXPECT_EQ(r.shown<QDialog>(), nullptr);
    // The archived code can still be copied.
    screen.copyCode(QStringLiteral("d-3"));
    // copyCode is called in both passes, so copying needs neither discounts.manage nor a row that
    // still has a menu.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("OLD20"));
    ASSERT_NE(SnackBar::current(&screen), nullptr);
    EXPECT_EQ(SnackBar::current(&screen)->content().message, QStringLiteral("Copied OLD20"));
    // The automatic offer has no copy button.
    EXPECT_TRUE(screen.rows()->rowAt(3).cells.at(kDiscountCopyColumn).marks.empty());
  }
}

// Sends the same change twice, first refused and then accepted, and compares the number of list
// fetches after each.
TEST(DiscountsScreen, AStatusChangeRefetchesEveryPageAndAFailureNothing) {
  test::DiscountsRig r;
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson(threeStatuses())));
  // The answers are handed out in order: the first POST gets the 409, the second the updated
  // discount. The two setStatus calls below depend on that order.
  r.rig.service.onSequence("POST", std::string(kDiscountsPath) + "/d-1",
                           {FakeAnswer::json(Json{{"code", "CONFLICT"}, {"message", "Not now"}}, 409),
                            FakeAnswer::json(test::discountJson("d-1"))});
  DiscountsScreen& screen = r.open();
  // Counted from here, so the test does not depend on how many fetches opening the screen took.
  const std::size_t before = listQueries(r).size();

  test::run(screen.setStatus(QStringLiteral("d-1"), api::UpdateDiscountDtoStatus::paused));
  EXPECT_FALSE(screen.busy(QStringLiteral("d-1")));
  // Gives a refetch that was wrongly queued the chance to go out before the count is compared.
  test::drainEvents();
  EXPECT_EQ(listQueries(r).size(), before);

  // Started without waiting for its end, so the row can be looked at while the POST is still under
  // way.
  runDetached(screen.setStatus(QStringLiteral("d-1"), api::UpdateDiscountDtoStatus::paused));
  EXPECT_TRUE(screen.busy(QStringLiteral("d-1")));
  // While the change runs the row offers no actions, so a second one cannot be chosen on top of
  // it, and the menu cell shows an ellipsis in place of its usual text.
  EXPECT_TRUE(screen.menuOf(QStringLiteral("d-1")).empty());
  EXPECT_EQ(screen.rows()->rowAt(0).cells.at(kDiscountMenuColumn).text, QStringLiteral("…"));
  ASSERT_TRUE(spinUntil([&] { return !screen.busy(QStringLiteral("d-1")); }));
  // Only one page has been loaded in this test, so refetching every page comes to exactly one more
  // GET.
  ASSERT_TRUE(spinUntil([&] { return listQueries(r).size() == before + 1; }));
  const auto posts = r.requests("POST", std::string(kDiscountsPath) + "/d-1");
  // The refused attempt was recorded as well, hence two. The body holds the status alone, so a
  // status change does not write any other field of the discount.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts.back().body, R"({"status":"PAUSED"})");
}

// Goes through the question twice on the same row, first with cancel and then with OK, so the
// single POST counted at the end must come from the second round.
TEST(DiscountsScreen, ArchivingAsksFirstAndSendsNothingWithoutAYes) {
  test::DiscountsRig r;
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson(threeStatuses())));
  r.rig.service.on("POST", std::string(kDiscountsPath) + "/d-2", FakeAnswer::json(test::discountJson("d-2")));
  DiscountsScreen& screen = r.open();
  const std::string post = std::string(kDiscountsPath) + "/d-2";

  screen.runAction(QStringLiteral("d-2"), DiscountAction::archive);
  ConfirmDialog* ask = r.waitFor<ConfirmDialog>();
  ASSERT_NE(ask, nullptr);
  // Archiving cannot be undone from the row's menu, so the confirming button is marked as
  // dangerous.
  EXPECT_TRUE(ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->property("danger").toBool());
  ask->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
  ASSERT_TRUE(spinUntil([&] { return r.shown<ConfirmDialog>() == nullptr; }));
  // The dialog is gone before the code waiting for its answer need have run on, so the events are
  // drained before looking for a POST.
  test::drainEvents();
  EXPECT_TRUE(r.requests("POST", post).empty()) << "not without a yes";
  EXPECT_FALSE(screen.busy(QStringLiteral("d-2")));

  const std::size_t before = listQueries(r).size();
  screen.runAction(QStringLiteral("d-2"), DiscountAction::archive);
  ask = r.waitFor<ConfirmDialog>();
  ASSERT_NE(ask, nullptr);
  ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  // The refetch comes after the POST has been answered, so once it is seen the POST is certain to
  // be recorded.
  ASSERT_TRUE(spinUntil([&] { return listQueries(r).size() == before + 1; }));
  const auto posts = r.requests("POST", post);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts.front().body, R"({"status":"ARCHIVED"})");
}

// The service is set up to answer with rows, so an empty request log shows that the screen never
// asked, not that it was turned away.
TEST(DiscountsScreen, AMemberWithoutTheRightSeesNoList) {
  test::DiscountsRig r({"orders.read"});
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson(threeStatuses())));
  DiscountsScreen& screen = r.open(false);
  ASSERT_TRUE(spinUntil([&] { return screen.showsForbidden(); }));
  test::drainEvents();
  EXPECT_TRUE(r.requests("GET", kDiscountsPath).empty());
}

// Builds the rows straight from the DTO without a screen. The first discount has every condition
// set, the second none, so both the full and the bare texts are covered.
TEST(DiscountsScreen, RowsShowTheOfferItsConditionsAndItsUse) {
  Json d = test::discountJson("d-1");
  d["minSubtotal"] = "500.00";
  d["minQuantity"] = 3;
  d["firstOrderOnly"] = true;
  d["usageLimitPerCustomer"] = 1;
  d["usageLimit"] = 100;
  // Times are shown on the shop's clock, six hours ahead of UTC: 18:00 on 31 March becomes 00:00
  // on 1 April, so even the date differs from the one in the JSON.
  d["endsAt"] = "2026-03-31T18:00:00.000Z";
  d["totalShippingDiscounted"] = "50.00";
  const PosStrings en(QStringLiteral("en"));
  const api::DiscountDto dto = api::DiscountDto::fromJson(d);
  const TableRow row = discountTableRow(en, dto, true, false);
  EXPECT_EQ(row.cells.at(0).text, QStringLiteral("EID10"));
  EXPECT_EQ(row.cells.at(0).sub, QStringLiteral("Eid offer"));
  EXPECT_EQ(row.cells.at(1).text, QStringLiteral("10% off"));
  // The conditions come in a fixed order, whatever the order of the fields: smallest amount,
  // smallest quantity, first order, uses per customer. The overall limit of 100 is not among them;
  // it shows in the use column.
  EXPECT_EQ(row.cells.at(1).sub, QStringLiteral("min ৳500.00 · at least 3 items · first order only · 1 per customer"));
  EXPECT_EQ(row.cells.at(2).text, QStringLiteral("Used 4 of 100"));
  EXPECT_EQ(row.cells.at(2).sub, QStringLiteral("৳400.00 given away"));
  EXPECT_EQ(row.cells.at(3).text, QStringLiteral("From 01/03/2026, 10:00"));
  EXPECT_EQ(row.cells.at(3).sub, QStringLiteral("Ends 01/04/2026, 00:00"));

  // An empty code makes the discount an automatic one. Without conditions the second line is
  // absent, not an empty string, and without a usage limit the use is a plain count.
  const TableRow plain = discountTableRow(en, api::DiscountDto::fromJson(test::discountJson("d-2", "")), true, false);
  EXPECT_EQ(plain.cells.at(0).sub, QStringLiteral("Automatic"));
  EXPECT_FALSE(plain.cells.at(1).sub.has_value());
  EXPECT_EQ(plain.cells.at(2).text, QStringLiteral("Used 4 times"));
  EXPECT_EQ(plain.cells.at(3).sub, QStringLiteral("No end date"));

  struct Phase {
    const char* json;
    const char* label;
    Tone tone;
  };
  // Several phases share the neutral tone, so label and tone are compared together. "draft" ends
  // up with the same label and tone as "expired".
  const Phase phases[] = {{"live", "Active", Tone::good},          {"paused", "Paused", Tone::warn},
                          {"scheduled", "Scheduled", Tone::info},  {"used_up", "Used up", Tone::neutral},
                          {"archived", "Archived", Tone::neutral}, {"expired", "Ended", Tone::neutral},
                          {"draft", "Ended", Tone::neutral}};
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.json);
    EXPECT_EQ(phaseLabel(en, api::DiscountDtoPhase::fromJson(QString::fromLatin1(p.json))),
              (PhaseLabel{QString::fromLatin1(p.label), p.tone}));
  }
}

}  // namespace
}  // namespace ivrelt
