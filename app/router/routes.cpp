/*
 * Describes the app's paths as flat rows and turns them into the nested tree the router matches.
 * buildRouteTable sorts the rows by placement into three lists, place hangs a row that names a
 * parent under it, and routeFor picks a frame, a page or a placeholder for each. The counter list
 * goes into a frame of its own inside the app frame. Within a placement, row order is match order,
 * so a literal row must come before a parameter row that would take its path.
 */
#include "app/router/routes.h"

#include <QVBoxLayout>
#include <QWidget>

#include "app/nav/nav_table.h"
#include "app/router/location.h"
#include "app/router/router_view.h"

namespace ivrelt {

namespace {

// The id stays one segment: order("a/b") gives "/orders/a%2Fb", and matching decodes the parameter
// back to "a/b". The prefix has to end with a slash.
QString under(const char* prefix, const QString& id) { return QString::fromLatin1(prefix) + percentEncodeSegment(id); }

}  // namespace

QString Routes::order(const QString& id) { return under("/orders/", id); }
QString Routes::product(const QString& id) { return under("/products/", id); }
QString Routes::customer(const QString& id) { return under("/customers/", id); }
QString Routes::thread(const QString& id) { return under("/inbox/", id); }
QString Routes::sale(const QString& id) { return under("/pos/sales/", id); }
QString Routes::session(const QString& id) { return under("/pos/shift/", id); }
QString Routes::quotation(const QString& id) { return under("/pos/quotations/", id); }
QString Routes::ledger(const QString& customerId) { return under("/pos/dues/", customerId); }
QString Routes::purchase(const QString& id) { return under("/shop/purchases/", id); }
QString Routes::supplier(const QString& id) { return under("/shop/suppliers/", id); }
QString Routes::partner(const QString& id) { return under("/shop/partners/", id); }

const std::vector<RouteInfo>& routeTable() {
  using P = RoutePlacement;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<RouteInfo> table = [] {
    std::vector<RouteInfo> t;
    // A row with a parent still gives its full path, which must begin with the parent's pattern,
    // because routeFor cuts off that many characters.
    const auto add = [&t](const char* path, const char* screen, P placement, const char* parent = "") {
      t.push_back({QString::fromLatin1(path), QString::fromLatin1(parent), QString::fromLatin1(screen), placement});
    };
    add("/splash", "SplashScreen", P::outsideShell);
    add("/gate", "GateScreen", P::outsideShell);
    add("/sign-in", "SignInScreen", P::outsideShell);
    add("/shops", "ShopPickerScreen", P::outsideShell);
    add("/set-password", "SetPasswordScreen", P::outsideShell);

    add("/start", "StartScreen", P::shell);
    add("/home", "HomeScreen", P::shell);
    add("/analytics", "AnalyticsScreen", P::shell);
    add("/accounts", "AccountsScreen", P::shell);
    add("/notifications", "NotificationsScreen", P::shell);
    // Must stand before "/orders", not just before "/orders/:id": the id row is nested in
    // "/orders", so it is tried as part of that route and would take "new" for an id.
    add("/orders/new", "PhoneOrderScreen", P::shell);
    add("/orders", "OrdersScreen", P::shell);
    // Naming the parent keeps the "/orders" page alive while a single order is open.
    add("/orders/:id", "OrdersScreen", P::shell, "/orders");
    add("/products/new", "ProductEditorScreen", P::shell);
    add("/products", "ProductsScreen", P::shell);
    add("/products/:id", "ProductEditorScreen", P::shell, "/products");
    add("/categories", "CategoriesScreen", P::shell);
    add("/inventory", "InventoryScreen", P::shell);
    add("/customers", "CustomersScreen", P::shell);
    add("/customers/:id", "CustomersScreen", P::shell, "/customers");
    add("/discounts", "DiscountsScreen", P::shell);
    add("/inbox", "InboxScreen", P::shell);
    add("/inbox/:id", "InboxScreen", P::shell, "/inbox");
    add("/shipments", "ShipmentsScreen", P::shell);
    add("/transactions", "TransactionsScreen", P::shell);
    add("/settings/store", "StoreSettingsScreen", P::shell);
    add("/settings/payments", "PaymentSettingsScreen", P::shell);
    add("/settings/shipping", "ShippingSettingsScreen", P::shell);
    add("/settings/invoice", "InvoiceSettingsScreen", P::shell);
    add("/settings/ai", "AiSettingsScreen", P::shell);
    add("/shop/settings", "ShopSettingsScreen", P::shell);
    add("/shop/overview", "ShopOverviewScreen", P::shell);
    // Shares its screen name with "/pos/shift", but screens are looked up by path, so each of the
    // two can be given its own.
    add("/shop/registers", "ShiftScreen", P::shell);
    add("/shop/purchases", "PurchasesScreen", P::shell);
    add("/shop/purchases/new", "PurchaseEditorScreen", P::shell);
    add("/shop/purchases/:id/edit", "PurchaseEditorScreen", P::shell);
    // With no parent named, this page replaces the list instead of covering it. The edit row has
    // four segments and this one three, so neither can take the other's path;
    // "/shop/purchases/new" also has three and has to come first.
    add("/shop/purchases/:id", "PurchaseScreen", P::shell);
    add("/shop/suppliers", "SuppliersScreen", P::shell);
    add("/shop/expenses", "ExpensesScreen", P::shell);
    add("/shop/online", "OnlineScreen", P::shell);
    add("/shop/barcodes", "BarcodesScreen", P::shell);
    add("/shop/serials", "SerialsScreen", P::shell);
    add("/shop/reports", "ReportsScreen", P::shell);
    add("/shop/reports/ledgers", "LedgerReportsScreen", P::shell);
    add("/shop/suppliers/:id", "SupplierScreen", P::shell);
    add("/shop/partners", "PartnersScreen", P::shell);
    add("/shop/partners/:id", "PartnerScreen", P::shell);
    add("/settings/team", "TeamScreen", P::shell);
    // Stands in the app frame with the other settings, yet counterRoute allows it in counter-only
    // mode, as it does "/start".
    add("/settings/security", "SecurityScreen", P::shell);

    // counterRoute allows the counter rows by their "/pos/" prefix; a row here with another prefix
    // would be sent to "/start" in counter-only mode.
    add("/pos/sell", "TillScreen", P::counter);
    add("/pos/today", "TodayScreen", P::counter);
    add("/pos/stock", "StockScreen", P::counter);
    add("/pos/shift", "ShiftScreen", P::counter);
    add("/pos/shift/:id", "SessionScreen", P::counter, "/pos/shift");
    add("/pos/sales", "SalesScreen", P::counter);
    add("/pos/sales/:id", "SaleScreen", P::counter, "/pos/sales");
    add("/pos/quotations", "QuotationsScreen", P::counter);
    add("/pos/quotations/:id", "QuotationScreen", P::counter, "/pos/quotations");
    add("/pos/dues", "DuesScreen", P::counter);
    add("/pos/dues/:customerId", "DueLedgerScreen", P::counter, "/pos/dues");
    return t;
  }();
  return table;
}

QString counterFramePattern() { return QStringLiteral("/pos"); }

namespace {

// Used where screens gives no frame of its own. It has to put childArea in its layout, or the
// child pages would have no place in it.
QWidget* bareFrame(const RouteMatch&, QWidget* childArea) {
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(childArea);
  return frame;
}

// For "/orders/:id" under "/orders" the first 8 characters go, slash included, leaving ":id". If
// the slash stayed, matching would read "/:id" as an absolute pattern.
Route routeFor(const RouteInfo& info, const RouteScreens& screens) {
  // A child's pattern is its parent's followed by its own segments.
  const QString path = info.parent.isEmpty() ? info.path : info.path.mid(info.parent.size() + 1);
  // Guards, frames and pages are all keyed by the row's full pattern, not by the shortened path.
  // If a pattern has both a frame and a page, the frame wins.
  const ExitGuard guard = screens.exitGuards.value(info.path);
  if (const auto frame = screens.frames.find(info.path); frame != screens.frames.end()) {
    return Route::framed(path, frame.value(), {}, guard);
  }
  PageBuilder build = screens.pages.value(info.path);
  if (!build) {
    // Until its screen is built the page shows its title from the rail.
    build = [key = navLabelFor(info.path).value_or(info.screen)](const RouteMatch&) -> QWidget* {
      return PlaceholderPage::titled(key);
    };
  }
  return Route::page(path, std::move(build), {}, guard);
}

// Appends the route, or nests it under its parent (always the latest route of that pattern).
void place(std::vector<Route>& level, const RouteInfo& info, const RouteScreens& screens) {
  if (!info.parent.isEmpty()) {
    // Only the top level of this list is searched, so a parent must be an earlier row of the same
    // placement that has no parent itself.
    for (auto it = level.rbegin(); it != level.rend(); ++it) {
      if (it->path == info.parent) {
        it->routes.push_back(routeFor(info, screens));
        return;
      }
    }
  }
  level.push_back(routeFor(info, screens));
}

}  // namespace

std::vector<Route> buildRouteTable(const RouteScreens& screens) {
  std::vector<Route> outside;
  std::vector<Route> shell;
  std::vector<Route> counter;
  for (const RouteInfo& info : routeTable()) {
    switch (info.placement) {
      case RoutePlacement::outsideShell:
        place(outside, info, screens);
        break;
      case RoutePlacement::shell:
        place(shell, info, screens);
        break;
      case RoutePlacement::counter:
        place(counter, info, screens);
        break;
    }
  }
  // Added before shell is moved into the app frame, so the counter frame lies inside it:
  // "/pos/sales/7" matches as app frame, counter frame, "/pos/sales", then ":id".
  shell.push_back(Route::shell(screens.posGate ? screens.posGate : FrameBuilder(bareFrame), std::move(counter)));
  outside.push_back(Route::shell(screens.appShell ? screens.appShell : FrameBuilder(bareFrame), std::move(shell)));
  return outside;
}

}  // namespace ivrelt
