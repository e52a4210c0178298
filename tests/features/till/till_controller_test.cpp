/*
 * Runs the till controller against a fake HTTP service, a controllable scheduler and a real SQLite
 * file in a temporary directory, and checks what each command does to the till's state. A test
 * sends commands through till() and reads the outcome from state(); where a command cannot reach a
 * starting point, it sets the state directly. Entries written through world->db stand for what an
 * earlier run stored, and restart() makes the till read them. Downloads, decoding and writes
 * finish later, so tests spin the event loop or queue a database read behind them before looking.
 */
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "core/api/json.h"
#include "core/async/async.h"
#include "features/till/model/bill_math.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;

namespace {

const QString kShopA = QStringLiteral("shop-a");
const QString kShopB = QStringLiteral("shop-b");

// Builds the label that park() gives a bill with no customer to name it by: the callback receives
// the unit count, so a bill of three units is labelled "3 items".
QString held(std::int64_t units) { return QStringLiteral("%1 items").arg(units); }

// The sample drafts and the sample result carry different order numbers (S-1, S-2, S-9), so a
// check on the number also tells which of them a state field came from.
ExchangeDraft exchangeDraft() {
  ExchangeDraft d;
  d.fromOrderId = QStringLiteral("o-1");
  d.orderNumber = QStringLiteral("S-1");
  return d;
}

AddToDraft addToDraft() {
  AddToDraft d;
  d.orderId = QStringLiteral("o-2");
  d.orderNumber = QStringLiteral("S-2");
  return d;
}

DoneInfo saleDone() {
  DoneInfo d;
  d.kind = DoneKind::sale;
  d.orderId = QStringLiteral("o-9");
  d.orderNumber = QStringLiteral("S-9");
  d.total = QStringLiteral("100");
  d.change = QStringLiteral("0");
  d.due = QStringLiteral("0");
  return d;
}

class TillControllerTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the world goes first, while the service it talks to
  // and the directory holding its database still exist. Keep world declared last.
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;

  QString dbPath() const { return dir.filePath(QStringLiteral("till.sqlite")); }

  void SetUp() override {
    // Restoring a till starts a catalogue download, so the answers must be in place before the
    // world opens. An empty list gives the till a catalogue that is present but has no items.
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    world = open(contextFor(kShopA));
  }

  std::unique_ptr<TillWorld> open(const PosContext& context) {
    auto w = std::make_unique<TillWorld>(service.baseUrl(), dbPath());
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void. A failed restore is therefore reported and the test goes on with the world
    // it got.
    EXPECT_TRUE(w->open(context)) << "the till never restored";
    return w;
  }

  // The program stops and starts again on the same database file.
  void restart(const PosContext& context) {
    // The order matters: delivering pending events lets the till queue its last writes, and the
    // read then waits behind them. What the read returns is ignored; it only marks the point where
    // the queue has been worked off.
    drainEvents();
    run(world->db->tillRead(context.tenantId, QStringLiteral("-")));  // the queued writes are done
    // Destroyed before the new one is opened. A plain assignment would build the second world
    // while the first still had the same database file open. References taken from state() before
    // a restart are invalid after it.
    world.reset();
    world = open(context);
  }

  TillController& till() { return world->till(); }
  const TillState& state() { return world->state(); }
};

// Each row names a starting position, one command and the panel expected afterwards. The rows
// share one till, so the loop first undoes whatever the row before left behind.
TEST_F(TillControllerTest, PanelTransitions) {
  struct Case {
    const char* name;
    std::function<void(TillController&)> setup;
    std::function<void(TillController&)> command;
    TillPanel want;
  };
  const auto withLine = [](TillController& t) { t.add(itemOf("v1", "50")); };
  const auto onPay = [](TillController& t) {
    t.add(itemOf("v1", "50"));
    t.goPay();
  };
  const auto onDone = [](TillController& t) {
    t.add(itemOf("v1", "50"));
    t.goPay();
    t.completed(saleDone());
  };
  const Case cases[] = {
      {"goPay with a line", withLine, [](TillController& t) { t.goPay(); }, TillPanel::pay},
      {"goPay on an empty bill stays", [](TillController&) {}, [](TillController& t) { t.goPay(); }, TillPanel::bill},
      {"goPay from done stays", onDone, [](TillController& t) { t.goPay(); }, TillPanel::done},
      {"backToBill from pay", onPay, [](TillController& t) { t.backToBill(); }, TillPanel::bill},
      {"backToBill from done", onDone, [](TillController& t) { t.backToBill(); }, TillPanel::bill},
      {"completed from pay", onPay, [](TillController& t) { t.completed(saleDone()); }, TillPanel::done},
      {"completed from bill", withLine, [](TillController& t) { t.completed(saleDone()); }, TillPanel::done},
      {"newSale from done", onDone, [](TillController& t) { t.newSale(); }, TillPanel::bill},
      {"newSale from pay", onPay, [](TillController& t) { t.newSale(); }, TillPanel::bill},
      {"sellQuotation from pay is refused: the bill being paid stays", onPay,
       [](TillController& t) { t.sellQuotation(api::QuotationDto{}, std::nullopt); }, TillPanel::pay},
      {"sellQuotation from done", onDone, [](TillController& t) { t.sellQuotation(api::QuotationDto{}, std::nullopt); },
       TillPanel::bill},
      {"startAddTo from done", onDone, [](TillController& t) { t.startAddTo(addToDraft()); }, TillPanel::bill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three calls are needed for a fresh start: newSale leaves the pay or done panel but keeps the
    // lines, clearBill drops the lines but keeps an open addition, and cancelAddTo drops the
    // addition.
    till().newSale();
    till().clearBill();
    till().cancelAddTo();
    c.setup(till());
    c.command(till());
    // Compared as text so that a failure prints the panel names.
    EXPECT_EQ(toString(state().panel), toString(c.want));
  }
}

// A table of what survives each command. The till starts each row with a bill, both drafts and an
// earlier result filled in, so that a field which is empty afterwards was emptied by the command
// itself.
TEST_F(TillControllerTest, WhatEachCommandDrops) {
  enum Bill { emptied, kept, replaced };
  // For a draft or the result: dropped means the field is empty afterwards, keptDraft that it
  // still holds the value from before, set that it holds the value the command brought.
  enum Draft { dropped, keptDraft, set };
  struct Case {
    const char* name;
    std::function<void(TillController&)> command;
    Bill bill;
    Draft exchange;
    Draft addTo;
    Draft result;
  };
  api::QuotationDto quotation;
  quotation.id = QStringLiteral("q-1");
  quotation.number = QStringLiteral("Q-1");
  quotation.status = api::QuotationStatus::open;
  api::QuotationLineDto line;
  line.variantId = QStringLiteral("qv");
  line.name = QStringLiteral("Quoted");
  line.quantity = 2;
  line.listPrice = QStringLiteral("10");
  quotation.lines = {line};
  const Case cases[] = {
      {"clearBill", [](TillController& t) { t.clearBill(); }, emptied, dropped, keptDraft, keptDraft},
      {"park", [](TillController& t) { t.park(held); }, emptied, keptDraft, keptDraft, keptDraft},
      {"completed", [](TillController& t) { t.completed(saleDone()); }, emptied, dropped, dropped, set},
      {"newSale", [](TillController& t) { t.newSale(); }, kept, keptDraft, keptDraft, dropped},
      {"sellQuotation", [&](TillController& t) { t.sellQuotation(quotation, std::nullopt); }, replaced, dropped,
       dropped, dropped},
      {"startAddTo", [](TillController& t) { t.startAddTo(addToDraft()); }, emptied, dropped, set, dropped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every field filled: a bill, both drafts and an earlier result.
    till().newSale();
    till().clearBill();
    till().add(itemOf("v1", "50"));
    // Written straight into the state because commands could not produce it: startExchange is
    // refused while an addition is open, yet this test needs both drafts at once. Changes names
    // only the fields to replace; copyWith keeps the others.
    TillState::Changes all;
    all.exchange = exchangeDraft();
    all.addTo = addToDraft();
    DoneInfo earlier = saleDone();
    // A number of its own, so that a result left alone (S-earlier) can be told from one that
    // completed() has just written (S-9).
    earlier.orderNumber = QStringLiteral("S-earlier");
    all.done = earlier;
    till().setState(state().copyWith(all));

    c.command(till());
    const TillState& s = state();
    switch (c.bill) {
      case emptied:
        EXPECT_TRUE(s.cart.lines.isEmpty());
        break;
      case kept:
        ASSERT_EQ(s.cart.lines.size(), 1);
        EXPECT_EQ(s.cart.lines[0].variantId, "v1");
        break;
      case replaced:
        ASSERT_EQ(s.cart.lines.size(), 1);
        EXPECT_EQ(s.cart.lines[0].variantId, "qv");
        break;
    }
    // No command in the table starts an exchange, so presence alone decides here: kept or dropped.
    EXPECT_EQ(s.exchange.has_value(), c.exchange != dropped);
    if (c.addTo == set) {
      ASSERT_TRUE(s.addTo);
      EXPECT_EQ(s.addTo->orderNumber, "S-2");
    } else {
      EXPECT_EQ(s.addTo.has_value(), c.addTo == keptDraft);
    }
    if (c.result == set) {
      ASSERT_TRUE(s.done);
      EXPECT_EQ(s.done->orderNumber, "S-9");
    } else if (c.result == keptDraft) {
      ASSERT_TRUE(s.done);
      EXPECT_EQ(s.done->orderNumber, "S-earlier");
    } else {
      EXPECT_FALSE(s.done);
    }
  }
}

// An exchange and an addition exclude each other. The refusal must leave no exchange behind, and
// once the addition is cancelled the very same call succeeds.
TEST_F(TillControllerTest, StartExchangeIsRefusedWhileAnAdditionIsOpen) {
  till().startAddTo(addToDraft());
  EXPECT_FALSE(till().startExchange(exchangeDraft()));
  EXPECT_FALSE(state().exchange);
  till().cancelAddTo();
  EXPECT_TRUE(till().startExchange(exchangeDraft()));
  EXPECT_TRUE(state().exchange);
}

TEST_F(TillControllerTest, RestartBringsBackWhatWasStored) {
  // Holds p0 to p19, which fills the list exactly. Each newly held bill goes to the front, so p19
  // ends up first and p0 last.
  for (int i = 0; i < kMaxParked; ++i) {
    till().add(itemOf(QStringLiteral("p%1").arg(i), "10"));
    ASSERT_TRUE(till().park(held));
  }
  // Added after the loop, because park() empties the till: this line is the current bill at the
  // moment of the restart, stored apart from the held ones.
  till().add(itemOf("cur", "25"));
  till().pinGroup({itemOf("f1", "5"), itemOf("f2", "6")});
  till().setListView(true);
  restart(contextFor(kShopA));

  ASSERT_EQ(state().cart.lines.size(), 1);
  EXPECT_EQ(state().cart.lines[0].variantId, "cur");
  ASSERT_EQ(state().parked.size(), kMaxParked);
  EXPECT_EQ(state().parked.front().cart.lines[0].variantId, "p19");  // newest first
  ASSERT_EQ(state().favourites.size(), 2);
  EXPECT_TRUE(state().listView);
  EXPECT_EQ(state().registerId, "reg-1");

  // Holding the current bill keeps 20, dropping the oldest.
  ASSERT_TRUE(till().park(held));
  ASSERT_EQ(state().parked.size(), kMaxParked);
  EXPECT_EQ(state().parked.front().cart.lines[0].variantId, "cur");
  // With the list full at p19 to p0, holding "cur" makes 21 bills. The oldest, p0, falls off the
  // end and p1 becomes the last.
  EXPECT_EQ(state().parked.back().cart.lines[0].variantId, "p1");
}

TEST_F(TillControllerTest, WhatABillKeepsAcrossARestart) {
  struct Case {
    const char* name;
    std::function<void(TillController&)> make;
    bool survives;
  };
  const Case cases[] = {
      {"typed customer only",
       [](TillController& t) {
         NewCustomer c;
         c.phone = QStringLiteral("01711000000");
         t.newCustomer(c);
       },
       true},
      {"discount only",
       [](TillController& t) {
         CartDiscount d;
         d.value = Decimal(5);
         t.setBillDiscount(d);
       },
       false},
      {"bill date only", [](TillController& t) { t.setBillDate(QStringLiteral("2026-12-01")); }, false},
      {"a line", [](TillController& t) { t.add(itemOf("v1", "50")); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bill or a typed customer that survived the restart of the row before is back on the till,
    // so both are cleared before the next row builds its own.
    till().clearBill();
    till().clearCustomer();
    c.make(till());
    restart(contextFor(kShopA));
    const bool kept = !state().cart.lines.isEmpty() || state().cart.newCustomer.has_value();
    EXPECT_EQ(kept, c.survives);
  }
}

// Three kinds of damage: text that is not JSON, a held bill lacking its cart, and an object where
// a list is expected. Each must read as if nothing were stored, and restoring must still finish,
// or one bad entry would keep the till from opening.
TEST_F(TillControllerTest, UnreadableEntriesCountAsAbsent) {
  run(world->db->tillWrite(kShopA, till_keys::current, QStringLiteral("{not json")));
  run(world->db->tillWrite(kShopA, till_keys::parked, QStringLiteral("[{\"id\":\"1\"}]")));  // no cart
  run(world->db->tillWrite(kShopA, till_keys::favourites, QStringLiteral("{}")));
  restart(contextFor(kShopA));
  EXPECT_TRUE(state().restored);
  EXPECT_TRUE(state().cart.lines.isEmpty());
  EXPECT_TRUE(state().parked.isEmpty());
  EXPECT_TRUE(state().favourites.isEmpty());
}

TEST_F(TillControllerTest, AHeldBillsPaymentKeyIsStoredAndOutlastsTheLimit) {
  // A held bill stored before held bills had keys still loads, without one.
  run(world->db->tillWrite(
      kShopA, till_keys::parked,
      QStringLiteral(R"([{"id":"1","parkedAt":"2026-12-01T10:00:00.000","label":"old","cart":{"lines":[]}}])")));
  restart(contextFor(kShopA));
  ASSERT_EQ(state().parked.size(), 1);
  EXPECT_EQ(state().parked.front().label, "old");
  EXPECT_FALSE(state().parked.front().payKey);
  // Removed so that the counts further down include only the bills this test holds itself.
  till().dropParked(state().parked.front());

  // A bill whose payment started is held with its key and keeps it across a restart; filling
  // the held bills past the limit drops plain bills before it.
  till().add(itemOf("paid", "10"));
  // The payment key belongs to the bill, not to the till: beginPayment puts it in the state, and
  // park() moves it to the held bill, leaving the till without one.
  run(till().beginPayment(QStringLiteral("key-1")));
  ASSERT_TRUE(till().park(held));
  EXPECT_FALSE(state().payKey);
  // The paid bill is the oldest held one when twenty more follow. At the last of them there are
  // 21, and p0 is dropped as the oldest bill without a key, so "paid" stays at the back. Dropping
  // strictly by age would lose a payment that may have gone through.
  for (int i = 0; i < kMaxParked; ++i) {
    till().add(itemOf(QStringLiteral("p%1").arg(i), "10"));
    ASSERT_TRUE(till().park(held));
  }
  restart(contextFor(kShopA));
  ASSERT_EQ(state().parked.size(), kMaxParked);
  EXPECT_EQ(state().parked.back().cart.lines[0].variantId, "paid");
  EXPECT_EQ(state().parked.back().payKey, "key-1");
  EXPECT_EQ(state().parked.front().cart.lines[0].variantId, "p19");
  EXPECT_FALSE(state().parked.front().payKey);
  // The till is empty here, so nothing is swapped out and the label goes unused. The key travels
  // back from the held bill into the state, where the next restart must find it.
  till().resume(state().parked.back(), QStringLiteral("Swapped out"));
  EXPECT_EQ(state().payKey, "key-1");
  restart(contextFor(kShopA));
  EXPECT_EQ(state().payKey, "key-1") << "the resumed bill's key is stored with it";
}

// Which register a till uses after a restart: the stored one while it is active, otherwise the
// first that is active and open, otherwise the first active one, otherwise none. The second
// argument of registerOf is whether it is active, the third whether it is open.
TEST_F(TillControllerTest, RegisterChoiceOnRestore) {
  struct Case {
    const char* name;
    std::vector<api::PosRegisterDto> registers;
    std::optional<QString> want;
  };
  const Case cases[] = {
      {"stored register still active", {registerOf("r1"), registerOf("stored")}, QStringLiteral("stored")},
      {"stored one switched off: first open one",
       {registerOf("closed", true, false), registerOf("open"), registerOf("stored", false)},
       QStringLiteral("open")},
      {"none open: first active", {registerOf("c1", true, false), registerOf("c2", true, false)}, QStringLiteral("c1")},
      {"no active register", {registerOf("off", false)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each row, so that no row depends on the register an earlier row ended up
    // with.
    run(world->db->tillWrite(kShopA, till_keys::registerId, QStringLiteral("stored")));
    restart(contextFor(kShopA, c.registers));
    EXPECT_EQ(state().registerId, c.want);
  }
}

TEST_F(TillControllerTest, HeldBillsAndFavourites) {
  // A bill with a customer but no lines is not held.
  NewCustomer typed;
  typed.phone = QStringLiteral("0171");
  till().newCustomer(typed);
  EXPECT_FALSE(till().park(held));
  EXPECT_TRUE(state().cart.newCustomer);

  // Labels: the typed phone; then the unit count.
  till().add(itemOf("v1", "10"));
  ASSERT_TRUE(till().park(held));
  EXPECT_EQ(state().parked.front().label, "0171");
  till().add(itemOf("v2", "10"));
  till().setQuantity(QStringLiteral("v2"), 3);
  ASSERT_TRUE(till().park(held));
  EXPECT_EQ(state().parked.front().label, "3 items");

  // Resume with an empty bill drops that bill; with lines it is held first.
  const ParkedCart first = state().parked.back();
  till().resume(first, QStringLiteral("Swapped out"));
  EXPECT_EQ(state().parked.size(), 1);
  ASSERT_EQ(state().cart.lines.size(), 1);
  EXPECT_EQ(state().cart.lines[0].variantId, "v1");
  const ParkedCart second = state().parked.front();
  // Now v1 is on the till, so it is held before v2 takes its place. The count stays at one, and
  // the label passed to resume() is used instead of one made from the bill.
  till().resume(second, QStringLiteral("Swapped out"));
  ASSERT_EQ(state().parked.size(), 1);
  EXPECT_EQ(state().parked.front().label, "Swapped out");
  till().dropParked(state().parked.front());
  EXPECT_TRUE(state().parked.isEmpty());

  // A group with one of three pinned unpins it and pins nothing; again pins all three.
  till().pinGroup({itemOf("g2", "1")});
  const QList<api::CounterItemDto> group{itemOf("g1", "1"), itemOf("g2", "1"), itemOf("g3", "1")};
  till().pinGroup(group);
  EXPECT_TRUE(state().favourites.isEmpty());
  till().pinGroup(group);
  EXPECT_EQ(state().favourites.size(), 3);
  // Three are pinned already, so kMaxFavourites - 2 more make one too many. Favourites grow at the
  // end, unlike held bills, so the oldest sits at the front and is the one dropped.
  for (int i = 0; i < kMaxFavourites - 2; ++i) till().pinGroup({itemOf(QStringLiteral("x%1").arg(i), "1")});
  ASSERT_EQ(state().favourites.size(), kMaxFavourites);
  EXPECT_EQ(state().favourites.front().variantId, "g2");  // g1, the oldest, went
}

TEST_F(TillControllerTest, LinesAndQuantities) {
  till().add(itemOf("a", "10"));
  // A line tracked by serial number must not list more serials than units. Lowering its quantity
  // from 5 to 3 cuts the list from the end, leaving "1", "2", "3".
  CartLine serial;
  serial.variantId = QStringLiteral("s");
  serial.name = QStringLiteral("Phone");
  serial.trackSerials = true;
  serial.quantity = 5;
  serial.serials = {"1", "2", "3", "4", "5"};
  till().putLine(serial);
  ASSERT_EQ(state().cart.lines.size(), 2);
  EXPECT_EQ(state().cart.lines[0].variantId, "s");  // a new line goes first
  till().setQuantity(QStringLiteral("s"), 3);
  EXPECT_EQ(state().cart.lines[0].serials, (QStringList{"1", "2", "3"}));
  serial.quantity = 1;
  // The variant id decides whether a line is new: "s" is already on the bill, so it keeps its
  // position and the bill still has two lines.
  till().putLine(serial);  // replaces in place
  EXPECT_EQ(state().cart.lines[0].quantity, 1);
  till().removeLine(QStringLiteral("s"));
  ASSERT_EQ(state().cart.lines.size(), 1);
  EXPECT_EQ(state().cart.lines[0].variantId, "a");
}

// Completing a sale lowers the stock in the held catalogue, so that the till's figures follow its
// own sales until the next download. The catalogue and the cart are both put in by hand to cover
// repeated, oversold, unknown and unsold items together.
TEST_F(TillControllerTest, CompletedLowersTheOfflineStockBySaleQuantityOverAllLines) {
  // Waits for that download to land first, because an answer arriving later would replace the
  // catalogue set by hand below.
  ASSERT_TRUE(spinUntil([&] { return state().catalogue.has_value(); }));  // the download at restore
  TillState::Changes c;
  c.catalogue =
      CatalogueStore(QList<api::CounterItemDto>{itemOf("two-lines", "10", 10), itemOf("short", "10", 2),
                                                itemOf("unknown", "10", std::nullopt), itemOf("unsold", "10", 7)});
  till().setState(state().copyWith(c));
  CartLine a;
  a.variantId = QStringLiteral("two-lines");
  // The same variant on two lines, 2 and 3 units. The quantities must be added up before the stock
  // is lowered; taking only one of the lines would leave 8 or 7 instead of 5.
  a.quantity = 2;
  CartLine b = a;
  b.quantity = 3;
  b.note = QStringLiteral("second line of the same variant");
  CartLine s;
  s.variantId = QStringLiteral("short");
  s.quantity = 5;
  CartLine u;
  u.variantId = QStringLiteral("unknown");
  u.quantity = 1;
  CartState cart;
  cart.lines = {a, b, s, u};
  TillState::Changes withCart;
  withCart.cart = cart;
  till().setState(state().copyWith(withCart));
  // Keeps hold of the store as it was at the sale, both to notice when another one takes its place
  // and to check afterwards that this one did not change.
  const std::optional<CatalogueStore> before = state().catalogue;
  till().completed(saleDone());

  // Lowered on a worker, then swapped in.
  ASSERT_TRUE(spinUntil([&] { return !state().catalogue->isSameAs(*before); }));
  std::map<QString, std::optional<std::int64_t>> stock;
  for (const auto& item : state().catalogue->toList())
    stock[item.variantId] = item.stockHere ? std::optional<std::int64_t>(item.stockHere->toInt64()) : std::nullopt;
  // Worked through: 10 - (2 + 3) = 5; 2 - 5 would be negative and stops at 0; an unknown stock
  // stays unknown instead of becoming a number; an item not on the bill keeps its 7.
  EXPECT_EQ(stock["two-lines"], 5);
  EXPECT_EQ(stock["short"], 0);
  EXPECT_EQ(stock["unknown"], std::nullopt);
  EXPECT_EQ(stock["unsold"], 7);
  // The catalogue the sale was made against is left as it was: the change made a copy.
  EXPECT_EQ(before->at(0).stockHere, api::JsonNumber(10));
  EXPECT_EQ(before->at(1).stockHere, api::JsonNumber(2));

  // The lowered stock reaches the device's copy (encoded off the UI thread).
  const auto storedStock = [&]() -> std::optional<std::int64_t> {
    const auto entry = run(world->db->tillRead(kShopA, till_keys::catalogue(QStringLiteral("reg-1"))));
    if (!entry) return std::nullopt;
    for (const Json& item : Json::parse(entry->json.toStdString()))
      if (item["variantId"] == "two-lines") return item["stockHere"].get<std::int64_t>();
    return std::nullopt;
  };
  EXPECT_TRUE(spinUntil([&] { return storedStock() == 5; }));
}

// The rule for adding items to a finished sale: it must be delivered with nothing refunded, and a
// cashier may do it only on the shop day of the sale, while a manager may do it later too.
TEST_F(TillControllerTest, CanAddToSale) {
  const auto utc = [](const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
  struct Case {
    const char* name;
    bool manager;
    const char* placed;
    const char* status;
    const char* refunded;
    const char* now;
    bool want;
  };
  // The shop day turns at 18:00 UTC, so shop time is six hours ahead. 23:30Z on 1 March and 00:30Z
  // on 2 March are 05:30 and 06:30 of the same shop day, while 17:59Z and 18:01Z are 23:59 and
  // 00:01 on either side of midnight.
  const Case cases[] = {
      {"same shop day across UTC midnight", false, "2026-03-01T23:30:00Z", "DELIVERED", "0", "2026-03-02T00:30:00Z",
       true},
      {"shop day ends at 18:00 UTC", false, "2026-03-01T17:59:00Z", "DELIVERED", "0", "2026-03-01T18:01:00Z", false},
      {"a manager may add on a later day", true, "2026-02-01T10:00:00Z", "DELIVERED", "0", "2026-03-01T10:00:00Z",
       true},
      {"anything refunded: not even a manager", true, "2026-03-01T10:00:00Z", "DELIVERED", "0.01",
       "2026-03-01T10:05:00Z", false},
      {"another status", true, "2026-03-01T10:00:00Z", "REFUNDED", "0", "2026-03-01T10:05:00Z", false},
      {"unreadable refund counts as none", false, "2026-03-01T10:00:00Z", "DELIVERED", "n/a", "2026-03-01T10:05:00Z",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canAddToSale(c.manager, utc(c.placed), QString::fromLatin1(c.status), QString::fromLatin1(c.refunded),
                           utc(c.now)),
              c.want);
  }
}

// A download asked for by shop A may answer when the till already belongs to shop B. The answer
// must be discarded, neither shown to B nor stored under A.
TEST_F(TillControllerTest, ARebuildForAnotherShopDropsTheLateCatalogue) {
  service.on("GET", kCataloguePath, [](const FakeRequest&) {
    return FakeAnswer::json(Json::array({itemOf("late", "1").toJson()})).withDelay(300ms);
  });
  // Not awaited, so that the switch below happens while the answer is still held back by its 300
  // ms delay.
  runDetached(till().refreshCatalogue());
  world->switchTo(contextFor(kShopB));
  ASSERT_TRUE(spinUntil([&] { return state().tenantId == kShopB && state().restored; }));
  // B's own refresh answers late too; wait for every answer, then look.
  ASSERT_TRUE(spinUntil([&] { return service.requestCount() >= 3; }));
  // The condition is never true, so this simply runs the event loop for the full 700 ms, longer
  // than the delay of an answer. Without it the check could run before the late catalogue had a
  // chance to do harm.
  spinUntil([] { return false; }, 700ms);
  const auto stored = run(world->db->tillRead(kShopA, till_keys::catalogue(QStringLiteral("reg-1"))));
  EXPECT_FALSE(stored) << "shop A's catalogue arrived after the switch and was kept";
  EXPECT_EQ(state().tenantId, kShopB);
}

// The stored catalogue is decoded on a worker; what happened on the till meanwhile wins over it.
TEST_F(TillControllerTest, ALateDecodeOfTheStoredCatalogueChangesNothing) {
  struct Case {
    const char* name;
    bool switchShop;  // else a download lands meanwhile
  };
  const Case cases[] = {{"the till was rebuilt for another shop", true}, {"a download came meanwhile", false}};
  const QString reg = QStringLiteral("reg-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first row ends in shop B, so each row begins by going back to shop A.
    restart(contextFor(kShopA));
    ASSERT_TRUE(spinUntil([&] { return state().catalogue.has_value(); }));
    // Three items are stored while the service offers one, so the size of the final catalogue
    // alone shows whether the stored copy or the download won.
    run(world->db->tillWrite(kShopA, till_keys::catalogue(reg),
                             itemsText({itemOf("a1", "1"), itemOf("a2", "1"), itemOf("a3", "1")})));
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array({itemOf("fresh", "1").toJson()})));
    // Both steps are needed to make the refresh read the stored copy: it does so only when the
    // till is offline and holds no catalogue. Assigning api::null empties the field, whereas a
    // field left unset in Changes stays as it is.
    till().markOffline();
    TillState::Changes none;
    none.catalogue = api::null;
    till().setState(state().copyWith(none));

    // The one worker is busy, so the decode waits until the test lets it run.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread, the blocker occupies the whole pool, and a decode queued after it
    // cannot start before the semaphore is released. That fixes an order which would otherwise
    // depend on timing.
    pool->setMaxThreadCount(1);
    QSemaphore hold;
    QFuture<void> blocker = QtConcurrent::run([&hold] { hold.acquire(); });
    runDetached(till().refreshCatalogue());
    run(world->db->tillRead(kShopA, QStringLiteral("-")));  // the refresh has read its entry
    // Still empty: the stored text has been read, but its decoding is stuck behind the blocker.
    EXPECT_FALSE(state().catalogue);

    if (c.switchShop) {
      world->switchTo(contextFor(kShopB));
      ASSERT_TRUE(spinUntil([&] { return state().tenantId == kShopB && state().catalogue.has_value(); }));
    } else {
      till().markOnline();
      // Back online, this refresh downloads "fresh" and completes while the older decode is still
      // waiting.
      run(till().refreshCatalogue());
    }
    // Only now may the old decode run, after the newer catalogue is in place. The blocker uses the
    // local semaphore by reference, so it has to be finished before the row ends.
    hold.release();
    blocker.waitForFinished();
    pool->waitForDone();
    // The global pool is shared by the whole process, so later tests need the former thread count
    // back.
    pool->setMaxThreadCount(threads);
    // The decoded result returns to the till through the event loop. It has to be delivered before
    // the checks, or they would pass without the late result ever having arrived.
    drainEvents();
    drainEvents();
    ASSERT_TRUE(state().catalogue);
    ASSERT_EQ(state().catalogue->size(), 1);
    EXPECT_EQ(state().catalogue->at(0).variantId, "fresh");
    EXPECT_EQ(state().tenantId, c.switchShop ? kShopB : kShopA);
  }
}

TEST_F(TillControllerTest, CatalogueRefreshRules) {
  // No open shift: nothing is fetched and the catalogue stays.
  restart(contextFor(kShopA, {registerOf("reg-1", true, false)}));
  service.clearRequests();
  run(till().refreshCatalogue());
  EXPECT_EQ(service.requestCount(), 0u);

  // Offline: the stored copy only when the till holds none.
  restart(contextFor(kShopA));
  ASSERT_TRUE(spinUntil([&] { return state().catalogue.has_value(); }));  // the download at restore
  run(world->db->tillWrite(kShopA, till_keys::catalogue(QStringLiteral("reg-1")),
                           QString::fromStdString(Json::array({itemOf("stored", "1").toJson()}).dump())));
  till().markOffline();
  TillState::Changes none;
  none.catalogue = api::null;
  till().setState(state().copyWith(none));
  run(till().refreshCatalogue());
  ASSERT_TRUE(state().catalogue);
  ASSERT_EQ(state().catalogue->size(), 1);
  EXPECT_EQ(state().catalogue->at(0).variantId, "stored");
  // With a catalogue already held, the offline refresh must leave it alone: "held" stays although
  // "stored" is still in the database.
  TillState::Changes heldOne;
  heldOne.catalogue = CatalogueStore(QList<api::CounterItemDto>{itemOf("held", "1")});
  till().setState(state().copyWith(heldOne));
  run(till().refreshCatalogue());
  EXPECT_EQ(state().catalogue->at(0).variantId, "held");

  // A network failure online marks the till offline and falls back to the held catalogue.
  till().markOnline();
  // The connection is cut instead of answered. The refresh must finish without throwing, switch
  // the till to offline and leave the held catalogue in use.
  service.on("GET", kCataloguePath, FakeAnswer::dropped());
  run(till().refreshCatalogue());
  EXPECT_FALSE(state().online);
  EXPECT_EQ(state().catalogue->at(0).variantId, "held");
}

TEST_F(TillControllerTest, TimersStartAtRestoreAndStopAtRebuild) {
  // Timers are counted by their interval. Replay and catalogue refresh run from the restore on,
  // while the probe exists only as long as the till is offline.
  EXPECT_EQ(world->scheduler->pending(kReplayEvery), 1);
  EXPECT_EQ(world->scheduler->pending(kCatalogueEvery), 1);
  EXPECT_EQ(world->scheduler->pending(kProbeEvery), 0);
  till().markOffline();
  // Going offline a second time must not arm a second probe, hence the count of one below.
  till().markOffline();
  EXPECT_EQ(world->scheduler->pending(kProbeEvery), 1);
  world->scheduler->fire(kReplayEvery);
  EXPECT_EQ(world->scheduler->pending(kReplayEvery), 1);  // periodic: armed again

  world->switchTo(contextFor(kShopB));
  ASSERT_TRUE(spinUntil([&] { return state().tenantId == kShopB && state().restored; }));
  // Only the new till's timers remain.
  EXPECT_EQ(world->scheduler->pending(kReplayEvery), 1);
  EXPECT_EQ(world->scheduler->pending(kProbeEvery), 0);
}

TEST_F(TillControllerTest, OpenAddToFetchesTheSaleAndAppliesTheRule) {
  // The sale is placed at the current time, so the shop day does not stand in the way and the
  // status and the refunded amount decide.
  const auto saleJson = [](const char* status, const char* refunded) {
    return Json{{"id", "o-5"},
                {"orderNumber", "S-5"},
                {"placedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
                {"status", status},
                {"paymentStatus", "PAID"},
                {"grandTotal", "250.5"},
                {"totalPaid", "250.5"},
                {"totalRefunded", refunded},
                {"duePaid", "0"},
                {"currency", "BDT"},
                {"itemCount", 1},
                {"tenders", Json::array()},
                {"subtotal", "250.5"},
                {"discountTotal", "0"},
                {"taxTotal", "0"},
                {"items", Json::array()},
                {"refunds", Json::array()},
                {"phone", "0191"}};
  };
  service.on("GET", "/api/v1/app/pos/sales/o-5", FakeAnswer::json(saleJson("REFUNDED", "0")));
  till().add(itemOf("v1", "10"));
  EXPECT_EQ(run(till().openAddTo(QStringLiteral("o-5"))), TillController::AddToOutcome::notAllowed);
  EXPECT_FALSE(state().addTo);
  EXPECT_EQ(state().cart.lines.size(), 1) << "a refusal leaves the till as it was";

  // Registering the same path again replaces its answer, so the same sale is now fit for an
  // addition. This time the current line leaves the till to make room for the addition.
  service.on("GET", "/api/v1/app/pos/sales/o-5", FakeAnswer::json(saleJson("DELIVERED", "0")));
  EXPECT_EQ(run(till().openAddTo(QStringLiteral("o-5"))), TillController::AddToOutcome::started);
  ASSERT_TRUE(state().addTo);
  EXPECT_EQ(state().addTo->orderNumber, "S-5");
  // The sale carries no customer name, so its phone number is shown in that place.
  EXPECT_EQ(state().addTo->customerName, "0191");
  EXPECT_EQ(state().addTo->grandTotal, *Decimal::parse("250.5"));
  EXPECT_TRUE(state().cart.lines.isEmpty());

  service.on("GET", "/api/v1/app/pos/sales/o-6", FakeAnswer::json(Json{{"message", "Not found"}}, 404));
  // A failed request comes out as an exception, not as an outcome, so callers of openAddTo have to
  // handle both.
  EXPECT_THROW(run(till().openAddTo(QStringLiteral("o-6"))), ApiProblem);
}

// A quotation's lines take their stock from the held catalogue, the first item of an id, found
// by the id as the store keeps it.
TEST_F(TillControllerTest, SellQuotationFindsItsLinesInTheCatalogue) {
  ASSERT_TRUE(spinUntil([&] { return state().catalogue.has_value(); }));  // the download at restore
  TillState::Changes c;
  // Covers an id outside ASCII, which a lookup comparing differently encoded text would miss, and
  // an id that occurs twice, where the first item's stock of 3 must win over the later 9.
  c.catalogue = CatalogueStore(QList<api::CounterItemDto>{itemOf("other", "1", 1), itemOf("ভ-১", "10", 4),
                                                          itemOf("twice", "10", 3), itemOf("twice", "10", 9)});
  till().setState(state().copyWith(c));
  api::QuotationDto q;
  q.id = QStringLiteral("q");
  q.status = api::QuotationStatus::open;
  for (const char* id : {"ভ-১", "twice", "missing"}) {
    api::QuotationLineDto line;
    // The ids are UTF-8 in the source, so reading them as Latin-1 would garble the Bengali one and
    // it would no longer match the catalogue.
    line.variantId = QString::fromUtf8(id);
    line.name = line.variantId;
    line.quantity = api::JsonNumber(1);
    line.unitPrice = line.listPrice = line.total = QStringLiteral("10");
    line.discountAmount = QStringLiteral("0");
    q.lines.push_back(line);
  }
  till().sellQuotation(q, std::nullopt);
  const QList<CartLine>& lines = state().cart.lines;
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].stockHere, 4);
  EXPECT_EQ(lines[1].stockHere, 3);
  // An item the catalogue lacks still becomes a line; its stock is unknown, not zero.
  EXPECT_EQ(lines[2].stockHere, std::nullopt);
}

// The quotation names a customer by id, but with no customer passed to sellQuotation the name and
// phone go onto the bill as a typed customer, and the field for an existing customer stays empty.
TEST_F(TillControllerTest, SellQuotationCustomer) {
  api::QuotationDto q;
  q.id = QStringLiteral("q");
  q.status = api::QuotationStatus::open;
  q.customerId = QStringLiteral("c-1");
  q.customerName = QStringLiteral("Karim");
  q.phone = QStringLiteral("0181");
  till().sellQuotation(q, std::nullopt);
  ASSERT_TRUE(state().cart.newCustomer);
  EXPECT_EQ(state().cart.newCustomer->name, "Karim");
  EXPECT_EQ(state().cart.newCustomer->phone, "0181");
  EXPECT_FALSE(state().cart.customer);
}

// A cashier under a 10 % cap: a quotation's discounts as quoted may be paid, every edit of them
// since is under the cap.
TEST_F(TillControllerTest, TheDiscountCapHoldsOnEveryEditOfAQuotedBill) {
  PosContext cashier = contextFor(kShopA);
  cashier.permissions << QStringLiteral("pos.discount");
  cashier.settings.cashierDiscountCap = api::JsonNumber(10);
  // The first world is closed before the cashier's is opened, since both use the same database
  // file.
  world.reset();
  world = open(cashier);
  api::QuotationDto q;
  q.id = QStringLiteral("q-cap");
  q.number = QStringLiteral("Q-7");
  q.status = api::QuotationStatus::open;
  api::QuotationLineDto line;
  line.variantId = QStringLiteral("qv");
  line.name = QStringLiteral("Quoted");
  line.quantity = api::JsonNumber(2);
  line.listPrice = QStringLiteral("100");
  // 100 off 200: half the line, far over the cashier's cap, as the manager quoted it.
  api::SaleDiscountInputDto lineOff;
  lineOff.type = api::SaleDiscountInputDtoType::amount;
  lineOff.value = api::DecimalNumber(QStringLiteral("100"));
  line.discount = lineOff;
  q.lines = {line};
  // And 80 off the 100 left.
  api::SaleDiscountInputDto billOff;
  billOff.type = api::SaleDiscountInputDtoType::amount;
  billOff.value = api::DecimalNumber(QStringLiteral("80"));
  q.discount = billOff;

  const CartDiscount tenPercent{DiscountType::percent, Decimal(10)};
  const CartDiscount halfOff{DiscountType::percent, Decimal(50)};
  struct Case {
    const char* name;
    std::function<void(TillController&)> edit;
    bool pays;
  };
  // The exemption depends on the bill matching the quotation, not on how it got there. Changing
  // the quantity of the quoted line loses it; adding an item and removing it again restores it.
  // With the extra item, 80 off the 600 left after line discounts is about 13 %, above the cap.
  const Case cases[] = {
      {"as quoted", [](TillController&) {}, true},
      {"the - stepper on the quoted line", [](TillController& t) { t.setQuantity(QStringLiteral("qv"), 1); }, false},
      {"the + stepper on the quoted line", [](TillController& t) { t.setQuantity(QStringLiteral("qv"), 3); }, false},
      {"a bill discount of 100 %",
       [](TillController& t) {
         t.setBillDiscount(CartDiscount{DiscountType::percent, Decimal(100)});
       },
       false},
      {"the quoted bill discount for one within the cap, lines as quoted",
       [&](TillController& t) { t.setBillDiscount(tenPercent); }, true},
      {"an item added: the quoted bill discount now counts (80 of 600)",
       [](TillController& t) { t.add(itemOf("v-new", "500")); }, false},
      {"an item added and taken off again",
       [](TillController& t) {
         t.add(itemOf("v-new", "500"));
         t.removeLine(QStringLiteral("v-new"));
       },
       true},
      {"an added line half off",
       [&](TillController& t) {
         t.setBillDiscount(std::nullopt);
         t.add(itemOf("v-new", "500"));
         // A newly added line goes first, so index 0 is the new item and not the quoted line. The
         // bill discount was removed beforehand, so only the 50 % on this line can stop the
         // payment.
         const CartLine added = state().cart.lines[0];
         t.putLine(added.copyWith(1, CartLine::Changes{.discount = halfOff}));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    till().clearBill();
    ASSERT_TRUE(till().sellQuotation(q, std::nullopt));
    c.edit(till());
    till().goPay();
    // goPay gives no answer to check here; a refusal shows in the panel staying on the bill.
    EXPECT_EQ(state().panel == TillPanel::pay, c.pays);
    // Needed for the next row, because a quotation cannot be sold while the pay panel is open.
    till().backToBill();
  }

  // The quoted terms outlast a restart: the bill as quoted still pays, an edit still does not.
  till().clearBill();
  ASSERT_TRUE(till().sellQuotation(q, std::nullopt));
  restart(cashier);
  ASSERT_TRUE(state().cart.quotation);
  till().goPay();
  EXPECT_EQ(state().panel, TillPanel::pay);
  till().backToBill();
  till().setQuantity(QStringLiteral("qv"), 1);
  till().goPay();
  EXPECT_EQ(state().panel, TillPanel::bill);
}

// A quotation or an addition never takes the place of a bill being paid; a bill with lines is
// held, never thrown away.
TEST_F(TillControllerTest, SellingAQuotationOrAddingToASaleKeepsTheBillThatWasOnTheTill) {
  api::QuotationDto q;
  q.id = QStringLiteral("q-1");
  q.number = QStringLiteral("Q-1");
  q.status = api::QuotationStatus::open;
  api::QuotationLineDto line;
  line.variantId = QStringLiteral("qv");
  line.name = QStringLiteral("Quoted");
  line.quantity = api::JsonNumber(1);
  line.listPrice = QStringLiteral("10");
  q.lines = {line};
  service.on(
      "GET", "/api/v1/app/pos/sales/o-5",
      FakeAnswer::json(Json{{"id", "o-5"},
                            {"orderNumber", "S-5"},
                            {"placedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
                            {"status", "DELIVERED"},
                            {"paymentStatus", "PAID"},
                            {"grandTotal", "250"},
                            {"totalPaid", "250"},
                            {"totalRefunded", "0"},
                            {"duePaid", "0"},
                            {"currency", "BDT"},
                            {"itemCount", 1},
                            {"tenders", Json::array()},
                            {"subtotal", "250"},
                            {"discountTotal", "0"},
                            {"taxTotal", "0"},
                            {"items", Json::array()},
                            {"refunds", Json::array()}}));
  // The stages of a bill: on the pay panel without a key, on the pay panel with a key because the
  // payment was begun, back on the bill panel with that key still set, and an ordinary bill with
  // no payment at all. Only the last may give way.
  enum class Moment { paying, postOut, unknownOutcome, onTheBill };
  struct Case {
    const char* name;
    Moment moment;
    std::function<bool(TillController&)> command;
  };
  const auto sell = [&q](TillController& t) { return t.sellQuotation(q, std::nullopt); };
  const auto addTo = [](TillController& t) { return t.startAddTo(addToDraft()); };
  const auto openAddTo = [](TillController& t) {
    return run(t.openAddTo(QStringLiteral("o-5"))) == TillController::AddToOutcome::started;
  };
  const Case cases[] = {
      {"Sell at the till while paying", Moment::paying, sell},
      {"Sell at the till while the post is out", Moment::postOut, sell},
      {"Sell at the till while the outcome is unknown", Moment::unknownOutcome, sell},
      {"Sell at the till over a bill", Moment::onTheBill, sell},
      {"Add items while paying", Moment::paying, openAddTo},
      {"Add items while the post is out", Moment::postOut, openAddTo},
      {"Add items while the outcome is unknown", Moment::unknownOutcome, addTo},
      {"Add items over a bill", Moment::onTheBill, openAddTo},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    till().newSale();
    till().clearBill();
    // A copy of the list, since dropParked changes the one in the state while the loop is running.
    const QList<ParkedCart> earlier = state().parked;
    for (const ParkedCart& p : earlier) till().dropParked(p);
    till().add(itemOf("v1", "50"));
    // A new key for each row, so that a key left over from an earlier row cannot satisfy the check
    // on payKey.
    const QString key = QStringLiteral("key-%1").arg(++n);
    if (c.moment != Moment::onTheBill) till().goPay();
    if (c.moment == Moment::postOut || c.moment == Moment::unknownOutcome) run(till().beginPayment(key));
    // The panel alone does not tell whether a payment is open: here the till is on the bill panel
    // again, yet the key is still set and the command must be refused.
    if (c.moment == Moment::unknownOutcome) till().backToBill();

    const bool took = c.command(till());
    if (c.moment == Moment::onTheBill) {
      EXPECT_TRUE(took);
      ASSERT_EQ(state().parked.size(), 1) << "the bill that was on the till is held";
      ASSERT_EQ(state().parked[0].cart.lines.size(), 1);
      EXPECT_EQ(state().parked[0].cart.lines[0].variantId, "v1");
      EXPECT_FALSE(state().parked[0].payKey);
      continue;
    }
    EXPECT_FALSE(took);
    ASSERT_EQ(state().cart.lines.size(), 1) << "the bill being paid stays";
    EXPECT_EQ(state().cart.lines[0].variantId, "v1");
    EXPECT_FALSE(state().cart.quotation);
    EXPECT_FALSE(state().addTo);
    EXPECT_EQ(state().panel, c.moment == Moment::unknownOutcome ? TillPanel::bill : TillPanel::pay);
    if (c.moment != Moment::paying) {
      EXPECT_EQ(state().payKey, key);
      // Ends the payment under this key, so that the next row does not begin with an open one.
      till().paymentRefused(key);
    }
    till().backToBill();
  }
}

// A sale is fetched for an addition while the cashier moves on. When the answer comes, it must not
// clear or hold the bill that has been started since.
TEST_F(TillControllerTest, AnAdditionsLateAnswerAfterNewSaleStartsNothing) {
  Json sale{{"id", "o-9"},
            {"orderNumber", "S-9"},
            {"placedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
            {"status", "DELIVERED"},
            {"paymentStatus", "PAID"},
            {"grandTotal", "100"},
            {"totalPaid", "100"},
            {"totalRefunded", "0"},
            {"duePaid", "0"},
            {"currency", "BDT"},
            {"itemCount", 1},
            {"tenders", Json::array()},
            {"subtotal", "100"},
            {"discountTotal", "0"},
            {"taxTotal", "0"},
            {"items", Json::array()},
            {"refunds", Json::array()}};
  FakeAnswer slow = FakeAnswer::json(sale);
  slow.delay = 400ms;
  service.on("GET", "/api/v1/app/pos/sales/o-9", slow);
  till().add(itemOf("v1", "100"));
  till().goPay();
  till().completed(saleDone());
  ASSERT_EQ(state().panel, TillPanel::done);

  // Asked from the done panel; New sale and the next customer's bill before the answer.
  QCoro::Task<TillController::AddToOutcome> asked = till().openAddTo(QStringLiteral("o-9"));
  till().newSale();
  till().add(itemOf("v2", "100"));
  till().add(itemOf("v3", "200"));
  EXPECT_EQ(run(std::move(asked)), TillController::AddToOutcome::movedOn);
  EXPECT_FALSE(state().addTo);
  EXPECT_EQ(state().cart.lines.size(), 2) << "the next customer's bill stands";
  EXPECT_TRUE(state().parked.isEmpty());

  // Asked and left alone, it opens.
  till().goPay();
  till().completed(saleDone());
  // The answer is just as slow as before. The difference is that the till stays on the done panel
  // meanwhile, so the addition opens.
  EXPECT_EQ(run(till().openAddTo(QStringLiteral("o-9"))), TillController::AddToOutcome::started);
  ASSERT_TRUE(state().addTo);
  EXPECT_EQ(state().addTo->orderNumber, "S-9");
}

// Resuming would put another customer's lines into the open exchange or addition. The refusal must
// change nothing: the draft, its line and the held bill stay as they are.
TEST_F(TillControllerTest, ResumeIsRefusedWhileAnExchangeOrAnAdditionIsOpen) {
  till().add(itemOf("held", "70"));
  ASSERT_TRUE(till().park(held));
  // Copied, because it is used again after the held list has changed.
  const ParkedCart waiting = state().parked[0];
  struct Case {
    const char* name;
    std::function<void(TillController&)> open;
  };
  const Case cases[] = {
      {"an exchange", [](TillController& t) { t.startExchange(exchangeDraft()); }},
      {"an addition", [](TillController& t) { t.startAddTo(addToDraft()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(till());
    till().add(itemOf("draft-line", "30"));
    EXPECT_FALSE(till().resume(waiting, QStringLiteral("swapped")));
    ASSERT_EQ(state().cart.lines.size(), 1);
    EXPECT_EQ(state().cart.lines[0].variantId, "draft-line");
    EXPECT_EQ(state().exchange.has_value() || state().addTo.has_value(), true) << "the draft stays open";
    ASSERT_EQ(state().parked.size(), 1);
    EXPECT_EQ(state().parked[0].id, waiting.id);
    // Both are cancelled so that the loop need not know which of them the row opened. The bill is
    // cleared last, so the final resume meets an empty till with no draft and succeeds.
    till().cancelExchange();
    till().cancelAddTo();
    till().clearBill();
  }
  EXPECT_TRUE(till().resume(waiting, QStringLiteral("swapped")));
  EXPECT_EQ(state().cart.lines[0].variantId, "held");
}

}  // namespace
