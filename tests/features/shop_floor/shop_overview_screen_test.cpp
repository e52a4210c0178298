// The shop overview over the fake service: one request, where each card, row and button leads,
// the Sell button by permission, the empty states, the refresh and a failure with its retry.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/ui/data_table.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "features/shop_floor/ui/shop_overview_screen.h"
#include "shop_floor_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

constexpr char kOverview[] = "/api/v1/app/pos/overview";

// Adds a way to open the overview to the shared rig and records in opened where the page wants to
// go.
struct OverviewRig : test::ShopFloorRig {
  using ShopFloorRig::ShopFloorRig;

  // Call it after start(), which the container needs. It waits with EXPECT and not ASSERT, because
  // a function that returns a value cannot use gtest's fatal checks.
  ShopOverviewScreen* open(PageState want = PageState::content) {
    screen = new ShopOverviewScreen(
        *rig.container, [this](const QString& to) { opened.push_back(to); }, &window);
    show(screen.data());
    EXPECT_TRUE(spinUntil([&] { return screen->states()->state() == want; }));
    return screen;
  }

  // The window is the parent and may delete the screen; a QPointer turns null then instead of
  // dangling.
  QPointer<ShopOverviewScreen> screen;
};

// Makes the row current and presses Return, so the row is opened through the table's own key
// handling.
void clickRow(DataTable* table, int row) {
  table->setCurrentIndex(table->model()->index(row, 0));
  QTest::keyClick(table, Qt::Key_Return);
}

TEST(ShopOverviewScreen, EveryFigureLeadsToItsPage) {
  OverviewRig r;
  r.rig.service.on("GET", kOverview, FakeAnswer::json(test::shopOverviewJson()));
  r.start();
  ShopOverviewScreen* s = r.open();
  EXPECT_EQ(r.count("GET", kOverview), 1u);
  for (StatCard* card : s->cards()) {
    QTest::mouseClick(card, Qt::LeftButton);
  }
  s->allSalesButton()->click();
  s->registersButton()->click();
  s->sellButton()->click();
  clickRow(s->recentTable()->table(), 1);
  clickRow(s->shiftsTable(), 0);
  // Thirteen targets in the order of the presses: eight from the cards, then the three buttons,
  // then the second recent sale and the first shift.
  EXPECT_EQ(r.opened,
            (std::vector<QString>{"/pos/sales", "/pos/sales", "/shop/reports", "/shop/registers", "/pos/stock",
                                  "/pos/dues", "/shop/suppliers", "/shop/purchases", "/pos/sales", "/shop/registers",
                                  "/pos/sell", "/pos/sales/sale-2", "/pos/shift/s-1"}));
}

// With shop.read alone the page opens but offers no sale, while refreshing stays possible.
TEST(ShopOverviewScreen, SellNeedsTheRightAndEmptyListsSaySo) {
  OverviewRig r({"shop.read"});
  r.rig.service.on(
      "GET", kOverview,
      FakeAnswer::json(test::shopOverviewJson({{"recent", Json::array()}, {"openSessions", Json::array()}})));
  r.start();
  ShopOverviewScreen* s = r.open();
  EXPECT_TRUE(s->sellButton()->isHidden());
  EXPECT_FALSE(s->refreshButton()->isHidden());
  EXPECT_TRUE(s->noSales()->isVisible());
  EXPECT_EQ(s->noSales()->title(), QStringLiteral("No counter sales yet"));
  EXPECT_TRUE(s->noShifts()->isVisible());
  EXPECT_EQ(s->noShifts()->text(), QStringLiteral("No shift is open."));
}

TEST(ShopOverviewScreen, ARefreshAsksAgainAndAFailureOffersARetry) {
  OverviewRig r;
  r.rig.service.on("GET", kOverview, FakeAnswer::json(test::shopOverviewJson()));
  r.start();
  ShopOverviewScreen* s = r.open();
  // Scripting the same route again replaces the earlier answer, so the refresh below meets a 500.
  r.rig.service.on("GET", kOverview, FakeAnswer::json(Json{{"message", "down"}}, 500));
  s->refreshButton()->click();
  ASSERT_TRUE(spinUntil([&] { return s->states()->state() == PageState::failed; }));
  // The good answer has to be in place before the retry is pressed.
  r.rig.service.on("GET", kOverview, FakeAnswer::json(test::shopOverviewJson({{"todaySales", 15}})));
  auto* retry = s->states()->errorState()->findChild<QPushButton*>();
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(spinUntil([&] { return s->states()->state() == PageState::content; }));
  // The first load, the refresh and the retry make three; a larger number is accepted too.
  EXPECT_GE(r.count("GET", kOverview), 3u);
}

TEST(ShopOverviewScreen, WithoutReadNothingIsAsked) {
  OverviewRig r({"pos.sell"});
  r.start();
  // Built by hand because open() waits on the page's load state, while here the forbidden part is
  // shown in its place.
  auto* s = new ShopOverviewScreen(*r.rig.container, {}, &r.window);
  r.show(s);
  ASSERT_TRUE(spinUntil([&] { return s->shownPart() == s->forbidden(); }));
  EXPECT_EQ(r.count("GET", kOverview), 0u);
}

}  // namespace
}  // namespace ivrelt
