/*
 * Turns the service's home figures into what the dashboard draws: attention items, figure cards,
 * chart points, table rows and a few layout choices. The functions keep no state, and each result
 * depends on the arguments, a constant table or fixed sizes. Throughout, an absent figure is kept
 * apart from a zero: absent means the service gave none, and it is left out instead of being drawn
 * as 0.
 */
#include "features/home/model/home_figures.h"

#include <QSet>

#include "core/money/money.h"
#include "core/orders/order_labels.h"

namespace ivrelt {

namespace {

// One kind of attention item. count points to a member of the DTO, so a single loop can read each
// count without a branch per kind.
struct AttentionRow {
  AttentionKind kind;
  std::optional<api::JsonNumber> api::AppAttentionDto::*count;
  const char* route;  // nullptr: none
  const char* labelKey;
  Tone tone;
};

// The rows must stand in the order of the AttentionKind values, because rowOf uses the kind as an
// index. The same order is the one in which the items are listed, so moving a row means moving its
// enum value too.
const AttentionRow kAttentionRows[] = {
    {AttentionKind::heldForFraud, &api::AppAttentionDto::heldForFraud, "/orders?view=held", "m.attHeldForFraud",
     Tone::bad},
    {AttentionKind::pendingOrders, &api::AppAttentionDto::pendingOrders, "/orders?status=PENDING", "m.attPendingOrders",
     Tone::warn},
    {AttentionKind::urgentNotifications, &api::AppAttentionDto::urgentNotifications, "/notifications", "m.attUrgent",
     Tone::bad},
    {AttentionKind::failedShipments, &api::AppAttentionDto::failedShipments, "/orders?shipment=FAILED",
     "m.attFailedShipments", Tone::bad},
    {AttentionKind::outOfStock, &api::AppAttentionDto::outOfStock, "/products?stock=out", "m.attOutOfStock", Tone::bad},
    {AttentionKind::lowStock, &api::AppAttentionDto::lowStock, "/products?stock=low", "m.attLowStock", Tone::warn},
    {AttentionKind::pendingPayments, &api::AppAttentionDto::pendingPayments, "/transactions", "m.attPendingPayments",
     Tone::info},
    {AttentionKind::unansweredReviews, &api::AppAttentionDto::unansweredReviews, nullptr, "m.attUnansweredReviews",
     Tone::info},
};

// There is no range check: a new kind needs its row in the table before it is used here.
const AttentionRow& rowOf(AttentionKind kind) { return kAttentionRows[static_cast<int>(kind)]; }

// Goes through the decimal's text and may lose precision, which is fine for the ratio in
// moneyChange but not for an amount to be shown.
double asDouble(const Decimal& value) { return value.toString().toDouble(); }

}  // namespace

QString AttentionItem::label(const PosStrings& strings) const { return strings(rowOf(kind).labelKey); }
Tone AttentionItem::tone() const { return rowOf(kind).tone; }

// Lists only counts above zero. With 3 pending orders, a low stock of 0 and no count for failed
// shipments, the result is one item, the pending orders with 3.
std::vector<AttentionItem> attentionItems(const api::AppAttentionDto& attention) {
  std::vector<AttentionItem> items;
  for (const AttentionRow& row : kAttentionRows) {
    const std::optional<api::JsonNumber>& count = attention.*row.count;
    if (!count || count->toInt64() <= 0) continue;
    std::optional<QString> route;
    // A row without a route leaves this empty, so the item is shown with nowhere to go.
    if (row.route != nullptr) route = QString::fromLatin1(row.route);
    items.push_back({row.kind, count->toInt64(), route});
  }
  return items;
}

// Tells "nothing needs attention" apart from "not known", as attentionItems gives an empty list
// for both. One unavailable part of any sort is enough for false; otherwise a single count is
// enough for true, even if it is 0.
bool attentionKnown(const api::AppAttentionDto& attention, const std::vector<QString>& unavailable) {
  if (!unavailable.empty()) return false;
  for (const AttentionRow& row : kAttentionRows) {
    if ((attention.*row.count).has_value()) return true;
  }
  return false;
}

QString partName(const PosStrings& strings, const QString& code) {
  static const std::pair<const char*, const char*> kParts[] = {
      {"orders", "m.tabOrders"},         {"topProducts", "m.bestSellers"},
      {"fraud", "m.fraudReport"},        {"inventory", "m.inventoryTab"},
      {"payments", "m.paymentsTitle"},   {"shipping", "m.shipment"},
      {"customers", "m.customersTitle"}, {"notifications", "m.notificationSettings"},
  };
  for (const auto& [part, key] : kParts) {
    if (code == QLatin1String(part)) return strings(key);
  }
  // A code without a row is shown as it came, so a part added by the service still gets named.
  return code;
}

QString unavailableText(const PosStrings& strings, const std::vector<QString>& unavailable) {
  QStringList names;
  for (const QString& code : unavailable) {
    const QString name = partName(strings, code);
    // Different codes can end up with the same name, which is then listed once, at its first
    // place.
    if (!names.contains(name)) names << name;
  }
  return strings("m.partsUnavailable", {{QStringLiteral("parts"), names.join(QStringLiteral(", "))}});
}

// Gives the change as a fraction of the earlier amount: from 120 to 150 is (150 - 120) / 120 =
// 0.25. Without an earlier amount, or with one of 0, there is no ratio to give, and the division
// is not reached.
std::optional<double> moneyChange(const QString& value, const std::optional<QString>& previous) {
  if (!previous) return std::nullopt;
  const double before = asDouble(parseMoney(previous));
  if (before == 0) return std::nullopt;
  return (asDouble(parseMoney(value)) - before) / before;
}

// Each figure that is present adds one card, in the order of the blocks below, so the number of
// cards varies with what the service sent.
std::vector<KpiCard> kpiCards(const PosStrings& strings, const api::AppKpisDto& kpis, const QString& currency,
                              const std::optional<ShopAccess>& access) {
  // Gives a route only when the access is known and holds the permission. While access is still
  // empty, the card shows its figure without a link.
  const auto guarded = [&](const char* permission, const char* route) -> std::optional<QString> {
    if (access && access->can(QString::fromLatin1(permission))) return QString::fromLatin1(route);
    return std::nullopt;
  };
  const auto countChange = [](const api::AppCountKpiDto& kpi) {
    std::optional<double> previous;
    if (kpi.previous) previous = kpi.previous->toDouble();
    return changeRatio(kpi.value.toDouble(), previous);
  };
  std::vector<KpiCard> cards;
  if (kpis.revenue) {
    cards.push_back({strings("m.kpiRevenue"), money(kpis.revenue->value, currency),
                     moneyChange(kpis.revenue->value, kpis.revenue->previous), std::nullopt});
  }
  if (kpis.orders) {
    cards.push_back(
        {strings("m.kpiOrders"), kpis.orders->value.toString(), countChange(*kpis.orders), QStringLiteral("/orders")});
  }
  if (kpis.averageOrder) {
    cards.push_back({strings("m.kpiAverageOrder"), money(kpis.averageOrder->value, currency),
                     moneyChange(kpis.averageOrder->value, kpis.averageOrder->previous), std::nullopt});
  }
  if (kpis.moneyIn) {
    cards.push_back({strings("m.kpiMoneyIn"), money(kpis.moneyIn->value, currency),
                     moneyChange(kpis.moneyIn->value, kpis.moneyIn->previous),
                     guarded("payments.read", "/transactions")});
  }
  if (kpis.cashWithCouriers) {
    // This figure is a bare amount with no earlier one beside it, so the card has no change to
    // show.
    cards.push_back({strings("m.kpiCashWithCouriers"), money(*kpis.cashWithCouriers, currency), std::nullopt,
                     guarded("shipments.read", "/shipments")});
  }
  if (kpis.newCustomers) {
    cards.push_back({strings("m.kpiNewCustomers"), kpis.newCustomers->value.toString(), countChange(*kpis.newCustomers),
                     guarded("customers.read", "/customers")});
  }
  return cards;
}

// True only for a signed-in user with neither method on. A missing email setting counts as off,
// and without a signed-in user the answer is false, so nobody is reminded before signing in.
bool twoStepOff(const SessionState& session) {
  const SignedIn* in = session.signedIn();
  if (in == nullptr) return false;
  return !in->user.twoFactorEnabled && !in->user.emailTwoFactorEnabled.value_or(false);
}

bool isWideBody(int width) { return width >= kWideBody; }
int kpiColumns(int width) { return isWideBody(width) ? 3 : 2; }
// Takes off the gaps between the columns, one fewer than the columns, and shares out the rest. The
// division rounds down, so a row never grows wider than the body: with a gap of 12 and two
// columns, 401 gives 389 / 2 = 194 and leaves one pixel over.
int kpiCardWidth(int width) {
  const int columns = kpiColumns(width);
  return (width - kCardGap * (columns - 1)) / columns;
}

// The width matters only when both parts are there; a single part is laid out alike on narrow and
// wide bodies.
PairLayout pairLayout(int width, bool first, bool second) {
  if (!first && !second) return PairLayout::none;
  if (!second) return PairLayout::firstOnly;
  if (!first) return PairLayout::secondOnly;
  return isWideBody(width) ? PairLayout::sideBySide : PairLayout::stacked;
}

std::vector<RevenuePoint> revenuePoints(const std::vector<api::DailyOrdersDto>& series) {
  std::vector<RevenuePoint> out;
  for (const auto& day : series) out.push_back({day.date, day.count.toInt64(), day.revenue});
  return out;
}

std::vector<DonutSlice> statusSlices(const std::vector<api::OrderStatusCountDto>& counts) {
  std::vector<DonutSlice> out;
  for (const auto& c : counts) {
    QString status;
    // A status this build doesn't know keeps the text the service sent, so its orders still count
    // in the donut. It becomes an empty string only if no text was kept.
    if (c.status.isUnknown()) {
      status = c.status.unknownValue().value_or(QString());
    } else {
      // A known status is written back to its JSON text, so both branches give the slice the
      // service's own spelling.
      status = QString::fromStdString(c.status.toJson().get<std::string>());
    }
    out.push_back({status, c.count.toInt64()});
  }
  return out;
}

std::vector<TopProductRow> topProductRows(const std::vector<api::TopProductDto>& products) {
  std::vector<TopProductRow> out;
  for (const auto& p : products) out.push_back({p.productId, p.name, p.units.toInt64(), p.revenue});
  return out;
}

std::vector<OrderRow> orderRows(const std::vector<api::AppOrderRowDto>& orders) {
  std::vector<OrderRow> out;
  for (const auto& o : orders) {
    // The currency is taken from each order and not from the shop, so a row shows its total in the
    // order's own currency.
    out.push_back({o.id, o.orderNumber, o.grandTotal, o.currency, o.status, o.itemCount.toInt64(), o.placedAt, o.source,
                   o.customerName});
  }
  return out;
}

}  // namespace ivrelt
