// The purchase screens against the fake service: placing and cancelling after the question,
// the dialogs' launchers and what the page fetches after them, returns that cannot be read, and
// the list filtered by a supplier.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/detail_frame.h"
#include "core/ui/list_frame.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "features/purchases/ui/purchase_screen.h"
#include "features/purchases/ui/purchases_screen.h"
#include "purchases_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Puts the order page on top of the rig. The constructor registers the order and an empty returns
// list, and a test may register another answer for the same path afterwards, as the returns test
// does, as long as it does so before open(). The rig is held by reference, so it has to outlive
// this object.
struct PurchasePage {
  explicit PurchasePage(test::PurchasesRig& r, Json order = test::poDetailJson()) : rig(r) {
    rig.rig.service.on("GET", test::kPoPath, FakeAnswer::json(order));
    rig.rig.service.on("GET", test::kPoReturnsPath, FakeAnswer::json(Json::array()));
  }
  // Starts the session, builds the screen as a child of the rig's window, which then owns it, and
  // waits until the page knows what may be done with the order. The open callback captures this,
  // so the object must stay where it is once open() has run.
  PurchaseScreen* open() {
    ProviderContainer& c = rig.start();
    screen = new PurchaseScreen(c, QStringLiteral("po-1"),
                                {.open = [this](const QString& to) { opened.push_back(to); },
                                 .launchers = rig.recordingLaunchers(),
                                 .feedback = &rig.feedback},
                                &rig.window);
    screen->resize(rig.window.size());
    rig.window.show();
    // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
    // Callers read buttons and texts straight away, which needs the actions to be there.
    EXPECT_TRUE(spinUntil([&] { return screen->actions().has_value(); }));
    return screen;
  }
  // Matches the exact path, so reads of the returns and posts to /place or /cancel are not counted
  // as reads of the order.
  size_t orderReads() const { return rig.requests("GET", test::kPoPath).size(); }
  test::PurchasesRig& rig;
  PurchaseScreen* screen = nullptr;
  std::vector<QString> opened;
};

// Each case gets its own rig, so questions, requests and problems are counted from zero.
TEST(PurchasePageTest, PlaceAndCancelAskFirstAndRefreshOnlyWhenTheServiceTookIt) {
  struct Case {
    const char* name;
    const char* status;
    bool cancel;
    bool confirmed;
    int answer;  // 0: not asked
    const char* question;
    bool danger;
    bool refreshed;
    bool problem;
  };
  const Case cases[] = {
      {"place", "DRAFT", false, true, 200, "Place PO-po-1 with Rahim Traders?", false, true, false},
      {"place refused at the question", "DRAFT", false, false, 0, "Place PO-po-1 with Rahim Traders?", false, false,
       false},
      {"place failing", "DRAFT", false, true, 409, "Place PO-po-1 with Rahim Traders?", false, false, true},
      {"cancel", "ORDERED", true, true, 200, "Cancel PO-po-1?", true, true, false},
      {"cancel refused at the question", "ORDERED", true, false, 0, "Cancel PO-po-1?", true, false, false},
      {"cancel failing", "ORDERED", true, true, 500, "Cancel PO-po-1?", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PurchasesRig rig;
    // The reply to the question is queued before the click, because the question is answered from
    // this list while the click is being handled.
    rig.feedback.answers.push_back(c.confirmed);
    const std::string path = std::string(test::kPoPath) + (c.cancel ? "/cancel" : "/place");
    const Json done = test::poDetailJson(Json{{"status", c.cancel ? "CANCELLED" : "ORDERED"}});
    // An answer of 0 is no HTTP status, so a 500 stands in its place. It should not be reached:
    // with the question refused, the count of posts below must be 0. The GET keeps sending the
    // first status even after a success, so a refresh is judged by the number of reads and not by
    // the status shown.
    rig.rig.service.on("POST", path,
                       c.answer == 200 ? FakeAnswer::json(done)
                                       : FakeAnswer::json(Json{{"message", "Not now"}, {"statusCode", c.answer}},
                                                          c.answer == 0 ? 500 : c.answer));
    // Nothing has arrived yet: a draft or a placed order may still be cancelled.
    PurchasePage page(
        rig, test::poDetailJson(Json{{"status", c.status}, {"items", Json::array({test::poItemJson("it-1", 10, 0)})}}));
    PurchaseScreen* screen = page.open();
    // The first read has to be counted before the click, or a late first read could pass for the
    // refresh.
    ASSERT_TRUE(spinUntil([&] { return page.orderReads() == 1; }));
    BusyButton* button = c.cancel ? screen->cancelButton() : screen->placeButton();
    ASSERT_FALSE(button->isHidden());
    button->click();
    // click() can return while the request is still under way; the button stops being busy once
    // the whole action has ended.
    ASSERT_TRUE(spinUntil([&] { return !button->busy(); }));
    test::drainEvents();
    ASSERT_EQ(rig.feedback.questions.size(), 1u);
    EXPECT_EQ(rig.feedback.questions[0].title, QString::fromUtf8(c.question));
    EXPECT_EQ(rig.feedback.questions[0].danger, c.danger);
    EXPECT_EQ(rig.requests("POST", path).size(), c.confirmed ? 1u : 0u);
    // A second read is waited for only where one is due. The drain after it gives an unwanted read
    // time to show up before the exact count: a 409 must leave it at 1, a 200 at 2.
    if (c.refreshed) {
      ASSERT_TRUE(spinUntil([&] { return page.orderReads() == 2; }));
    }
    test::drainEvents();
    EXPECT_EQ(page.orderReads(), c.refreshed ? 2u : 1u);
    // Refusing the question is not a failure, so it reports nothing; only the 409 and the 500
    // leave a problem.
    EXPECT_EQ(rig.feedback.problems.size(), c.problem ? 1u : 0u);
    EXPECT_TRUE(rig.feedback.toasts.empty());
    // Placing and cancelling carry no key of their own: the interceptor makes one per request.
    if (c.confirmed) {
      EXPECT_TRUE(rig.requests("POST", path)[0].header("idempotency-key").has_value());
    }
  }
}

// The launchers are recorded as strings in the order they ran, which lets one comparison check
// which dialogs opened, with what, and in which order.
TEST(PurchasePageTest, ARecordedDeliveryRefreshesThePageAndThenOpensTheReview) {
  struct Case {
    const char* name;
    bool receive;
    bool answer;
    std::vector<std::string> launched;
    size_t reads;
  };
  const Case cases[] = {
      {"received", true, true, {"receive PO-po-1 BDT", "review po-1 refreshing"}, 2},
      {"receive cancelled", true, false, {"receive PO-po-1 BDT"}, 1},
      {"returned", false, true, {"return PO-po-1"}, 2},
      {"return cancelled", false, false, {"return PO-po-1"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PurchasesRig rig;
    rig.receiveAnswer = c.answer;
    rig.returnAnswer = c.answer;
    // A partly received order offers both receiving and returning, so one order serves all four
    // cases.
    PurchasePage page(rig, test::poDetailJson(Json{{"status", "PARTIAL"}, {"receivedTotal", "400.00"}}));
    PurchaseScreen* screen = page.open();
    ASSERT_TRUE(spinUntil([&] { return page.orderReads() == 1; }));
    BusyButton* button = c.receive ? screen->receiveButton() : screen->returnButton();
    ASSERT_FALSE(button->isHidden());
    button->click();
    // A delivery that was taken launches two dialogs in one action, so both the count and the end
    // of the busy state are waited for. Looking after the first launch would miss the review.
    ASSERT_TRUE(spinUntil([&] { return rig.launched.size() == c.launched.size() && !button->busy(); }));
    if (c.reads > 1) {
      ASSERT_TRUE(spinUntil([&] { return page.orderReads() == c.reads; }));
    }
    test::drainEvents();
    // The word "refreshing" is noted by the review launcher when it runs. It proves that the new
    // read had been started, but not finished, when the review opened.
    EXPECT_EQ(rig.launched, c.launched);
    EXPECT_EQ(page.orderReads(), c.reads);
    // The returns are fetched together with the order: twice after a yes, once after a no.
    EXPECT_EQ(rig.requests("GET", test::kPoReturnsPath).size(), c.reads);
  }
  // Reviewing prices on its own fetches nothing again.
  test::PurchasesRig rig;
  PurchasePage page(rig, test::poDetailJson(Json{{"status", "RECEIVED"}, {"receivedTotal", "400.00"}}));
  PurchaseScreen* screen = page.open();
  ASSERT_TRUE(spinUntil([&] { return page.orderReads() == 1; }));
  screen->reviewButton()->click();
  ASSERT_TRUE(spinUntil([&] { return rig.launched.size() == 1; }));
  test::drainEvents();
  // "settled" means no read of the order was running when the review opened on its own.
  EXPECT_EQ(rig.launched, (std::vector<std::string>{"review po-1 settled"}));
  EXPECT_EQ(page.orderReads(), 1u);
}

// Three rigs in turn: returns that fail, one return that is read, and a member holding only
// shop.read.
TEST(PurchasePageTest, ReturnsThatCannotBeReadCountAsNoneAndAMemberWithoutThePermissionSeesNoButton) {
  // What is owed is goods plus VAT less payments: 1000.00 + 150.00 - 500.00 = 650.00. A return of
  // 200.00 with 30.00 VAT takes off another 230.00, which leaves 420.00.
  const Json order = test::poDetailJson(
      Json{{"status", "RECEIVED"}, {"receivedTotal", "1000.00"}, {"receivedVat", "150.00"}, {"paidTotal", "500.00"}});
  {
    test::PurchasesRig rig;
    PurchasePage page(rig, order);
    rig.rig.service.on("GET", test::kPoReturnsPath, FakeAnswer::json(Json{{"message", "Down"}}, 500));
    PurchaseScreen* screen = page.open();
    // A failed read of the returns leaves nothing on the page to wait for, so the test waits for
    // the request itself and then drains the events.
    ASSERT_TRUE(spinUntil([&] { return rig.requests("GET", test::kPoReturnsPath).size() == 1; }));
    test::drainEvents();
    EXPECT_FALSE(screen->moneyTexts().join('|').contains(u"Returned to them"));
    EXPECT_TRUE(screen->moneyTexts().contains(QString::fromUtf8("Still owed on it=৳650.00")));
    // The failure stays quiet: the order is still usable, and the user is not shown a problem.
    EXPECT_TRUE(rig.feedback.problems.empty());
  }
  {
    test::PurchasesRig rig;
    PurchasePage page(rig, order);
    rig.rig.service.on("GET", test::kPoReturnsPath,
                       FakeAnswer::json(Json::array({test::poReturnJson("r1", "200.00", "30.00")})));
    PurchaseScreen* screen = page.open();
    // Here the text is the sign that the returns have arrived, as open() may finish before they
    // do. The sign before the amount is a real minus, not a hyphen.
    ASSERT_TRUE(
        spinUntil([&] { return screen->moneyTexts().contains(QString::fromUtf8("Returned to them=−৳230.00")); }));
    EXPECT_TRUE(screen->moneyTexts().contains(QString::fromUtf8("Still owed on it=৳420.00")));
    EXPECT_EQ(screen->frame()->view().badge, (BadgeText{"Received", Tone::good}));
  }
  {
    test::PurchasesRig rig({"shop.read"});
    PurchasePage page(rig, test::poDetailJson(Json{{"status", "DRAFT"}}));
    PurchaseScreen* screen = page.open();
    test::drainEvents();
    // The actions are present but equal to a default value: the order is loaded and nothing is
    // allowed. Had they been empty, the page would merely not be ready.
    EXPECT_EQ(*screen->actions(), PurchaseActions{});
    for (QWidget* button :
         std::initializer_list<QWidget*>{screen->editButton(), screen->placeButton(), screen->cancelButton()}) {
      EXPECT_TRUE(button->isHidden());
    }
  }
}

TEST(PurchasePageTest, AListFilteredBySupplierLeadsBackAndWritesNewOrdersToIt) {
  test::PurchasesRig rig;
  // The fake service answers by path and records the query apart from it, so the filter does not
  // affect the answer and is checked on the recorded request.
  rig.rig.service.on("GET", "/api/v1/app/pos/purchases",
                     FakeAnswer::json(test::poPageJson(Json::array({test::poRowJson("po-1")}), 1)));
  ProviderContainer& c = rig.start();
  std::vector<QString> opened;
  auto* screen = new PurchasesScreen(
      c, QStringLiteral("sup-1"), [&](const QString& to) { opened.push_back(to); }, &rig.window);
  screen->resize(rig.window.size());
  rig.window.show();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 1; }));
  const std::vector<test::FakeRequest> pages = rig.requests("GET", "/api/v1/app/pos/purchases");
  ASSERT_EQ(pages.size(), 1u);
  // The whole query is compared, so a search or status that was never chosen would fail the test
  // if it were sent.
  EXPECT_EQ(QUrlQuery(QString::fromStdString(pages[0].query)).toString(QUrl::FullyDecoded),
            u"supplierId=sup-1&page=1&limit=20&sortOrder=desc");

  QToolButton* back = screen->frame()->heading()->backButton();
  // The back button belongs to a list filtered by a supplier; without a supplier there is no route
  // back.
  ASSERT_NE(back, nullptr);
  back->click();
  ASSERT_FALSE(screen->newButton()->isHidden());
  screen->newButton()->click();
  // Enter on a row opens its order.
  screen->frame()->table()->setCurrentId(QStringLiteral("po-1"));
  QTest::keyClick(screen->frame()->table(), Qt::Key_Return);
  // The routes stand in the order of the three steps: back, new order, Enter on the row.
  EXPECT_EQ(opened, (std::vector<QString>{"/shop/suppliers/sup-1", "/shop/purchases/new?supplier=sup-1",
                                          "/shop/purchases/po-1"}));
}

}  // namespace
}  // namespace ivrelt
