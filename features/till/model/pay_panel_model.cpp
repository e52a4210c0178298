/*
 * Holds the rules of the pay panel: how its state changes, when the sale may be completed and what
 * is shown. withQuote() comes first, since without a quote payReady() refuses and payViewOf()
 * offers no tenders; withTender(), withRowText() and withoutRow() then edit the rows, each
 * returning a changed copy of the state. The figures are not kept in the state: payMathOf() works
 * them out again from the quote, the exchange's credit and the rows.
 */
#include "features/till/model/pay_panel_model.h"

#include <algorithm>

#include "core/money/money.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/bill_panel_model.h"

namespace ivrelt {

namespace {

const QString kCashCode = QStringLiteral("CASH");
const QString kDueCode = QStringLiteral("DUE");

Decimal creditOf(const TillState& till) { return till.exchange ? till.exchange->credit : Decimal(); }

QList<TenderRow>::iterator rowWithId(QList<TenderRow>& rows, int id) {
  return std::find_if(rows.begin(), rows.end(), [id](const TenderRow& r) { return r.id == id; });
}

bool hasReference(const QString& code) { return code != kCashCode && code != kDueCode; }

}  // namespace

const QStringList& mainTenders() {
  static const QStringList codes{kCashCode, QStringLiteral("BKASH"), QStringLiteral("NAGAD"), QStringLiteral("CARD"),
                                 kDueCode};
  return codes;
}

const QStringList& moreTenders() {
  static const QStringList codes{QStringLiteral("ROCKET"), QStringLiteral("BANK_TRANSFER"), QStringLiteral("OTHER")};
  return codes;
}

PayCustomer payCustomerOf(const TillState& till, const PosContext& context) {
  PayCustomer c;
  const CartState& cart = till.cart;
  // The customer may come from the cart, from a new one being entered, from the exchange or from
  // addTo. A new customer with a blank name counts as present here; unnamed is what holds the sale
  // back.
  c.has = cart.customer.has_value() || cart.newCustomer.has_value() || (till.exchange && till.exchange->customerId) ||
          (till.addTo && till.addTo->customerId);
  c.unnamed = cart.newCustomer && cart.newCustomer->name.trimmed().isEmpty();
  c.missing = context.settings.requireSaleCustomer && !c.has && !till.addTo;
  return c;
}

// Before a quote the total is 0, so an exchange's whole credit would come out as a refund.
// payReady() and the refund choice in payViewOf() therefore test for a quote.
PayMath payMathOf(const PayPanelState& state, const TillState& till) {
  const Decimal total = state.quote ? parseMoney(state.quote->grandTotal) : Decimal();
  return PayMath(total, creditOf(till), state.rows);
}

// Compares lines and discount as request JSON, so a change that does not alter the request needs
// no new quote. The count is tested first to spare the conversion.
bool samePricing(const CartState& a, const CartState& b) {
  if (a.lines.size() != b.lines.size()) return false;
  const auto linesJson = [](const CartState& c) {
    Json lines = Json::array();
    for (const api::SaleLineInputDto& l : toSaleLines(c)) lines.push_back(l.toJson());
    return lines;
  };
  const Json da = a.discount ? toDto(*a.discount).toJson() : Json();
  const Json db = b.discount ? toDto(*b.discount).toJson() : Json();
  return da == db && linesJson(a) == linesJson(b);
}

bool payReady(const PayPanelState& state, const TillState& till, const PosContext& context) {
  if (!state.quote) return false;
  if (till.cart.lines.isEmpty()) return false;
  // priced is the cart kept with the quote. Once the lines or the discount differ from it, payment
  // is blocked until withQuote() runs again or the edit is undone.
  if (state.priced && !samePricing(*state.priced, till.cart)) return false;
  if (capOver(till.cart, context)) return false;
  const PayMath pay = payMathOf(state, till);
  const PayCustomer customer = payCustomerOf(till, context);
  if (!pay.remaining().isZero()) return false;
  if (pay.overpaid()) return false;
  if (cashFarAbove(pay)) return false;
  if (pay.cashNotNeeded()) return false;
  if (pay.needsCustomer(customer.has)) return false;
  if (customer.missing) return false;
  if (customer.unnamed) return false;
  // An exchange or an addition to a sale needs the service; a plain sale is not held back while
  // offline.
  if (till.exchange && !till.online) return false;
  if (till.addTo && !till.online) return false;
  if (pay.refund() > Decimal() && state.refundTender == kDueCode) return customer.has;
  return true;
}

api::SaleQuoteDto localQuote(const CartState& cart) {
  const BillFigures figures = billFiguresOf(cart);
  api::SaleQuoteDto quote;
  quote.subtotal = figures.subtotal.toStringFixed(2);
  quote.discountTotal = figures.discount.toStringFixed(2);
  quote.grandTotal = figures.total.toStringFixed(2);
  // No tax is worked out here. A zero keeps the VAT figure off the panel, as payViewOf() sets it
  // only above 0.
  quote.taxTotal = QStringLiteral("0.00");
  quote.taxInclusive = true;
  return quote;
}

PayPanelState withQuote(PayPanelState state, const api::SaleQuoteDto& quote, const TillState& till) {
  // Above 0 only when the credit does not cover the bill. A total of 1250.00 with a credit of 200
  // gives one cash row reading "1050"; it replaces all rows picked or typed before, so the payment
  // starts over.
  const Decimal owed = round2(parseMoney(quote.grandTotal) - creditOf(till));
  state.quote = quote;
  // The till must still hold the cart that was quoted: samePricing() later measures edits against
  // this copy.
  state.priced = till.cart;
  if (owed > Decimal()) {
    const int id = state.nextRowId++;
    state.rows = {TenderRow{id, kCashCode, plain(owed), QString()}};
    state.activeRow = id;
  }
  return state;
}

PayPanelState withTender(PayPanelState state, const QString& code, const TillState& till) {
  const PayMath pay = payMathOf(state, till);
  PickedTender picked = pickTender(state.nextRowId, pay.payable(), state.rows, code);
  // Picking a tender that already has a row adds nothing, so the id is used up only when the list
  // grew; this keeps row ids unique.
  if (picked.rows.size() > state.rows.size()) ++state.nextRowId;
  state.rows = std::move(picked.rows);
  state.activeRow = picked.activeId;
  return state;
}

PayPanelState withRowText(PayPanelState state, int rowId, const std::optional<QString>& amount,
                          const std::optional<QString>& reference) {
  const auto row = rowWithId(state.rows, rowId);
  if (row == state.rows.end()) return state;
  if (amount) row->amount = *amount;
  if (reference) row->reference = *reference;
  return state;
}

PayPanelState withoutRow(PayPanelState state, int rowId) {
  const auto row = rowWithId(state.rows, rowId);
  if (row == state.rows.end()) return state;
  state.rows.erase(row);
  // Removing another row leaves the active one as it is. If the active row goes, the first row
  // that is not due takes over, as a due amount is worked out, not typed.
  if (state.activeRow == rowId) {
    const auto next =
        std::find_if(state.rows.begin(), state.rows.end(), [](const TenderRow& r) { return r.tender != kDueCode; });
    state.activeRow = next == state.rows.end() ? std::nullopt : std::optional(next->id);
  }
  return state;
}

// Works out the new text without changing the state; withRowText() can store the pair. A due row,
// or an id no longer in the list, gives none.
std::optional<std::pair<int, QString>> keyedAmount(const PayPanelState& state, const QString& key) {
  if (!state.activeRow) return std::nullopt;
  for (const TenderRow& row : state.rows)
    if (row.id == *state.activeRow && row.tender != kDueCode) return std::pair(row.id, applyKey(row.amount, key));
  return std::nullopt;
}

PayView payViewOf(const PayPanelState& state, const TillState& till, const PosContext& context) {
  PayView v;
  const PayMath pay = payMathOf(state, till);
  const PayCustomer customer = payCustomerOf(till, context);
  v.problem = state.problem.has_value();
  v.offline = !till.online;
  v.priced = state.quote.has_value();
  v.total = pay.total();
  if (state.quote) {
    const Decimal tax = parseMoney(state.quote->taxTotal);
    if (tax > Decimal())
      v.vat = PayFigure{state.quote->taxInclusive ? QStringLiteral("pay.vatIn") : QStringLiteral("pay.vatAdded"), tax,
                        std::nullopt};
  }
  if (till.exchange) {
    v.credit = till.exchange->credit;
    v.balance = pay.refund() > Decimal() ? PayFigure{QStringLiteral("pay.giveBack"), pay.refund(), Tone::good}
                                         : PayFigure{QStringLiteral("pay.toPay"), pay.payable(), std::nullopt};
  }
  // Payable and refund are never both above 0, so the panel offers either the refund choice or the
  // tenders, and neither when the credit equals the total.
  const bool refund = pay.refund() > Decimal();
  v.refundChoice = v.priced && refund;
  v.refundDueEnabled = customer.has;
  v.tenders = v.priced && !refund && pay.payable() > Decimal();
  if (v.tenders) {
    const auto hasRow = [&](const QString& code) {
      return std::any_of(state.rows.begin(), state.rows.end(), [&](const TenderRow& r) { return r.tender == code; });
    };
    for (const QString& code : mainTenders()) {
      TenderTile tile{code, hasRow(code), true, std::nullopt};
      if (code == kDueCode && !customer.has) {
        tile.enabled = false;
        tile.tooltipKey = QStringLiteral("pay.needCustomer");
      }
      v.tiles.append(tile);
    }
    for (const QString& code : moreTenders()) {
      v.more.append(TenderTile{code, hasRow(code), true, std::nullopt});
      v.moreAccent = v.moreAccent || hasRow(code);
    }
    for (const TenderRow& row : state.rows) {
      PayRowView r;
      r.id = row.id;
      r.tender = row.tender;
      r.due = row.tender == kDueCode;
      r.dueAmount = r.due ? pay.dueAmount() : Decimal();
      r.hintKey = row.tender == kCashCode ? QStringLiteral("pay.handed") : QStringLiteral("pay.amount");
      if (hasReference(row.tender))
        r.referenceHintKey =
            row.tender == QStringLiteral("CARD") ? QStringLiteral("pay.slip") : QStringLiteral("pay.reference");
      r.active = state.activeRow == row.id;
      v.rows.append(r);
    }
    const bool cashRow = hasRow(kCashCode);
    // Uses afterWallets(), not cashNeeded(), which with a due row shrinks to the cash typed. A
    // bill of 1250 with 200 on a card offers 1050 as exact, then 1100, 1500 and 2000.
    v.quickAmounts = cashRow && pay.afterWallets() > Decimal();
    if (v.quickAmounts) {
      v.exact = pay.afterWallets();
      v.suggestions = cashSuggestions(pay.afterWallets());
    }
    // The active id must still name a row, or the pad would have nothing to type into. pad and
    // padButton are never both set.
    const bool active = state.activeRow && std::any_of(state.rows.begin(), state.rows.end(),
                                                       [&](const TenderRow& r) { return r.id == *state.activeRow; });
    v.pad = active && state.padShown;
    v.padButton = active && !state.padShown;
    // These tests repeat refusals of payReady(): a rule changed there must change here too, or the
    // sale is held back with no reason shown. Several warnings can stand at once.
    if (pay.overpaid()) v.warnings.append({QStringLiteral("pay.overpaid"), Tone::bad});
    if (cashFarAbove(pay)) v.warnings.append({QStringLiteral("pay.cashFarAbove"), Tone::bad});
    if (pay.cashNotNeeded()) v.warnings.append({QStringLiteral("pay.noCash"), Tone::warn});
    if (pay.needsCustomer(customer.has)) v.warnings.append({QStringLiteral("pay.needCustomer"), Tone::warn});
    if (customer.missing) v.warnings.append({QStringLiteral("pay.requireCustomer"), Tone::warn});
    if (customer.unnamed) v.warnings.append({QStringLiteral("bill.nameNeeded"), Tone::warn});
  }
  if (!refund) {
    if (pay.remaining() > Decimal()) {
      v.footer = PayFigure{QStringLiteral("pay.remaining"), pay.remaining(), Tone::bad};
    } else {
      v.footer = PayFigure{QStringLiteral("pay.change"), pay.change(),
                           pay.change() > Decimal() ? std::optional(Tone::good) : std::nullopt};
    }
  }
  v.payKey = till.exchange ? QStringLiteral("pay.completeExchange")
             : till.addTo  ? QStringLiteral("pay.completeAdd")
                           : QStringLiteral("pay.complete");
  // Without a quote there is no priced cart to differ from, so the bill does not count as changed.
  v.billChanged = state.priced && !samePricing(*state.priced, till.cart);
  v.capped = capOver(till.cart, context);
  v.ready = payReady(state, till, context);
  v.backEnabled = !state.busy;
  return v;
}

}  // namespace ivrelt
