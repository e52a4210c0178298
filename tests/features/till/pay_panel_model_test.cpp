// The pay panel's rules: when a sale may be completed, what it warns of and in which order, the
// tiles it offers, and how the panel's own state changes with the cashier's taps.
#include "features/till/model/pay_panel_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/till/model/bill_math.h"

namespace ivrelt {
namespace {

// Checks the rules behind the pay panel as plain functions from state to state, with no widget and
// no service. A Situation describes the bill and shop of a case; tillOf and shopOf turn it into a
// TillState and a PosContext, panelOf makes the panel's own state, and pricedFor records which
// cart that panel was priced for. payReady and payViewOf then judge the three together. The later
// tests chain withQuote, withTender, withRowText and withoutRow, which hand back a changed
// PayPanelState.
Decimal payAmount(const char* text) { return Decimal::parse(text).value(); }

// The subtotal is simply the grand total, even when a tax is passed, so the parts of such a quote
// need not add up.
api::SaleQuoteDto quoteOf(const char* grandTotal, const char* tax = "0.00", bool inclusive = true) {
  api::SaleQuoteDto q;
  q.subtotal = QString::fromLatin1(grandTotal);
  q.discountTotal = QStringLiteral("0.00");
  q.grandTotal = QString::fromLatin1(grandTotal);
  q.taxTotal = QString::fromLatin1(tax);
  q.taxInclusive = inclusive;
  return q;
}

TenderRow tenderRow(int id, const char* tender, const char* typed) {
  return TenderRow{id, QString::fromLatin1(tender), QString::fromLatin1(typed), QString()};
}

api::CounterCustomerDto pickedCustomer() {
  return api::CounterCustomerDto::fromJson(
      Json{{"id", "c1"}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 3}, {"name", "Rahima"}});
}

// The credit is taken off what the quote asks. A customer id here counts as the bill's customer,
// so a due row is allowed without one being picked at the till.
ExchangeDraft exchangeOf(const char* credit, std::optional<QString> customerId = std::nullopt) {
  ExchangeDraft x;
  x.fromOrderId = QStringLiteral("o-1");
  x.orderNumber = QStringLiteral("S-1");
  x.credit = payAmount(credit);
  x.customerId = std::move(customerId);
  return x;
}

// A sale added to an existing order. It needs the service, and it is exempt from the shop's rule
// that a sale must have a customer.
AddToDraft additionOf(std::optional<QString> customerId = std::nullopt) {
  AddToDraft a;
  a.orderId = QStringLiteral("o-2");
  a.orderNumber = QStringLiteral("S-2");
  a.customerId = std::move(customerId);
  return a;
}

// The till and the shop a case runs against.
struct Situation {
  // Cases set these by name, and C++ wants designated initialisers in declaration order, so moving
  // a field breaks cases such as {.online = false, .exchange = ...}.
  bool online = true;
  bool picked = false;
  // Unset means that no customer was typed in. An empty or blank name is a typed customer who
  // still lacks a name, and that holds the sale back.
  std::optional<QString> typedName{};  // a typed-in customer with this name
  std::optional<ExchangeDraft> exchange{};
  std::optional<AddToDraft> addTo{};
  bool requireCustomer = false;
  bool noLines = false;   // the bill was emptied under the panel
  bool repriced = false;  // the bill changed after the panel priced it
  bool halfOff = false;   // its line is half off, against a cashier's cap of 10 %
};

// Two calls with the same variant describe the same item. pricedFor counts on this to get a second
// unit of v1 rather than another line.
api::CounterItemDto itemOfPrice(const char* variant, const char* price) {
  api::CounterItemDto item;
  item.variantId = QString::fromLatin1(variant);
  item.productId = QStringLiteral("p-") + item.variantId;
  item.name = QStringLiteral("Item ") + item.variantId;
  item.price = QString::fromLatin1(price);
  item.currency = QStringLiteral("BDT");
  return item;
}

// Builds a fresh till on each call, from an empty cart up. The bill has at most one line, v1 at
// 100, whatever total the panel's quote names; the money rules go by the quote.
TillState tillOf(const Situation& s) {
  TillState till;
  till.online = s.online;
  if (!s.noLines) till.cart = addItem(till.cart, itemOfPrice("v1", "100"));
  // Reads lines[0], so halfOff must not be combined with noLines, which leaves the cart without a
  // line.
  if (s.halfOff) {
    CartLine::Changes c;
    // 50 off a line of 100 is 50 %, well over the cap of 10 that shopOf sets.
    c.discount = CartDiscount{DiscountType::amount, Decimal(50)};
    CartState::Changes lines;
    lines.lines = QList<CartLine>{till.cart.lines[0].copyWith(1, c)};
    till.cart = till.cart.copyWith(lines);
  }
  if (s.picked) till.cart.customer = pickedCustomer();
  if (s.typedName) till.cart.newCustomer = NewCustomer{QStringLiteral("01711000000"), QString(), *s.typedName};
  till.exchange = s.exchange;
  till.addTo = s.addTo;
  return till;
}

// The cap is set for every case, but it bites on a discounted line alone, which the halfOff
// situations have.
PosContext shopOf(const Situation& s) {
  PosContext c;
  c.settings.requireSaleCustomer = s.requireCustomer;
  c.settings.cashierDiscountCap = api::JsonNumber(10);
  return c;
}

// The panel as it priced the situation's bill (when repriced: with a second unit, since removed).
PayPanelState pricedFor(PayPanelState panel, const Situation& s) {
  // A panel without a quote has priced nothing, so it gets no priced cart either.
  if (!panel.quote) return panel;
  // This cart is built separately from the one the case puts on the till, so the check for a
  // changed bill has to compare contents. When repriced, the panel holds two units of v1 and the
  // till one.
  panel.priced = tillOf(s).cart;
  if (s.repriced) panel.priced = addItem(*panel.priced, itemOfPrice("v1", "100"));
  return panel;
}

// No total means that the service has not answered yet. The priced cart stays unset here; tests
// that look at readiness go through pricedFor as well.
PayPanelState panelOf(std::optional<const char*> total, QList<TenderRow> rows, const char* refundTender = "CASH") {
  PayPanelState p;
  if (total) p.quote = quoteOf(*total);
  p.rows = std::move(rows);
  p.refundTender = QString::fromLatin1(refundTender);
  return p;
}

// Readiness is asked of payReady and read from the view, and the two must agree.
TEST(PayPanelModel, ReadyRuleEveryBranch) {
  struct Case {
    const char* name;
    PayPanelState panel;
    Situation till;
    bool ready;
  };
  // Most refusals have a neighbour that differs in one point, so the rule under test decides. The
  // offline exchange, for example, is fully paid: 300 − 100 credit = 200, met by 200 in cash, so
  // being offline is what stops it. The half-off line is likewise covered by its 50 in cash and
  // fails on the cap. A refund arises when credit passes the total: 150 − 100 = 50, which may go
  // on the customer's due only if there is a customer.
  const Case cases[] = {
      {"not priced yet", panelOf(std::nullopt, {}), {}, false},
      {"cash short of the total", panelOf("100", {tenderRow(1, "CASH", "50")}), {}, false},
      {"cash exactly", panelOf("100", {tenderRow(1, "CASH", "100")}), {}, true},
      {"cash over the total gives change", panelOf("100", {tenderRow(1, "CASH", "150")}), {}, true},
      {"wallets beyond the total", panelOf("100", {tenderRow(1, "CARD", "150")}), {}, false},
      {"cash typed though the card covers it",
       panelOf("100", {tenderRow(1, "CARD", "100"), tenderRow(2, "CASH", "20")}),
       {},
       false},
      {"due without a customer", panelOf("100", {tenderRow(1, "CASH", "40"), tenderRow(2, "DUE", "")}), {}, false},
      {"due with a picked customer",
       panelOf("100", {tenderRow(1, "CASH", "40"), tenderRow(2, "DUE", "")}),
       {.picked = true},
       true},
      {"due with the exchange's customer",
       panelOf("300", {tenderRow(1, "CASH", "40"), tenderRow(2, "DUE", "")}),
       {.exchange = exchangeOf("100", QStringLiteral("c9"))},
       true},
      {"shop asks for a customer, none",
       panelOf("100", {tenderRow(1, "CASH", "100")}),
       {.requireCustomer = true},
       false},
      {"shop asks for a customer, picked",
       panelOf("100", {tenderRow(1, "CASH", "100")}),
       {.picked = true, .requireCustomer = true},
       true},
      {"shop asks for a customer, an addition is exempt",
       panelOf("100", {tenderRow(1, "CASH", "100")}),
       {.addTo = additionOf(), .requireCustomer = true},
       true},
      {"typed customer with a blank name",
       panelOf("100", {tenderRow(1, "CASH", "100")}),
       {.typedName = QStringLiteral("  ")},
       false},
      {"typed customer with a name",
       panelOf("100", {tenderRow(1, "CASH", "100")}),
       {.typedName = QStringLiteral("Karim")},
       true},
      {"sale offline is queued", panelOf("100", {tenderRow(1, "CASH", "100")}), {.online = false}, true},
      {"exchange offline",
       panelOf("300", {tenderRow(1, "CASH", "200")}),
       {.online = false, .exchange = exchangeOf("100")},
       false},
      {"exchange online", panelOf("300", {tenderRow(1, "CASH", "200")}), {.exchange = exchangeOf("100")}, true},
      {"addition offline",
       panelOf("100", {tenderRow(1, "CASH", "100")}),
       {.online = false, .addTo = additionOf()},
       false},
      {"refund in cash", panelOf("100", {}, "CASH"), {.exchange = exchangeOf("150")}, true},
      {"refund on due without a customer", panelOf("100", {}, "DUE"), {.exchange = exchangeOf("150")}, false},
      {"refund on due with a customer",
       panelOf("100", {}, "DUE"),
       {.picked = true, .exchange = exchangeOf("150")},
       true},
      {"credit equal to the total, no rows", panelOf("100", {}), {.exchange = exchangeOf("100")}, true},
      {"the bill emptied under the panel", panelOf("100", {tenderRow(1, "CASH", "100")}), {.noLines = true}, false},
      {"the bill changed after it was priced",
       panelOf("100", {tenderRow(1, "CASH", "100")}),
       {.repriced = true},
       false},
      {"a line beyond the cashier's cap", panelOf("50", {tenderRow(1, "CASH", "50")}), {.halfOff = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TillState till = tillOf(c.till);
    const PayPanelState panel = pricedFor(c.panel, c.till);
    EXPECT_EQ(payReady(panel, till, shopOf(c.till)), c.ready);
    const PayView view = payViewOf(panel, till, shopOf(c.till));
    EXPECT_EQ(view.ready, c.ready);
    // An emptied bill is not ready, yet it does not count as changed here: pricedFor gives the
    // panel the same empty cart, so it is refused for having no lines.
    EXPECT_EQ(view.billChanged, c.till.repriced);
    EXPECT_EQ(view.capped.has_value(), c.till.halfOff);
  }
}

// The order matters because the keys are compared as a list. Tone does not tell whether the sale
// can go on: a blank name gets a warn tone and still holds it back.
TEST(PayPanelModel, WarningsInTheirOrder) {
  struct Case {
    const char* name;
    PayPanelState panel;
    Situation till;
    std::vector<std::string> keys;
    std::vector<Tone> tones;
  };
  // In the second case the card alone passes the total (150 against 100), which also makes the 10
  // in cash needless, so both warnings appear together.
  const Case cases[] = {
      {"none when paid in cash", panelOf("100", {tenderRow(1, "CASH", "100")}), {}, {}, {}},
      {"overpaid, no cash needed, then the blank name",
       panelOf("100", {tenderRow(1, "CARD", "150"), tenderRow(2, "CASH", "10")}),
       {.typedName = QStringLiteral("")},
       {"pay.overpaid", "pay.noCash", "bill.nameNeeded"},
       {Tone::bad, Tone::warn, Tone::warn}},
      {"due needs a customer before the shop's rule",
       panelOf("100", {tenderRow(1, "CASH", "40"), tenderRow(2, "DUE", "")}),
       {.requireCustomer = true},
       {"pay.needCustomer", "pay.requireCustomer"},
       {Tone::warn, Tone::warn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PayView v = payViewOf(c.panel, tillOf(c.till), shopOf(c.till));
    std::vector<std::string> keys;
    std::vector<Tone> tones;
    for (const PayWarning& w : v.warnings) {
      keys.push_back(w.key.toStdString());
      tones.push_back(w.tone);
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(tones, c.tones);
  }
}

// The quote is 100 in these cases, so there is something to pay and the tiles are offered.
TEST(PayPanelModel, TilesAndTheirEnablement) {
  struct Case {
    const char* name;
    Situation till;
    QList<TenderRow> rows;
    bool dueEnabled;
    std::vector<std::string> selected;
    // Set when a selected tender sits behind More, such as ROCKET, which has no tile of its own in
    // the front row.
    bool moreAccent;
  };
  const Case cases[] = {
      {"no customer: due off", {}, {tenderRow(1, "CASH", "100")}, false, {"CASH"}, false},
      {"picked customer", {.picked = true}, {tenderRow(1, "CASH", "100")}, true, {"CASH"}, false},
      {"typed customer", {.typedName = QStringLiteral("Karim")}, {}, true, {}, false},
      {"the addition's customer", {.addTo = additionOf(QStringLiteral("c2"))}, {}, true, {}, false},
      {"a rocket row lights More", {}, {tenderRow(1, "ROCKET", "100")}, false, {"ROCKET"}, true},
      {"card and cash", {}, {tenderRow(1, "CASH", "10"), tenderRow(2, "CARD", "90")}, false, {"CASH", "CARD"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PayView v = payViewOf(panelOf("100", c.rows), tillOf(c.till), shopOf(c.till));
    ASSERT_TRUE(v.tenders);
    std::vector<std::string> order;
    std::vector<std::string> selected;
    for (const TenderTile& t : v.tiles) order.push_back(t.code.toStdString());
    for (const TenderTile& t : v.tiles + v.more)
      if (t.selected) selected.push_back(t.code.toStdString());
    // The front tiles keep this order whatever the rows are. The checks below lean on it, taking
    // index 4 as DUE and 0 to 3 as the tenders that need no customer.
    EXPECT_EQ(order, (std::vector<std::string>{"CASH", "BKASH", "NAGAD", "CARD", "DUE"}));
    ASSERT_EQ(v.more.size(), 3);
    EXPECT_EQ(v.more[1].code, QStringLiteral("BANK_TRANSFER"));
    const TenderTile& due = v.tiles[4];
    EXPECT_EQ(due.enabled, c.dueEnabled);
    // A switched-off due tile must say why; a usable one has no tooltip.
    EXPECT_EQ(due.tooltipKey, c.dueEnabled ? std::nullopt : std::optional(QStringLiteral("pay.needCustomer")));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(v.tiles[i].enabled);
    // Selection follows the rows' order of tiles, not the rows'.
    std::vector<std::string> want = c.selected;
    std::sort(want.begin(), want.end());
    // Both lists are sorted, so this compares which tenders are selected and not their order.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, want);
    EXPECT_EQ(v.moreAccent, c.moreAccent);
  }
}

TEST(PayPanelModel, WhatTheTotalsAndFooterShow) {
  struct Case {
    const char* name;
    PayPanelState panel;
    Situation till;
    // Tenders are offered when something is payable. They are hidden before pricing and when
    // credit covers the bill.
    bool tenders;
    bool refundChoice;
    // Set in the exchange cases here; a plain sale has no balance line.
    std::optional<std::string> balanceKey;
    std::optional<std::string> footerKey;
    // Left empty when no footer is expected. The loop moves on before parsing it, as an empty text
    // is no amount.
    const char* footerAmount;
    std::optional<Tone> footerTone;
  };
  // 60 in cash against 100 leaves 40 in the bad tone; 500 gives 400 change in the good tone. A
  // change of zero has no tone. Credit of 130 on a bill of 100 offers the refund choice and drops
  // the footer.
  const Case cases[] = {
      {"unpriced: no tenders, nothing to pay yet",
       panelOf(std::nullopt, {}),
       {},
       false,
       false,
       {},
       "pay.change",
       "0",
       std::nullopt},
      {"short", panelOf("100", {tenderRow(1, "CASH", "60")}), {}, true, false, {}, "pay.remaining", "40", Tone::bad},
      {"change", panelOf("100", {tenderRow(1, "CASH", "500")}), {}, true, false, {}, "pay.change", "400", Tone::good},
      {"credit beyond the bill gives back",
       panelOf("100", {}),
       {.exchange = exchangeOf("130")},
       false,
       true,
       "pay.giveBack",
       std::nullopt,
       "",
       std::nullopt},
      {"credit equal to the bill",
       panelOf("100", {}),
       {.exchange = exchangeOf("100")},
       false,
       false,
       "pay.toPay",
       "pay.change",
       "0",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PayView v = payViewOf(c.panel, tillOf(c.till), shopOf(c.till));
    EXPECT_EQ(v.tenders, c.tenders);
    EXPECT_EQ(v.refundChoice, c.refundChoice);
    EXPECT_EQ(v.balance ? std::optional(v.balance->key.toStdString()) : std::nullopt, c.balanceKey);
    // ASSERT, because the lines below read through both optionals.
    ASSERT_EQ(v.footer.has_value(), c.footerKey.has_value());
    if (!v.footer) continue;
    EXPECT_EQ(v.footer->key.toStdString(), *c.footerKey);
    EXPECT_EQ(v.footer->amount, payAmount(c.footerAmount));
    EXPECT_EQ(v.footer->tone, c.footerTone);
  }
  // VAT is named only when the service priced some.
  PayPanelState taxed = panelOf("115", {tenderRow(1, "CASH", "115")});
  // The tax comes on top of the prices here (inclusive is false), which selects the "pay.vatAdded"
  // wording.
  taxed.quote = quoteOf("115", "15.00", false);
  const PayView v = payViewOf(taxed, {}, {});
  ASSERT_TRUE(v.vat.has_value());
  EXPECT_EQ(v.vat->key, QStringLiteral("pay.vatAdded"));
  EXPECT_EQ(v.vat->amount, payAmount("15"));
  // quoteOf's default tax of 0.00 counts as no tax, so there is no VAT line.
  EXPECT_FALSE(payViewOf(panelOf("115", {}), {}, {}).vat.has_value());
}

// Pricing a fresh panel puts the sum to pay in a cash row, written plainly: "1250.00" becomes
// 1250. Exchange credit comes off first: 300 − 120.25 = 179.75. With nothing left to pay no row is
// made.
TEST(PayPanelModel, PricingPrefillsOneActiveCashRow) {
  struct Case {
    const char* name;
    const char* total;
    std::optional<const char*> credit;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"whole amount without decimals", "1250.00", std::nullopt, {"1 CASH 1250"}},
      {"pennies kept", "99.50", std::nullopt, {"1 CASH 99.5"}},
      {"less the exchange credit", "300", "120.25", {"1 CASH 179.75"}},
      {"credit covers it: no row", "100", "100", {}},
      {"nothing owed: no row", "0.00", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillState till;
    if (c.credit) till.exchange = exchangeOf(*c.credit);
    const PayPanelState p = withQuote(PayPanelState{}, quoteOf(c.total), till);
    std::vector<std::string> rows;
    for (const TenderRow& r : p.rows)
      rows.push_back(std::to_string(r.id) + " " + r.tender.toStdString() + " " + r.amount.toStdString());
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(p.activeRow, c.rows.empty() ? std::nullopt : std::optional(1));
    // An id is used up only when a row is made, so after an empty result the first row will still
    // be 1.
    EXPECT_EQ(p.nextRowId, c.rows.empty() ? 1 : 2);
  }
}

// One state is carried through the whole test, so the steps depend on their order. Pricing makes
// row 1, CASH with 1000; picking BKASH moves the 1000 to row 2 and empties the cash; DUE then
// becomes row 3.
TEST(PayPanelModel, RowOperations) {
  const TillState till = tillOf({.picked = true});
  PayPanelState p = withQuote(PayPanelState{}, quoteOf("1000"), till);
  p = withTender(p, QStringLiteral("BKASH"), till);
  EXPECT_EQ(p.activeRow, 2);
  EXPECT_EQ(p.nextRowId, 3);
  // Picking a tender that already has a row only activates it: no id is spent.
  p = withTender(p, QStringLiteral("CASH"), till);
  EXPECT_EQ(p.activeRow, 1);
  EXPECT_EQ(p.nextRowId, 3);
  p = withTender(p, QStringLiteral("DUE"), till);
  ASSERT_EQ(p.rows.size(), 3);
  EXPECT_EQ(p.nextRowId, 4);
  // Set by hand, since picking DUE makes the cash row active rather than the due row.
  p.activeRow = 3;
  EXPECT_EQ(keyedAmount(p, QStringLiteral("5")), std::nullopt) << "the pad types nothing into a due row";
  p.activeRow = 2;
  // The key is added to row 2's "1000". The result is a row id with its new text and leaves p as
  // it was, which is why the amount is still 1000 below.
  EXPECT_EQ(keyedAmount(p, QStringLiteral("00")), std::optional(std::pair(2, QStringLiteral("100000"))));
  // nullopt leaves that text alone: the reference changes and the amount stays.
  p = withRowText(p, 2, std::nullopt, QStringLiteral("TX-9"));
  EXPECT_EQ(p.rows[1].amount, QStringLiteral("1000"));
  EXPECT_EQ(p.rows[1].reference, QStringLiteral("TX-9"));
  // Removing the active row passes it to the first that is not a due row.
  PayPanelState q = p;
  // The due row stands first on purpose. When row 7 goes, the choice must skip row 5, whose amount
  // cannot be typed, and land on row 6.
  q.rows = {tenderRow(5, "DUE", ""), tenderRow(6, "CARD", "1"), tenderRow(7, "CASH", "1")};
  q.activeRow = 7;
  q = withoutRow(q, 7);
  EXPECT_EQ(q.activeRow, 6);
  q = withoutRow(q, 5);
  EXPECT_EQ(q.activeRow, 6) << "removing another row keeps the active one";
  q = withoutRow(q, 6);
  // Row 6 was the last one, so there is nothing to make active.
  EXPECT_EQ(q.activeRow, std::nullopt);
  const PayView v = payViewOf(q, till, {});
  EXPECT_FALSE(v.pad || v.padButton) << "no active row: no pad and no pad button";
}

// Traced: 3 × 400 = 1200. The line's 50 comes off once, not per unit, leaving 1150. The bill's 10
// % is taken from that, 115, so the discounts are 50 + 115 = 165 and the total is 1035. The sums
// are written with two decimals.
TEST(PayPanelModel, LocalQuoteHasNoTax) {
  CartState cart;
  CartLine line;
  line.variantId = QStringLiteral("v1");
  line.listPrice = payAmount("400");
  line.quantity = 3;
  line.discount = CartDiscount{DiscountType::amount, payAmount("50")};
  cart.lines = {line};
  cart.discount = CartDiscount{DiscountType::percent, payAmount("10")};
  const api::SaleQuoteDto q = localQuote(cart);
  EXPECT_EQ(q.subtotal, QStringLiteral("1200.00"));
  EXPECT_EQ(q.discountTotal, QStringLiteral("165.00"));
  EXPECT_EQ(q.grandTotal, QStringLiteral("1035.00"));
  EXPECT_EQ(q.taxTotal, QStringLiteral("0.00"));
  EXPECT_TRUE(q.taxInclusive);
}

}  // namespace
}  // namespace ivrelt
