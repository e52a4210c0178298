// The Home body's wiring where it can fail: what shows for a dashboard, the width at which it
// turns wide, and the taps that need a permission.
#include "features/home/ui/home_body.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <vector>

#include "core/ui/screen_elements.h"
#include "core/ui/wrap_grid.h"
#include "features/home/model/home_period.h"
#include "features/home/ui/home_screen.h"
#include "home_dashboard_data.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

// Holds one body inside a plain window and records what it asks for: the routes it opens, in
// order, and the number of retries. Both records build up over a whole test.
class HomeBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language is fixed to English, which the expected banner texts depend on.
    new PosStringsScope(&root, PosStrings(QStringLiteral("en")));
    body = new HomeBody([this](const QString& to) { opened.push_back(to); }, [this] { ++retries; }, &root);
  }
  // Can be called again within a test to replace the input. The window and the body are both sized
  // by hand, and pending events are then processed so that the checks see the new layout.
  void show(HomeBodyInput input, int width) {
    body->setInput(std::move(input));
    root.resize(width, 2400);
    body->resize(width, 2400);
    root.show();
    QApplication::processEvents();
  }

  QWidget root;
  HomeBody* body = nullptr;
  std::vector<QString> opened;
  int retries = 0;
};

TEST_F(HomeBodyTest, AnEmptyDashboardShowsTheHeadingAndTheNoQueuesCardOnly) {
  show({test::homeDto(), false, false, std::nullopt}, 1200);
  EXPECT_FALSE(body->showsTwoStep());
  EXPECT_FALSE(body->showsStale());
  EXPECT_EQ(body->unavailableBanner(), std::nullopt);
  EXPECT_TRUE(body->tiles().empty());
  EXPECT_EQ(body->emptyGrid(), HomeBody::EmptyGrid::noQueues);
  EXPECT_TRUE(body->kpiGrid()->isHidden());
  EXPECT_EQ(body->chartsPair()->layout(), PairLayout::none);
  EXPECT_EQ(body->listsPair()->layout(), PairLayout::none);
  EXPECT_FALSE(body->showsReports());

  // All counts 0: all caught up; with a part missing, the role card and the banner.
  show({test::homeDto(30, {{"attention", {{"pendingOrders", 0}}}}), true, true, std::nullopt}, 1200);
  // One count of 0 is enough for the caught-up card, as long as no part is missing.
  EXPECT_EQ(body->emptyGrid(), HomeBody::EmptyGrid::caughtUp);
  EXPECT_TRUE(body->showsTwoStep());
  EXPECT_TRUE(body->showsStale());
  show({test::homeDto(30, {{"attention", {{"pendingOrders", 0}}}, {"unavailable", {"orders", "orders", "loyalty"}}}),
        false, false, std::nullopt},
       1200);
  EXPECT_EQ(body->emptyGrid(), HomeBody::EmptyGrid::noQueues);
  EXPECT_EQ(body->unavailableBanner(), QStringLiteral("Could not load: Orders, loyalty"));
}

TEST_F(HomeBodyTest, NineHundredNinetyNinePixelsStackAndAThousandSitSideBySide) {
  const api::AppHomeDto busy = api::AppHomeDto::fromJson(test::busyHomeJson());
  // At 999 and 1000 pixels the real widgets must come out at 492 and 324, the same card widths the
  // pure layout rule gives for these window widths.
  show({busy, false, false, std::nullopt}, 999);
  EXPECT_EQ(body->kpiGrid()->columns(), 2);
  EXPECT_EQ(body->kpiWidgets()[0]->width(), 492);
  EXPECT_EQ(body->chartsPair()->layout(), PairLayout::stacked);
  EXPECT_EQ(body->listsPair()->layout(), PairLayout::stacked);
  show({busy, false, false, std::nullopt}, 1000);
  EXPECT_EQ(body->kpiGrid()->columns(), 3);
  EXPECT_EQ(body->kpiWidgets()[0]->width(), 324);
  EXPECT_EQ(body->chartsPair()->layout(), PairLayout::sideBySide);
  EXPECT_EQ(body->listsPair()->layout(), PairLayout::sideBySide);

  // Without the revenue KPI the status panel spans the width alone.
  Json noRevenue = test::busyHomeJson();
  // The charts pair depends on the revenue KPI for its first half. With the key gone the second
  // half stays, even at a width that would put two side by side.
  noRevenue["kpis"].erase("revenue");
  show({api::AppHomeDto::fromJson(noRevenue), false, false, std::nullopt}, 1000);
  EXPECT_EQ(body->chartsPair()->layout(), PairLayout::secondOnly);
}

TEST_F(HomeBodyTest, GuardedCardsReactOnlyWithTheirPermissionAndTilesOpenTheirLists) {
  const api::AppHomeDto busy = api::AppHomeDto::fromJson(test::busyHomeJson());
  show({busy, false, false, std::nullopt}, 1200);
  ASSERT_EQ(body->kpis().size(), 6u);
  // Every card is clicked, including those without a route, so a card that opens something it must
  // not adds an entry to the list.
  for (StatCard* card : body->kpiWidgets()) QTest::mouseClick(card, Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/orders")})) << "access not loaded";
  EXPECT_FALSE(body->showsReports());

  // Emptied before each new round of clicks, since the comparison is with the full list.
  opened.clear();
  const ShopAccess access(api::AppAccessDto::fromJson(Json{
      {"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", {"payments.read", "orders.read"}}}));
  show({busy, false, false, access}, 1200);
  for (StatCard* card : body->kpiWidgets()) QTest::mouseClick(card, Qt::LeftButton);
  // payments.read adds the transactions card to the routes. The order follows the cards, so orders
  // comes before transactions.
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/orders"), QStringLiteral("/transactions")}));
  EXPECT_TRUE(body->showsReports());

  opened.clear();
  // Asserted before front() below, which needs at least one tile to exist.
  ASSERT_EQ(body->tiles().size(), 5u);
  // The first tile is the orders held for fraud, in keeping with the fixed order of the attention
  // items.
  QWidget* firstTile = body->tileGrid()->findChildren<QWidget*>(QStringLiteral("attentionTile")).front();
  QTest::mouseClick(firstTile, Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/orders?view=held")}));
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

TEST(HomeScreenPeriods, ANewPeriodKeepsTheOldFiguresBusyUntilItsOwnArrive) {
  test::SessionRig rig;
  // The request for 90 days is left without an answer while any other gets the 30-day figures at
  // once. That holds the screen in the state between two periods for as long as the checks need.
  rig.service.on("GET", "/api/v1/app/home", [](const test::FakeRequest& r) {
    return r.query == "days=90" ? test::FakeAnswer::hanging() : test::FakeAnswer::json(test::homeJson(30));
  });
  rig.startSignedIn({"s-1"});
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  auto* screen = new HomeScreen(*rig.container, {}, &window);
  window.resize(1200, 800);
  window.show();
  // The first figures have to be settled before the period changes, otherwise there would be no
  // old figures to keep.
  ASSERT_TRUE(test::spinUntil([&] { return screen->viewState().shown && !screen->viewState().busy; }));
  EXPECT_EQ(screen->viewState().shown->value.period.days.toInt64(), 30);

  auto* ninety = screen->findChild<QPushButton*>(QStringLiteral("homePeriod90"));
  ASSERT_NE(ninety, nullptr);
  QTest::mouseClick(ninety, Qt::LeftButton);
  EXPECT_EQ(rig.container->read(homePeriodProvider), 90);
  // The second request shows that the fetch for 90 days has really started; after the drain the
  // screen has also had time to drop the old figures if it were going to.
  ASSERT_TRUE(test::spinUntil([&] { return rig.requestsTo("/api/v1/app/home") == 2; }));
  test::drainEvents();
  EXPECT_EQ(screen->period(), 90);
  ASSERT_TRUE(screen->viewState().shown.has_value());
  // The chosen period is already 90 while the figures still say 30. Busy is what marks the two as
  // not yet matching.
  EXPECT_EQ(screen->viewState().shown->value.period.days.toInt64(), 30);
  EXPECT_TRUE(screen->viewState().busy);
  EXPECT_TRUE(ninety->isChecked());
  // The 90-day request is still hanging here, so the service is stopped before the window and the
  // rig are destroyed.
  rig.service.stop();
}

}  // namespace
}  // namespace ivrelt
