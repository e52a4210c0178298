/*
 * Runs the till's payment path against a fake HTTP service and a real SQLite file, checking what
 * is sent, what is stored and what the cashier gets back. A bill is built through the till
 * controller, a PaymentSubmission is made with that bill's key, and submit ends in a done result,
 * a problem, or neither. Reopening the world on the same file stands for a restart of the program.
 * The thread through most tests is the key: a bill paid again after a lost answer has to go out
 * under the key of its first attempt, so that the service can recognise it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <map>

#include "app/settings/device_settings.h"
#include "core/api/json.h"
#include "core/async/async.h"
#include "core/db/raw_sqlite.h"
#include "features/printing/public/receipt_printing.h"
#include "features/till/model/payment_submission.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;

namespace {

const QString kPayShop = QStringLiteral("shop-a");

// The id also makes the order number, so resultJson("o1") answers with "S-o1". The total is used
// for both grandTotal and paid, which gives a fully paid sale with nothing due and no change.
Json resultJson(const std::string& id, const std::string& total = "100") {
  return Json{{"orderId", id}, {"orderNumber", "S-" + id}, {"grandTotal", total}, {"paid", total}, {"change", "0"},
              {"due", "0"},    {"customerDueBalance", "0"}};
}

// The row holds what the customer handed over, not what is owed: cashPay("150", "200") means a
// total of 150 with 50 to give back. The total has to parse, since the result is dereferenced
// directly. The second PayMath argument, the exchange credit, stays at zero.
PayMath cashPay(const char* total, const char* handed) {
  TenderRow cash;
  cash.id = 1;
  cash.tender = QStringLiteral("CASH");
  cash.amount = QString::fromLatin1(handed);
  return PayMath(*Decimal::parse(total), Decimal(), {cash});
}

// Filters on both method and path and keeps the order in which the service lists its requests, so
// the first element is the earliest matching post since the last clearRequests.
std::vector<FakeRequest> postsTo(const FakeService& service, const std::string& path) {
  std::vector<FakeRequest> out;
  for (const auto& r : service.requests())
    if (r.method == "POST" && r.path == path) out.push_back(r);
  return out;
}

class PaymentSubmissionTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the world closes before the service it talks to and
  // before the directory holding its database. Keep these three in this order.
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  PosStrings strings{QStringLiteral("en")};

  void SetUp() override {
    // Opening a world starts a sync. Empty lists for the catalogue and the products let that sync
    // finish without adding any data to the tests.
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    openWorld(5000ms);
  }

  // Called again within a test, this plays a restart: the path does not change, so the new world
  // finds what the old one stored. The timeout is how long a request may wait, and tests shorten
  // it when they want the till to give up before the service answers.
  void openWorld(std::chrono::milliseconds timeout) {
    // A restart: what the till wrote is on file before the next run reads it.
    if (world) run(world->db->tillRead(kPayShop, QStringLiteral("-")));
    // The old world has to let go of the database file before the next one opens the same path.
    world.reset();
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("pay.sqlite")), timeout);
    ASSERT_TRUE(world->open(contextFor(kPayShop)));
    // Wait for the opening sync to end, so that it does not overlap with the requests and state
    // changes a test goes on to check.
    ASSERT_TRUE(spinUntil([&] { return !till().syncRunning(); }));
  }

  TillController& till() { return world->till(); }
  const TillState& state() { return world->state(); }

  // The key is taken from the till's state at this moment, so call this once the bill has been
  // built, restored or resumed. The returned object keeps that key for all its submits.
  std::shared_ptr<PaymentSubmission> opening() {
    return std::make_shared<PaymentSubmission>(*world->container, payKeyFor(state()), strings);
  }
  // Drives the submission to its end before returning. The refund tender matters only when an
  // exchange gives money back; the other tests leave it at cash.
  PaymentOutcome pay(const std::shared_ptr<PaymentSubmission>& s, const PayMath& math,
                     const QString& refundTender = QStringLiteral("CASH")) {
    return run(s->submit(math, QStringLiteral("reg-1"), refundTender));
  }
  // Reads the rows from the database, so a sale counts as queued here only once it has been
  // stored.
  std::vector<QueuedSale> queued() { return run(world->db->queued(kPayShop)); }
};

// The body as sent, with the sale time checked and taken out.
Json withoutSoldAt(Json body) {
  if (body.contains("soldAt")) {
    const QDateTime at =
        QDateTime::fromString(QString::fromStdString(body["soldAt"].get<std::string>()), Qt::ISODateWithMs);
    EXPECT_TRUE(at.isValid() && at.timeSpec() == Qt::UTC) << body["soldAt"];
    EXPECT_LT(std::abs(at.secsTo(QDateTime::currentDateTimeUtc())), 60);
    body.erase("soldAt");
  }
  return body;
}

// Compares the whole JSON body, so an extra field fails the test just as a missing one does. Each
// case rings up v1 twice at 50, which has to merge into one line of quantity 2 and be paid with
// 100 in cash.
TEST_F(PaymentSubmissionTest, GoldenSaleBodies) {
  struct Case {
    const char* name;
    std::function<void(TillController&)> bill;
    Json want;  // without soldAt
    bool soldAt;
  };
  const Json oneLine = Json::array({Json{{"variantId", "v1"}, {"quantity", 2}}});
  const Json cash100 = Json::array({Json{{"tender", "CASH"}, {"amount", 100.0}}});
  const Case cases[] = {
      {"today's bill",
       [](TillController& t) {
         t.add(itemOf("v1", "50"));
         t.add(itemOf("v1", "50"));
       },
       Json{{"registerId", "reg-1"}, {"lines", oneLine}, {"tenders", cash100}}, true},
      {"back-dated bill: billDate, no soldAt",
       [](TillController& t) {
         t.add(itemOf("v1", "50"));
         t.add(itemOf("v1", "50"));
         t.setBillDate(QStringLiteral("2026-12-01"));
       },
       Json{{"registerId", "reg-1"}, {"lines", oneLine}, {"tenders", cash100}, {"billDate", "2026-12-01"}}, false},
      {"typed customer: e-mail trimmed and lower-cased, no empty phone",
       [](TillController& t) {
         t.add(itemOf("v1", "50"));
         t.add(itemOf("v1", "50"));
         NewCustomer c;
         c.email = QStringLiteral(" Rina@Example.COM ");
         c.name = QStringLiteral(" Rina ");
         t.newCustomer(c);
       },
       Json{{"registerId", "reg-1"},
            {"lines", oneLine},
            {"tenders", cash100},
            {"customer", Json{{"email", "rina@example.com"}, {"name", "Rina"}}}},
       true},
  };
  service.on("POST", kSalesPath, FakeAnswer::json(resultJson("o1"), 201));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One world serves all the cases, so the result, the bill and the typed customer of the
    // previous case are removed first. A customer left behind would add a customer field to the
    // next body.
    till().newSale();
    till().clearBill();
    till().clearCustomer();
    service.clearRequests();
    c.bill(till());
    const PaymentOutcome out = pay(opening(), cashPay("100", "100"));
    ASSERT_TRUE(out.done);
    const auto posts = postsTo(service, kSalesPath);
    ASSERT_EQ(posts.size(), 1u);
    const Json body = Json::parse(posts[0].body);
    // Whether soldAt belongs in the body is checked separately, because withoutSoldAt accepts
    // bodies with and without it.
    EXPECT_EQ(body.contains("soldAt"), c.soldAt);
    EXPECT_EQ(withoutSoldAt(body), c.want);
    EXPECT_EQ(out.done->kind, DoneKind::sale);
    EXPECT_EQ(out.done->orderNumber, "S-o1");
    EXPECT_TRUE(out.cash);
    till().completed(*out.done);
  }
}

// Three exchanges use the same draft and the same answer, and differ in the payment sums and the
// refund tender. These decide whether refundTender is sent and whether the result counts as cash.
TEST_F(PaymentSubmissionTest, ExchangeBodiesAndTheRefundTender) {
  service.on("POST", "/api/v1/app/pos/exchanges",
             FakeAnswer::json(Json{{"orderId", "x1"},
                                   {"orderNumber", "S-x1"},
                                   {"grandTotal", "30"},
                                   {"paid", "0"},
                                   {"change", "0"},
                                   {"due", "0"},
                                   {"credit", "80"},
                                   {"refund", "50"}},
                              201));
  ExchangeDraft draft;
  draft.fromOrderId = QStringLiteral("o-7");
  draft.orderNumber = QStringLiteral("S-7");
  // The expected body below has no customer field, and the comparison is exact, so this id has to
  // stay out of the request.
  draft.customerId = QStringLiteral("c-from-sale");
  ExchangeReturn back;
  back.orderItemId = QStringLiteral("oi-1");
  back.quantity = 1;
  back.credit = Decimal(80);
  back.serials = {QStringLiteral("SN1")};
  // A second return without serials: its entry in the expected body has no serials field at all,
  // rather than an empty array.
  ExchangeReturn plainBack = back;
  plainBack.orderItemId = QStringLiteral("oi-2");
  plainBack.serials = {};
  draft.returns = {back, plainBack};
  draft.credit = Decimal(80);
  draft.restock = true;
  draft.reason = QStringLiteral("Wrong size");
  till().add(itemOf("v1", "30"));
  ASSERT_TRUE(till().startExchange(draft));
  // The credit beats the new bill: 50 comes back, off their due.
  const PaymentOutcome out = pay(opening(), PayMath(Decimal(30), Decimal(80), {}), QStringLiteral("DUE"));
  ASSERT_TRUE(out.done) << (out.problem ? out.problem->toString().toStdString() : "");
  const auto posts = postsTo(service, "/api/v1/app/pos/exchanges");
  ASSERT_EQ(posts.size(), 1u);
  const Json want =
      Json{{"registerId", "reg-1"},
           {"lines", Json::array({Json{{"variantId", "v1"}, {"quantity", 1}}})},
           {"tenders", Json::array({Json{{"tender", "CASH"}, {"amount", 0.0}}})},
           {"fromOrderId", "o-7"},
           {"returns", Json::array({Json{{"orderItemId", "oi-1"}, {"quantity", 1}, {"serials", Json::array({"SN1"})}},
                                    Json{{"orderItemId", "oi-2"}, {"quantity", 1}}})},
           {"restock", true},
           {"reason", "Wrong size"},
           {"refundTender", "DUE"}};
  // With no tender rows the body still carries one CASH tender of 0.0. The refund is 80 - 30 = 50,
  // and it goes to DUE, so no cash moves and the cash flag below is false.
  EXPECT_EQ(Json::parse(posts[0].body), want);
  EXPECT_EQ(out.done->kind, DoneKind::exchange);
  EXPECT_EQ(out.done->refund, "50");
  EXPECT_FALSE(out.cash);

  // Without a refund no refund tender goes.
  till().completed(*out.done);
  till().newSale();
  till().add(itemOf("v1", "30"));
  ASSERT_TRUE(till().startExchange(draft));
  service.clearRequests();
  // The cart still holds the item at 30, but the sums passed in are 80 against a credit of 80.
  // Nothing is left to refund, so DUE is dropped from the body although the caller gave it.
  const PaymentOutcome even = pay(opening(), PayMath(Decimal(80), Decimal(80), {}), QStringLiteral("DUE"));
  ASSERT_TRUE(even.done);
  EXPECT_FALSE(Json::parse(postsTo(service, "/api/v1/app/pos/exchanges").at(0).body).contains("refundTender"));
  EXPECT_FALSE(even.cash);

  // The 50 given back in cash comes out of the drawer: it opens.
  till().completed(*even.done);
  till().newSale();
  till().add(itemOf("v1", "30"));
  ASSERT_TRUE(till().startExchange(draft));
  const PaymentOutcome inCash = pay(opening(), PayMath(Decimal(30), Decimal(80), {}), QStringLiteral("CASH"));
  ASSERT_TRUE(inCash.done);
  EXPECT_EQ(inCash.done->refund, "50");
  EXPECT_TRUE(inCash.cash);
}

// The customer and the bill date are set on the till on purpose. The exact comparison of the body
// shows that neither reaches the additions endpoint, and that no soldAt goes with them.
TEST_F(PaymentSubmissionTest, AnAdditionSendsNoCustomerNoTimeNoDate) {
  service.on("POST", "/api/v1/app/pos/sales/o-2/additions",
             FakeAnswer::json(Json{{"orderId", "o-2"},
                                   {"orderNumber", "S-2"},
                                   {"added", "40"},
                                   {"grandTotal", "140"},
                                   {"paid", "40"},
                                   {"change", "0"},
                                   {"due", "0"}},
                              201));
  AddToDraft draft;
  draft.orderId = QStringLiteral("o-2");
  draft.orderNumber = QStringLiteral("S-2");
  till().startAddTo(draft);
  till().add(itemOf("v1", "40"));
  NewCustomer c;
  c.phone = QStringLiteral("0171");
  till().newCustomer(c);
  till().setBillDate(QStringLiteral("2026-12-01"));
  const PaymentOutcome out = pay(opening(), cashPay("40", "40"));
  ASSERT_TRUE(out.done);
  const auto posts = postsTo(service, "/api/v1/app/pos/sales/o-2/additions");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(Json::parse(posts[0].body), (Json{{"registerId", "reg-1"},
                                              {"lines", Json::array({Json{{"variantId", "v1"}, {"quantity", 1}}})},
                                              {"tenders", Json::array({Json{{"tender", "CASH"}, {"amount", 40.0}}})}}));
  EXPECT_EQ(out.done->kind, DoneKind::added);
  EXPECT_EQ(out.done->total, "140");  // the sale's new grand total
}

// Follows one submission through a refusal, a time-out and the replay from the queue. All three
// posts have to carry the same idempotency key, or the service could book the sale twice.
TEST_F(PaymentSubmissionTest, OneKeyForEveryAttemptTheQueuedRowAndItsReplay) {
  // The slow answer further down takes 3000 ms, twice this timeout, so the till gives up while the
  // service is still working.
  openWorld(1500ms);  // well above a loaded machine's answer time
  till().add(itemOf("v1", "100"));
  // The same object makes both attempts. A refusal must not cost the bill its key, because the
  // second press continues with it.
  auto panel = opening();
  // Refused first: the banner shows the service's words and the bill stays.
  service.on("POST", kSalesPath, FakeAnswer::json(Json{{"message", "Price changed"}}, 422));
  PaymentOutcome first = pay(panel, cashPay("100", "100"));
  ASSERT_TRUE(first.problem);
  EXPECT_EQ(first.problem->messages(), QStringList{"Price changed"});
  EXPECT_FALSE(state().cart.lines.isEmpty());
  // Then the answer is too slow: the sale is queued under the same key.
  service.on("POST", kSalesPath, [](const FakeRequest&) {
    return FakeAnswer::json(resultJson("late"), 201).withDelay(std::chrono::milliseconds(3000));
  });
  PaymentOutcome second = pay(panel, cashPay("100", "100"));
  ASSERT_TRUE(second.done) << (second.problem ? second.problem->toString().toStdString() : "");
  EXPECT_EQ(second.done->kind, DoneKind::queued);
  // A queued sale has no order number from the service yet, so the till shows one derived from the
  // key. The total comes from the device too, hence "100.00" where the service's answers here
  // write "100".
  EXPECT_EQ(second.done->localNumber, localNumberOf(panel->key()));
  EXPECT_EQ(second.done->total, "100.00");
  EXPECT_FALSE(state().online);
  ASSERT_EQ(queued().size(), 1u);
  EXPECT_EQ(queued()[0].id, panel->key());
  till().completed(*second.done);

  service.on("POST", kSalesPath, FakeAnswer::json(resultJson("o1"), 201));
  // Being back online sets off the replay of the queue. The row disappears once the service has
  // accepted the sale, which is what the loop below waits for.
  till().markOnline();
  ASSERT_TRUE(spinUntil([&] { return queued().empty(); }));
  const auto posts = postsTo(service, kSalesPath);
  // One post was refused, one was too slow and one came from the queue: three in all.
  ASSERT_EQ(posts.size(), 3u);
  for (const auto& p : posts) EXPECT_EQ(p.header("idempotency-key"), panel->key().toStdString());
}

// A sale with a bill date is not put in the queue. If the service cannot be reached the cashier
// gets a message, the bill stays on the till and no row is stored.
TEST_F(PaymentSubmissionTest, BackDatedBillsNeedTheService) {
  struct Case {
    const char* name;
    bool offline;
    FakeAnswer answer;
  };
  const Case cases[] = {
      {"already offline", true, FakeAnswer::json(resultJson("o"), 201)},
      {"the post times out", false, FakeAnswer::json(Json::object(), 504)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case can leave the till offline. Without this, the case that needs a post would
    // be refused before sending one.
    if (!state().online) till().markOnline();
    till().clearBill();
    till().add(itemOf("v1", "100"));
    till().setBillDate(QStringLiteral("2026-12-01"));
    if (c.offline) till().markOffline();
    service.on("POST", kSalesPath, c.answer);
    service.clearRequests();
    const PaymentOutcome out = pay(opening(), cashPay("100", "100"));
    ASSERT_TRUE(out.problem);
    EXPECT_EQ(out.problem->messages(), QStringList{strings("date.offline")});
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(postsTo(service, kSalesPath).size(), c.offline ? 0u : 1u);
    EXPECT_FALSE(state().cart.lines.isEmpty());
  }
}

// A second press while the first is under way gives an outcome with neither done nor problem, so
// callers must allow for both being empty.
TEST_F(PaymentSubmissionTest, APressDuringASubmissionSendsNothing) {
  service.on("POST", kSalesPath, [](const FakeRequest&) {
    return FakeAnswer::json(resultJson("o1"), 201).withDelay(std::chrono::milliseconds(200));
  });
  till().add(itemOf("v1", "100"));
  auto panel = opening();
  // The result is kept but not yet waited for. The 200 ms delay of the answer leaves this
  // submission open while the second press arrives.
  auto firstPress = panel->submit(cashPay("100", "100"), QStringLiteral("reg-1"));
  const PaymentOutcome second = pay(panel, cashPay("100", "100"));
  EXPECT_FALSE(second.done);
  EXPECT_FALSE(second.problem);
  EXPECT_TRUE(run(std::move(firstPress)).done);
  EXPECT_EQ(postsTo(service, kSalesPath).size(), 1u);
}

// The trigger aborts each insert into queued_sales, so the sale can reach neither the service nor
// the queue. The outcome must then be a problem and the bill must stay, since no other record of
// the sale exists.
TEST_F(PaymentSubmissionTest, AQueuedSaleThatCannotBeStoredKeepsTheBillAndSaysSo) {
  RawSqlite raw(dir.filePath(QStringLiteral("pay.sqlite")));
  raw.exec("CREATE TRIGGER no_room BEFORE INSERT ON queued_sales BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  till().add(itemOf("v1", "100"));
  till().markOffline();
  const PaymentOutcome out = pay(opening(), cashPay("100", "100"));
  EXPECT_FALSE(out.done);
  ASSERT_TRUE(out.problem);
  EXPECT_EQ(out.problem->messages(), QStringList{strings("pay.notSaved")});
  EXPECT_FALSE(state().cart.lines.isEmpty());
}

// Covers both sides of the moment when a sale becomes safe on file. Before it, the bill has to
// return with its key; after it, the result has to return in place of the bill.
TEST_F(PaymentSubmissionTest, ARestoredBillKeepsItsKeyOrShowsItsSaleAsQueued) {
  // A crash after the post went out, before the answer: the restored bill pays under the same key.
  till().add(itemOf("v1", "100"));
  const QString key = payKeyFor(state());
  // Only the start of the payment is recorded, with no submit, which is the state a crash between
  // the post and its answer leaves behind.
  run(till().beginPayment(key));
  openWorld(5000ms);
  ASSERT_EQ(state().cart.lines.size(), 1);
  EXPECT_EQ(payKeyFor(state()), key);
  EXPECT_EQ(state().panel, TillPanel::bill);

  // A crash after the sale reached the queue: the bill does not come back for a second payment.
  till().markOffline();
  auto panel = std::make_shared<PaymentSubmission>(*world->container, key, strings);
  const TillState before = state();
  // The sale goes straight into the queue under the bill's key, without the step that clears the
  // bill. After the restart the till has both on file and has to see from the key that they are
  // the same sale.
  run(till().queue().enqueue(saleRequest(before.cart, tenders(cashPay("100", "100")), QStringLiteral("reg-1"),
                                         QDateTime::currentDateTimeUtc()),
                             key, QStringLiteral("1 item"), Decimal(100)));
  openWorld(5000ms);
  EXPECT_TRUE(state().cart.lines.isEmpty());
  EXPECT_EQ(state().panel, TillPanel::done);
  ASSERT_TRUE(state().done);
  EXPECT_EQ(state().done->kind, DoneKind::queued);
  till().newSale();
  till().add(itemOf("v2", "10"));
  EXPECT_NE(payKeyFor(state()), key) << "a new bill after the result needs its own key";
}

// A bill whose post timed out after the service committed it is held, cleared or carried over a
// restart; paid again, it must give the sale already made, not a second one.
TEST_F(PaymentSubmissionTest, AnUnconfirmedBillPaysAgainUnderItsKeyAfterHoldResumeOrClear) {
  struct Case {
    const char* name;
    bool clear;    // cleared (and so set aside) rather than held
    bool restart;  // the program stops and starts again while it is held
    bool swap;     // another bill is on the till when it is resumed, and is held in its place
  };
  const Case cases[] = {
      {"held, resumed", false, false, false},
      {"held, restart, resumed", false, true, false},
      {"held, resumed over another bill", false, false, true},
      {"cleared, resumed from the held bills", true, false, false},
      {"cleared, restart, resumed", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The database file is shared by all the cases, so bills held in the previous one come back
    // here and are dropped before the next starts.
    openWorld(1000ms);
    while (!state().parked.isEmpty()) till().dropParked(state().parked.front());
    till().clearBill();
    FakeIdempotentWrites writes(
        [](const FakeIdempotentWrites::Commit&, size_t n) { return resultJson("o" + std::to_string(n)); }, 2500ms);
    // Counts the requests so that the first one alone gets the fault: the service commits it, but
    // the till sees a time-out. The second request is answered normally.
    std::atomic<int> seen{0};
    writes.setFaults(
        [&seen](const FakeRequest&) { return ++seen == 1 ? FakeFault::timeoutAfterCommit : FakeFault::none; });
    service.on("POST", kSalesPath, writes.handler());
    // A back-dated bill is not queued: after the time-out it stays on the till with its key.
    till().add(itemOf("v1", "100"));
    till().setBillDate(QStringLiteral("2026-12-01"));
    auto firstPanel = opening();
    const PaymentOutcome first = pay(firstPanel, cashPay("100", "100"));
    ASSERT_TRUE(first.problem) << (first.done ? toString(first.done->kind).toStdString() : "nothing");
    // The till has given up by now, but the service may still be busy with the post. Counting
    // commits before it is idle could give 0 instead of 1.
    ASSERT_TRUE(writes.waitIdle(5s));
    ASSERT_EQ(writes.commits().size(), 1u) << "the first post was made";
    ASSERT_EQ(writes.requests(), 1u);

    if (c.clear) {
      // For a bill whose payment has started, clearing also puts it among the held bills with its
      // key, under a label that marks it as unconfirmed.
      till().clearBill();
      EXPECT_TRUE(state().cart.lines.isEmpty());
    } else {
      ASSERT_TRUE(till().park([](std::int64_t) { return QStringLiteral("held"); }));
    }
    ASSERT_EQ(state().parked.size(), 1);
    EXPECT_EQ(state().parked.front().payKey, firstPanel->key());
    if (c.clear) {
      EXPECT_EQ(state().parked.front().label, world->container->read(stringsProvider)("held.unconfirmed"));
    }
    if (c.restart) {
      openWorld(1000ms);
      ASSERT_EQ(state().parked.size(), 1);
    }
    if (c.swap) till().add(itemOf("v2", "5"));
    // The time-out can leave the till offline, and a back-dated bill is then refused without a
    // post. The second payment needs the till online.
    till().markOnline();
    till().resume(state().parked.front(), QStringLiteral("Swapped out"));
    ASSERT_EQ(state().cart.lines.size(), 1);
    EXPECT_EQ(state().cart.lines[0].variantId, "v1");
    if (c.swap) {
      // The count stays at 1 because v1 left the held bills and v2 took its place. The v2 bill has
      // no key, as no payment was started for it; inheriting the key of v1 would mix up two sales.
      ASSERT_EQ(state().parked.size(), 1);
      EXPECT_FALSE(state().parked.front().payKey) << "the bill held in its place was never paid";
    }

    auto again = opening();
    EXPECT_EQ(again->key(), firstPanel->key());
    const PaymentOutcome second = pay(again, cashPay("100", "100"));
    ASSERT_TRUE(second.done) << (second.problem ? second.problem->toString().toStdString() : "");
    EXPECT_EQ(second.done->orderNumber, "S-o1") << "the sale already made";
    ASSERT_TRUE(writes.waitIdle(5s));
    // Two requests but one commit: the repeat carried the same key, so the service gave back the
    // result of the first, "S-o1". A new key would have made a second commit.
    EXPECT_EQ(writes.commits().size(), 1u);
    EXPECT_EQ(writes.requests(), 2u);
    till().completed(*second.done);
    till().newSale();
    till().clearBill();
  }
}

// An exchange or an addition whose post timed out after the service committed it: set aside,
// held or carried over a restart, it must be paid again as the same exchange or addition under
// the same key, never as a plain sale beside the one already made.
TEST_F(PaymentSubmissionTest, AnUnconfirmedExchangeOrAdditionPaysAgainAsItselfUnderItsKey) {
  struct Case {
    const char* name;
    bool addition;  // an addition to an earlier sale rather than an exchange
    enum Way { clear, hold, restart, clearRestart } way;
  };
  const Case cases[] = {
      {"exchange cleared, resumed", false, Case::clear},
      {"exchange held, resumed", false, Case::hold},
      {"exchange over a restart", false, Case::restart},
      {"exchange cleared, restart, resumed", false, Case::clearRestart},
      {"addition cleared, resumed", true, Case::clear},
      {"addition over a restart", true, Case::restart},
  };
  const std::string exchangePath = "/api/v1/app/pos/exchanges";
  const std::string additionPath = "/api/v1/app/pos/sales/o-2/additions";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openWorld(1000ms);
    while (!state().parked.isEmpty()) till().dropParked(state().parked.front());
    till().clearBill();
    till().cancelExchange();
    till().cancelAddTo();
    // One answer serves both endpoints: credit and refund are there for the exchange, added for
    // the addition. The first commit gets the number "S-x1".
    FakeIdempotentWrites writes(
        [](const FakeIdempotentWrites::Commit&, size_t n) {
          Json j = resultJson("x" + std::to_string(n), "30");
          j["credit"] = "20";
          j["refund"] = "0";
          j["added"] = "30";
          return j;
        },
        2500ms);
    std::atomic<int> seen{0};
    writes.setFaults(
        [&seen](const FakeRequest&) { return ++seen == 1 ? FakeFault::timeoutAfterCommit : FakeFault::none; });
    service.on("POST", exchangePath, writes.handler());
    service.on("POST", additionPath, writes.handler());
    // The plain sales endpoint would answer with success, so a bill that lost its exchange or
    // addition would be paid without an error. The check for no posts on this path is there to
    // catch that.
    service.on("POST", kSalesPath, FakeAnswer::json(resultJson("plain"), 201));
    service.clearRequests();

    ExchangeDraft draft;
    draft.fromOrderId = QStringLiteral("o-7");
    draft.orderNumber = QStringLiteral("S-7");
    ExchangeReturn back;
    back.orderItemId = QStringLiteral("oi-1");
    back.name = QStringLiteral("Shirt");
    back.credit = Decimal(20);
    back.serials = {QStringLiteral("SN1")};
    draft.returns = {back};
    draft.credit = Decimal(20);
    draft.reason = QStringLiteral("Wrong size");
    AddToDraft addTo;
    addTo.orderId = QStringLiteral("o-2");
    addTo.orderNumber = QStringLiteral("S-2");
    addTo.grandTotal = Decimal(100);
    if (c.addition) till().startAddTo(addTo);
    till().add(itemOf("v1", "30"));
    if (!c.addition) {
      ASSERT_TRUE(till().startExchange(draft));
    }
    // The exchange leaves 30 - 20 = 10 unpaid and gives nothing back; the addition is paid in full
    // with 30 in cash. The same sums are used for the second attempt.
    const PayMath math = c.addition ? cashPay("30", "30") : PayMath(Decimal(30), Decimal(20), {});
    auto firstPanel = opening();
    const PaymentOutcome first = pay(firstPanel, math);
    ASSERT_TRUE(first.problem) << (first.done ? toString(first.done->kind).toStdString() : "nothing");
    ASSERT_TRUE(writes.waitIdle(5s));
    ASSERT_EQ(writes.commits().size(), 1u);

    if (c.way == Case::clear || c.way == Case::clearRestart) till().clearBill();
    if (c.way == Case::hold) {
      ASSERT_TRUE(till().park([](std::int64_t) { return QStringLiteral("held"); }));
    }
    // In the plain restart case the bill was neither cleared nor held, so it returns on the till
    // itself and there is nothing to resume.
    if (c.way != Case::restart) {
      ASSERT_EQ(state().parked.size(), 1);
      EXPECT_FALSE(state().exchange) << "the draft went with the bill";
      // Clearing keeps the addition open for another bill; the held bill has its own copy.
      EXPECT_EQ(state().addTo.has_value(), c.addition && c.way != Case::hold);
      EXPECT_EQ(state().parked.front().addTo.has_value(), c.addition);
    }
    if (c.way == Case::restart || c.way == Case::clearRestart) openWorld(1000ms);
    if (c.way != Case::restart) till().resume(state().parked.front(), QStringLiteral("Swapped out"));
    ASSERT_EQ(state().cart.lines.size(), 1);
    if (c.addition) {
      ASSERT_TRUE(state().addTo);
      // The whole draft is compared, not just its order id, so a field lost on its way through the
      // held bills or the file fails here.
      EXPECT_EQ(*state().addTo, addTo);
    } else {
      ASSERT_TRUE(state().exchange);
      EXPECT_EQ(*state().exchange, draft);
    }

    auto again = opening();
    EXPECT_EQ(again->key(), firstPanel->key());
    const PaymentOutcome second = pay(again, math);
    ASSERT_TRUE(second.done) << (second.problem ? second.problem->toString().toStdString() : "");
    EXPECT_EQ(second.done->kind, c.addition ? DoneKind::added : DoneKind::exchange);
    EXPECT_EQ(second.done->orderNumber, "S-x1") << "the one already made";
    ASSERT_TRUE(writes.waitIdle(5s));
    EXPECT_EQ(writes.commits().size(), 1u);
    EXPECT_EQ(writes.requests(), 2u);
    EXPECT_TRUE(postsTo(service, kSalesPath).empty()) << "no plain sale";
    till().completed(*second.done);
    till().newSale();
  }
}

// The bill and its key are separate till entries written one after the other. A crash after any
// number of those writes must leave every copy of a bill (on the till or held) with its key, and
// the bill somewhere: a copy without its key would be paid under a new one.
TEST_F(PaymentSubmissionTest, ACrashBetweenTheWritesOfHoldClearOrResumeKeepsEachBillWithItsKey) {
  struct Case {
    const char* name;
    bool swapIn;  // a second bill with a started payment of its own is on the till at the resume
    std::function<void(TillController&)> act;
  };
  const auto hold = [](TillController& t) { t.park([](std::int64_t) { return QStringLiteral("held"); }); };
  const Case cases[] = {
      {"hold", false, hold},
      {"clear", false, [](TillController& t) { t.clearBill(); }},
      {"resume", false, [](TillController&) {}},
      {"resume over a bill with its own key", true, [](TillController&) {}},
  };
  const QString key = QStringLiteral("key-held");
  const QString otherKey = QStringLiteral("key-other");
  for (const Case& c : cases) {
    // The name of the case picks the path: the ones starting with "resume" go through resume.
    // Renaming them would send them to their empty action, and nothing would be tested.
    const bool resuming = QByteArray(c.name).startsWith("resume");
    // At 0 none of the action's writes land, and each further step lets one more through, so the
    // crash point moves along the sequence of writes.
    for (int writes = 0; writes <= 8; ++writes) {
      SCOPED_TRACE(std::string(c.name) + ", writes before the crash: " + std::to_string(writes));
      // This local name hides the run() helper that waits for a task, which is why the calls in
      // this loop are written ::run.
      QTemporaryDir run;
      const QString file = run.filePath(QStringLiteral("crash.sqlite"));
      auto w = std::make_unique<TillWorld>(service.baseUrl(), file);
      ASSERT_TRUE(w->open(contextFor(kPayShop)));
      w->till().add(itemOf("v1", "100"));
      ::run(w->till().beginPayment(key));
      if (resuming) hold(w->till());
      if (c.swapIn) {
        w->till().add(itemOf("v2", "10"));
        ::run(w->till().beginPayment(otherKey));
      }
      ::run(w->db->tillRead(kPayShop, QStringLiteral("-")));
      {
        // From here on, only `writes` changes of the till entries land.
        RawSqlite raw(file);
        // Each insert or delete on till_entries takes one from the budget, and at 0 the trigger
        // aborts the change. With a budget of 2, the first two changes land and the third and
        // later ones fail, as if the program had stopped after the second.
        raw.exec("CREATE TABLE budget(n INTEGER); INSERT INTO budget VALUES (" + std::to_string(writes) + ");");
        for (const char* op : {"INSERT", "DELETE"}) {
          raw.exec(std::string("CREATE TRIGGER crash_") + op + " BEFORE " + op +
                   " ON till_entries BEGIN SELECT RAISE(ABORT, 'crashed') WHERE (SELECT n FROM budget) <= 0; "
                   "UPDATE budget SET n = n - 1; END;");
        }
      }
      if (resuming) {
        w->till().resume(w->state().parked.front(), QStringLiteral("Swapped out"));
      } else {
        c.act(w->till());
      }
      ::run(w->db->tillRead(kPayShop, QStringLiteral("-")));
      // The read just above lets the pending writes land or fail first, so the file is in its
      // final state when the world closes.
      w.reset();
      {
        RawSqlite raw(file);
        // The next start has to be able to write to till_entries again, as a real restart would.
        raw.exec("DROP TRIGGER crash_INSERT; DROP TRIGGER crash_DELETE;");
      }
      w = std::make_unique<TillWorld>(service.baseUrl(), file);
      ASSERT_TRUE(w->open(contextFor(kPayShop)));
      // Every copy of each bill, with the key it would be paid under.
      std::map<QString, std::vector<std::optional<QString>>> copies;
      const TillState& s = w->state();
      // The bill on the till is paid under the state's key and a held bill under its own, so both
      // are collected by the variant of their first line. A crash halfway can leave the same bill
      // in both places; that is accepted as long as each copy has the right key.
      if (!s.cart.lines.isEmpty()) copies[s.cart.lines.front().variantId].push_back(s.payKey);
      for (const ParkedCart& p : s.parked) copies[p.cart.lines.front().variantId].push_back(p.payKey);
      ASSERT_EQ(copies.count(QStringLiteral("v1")), 1u) << "the bill was lost";
      for (const auto& k : copies[QStringLiteral("v1")]) EXPECT_EQ(k, key);
      if (c.swapIn) {
        ASSERT_EQ(copies.count(QStringLiteral("v2")), 1u) << "the swapped-out bill was lost";
        for (const auto& k : copies[QStringLiteral("v2")]) EXPECT_EQ(k, otherKey);
      }
    }
  }
}

// Clearing sets a bill aside only if a payment was started for it. The second half makes sure that
// the key of a finished sale is not taken for a started payment on the next bill.
TEST_F(PaymentSubmissionTest, ClearingABillWithoutAStartedPaymentKeepsNothing) {
  till().add(itemOf("v1", "100"));
  till().clearBill();
  EXPECT_TRUE(state().parked.isEmpty());
  // A paid bill's key stays with its result; a bill rung up after it is cleared for good.
  service.on("POST", kSalesPath, FakeAnswer::json(resultJson("o1"), 201));
  till().add(itemOf("v1", "100"));
  const PaymentOutcome out = pay(opening(), cashPay("100", "100"));
  ASSERT_TRUE(out.done);
  till().completed(*out.done);
  till().clearBill();
  till().newSale();
  till().add(itemOf("v2", "10"));
  till().clearBill();
  EXPECT_TRUE(state().parked.isEmpty());
}

// A sale that goes to the queue gets no receipt from the service, so the till has to build one
// from the bill and the payment. Both ways into the queue must give the same receipt.
TEST_F(PaymentSubmissionTest, AQueuedSaleGivesTheReceiptMadeOnTheDevice) {
  struct Case {
    const char* name;
    bool offline;  // else the post finds no service
  };
  const Case cases[] = {{"already offline", true}, {"the post fails to reach the service", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openWorld(1000ms);
    // In the offline case no answer is needed. In the other, the connection is dropped, so the
    // post fails without any reply and the sale is queued.
    service.on("POST", kSalesPath, FakeAnswer::dropped());
    till().clearBill();
    till().add(itemOf("v1", "100"));
    till().add(itemOf("v2", "50"));
    if (c.offline) till().markOffline();
    auto panel = opening();
    const PaymentOutcome out = pay(panel, cashPay("150", "200"));
    ASSERT_TRUE(out.done) << (out.problem ? out.problem->toString().toStdString() : "");
    ASSERT_EQ(out.done->kind, DoneKind::queued);
    ASSERT_TRUE(out.done->receipt) << "printing after the payment needs a receipt";
    const api::SaleDetailDto& sale = out.done->receipt->sale;
    EXPECT_EQ(sale.orderNumber, localNumberOf(panel->key()));
    EXPECT_EQ(sale.orderNumber, out.done->localNumber);
    EXPECT_EQ(sale.status, "PENDING_SYNC");
    EXPECT_EQ(sale.registerName, "Register reg-1");
    EXPECT_EQ(sale.grandTotal, "150.00");
    ASSERT_EQ(sale.items.size(), 2u);
    EXPECT_EQ(sale.items[0].variantId, "v2");  // the bill's order, newest first
    ASSERT_EQ(sale.tenders.size(), 1u);
    // The bill is 100 + 50 = 150 and the customer hands over 200. The receipt shows the 150.00
    // that was kept as the tender's amount and the other 50.00 as change, not the 200.
    EXPECT_EQ(sale.tenders[0].amount, "150.00");
    EXPECT_EQ(sale.tenders[0].changeGiven, "50.00");
    EXPECT_EQ(out.done->change, "50.00");
    till().completed(*out.done);
    till().newSale();
    // The queued sale would still be in the file when the next case opens its world, so it is
    // removed here.
    run(till().queue().discard(panel->key()));
  }
}

TEST_F(PaymentSubmissionTest, LabelsAndTheCashFlag) {
  CartState cart;
  CartLine line;
  line.variantId = QStringLiteral("v");
  cart.lines = {line, line, line};
  // The label counts the lines and uses the singular for one. Once a customer is typed in, their
  // e-mail replaces the count; the space at its end goes but the capitals stay, unlike in the
  // request body, where it is lower-cased.
  EXPECT_EQ(queueLabel(cart, strings), "3 items");
  cart.lines = {line};
  EXPECT_EQ(queueLabel(cart, strings), "1 item");
  NewCustomer typed;
  typed.email = QStringLiteral("Rina@Example.com ");
  cart.newCustomer = typed;
  EXPECT_EQ(queueLabel(cart, strings), "Rina@Example.com ") << "labelled with the e-mail as typed";

  TenderRow cash{1, QStringLiteral("CASH"), QStringLiteral("0"), {}};
  TenderRow card{2, QStringLiteral("CARD"), QStringLiteral("100"), QStringLiteral("R-1")};
  // A cash row of 0 beside a card payment of 100 does not count as paid in cash, since no money
  // went into the drawer.
  EXPECT_FALSE(paidInCash(tenders(PayMath(Decimal(100), Decimal(), {cash, card}))));
  // The local number is "L-" and the first eight characters of the key in capitals, so 3f2a9c1e
  // becomes 3F2A9C1E.
  EXPECT_EQ(localNumberOf(QStringLiteral("3f2a9c1e-77aa-4b1c-9d2e-0123456789ab")), "L-3F2A9C1E");
}

}  // namespace
