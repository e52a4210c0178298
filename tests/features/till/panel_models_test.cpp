// The done, bill, line-editor and bill-date panels' rules, each as a table of the cases that
// tell them apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/money/money.h"
#include "features/till/model/bill_date_model.h"
#include "features/till/model/bill_panel_model.h"
#include "features/till/model/bill_preview_model.h"
#include "features/till/model/done_panel_model.h"
#include "features/till/model/line_editor_model.h"

namespace ivrelt {
namespace {

// Unwraps the parse result without a check, so the text must be a readable number; it is meant for
// literals in the tables, not for input that is expected to fail.
Decimal panelModelsDec(const char* text) { return Decimal::parse(text).value(); }

// Reduces the call-outs to their keys in display order, so comparing with an expected vector
// checks which ones appear, how many there are and their order in one step.
std::vector<std::string> keysOf(const QList<DoneCallout>& callouts) {
  std::vector<std::string> out;
  for (const DoneCallout& c : callouts) out.push_back(c.key.toStdString());
  return out;
}

// Builds a finished sale whose total is fixed at 1500.00, leaving the cases to vary change, due
// and refund as text, the form in which the model reads them. A null balance leaves dueBalance
// unset, which differs from a balance of "0" and is what brings out the fallback to the due.
DoneInfo doneOf(DoneKind kind, const char* change, const char* due, const char* refund = "0",
                std::optional<const char*> balance = std::nullopt) {
  DoneInfo d;
  d.kind = kind;
  // A queued sale keeps its order id and number unset; the other kinds get both.
  if (kind != DoneKind::queued) {
    d.orderId = QStringLiteral("o-7");
    d.orderNumber = QStringLiteral("S-0007");
  }
  d.total = QStringLiteral("1500.00");
  d.change = QString::fromLatin1(change);
  d.due = QString::fromLatin1(due);
  d.refund = QString::fromLatin1(refund);
  if (balance) d.dueBalance = QString::fromLatin1(*balance);
  return d;
}

// The figure follows an order of precedence. For a sale, change above zero wins, then a due
// switches the label to the bill total, and otherwise the figure reads as paid. An addition shows
// its own total even with a due, and a queued sale shows a figure only when there is change to
// hand over.
TEST(DonePanelModel, KindsByChangeDueAndRefund) {
  struct Case {
    const char* name;
    DoneInfo done;
    const char* title;
    Tone mark;
    // Null means the panel shows no figure at all; figureAmount is then not read, so its "0" in
    // those rows is just a filler.
    std::optional<std::string> figureLabel;
    const char* figureAmount;
    std::vector<std::string> callouts;
    // The expectation while online; the loop checks separately that going offline turns it off for
    // every row.
    bool addTo;
  };
  // Rows that set two amounts at once fix the precedence. With change 20 and due 300 the figure is
  // the 20, while the due still appears as a call-out; with due 100 and refund 250 on an exchange,
  // the due call-out comes before the refund one.
  const Case cases[] = {
      {"sale with change",
       doneOf(DoneKind::sale, "500", "0"),
       "done.title",
       Tone::good,
       "done.giveBack",
       "500",
       {},
       true},
      {"sale paid exactly", doneOf(DoneKind::sale, "0", "0"), "done.title", Tone::good, "done.paid", "1500", {}, true},
      {"sale partly on due",
       doneOf(DoneKind::sale, "0", "300", "0", "800"),
       "done.title",
       Tone::good,
       "bill.total",
       "1500",
       {"done.onDue"},
       true},
      {"sale with change and due",
       doneOf(DoneKind::sale, "20", "300"),
       "done.title",
       Tone::good,
       "done.giveBack",
       "20",
       {"done.onDue"},
       true},
      {"addition",
       doneOf(DoneKind::added, "0", "0"),
       "done.addedTitle",
       Tone::good,
       "done.addedTotal",
       "1500",
       {},
       true},
      {"addition with due",
       doneOf(DoneKind::added, "0", "100"),
       "done.addedTitle",
       Tone::good,
       "done.addedTotal",
       "1500",
       {"done.onDue"},
       true},
      {"exchange giving back",
       doneOf(DoneKind::exchange, "0", "0", "250"),
       "done.exchangeTitle",
       Tone::good,
       "done.paid",
       "1500",
       {"done.refunded"},
       false},
      {"exchange with due and refund",
       doneOf(DoneKind::exchange, "0", "100", "250"),
       "done.exchangeTitle",
       Tone::good,
       "bill.total",
       "1500",
       {"done.onDue", "done.refunded"},
       false},
      {"refund of a sale is not shown",
       doneOf(DoneKind::sale, "0", "0", "250"),
       "done.title",
       Tone::good,
       "done.paid",
       "1500",
       {},
       true},
      {"queued without change",
       doneOf(DoneKind::queued, "0", "0"),
       "done.queued",
       Tone::warn,
       std::nullopt,
       "0",
       {"done.queuedBody"},
       false},
      {"queued with change",
       doneOf(DoneKind::queued, "50", "0"),
       "done.queued",
       Tone::warn,
       "done.giveBack",
       "50",
       {"done.queuedBody"},
       false},
      {"queued never shows a due",
       doneOf(DoneKind::queued, "0", "300"),
       "done.queued",
       Tone::warn,
       std::nullopt,
       "0",
       {"done.queuedBody"},
       false},
      {"unreadable change counts as none",
       doneOf(DoneKind::sale, "abc", "0"),
       "done.title",
       Tone::good,
       "done.paid",
       "1500",
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DoneView v = doneViewOf(c.done, true);
    EXPECT_EQ(v.titleKey.toStdString(), c.title);
    EXPECT_EQ(v.markTone, c.mark);
    // Both sides must agree before either optional is dereferenced below. A failed ASSERT leaves
    // the whole test, so later rows do not run until this one passes.
    ASSERT_EQ(v.figure.has_value(), c.figureLabel.has_value());
    if (v.figure) {
      EXPECT_EQ(v.figure->labelKey.toStdString(), *c.figureLabel);
      // Amounts are compared as decimals, not as text, so the total "1500.00" matches the expected
      // "1500".
      EXPECT_EQ(v.figure->amount, panelModelsDec(c.figureAmount));
    }
    EXPECT_EQ(keysOf(v.callouts), c.callouts);
    EXPECT_EQ(v.addTo, c.addTo);
    EXPECT_FALSE(doneViewOf(c.done, false).addTo) << "offline: no add-to";
  }
  // The due call-out's balance is the service's, else the due itself.
  EXPECT_EQ(doneViewOf(doneOf(DoneKind::sale, "0", "300", "0", "800"), true).callouts[0].balance,
            panelModelsDec("800"));
  // No balance was given here, so the call-out falls back to the due of 300; the check above has
  // both, and 800 wins over 300. Index 0 is valid because a due above zero on a sale yields a
  // call-out.
  EXPECT_EQ(doneViewOf(doneOf(DoneKind::sale, "0", "300"), true).callouts[0].balance, panelModelsDec("300"));
}

// The ring and the tick overlap in time: the ring is half drawn at 0.3 and full at 0.6, while the
// tick starts after 0.5. Within the tick, u runs from 0 to 1 over that second half, and its first
// stroke takes u up to 0.4.
TEST(DonePanelModel, MarkAndCountUpOverTime) {
  const double size = 88;
  EXPECT_EQ(markShapeAt(0, size).ringFraction, 0);
  EXPECT_TRUE(markShapeAt(0.5, size).tick.isEmpty()) << "the tick waits for the second half";
  EXPECT_DOUBLE_EQ(markShapeAt(0.3, size).ringFraction, 0.5);
  // At 0.6, u is (0.6 - 0.5) / 0.5 = 0.2, which is half of the first stroke's 0.4. The stroke goes
  // from (0.28, 0.52) to (0.44, 0.67) of the size, so its end has moved by 0.08 and 0.075, and the
  // second stroke does not exist yet.
  const MarkShape early = markShapeAt(0.6, size);  // u = 0.2: half of A-B
  EXPECT_DOUBLE_EQ(early.ringFraction, 1.0);
  // The size is asserted, not just expected, because the next lines index into the list.
  ASSERT_EQ(early.tick.size(), 1);
  EXPECT_NEAR(early.tick[0].p2().x(), (0.28 + 0.08) * size, 1e-9);
  EXPECT_NEAR(early.tick[0].p2().y(), (0.52 + 0.075) * size, 1e-9);
  // At the end both strokes are complete: the first stops at the corner (0.44, 0.67) and the
  // second reaches (0.73, 0.36).
  const MarkShape done = markShapeAt(1.0, size);
  ASSERT_EQ(done.tick.size(), 2);
  EXPECT_EQ(done.tick[0].p2(), QPointF(0.44 * size, 0.67 * size));
  EXPECT_NEAR(done.tick[1].p2().x(), 0.73 * size, 1e-9);
  EXPECT_NEAR(done.tick[1].p2().y(), 0.36 * size, 1e-9);

  EXPECT_EQ(progressAt(0, kMarkMs, false), 1.0) << "no animations: complete at once";
  EXPECT_EQ(progressAt(0, kMarkMs, true), 0.0);
  // Progress eases out instead of running evenly: at half the time, 1 - 0.5^3 = 0.875 is already
  // covered.
  EXPECT_DOUBLE_EQ(progressAt(300, 600, true), 0.875);
  // Time past the duration is held at 1.0, so a late frame cannot overshoot the final picture.
  EXPECT_EQ(progressAt(900, 600, true), 1.0);

  const QString bdt = QStringLiteral("BDT");
  // Only the finished count shows the fraction, so the last frame must equal the exact amount as
  // money() writes it.
  EXPECT_EQ(countUpText(panelModelsDec("1234.56"), 1.0, bdt), money(panelModelsDec("1234.56"), bdt));
  EXPECT_EQ(countUpText(panelModelsDec("1234.56"), 0.5, bdt), money(panelModelsDec("617"), bdt))
      << "617.28 shown whole";
  // A half is the case that tells rounding modes apart: half-to-even would turn 2.5 into 2.
  EXPECT_EQ(countUpText(panelModelsDec("5"), 0.5, bdt), money(panelModelsDec("3"), bdt)) << "2.5 rounds away from zero";
}

// The sources are tried in order: the addition's customer, the picked customer, then the typed
// one. Within a picked or typed customer the order is name, phone, e-mail, and an empty text
// counts as missing at each step.
TEST(BillPanelModel, CustomerLabelPrecedence) {
  // A null argument leaves the field unset while "" sets it to an empty text, so the table can
  // show that both are skipped.
  const auto picked = [](std::optional<const char*> name, std::optional<const char*> phone,
                         std::optional<const char*> email) {
    api::CounterCustomerDto c;
    c.id = QStringLiteral("c1");
    if (name) c.name = QString::fromUtf8(*name);
    if (phone) c.phone = QString::fromUtf8(*phone);
    if (email) c.email = QString::fromUtf8(*email);
    return c;
  };
  struct Case {
    const char* name;
    std::optional<const char*> addToName;
    std::optional<api::CounterCustomerDto> customer;
    std::optional<NewCustomer> typed;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {"nothing", {}, {}, {}, {}},
      {"the addition's customer first", "Salma", picked("Rahima", "017", {}), {}, "Salma"},
      {"an empty addition name falls through", "", picked("Rahima", {}, {}), {}, "Rahima"},
      {"picked: name", {}, picked("Rahima", "017", "r@x.test"), {}, "Rahima"},
      {"picked: empty name, phone", {}, picked("", "017", "r@x.test"), {}, "017"},
      {"picked: e-mail last", {}, picked({}, {}, "r@x.test"), {}, "r@x.test"},
      {"picked before typed", {}, picked("Rahima", {}, {}), NewCustomer{"018", "", "Karim"}, "Rahima"},
      {"typed: name", {}, {}, NewCustomer{"018", "k@x.test", "Karim"}, "Karim"},
      {"typed: phone", {}, {}, NewCustomer{"018", "k@x.test", ""}, "018"},
      {"typed: e-mail when no phone", {}, {}, NewCustomer{"", "k@x.test", ""}, "k@x.test"},
      {"typed: all empty", {}, {}, NewCustomer{"", "", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartState cart;
    cart.customer = c.customer;
    cart.newCustomer = c.typed;
    std::optional<AddToDraft> addTo;
    // An addToName of "" still opens an addition draft, just one without a usable name; null means
    // no draft. The two take different paths to the picked customer.
    if (c.addToName) {
      addTo = AddToDraft{};
      addTo->customerName = QString::fromUtf8(*c.addToName);
    }
    const auto label = customerLabel(cart, addTo);
    EXPECT_EQ(label ? std::optional(label->toStdString()) : std::nullopt, c.label);
  }
}

// Two separate limits apply. The discount must be above zero and at most the whole base or 100 %,
// and with a cap its share of the base must not exceed that cap.
TEST(BillPanelModel, BillDiscountValidation) {
  struct Case {
    const char* name;
    const char* typed;
    DiscountType type;
    const char* base;
    // Null means no cap applies, which is different from a cap of 0.
    std::optional<int> cap;
    bool valid;
    // Tells why a discount was refused: true for a breach of the cap, false when it is invalid for
    // another reason, such as being empty or larger than the base.
    bool overCap;
  };
  // An amount is compared with the cap through its share of the base: 50 of 500 is exactly 10 %
  // and passes, 50.05 is 10.01 % and does not. With a base of 0 there is no share to compute, so a
  // typed amount is refused without being reported as over the cap, while a percentage can still
  // be accepted.
  const Case cases[] = {
      {"cap 10: 10 %", "10", DiscountType::percent, "500", 10, true, false},
      {"cap 10: 10.01 %", "10.01", DiscountType::percent, "500", 10, false, true},
      {"cap 10: an amount of 10 % of the base", "50", DiscountType::amount, "500", 10, true, false},
      {"cap 10: an amount of 10.01 % of the base", "50.05", DiscountType::amount, "500", 10, false, true},
      {"no cap for a manager", "60", DiscountType::percent, "500", std::nullopt, true, false},
      {"100 % accepted", "100", DiscountType::percent, "500", std::nullopt, true, false},
      {"over 100 % refused", "100.5", DiscountType::percent, "500", std::nullopt, false, false},
      {"amount equal to the base", "500", DiscountType::amount, "500", std::nullopt, true, false},
      {"amount above the base", "500.01", DiscountType::amount, "500", std::nullopt, false, false},
      {"base 0: no amount", "1", DiscountType::amount, "0", std::nullopt, false, false},
      {"base 0: percent still", "100", DiscountType::percent, "0", std::nullopt, true, false},
      {"base 0 with a cap: no share, so not over it", "5", DiscountType::amount, "0", 10, false, false},
      {"zero", "0", DiscountType::percent, "500", std::nullopt, false, false},
      {"empty", "", DiscountType::percent, "500", std::nullopt, false, false},
      {"thousands commas read", "1,000", DiscountType::amount, "5000", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiscountCheck check = checkDiscount(QString::fromLatin1(c.typed), c.type, panelModelsDec(c.base), c.cap);
    EXPECT_EQ(check.valid, c.valid);
    EXPECT_EQ(check.overCap, c.overCap);
  }
}

// Sets just the list price and leaves the unit price and discount unset, so a line starts at full
// price unless the test changes it.
CartLine panelModelsLineOf(const char* variant, const char* price, int quantity = 1) {
  CartLine l;
  l.variantId = QString::fromLatin1(variant);
  l.name = QStringLiteral("Item ") + l.variantId;
  l.listPrice = panelModelsDec(price);
  l.quantity = quantity;
  return l;
}

// The cap is stored in the settings for every member, managers included. A null cap in a view
// therefore comes from the permissions, not from a missing setting.
PosContext memberWith(QStringList permissions, int cap = 10) {
  PosContext c;
  c.permissions = std::move(permissions);
  c.settings.cashierDiscountCap = api::JsonNumber(cap);
  return c;
}

// The same till state is viewed as a cashier and as a manager, so the differences come from
// permissions alone: the date controls and the cap.
TEST(BillPanelModel, WhatThePanelShows) {
  const PosContext manager = memberWith({"pos.discount", "shop.manage"});
  const PosContext cashier = memberWith({"pos.discount"});
  TillState empty;
  BillView v = billViewOf(empty, manager);
  EXPECT_FALSE(v.pending);
  EXPECT_FALSE(v.discountEditor);
  EXPECT_FALSE(v.buttons);
  EXPECT_TRUE(v.dateChip) << "a manager sees the chip on an empty bill";
  EXPECT_EQ(v.units, 0);
  EXPECT_EQ(v.discount, Decimal());
  EXPECT_EQ(v.emptyKey, QStringLiteral("bill.empty"));

  TillState till;
  // Two units are wanted and one is in stock here, so the line is 2 - 1 = 1 short on the shelf.
  // The shortage needs tracked to be set together with a stock figure.
  CartLine tracked = panelModelsLineOf("a", "300", 2);
  tracked.tracked = true;
  tracked.stockHere = 1;
  // The line asks for serials but carries none, which is what makes the panel prompt for a scan.
  CartLine serials = panelModelsLineOf("b", "100");
  serials.trackSerials = true;
  till.cart.lines = {tracked, serials};
  // A set bill date replaces the plain date chip with the strip for a manager; the cashier sees
  // neither even though the date is in the cart.
  till.cart.billDate = QStringLiteral("2026-12-14");
  v = billViewOf(till, cashier);
  EXPECT_FALSE(v.dateChip || v.dateStrip) << "only a manager dates a bill";
  EXPECT_EQ(v.cap, 10);
  EXPECT_EQ(v.lines[0].shortOnShelf, 1);
  EXPECT_TRUE(v.lines[1].scanSerials);
  EXPECT_EQ(v.units, 3);
  v = billViewOf(till, manager);
  EXPECT_TRUE(v.dateStrip);
  EXPECT_EQ(v.cap, std::nullopt);
  // The base is the sum of the lines before any bill discount: 2 x 300 + 1 x 100 = 700. The
  // exchange cases below are worked out against the same 700.
  EXPECT_EQ(v.discountBase, panelModelsDec("700"));

  struct Case {
    const char* name;
    const char* credit;
    const char* key;
    const char* total;
  };
  // The total is shown without a sign and the label carries the direction: 700 - 750 becomes 50 to
  // give back, and 700 - 200.5 leaves 499.5 to pay. Exact equality counts as to pay, with 0.
  const Case cases[] = {
      {"credit beyond the bill", "750", "pay.giveBack", "50"},
      {"credit equal to the bill", "700", "pay.toPay", "0"},
      {"credit below the bill", "200.5", "pay.toPay", "499.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row works on its own copy, so one row's exchange draft cannot leak into the next.
    TillState x = till;
    x.exchange = ExchangeDraft{};
    x.exchange->credit = panelModelsDec(c.credit);
    const BillView xv = billViewOf(x, manager);
    EXPECT_EQ(xv.totalKey.toStdString(), c.key);
    EXPECT_EQ(xv.total, panelModelsDec(c.total));
    EXPECT_EQ(xv.credit, panelModelsDec(c.credit));
    EXPECT_FALSE(xv.dateChip || xv.dateStrip) << "hidden while a draft is open";
    EXPECT_EQ(xv.emptyKey, QStringLiteral("exchange.needItems"));
  }
}

// lineDraft turns the typed fields into a cart line and checkLine judges the same fields. The
// draft is filled in even when the check fails, so both are examined for each row.
TEST(LineEditorModel, DraftAndValidity) {
  const PosContext cashier = memberWith({"pos.discount"}, 10);
  const PosContext manager = memberWith({"pos.discount", "shop.manage"}, 10);
  // This member has no discount permission, so typed prices and discounts are ignored and the
  // line's stored ones stay, without a cap check.
  const PosContext seller = memberWith({"pos.sell"}, 10);
  // At a list price of 100, a unit price of 70 less 5 makes 65, or 35 % off. That is well past the
  // cashier's cap of 10, yet the line can exist because a manager may have set it.
  CartLine discounted = panelModelsLineOf("v", "100", 1);
  discounted.unitPrice = panelModelsDec("70");
  discounted.discount = CartDiscount{DiscountType::amount, panelModelsDec("5")};
  CartLine serialLine = panelModelsLineOf("s", "100", 2);
  serialLine.trackSerials = true;

  struct Case {
    const char* name;
    CartLine line;
    LineFields fields;
    PosContext member;
    // The quantity in the draft, which is never below 1 in these rows: typed "0" or nothing drafts
    // 1 unit, but the row is still invalid because the check looks at what was typed.
    int quantity;
    // Null means the line sells at its list price; typing that price again, as "100.00", leaves no
    // override.
    std::optional<const char*> override;
    std::optional<const char*> discount;
    bool valid;
    bool overCap;
    bool mismatch;
  };
  // LineFields holds quantity, price, discount, note, serials and discount type, with amount as
  // the default type. Price and discount count together against the cap: 95 less 5.01 is 89.99,
  // which is 10.01 % off 100, though neither step alone passes 10 %. Serials may be left out
  // entirely, but once some are given their number must match the quantity.
  const Case cases[] = {
      {"99999 units become 10000",
       panelModelsLineOf("v", "100"),
       {"99999", "100"},
       cashier,
       10000,
       {},
       {},
       true,
       false,
       false},
      {"0 units", panelModelsLineOf("v", "100"), {"0", "100"}, cashier, 1, {}, {}, false, false, false},
      {"no quantity", panelModelsLineOf("v", "100"), {"", "100"}, cashier, 1, {}, {}, false, false, false},
      {"the list price typed: no override",
       panelModelsLineOf("v", "100"),
       {"1", "100.00"},
       cashier,
       1,
       {},
       {},
       true,
       false,
       false},
      {"price cleared: back to the list price",
       discounted,
       {"1", "", "", "", "", DiscountType::amount},
       manager,
       1,
       {},
       {},
       true,
       false,
       false},
      {"cap 10: price 90", panelModelsLineOf("v", "100"), {"1", "90"}, cashier, 1, "90", {}, true, false, false},
      {"cap 10: price 89.99",
       panelModelsLineOf("v", "100"),
       {"1", "89.99"},
       cashier,
       1,
       "89.99",
       {},
       false,
       true,
       false},
      {"cap 10: price and discount together",
       panelModelsLineOf("v", "100"),
       {"1", "95", "5.01"},
       cashier,
       1,
       "95",
       "5.01",
       false,
       true,
       false},
      {"cashier: price 0", panelModelsLineOf("v", "100"), {"1", "0"}, cashier, 1, "0", {}, false, true, false},
      {"manager: price 0", panelModelsLineOf("v", "100"), {"1", "0"}, manager, 1, "0", {}, true, false, false},
      {"percent 100",
       panelModelsLineOf("v", "100"),
       {"1", "100", "100", "", "", DiscountType::percent},
       manager,
       1,
       {},
       "100",
       true,
       false,
       false},
      {"percent 100.5",
       panelModelsLineOf("v", "100"),
       {"1", "100", "100.5", "", "", DiscountType::percent},
       manager,
       1,
       {},
       "100.5",
       false,
       false,
       false},
      {"manager: amount beyond the gross",
       panelModelsLineOf("v", "100"),
       {"1", "100", "150"},
       manager,
       1,
       {},
       "150",
       true,
       false,
       false},
      {"no discount permission keeps price and discount, no cap",
       discounted,
       {"2", "10", "50"},
       seller,
       2,
       "70",
       "5",
       true,
       false,
       false},
      {"a cashier opening a manager's deep discount", discounted, lineFieldsOf(discounted), cashier, 1, "70", "5",
       false, true, false},
      {"two serials for two", serialLine, {"2", "100", "", "", "A1\nA2"}, cashier, 2, {}, {}, true, false, false},
      {"two serials for three", serialLine, {"3", "100", "", "", "A1\nA2"}, cashier, 3, {}, {}, false, false, true},
      {"no serials for three", serialLine, {"3", "100", "", "", ""}, cashier, 3, {}, {}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CartLine draft = lineDraft(c.line, c.fields, c.member);
    EXPECT_EQ(draft.quantity, c.quantity);
    EXPECT_EQ(draft.unitPrice, c.override ? std::optional(panelModelsDec(*c.override)) : std::nullopt);
    EXPECT_EQ(draft.discount ? std::optional(draft.discount->value) : std::nullopt,
              c.discount ? std::optional(panelModelsDec(*c.discount)) : std::nullopt);
    const LineCheck check = checkLine(c.line, c.fields, c.member);
    EXPECT_EQ(check.valid, c.valid);
    EXPECT_EQ(check.overCap, c.overCap);
    EXPECT_EQ(check.serialMismatch, c.mismatch);
  }
  // Note trimmed, serials read from the field, at most as many as units.
  const CartLine noted = lineDraft(serialLine, {"1", "100", "", "  gift  ", "A1, A2; A3"}, cashier);
  EXPECT_EQ(noted.note, QStringLiteral("gift"));
  EXPECT_EQ(noted.serials, QStringList{QStringLiteral("A1")});
}

// Picking works as a toggle on the text field: an absent serial is appended, a present one is
// removed in all its repeats. The list is written back one per line, and the quantity follows the
// number of serials left.
TEST(LineEditorModel, SerialPicking) {
  struct Case {
    const char* name;
    const char* field;
    const char* serial;
    const char* text;
    // Null tells the caller to leave the quantity alone, so emptying the list does not push the
    // line to 0 units.
    std::optional<int> quantity;
  };
  const Case cases[] = {
      {"append", "A1", "B2", "A1\nB2", 2},
      {"append to empty", "", "B2", "B2", 1},
      {"remove with its repeats", "A1\nB2, A1", "A1", "B2", 1},
      {"remove the last keeps the quantity", "A1", "A1", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PickedSerials p = pickSerial(QString::fromLatin1(c.field), QString::fromLatin1(c.serial));
    EXPECT_EQ(p.text.toStdString(), c.text);
    EXPECT_EQ(p.quantity, c.quantity);
  }
  // The filter appears above eight serials; 8 and 9 pin both sides of that limit.
  EXPECT_FALSE(serialFilterShown(8));
  EXPECT_TRUE(serialFilterShown(9));
  const QStringList stock{"SN-AB12", "SN-CD34", "sn-ab99"};
  // The query is trimmed and matched without regard to case anywhere in the serial, and the
  // results keep the stock order. An empty query, checked next, filters nothing out.
  EXPECT_EQ(filteredSerials(stock, QStringLiteral(" AB ")), (QStringList{"SN-AB12", "sn-ab99"}));
  EXPECT_EQ(filteredSerials(stock, QString()), stock);
}

// A bill day travels as ISO text, and today is represented by an absent or empty value instead of
// its date. The chips, the range and the moment all have to keep to that convention.
TEST(BillDateModel, ChipsRangeAndMoment) {
  const QDate today(2026, 3, 10);
  const QList<DayChip> chips = dayChips(today, QStringLiteral("2026-03-08"));
  ASSERT_EQ(chips.size(), 4);
  // Today's chip carries an empty value instead of "2026-03-10". The other chips carry real dates,
  // and the one equal to the bill's day, two days back here, is selected.
  EXPECT_EQ(chips[0], (DayChip{QStringLiteral("date.today"), 0, QString(), false}));
  EXPECT_EQ(chips[1].value, QStringLiteral("2026-03-09"));
  EXPECT_EQ(chips[2], (DayChip{QStringLiteral("date.daysAgo"), 2, QStringLiteral("2026-03-08"), true}));
  EXPECT_EQ(chips[3].value, QStringLiteral("2026-03-07"));
  // No bill day means today, so the first chip is the selected one.
  EXPECT_TRUE(dayChips(today, std::nullopt)[0].selected);

  struct Case {
    const char* name;
    std::optional<QString> day;
    QDate initial;
  };
  // The range reaches 31 days back, from 10 March to 7 February. A day before that opens the
  // picker at the start of the range, and text that is not a date opens it at today.
  const Case cases[] = {
      {"today", std::nullopt, today},
      {"the bill's day", QStringLiteral("2026-02-20"), QDate(2026, 2, 20)},
      {"older than the range opens at its start", QStringLiteral("2025-12-01"), QDate(2026, 2, 7)},
      {"unreadable", QStringLiteral("soon"), today},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BillDayRange r = dayRange(today, c.day);
    EXPECT_EQ(r.earliest, QDate(2026, 2, 7));
    EXPECT_EQ(r.latest, today);
    EXPECT_EQ(r.initial, c.initial);
  }
  // Choosing today gives back the empty value, matching today's chip, so the bill is not tied to a
  // fixed date.
  EXPECT_EQ(chosenDay(today, today), QString());
  EXPECT_EQ(chosenDay(QDate(2026, 3, 1), today), QStringLiteral("2026-03-01"));
  const QDateTime now(today, QTime(15, 42, 7));
  EXPECT_EQ(billMoment(std::nullopt, now), now);
  // A back-dated bill keeps the current time of day and changes just the date.
  EXPECT_EQ(billMoment(QStringLiteral("2026-03-09"), now), QDateTime(QDate(2026, 3, 9), QTime(15, 42, 7)));
  EXPECT_EQ(shortBillDay(QStringLiteral("2026-03-05"), QStringLiteral("en")), QStringLiteral("5 Mar"));
  EXPECT_EQ(localDay(now), QStringLiteral("2026-03-10"));
}

// The preview goes through the normal receipt type, so the test checks what sets it apart: a fixed
// text in place of an order number, no tenders, and a time taken from the bill's day.
TEST(BillPreviewModel, ReceiptNumberedPreviewAtTheBillsMomentWithoutPayment) {
  CartState bill;
  bill.lines = {panelModelsLineOf("a", "250", 2)};
  bill.billDate = QStringLiteral("2026-03-09");
  PosContext context;
  context.tenantName = QStringLiteral("Shop");
  context.store.name = QStringLiteral("Dhanmondi Store");
  context.memberName = QStringLiteral("Rina");
  const QDateTime now(QDate(2026, 3, 10), QTime(15, 42, 7));
  const api::ReceiptDto r = previewReceipt(bill, context, std::nullopt, panelModelsDec("500"), now);
  EXPECT_EQ(r.sale.orderNumber, QStringLiteral("PREVIEW"));
  EXPECT_TRUE(r.sale.tenders.empty());
  // The text is parsed and compared as a moment in UTC, so the check holds in whatever time zone
  // the test runs. The moment joins the bill's date, 9 March, with the clock time of now.
  EXPECT_EQ(QDateTime::fromString(r.sale.placedAt, Qt::ISODateWithMs),
            QDateTime(QDate(2026, 3, 9), QTime(15, 42, 7)).toUTC());
  EXPECT_EQ(r.sale.registerName, std::nullopt);
  // The total passed in, 2 x 250 = 500, is read back through parseMoney, so its number of decimals
  // in the text does not matter.
  EXPECT_EQ(parseMoney(r.sale.grandTotal), panelModelsDec("500"));
}

}  // namespace
}  // namespace ivrelt
