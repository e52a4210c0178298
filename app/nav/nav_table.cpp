/*
 * Holds the fixed table of rail entries and answers from it which entries a member sees and which
 * label a path carries. The table is built on the first call of navTable() and only read
 * afterwards: navFor() copies out the entries that pass NavItem::allowed() and the counter-only
 * rule, while navLabelFor() searches it unfiltered, so a label does not depend on permissions.
 * homeFor() does not consult the table; its paths are literals that have to be kept in step with
 * the entries by hand.
 */
#include "app/nav/nav_table.h"

namespace ivrelt {

namespace {

// Labels the group in the table and recognises it in navFor(), so both uses change together.
const QString kFloorGroup = QStringLiteral("desk.nav.floor");
// Compared with entry paths in navFor(). The table spells the path out again, so a change to one
// needs the same change to the other.
const QString kSecurity = QStringLiteral("/settings/security");

// The literals are read as Latin-1. Leaving out `anyOf` gives an empty list, which allowed() takes
// as no further condition.
NavItem item(const char* path, const char* label, NavIcon icon, const char* permission,
             std::vector<QString> anyOf = {}) {
  return NavItem{QString::fromLatin1(path), QString::fromLatin1(label), icon, QString::fromLatin1(permission),
                 std::move(anyOf)};
}

std::vector<NavGroup> makeTable() {
  using I = NavIcon;
  return {
      {QStringLiteral("desk.nav.shop"),
       {item("/home", "desk.nav.dashboard", I::dashboard, "store.read"),
        item("/analytics", "desk.nav.analytics", I::analytics, "store.read",
             {QStringLiteral("analytics.read"), QStringLiteral("orders.read")}),
        item("/notifications", "desk.nav.notifications", I::notifications, "inbox.read")}},
      {kFloorGroup,
       {item("/pos/sell", "shell.till", I::sell, "pos.sell"),
        item("/pos/today", "shell.today", I::today, "shop.manage"),
        item("/pos/stock", "shell.stock", I::stock, "inventory.read"),
        item("/pos/shift", "shell.shift", I::shift, "shop.read"),
        item("/pos/sales", "shell.sales", I::sales, "shop.read"),
        item("/pos/quotations", "quote.openTitle", I::quotations, "pos.sell"),
        item("/pos/dues", "shell.dues", I::dues, "shop.read")}},
      {QStringLiteral("sf.nav.group"),
       {item("/shop/overview", "sf.nav.overview", I::overview, "shop.read"),
        item("/shop/registers", "sf.nav.registers", I::registers, "shop.read"),
        item("/shop/online", "sf.nav.online", I::online, "shop.read"),
        item("/shop/barcodes", "sf.nav.barcodes", I::barcodes, "shop.read"),
        item("/shop/serials", "sf.nav.serials", I::serials, "inventory.read"),
        item("/shop/purchases", "sf.nav.purchases", I::purchases, "shop.read"),
        item("/shop/suppliers", "sf.nav.suppliers", I::suppliers, "shop.read"),
        item("/shop/partners", "tp.nav", I::partners, "shop.read"),
        item("/shop/expenses", "sf.nav.expenses", I::expenses, "shop.read"),
        item("/shop/reports", "sf.nav.reports", I::reports, "shop.manage"),
        item("/shop/settings", "sf.nav.settings", I::shopSettings, "shop.read")}},
      {QStringLiteral("desk.nav.catalogue"),
       {item("/products", "desk.nav.products", I::products, "products.read"),
        item("/categories", "desk.nav.categories", I::categories, "categories.manage"),
        item("/inventory", "desk.nav.inventory", I::inventory, "inventory.read")}},
      {QStringLiteral("desk.nav.selling"),
       {item("/orders", "desk.nav.orders", I::orders, "orders.read"),
        item("/inbox", "desk.nav.inbox", I::inbox, "messenger.read"),
        item("/shipments", "desk.nav.shipments", I::shipments, "shipments.read"),
        item("/transactions", "desk.nav.transactions", I::transactions, "payments.read"),
        item("/customers", "desk.nav.customers", I::customers, "customers.read"),
        item("/discounts", "desk.nav.discounts", I::discounts, "discounts.read")}},
      {QStringLiteral("desk.nav.books"), {item("/accounts", "m.accountsTitle", I::accounts, "accounts.read")}},
      {QStringLiteral("desk.nav.settings"),
       {item("/settings/store", "desk.nav.store", I::store, "store.read"),
        item("/settings/invoice", "desk.nav.invoice", I::invoice, "store.read"),
        item("/settings/ai", "m.aiSettingsTitle", I::ai, "store.read"),
        item("/settings/payments", "desk.nav.payments", I::payments, "payments.read"),
        item("/settings/shipping", "desk.nav.shipping", I::shipping, "shipments.read", {QStringLiteral("store.read")}),
        item("/settings/team", "desk.nav.team", I::team, "team.manage"),
        item("/settings/security", "desk.nav.security", I::security, "")}},
  };
}

}  // namespace

// The two conditions add up: analytics needs store.read and also has to pass canAny() on
// analytics.read and orders.read.
bool NavItem::allowed(const ShopAccess& access) const {
  if (!permission.isEmpty() && !access.can(permission)) return false;
  return anyOf.empty() || access.canAny(anyOf);
}

// The local static is initialised once, even with several threads calling, so the returned
// reference stays valid while the program runs.
const std::vector<NavGroup>& navTable() {
  static const std::vector<NavGroup> table = makeTable();
  return table;
}

bool counterOnly(const ShopAccess& access, bool posLock) { return posLock || access.dto.posOnly; }

bool counterOnly(bool posLock, const AsyncValue<std::optional<ShopAccess>>& access) {
  // Two levels can be missing: no value at all (null pointer), or a value that holds no access
  // (empty optional). Both are checked before the flag is read.
  const std::optional<ShopAccess>* known = access.valueOrPrevious();
  return posLock || (known != nullptr && known->has_value() && (*known)->dto.posOnly);
}

// The longest matching entry wins, so an entry placed below another one would take precedence
// whatever their order in the table.
std::optional<QString> navLabelFor(const QString& path) {
  std::optional<QString> best;
  qsizetype bestLength = -1;
  for (const NavGroup& group : navTable()) {
    for (const NavItem& item : group.items) {
      // The slash is added before comparing so that only whole segments match: "/orders/new" lies
      // under "/orders", "/orders-old" does not.
      const bool under = path == item.path || path.startsWith(item.path + QLatin1Char('/'));
      if (under && item.path.size() > bestLength) {
        best = item.label;
        bestLength = item.path.size();
      }
    }
  }
  return best;
}

// Keeps the table's order for both groups and entries.
std::vector<NavGroup> navFor(const ShopAccess& access, bool posLock) {
  const bool counter = counterOnly(access, posLock);
  std::vector<NavGroup> out;
  for (const NavGroup& group : navTable()) {
    NavGroup kept{group.label, {}};
    for (const NavItem& it : group.items) {
      if (!it.allowed(access)) continue;
      // Counter-only mode only narrows what the permissions already allow. With pos.sell as the
      // sole permission it leaves "/pos/sell" and "/pos/quotations" in the floor group, and
      // "/settings/security", which needs none, in the settings group.
      if (counter && group.label != kFloorGroup && it.path != kSecurity) continue;
      kept.items.push_back(it);
    }
    // A group with nothing left is dropped, so the rail gets no heading without entries.
    if (!kept.items.empty()) out.push_back(std::move(kept));
  }
  return out;
}

// The order of the tests decides. Outside counter-only mode store.read leads to "/home", and
// orders.read without it to "/orders". Everyone else, including a member with neither of the two,
// goes to the till with pos.sell and to the shift page without it.
QString homeFor(const ShopAccess& access, bool posLock) {
  const bool counter = counterOnly(access, posLock);
  const bool store = access.can(QStringLiteral("store.read"));
  if (!counter && !store && access.can(QStringLiteral("orders.read"))) return QStringLiteral("/orders");
  if (!counter && store) return QStringLiteral("/home");
  if (access.can(QStringLiteral("pos.sell"))) return QStringLiteral("/pos/sell");
  return QStringLiteral("/pos/shift");
}

}  // namespace ivrelt
