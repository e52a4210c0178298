// The shop reports over the fake service: the first request's window and channel, a channel
// switched back shown without a second request, each export's query and file name, nothing sent
// when the save is cancelled, sections failing on their own, the bars' rules as drawn, and where
// rows lead.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "core/ui/charts/bar_chart.h"
#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "features/shop_floor/ui/reports_screen.h"
#include "shop_floor_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kSales[] = "/api/v1/app/pos/reports/sales";
constexpr char kStock[] = "/api/v1/app/pos/reports/stock";
constexpr char kAge[] = "/api/v1/app/pos/reports/stock-age";
constexpr char kExport[] = "/api/v1/app/pos/reports/export";

// Keeps the parameters as a list in the order sent, not as a map, so comparisons also catch a
// changed order or a repeated key. Values are fully decoded and can be compared as plain text.
std::vector<std::pair<QString, QString>> queryOf(const FakeRequest& request) {
  std::vector<std::pair<QString, QString>> out;
  for (const auto& [k, v] : QUrlQuery(QString::fromStdString(request.query)).queryItems(QUrl::FullyDecoded))
    out.emplace_back(k, v);
  return out;
}

// Adds working answers for the four report addresses on top of the shop floor rig. They are in
// place before start(), and a test can script an address again to replace its answer.
struct ReportsRig : test::ShopFloorRig {
  explicit ReportsRig(std::vector<std::string> permissions = {"shop.read", "shop.manage"})
      : ShopFloorRig(std::move(permissions)) {
    rig.service.on("GET", kSales, FakeAnswer::json(test::shopSalesReportJson()));
    rig.service.on("GET", kStock, FakeAnswer::json(test::stockReportJson()));
    rig.service.on("GET", kAge, FakeAnswer::json(test::stockAgeJson()));
    rig.service.on("GET", kExport, FakeAnswer::text("day,net\n1 Dec,100.00\n", 200, "text/csv"));
  }

  // Opens the screen with its navigation recorded in opened, and waits until all three sections
  // show content. It suits only tests where every section succeeds, so the failing and forbidden
  // cases build the screen themselves.
  ReportsScreen* open() {
    screen = new ReportsScreen(
        *rig.container, [this](const QString& to) { opened.push_back(to); }, &window);
    show(screen.data());
    EXPECT_TRUE(spinUntil([&] {
      return screen->salesStates()->state() == PageState::content &&
             screen->stockStates()->state() == PageState::content && screen->ageStates()->state() == PageState::content;
    }));
    return screen;
  }

  // Turns null by itself if the window deletes the screen first.
  QPointer<ReportsScreen> screen;
};

TEST(ReportsScreen, ASwitchedBackChannelShowsWithoutASecondRequest) {
  ReportsRig r;
  r.start();
  ReportsScreen* s = r.open();
  ASSERT_EQ(r.count("GET", kSales), 1u);
  // The window runs from the start of 1 December to the start of 15 December in shop time, both
  // 18:00 UTC on the day before. The end is a plain midnight here, not a last millisecond.
  EXPECT_EQ(queryOf(r.requests("GET", kSales)[0]),
            (std::vector<std::pair<QString, QString>>{
                {"from", "2026-11-30T18:00:00.000Z"}, {"to", "2026-12-14T18:00:00.000Z"}, {"channel", "pos"}}));
  s->channelChoice()->buttons()[1]->click();
  ASSERT_TRUE(spinUntil([&] { return r.count("GET", kSales) == 2; }));
  // The channel is the last parameter, so back() picks it out.
  EXPECT_EQ(queryOf(r.requests("GET", kSales)[1]).back().second, QStringLiteral("all"));
  ASSERT_TRUE(spinUntil([&] { return s->salesStates()->state() == PageState::content; }));
  s->channelChoice()->buttons()[0]->click();
  // Checked straight after the click, before any events run: the first channel's report must still
  // be held and show without a loading state.
  EXPECT_EQ(s->salesStates()->state(), PageState::content);
  // Gives a request that was wrongly started the time to arrive, since the count below would
  // otherwise pass too early.
  test::drainEvents();
  EXPECT_EQ(r.count("GET", kSales), 2u);
  // The shelf and age reports do not follow the channel.
  EXPECT_EQ(r.count("GET", kStock), 1u);
  EXPECT_EQ(r.count("GET", kAge), 1u);
}

TEST(ReportsScreen, EachExportSendsItsKindWithTheDaysAndChannel) {
  ReportsRig r;
  r.start();
  ReportsScreen* s = r.open();
  QTemporaryDir dir;
  // Moves from the first channel to "all", so the exports below prove that they follow the choice
  // and not the default.
  s->channelChoice()->buttons()[1]->click();
  using K = api::ShopReportExport;
  const std::pair<K, const char*> kinds[] = {
      {K::days, "days"},           {K::hours, "hours"},           {K::tenders, "tenders"},   {K::cashiers, "cashiers"},
      {K::registers, "registers"}, {K::categories, "categories"}, {K::products, "products"}, {K::expenses, "expenses"},
      {K::reorder, "reorder"},     {K::deadStock, "dead-stock"}};
  std::size_t sent = 0;
  // Each kind ties the button, the suggested file name and the kind parameter together. For
  // K::deadStock the value "dead-stock" gives shop-dead-stock.csv. All ten send the same days and
  // channel, the stock lists included.
  for (const auto& [kind, value] : kinds) {
    SCOPED_TRACE(value);
    const QString name = QStringLiteral("shop-%1.csv").arg(QString::fromLatin1(value));
    r.dialogs->answer = dir.filePath(name);
    QPushButton* button = s->csvButton(kind);
    ASSERT_NE(button, nullptr);
    button->click();
    // The requests add up over the loop, so each turn waits for exactly one more than before.
    ASSERT_TRUE(spinUntil([&] { return r.count("GET", kExport) == sent + 1; }));
    ++sent;
    EXPECT_EQ(r.dialogs->asked.back().suggestedName, name);
    EXPECT_EQ(queryOf(r.requests("GET", kExport).back()),
              (std::vector<std::pair<QString, QString>>{{"from", "2026-11-30T18:00:00.000Z"},
                                                        {"to", "2026-12-14T18:00:00.000Z"},
                                                        {"kind", QString::fromLatin1(value)},
                                                        {"channel", "all"}}));
    // The file is written after the answer comes in, so its existence has to be waited for as
    // well.
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(dir.filePath(name)); }));
  }
  // A cancelled save location sends nothing.
  r.dialogs->answer.reset();
  const std::size_t asked = r.dialogs->asked.size();
  s->csvButton(K::reorder)->click();
  // Waiting for the dialog first proves that the click was handled. Only then does an unchanged
  // export count mean that the cancelled save sent nothing.
  ASSERT_TRUE(spinUntil([&] { return r.dialogs->asked.size() == asked + 1; }));
  test::drainEvents();
  EXPECT_EQ(r.count("GET", kExport), sent);
}

TEST(ReportsScreen, ASectionFailsOnItsOwnAndItsRetryAsksAgain) {
  ReportsRig r;
  // Replaces the rig's good stock answer before the screen asks, while sales and age keep theirs.
  r.rig.service.on("GET", kStock, FakeAnswer::json(Json{{"message", "down"}}, 500));
  r.start();
  auto* s = new ReportsScreen(*r.rig.container, {}, &r.window);
  r.show(s);
  ASSERT_TRUE(spinUntil([&] {
    return s->stockStates()->state() == PageState::failed && s->salesStates()->state() == PageState::content &&
           s->ageStates()->state() == PageState::content;
  }));
  // The good answer must be in place before the retry is clicked.
  r.rig.service.on("GET", kStock, FakeAnswer::json(test::stockReportJson()));
  auto* retry = s->stockStates()->errorState()->findChild<QPushButton*>();
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(spinUntil([&] { return s->stockStates()->state() == PageState::content; }));
  // The retry asked for the stock report alone, so sales was not fetched again.
  EXPECT_EQ(r.count("GET", kSales), 1u);
}

TEST(ReportsScreen, BarsFollowTheReportsRules) {
  struct Case {
    const char* name;
    int days;
    Json byDay;  // replaces the days when not null
    bool placeholder;
    int width;
  };
  Json zeros = Json::array();
  // Five days of zero with one loss of 3.00 in the middle: a negative amount does not count as
  // something to draw.
  for (int i = 0; i < 5; ++i) zeros.push_back(test::reportPointJson("d", "x", i == 2 ? "-3.00" : "0.00"));
  // The bar width changes between 40 and 41 days, from 14 to 6, so both sides of the limit are
  // checked. The last case hands over its own days, and a null byDay keeps those of the fixture.
  const Case cases[] = {
      {"40 days", 40, nullptr, false, 14},
      {"41 days", 41, nullptr, false, 6},
      {"nothing above zero", 0, zeros, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportsRig r;
    Json report = test::shopSalesReportJson(c.days);
    if (!c.byDay.is_null()) report["byDay"] = c.byDay;
    r.rig.service.on("GET", kSales, FakeAnswer::json(report));
    r.start();
    ReportsScreen* s = r.open();
    test::drainEvents();
    EXPECT_EQ(s->dayBars()->showsPlaceholder(), c.placeholder);
    if (c.placeholder) {
      // The placeholder is lower than the chart, 80 against 220, and has no bars to measure.
      EXPECT_EQ(s->dayBars()->height(), 80);
      continue;
    }
    EXPECT_EQ(s->dayBars()->height(), 220);
    const std::vector<QRectF> bars = s->dayBars()->barGeometry();
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(c.days));
    EXPECT_DOUBLE_EQ(bars[0].width(), c.width);
    // Bar heights follow the amounts: the last (the largest) stands tallest.
    EXPECT_GT(bars.back().height(), bars.front().height());
  }
}

TEST(ReportsScreen, RowsWithAProductOpenItAndTheHeadingOpensTheLedgers) {
  ReportsRig r;
  r.start();
  ReportsScreen* s = r.open();
  DataTable* top = s->topProducts().table->table();
  // Rows are opened with the Return key. Three rows get it in this test but only two product paths
  // come out, so a row without a product opens nothing.
  for (int row = 0; row < 2; ++row) {
    top->setCurrentIndex(top->model()->index(row, 0));
    QTest::keyClick(top, Qt::Key_Return);
  }
  DataTable* oldest = s->oldest().table->table();
  oldest->setCurrentIndex(oldest->model()->index(0, 0));
  QTest::keyClick(oldest, Qt::Key_Return);
  s->ledgersButton()->click();
  EXPECT_EQ(r.opened, (std::vector<QString>{"/products/p-1", "/products/p-9", "/shop/reports/ledgers"}));
  // The aging buckets in the order sent.
  ASSERT_GE(s->agingCards().size(), 3u);
  EXPECT_FALSE(s->uncostedNote()->isVisibleTo(s));
}

TEST(ReportsScreen, WithoutManageNothingIsAsked) {
  ReportsRig r({"shop.read"});
  r.start();
  auto* s = new ReportsScreen(*r.rig.container, {}, &r.window);
  r.show(s);
  // Reading the shop is not enough for the reports: without shop.manage the forbidden part is
  // shown instead of the sections.
  ASSERT_TRUE(spinUntil([&] { return s->shownPart() == s->forbidden(); }));
  // The sum is zero only if none of the three reports was requested.
  EXPECT_EQ(r.count("GET", kSales) + r.count("GET", kStock) + r.count("GET", kAge), 0u);
}

}  // namespace
}  // namespace ivrelt
