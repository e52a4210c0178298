// The trade partners list: how a net position reads and is coloured, and the list over the fake
// service: what a page sends, a search from page 3 going back to page 1, the page count, the
// empty state of a search without hits, a row opening the partner, and the list's keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <chrono>

#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "features/suppliers/model/partners_list.h"
#include "features/suppliers/ui/partners_screen.h"
#include "suppliers_rig.h"
#include "support/list_keys.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::spinUntil;

// Checks the trade partners list on two levels: the plain functions that word and colour a net
// amount, and a PartnersScreen fed by a fake service that gives prepared answers and records the
// requests. A screen test registers its answer first, opens the screen through PartnersRig, waits
// with spinUntil until rows or requests have arrived, and only then compares queries, cells and
// opened paths. Searches also need the rig's screen clock moved by hand before their request is
// awaited.
constexpr char kPartnersPath[] = "/api/v1/app/pos/partners";

// Only id, name and net vary, and the customer id is derived: "p1" gives "c-p1". youOwe and
// theyOwe stay at 400.00 and 150.00 whatever net is passed, so a test that reads those two needs
// its own values.
Json partnerRowJson(const std::string& id, const std::string& name, const std::string& net) {
  return Json{{"supplierId", id},      {"customerId", "c-" + id}, {"name", name},
              {"youOwe", "400.00"},    {"theyOwe", "150.00"},     {"net", net},
              {"canSetOff", "150.00"}, {"isActive", true}};
}

// The sign carries the direction: a positive net means the shop owes, a negative one the partner,
// and the minus turns into words, so "-250.00" reads "They owe" with a plain 250.00. Text that is
// no number is treated like zero.
TEST(PartnersListTest, TheNetReadsWhoOwesWhomAndIsColouredByIt) {
  const PosStrings s(QStringLiteral("en"));
  struct Case {
    const char* name;
    const char* net;
    const char* text;
    // Empty means the cell gets no colour of its own, as for a settled partner.
    std::optional<Tone> tone;
  };
  const Case cases[] = {
      {"the shop owes", "250.00", "You owe \u09f3250.00", Tone::warn},
      {"the partner owes", "-250.00", "They owe \u09f3250.00", Tone::good},
      {"settled", "0.00", "Settled", std::nullopt},
      {"not a number", "abc", "Settled", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(partnerNet(s, QString::fromLatin1(c.net), QStringLiteral("BDT")), QString::fromUtf8(c.text));
    EXPECT_EQ(partnerNetTone(QString::fromLatin1(c.net)), c.tone);
  }
}

// Keep this object where it was made: the navigation callback captures this, and a copied or moved
// rig would leave it writing to the old one.
struct PartnersRig {
  // Register the service's answer before calling this, so that the first read finds it.
  PartnersScreen* open() {
    ProviderContainer& c = rig.start();
    auto* screen = new PartnersScreen(
        c, [this](const QString& to) { opened.push_back(to); }, &rig.window);
    screen->resize(rig.window.size());
    rig.window.show();
    return screen;
  }
  // Counts requests from 0 in order of arrival and does not check the bound, so wait for the
  // request before asking. Going through QUrlQuery compares the query as Qt renders it, not its
  // raw bytes.
  QString query(std::size_t at) const {
    return QUrlQuery(QString::fromStdString(rig.requests("GET", kPartnersPath)[at].query)).toString();
  }
  test::SuppliersRig rig{{"shop.read"}};
  // Paths the screen asked to open, oldest first.
  std::vector<QString> opened;
};

// Four reads are told apart by index: 0 is the opening, 1 and 2 are the steps to pages 2 and 3, 3
// is the search. The same answer serves them all, so what is checked is the query sent, not the
// rows returned.
TEST(PartnersListTest, APageSendsItsQueryASearchStartsAtPageOneAndTheCountFollowsTheTotal) {
  PartnersRig page;
  Json rows = Json::array();
  for (int i = 0; i < 20; ++i) rows.push_back(partnerRowJson("p" + std::to_string(i), "Partner", "0.00"));
  // 41 rows at 20 a page need 20 + 20 + 1, hence three pages.
  page.rig.rig.service.on("GET", kPartnersPath,
                          FakeAnswer::json(Json{{"data", rows}, {"total", 41}, {"page", 1}, {"limit", 20}}));
  PartnersScreen* screen = page.open();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 20; }));
  EXPECT_EQ(page.query(0), QStringLiteral("page=1&limit=20&sortOrder=desc")) << "no q for an empty search";
  EXPECT_EQ(screen->frame()->view().pages, 3) << "41 at 20 a page";
  // To page 3, then a search: page 1 of the search.
  auto* forward = screen->frame()->pager()->findChild<QToolButton*>(QStringLiteral("pagerNext"));
  ASSERT_NE(forward, nullptr);
  // want is the running total of reads: the opening made one, so the first click brings it to 2
  // and the second to 3.
  for (std::size_t want = 2; want <= 3; ++want) {
    ASSERT_TRUE(spinUntil([&] { return forward->isEnabled(); })) << "the page count is back with the answer";
    forward->click();
    ASSERT_TRUE(spinUntil([&] { return page.rig.requests("GET", kPartnersPath).size() == want; }));
  }
  EXPECT_EQ(page.query(2), QStringLiteral("page=3&limit=20&sortOrder=desc"));
  // The blanks around the word are deliberate; the query below must carry "Corner" without them.
  screen->searchField()->setText(QStringLiteral("  Corner "));
  // Moving the rig's clock stands in for the pause after typing, so the test need not sleep.
  page.rig.screenClock->advance(300ms);
  ASSERT_TRUE(spinUntil([&] { return page.rig.requests("GET", kPartnersPath).size() == 4; }));
  EXPECT_EQ(page.query(3), QStringLiteral("q=Corner&page=1&limit=20&sortOrder=desc"));
  // The screen's own filter has to go back as well, otherwise the next step of the pager would
  // count from page 3.
  EXPECT_EQ(screen->filter().page, 1);
}

TEST(PartnersListTest, ASearchWithoutHitsShowsTheEmptyStateAndARowOpensThePartner) {
  PartnersRig page;
  // The slash in "sup/1" is there for the path check further down.
  page.rig.rig.service.on(
      "GET", kPartnersPath,
      FakeAnswer::json(Json{{"data", Json::array({partnerRowJson("sup/1", "Corner Store", "-250.00")})},
                            {"total", 0},
                            {"page", 1},
                            {"limit", 20}}));
  PartnersScreen* screen = page.open();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 1; }));
  EXPECT_EQ(screen->frame()->view().pages, 1) << "a total of 0 with rows is still one page";
  const TableRow& row = screen->rows()->rowAt(0);
  EXPECT_EQ(row.cells[3].text, QString::fromUtf8("They owe \u09f3250.00"));
  EXPECT_EQ(row.cells[3].tone, Tone::good);
  // Return opens the current row, so one has to be made current first.
  screen->frame()->table()->setCurrentId(QStringLiteral("sup/1"));
  QTest::keyClick(screen->frame()->table(), Qt::Key_Return);
  // The id's slash becomes %2F and the id stays a single path segment.
  EXPECT_EQ(page.opened, (std::vector<QString>{QStringLiteral("/shop/partners/sup%2F1")}));

  // Replaces the answer for the reads that follow; the search below relies on getting no rows.
  page.rig.rig.service.on("GET", kPartnersPath,
                          FakeAnswer::json(Json{{"data", Json::array()}, {"total", 0}, {"page", 1}, {"limit", 20}}));
  screen->searchField()->setText(QStringLiteral("nobody"));
  page.rig.screenClock->advance(300ms);
  ASSERT_TRUE(spinUntil([&] { return screen->frame()->view().state == PageState::empty; }));
  EXPECT_EQ(screen->frame()->view().emptyTitle, QStringLiteral("No trade partners yet"));
}

TEST(PartnersListTest, TheListIsWorkedFromTheKeyboardAndF5ReadsThePageOnceMore) {
  PartnersRig page;
  page.rig.rig.service.on(
      "GET", kPartnersPath,
      FakeAnswer::json(Json{{"data", Json::array({partnerRowJson("p1", "Corner Store", "-250.00"),
                                                  partnerRowJson("p2", "Rahim Traders", "250.00")})},
                            {"total", 2},
                            {"page", 1},
                            {"limit", 20}}));
  PartnersScreen* screen = page.open();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 2; }));
  // Key presses and focus need an active window, so the test waits for it before sending keys.
  QApplication::setActiveWindow(&page.rig.window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page.rig.window));
  // A function rather than a number, because the count has to be read afresh after each key.
  const auto reads = [&page] { return static_cast<int>(page.rig.requests("GET", kPartnersPath).size()); };
  test::expectListKeys({.search = screen->searchField(),
                        .table = screen->frame()->table(),
                        .opened = [&page] { return page.opened; },
                        .refreshes = reads});
  EXPECT_EQ(page.opened.back(), QStringLiteral("/shop/partners/p2")) << "Down moved to the second partner";
  // One press, one read of the page shown.
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 2; }));
  // Lets reads still under way from the key checks finish, so they are not counted as the F5 read.
  test::drainEvents();
  const int before = reads();
  screen->frame()->table()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(screen->frame()->table(), Qt::Key_F5);
  ASSERT_TRUE(spinUntil([&] { return reads() == before + 1; }));
  // spinUntil stops as soon as the count reaches before + 1. Draining the events and comparing
  // again is what would show a second read from the same press.
  test::drainEvents();
  EXPECT_EQ(reads(), before + 1);
  EXPECT_EQ(QUrlQuery(QString::fromStdString(page.rig.requests("GET", kPartnersPath).back().query)).toString(),
            QStringLiteral("page=1&limit=20&sortOrder=desc"));
}

TEST(PartnersListTest, Pictures) {
  test::SuppliersRig rig({"shop.read"});
  rig.rig.service.on("GET", kPartnersPath,
                     FakeAnswer::json(Json{{"data", Json::array({partnerRowJson("p1", "Corner Store", "-250.00"),
                                                                 partnerRowJson("p2", "Rahim Traders", "250.00"),
                                                                 partnerRowJson("p3", "Karim Store", "0.00")})},
                                           {"total", 3},
                                           {"page", 1},
                                           {"limit", 20}}));
  ProviderContainer& c = rig.start();
  // One container serves every look, while the screen is built anew for each. A failed ASSERT in
  // here leaves only this function, not the whole test.
  test::inEachLook(QSize(1280, 800), [&](QWidget& window, const QString& tag) {
    // No navigation callback is given, since nothing is opened here.
    auto* screen = new PartnersScreen(c, {}, &window);
    screen->resize(window.size());
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 3; }));
    test::saveScreenshot(*screen, QStringLiteral("partners_list_") + tag);
    delete screen;
  });
}

}  // namespace
}  // namespace ivrelt
