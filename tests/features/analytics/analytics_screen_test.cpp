// The analytics screen over the fake service on 127.0.0.1, on a fixed clock: the tabs by access,
// the period chips and refresh asking only for their tab, the sources failing on their own, the
// figures kept over a failed refresh and a late answer of an old period ignored; then each tab
// drawn at two widths in each language and theme.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/providers.h"
#include "core/ui/charts/bar_chart.h"
#include "core/ui/charts/line_chart.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "demo_analytics.h"
#include "features/analytics/model/analytics_providers.h"
#include "features/analytics/ui/analytics_parts.h"
#include "features/analytics/ui/analytics_screen.h"
#include "features/analytics/ui/analytics_tabs.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// These paths serve the fake service's answers, the request filters and the expectations alike.
// The case table in the first test also compares them by address (c.asked == kStatsPath), so a
// case must point at one of these arrays and not at an equal literal.
constexpr char kStatsPath[] = "/api/v1/app/orders/stats";
constexpr char kSourcesPath[] = "/api/v1/app/orders/stats/sources";
constexpr char kPnlPath[] = "/api/v1/app/analytics/pnl";
constexpr char kFraudPath[] = "/api/v1/app/analytics/fraud";

// Mid-March in a year with a 28-day February, which is what the fraud test needs for its
// last-month window. Moving this date changes that expectation too. The dereference relies on the
// text parsing.
const Instant kScreenNow = *Instant::parseIso8601(u"2025-03-15T10:00:00+06:00");

// Decoding first lets timestamps compare as plain text, with no percent escapes for the colons and
// the plus sign. A map drops the order of the parameters, and a repeated name keeps its last
// value. Comparing whole maps also fails on a parameter that should not be there.
std::map<QString, QString> queryOf(const FakeRequest& r) {
  std::map<QString, QString> out;
  for (const auto& [k, v] : QUrlQuery(QString::fromStdString(r.query)).queryItems(QUrl::FullyDecoded)) out[k] = v;
  return out;
}

// Built with the same analyticsWindow the model offers, so a match shows that the right range was
// sent at the fixed time. It does not check how the bounds of a window are worked out.
std::map<QString, QString> windowQuery(AnalyticsRange range) {
  const AnalyticsWindow w = analyticsWindow(range, kScreenNow);
  return {{QStringLiteral("from"), w.from.toIso8601()}, {QStringLiteral("to"), w.to.toIso8601()}};
}

// Used in a fixed order: construct, replace any answer the test wants different, start(), then
// open(). The constructor has already registered a good answer for each path, so a test states
// only what it changes.
struct AnalyticsRig {
  // The default permissions give the member all three tabs. A test passes a shorter list to lose
  // some of them or to make another tab come first.
  explicit AnalyticsRig(std::vector<std::string> permissions = {"store.read", "analytics.read", "orders.read"}) {
    setChartAnimations(false);
    Json list = Json::array();
    for (const std::string& p : permissions) list.push_back(p);
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json(Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", list}}));
    // The statistics, sources and profit-and-loss answers are the same whatever window is asked
    // for. Tests that care about the period therefore look at the query sent and not at the
    // figures shown.
    rig.service.on("GET", kStatsPath, FakeAnswer::json(demo::demoOrderStatsJson(30, "2025-03-15")));
    rig.service.on("GET", kSourcesPath, FakeAnswer::json(demo::demoOrderSourcesJson()));
    rig.service.on("GET", kPnlPath, FakeAnswer::json(demo::demoPnlJson(30, "2025-03-15")));
    // This answer does follow the request: it is built for the number of days asked. A missing
    // "days" reads as an empty string, which atoi turns into 0.
    rig.service.on("GET", kFraudPath, [](const FakeRequest& r) {
      const int days = std::atoi(queryOf(r)[QStringLiteral("days")].toStdString().c_str());
      return FakeAnswer::json(demo::demoFraudJson(days, "2025-03-15"));
    });
  }

  // The clock is overridden with kScreenNow, the same instant windowQuery uses, so the windows the
  // screen sends can be compared exactly. The shop id matches the tenantId of the access answer.
  ProviderContainer& start() {
    return rig.startSignedIn({"s-1"}, {override(clockProvider, auth::Clock([] { return kScreenNow; }))});
  }

  // Needs start() first, as the container is dereferenced. The screen is a child of the window and
  // is deleted with it. On return the loading part is gone, but a tab's own figures may still be
  // on their way, so tests wait again for the tab's state. A timeout is recorded as a failure and
  // the screen is still returned.
  AnalyticsScreen* open(QWidget& window) {
    auto* shown = new AnalyticsScreen(*rig.container, &window);
    shown->resize(window.size());
    window.show();
    shown->show();
    EXPECT_TRUE(spinUntil(
        [&] { return shown->shownPart() != nullptr && shown->shownPart()->objectName() != "analyticsLoading"; }));
    return shown;
  }

  // Gives a new copy on each call, so polling conditions see requests that came in since. The path
  // must match whole: the statistics path is a prefix of the sources path, and a prefix match
  // would count both.
  std::vector<FakeRequest> requests(const char* path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == "GET" && r.path == path) out.push_back(r);
    return out;
  }
  // Counts the four analytics paths alone, so the access request made on the way in does not
  // disturb an expectation of zero.
  std::size_t analyticsRequests() const {
    return requests(kStatsPath).size() + requests(kSourcesPath).size() + requests(kPnlPath).size() +
           requests(kFraudPath).size();
  }

  test::SessionRig rig;
};

// The tests declare it after AnalyticsRig, so the window and the screen in it are destroyed first,
// while the container the screen was built on still exists. The language is set before a screen is
// added because some expectations are English sentences.
struct AnalyticsWindowScope {
  AnalyticsWindowScope() {
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1200, 900);
  }
  QWidget window;
};

TEST(AnalyticsScreen, TabsFollowTheMembersAccess) {
  struct Case {
    const char* name;
    std::vector<std::string> permissions;
    bool forbidden;
    bool switchShown;
    // Checked as a lower bound on the buttons in the switch, not as an exact number.
    std::size_t segments;
    std::optional<AnalyticsTab> tab;
    // The path the first tab asks for. It is null for the locked case, which leaves the loop
    // before the pointer is used.
    const char* asked;
  };
  // The tab that opens first depends on access: profit and loss whenever analytics.read is held,
  // otherwise orders. With neither permission there is no tab at all, hence nullopt.
  const Case cases[] = {
      {"analytics only: no switch", {"store.read", "analytics.read"}, false, false, 1, AnalyticsTab::pnl, kPnlPath},
      {"orders only: two tabs", {"store.read", "orders.read"}, false, true, 2, AnalyticsTab::orders, kStatsPath},
      {"both: three tabs",
       {"store.read", "analytics.read", "orders.read"},
       false,
       true,
       3,
       AnalyticsTab::pnl,
       kPnlPath},
      {"neither: the lock", {"store.read"}, true, false, 0, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalyticsRig r(c.permissions);
    r.start();
    AnalyticsWindowScope w;
    AnalyticsScreen* screen = r.open(w.window);
    EXPECT_EQ(screen->tab(), c.tab);
    if (c.forbidden) {
      EXPECT_EQ(screen->shownPart(), screen->forbidden());
      EXPECT_EQ(screen->forbidden()->title(), QStringLiteral("You don't have access to this in this shop."));
      EXPECT_TRUE(screen->refreshButton()->isVisible());
      // The button stays visible on the locked screen, so it can still be pressed. Pending events
      // are run before counting, to give a wrongly sent request the chance to show up.
      screen->refreshButton()->click();
      test::drainEvents();
      EXPECT_EQ(r.analyticsRequests(), 0u) << "nothing is asked, and refresh does nothing";
      continue;
    }
    EXPECT_EQ(screen->tabSwitch()->isVisible(), c.switchShown);
    EXPECT_EQ(screen->tabSwitch()->buttons().size() >= c.segments, true);
    EXPECT_EQ(screen->periods()->buttons().size(), 5u);
    // The orders tab loads from two paths, statistics and sources, so two requests are expected
    // there. Profit and loss needs one.
    const std::size_t asked = c.asked == kStatsPath ? 2u : 1u;
    ASSERT_TRUE(spinUntil([&] { return r.requests(c.asked).size() == 1 && r.analyticsRequests() == asked; }));
    // The wait above ends as soon as the count is right. Running the remaining events and counting
    // again catches a hidden tab that asks a moment later.
    test::drainEvents();
    EXPECT_EQ(r.analyticsRequests(), asked) << "only the tab shown asks";
  }
}

TEST(AnalyticsScreen, ThePeriodAndRefreshAskOnlyForTheTabShownWithOnlyItsWindow) {
  AnalyticsRig r;
  ProviderContainer& container = r.start();
  // Set before the screen opens, so that the first request already carries the 30-day window and
  // exactly one request is expected.
  container.notifier(analyticsRangeProvider).set(AnalyticsRange::days30);
  AnalyticsWindowScope w;
  AnalyticsScreen* screen = r.open(w.window);
  ASSERT_TRUE(spinUntil([&] { return screen->pnlTab()->states()->state() == PageState::content; }));
  ASSERT_EQ(r.requests(kPnlPath).size(), 1u);
  EXPECT_EQ(queryOf(r.requests(kPnlPath)[0]), windowQuery(AnalyticsRange::days30));

  // The "7 days" chip: the profit-and-loss figures of the new window, nothing else.
  screen->periods()->buttons()[0]->click();
  // The chip writes the shared range provider, which is why the orders and fraud tabs opened later
  // use the seven days without being told again.
  EXPECT_EQ(container.read(analyticsRangeProvider), AnalyticsRange::days7);
  ASSERT_TRUE(spinUntil([&] { return r.requests(kPnlPath).size() == 2; }));
  EXPECT_EQ(queryOf(r.requests(kPnlPath)[1]), windowQuery(AnalyticsRange::days7));
  ASSERT_TRUE(spinUntil([&] { return screen->pnlTab()->states()->state() == PageState::content; }));

  // The orders tab asks for its statistics and sources of the same window; refresh asks again.
  screen->chooseTab(AnalyticsTab::orders);
  // The two requests are independent and may arrive in either order, so the wait is for both
  // counts together.
  ASSERT_TRUE(spinUntil([&] { return r.requests(kSourcesPath).size() == 1 && r.requests(kStatsPath).size() == 1; }));
  EXPECT_EQ(queryOf(r.requests(kStatsPath)[0]), windowQuery(AnalyticsRange::days7));
  EXPECT_EQ(queryOf(r.requests(kSourcesPath)[0]), windowQuery(AnalyticsRange::days7));
  ASSERT_TRUE(spinUntil([&] { return screen->ordersTab()->sourcesStates()->state() == PageState::content; }));
  screen->refreshButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.requests(kSourcesPath).size() == 2 && r.requests(kStatsPath).size() == 2; }));

  // The fraud tab: only "days", the fixed window covering the period.
  screen->chooseTab(AnalyticsTab::fraud);
  ASSERT_TRUE(spinUntil([&] { return r.requests(kFraudPath).size() == 1; }));
  // Comparing the whole map also proves that no "from" or "to" was sent along with "days".
  EXPECT_EQ(queryOf(r.requests(kFraudPath)[0]), (std::map<QString, QString>{{"days", "7"}}));
  ASSERT_TRUE(spinUntil([&] { return screen->fraudTab()->states()->state() == PageState::content; }));
  EXPECT_EQ(screen->fraudTab()->note()->text(),
            QStringLiteral("Dovoz Azavez reports in fixed windows: this is the last 7 days."));
  screen->chooseRange(AnalyticsRange::lastMonth);
  ASSERT_TRUE(spinUntil([&] { return r.requests(kFraudPath).size() == 2; }));
  // On 15 March the last month is February, 28 days. Seven days would not cover it, so the request
  // goes up to the 30-day window.
  EXPECT_EQ(queryOf(r.requests(kFraudPath)[1]), (std::map<QString, QString>{{"days", "30"}})) << "28 days of February";
  screen->refreshButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.requests(kFraudPath).size() == 3; }));
  // Two each: profit and loss asked on opening and on the chip, statistics on opening the tab and
  // on refresh. The change to last month reached the shared range, yet the tabs out of sight did
  // not ask for it.
  EXPECT_EQ(r.requests(kPnlPath).size(), 2u);
  EXPECT_EQ(r.requests(kStatsPath).size(), 2u) << "no other tab asked again";
}

TEST(AnalyticsScreen, FailedSourcesStayInTheirPanelAndAFailedRefreshKeepsTheFigures) {
  AnalyticsRig r({"store.read", "orders.read"});
  // Replaces the good sources answer from the constructor, and must do so before the screen opens:
  // the first request is refused and the retry succeeds.
  r.rig.service.onSequence(
      "GET", kSourcesPath,
      {FakeAnswer::json({{"message", "down"}}, 400), FakeAnswer::json(demo::demoOrderSourcesJson())});
  ProviderContainer& container = r.start();
  container.notifier(analyticsRangeProvider).set(AnalyticsRange::days30);
  AnalyticsWindowScope w;
  AnalyticsScreen* screen = r.open(w.window);
  AnalyticsOrdersTab* tab = screen->ordersTab();
  ASSERT_TRUE(spinUntil([&] { return tab->sourcesStates()->state() == PageState::failed; }));
  // The statistics and the sources have separate states, so the cards reach their content although
  // the sources panel has failed.
  ASSERT_TRUE(spinUntil([&] { return tab->states()->state() == PageState::content; }));
  EXPECT_EQ(tab->cards()->cards().size(), 6u);
  // The panel's own retry asks for the sources alone.
  const std::size_t stats = r.requests(kStatsPath).size();
  QPushButton* retry = nullptr;
  // Takes the last button found in the error state. If there is none, the pointer stays null and
  // the assertion below stops the test before the click.
  for (QPushButton* b : tab->sourcesStates()->errorState()->findChildren<QPushButton*>()) retry = b;
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(spinUntil([&] { return tab->sourcesStates()->state() == PageState::content; }));
  EXPECT_EQ(tab->sources()->shownRows(), 6);
  EXPECT_EQ(r.requests(kStatsPath).size(), stats);

  // A refresh that fails leaves what was shown, without a message.
  r.rig.service.on("GET", kStatsPath, FakeAnswer::json({{"message", "down"}}, 400));
  const std::size_t before = r.requests(kStatsPath).size();
  screen->refresh();
  // Both conditions are needed. A request is recorded before its answer is back, and the error
  // shows that the refused answer has reached the provider.
  ASSERT_TRUE(spinUntil([&] {
    return r.requests(kStatsPath).size() > before &&
           container.read(orderStatsProvider(AnalyticsRange::days30)).hasError();
  }));
  test::drainEvents();
  // The provider now holds an error, yet the tab must stay on its content, because figures from
  // the earlier answer are still there to show.
  EXPECT_EQ(tab->states()->state(), PageState::content);
  EXPECT_TRUE(tab->cards()->isVisible());
}

TEST(AnalyticsScreen, ALateAnswerForAnEarlierPeriodChangesNothing) {
  AnalyticsRig r({"store.read", "analytics.read"});
  // The handler waits on one flag and sets the other while the test carries on, hence atomics.
  // Shared ownership lets the handler keep them even if the test function returns early on a
  // failed assertion.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // The 30-day answer waits until the test lets it go; the others answer at once with other figures.
  r.rig.service.on("GET", kPnlPath, [gate, answered](const FakeRequest& req) {
    Json body = demo::demoPnlJson(30, "2025-03-15");
    if (queryOf(req) == windowQuery(AnalyticsRange::days30)) {
      // Waits at most 500 times 10 ms, about five seconds, so a test that fails before opening the
      // gate still comes to an end.
      for (int i = 0; i < 500 && !*gate; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      body["pnl"]["revenue"] = "30.00";
      *answered = true;
    } else {
      body["pnl"]["revenue"] = "7.00";
    }
    return FakeAnswer::json(body);
  });
  ProviderContainer& container = r.start();
  container.notifier(analyticsRangeProvider).set(AnalyticsRange::days30);
  AnalyticsWindowScope w;
  AnalyticsScreen* screen = r.open(w.window);
  // The period may change only once the 30-day request is under way. Otherwise there would be no
  // late answer to ignore.
  ASSERT_TRUE(spinUntil([&] { return r.requests(kPnlPath).size() == 1; }));
  screen->chooseRange(AnalyticsRange::days7);
  PnlTab* tab = screen->pnlTab();
  // The 30-day answer is still held back, so this content can only come from the seven-day one.
  ASSERT_TRUE(spinUntil([&] { return tab->states()->state() == PageState::content; }));
  // Looks for the late figure first, so a 30.00 anywhere in the first card wins over a 7.00 beside
  // it. Matching a part of the text allows for whatever the card puts around the number. An empty
  // result means neither was found.
  const auto revenueShown = [&] {
    for (QLabel* l : tab->headCards()->cards()[0]->findChildren<QLabel*>())
      if (l->text().contains(QStringLiteral("30.00"))) return QStringLiteral("30");
    for (QLabel* l : tab->headCards()->cards()[0]->findChildren<QLabel*>())
      if (l->text().contains(QStringLiteral("7.00"))) return QStringLiteral("7");
    return QString();
  };
  EXPECT_EQ(revenueShown(), QStringLiteral("7"));
  *gate = true;
  ASSERT_TRUE(spinUntil([&] { return answered->load(); }));
  // One more round trip, so the late answer has come in before the check.
  screen->refresh();
  // The three requests are the held 30-day one, the seven-day one and this refresh. Waiting for
  // the end of loading as well makes sure the refresh has been answered.
  ASSERT_TRUE(spinUntil([&] {
    return r.requests(kPnlPath).size() == 3 && !container.read(pnlProvider(AnalyticsRange::days7)).isLoading();
  }));
  test::drainEvents();
  EXPECT_EQ(revenueShown(), QStringLiteral("7"));
  EXPECT_EQ(container.read(analyticsRangeProvider), AnalyticsRange::days7);
}

TEST(AnalyticsParts, SourceBarsShareTheRoomBesideTheirLabelsAndAZeroTopDrawsNone) {
  QWidget root;
  new PosStringsScope(&root, PosStrings(QStringLiteral("en")));
  auto* list = new SourceList(&root);
  root.resize(1000, 400);
  list->resize(1000, 400);
  root.show();
  list->setRows({{"Facebook", "10 orders", "", 10}, {"Direct", "5 orders", "", 5}, {"Email", "0 orders", "", 0}});
  test::drainEvents();
  // 1000 less the label (160), the gap (14), orders (170) and revenue (120).
  EXPECT_EQ(list->barWidths(), (std::vector<double>{536, 268, 2}));
  list->setRows({{"Facebook", "0 orders", "", 0}, {"Direct", "0 orders", "", 0}});
  test::drainEvents();
  EXPECT_EQ(list->shownRows(), 2);
  // With a top count of 0 there is nothing to scale by, so the bars have no width at all, not even
  // the sliver, while both rows stay listed.
  EXPECT_EQ(list->barWidths(), (std::vector<double>{0, 0}));
  list->setRows({});
  EXPECT_TRUE(list->findChild<QLabel*>(QStringLiteral("sourcesNothing"))->isVisibleTo(list));

  // Service text (sources, rule names, reasons) shows as it came, never as markup.
  list->setRows({{"<b>ads</b>", "1 orders", "", 1}});
  auto* counts = new CountList(&root);
  counts->setRows({{"<i>Rule</i>", 3}});
  // A QLabel guesses the format of its text by default and would render tags. The format is
  // therefore checked on each label that holds a "<", in both kinds of list.
  for (QLabel* label : list->findChildren<QLabel*>() + counts->findChildren<QLabel*>()) {
    if (!label->text().contains(u'<')) continue;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  EXPECT_EQ(counts->labelAt(0), QStringLiteral("<i>Rule</i>"));
}

TEST(AnalyticsScreenshots, EachTabAtTwoWidthsInEachLook) {
  AnalyticsRig r;
  ProviderContainer& container = r.start();
  container.notifier(analyticsRangeProvider).set(AnalyticsRange::days30);
  for (const int width : {800, 1200}) {
    // Each look gets its own window and screen but shares the one container, so the 30-day range
    // set above holds for all the pictures.
    test::inEachLook(QSize(width, 2200), [&](QWidget& window, const QString& tag) {
      auto* screen = new AnalyticsScreen(container, &window);
      screen->resize(window.size());
      screen->show();
      for (const auto& [which, name] : {std::pair{AnalyticsTab::pnl, "pnl"}, std::pair{AnalyticsTab::orders, "orders"},
                                        std::pair{AnalyticsTab::fraud, "fraud"}}) {
        screen->chooseTab(which);
        // A failed assertion returns from this lambda alone: the rest of this look is skipped and
        // the test goes on. The orders tab waits for both of its states, so that no picture is
        // taken while the sources are still loading.
        ASSERT_TRUE(spinUntil([&] {
          switch (which) {
            case AnalyticsTab::pnl:
              return screen->pnlTab()->states()->state() == PageState::content;
            case AnalyticsTab::orders:
              return screen->ordersTab()->states()->state() == PageState::content &&
                     screen->ordersTab()->sourcesStates()->state() == PageState::content;
            case AnalyticsTab::fraud:
              return screen->fraudTab()->states()->state() == PageState::content;
          }
          return false;
        })) << name;
        // 800 px: three cards a row and the panels stacked; 1200: the full count side by side.
        if (which == AnalyticsTab::pnl) EXPECT_EQ(screen->pnlTab()->headCards()->columns(), width == 1200 ? 4 : 3);
        if (which == AnalyticsTab::orders) EXPECT_EQ(screen->ordersTab()->pair()->sideBySide(), width == 1200);
        test::saveScreenshot(window,
                             QStringLiteral("analytics_%1_%2_%3").arg(QString::fromLatin1(name)).arg(width).arg(tag));
      }
    });
  }
}

}  // namespace
}  // namespace ivrelt
