#pragma once
// Which analytics a member may see in the active shop; none while the access loads or without a
// shop. The home dashboard's reports entry follows canOpenReports.
#include <optional>

#include "core/access/shop_access.h"

namespace ivrelt {

// Profit and loss: "analytics.read".
bool canSeePnl(const std::optional<ShopAccess>& access);
// Order statistics and the fraud report: "orders.read".
bool canSeeOrderStats(const std::optional<ShopAccess>& access);
bool canSeeFraud(const std::optional<ShopAccess>& access);
// The analytics screen has a tab for the member.
bool canOpenReports(const std::optional<ShopAccess>& access);

}  // namespace ivrelt
