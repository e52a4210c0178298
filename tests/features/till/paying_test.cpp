// What a cashier's ordinary moves do to the sale being paid: the bill stays the one priced while
// the pay panel is open and while a payment's outcome is unknown, every attempt of a payment
// sends the bytes of its first, a key the service already used gives that sale, a shop switch
// under a post leaves the outcome with its own shop, and the discount cap holds over the bill as
// it stands.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <string_view>

#include "core/api/json.h"
#include "core/async/async.h"
#include "core/payments_in_flight.h"
#include "core/providers.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/bill_panel_model.h"
#include "features/till/model/pay_panel_model.h"
#include "features/till/model/payment_submission.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;

namespace {

const QString kPayingShopA = QStringLiteral("shop-a");
const QString kPayingShopB = QStringLiteral("shop-b");

Json answerOf(const std::string& id, const std::string& total = "100") {
  return Json{{"orderId", id}, {"orderNumber", "S-" + id}, {"grandTotal", total}, {"paid", total}, {"change", "0"},
              {"due", "0"}};
}

PayMath cashOf(const char* total, const char* handed) {
  TenderRow cash{1, QStringLiteral("CASH"), QString::fromLatin1(handed), QString()};
  return PayMath(*Decimal::parse(total), Decimal(), {cash});
}

std::vector<FakeRequest> posts(const FakeService& service, const std::string& path = kSalesPath) {
  std::vector<FakeRequest> out;
  for (const auto& r : service.requests())
    if (r.method == "POST" && r.path == path) out.push_back(r);
  return out;
}

Json linesOf(const std::string& body) { return Json::parse(body).at("lines"); }

class PayingTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  PosStrings strings{QStringLiteral("en")};
  QString file = QStringLiteral("paying.sqlite");

  void SetUp() override {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    openWorld();
  }

  void openWorld(std::chrono::milliseconds timeout = 5000ms, PosContext context = contextFor(kPayingShopA)) {
    if (world) run(world->db->tillRead(kPayingShopA, QStringLiteral("-")));
    world.reset();
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(file), timeout);
    ASSERT_TRUE(world->open(context));
    ASSERT_TRUE(spinUntil([&] { return !till().syncRunning(); }));
  }

  TillController& till() { return world->till(); }
  const TillState& state() { return world->state(); }
  std::shared_ptr<PaymentSubmission> opening() {
    return std::make_shared<PaymentSubmission>(*world->container, payKeyFor(state()), strings);
  }
  // The pay panel as it opens on the bill: priced here, as it is offline.
  PayPanelState priced() { return withQuote(PayPanelState{}, localQuote(state().cart), state()); }
  std::vector<QueuedSale> queued(const QString& tenant = kPayingShopA) { return run(world->db->queued(tenant)); }
};

// Clear, hold, resume, a grid tap, a search's Enter, a late lookup, the stepper, a removal and a
// discount while the pay panel is open: each is refused, and what is paid is the bill priced,
// online and offline (where the queued row and the receipt made on the device show it alone).
TEST_F(PayingTest, TheBillBeingPaidStaysTheOnePriced) {
  struct Move {
    const char* name;
    std::function<bool(TillController&, const TillState&)> act;
  };
  const Move moves[] = {
      {"More → Clear", [](TillController& t, const TillState&) { return t.clearBill(); }},
      {"More → Hold",
       [](TillController& t, const TillState&) { return t.park([](std::int64_t) { return QStringLiteral("held"); }); }},
      {"Resume from the held bills",
       [](TillController& t, const TillState& s) { return t.resume(s.parked.front(), QStringLiteral("Swapped out")); }},
      {"a grid tap, a search's Enter or a lookup answered late",
       [](TillController& t, const TillState&) { return t.add(itemOf("v2", "900")); }},
      {"the − stepper", [](TillController& t, const TillState&) { return t.setQuantity(QStringLiteral("v1"), 1); }},
      {"a line removed", [](TillController& t, const TillState&) { return t.removeLine(QStringLiteral("v1")); }},
      {"a bill discount",
       [](TillController& t, const TillState&) {
         return t.setBillDiscount(CartDiscount{DiscountType::percent, Decimal(50)});
       }},
  };
  service.on("POST", kSalesPath, FakeAnswer::json(answerOf("o1", "200"), 201));
  for (const bool offline : {false, true}) {
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(m.name) + (offline ? ", offline" : ", online"));
      if (!state().online) till().markOnline();
      ASSERT_TRUE(spinUntil([&] { return !till().syncRunning(); }));
      till().newSale();
      till().backToBill();
      till().clearBill();
      while (!state().parked.isEmpty()) till().dropParked(state().parked.front());
      till().add(itemOf("v9", "5"));
      ASSERT_TRUE(till().park([](std::int64_t) { return QStringLiteral("other"); }));
      till().add(itemOf("v1", "100"));
      till().add(itemOf("v1", "100"));
      if (offline) till().markOffline();
      till().goPay();
      ASSERT_EQ(state().panel, TillPanel::pay);
      PayPanelState panel = priced();
      const CartState before = state().cart;

      EXPECT_FALSE(m.act(till(), state()));
      EXPECT_TRUE(samePricing(state().cart, before));
      EXPECT_EQ(state().panel, TillPanel::pay);
      ASSERT_EQ(state().parked.size(), 1) << "the held bill is still held, and only it";
      EXPECT_EQ(state().parked.front().cart.lines.front().variantId, "v9");
      ASSERT_TRUE(payReady(panel, state(), contextFor(kPayingShopA)));

      service.clearRequests();
      auto submission = opening();
      const PaymentOutcome out = run(
          submission->submit(payMathOf(panel, state()), QStringLiteral("reg-1"), QStringLiteral("CASH"), panel.priced));
      ASSERT_TRUE(out.done) << (out.problem ? out.problem->toString().toStdString() : "");
      const Json want = Json::array({Json{{"variantId", "v1"}, {"quantity", 2}}});
      if (offline) {
        EXPECT_EQ(out.done->kind, DoneKind::queued);
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_EQ(linesOf(queued()[0].payload.toStdString()), want);
        EXPECT_EQ(queued()[0].total, "200.00");
        ASSERT_TRUE(out.done->receipt);
        EXPECT_EQ(out.done->receipt->sale.discountTotal, "0.00") << "a discount nobody gave";
        EXPECT_EQ(out.done->receipt->sale.grandTotal, "200.00");
        run(till().queue().discard(submission->key()));
      } else {
        ASSERT_EQ(posts(service).size(), 1u);
        EXPECT_EQ(linesOf(posts(service)[0].body), want);
      }
      till().completed(*out.done);
      EXPECT_EQ(state().parked.size(), 1) << "the held bill can be sold once, later";
    }
  }
}

// A submission pays the bill it was priced for, with lines, or nothing.
TEST_F(PayingTest, ASubmissionRefusesAnEmptyBillAndABillOtherThanThePricedOne) {
  service.on("POST", kSalesPath, FakeAnswer::json(answerOf("o1"), 201));
  // Priced, back to the bill, a line more, paying again: the first panel's quote is not this bill's.
  till().add(itemOf("v1", "100"));
  till().goPay();
  const PayPanelState first = priced();
  till().backToBill();
  ASSERT_TRUE(till().add(itemOf("v2", "40")));
  till().goPay();
  PaymentOutcome out =
      run(opening()->submit(cashOf("100", "100"), QStringLiteral("reg-1"), QStringLiteral("CASH"), first.priced));
  ASSERT_TRUE(out.problem);
  EXPECT_EQ(out.problem->messages(), QStringList{strings("pay.billChanged")});
  EXPECT_FALSE(payReady(first, state(), contextFor(kPayingShopA)));

  till().backToBill();
  till().clearBill();
  out = run(opening()->submit(cashOf("100", "100"), QStringLiteral("reg-1")));
  ASSERT_TRUE(out.problem);
  EXPECT_EQ(out.problem->messages(), QStringList{strings("pay.emptyBill")});
  till().markOffline();
  out = run(opening()->submit(cashOf("100", "100"), QStringLiteral("reg-1")));
  EXPECT_FALSE(out.done) << "offline, a bill without lines is not queued either";
  EXPECT_TRUE(posts(service).empty());
  EXPECT_TRUE(queued().empty());
}

// Every attempt of one payment sends the bytes of the first: a press again with other tenders
// typed, the bill paid again after a restart, the queued row's replay. Meanwhile its bill is
// frozen: only paying it again, or setting it aside with its key, is allowed.
TEST_F(PayingTest, EveryAttemptOfAPaymentSendsTheBytesOfTheFirst) {
  struct Case {
    const char* name;
    FakeFault first;
    bool backDated;  // not queued: it stays on the till after the time-out
    bool restart;
  };
  const Case cases[] = {
      {"pressed again with other tenders typed", FakeFault::timeoutBeforeCommit, true, false},
      {"paid again after a restart", FakeFault::timeoutAfterCommit, true, true},
      {"replayed from the queue", FakeFault::status500, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openWorld(800ms);
    till().clearBill();
    FakeIdempotentWrites writes(
        [](const FakeIdempotentWrites::Commit&, size_t n) { return answerOf("o" + std::to_string(n)); }, 1500ms);
    std::atomic<int> seen{0};
    const FakeFault first = c.first;
    writes.setFaults([&seen, first](const FakeRequest&) { return ++seen == 1 ? first : FakeFault::none; });
    service.on("POST", kSalesPath, writes.handler());
    service.clearRequests();
    till().add(itemOf("v1", "100"));
    if (c.backDated) till().setBillDate(QStringLiteral("2026-12-01"));
    auto panel = opening();
    PaymentOutcome out = run(panel->submit(cashOf("100", "100"), QStringLiteral("reg-1")));
    ASSERT_TRUE(writes.waitIdle(5s));
    if (c.backDated) {
      ASSERT_TRUE(out.problem);
      // The outcome is unknown: the bill is frozen, on the bill panel too.
      till().backToBill();
      EXPECT_TRUE(till().billFrozen());
      EXPECT_FALSE(till().add(itemOf("v2", "10")));
      EXPECT_FALSE(till().setQuantity(QStringLiteral("v1"), 3));
      EXPECT_FALSE(till().setBillDiscount(CartDiscount{DiscountType::amount, Decimal(5)}));
      EXPECT_FALSE(till().pickCustomer(api::CounterCustomerDto::fromJson(
          Json{{"id", "c1"}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 1}, {"name", "Rahima"}})));
      // Set aside and picked up again, it is the same payment.
      ASSERT_TRUE(till().park([](std::int64_t) { return QStringLiteral("held"); }));
      ASSERT_TRUE(till().resume(state().parked.front(), QStringLiteral("Swapped out")));
      EXPECT_TRUE(till().billFrozen());
      if (c.restart) openWorld(800ms);
      till().markOnline();
      auto again = c.restart ? opening() : panel;
      EXPECT_EQ(again->key(), panel->key());
      out = run(again->submit(cashOf("100", "500"), QStringLiteral("reg-1")));
      ASSERT_TRUE(out.done) << (out.problem ? out.problem->toString().toStdString() : "");
    } else {
      ASSERT_TRUE(out.done);
      EXPECT_EQ(out.done->kind, DoneKind::queued);
      till().completed(*out.done);
      till().markOnline();
      ASSERT_TRUE(spinUntil([&] { return queued().empty(); }));
    }
    ASSERT_TRUE(writes.waitIdle(5s));
    const auto sent = posts(service);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, sent[0].body) << "byte for byte";
    EXPECT_EQ(writes.reused(), 0u);
    EXPECT_EQ(writes.commits().size(), 1u);
    till().newSale();
  }
}

// A crash while a bill went from the held bills back to the till can leave it in both places
// under its payment's key. That is one sale: paid once, with the bytes of its first attempt, and no
// held copy is left to be paid again under the key with a new body.
TEST_F(PayingTest, ABillLeftHeldAndOnTheTillByACrashIsPaidOnce) {
  openWorld(800ms);
  till().clearBill();
  FakeIdempotentWrites writes(
      [](const FakeIdempotentWrites::Commit&, size_t n) { return answerOf("o" + std::to_string(n)); }, 1500ms);
  std::atomic<int> seen{0};
  writes.setFaults(
      [&seen](const FakeRequest&) { return ++seen == 1 ? FakeFault::timeoutBeforeCommit : FakeFault::none; });
  service.on("POST", kSalesPath, writes.handler());
  till().add(itemOf("v1", "100"));
  // Back-dated, so that the unknown outcome leaves the bill on the till instead of the queue.
  till().setBillDate(QStringLiteral("2026-12-01"));
  auto panel = opening();
  PaymentOutcome out = run(panel->submit(cashOf("100", "100"), QStringLiteral("reg-1")));
  ASSERT_TRUE(out.problem);
  ASSERT_TRUE(writes.waitIdle(5s));
  till().backToBill();
  ASSERT_TRUE(till().park([](std::int64_t) { return QStringLiteral("held"); }));
  const std::optional<CachedJson> held = run(world->db->tillRead(kPayingShopA, till_keys::parked));
  ASSERT_TRUE(held);
  ASSERT_TRUE(till().resume(state().parked.front(), QStringLiteral("Swapped out")));
  // The crash came after the bill was back on the till, before the held list lost it.
  run(world->db->tillWrite(kPayingShopA, till_keys::parked, held->json));
  openWorld(800ms);
  ASSERT_EQ(state().cart.lines.size(), 1);
  EXPECT_EQ(state().payKey, panel->key());
  EXPECT_TRUE(state().parked.isEmpty()) << "the held copy is the bill on the till";

  // The cashier pays the bill, then every held bill, as after any restart; other cash is typed
  // each time, which only a new body would carry.
  for (int bill = 0; bill < 3 && !state().cart.lines.isEmpty(); ++bill) {
    till().markOnline();
    out = run(opening()->submit(cashOf("100", "500"), QStringLiteral("reg-1")));
    ASSERT_TRUE(out.done) << (out.problem ? out.problem->toString().toStdString() : "");
    till().completed(*out.done);
    till().newSale();
    if (!state().parked.isEmpty()) till().resume(state().parked.front(), QStringLiteral("Swapped out"));
  }
  ASSERT_TRUE(writes.waitIdle(5s));
  EXPECT_EQ(writes.reused(), 0u) << "a key sent again with another body";
  EXPECT_EQ(writes.commits().size(), 1u);
  const auto sent = posts(service);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.back().body, sent.front().body);
}

// A refused payment frees its bill for a new key. A crash halfway through forgetting it leaves
// the bill free: the payment entry goes first, so no restart finds the refused key on the bill
// without the request it went out with, which would send a new body under that key.
TEST_F(PayingTest, ACrashWhileARefusalIsForgottenLeavesTheBillFreeForANewKey) {
  world.reset();
  bool crashed = false;
  TillTrace crashAt = [this, &crashed](const char* point) {
    if (std::string_view(point) != "refused:forgotten" || crashed) return;
    crashed = true;
    // Nothing after this point reaches the file, as at a crash.
    world->db->close();
  };
  world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(file), 5000ms, crashAt);
  ASSERT_TRUE(world->open(contextFor(kPayingShopA)));
  const Json refusal{{"code", "INSUFFICIENT_STOCK"}, {"message", "Only 1 left."}};
  service.on("POST", kSalesPath, FakeAnswer::json(refusal, 422));
  till().add(itemOf("v1", "100"));
  auto panel = opening();
  const PaymentOutcome out = run(panel->submit(cashOf("100", "100"), QStringLiteral("reg-1")));
  ASSERT_TRUE(out.problem);
  ASSERT_TRUE(spinUntil([&] { return crashed; }));

  world.reset();
  world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(file));
  ASSERT_TRUE(world->open(contextFor(kPayingShopA)));
  ASSERT_EQ(state().cart.lines.size(), 1);
  EXPECT_EQ(state().payKey, std::nullopt) << "the refused key came back on the bill";
  EXPECT_FALSE(till().billFrozen());
  EXPECT_NE(payKeyFor(state()), panel->key());
}

// A careful service refuses a known key sent with another body: the key has its sale, which the
// till looks up and shows; the queue counts it as sent, never as refused.
TEST_F(PayingTest, AKeyTheServiceAlreadyUsedGivesItsSale) {
  const Json reused = Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                           {"message", "This idempotency key was used with another request."},
                           {"details", Json{{"orderId", "o-77"}}}};
  Json detail = Json::parse(R"({"id": "o-77", "orderNumber": "S-77", "placedAt": "2026-12-15T12:00:00+06:00",
      "status": "DELIVERED", "paymentStatus": "PAID", "grandTotal": "100.00", "totalPaid": "100.00",
      "totalRefunded": "0.00", "duePaid": "0.00", "currency": "BDT", "itemCount": 1, "tenders": [],
      "subtotal": "100.00", "discountTotal": "0.00", "taxTotal": "0.00", "items": [], "refunds": []})");
  service.on("POST", kSalesPath, FakeAnswer::json(reused, 422));
  service.on("GET", "/api/v1/app/pos/sales/o-77", FakeAnswer::json(detail));

  till().add(itemOf("v1", "100"));
  const PaymentOutcome out = run(opening()->submit(cashOf("100", "100"), QStringLiteral("reg-1")));
  ASSERT_TRUE(out.done) << (out.problem ? out.problem->toString().toStdString() : "");
  EXPECT_FALSE(out.problem);
  EXPECT_EQ(out.done->kind, DoneKind::sale);
  EXPECT_EQ(out.done->orderId, "o-77");
  EXPECT_EQ(out.done->orderNumber, "S-77");
  EXPECT_EQ(out.done->total, "100.00");
  till().completed(*out.done);
  till().newSale();

  run(till().queue().enqueue(cashSaleOf(QStringLiteral("q")), QStringLiteral("k-queued"), QStringLiteral("1 item"),
                             Decimal(50)));
  const SyncResult result = run(till().sync());
  EXPECT_EQ(result, (SyncResult{0, 1}));
  EXPECT_TRUE(queued().empty()) << "the service has it: not refused, not left to be discarded";
}

// A shop switch while a payment's post is out (held by the service until after the client's
// time-out, or answered late): the outcome goes to the shop that sent it, never to the till
// shown now, and the old shop's bill does not come back to be paid again.
TEST_F(PayingTest, AShopSwitchWhileThePostIsOutLeavesTheOutcomeWithItsShop) {
  struct Case {
    const char* name;
    FakeFault fault;
    std::chrono::milliseconds timeout;  // the client's
    bool queued;                        // the client gave up: the sale is queued under its shop
  };
  // The service holds the post 1.2 s, or answers it after 0.8 s.
  const Case cases[] = {
      {"held past the client's time-out", FakeFault::timeoutAfterCommit, 400ms, true},
      {"answered after the switch", FakeFault::slow, 4000ms, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file = QStringLiteral("switch-%1.sqlite").arg(++round);
    openWorld(c.timeout, contextFor(kPayingShopB));
    // Shop B has a bill of its own.
    till().add(itemOf("b1", "7"));
    openWorld(c.timeout, contextFor(kPayingShopA));
    FakeIdempotentWrites writes(
        [](const FakeIdempotentWrites::Commit&, size_t n) { return answerOf("o" + std::to_string(n)); }, 1200ms, 800ms);
    const FakeFault fault = c.fault;
    std::atomic<int> seen{0};
    writes.setFaults([&seen, fault](const FakeRequest&) { return ++seen == 1 ? fault : FakeFault::none; });
    service.on("POST", kSalesPath, writes.handler());
    service.clearRequests();

    till().clearBill();
    till().add(itemOf("a1", "100"));
    till().goPay();
    auto panel = opening();
    QCoro::Task<PaymentOutcome> paying = panel->submit(cashOf("100", "100"), QStringLiteral("reg-1"));
    ASSERT_TRUE(spinUntil([&] { return writes.requests() == 1; }));
    EXPECT_TRUE(world->container->read(paymentsInFlightProvider)->any());
    EXPECT_FALSE(till().setRegister(QStringLiteral("reg-2"))) << "the register waits for the answer";

    world->switchTo(contextFor(kPayingShopB));
    ASSERT_TRUE(spinUntil([&] { return state().tenantId == kPayingShopB && state().restored; }));
    const PaymentOutcome out = run(std::move(paying));
    EXPECT_TRUE(out.elsewhere);
    EXPECT_FALSE(out.done);
    EXPECT_FALSE(world->container->read(paymentsInFlightProvider)->any());
    // Shop B's till is as it was.
    EXPECT_TRUE(state().online);
    ASSERT_EQ(state().cart.lines.size(), 1);
    EXPECT_EQ(state().cart.lines[0].variantId, "b1");
    EXPECT_EQ(state().panel, TillPanel::bill);
    EXPECT_TRUE(queued(kPayingShopB).empty());
    ASSERT_EQ(queued(kPayingShopA).size(), c.queued ? 1u : 0u);
    if (c.queued) {
      EXPECT_EQ(queued(kPayingShopA)[0].id, panel->key());
    }

    // Back in shop A: the sale is shown as done, its bill does not come back.
    world->switchTo(contextFor(kPayingShopA));
    ASSERT_TRUE(spinUntil([&] { return state().tenantId == kPayingShopA && state().restored; }));
    EXPECT_TRUE(state().cart.lines.isEmpty());
    EXPECT_EQ(state().panel, TillPanel::done);
    ASSERT_TRUE(state().done);
    EXPECT_EQ(state().done->kind, c.queued ? DoneKind::queued : DoneKind::sale);
    if (c.queued) {
      ASSERT_TRUE(spinUntil([&] { return queued(kPayingShopA).empty(); }, 10s));
    }
    ASSERT_TRUE(writes.waitIdle(5s));
    EXPECT_EQ(writes.commits().size(), 1u);
    for (const auto& p : posts(service)) {
      EXPECT_EQ(p.header("x-tenant-id"), kPayingShopA.toStdString());
      EXPECT_EQ(p.header("idempotency-key"), panel->key().toStdString());
      EXPECT_EQ(p.body, posts(service)[0].body);
    }
    ASSERT_TRUE(spinUntil([&] { return !till().syncRunning(); }));
  }
}

// The cashier's cap is a rule over the bill as it stands: the "−" stepper under a line's amount
// off and a line removed under a bill discount raise their share past it, and the bill panel,
// the pay panel's ready rule and the submission all refuse, with the capped text.
TEST_F(PayingTest, TheDiscountCapHoldsOverTheBillAsItStands) {
  struct Case {
    const char* name;
    std::function<void(TillController&)> ringUp;  // within the cap
    std::function<void(TillController&)> move;    // past it
  };
  const Case cases[] = {
      {"the − stepper under a line's amount off",
       [](TillController& t) {
         for (int i = 0; i < 10; ++i) t.add(itemOf("v1", "100"));
         CartLine line = t.state().cart.lines[0];
         CartLine::Changes c;
         c.discount = CartDiscount{DiscountType::amount, Decimal(100)};
         t.putLine(line.copyWith(10, c));
       },
       [](TillController& t) {
         for (int q = 9; q >= 1; --q) t.setQuantity(QStringLiteral("v1"), q);
       }},
      {"a line removed under a bill discount",
       [](TillController& t) {
         t.add(itemOf("v1", "100"));
         t.add(itemOf("v2", "100"));
         t.setBillDiscount(CartDiscount{DiscountType::amount, Decimal(20)});
       },
       [](TillController& t) { t.removeLine(QStringLiteral("v2")); }},
  };
  PosContext cashier = contextFor(kPayingShopA);
  cashier.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.discount")};
  cashier.settings.cashierDiscountCap = api::JsonNumber(10);
  openWorld(5000ms, cashier);
  service.on("POST", kSalesPath, FakeAnswer::json(answerOf("o1"), 201));
  const QString capped = strings("line.capped", {{QStringLiteral("cap"), QStringLiteral("10")}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    till().backToBill();
    till().clearBill();
    c.ringUp(till());
    ASSERT_FALSE(billViewOf(state(), cashier).capped) << "10 % is within the cap";
    c.move(till());
    const BillView view = billViewOf(state(), cashier);
    EXPECT_EQ(view.capped, 10);
    EXPECT_FALSE(view.canPay);
    till().goPay();
    EXPECT_EQ(state().panel, TillPanel::bill);
    const PayPanelState panel = priced();
    EXPECT_FALSE(payReady(panel, state(), cashier));
    EXPECT_EQ(payViewOf(panel, state(), cashier).capped, 10);
    service.clearRequests();
    const PaymentOutcome out = run(opening()->submit(payMathOf(panel, state()), QStringLiteral("reg-1")));
    ASSERT_TRUE(out.problem);
    EXPECT_EQ(out.problem->messages(), QStringList{capped});
    EXPECT_TRUE(posts(service).empty());
  }
  // A manager has no cap.
  PosContext manager = cashier;
  manager.permissions.push_back(QStringLiteral("shop.manage"));
  EXPECT_FALSE(billViewOf(state(), manager).capped);
}

}  // namespace
