/*
 * Turns the till's state into what the bill panel shows and which actions it offers, without
 * changing that state. billViewOf gathers the view: customerLabel gives the chip's text,
 * billFiguresOf the amounts, and capOver decides whether a bill with lines can be paid.
 * checkDiscount judges a typed discount by itself, while capOver judges the bill as it stands.
 * billRefusal is a separate answer that billViewOf does not consult.
 */
#include "features/till/model/bill_panel_model.h"

#include <QLocale>

#include <algorithm>

#include "core/format/dates.h"
#include "core/format/money_input.h"

namespace ivrelt {

namespace {

// An empty text counts as absent, so customerLabel goes on to its next source instead of showing a
// blank.
std::optional<QString> shown(const std::optional<QString>& text) {
  if (text && !text->isEmpty()) return text;
  return std::nullopt;
}

}  // namespace

std::optional<QString> customerLabel(const CartState& cart, const std::optional<AddToDraft>& addTo) {
  if (addTo)
    if (auto name = shown(addTo->customerName)) return name;
  if (cart.customer) {
    for (const auto& text : {cart.customer->name, cart.customer->phone, cart.customer->email})
      if (auto p = shown(text)) return p;
  }
  if (cart.newCustomer) {
    if (!cart.newCustomer->name.isEmpty()) return cart.newCustomer->name;
    if (!cart.newCustomer->contact().isEmpty()) return cart.newCustomer->contact();
  }
  return std::nullopt;
}

DiscountCheck checkDiscount(const QString& text, DiscountType type, const Decimal& base, std::optional<int> cap) {
  DiscountCheck c;
  c.value = parseInput(text);
  // Without a readable value or a base above zero, percent stays 0, which also keeps the division
  // from a zero base. An amount of 120 on a base of 800 gives 120 / 800 * 100 = 15; a typed
  // percentage is taken as it is.
  if (c.value && base > Decimal()) {
    const double v = std::strtod(c.value->toStdString().c_str(), nullptr);
    const double b = std::strtod(base.toStdString().c_str(), nullptr);
    c.percent = type == DiscountType::percent ? v : v / b * 100.0;
  }
  c.overCap = cap && exceedsCap(c.percent, *cap);
  const Decimal limit = type == DiscountType::percent ? Decimal(100) : base;
  c.valid = c.value && *c.value > Decimal() && !c.overCap && *c.value <= limit;
  return c;
}

std::optional<int> capOver(const CartState& cart, const PosContext& context) {
  if (context.isManager()) return std::nullopt;
  const int cap = context.discountCap();
  // What a quotation gave stays as quoted; any change since is the cashier's, under the cap.
  const QList<QuotedTerms> quoted = cart.quotation ? cart.quotation->quotedLines : QList<QuotedTerms>();
  const auto asQuoted = [&quoted](const CartLine& line) {
    return std::any_of(quoted.cbegin(), quoted.cend(), [&line](const QuotedTerms& t) { return t.holds(line); });
  };
  // A quoted line taken out of the cart makes the counts differ, so the quoted bill discount loses
  // its exemption even when the remaining lines are untouched.
  bool allAsQuoted = !quoted.isEmpty() && cart.lines.size() == quoted.size();
  for (const CartLine& line : cart.lines) {
    if (asQuoted(line)) continue;
    allAsQuoted = false;
    if (exceedsCap(linePercentOff(line), cap)) return cap;
  }
  const BillFigures figures = billFiguresOf(cart);
  const Decimal base = figures.subtotal - figures.lineDiscounts;
  // Reads cart.quotation unchecked, so it must stay behind allAsQuoted in the condition below:
  // that can be true only with quoted lines, and so with a quotation.
  const auto sameAsQuoted = [&cart] {
    const std::optional<CartDiscount>& q = cart.quotation->quotedDiscount;
    return q && cart.discount && q->type == cart.discount->type && q->value == cart.discount->value;
  };
  if (figures.billDiscount > Decimal() && !(allAsQuoted && sameAsQuoted())) {
    if (base <= Decimal()) return cap;
    // A bill discount of 100 on a base of 800 is a share of 12.5 percent; after a line is removed
    // and the base falls to 400, the same 100 is 25 percent.
    const Decimal share = (figures.billDiscount * Decimal(100)).divide(base, 12, RoundingMode::halfAwayFromZero);
    if (exceedsCap(std::strtod(share.toStdString().c_str(), nullptr), cap)) return cap;
  }
  return std::nullopt;
}

BillView billViewOf(const TillState& till, const PosContext& context) {
  BillView v;
  const CartState& bill = till.cart;
  const bool manager = context.isManager();
  const bool drafts = till.exchange || till.addTo;
  v.pending = !bill.lines.isEmpty();
  v.dateChip = manager && !drafts;
  v.billDate = bill.billDate;
  v.dateStrip = v.dateChip && bill.billDate.has_value();
  v.customer = customerLabel(bill, till.addTo);
  v.quotation = bill.quotation.has_value();
  v.quotationUpdate = v.quotation && v.pending;
  v.emptyKey = till.exchange ? QStringLiteral("exchange.needItems")
               : till.addTo  ? QStringLiteral("addTo.needItems")
                             : QStringLiteral("bill.empty");
  const BillFigures figures = billFiguresOf(bill);
  for (qsizetype i = 0; i < bill.lines.size(); ++i) {
    const CartLine& line = bill.lines[i];
    BillLineView l;
    l.line = &line;
    l.unitPrice = line.unitPrice.value_or(line.listPrice);
    l.overridden = line.unitPrice.has_value();
    l.discount = figures.lines[i].discount;
    l.total = figures.lines[i].total;
    // Stock of 3 against a quantity of 5 shows 3; unknown stock or an untracked line shows
    // nothing.
    if (line.tracked && line.stockHere && *line.stockHere < line.quantity) l.shortOnShelf = line.stockHere;
    l.scanSerials = line.serialsShort();
    v.lines.append(l);
  }
  v.discountEditor = context.canDiscount() && v.pending;
  v.discountBase = figures.subtotal - figures.lineDiscounts;
  if (!manager) v.cap = context.discountCap();
  v.subtotal = figures.subtotal;
  v.units = figures.units;
  v.discount = figures.lineDiscounts + figures.billDiscount;
  if (till.exchange) {
    v.credit = till.exchange->credit;
    // A total of 700 against a credit of 1000 gives -300, shown as 300 to give back. An even
    // exchange counts as 0 to pay.
    const Decimal net = round2(figures.total - till.exchange->credit);
    v.totalKey = net.isNegative() ? QStringLiteral("pay.giveBack") : QStringLiteral("pay.toPay");
    v.total = net.abs();
  } else {
    v.totalKey = QStringLiteral("bill.total");
    v.total = figures.total;
  }
  v.buttons = v.pending;
  v.capped = capOver(bill, context);
  v.canPay = v.pending && !v.capped;
  return v;
}

QString quotationDay(const QString& isoDateTime) {
  const std::optional<Instant> at = parseInstant(isoDateTime);
  if (!at) return isoDateTime;
  // The day is taken after the move to Dhaka time: 20:00 UTC on 4 March is already 5 March there.
  const ShopDateTime shop = inDhaka(*at);
  return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(shop.date, QStringLiteral("d MMM yyyy"));
}

std::optional<QString> registerNameOf(const TillState& till, const PosContext& context) {
  if (!till.registerId) return std::nullopt;
  for (const api::PosRegisterDto& r : context.registers)
    if (r.id == *till.registerId) return r.name;
  return std::nullopt;
}

std::optional<QString> billRefusal(const TillState& till) {
  // Tested before the pay panel, so a bill with a pay key reports itself frozen even while that
  // panel is open.
  if (till.payKey && !till.cart.lines.isEmpty() && till.panel != TillPanel::done) return QStringLiteral("bill.frozen");
  if (till.panel == TillPanel::pay) return QStringLiteral("bill.whilePaying");
  return std::nullopt;
}

}  // namespace ivrelt
