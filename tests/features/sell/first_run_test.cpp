// The first-run card: its rules by table, its facts worked out against the fake service, and the
// card's shortcuts.
#include <gtest/gtest.h>

#include <QPushButton>

#include "core/db/app_database.h"
#include "features/sell/model/first_run.h"
#include "features/sell/ui/first_run_card.h"
#include "sell_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::run;
using test::spinUntil;

constexpr char kFirstRunSalesPath[] = "/api/v1/app/pos/sales";

// data stays empty even when total is 1, so whatever reads this page must go by the reported count
// and not by the rows.
Json salesPage(int total) {
  return Json{{"data", Json::array()},
              {"summary", Json{{"count", total}, {"sales", "0"}, {"returned", "0"}, {"net", "0"}}},
              {"total", total},
              {"page", 1},
              {"limit", 1}};
}

Json oneProduct() { return Json::array({test::itemOf(QStringLiteral("v1"), QStringLiteral("450")).toJson()}); }

// The done flags come in a fixed order: products, test print, open shift, first sale. The first
// two follow the facts, the third follows shiftOpen, and the sale is false in every case, so
// doneCount reaches 3 at most here.
TEST(FirstRunRulesTest, ItemsAndTheirCount) {
  struct Case {
    const char* name;
    FirstRunFacts facts;
    bool shiftOpen;
    std::vector<bool> done;
  };
  const Case cases[] = {
      {"nothing yet", {false, false, true}, false, {false, false, false, false}},
      {"products and a shift", {true, false, true}, true, {true, false, true, false}},
      {"all but the sale", {true, true, true}, true, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<FirstRunItem> items = firstRunItems(c.facts, c.shiftOpen);
    ASSERT_EQ(items.size(), 4);
    std::vector<bool> done;
    for (const FirstRunItem& i : items) done.push_back(i.done);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(doneCount(items), int(std::count(c.done.begin(), c.done.end(), true)));
    EXPECT_STREQ(items[0].actionKey, "start.productsAction");
    EXPECT_STREQ(items[1].actionKey, "start.printerAction");
    EXPECT_EQ(items[2].actionKey, nullptr);
    EXPECT_EQ(items[3].actionKey, nullptr);
  }
}

// In these cases a link needs an http or https base with a host and no query. The slug is escaped
// to stay one path segment: a/b?c#d becomes a%2Fb%3Fc%23d, where a raw slash would add a segment
// and a raw ? or # would end the path. A slug of .. is refused instead, because a URL resolver
// takes it as a step up.
TEST(FirstRunRulesTest, TheDashboardLinkIsAWebAddressWithTheSlugAsOneSegment) {
  struct Case {
    const char* name;
    std::optional<QString> dashboard;
    QString slug;
    std::optional<QString> want;
  };
  const Case cases[] = {
      {"https", QStringLiteral("https://dash.example.com"), QStringLiteral("nodi"),
       QStringLiteral("https://dash.example.com/t/nodi/products/new")},
      {"http with a trailing slash", QStringLiteral("http://10.0.0.5:8080/"), QStringLiteral("nodi"),
       QStringLiteral("http://10.0.0.5:8080/t/nodi/products/new")},
      {"a base path stays", QStringLiteral("https://example.com/app"), QStringLiteral("nodi"),
       QStringLiteral("https://example.com/app/t/nodi/products/new")},
      {"a slash, question mark and hash are escaped", QStringLiteral("https://dash.example.com"),
       QStringLiteral("a/b?c#d"), QStringLiteral("https://dash.example.com/t/a%2Fb%3Fc%23d/products/new")},
      {"Bengali letters are escaped", QStringLiteral("https://dash.example.com"), QStringLiteral("নদী"),
       QStringLiteral("https://dash.example.com/t/%E0%A6%A8%E0%A6%A6%E0%A7%80/products/new")},
      {"no dashboard address", std::nullopt, QStringLiteral("nodi"), std::nullopt},
      {"a script address", QStringLiteral("javascript:alert(1)"), QStringLiteral("nodi"), std::nullopt},
      {"a file address", QStringLiteral("file:///etc"), QStringLiteral("nodi"), std::nullopt},
      {"another scheme", QStringLiteral("ftp://dash.example.com"), QStringLiteral("nodi"), std::nullopt},
      {"no host", QStringLiteral("https://"), QStringLiteral("nodi"), std::nullopt},
      {"a query in the base", QStringLiteral("https://dash.example.com/?x=1"), QStringLiteral("nodi"), std::nullopt},
      {"an empty slug", QStringLiteral("https://dash.example.com"), QString(), std::nullopt},
      {"a dot-dot slug", QStringLiteral("https://dash.example.com"), QStringLiteral(".."), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QUrl> link = newProductLink(c.dashboard, c.slug);
    ASSERT_EQ(link.has_value(), c.want.has_value());
    if (link) {
      // FullyEncoded keeps the percent escapes; the default form would turn the Bengali ones back
      // into letters and miss the expected text.
      EXPECT_EQ(link->toString(QUrl::FullyEncoded), *c.want);
    }
  }
}

// SetUp prepares the shop and a service that reports no sales but does not open the till, so a
// test can still change shop_ before it calls open. Answers on the service can be replaced later,
// between two calls of facts().
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shop_ = test::contextFor(QStringLiteral("shop-a"));
    shop_.permissions = {QStringLiteral("pos.sell"), QStringLiteral("shop.manage")};
    shop_.tenantSlug = QStringLiteral("nodi");
    shop_.store.name = QStringLiteral("Nodi Mobile");
    shop_.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::fromJson(api::JsonNumber(80));
    shop_.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
    sell_.service.on("GET", kFirstRunSalesPath, FakeAnswer::json(salesPage(0)));
  }
  void TearDown() override { sell_.world.reset(); }
  void pref(const char* key, const char* value) {
    run(sell_.world->db->setPref(QString::fromLatin1(key), QString::fromLatin1(value)));
  }
  // The facts as a card watching them anew gets them.
  std::optional<FirstRunFacts> facts() {
    // Drops a result kept from an earlier call, so that the new answers and prefs are read.
    sell_.container().invalidate(firstRunProvider);
    auto sub = sell_.container().listen(firstRunProvider, [](const AsyncValue<FirstRunFacts>&) {});
    // A value alone is not enough, as one still loading could be the old one. When the wait runs
    // out the result is nullopt, which fails the comparison in the test.
    if (!spinUntil([&] {
          const auto& v = sell_.container().read(firstRunProvider);
          return !v.isLoading() && v.hasValue();
        }))
      return std::nullopt;
    return sell_.container().read(firstRunProvider).value();
  }
  int requestsTo(const std::string& path) {
    int n = 0;
    for (const auto& r : sell_.service.requests()) n += r.path == path ? 1 : 0;
    return n;
  }

  test::SellWorld sell_;
  PosContext shop_;
};

TEST_F(FirstRunTest, FactsFromTheServiceAndThisComputer) {
  ASSERT_TRUE(sell_.open(shop_));
  // Hidden facts mark both steps as done and clear the last flag, which is what keeps the card
  // away.
  const FirstRunFacts hidden{true, true, false};
  struct Case {
    const char* name;
    FakeAnswer sales;
    FakeAnswer products;
    FirstRunFacts want;
  };
  // The two failures fall different ways: a 500 on products only ticks that step, while a 503 on
  // sales hides the whole card, just as one past sale does.
  const Case cases[] = {
      {"a new shop without products",
       FakeAnswer::json(salesPage(0)),
       FakeAnswer::json(Json::array()),
       {false, false, true}},
      {"a new shop with products", FakeAnswer::json(salesPage(0)), FakeAnswer::json(oneProduct()), {true, false, true}},
      {"a failed products question counts as done",
       FakeAnswer::json(salesPage(0)),
       FakeAnswer::json(Json::object(), 500),
       {true, false, true}},
      {"a shop with one past sale", FakeAnswer::json(salesPage(1)), FakeAnswer::json(Json::array()), hidden},
      {"a failed sales question hides the card", FakeAnswer::json(Json::object(), 503), FakeAnswer::json(Json::array()),
       hidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sell_.service.on("GET", kFirstRunSalesPath, c.sales);
    sell_.service.on("GET", test::kProductsPath, c.products);
    EXPECT_EQ(facts(), c.want);
  }
  const auto products = sell_.service.requests();
  bool asked = false;
  for (const auto& r : products)
    if (r.path == test::kProductsPath && r.query.find("limit=1") != std::string::npos &&
        r.query.find("registerId=reg-1") != std::string::npos)
      asked = true;
  EXPECT_TRUE(asked) << "the products question names the open register";

  // Back to a shop with no sales and no products, so that the stored test print is the only thing
  // that can tick a step.
  sell_.service.on("GET", kFirstRunSalesPath, FakeAnswer::json(salesPage(0)));
  sell_.service.on("GET", test::kProductsPath, FakeAnswer::json(Json::array()));
  pref(kTestPrintedPref, "1");
  EXPECT_EQ(facts(), (FirstRunFacts{false, true, true})) << "a test print from the devices dialog counts";
  pref(kFirstRunDismissedPref, "1");
  // Counted just before the facts are asked for, so a rise could only come from that call. The
  // service still reports no sales, so the hidden result has to come from the pref.
  const int before = requestsTo(kFirstRunSalesPath);
  EXPECT_EQ(facts(), hidden);
  EXPECT_EQ(requestsTo(kFirstRunSalesPath), before) << "hidden here: nothing is asked";
}

TEST_F(FirstRunTest, WithoutAnOpenShiftTheProductsStepIsNotDone) {
  // reg-1 is on but has no shift, and reg-2 has a shift but is switched off, so no register counts
  // as open. The products step then stays undone although the service has a product, because the
  // question is not sent.
  shop_.registers = {test::registerOf(QStringLiteral("reg-1"), true, false),
                     test::registerOf(QStringLiteral("reg-2"), false, true)};
  ASSERT_TRUE(sell_.open(shop_));
  sell_.service.on("GET", test::kProductsPath, FakeAnswer::json(oneProduct()));
  const int before = requestsTo(test::kProductsPath);
  EXPECT_EQ(facts(), (FirstRunFacts{false, false, true}));
  EXPECT_EQ(requestsTo(test::kProductsPath), before) << "a switched-off register's shift does not count";
}

TEST_F(FirstRunTest, TheCardsShortcutsAndHiding) {
  ASSERT_TRUE(sell_.open(shop_));
  *sell_.dashboard = QStringLiteral("https://dash.example.com");
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  // The card is built after the strings scope on the same window. The window is destroyed at the
  // end of the test body, before TearDown drops the world behind the container the card uses.
  auto* card = new FirstRunCard(sell_.container(), &window);
  window.resize(1100, 300);
  window.show();
  ASSERT_TRUE(spinUntil([&] { return card->showing(); }));
  // The one done step is the open shift: there is no product, test print or sale yet.
  EXPECT_EQ(card->bodyText(), QStringLiteral("1 of 4 done \u2014 about two minutes in all."));
  ASSERT_NE(card->actionButton(FirstRunStep::products), nullptr);
  EXPECT_TRUE(card->actionButton(FirstRunStep::products)->isVisibleTo(card));

  // The link is waited for separately from the facts that show the card; a click before it is
  // there would open nothing.
  ASSERT_TRUE(spinUntil([&] { return card->productsLink().has_value(); }));
  card->actionButton(FirstRunStep::products)->click();
  ASSERT_EQ(sell_.launcher->opened.size(), 1u);
  EXPECT_EQ(sell_.launcher->opened[0].toString(), QStringLiteral("https://dash.example.com/t/nodi/products/new"));

  // The test print ticks its step before it prints (through the system's dialog: no printer).
  card->actionButton(FirstRunStep::printer)->click();
  ASSERT_TRUE(spinUntil([&] { return sell_.printing->jobs.size() == 1; }));
  EXPECT_TRUE(sell_.printing->jobs[0].dialog);
  ASSERT_TRUE(spinUntil([&] { return card->bodyText().startsWith(QStringLiteral("2 of 4")); }));
  EXPECT_FALSE(card->actionButton(FirstRunStep::printer)->isVisibleTo(card));
  // Read from the database, so the tick is known to be stored and not just held by the card.
  EXPECT_EQ(run(sell_.world->db->pref(QString::fromLatin1(kTestPrintedPref))), QStringLiteral("1"));

  card->hideButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !card->showing(); }));
  EXPECT_FALSE(card->isVisibleTo(&window));
  EXPECT_EQ(run(sell_.world->db->pref(QString::fromLatin1(kFirstRunDismissedPref))), QStringLiteral("1"));
}

TEST_F(FirstRunTest, WithoutADashboardAddressAddAProductDoesNothing) {
  ASSERT_TRUE(sell_.open(shop_));
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  auto* card = new FirstRunCard(sell_.container(), &window);
  window.show();
  ASSERT_TRUE(spinUntil([&] { return card->showing(); }));
  // Waits until the config has loaded, since a click before that could also open nothing and the
  // test would pass without showing that the missing address is the cause.
  ASSERT_TRUE(spinUntil([&] { return sell_.container().read(appConfigProvider).hasValue(); }));
  card->actionButton(FirstRunStep::products)->click();
  EXPECT_TRUE(sell_.launcher->opened.empty());
}

}  // namespace
}  // namespace ivrelt
