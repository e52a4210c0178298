/*
 * Checks the route table by matching real locations against it and looking at the deepest route of
 * the chain that comes back. The first two tests go through matched(), which flattens a match into
 * pattern, screen name, depth and parameters; the last one drives a Router with a RouterView and
 * looks at the widgets it shows. Route order and nesting matter here, since a literal path and a
 * parameter path can both fit one location, and shells count as levels of their own.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/router/routes.h"
#include "core/ui/screen_elements.h"
#include "l10n/strings.h"
#include "print_qt.h"

namespace ivrelt {
namespace {

// Looks for the exact pattern text, such as "/orders/:id", not for a location that fits it. A
// pattern missing from the table gives a null QString, which compares equal to the empty screen of
// a failed match.
QString screenOf(const QString& pattern) {
  for (const auto& info : routeTable()) {
    if (info.path == pattern) return info.screen;
  }
  return {};
}

struct Built {
  QString pattern;
  QString screen;
  std::size_t depth = 0;
  QMap<QString, QString> params;
};

// Only the path takes part in matching, so "/orders/5?status=PENDING" is matched as "/orders/5".
// The last level is the page itself and the ones before it are its parents and shells. With no
// match the result is a default Built, with depth 0 and empty texts.
Built matched(const std::vector<Route>& table, const QString& location) {
  const auto chain = matchRoutes(table, Location::parse(location).path);
  if (!chain) return {};
  return {chain->levels.back().pattern, screenOf(chain->levels.back().pattern), chain->levels.size(), chain->params};
}

TEST(Routes, BuildersEscapeTheIdIntoOneSegmentThatMatchesItsRoute) {
  // The id holds the characters that would otherwise end a segment or start a query or fragment,
  // plus a space and a bare percent sign. Left raw, its "/" would split it into two segments and
  // its "?" would cut the path short.
  const QString id = QStringLiteral("a/b?c=1&d#e f%");
  const QString escaped = QStringLiteral("a%2Fb%3Fc%3D1%26d%23e%20f%25");
  struct Case {
    QString path;
    const char* prefix;
    const char* pattern;
    const char* param;
  };
  const std::vector<Case> cases = {
      {Routes::order(id), "/orders/", "/orders/:id", "id"},
      {Routes::product(id), "/products/", "/products/:id", "id"},
      {Routes::customer(id), "/customers/", "/customers/:id", "id"},
      {Routes::thread(id), "/inbox/", "/inbox/:id", "id"},
      {Routes::sale(id), "/pos/sales/", "/pos/sales/:id", "id"},
      {Routes::session(id), "/pos/shift/", "/pos/shift/:id", "id"},
      {Routes::quotation(id), "/pos/quotations/", "/pos/quotations/:id", "id"},
      {Routes::ledger(id), "/pos/dues/", "/pos/dues/:customerId", "customerId"},
      {Routes::purchase(id), "/shop/purchases/", "/shop/purchases/:id", "id"},
      {Routes::supplier(id), "/shop/suppliers/", "/shop/suppliers/:id", "id"},
      {Routes::partner(id), "/shop/partners/", "/shop/partners/:id", "id"},
  };
  const auto table = buildRouteTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(c.path, QString::fromLatin1(c.prefix) + escaped);
    const Built b = matched(table, c.path);
    EXPECT_EQ(b.pattern, QString::fromLatin1(c.pattern));
    // The parameter has to come back decoded, equal to the id that went in, so the escaping is
    // undone exactly once.
    EXPECT_EQ(b.params.value(QString::fromLatin1(c.param)), id);
  }
  EXPECT_EQ(Routes::order(QStringLiteral("new")), "/orders/new") << "plain ids stay readable";
}

TEST(Routes, TableOrderPlacementAndShells) {
  struct Case {
    const char* location;
    const char* screen;
    std::size_t depth;  // levels: shells, parents and the page
  };
  // The literal routes have to win over their parameter siblings: "/orders/new" is a page of its
  // own at depth 2, while "/orders/5" is a child of the orders page at depth 3. A null screen with
  // depth 0 means that nothing matches, as for "/pos", which has pages below it but none itself.
  const std::vector<Case> cases = {
      {"/splash", "SplashScreen", 1},
      {"/set-password", "SetPasswordScreen", 1},
      {"/start", "StartScreen", 2},
      {"/orders/new", "PhoneOrderScreen", 2},
      {"/orders", "OrdersScreen", 2},
      {"/orders/5?status=PENDING", "OrdersScreen", 3},
      {"/products/new", "ProductEditorScreen", 2},
      {"/products/9", "ProductEditorScreen", 3},
      {"/inbox/t1", "InboxScreen", 3},
      {"/shop/purchases/new?supplier=s1", "PurchaseEditorScreen", 2},
      {"/shop/purchases/p1/edit", "PurchaseEditorScreen", 2},
      {"/shop/purchases/p1", "PurchaseScreen", 2},
      {"/shop/reports/ledgers", "LedgerReportsScreen", 2},
      {"/shop/registers", "ShiftScreen", 2},
      {"/settings/security", "SecurityScreen", 2},
      {"/pos/sell", "TillScreen", 3},
      {"/pos/shift", "ShiftScreen", 3},
      {"/pos/dues/c1", "DueLedgerScreen", 4},
      {"/pos", nullptr, 0},
      {"/orders/5/items", nullptr, 0},
  };
  const auto table = buildRouteTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const Built b = matched(table, QString::fromLatin1(c.location));
    EXPECT_EQ(b.screen, c.screen ? QString::fromLatin1(c.screen) : QString());
    EXPECT_EQ(b.depth, c.depth);
  }
}

TEST(Routes, ScreensPlugInAndTheRestShowPlaceholders) {
  int shells = 0;
  int gates = 0;
  RouteScreens screens;
  screens.appShell = [&shells](const RouteMatch&, QWidget* area) -> QWidget* {
    ++shells;
    auto* frame = new QWidget;
    // A shell builder receives the area for its inner pages and must put it into its own widget.
    // The parent then owns the area and deletes it along with the frame.
    area->setParent(frame);
    return frame;
  };
  screens.posGate = [&gates](const RouteMatch&, QWidget* area) -> QWidget* {
    ++gates;
    auto* frame = new QWidget;
    area->setParent(frame);
    return frame;
  };
  QString shownSupplier;
  screens.pages.insert("/shop/purchases/new", [&shownSupplier](const RouteMatch& m) -> QWidget* {
    // The fallback "none" makes a missing supplier visible, which the last navigation relies on.
    shownSupplier = m.query.value("supplier").value_or("none");
    return new QLabel("editor");
  });

  Router router({.routes = buildRouteTable(screens)});
  RouterView view(&router);
  router.go("/pos/sell");
  // Both locations lie under the same two shells, so only the page is exchanged and each counter
  // stays at 1.
  router.go("/pos/sales/s1");
  EXPECT_EQ(shells, 1);
  EXPECT_EQ(gates, 1);
  auto* placeholder = qobject_cast<PlaceholderPage*>(view.currentPage());
  ASSERT_NE(placeholder, nullptr);
  // Not a type name: the kit's empty state titled as the rail names the page.
  EXPECT_EQ(placeholder->title(), PosStrings()("shell.sales"));
  EXPECT_NE(placeholder->findChild<EmptyState*>(), nullptr);

  router.go("/shop/purchases/new?supplier=s%201");
  EXPECT_EQ(shownSupplier, "s 1");
  EXPECT_TRUE(qobject_cast<QLabel*>(view.currentPage()));
  // Had the page been built again, its builder would have found no supplier and written "none".
  // The unchanged "s 1" shows that it was not called.
  router.go("/shop/purchases/new");
  EXPECT_EQ(shownSupplier, "s 1") << "same page, only the query changed";
  EXPECT_EQ(shells, 1);
  // Objects released with deleteLater wait for an event loop, and the test runs none of its own
  // here. Any still waiting are destroyed now, while the router and the view exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace ivrelt
