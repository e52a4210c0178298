/*
 * Turns one purchase order and its returns into what its page shows: the allowed actions, the
 * heading, and rows for the money, the details, the items and the payments. These are plain
 * functions that keep no state, so a caller runs them again whenever the order changes. Money is
 * parsed from text into Decimal for every sum, while quantities are compared as doubles. The
 * column functions and the row functions are tied by position alone: the cells of a row must stand
 * in the order of its columns.
 */
#include "features/purchases/model/purchase_detail.h"

#include <algorithm>

#include "core/format/dates.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

QString poDash() { return QString(QChar(0x2014)); }
QString poDot() { return QStringLiteral(" \u00b7 "); }

// A time that is absent or that parseInstant cannot read gives the dash, so callers can pass the
// optional fields of the order straight in.
QString whenText(const std::optional<QString>& at, bool withTime) {
  const std::optional<Instant> instant = parseInstant(at);
  if (!instant) return poDash();
  return withTime ? shortDateTime(*instant) : shortDate(*instant);
}

}  // namespace

QString plainNumber(const api::JsonNumber& n) {
  const double d = n.toDouble();
  // The trip through an integer detects whole numbers: 2.0 survives it and prints as 2, while 2.5
  // becomes 2, differs, and prints as 2.5. purchaseItemRow also parses this text back into a
  // Decimal.
  if (d == static_cast<double>(static_cast<std::int64_t>(d))) return QString::number(static_cast<std::int64_t>(d));
  return QString::number(d);
}

PurchaseActions purchaseActions(const QString& status, const std::vector<api::PurchaseItemDto>& items,
                                const QString& receivedTotal, bool canManage) {
  PurchaseActions actions;
  if (!canManage) return actions;
  const bool draft = status == u"DRAFT";
  const bool ordered = status == u"ORDERED";
  const bool partial = status == u"PARTIAL";
  const bool received = status == u"RECEIVED";
  // Needed for the price review alone, the one action below defined by excluding statuses. Without
  // it an unknown status would count as neither draft nor cancelled and could be reviewed.
  const bool known = draft || ordered || partial || received || status == u"CANCELLED";
  // Any line still short of its ordered count is enough. Without items this is false, so there is
  // nothing to receive.
  const bool toCome = std::any_of(items.begin(), items.end(), [](const api::PurchaseItemDto& i) {
    return i.qtyOrdered.toDouble() > i.qtyReceived.toDouble();
  });
  // Compares received with returned, not with ordered: 5 received and 5 returned leaves nothing to
  // send back, 5 and 3 still leaves 2.
  const bool canGoBack = std::any_of(items.begin(), items.end(), [](const api::PurchaseItemDto& i) {
    return i.qtyReceived.toDouble() > i.qtyReturned.toDouble();
  });
  // True for an order without items as well, so an empty draft can be cancelled. A single unit
  // received on one line makes it false.
  const bool nothingArrived = std::all_of(items.begin(), items.end(),
                                          [](const api::PurchaseItemDto& i) { return i.qtyReceived.toDouble() == 0; });
  actions.edit = draft;
  actions.place = draft;
  actions.receive = (ordered || partial) && toCome;
  actions.reviewPrices = known && !draft && status != u"CANCELLED" && parseMoney(receivedTotal) > Decimal(0);
  actions.returnGoods = (partial || received) && canGoBack;
  actions.cancel = (draft || ordered) && nothingArrived;
  return actions;
}

Decimal returnedValue(const std::vector<api::PurchaseReturnDto>& returns) {
  Decimal sum;
  // The goods and their VAT are separate fields of a return: 100 with 15 VAT adds 115.
  for (const api::PurchaseReturnDto& r : returns) sum += parseMoney(r.value) + parseMoney(r.vatAmount);
  return sum;
}

std::vector<PurchaseMoneyRow> moneyRows(const PosStrings& strings, const api::PurchaseOrderDetailDto& order,
                                        const std::vector<api::PurchaseReturnDto>& returns, const QString& currency) {
  const Decimal returned = returnedValue(returns);
  // Owed follows what was received, not what was ordered, and may be negative. With 1000 received,
  // 150 VAT, 115 returned and 1200 paid it is -165: still owed then shows 0 and overpaid shows
  // 165.
  const Decimal owed =
      parseMoney(order.receivedTotal) + parseMoney(order.receivedVat) - returned - parseMoney(order.paidTotal);
  std::vector<PurchaseMoneyRow> rows;
  rows.push_back({strings("sf.po.ordered"), money(order.orderedTotal, currency)});
  rows.push_back({strings("sf.po.received"), money(order.receivedTotal, currency)});
  rows.push_back({strings("sf.po.vat"), money(order.receivedVat, currency)});
  // Without returns the row is left out. The amount itself is positive, so the minus sign is put
  // in front as text.
  if (returned > Decimal(0)) {
    rows.push_back({strings("sf.po.returned"), QString(QChar(0x2212)) + money(returned, currency)});
  }
  rows.push_back({strings("sf.po.paidAgainst"), money(order.paidTotal, currency)});
  rows.push_back({strings("sf.po.stillOwed"), money(owed > Decimal(0) ? owed : Decimal(0), currency), true});
  if (owed < Decimal(0)) rows.push_back({strings("sf.po.overpaid"), money(-owed, currency)});
  return rows;
}

// The four date rows are there even when a date is missing, showing the dash; only the note's row
// depends on its content. The expected date is shown without a time, unlike the others.
std::vector<PurchaseMoneyRow> detailRows(const PosStrings& strings, const api::PurchaseOrderDetailDto& order) {
  std::vector<PurchaseMoneyRow> rows;
  rows.push_back({strings("sf.po.written"), whenText(order.createdAt, true)});
  rows.push_back({strings("sf.po.placed"), whenText(order.orderedAt, true)});
  rows.push_back({strings("sf.po.expected"), whenText(order.expectedAt, false)});
  rows.push_back({strings("sf.po.completed"), whenText(order.receivedAt, true)});
  if (order.note && !order.note->isEmpty()) rows.push_back({strings("sf.sup.note"), *order.note});
  return rows;
}

PurchaseHeader purchaseHeader(const PosStrings& strings, const api::PurchaseOrderDetailDto& order) {
  return {order.number + poDot() + order.supplier.name,
          strings("sf.po.deliverInto", {{QStringLiteral("location"), order.locationName}}) + poDot() +
              strings("sf.po.writtenBy", {{QStringLiteral("name"), order.createdBy.name}})};
}

// purchaseItemRow fills its cells in this order; a column added or moved here needs the same
// change there.
std::vector<ColumnSpec> purchaseItemColumns() {
  return {
      {"sf.po.item", {.flex = 4}},
      {"sf.po.costEach", {.flex = 2, .numeric = true}},
      {"sf.po.orderedQty", {.flex = 2, .numeric = true}},
      {"sf.po.received", {.flex = 2, .numeric = true}},
      {"sf.po.line", {.flex = 2, .numeric = true}},
  };
}

TableRow purchaseItemRow(const PosStrings& strings, const api::PurchaseItemDto& item, const QString& status,
                         const QString& currency) {
  QStringList sub;
  if (item.variantLabel && !item.variantLabel->isEmpty()) sub.push_back(*item.variantLabel);
  if (!item.sku.isEmpty()) sub.push_back(item.sku);
  if (item.trackSerials) sub.push_back(strings("sf.po.serialTracked"));
  // A draft has received nothing yet, so it is left out; otherwise each of its lines would be
  // marked. With 10 ordered and 4 received, a placed order's count takes the warn tone.
  const bool short_ = item.qtyReceived.toDouble() < item.qtyOrdered.toDouble() && status != u"DRAFT";
  // The line's value uses the ordered quantity, so it does not change as goods arrive: 4 ordered
  // at 12.50 is 50 even with 1 received. The quantity goes through text to be multiplied as a
  // Decimal, and counts as 0 if that text cannot be parsed.
  const Decimal line = parseMoney(item.unitCost) * Decimal::parse(plainNumber(item.qtyOrdered)).value_or(Decimal(0));
  TableRow row;
  row.id = item.id;
  row.cells = {
      TableCell{item.name, sub.isEmpty() ? std::nullopt : std::optional<QString>(sub.join(poDot()))},
      TableCell{money(item.unitCost, currency)},
      TableCell{plainNumber(item.qtyOrdered)},
      TableCell{plainNumber(item.qtyReceived), std::nullopt, short_ ? std::optional<Tone>(Tone::warn) : std::nullopt},
      TableCell{money(line, currency)},
  };
  return row;
}

// Matches the cells of purchasePaymentRow one for one: the date, the payment method, who recorded
// it and the amount.
std::vector<ColumnSpec> purchasePaymentColumns() {
  return {
      {"sf.po.date", {.flex = 2}},
      {"sf.sup.by", {.flex = 2}},
      {"sf.po.recordedBy", {.flex = 2}},
      {"sf.sup.amount", {.flex = 2, .numeric = true}},
  };
}

TableRow purchasePaymentRow(const PosStrings& strings, const api::SupplierPaymentDto& payment,
                            const QString& currency) {
  TableRow row;
  row.id = payment.id;
  row.cells = {
      TableCell{whenText(payment.createdAt, true)},
      TableCell{strings.tenderName(payment.method)},
      TableCell{payment.by.name},
      TableCell{money(payment.amount, currency)},
  };
  return row;
}

}  // namespace ivrelt
