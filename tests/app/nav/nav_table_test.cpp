/*
 * Checks the navigation rail's table and the rules drawn from it: which entries a member sees,
 * when the app is cut down to the counter, which title a page carries and where a member lands.
 * The tests build a ShopAccess from permission strings and pass it to plain functions, with no
 * widgets or service. Several checks tie the rail to the route table and the redirect rules, so a
 * change to a route, a permission or a label key can fail here although the rail itself was not
 * touched.
 */
#include "app/nav/nav_table.h"

#include <gtest/gtest.h>
#include <QSet>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/router/redirect_rules.h"
#include "app/router/routes.h"
#include "core/api/generated/models/account.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// `posOnly` is the member's own counter-only flag; the device's lock is not part of the access and
// is passed separately to the functions under test.
ShopAccess access(std::vector<const char*> permissions, bool posOnly = false) {
  api::AppAccessDto dto;
  dto.tenantId = QStringLiteral("s-1");
  dto.posOnly = posOnly;
  for (const char* p : permissions) dto.permissions.push_back(QString::fromLatin1(p));
  return ShopAccess(dto);
}

// Flattens the groups in rail order, so comparing the result checks the order of the entries as
// well as their presence.
std::vector<std::string> paths(const std::vector<NavGroup>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups)
    for (const auto& i : g.items) out.push_back(i.path.toStdString());
  return out;
}

std::vector<std::string> groupLabels(const std::vector<NavGroup>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.label.toStdString());
  return out;
}

// Labels are keys into the strings, not texts, so a mistyped key shows up here as one that English
// lacks. The shell's paths are gathered first, because an entry that pointed outside the shell
// would lead away from the rail.
TEST(NavTable, EveryEntryOpensAShellPageAndHasAText) {
  QSet<QString> shellPaths;
  for (const auto& r : routeTable())
    if (r.placement != RoutePlacement::outsideShell) shellPaths.insert(r.path);
  const PosStrings english(QStringLiteral("en"));
  std::size_t count = 0;
  for (const auto& g : navTable()) {
    EXPECT_TRUE(english.has(g.label)) << g.label.toStdString();
    for (const auto& i : g.items) {
      ++count;
      EXPECT_TRUE(shellPaths.contains(i.path)) << i.path.toStdString();
      EXPECT_TRUE(english.has(i.label)) << i.label.toStdString();
    }
  }
  // The totals are pinned on purpose: adding or removing an entry or a group means changing these
  // numbers too.
  EXPECT_EQ(navTable().size(), 7u);
  EXPECT_EQ(count, 38u);
}

TEST(NavItem, NeedsItsPermissionAndOneOfItsAlternatives) {
  const auto find = [](const char* path) {
    for (const auto& g : navTable())
      for (const auto& i : g.items)
        if (i.path == QLatin1String(path)) return i;
    // An unknown path throws, so a renamed entry fails the test instead of passing as "not
    // allowed".
    throw std::runtime_error(path);
  };
  struct Case {
    const char* path;
    std::vector<const char*> permissions;
    bool allowed;
  };
  // "/analytics" needs store.read together with either analytics.read or orders.read; both
  // alternatives without store.read are not enough. "/settings/shipping" needs both of its
  // permissions, "/settings/security" none, and permission names are case-sensitive.
  const std::vector<Case> cases = {
      {"/analytics", {"store.read", "analytics.read"}, true},
      {"/analytics", {"store.read", "orders.read"}, true},
      {"/analytics", {"store.read"}, false},
      {"/analytics", {"analytics.read", "orders.read"}, false},
      {"/settings/shipping", {"shipments.read", "store.read"}, true},
      {"/settings/shipping", {"shipments.read"}, false},
      {"/settings/shipping", {"store.read"}, false},
      {"/settings/security", {}, true},
      {"/orders", {"Orders.Read"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(find(c.path).allowed(access(c.permissions)), c.allowed) << c.path;
}

TEST(NavFor, KeepsAllowedItemsAndCutsToTheCounterInCounterMode) {
  const std::vector<const char*> manager = {"store.read", "orders.read", "pos.sell", "shop.read", "team.manage"};

  const auto full = navFor(access(manager), false);
  // Five of the table's seven groups remain, as a group left without allowed entries disappears
  // with its label. The indexes used below follow this order.
  EXPECT_EQ(groupLabels(full), (std::vector<std::string>{"desk.nav.shop", "desk.nav.floor", "sf.nav.group",
                                                         "desk.nav.selling", "desk.nav.settings"}));
  EXPECT_EQ(paths({full[0]}), (std::vector<std::string>{"/home", "/analytics"}));
  EXPECT_EQ(paths({full[3]}), (std::vector<std::string>{"/orders"}));
  EXPECT_EQ(paths({full[4]}), (std::vector<std::string>{"/settings/store", "/settings/invoice", "/settings/ai",
                                                        "/settings/team", "/settings/security"}));

  // What the same manager keeps in counter mode: "/home", "/analytics" and "/orders" go although
  // the permissions allow them, and of the settings only security stays.
  const std::vector<std::string> counter = {"/pos/sell",       "/pos/shift", "/pos/sales",
                                            "/pos/quotations", "/pos/dues",  "/settings/security"};
  // The device's lock and the member's own flag cut the same way.
  for (const auto& groups : {navFor(access(manager), true), navFor(access(manager, true), false)}) {
    EXPECT_EQ(groupLabels(groups), (std::vector<std::string>{"desk.nav.floor", "desk.nav.settings"}));
    EXPECT_EQ(paths(groups), counter);
  }

  // With no permissions at all, the one entry that asks for none is still there.
  EXPECT_EQ(paths(navFor(access({}), false)), (std::vector<std::string>{"/settings/security"}));
}

TEST(CounterOnly, TheLockOrTheKnownAccessAlsoWhenCachedDuringAReloadOrAfterAFailedRefresh) {
  using Value = AsyncValue<std::optional<ShopAccess>>;
  // The outer AsyncValue says how far loading has come; the inner optional is empty when no shop
  // is active, which is an answer and not a wait.
  const auto known = [](bool posOnly) { return Value::data(std::optional<ShopAccess>(access({}, posOnly))); };
  const auto failed = std::make_exception_ptr(std::runtime_error("refresh failed"));
  struct Case {
    const char* name;
    bool posLock;
    Value value;
    bool counter;
  };
  // The lock decides by itself, even before the access is known. Without it the last known access
  // counts: toLoading() and toError() keep the earlier value, so a failed refresh does not hand a
  // counter-only member the full rail. Where nothing was ever known, the answer is no.
  const Case cases[] = {
      {"locked while loading", true, Value::loading(), true},
      {"member counter-only", false, known(true), true},
      {"member not counter-only", false, known(false), false},
      {"cached counter-only while reloading", false, known(true).toLoading(), true},
      {"cached counter-only after a failed refresh", false, known(true).toError(failed), true},
      {"nothing known yet", false, Value::loading(), false},
      {"failed without a cached access", false, Value::failure(failed), false},
      {"no active shop", false, Value::data(std::nullopt), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(counterOnly(c.posLock, c.value), c.counter);
    // The rail follows the same rule as the header and the router.
    if (const auto* value = c.value.valueOrPrevious(); value && *value) {
      // Two different gaps skip this check: a null pointer where no access was ever loaded, and an
      // empty optional where no shop is active. This overload takes the access first and the lock
      // second.
      EXPECT_EQ(counterOnly(**value, c.posLock), c.counter);
    }
  }
}

// Lying below an entry goes by whole path segments: "/orders/new" belongs to "/orders", while
// "/ordersx" merely starts with the same letters and gets no label.
TEST(NavLabelFor, APageTakesItsEntrysLabelOrThatOfTheEntryItLiesBelow) {
  EXPECT_EQ(navLabelFor(QStringLiteral("/orders")), QStringLiteral("desk.nav.orders"));
  EXPECT_EQ(navLabelFor(QStringLiteral("/orders/new")), QStringLiteral("desk.nav.orders"));
  EXPECT_EQ(navLabelFor(QStringLiteral("/shop/reports/ledgers")), QStringLiteral("sf.nav.reports"));
  EXPECT_EQ(navLabelFor(QStringLiteral("/pos/sales/:id")), QStringLiteral("shell.sales"));
  EXPECT_EQ(navLabelFor(QStringLiteral("/ordersx")), std::nullopt);
  // Every page of the shell has a title from the rail.
  for (const RouteInfo& info : routeTable()) {
    // "/start" is exempt by name. A new shell page needs a rail entry at its own path or above it,
    // or the check below fails.
    if (info.placement == RoutePlacement::outsideShell || info.path == QLatin1String("/start")) continue;
    EXPECT_TRUE(navLabelFor(info.path).has_value()) << info.path.toStdString();
  }
}

TEST(HomeFor, LandsWhereTheMemberMayWork) {
  struct Case {
    std::vector<const char*> permissions;
    bool posOnly;
    bool posLock;
    const char* expected;
  };
  // In counter mode, by flag or by lock, pos.sell leads to the till and its absence to the shift
  // page, whatever else is allowed. Otherwise store.read leads to "/home" even beside orders.read,
  // and orders.read or pos.sell alone to its own page. A member with no permissions still lands on
  // "/pos/shift", so the result is never empty.
  const std::vector<Case> cases = {
      {{"orders.read"}, false, false, "/orders"},
      {{"orders.read", "store.read"}, false, false, "/home"},
      {{"store.read"}, false, false, "/home"},
      {{"store.read", "pos.sell"}, true, false, "/pos/sell"},
      {{"store.read", "orders.read"}, true, false, "/pos/shift"},
      {{"store.read", "pos.sell"}, false, true, "/pos/sell"},
      {{"orders.read"}, false, true, "/pos/shift"},
      {{"pos.sell"}, false, false, "/pos/sell"},
      {{}, false, false, "/pos/shift"},
  };
  for (const auto& c : cases) {
    const QString home = homeFor(access(c.permissions, c.posOnly), c.posLock);
    EXPECT_EQ(home.toStdString(), c.expected);
    // A landing page that the redirect rules would send back to "/start" would loop.
    if (c.posOnly || c.posLock) {
      EXPECT_TRUE(counterRoute(home)) << c.expected;
    }
  }
}

}  // namespace
}  // namespace ivrelt
