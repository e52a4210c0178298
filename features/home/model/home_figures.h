#pragma once
// What the Home dashboard shows of one dashboard value: the attention tiles, the KPI cards, the
// banner of parts the service could not compute, the layout by width, and the inputs of its
// charts and rows.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/home.h"
#include "core/api/generated/models/orders.h"
#include "core/auth/session_state.h"
#include "core/ui/charts/chart_geometry.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

// In the order the tiles are shown.
enum class AttentionKind {
  heldForFraud,
  pendingOrders,
  urgentNotifications,
  failedShipments,
  outOfStock,
  lowStock,
  pendingPayments,
  unansweredReviews,
};

struct AttentionItem {
  AttentionKind kind;
  std::int64_t count = 0;
  std::optional<QString> route;  // without one the tile does not react

  QString label(const PosStrings& strings) const;
  Tone tone() const;
  friend bool operator==(const AttentionItem&, const AttentionItem&) = default;
};

// A tile per count that is present and above 0, in the kinds' order.
std::vector<AttentionItem> attentionItems(const api::AppAttentionDto& attention);
// Whether an empty grid means "all caught up": some count was reported and no part is missing.
bool attentionKnown(const api::AppAttentionDto& attention, const std::vector<QString>& unavailable);

// The name of a dashboard part the service could not compute; an unknown code as it came.
QString partName(const PosStrings& strings, const QString& code);
// "Could not load: Orders, Stock", each name once, in the list's order.
QString unavailableText(const PosStrings& strings, const std::vector<QString>& unavailable);

struct KpiCard {
  QString label;
  QString value;
  std::optional<double> change;
  std::optional<QString> route;
  friend bool operator==(const KpiCard&, const KpiCard&) = default;
};
// (value - previous) / previous of two decimal texts; none without a previous one or when it is 0.
std::optional<double> moneyChange(const QString& value, const std::optional<QString>& previous);
// The cards of the KPIs present, in order. Guarded routes need the access (none while it loads).
std::vector<KpiCard> kpiCards(const PosStrings& strings, const api::AppKpisDto& kpis, const QString& currency,
                              const std::optional<ShopAccess>& access);

// The two-step card: signed in, with neither kind of two-step sign-in turned on.
bool twoStepOff(const SessionState& session);

// The body is wide from 1000 logical pixels on.
inline constexpr int kWideBody = 1000;
inline constexpr int kCardGap = 14;
bool isWideBody(int width);
int kpiColumns(int width);
// floor((width - gaps) / columns)
int kpiCardWidth(int width);

enum class PairLayout { none, firstOnly, secondOnly, sideBySide, stacked };
PairLayout pairLayout(int width, bool first, bool second);

// The charts' and rows' inputs.
std::vector<RevenuePoint> revenuePoints(const std::vector<api::DailyOrdersDto>& series);
std::vector<DonutSlice> statusSlices(const std::vector<api::OrderStatusCountDto>& counts);
std::vector<TopProductRow> topProductRows(const std::vector<api::TopProductDto>& products);
std::vector<OrderRow> orderRows(const std::vector<api::AppOrderRowDto>& orders);

}  // namespace ivrelt
