#pragma once
// The pages the side rail can open, grouped as the rail shows them, with the permission each
// needs; what a member sees of them, and where a member lands.
#include <QString>

#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/state/async_value.h"

namespace ivrelt {

// The rail's icons, named by meaning; the rail draws them.
enum class NavIcon {
  dashboard,
  analytics,
  notifications,
  sell,
  today,
  stock,
  shift,
  sales,
  quotations,
  dues,
  overview,
  registers,
  online,
  barcodes,
  serials,
  purchases,
  suppliers,
  partners,
  expenses,
  reports,
  shopSettings,
  products,
  categories,
  inventory,
  orders,
  inbox,
  shipments,
  transactions,
  customers,
  discounts,
  accounts,
  store,
  invoice,
  ai,
  payments,
  shipping,
  team,
  security,
};

struct NavItem {
  QString path;
  QString label;  // a text key
  NavIcon icon;
  QString permission;  // empty: none needed
  std::vector<QString> anyOf;

  bool allowed(const ShopAccess& access) const;
  friend bool operator==(const NavItem&, const NavItem&) = default;
};

struct NavGroup {
  QString label;  // a text key
  std::vector<NavItem> items;
  friend bool operator==(const NavGroup&, const NavGroup&) = default;
};

// The whole table, in rail order.
const std::vector<NavGroup>& navTable();

// Counter-only mode, the one rule of the router, the rail and the header: the device's lock, or
// the member's counter-only flag in the access known for the active shop. A cached access
// counts while it reloads and after a failed refresh; no access yet counts as not counter-only.
bool counterOnly(bool posLock, const AsyncValue<std::optional<ShopAccess>>& access);
bool counterOnly(const ShopAccess& access, bool posLock);

// The rail's label key for a page: that of its entry, or of the entry it lies below
// ("/orders/new" under "/orders"); none for a page outside the rail.
std::optional<QString> navLabelFor(const QString& path);

// The groups this member may see; counter-only mode keeps the shop floor and account security.
std::vector<NavGroup> navFor(const ShopAccess& access, bool posLock);

// The landing page.
QString homeFor(const ShopAccess& access, bool posLock);

}  // namespace ivrelt
