#include "demo_data.h"

#include "demo_account.h"
#include "demo_accounts.h"
#include "demo_analytics.h"
#include "demo_barcodes.h"
#include "demo_categories.h"
#include "demo_customers.h"
#include "demo_discounts.h"
#include "demo_dues.h"
#include "demo_expenses.h"
#include "demo_inbox.h"
#include "demo_inventory.h"
#include "demo_ledgers.h"
#include "demo_notifications.h"
#include "demo_online.h"
#include "demo_connections.h"
#include "demo_couriers.h"
#include "demo_payments.h"
#include "demo_settings.h"
#include "demo_shop_floor.h"
#include "demo_team.h"

#include "demo_order_actions.h"
#include "demo_partners.h"
#include "demo_purchases.h"
#include "demo_shipping.h"
#include "demo_suppliers.h"

#include <QDateTime>

#include <string>

#include "demo_orders.h"
#include "demo_phone_orders.h"

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

Json platforms() { return {{"android", "1.0.0"}, {"ios", "1.0.0"}, {"windows", "1.0.0"}, {"linux", "1.0.0"}}; }

Json user() {
  return {{"id", "demo-user"},        {"status", "ACTIVE"},  {"twoFactorEnabled", false}, {"emailVerified", true},
          {"email", kDemoIdentifier}, {"firstName", "Demo"}, {"lastName", "Owner"}};
}

Json shops() {
  return Json::array({{{"id", "demo-shop-1"},
                       {"slug", "corner-store"},
                       {"name", "Corner Store"},
                       {"role", "OWNER"},
                       {"status", "ACTIVE"}},
                      {{"id", "demo-shop-2"},
                       {"slug", "market-stall"},
                       {"name", "Market Stall"},
                       {"role", "OWNER"},
                       {"status", "ACTIVE"}}});
}

Json session() {
  return {{"accessToken", "demo-access"},
          {"expiresIn", 3600},
          {"tokenType", "Bearer"},
          {"user", user()},
          {"tenants", shops()},
          {"refreshToken", "demo-refresh"},
          {"refreshExpiresAt", "2099-01-01T00:00:00.000Z"}};
}

FakeAnswer refused(int status, const char* code, const char* message) {
  return FakeAnswer::json({{"code", code}, {"message", message}}, status);
}

Json bodyOf(const FakeRequest& request) {
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

// The shop owner's rights: everything the program asks a member's access for, so that the demo
// account can reach what an owner reaches (the counter lock of the devices dialog among them).
Json ownerBaseRights() {
  return Json::array({"store.read",        "store.update",     "analytics.read",    "orders.read",
                      "orders.create",     "orders.update",    "orders.cancel",     "orders.refund",
                      "inbox.read",        "messenger.read",   "shop.read",         "shop.manage",
                      "pos.sell",          "pos.refund",       "pos.discount",      "pos.drawer",
                      "products.read",     "products.create",  "products.update",   "products.delete",
                      "categories.manage", "inventory.read",   "shipments.read",    "shipments.manage",
                      "payments.read",     "payments.refund",  "payments.settings", "shipping.settings",
                      "customers.read",    "discounts.read",   "accounts.read",     "team.manage",
                      "media.upload",      "purchases.manage", "accounts.manage",   "inventory.adjust"});
}

// Taking and correcting customers' dues at the counter, and running the discounts, beside the rest.
Json ownerPermissions() {
  Json rights = ownerBaseRights();
  rights.push_back("dues.manage");
  rights.push_back("discounts.manage");
  return rights;
}

std::string text(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::shared_ptr<DemoShop> scriptDemo(test::FakeService& service, std::shared_ptr<DemoShop> shop) {
  // The service's clock is this computer's: the till dates its sales by it.
  service.on("GET", "/api/v1/app/config", [](const FakeRequest&) {
    return FakeAnswer::json(
        {{"minSupported", platforms()},
         {"latest", platforms()},
         {"pushEnabled", false},
         {"downloads", Json::object()},
         {"serverTime", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}});
  });
  service.on("POST", "/api/v1/app/auth/login", [](const FakeRequest& r) {
    const Json body = bodyOf(r);
    if (text(body, "identifier") != kDemoIdentifier || text(body, "password") != kDemoPassword) {
      return refused(401, "INVALID_CREDENTIALS", "That email or phone and password do not match.");
    }
    return FakeAnswer::json(session());
  });
  service.on("POST", "/api/v1/app/auth/otp/request", FakeAnswer::json({{"message", "Code sent"}}));
  service.on("POST", "/api/v1/app/auth/otp/verify", [](const FakeRequest& r) {
    if (text(bodyOf(r), "code") != "123456") return refused(401, "OTP_INVALID", "That code is not right.");
    return FakeAnswer::json(session());
  });
  service.on("POST", "/api/v1/app/auth/qr",
             FakeAnswer::json({{"id", "demo-qr"},
                               {"qr", "ivrelt-demo://sign-in/demo-qr"},
                               {"pollSecret", "demo-poll"},
                               {"expiresIn", 120}}));
  service.on("POST", "/api/v1/app/auth/qr/poll", FakeAnswer::json({{"status", "PENDING"}}));
  service.on("POST", "/api/v1/app/auth/refresh",
             FakeAnswer::json({{"accessToken", "demo-access"},
                               {"expiresIn", 3600},
                               {"tokenType", "Bearer"},
                               {"refreshExpiresAt", "2099-01-01T00:00:00.000Z"}}));
  service.on("POST", "/api/v1/app/auth/logout", FakeAnswer::json({{"message", "Signed out"}}));
  scriptAccount(service, {.user = user(), .password = kDemoPassword});
  scriptTeam(service, "demo-user");
  service.on("GET", "/api/v1/app/me/shops", FakeAnswer::json(shops()));
  service.on("GET", "/api/v1/app/me/access", [](const FakeRequest& r) {
    return FakeAnswer::json({{"tenantId", r.header("x-tenant-id").value_or("")},
                             {"role", "OWNER"},
                             {"posOnly", false},
                             {"permissions", ownerPermissions()}});
  });
  // The live events of a shop: the stream stays open and quiet, so that the program does not
  // keep asking for it again.
  service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
  scriptNotifications(service);
  scriptInbox(service);
  if (!shop) shop = std::make_shared<DemoShop>();
  scriptCounter(service, shop);
  ProductCreated created = scriptProducts(service, shop);
  scriptCategories(service, shop);
  scriptCounterStock(service, shop);
  scriptProductEditor(service, shop, std::move(created));
  // After the counter's stock and the editor's adjustment: the inventory's stock answers both.
  scriptInventory(service, shop);
  scriptOnline(service, shop);
  scriptExpenses(service);
  auto orders = makeOrderStore(shop->catalogue(), kDemoShop, QDateTime::currentMSecsSinceEpoch());
  scriptOrders(service, orders);
  scriptPhoneOrders(service, shop->catalogue(), orders);
  scriptOrderActions(service, orders);
  scriptShipping(service, orders);
  scriptPurchases(service, scriptSuppliers(service));
  scriptPartners(service);
  scriptAccounts(service);
  scriptAnalytics(service);
  scriptCustomers(service, orders);
  scriptLedgerReports(service);
  // After the counter: its own dues routes give way to the dues area's fuller book.
  scriptDues(service, shop);
  // After the suppliers, whose item search asks the same list.
  scriptBarcodes(service, shop);
  scriptPayments(service, orders);
  scriptPaymentConnections(service);
  scriptCourierConnections(service);
  scriptDiscounts(service, QDateTime::currentMSecsSinceEpoch());
  // After the counter, whose short store record gives way to the whole one.
  scriptSettings(service);
  // After the counter: its settings give way to the shop settings that a save writes.
  scriptShopFloor(service);
  return shop;
}

}  // namespace ivrelt::demo
