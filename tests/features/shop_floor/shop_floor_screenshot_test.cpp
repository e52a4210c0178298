// Screenshots of the three shop floor pages with the demo shop's answers, in both languages and
// themes, for a person to look at.
#include <gtest/gtest.h>

#include <QScrollArea>

#include "core/ui/page_states.h"
#include "demo_shop_floor.h"
#include "features/shop_floor/ui/reports_screen.h"
#include "features/shop_floor/ui/shop_overview_screen.h"
#include "features/shop_floor/ui/shop_settings_screen.h"
#include "shop_floor_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::spinUntil;

// Scripts its answers in the constructor, so they are in place before start() signs in.
struct ShotRig : test::ShopFloorRig {
  ShotRig() {
    // The same date as shopFloorToday(), so the demo figures and the pages agree on what today is.
    const demo::ShopFloorDay day{2026, 12, 14};
    demo::scriptShopFloor(rig.service, day);
    // Worked out per request, since the report depends on what the page asks for. The day is
    // captured by value because the handler outlives this constructor.
    rig.service.on("GET", "/api/v1/app/pos/reports/sales", [day](const test::FakeRequest& request) {
      return test::FakeAnswer::json(demo::shopFloorSalesReport(request, day));
    });
    rig.service.on("GET", "/api/v1/app/inventory/locations", test::FakeAnswer::json(test::locationsJson()));
  }
};

TEST(ShopFloorScreenshots, ThePagesInEachLook) {
  ShotRig r;
  r.start();
  // One signed-in rig serves every look, while the pages are built anew in the window passed in.
  test::inEachLook(QSize(1366, 1500), [&](QWidget& window, const QString& tag) {
    {
      auto* reports = new ReportsScreen(*r.rig.container, {}, &window);
      reports->resize(window.size());
      reports->show();
      // The report page has three parts, each with its own load state. Waiting for one alone could
      // take the picture while another is still loading.
      ASSERT_TRUE(spinUntil([&] {
        return reports->salesStates()->state() == PageState::content &&
               reports->stockStates()->state() == PageState::content &&
               reports->ageStates()->state() == PageState::content;
      }));
      // The picture is of the inner page, found by its object name, and not of the screen around
      // it.
      QWidget* page = reports->findChild<QWidget*>(QStringLiteral("reportsPage"));
      ASSERT_NE(page, nullptr);
      test::saveScreenshot(*page, QStringLiteral("shop_reports_") + tag);
      // Gone before the next page is made in the same window, so the two never lie over each
      // other.
      delete reports;
    }
    {
      auto* overview = new ShopOverviewScreen(*r.rig.container, {}, &window);
      overview->resize(window.size().width(), 900);
      overview->show();
      ASSERT_TRUE(spinUntil([&] { return overview->states()->state() == PageState::content; }));
      test::saveScreenshot(*overview, QStringLiteral("shop_overview_") + tag);
      delete overview;
    }
    {
      auto* settings = new ShopSettingsScreen(*r.rig.container, &window);
      settings->resize(window.size().width(), 1400);
      settings->show();
      ASSERT_TRUE(spinUntil([&] { return settings->states()->state() == PageState::content; }));
      test::saveScreenshot(*settings, QStringLiteral("shop_settings_") + tag);
      delete settings;
    }
  });
}

}  // namespace
}  // namespace ivrelt
