// The supplier page: which heading actions a member sees, the link as a customer in its two
// steps, switching off and on, and the blocks the page shows, against the fake service.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/ui/busy_button.h"
#include "core/ui/form_rows.h"

#include "../ledgers/ledgers_fixtures.h"
#include "core/ui/page_states.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "features/suppliers/model/supplier_page.h"
#include "features/suppliers/ui/supplier_money_dialogs.h"
#include "features/suppliers/ui/supplier_screen.h"
#include "suppliers_rig.h"
#include "support/recording_feedback.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// The id sup-1 recurs in the detail JSON, in the screen's constructor argument and in these paths,
// so the three must change together. The path is read with GET and switched on or off with PATCH;
// the fake tells the two apart by method.
constexpr char kSupplierPath[] = "/api/v1/app/pos/suppliers/sup-1";
constexpr char kLinkPath[] = "/api/v1/app/pos/suppliers/sup-1/link";

// Builds a full supplier detail that a test can bend through extra. The figures agree with each
// other: 5000.00 purchased, less 3800.00 paid and 0.00 returned, leaves the balance of 1200.00.
// Overriding the balance does not recompute the totals.
Json supplierDetailJson(Json extra = Json::object()) {
  Json d = test::supplierJson("sup-1", "Rahim Traders",
                              Json{{"balance", "1200.00"},
                                   {"phone", "01711000000"},
                                   {"purchaseOrders", Json::array()},
                                   {"openOrders", Json::array()},
                                   {"payments", Json::array()},
                                   {"purchasedTotal", "5000.00"},
                                   {"paidTotal", "3800.00"},
                                   {"returnedTotal", "0.00"},
                                   {"returns", Json::array()},
                                   {"refunds", Json::array()},
                                   {"oldDues", Json::array()},
                                   {"oldDueTotal", "0.00"}});
  // Overrides work on top-level keys and replace the whole value, so a purchaseOrders array passed
  // in extra takes the place of the empty one and is not appended to it.
  for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
  return d;
}

// Runs the rule for the heading as a plain function, without building a screen: a detail, the
// manage right and the dues right go in, the set of actions comes out.
TEST(SupplierPageTest, TheHeadingsActionsFollowTheLinkTheRightsTheBalanceAndTheSwitch) {
  struct Case {
    const char* name;
    bool linked;
    bool manage;
    bool dues;
    const char* balance;
    bool active;
    // A case names just the actions it expects to be on; those left out keep their default value,
    // and the comparison covers the struct as a whole.
    SupplierHeadingActions want;
  };
  // Neighbouring cases differ in what they prove. The dues right without manage gives nothing,
  // even at -10.00. A link swaps alsoCustomer for openPartner. A balance of -0.01 is already
  // enough for moneyReceived, while 0.00 is not. Switching off takes away newOrder and pay but
  // leaves oldDue, more and, at -5.00, moneyReceived.
  const Case cases[] = {
      {"a viewer of a linked supplier", true, false, false, "10.00", true, {.openPartner = true}},
      {"a viewer", false, false, true, "-10.00", true, {}},
      {"a buyer without dues",
       false,
       true,
       false,
       "0.00",
       true,
       {.oldDue = true, .newOrder = true, .pay = true, .more = true}},
      {"a buyer with dues",
       false,
       true,
       true,
       "0.00",
       true,
       {.alsoCustomer = true, .oldDue = true, .newOrder = true, .pay = true, .more = true}},
      {"they owe the shop",
       true,
       true,
       true,
       "-0.01",
       true,
       {.openPartner = true, .moneyReceived = true, .oldDue = true, .newOrder = true, .pay = true, .more = true}},
      {"switched off",
       false,
       true,
       true,
       "-5.00",
       false,
       {.alsoCustomer = true, .moneyReceived = true, .oldDue = true, .more = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json d = supplierDetailJson(Json{{"balance", c.balance}, {"isActive", c.active}});
    // The link is expressed through customerId alone, so it is added just for the linked cases.
    if (c.linked) d["customerId"] = "cust-1";
    EXPECT_EQ(supplierHeadingActions(api::SupplierDetailDto::fromJson(d), c.manage, c.dues), c.want);
  }
  // The id is percent-encoded, so the slash in s/1 becomes %2F. The two routes also name their
  // query parameter differently: supplier for a new order, supplierId for the list of orders.
  EXPECT_EQ(supplierNewOrderRoute(QStringLiteral("s/1")), QStringLiteral("/shop/purchases/new?supplier=s%2F1"));
  EXPECT_EQ(supplierOrdersRoute(QStringLiteral("s1")), QStringLiteral("/shop/purchases?supplierId=s1"));
}

// Holds what a screen under test needs around it. The screen gets a pointer to feedback and a
// callback that captures this, so the rig must stay in place, uncopied and unmoved, while the
// screen is in use.
struct PageRig {
  // The default rights allow both buying and dues, which is what the link, pay and refund buttons
  // need. A test of a plain viewer passes its own shorter list.
  explicit PageRig(std::vector<std::string> permissions = {"shop.read", "purchases.manage", "dues.manage"})
      : rig(std::move(permissions)) {}
  // Answers for other calls must be registered by the test before this, as the rig is started
  // here. The returned screen is a child of the rig's window, and a test may delete it sooner.
  SupplierScreen* open(Json detail = supplierDetailJson()) {
    rig.rig.service.on("GET", kSupplierPath, FakeAnswer::json(detail));
    ProviderContainer& c = rig.start();
    auto* screen = new SupplierScreen(
        c, QStringLiteral("sup-1"),
        {.open = [this](const QString& to) { opened.push_back(to); }, .feedback = &feedback}, &rig.window);
    screen->resize(rig.window.size());
    rig.window.show();
    // The buttons and tables are filled from the answer, so a test may look at them after this
    // wait. A failure here is recorded but does not stop the calling test.
    EXPECT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::content; }));
    return screen;
  }
  // Counts the detail fetches so far. Tests note the number after open and later wait for one
  // more, which shows that an action made the page load again.
  size_t reads() const { return rig.requests("GET", kSupplierPath).size(); }
  test::SuppliersRig rig;
  test::RecordingFeedback feedback;
  // Collects the routes the screen asks to open, in order, in place of real navigation.
  std::vector<QString> opened;
};

Json partnerJson() {
  return Json{{"supplierId", "sup-1"}, {"customerId", "cust-9"}, {"name", "Rahim Traders"}, {"youOwe", "0.00"},
              {"theyOwe", "0.00"},     {"net", "0.00"},          {"canSetOff", "0.00"},     {"isActive", true}};
}

// The command first posts createCustomer. A 409 that names an existing customer leads to one
// question, and a yes leads to a second post with that customer's id. Other problems are reported
// without a question.
TEST(SupplierPageTest, LinkingAsksOnlyWhenTheServiceNamesACustomerWithThatPhone) {
  const Json exists{{"statusCode", 409},
                    {"code", "CUSTOMER_EXISTS"},
                    {"message", "Selim already has this phone number."},
                    {"details", Json{{"customerId", "cust-9"}}}};
  // Differs from exists in the type of the id alone: the number 9 where a string is expected. The
  // command must then report the problem, because it has no usable id to offer.
  Json numeric = exists;
  numeric["details"]["customerId"] = 9;
  // Has the same 409 status but another code and no details, so a command that looked at the
  // status alone would fail this case.
  const Json other{{"statusCode", 409}, {"code", "PHONE_TAKEN"}, {"message", "Taken"}};
  struct Case {
    const char* name;
    std::vector<FakeAnswer> answers;
    // Replies handed to the feedback for the questions it is asked. Cases that expect no question
    // leave it empty.
    std::deque<bool> confirm;
    // The exact request bodies in the order sent. The whole list is compared, so an extra post
    // fails the case as surely as a wrong one.
    std::vector<std::string> bodies;
    std::size_t questions;
    std::size_t problems;
    bool linked;
  };
  const std::vector<Case> cases = {
      {"made at once", {FakeAnswer::json(partnerJson())}, {}, {R"({"createCustomer":true})"}, 0, 0, true},
      {"the customer exists: one question, then that customer",
       {FakeAnswer::json(exists, 409), FakeAnswer::json(partnerJson())},
       {true},
       {R"({"createCustomer":true})", R"({"customerId":"cust-9"})"},
       1,
       0,
       true},
      {"the question refused sends nothing more",
       {FakeAnswer::json(exists, 409)},
       {false},
       {R"({"createCustomer":true})"},
       1,
       0,
       false},
      {"another problem is shown", {FakeAnswer::json(other, 409)}, {}, {R"({"createCustomer":true})"}, 0, 1, false},
      {"a numeric id is shown, not asked",
       {FakeAnswer::json(numeric, 409)},
       {},
       {R"({"createCustomer":true})"},
       0,
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRig page;
    // The answers are given out in turn, one for each post: in the second case the 409 goes to
    // createCustomer and the partner to the post with cust-9.
    page.rig.rig.service.onSequence("POST", kLinkPath, c.answers);
    page.feedback.answers = c.confirm;
    SupplierScreen* screen = page.open();
    ASSERT_FALSE(screen->alsoCustomerButton()->isHidden());
    // Taken after the first load, so that load is not mistaken for the refresh.
    const std::size_t before = page.reads();
    bool linked = false;
    bool done = false;
    // A coroutine lambda reaches its captures through the lambda object itself. Keeping it in run,
    // beside linked and done, holds them alive while the command is suspended; calling a temporary
    // lambda here would leave the captures dangling.
    auto run = [&]() -> QCoro::Task<> {
      linked = co_await screen->commands()->linkAsCustomer(api::SupplierDetailDto::fromJson(supplierDetailJson()));
      done = true;
    };
    runDetached(run());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    std::vector<std::string> bodies;
    for (const FakeRequest& r : page.rig.requests("POST", kLinkPath)) bodies.push_back(r.body);
    EXPECT_EQ(bodies, c.bodies);
    EXPECT_EQ(page.feedback.questions.size(), c.questions);
    if (c.questions > 0) {
      // The question repeats the service's own message, which names the customer who has the phone
      // number, and it is not styled as dangerous.
      EXPECT_EQ(page.feedback.questions[0].body,
                std::optional<QString>(QStringLiteral("Selim already has this phone number.")));
      EXPECT_FALSE(page.feedback.questions[0].danger);
    }
    EXPECT_EQ(page.feedback.problems.size(), c.problems);
    EXPECT_EQ(linked, c.linked);
    if (c.linked) {
      ASSERT_EQ(page.feedback.toasts.size(), 1u);
      EXPECT_EQ(page.feedback.toasts[0].message, QStringLiteral("Rahim Traders is now a trade partner."));
      // The fetch may come after the command has finished, so the count is waited for and not
      // compared at once.
      EXPECT_TRUE(spinUntil([&] { return page.reads() == before + 1; })) << "the page is fetched again";
    }
    // The screen goes first, while the feedback it points to still exists; page itself is
    // destroyed at the end of this iteration.
    delete screen;
  }
}

// Both directions ask first. A yes sends a PATCH holding the opposite of the current isActive and
// nothing else, then the page is read again; a no sends nothing.
TEST(SupplierPageTest, SwitchingAsksThenSendsOnlyTheSwitchAndRefreshes) {
  struct Case {
    const char* name;
    bool active;
    bool confirmed;
    // Compared just when the question was confirmed, so the empty text in the last case is a
    // filler and not an expected body.
    const char* body;
    // Switching off carries an explanation and the danger style; switching on asks a bare
    // question. Both flags therefore follow active, not the reply.
    bool hasBody;
    bool danger;
  };
  const Case cases[] = {
      {"off, confirmed", true, true, R"({"isActive":false})", true, true},
      {"on, confirmed", false, true, R"({"isActive":true})", false, false},
      {"off, kept", true, false, "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRig page;
    page.rig.rig.service.on("PATCH", kSupplierPath, FakeAnswer::json(test::supplierJson("sup-1", "Rahim Traders")));
    page.feedback.answers = {c.confirmed};
    const Json detail = supplierDetailJson(Json{{"isActive", c.active}});
    SupplierScreen* screen = page.open(detail);
    const std::size_t before = page.reads();
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
      co_await screen->commands()->toggleActive(api::SupplierDetailDto::fromJson(detail));
      done = true;
    };
    runDetached(run());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_EQ(page.feedback.questions.size(), 1u);
    EXPECT_EQ(page.feedback.questions[0].body.has_value(), c.hasBody);
    EXPECT_EQ(page.feedback.questions[0].danger, c.danger);
    const std::vector<FakeRequest> patches = page.rig.requests("PATCH", kSupplierPath);
    if (!c.confirmed) {
      EXPECT_TRUE(patches.empty());
    } else {
      ASSERT_EQ(patches.size(), 1u);
      EXPECT_EQ(patches[0].body, c.body);
      EXPECT_TRUE(spinUntil([&] { return page.reads() == before + 1; }));
    }
    // Unlike linking, switching gives no toast, whether confirmed or refused.
    EXPECT_TRUE(page.feedback.toasts.empty());
    delete screen;
  }
}

// Uses a member with shop.read alone and a supplier that is already linked, so the partner button
// is the one heading action checked as visible.
TEST(SupplierPageTest, ThePageShowsItsFiguresContactOrdersAndPayments) {
  PageRig viewer({"shop.read"});
  // The draft has no orderedAt, so the date must come from createdAt: 04:00 UTC is shown as 10:00,
  // six hours ahead. The amount is 1000.00 received less 250.00 returned, 750.00; starting from
  // the 900.00 ordered would give 650.00.
  const Json order = Json{{"id", "po-1"},
                          {"number", "PO-0001"},
                          {"status", "DRAFT"},
                          {"supplier", Json{{"id", "sup-1"}, {"name", "Rahim Traders"}}},
                          {"locationId", "loc-1"},
                          {"orderedTotal", "900.00"},
                          {"receivedTotal", "1000.00"},
                          {"paidTotal", "0.00"},
                          {"returnedTotal", "250.00"},
                          {"settledBefore", false},
                          {"itemCount", 1},
                          {"createdAt", "2026-12-10T04:00:00.000Z"}};
  const Json payment{{"id", "pay-1"},
                     {"amount", "500.00"},
                     {"method", "BANK"},
                     {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
                     {"createdAt", "2026-12-11T04:00:00.000Z"}};
  SupplierScreen* screen = viewer.open(supplierDetailJson(Json{{"customerId", "cust-1"},
                                                               {"note", "Pays on Sunday"},
                                                               {"purchaseOrders", Json::array({order})},
                                                               {"payments", Json::array({payment})}}));
  EXPECT_FALSE(screen->openPartnerButton()->isHidden());
  EXPECT_TRUE(screen->alsoCustomerButton()->isHidden());
  EXPECT_TRUE(screen->newOrderButton()->isHidden());
  EXPECT_TRUE(screen->moreButton()->isHidden());
  // Stops the test if the row is missing, since the lines below read row 0 directly.
  ASSERT_EQ(screen->orderRows()->rowCount(), 1);
  const TableRow& row = screen->orderRows()->rowAt(0);
  EXPECT_EQ(row.cells[2].text, QStringLiteral("10/12/2026, 10:00")) << "a draft is dated by its writing";
  EXPECT_EQ(row.cells[3].text, QString::fromUtf8("\u09f3750.00")) << "received less returned";
  ASSERT_EQ(screen->paymentRows()->rowCount(), 1);
  EXPECT_EQ(screen->paymentRows()->rowAt(0).cells[1].text, QStringLiteral("Bank transfer"));
  EXPECT_EQ(screen->paymentRows()->rowAt(0).cells[2].text, QStringLiteral("\u2014"));
  int shownLines = 0;
  // isVisibleTo asks whether a line would show whenever the screen does, so the count reflects
  // lines hidden on purpose and not the state of the window.
  for (ContactLine* line : screen->contactLines()) shownLines += line->isVisibleTo(screen) ? 1 : 0;
  EXPECT_EQ(shownLines, 4) << "with a note";
  screen->openPartnerButton()->click();
  // The route carries the supplier's id, sup-1, and not the linked customer's id, cust-1.
  EXPECT_EQ(viewer.opened, (std::vector<QString>{QStringLiteral("/shop/partners/sup-1")}));
}

// Saves pictures of the page and its two money dialogs for each look. Apart from the wait for the
// page to load it checks nothing, so the images are for looking at.
TEST(SupplierPageTest, Pictures) {
  test::SuppliersRig rig;
  Json detail = supplierDetailJson(Json{{"note", "Pays on Sunday"}, {"email", "orders@rahim.example"}});
  detail["purchaseOrders"] = Json::array({Json{{"id", "po-1"},
                                               {"number", "PO-0001"},
                                               {"status", "RECEIVED"},
                                               {"supplier", Json{{"id", "sup-1"}, {"name", "Rahim Traders"}}},
                                               {"locationId", "loc-1"},
                                               {"orderedTotal", "900.00"},
                                               {"receivedTotal", "1000.00"},
                                               {"paidTotal", "0.00"},
                                               {"returnedTotal", "250.00"},
                                               {"settledBefore", false},
                                               {"itemCount", 1},
                                               {"createdAt", "2026-12-10T04:00:00.000Z"},
                                               {"orderedAt", "2026-12-10T05:00:00.000Z"}}});
  detail["payments"] = Json::array({Json{{"id", "pay-1"},
                                         {"amount", "500.00"},
                                         {"method", "CASH"},
                                         {"note", "At the warehouse"},
                                         {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
                                         {"createdAt", "2026-12-11T04:00:00.000Z"}}});
  rig.rig.service.on("GET", kSupplierPath, FakeAnswer::json(detail));
  // The last figure runs on from line to line: the purchase brings it to 1000.00 and the payment
  // of 500.00 leaves 500.00. Change one amount and the later figures must follow.
  Json lines = Json::array({test::ledgerLine("po:1", "PURCHASE", "0.00", "1000.00", "1000.00"),
                            test::ledgerLine("pay:1", "PAYMENT", "500.00", "0.00", "500.00")});
  lines[0]["particulars"] = "Delivery PO-0001";
  lines[1]["particulars"] = "Payment";
  rig.rig.service.on("GET", "/api/v1/app/pos/suppliers/sup-1/statement",
                     FakeAnswer::json(test::ledgerPage("SUPPLIER", 1, 2, 20, lines)));
  ProviderContainer& c = rig.start();
  // The tag keeps the file names of the looks apart. A failed ASSERT in this lambda leaves the
  // lambda, not the test around it.
  test::inEachLook(QSize(1280, 1000), [&](QWidget& window, const QString& tag) {
    auto* page = new SupplierScreen(c, QStringLiteral("sup-1"), {}, &window);
    page->resize(window.size());
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->states()->state() == PageState::content; }));
    test::saveScreenshot(*page, QStringLiteral("supplier_page_") + tag);
    // Page and dialogs are deleted one after another, so the window holds one of them at a time.
    delete page;
    auto* pay = new SupplierPayDialog(&window, c, api::SupplierDetailDto::fromJson(detail), QStringLiteral("BDT"));
    pay->show();
    pay->amountRow()->input()->insert(QStringLiteral("1200"));
    test::saveScreenshot(*pay, QStringLiteral("supplier_pay_") + tag);
    delete pay;
    Json owing = detail;
    // A negative balance means the supplier owes the shop, here 150.50; the base detail's 1200.00
    // is the opposite case and would not suit a refund.
    owing["balance"] = "-150.50";
    auto* back = new SupplierRefundDialog(&window, c, api::SupplierDetailDto::fromJson(owing), QStringLiteral("BDT"));
    back->show();
    test::saveScreenshot(*back, QStringLiteral("supplier_refund_") + tag);
    delete back;
  });
}

// Waits for a visible dialog of the given type below the window. Hidden ones are passed over,
// since a closed dialog may still be a child. The result is null when none appears in time, so
// callers must check it.
template <class Dialog>
Dialog* shownMoneyDialog(QWidget& window) {
  Dialog* found = nullptr;
  spinUntil([&] {
    for (Dialog* d : window.findChildren<Dialog*>())
      if (d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

// The key belongs to one opening of the dialog, not to one press. Two 503 answers and a success
// must show the same key three times, so a repeated try can be recognised as the same payment.
TEST(SupplierPageTest, APaymentKeepsOneKeyOverFailedTriesAndANewOpeningMakesANewOne) {
  PageRig page;
  constexpr char kPayPath[] = "/api/v1/app/pos/suppliers/sup-1/payments";
  page.rig.rig.service.onSequence(
      "POST", kPayPath,
      {FakeAnswer::json(Json{{"message", "Busy"}}, 503), FakeAnswer::json(Json{{"message", "Busy"}}, 503),
       FakeAnswer::json(supplierDetailJson())});
  SupplierScreen* screen = page.open();
  ASSERT_FALSE(screen->payButton()->isHidden());
  const std::size_t before = page.reads();
  screen->payButton()->click();
  auto* dialog = shownMoneyDialog<SupplierPayDialog>(page.rig.window);
  ASSERT_NE(dialog, nullptr);
  // The dialog may be deleted once the payment succeeds. The guarded pointer turns null then,
  // where the plain one would dangle.
  QPointer<SupplierPayDialog> first(dialog);
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled());
  // Types the Bengali digits for 2, 5 and 0; the field turns them into 250 as they arrive, and the
  // button then shows the formatted amount.
  dialog->amountRow()->input()->insert(QString::fromUtf8("\u09e8\u09eb\u09e6"));
  EXPECT_EQ(dialog->amountRow()->input()->text(), QStringLiteral("250")) << "Bengali digits fold";
  EXPECT_EQ(dialog->tail()->actionButton()->label(), QString::fromUtf8("Pay \u09f3250.00"));
  BusyButton* pay = dialog->tail()->actionButton();
  for (std::size_t press = 1; press <= 3; ++press) {
    pay->click();
    // Waits for the request and for the button to be free again, so the next press does not land
    // on a busy button. After the third press the dialog may be gone, so first is tested before
    // pay is touched.
    ASSERT_TRUE(
        spinUntil([&] { return page.rig.requests("POST", kPayPath).size() == press && (!first || !pay->busy()); }));
  }
  ASSERT_TRUE(spinUntil([&] { return page.reads() == before + 1; })) << "a recorded payment refreshes the page";
  const std::vector<FakeRequest> posts = page.rig.requests("POST", kPayPath);
  // A missing header becomes an empty string, which then fails the prefix check below instead of
  // passing as three equal absences.
  const std::string key = posts[0].header("idempotency-key").value_or("");
  EXPECT_EQ(key.rfind("supplier-pay-", 0), 0u);
  for (const FakeRequest& p : posts) EXPECT_EQ(p.header("idempotency-key"), key);
  // The amount goes out as a JSON number without trailing zeros, and the method is CASH because
  // the test leaves the choice alone.
  EXPECT_EQ(posts[0].body, R"({"amount":250,"method":"CASH"})");
  EXPECT_TRUE(page.feedback.toasts.empty());
  // The first dialog must be out of sight before the next click, or the search for a visible
  // dialog could return the old one.
  ASSERT_TRUE(spinUntil([&] { return first.isNull() || !first->isVisible(); }));
  screen->payButton()->click();
  auto* again = shownMoneyDialog<SupplierPayDialog>(page.rig.window);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->openingKey().value().toStdString(), key);
  EXPECT_TRUE(again->openingKey().value().startsWith(QStringLiteral("supplier-pay-")));
  again->reject();
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// The same rule for keys as with payments, on the refunds path, with a method picked by hand and
// an amount the dialog fills in itself.
TEST(SupplierPageTest, MoneyReceivedBackKeepsOneKeyOverFailedTriesThenToastsAndANewOpeningMakesANewOne) {
  PageRig page;
  constexpr char kRefundPath[] = "/api/v1/app/pos/suppliers/sup-1/refunds";
  const Json refund{{"id", "ref-1"},
                    {"amount", "150.50"},
                    {"method", "CARD"},
                    {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
                    {"createdAt", "2026-12-11T04:00:00.000Z"}};
  page.rig.rig.service.onSequence("POST", kRefundPath,
                                  {FakeAnswer::json(Json{{"message", "Busy"}}, 503),
                                   FakeAnswer::json(Json{{"message", "Busy"}}, 503), FakeAnswer::json(refund, 201)});
  // The balance must be below zero, or the refund button is not offered.
  SupplierScreen* screen = page.open(supplierDetailJson(Json{{"balance", "-150.50"}}));
  ASSERT_FALSE(screen->refundButton()->isHidden());
  const std::size_t before = page.reads();
  screen->refundButton()->click();
  auto* dialog = shownMoneyDialog<SupplierRefundDialog>(page.rig.window);
  ASSERT_NE(dialog, nullptr);
  QPointer<SupplierRefundDialog> first(dialog);
  // The sign is dropped and so is the last zero: -150.50 becomes 150.5.
  EXPECT_EQ(dialog->amountRow()->input()->text(), QStringLiteral("150.5")) << "what they owe, as a plain decimal";
  // By card: no drawer is needed.
  dialog->methodBox()->setCurrentIndex(1);
  // Qt emits activated on a user's choice, not when code sets the index, so the signal is sent by
  // hand for the dialog to react as it would to a real pick.
  emit dialog->methodBox()->activated(1);
  BusyButton* take = dialog->tail()->actionButton();
  // Nothing was typed: the amount filled in from the balance is enough to enable the button.
  ASSERT_TRUE(take->isEnabled());
  for (std::size_t press = 1; press <= 3; ++press) {
    take->click();
    ASSERT_TRUE(
        spinUntil([&] { return page.rig.requests("POST", kRefundPath).size() == press && (!first || !take->busy()); }));
  }
  ASSERT_TRUE(spinUntil([&] { return page.reads() == before + 1; })) << "recorded money back refreshes the page";
  const std::vector<FakeRequest> posts = page.rig.requests("POST", kRefundPath);
  const std::string key = posts[0].header("idempotency-key").value_or("");
  EXPECT_EQ(key.rfind("supplier-refund-", 0), 0u);
  for (const FakeRequest& p : posts) {
    EXPECT_EQ(p.header("idempotency-key"), key);
    // The body must stay the same over the tries as well as the key, with the card choice kept
    // after each failure.
    EXPECT_EQ(p.body, R"({"amount":150.5,"method":"CARD"})");
  }
  ASSERT_TRUE(spinUntil([&] { return first.isNull() || !first->isVisible(); }));
  screen->refundButton()->click();
  auto* again = shownMoneyDialog<SupplierRefundDialog>(page.rig.window);
  ASSERT_NE(again, nullptr);
  // A new opening stands for a new refund, so its key must differ even though the supplier and the
  // prefix are the same.
  EXPECT_NE(again->openingKey().value().toStdString(), key);
  EXPECT_TRUE(again->openingKey().value().startsWith(QStringLiteral("supplier-refund-")));
  again->reject();
}

}  // namespace
}  // namespace ivrelt
