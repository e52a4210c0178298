#pragma once
// The pages the side rail can open, grouped as the rail shows them, with the permission each
// needs; what a member sees of them, and where a member lands.
#include <QString>

#include <vector>

#include "core/access/shop_access.h"

namespace ivrelt {

// The rail's icons, named by meaning; the rail draws them.
enum class NavIcon {
  dashboard, analytics, notifications, sell, today, stock, shift, sales, quotations, dues, overview,
  registers, online, barcodes, serials, purchases, suppliers, partners, expenses, reports, shopSettings,
  products, categories, inventory, orders, inbox, shipments, transactions, customers, discounts, accounts,
  store, invoice, ai, payments, shipping, team, security,
};

struct NavItem {
  QString path;
  QString label;       // a text key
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

// The device's lock, or the member's counter-only flag.
bool counterOnly(const ShopAccess& access, bool posLock);

// The groups this member may see; counter-only mode keeps the shop floor and account security.
std::vector<NavGroup> navFor(const ShopAccess& access, bool posLock);

// The landing page.
QString homeFor(const ShopAccess& access, bool posLock);

}  // namespace ivrelt
