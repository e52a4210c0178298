/*
 * Builds the JSON that stands for the service's answers about an order and its parts, and turns it
 * into the typed objects the tests hand to the code they check. The JSON builders that take extra
 * fields share one scheme: a full set of defaults goes through merged(), where the caller's fields
 * replace or remove defaults, so a test spells out just what differs. order() and accessWith()
 * then parse such JSON with the generated models. RecordingRefresh covers the other direction: it
 * takes the place of the refresh interface and logs calls as text for a test to compare.
 */
#pragma once
// Online orders as the service sends them, for the order detail tests.
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/account.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/api/json.h"
#include "features/orders/model/order_actions.h"

namespace ivrelt::test {

// The merge is shallow: a nested object or array in extra replaces the default one whole, so
// overriding shippingAddress with just a city drops its other keys. base is a copy, so the
// caller's object stays as it was.
inline Json merged(Json base, const Json& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null()) {
      // A null at the top level means "remove", so a fixture cannot carry an explicit null there.
      // Removing a key that base lacks changes nothing.
      base.erase(it.key());
    } else {
      base[it.key()] = it.value();
    }
  }
  return base;
}

inline Json orderItemJson(const std::string& id, const std::string& name, int quantity, const std::string& unit,
                          Json extra = Json::object()) {
  // lineTotal fits a quantity of 1 at any price and two pieces at 500.00, which give 1000.00.
  // Another combination needs its own lineTotal in extra.
  return merged(Json{{"id", id},
                     {"name", name},
                     {"sku", "SKU-" + id},
                     {"unitPrice", unit},
                     {"quantity", quantity},
                     {"lineTotal", unit == "500.00" ? (quantity == 2 ? "1000.00" : "500.00") : unit},
                     {"fulfilledQuantity", 0},
                     {"refundedQuantity", 0}},
                extra);
}

// A pending, unpaid order #1042 of 1250.00 placed at 08:00 UTC of 15 Dec 2026, which may be
// confirmed or cancelled; the rest as given (a null value removes a field).
inline Json orderJson(Json extra = Json::object()) {
  // The defaults add up: 2 x 500.00 + 180.00 = 1180.00, plus 70.00 shipping = 1250.00. Nothing is
  // recomputed after an override, so a test that changes items or one total keeps the other totals
  // as they stand here.
  Json order{{"id", "o-1"},
             {"orderNumber", "1042"},
             {"status", "PENDING"},
             {"paymentStatus", "UNPAID"},
             {"fulfillmentStatus", "UNFULFILLED"},
             {"source", "STOREFRONT"},
             {"phone", "+880 1712-345678"},
             {"currency", "BDT"},
             {"subtotal", "1180.00"},
             {"discountTotal", "0.00"},
             {"shippingTotal", "70.00"},
             {"taxTotal", "0.00"},
             {"grandTotal", "1250.00"},
             {"totalPaid", "0.00"},
             {"totalRefunded", "0.00"},
             {"nextStatuses", Json::array({"CONFIRMED", "CANCELLED"})},
             {"items", Json::array({orderItemJson("i-1", "Cotton panjabi", 2, "500.00"),
                                    orderItemJson("i-2", "Silk scarf", 1, "180.00")})},
             {"placedAt", "2026-12-15T08:00:00.000Z"},
             {"customerName", "Nasrin Akter"},
             {"shippingAddress", Json{{"contactName", "Nasrin"},
                                      {"phone", "01712345678"},
                                      {"line1", "House 12, Road 5"},
                                      {"area", "Dhanmondi"},
                                      {"city", "Dhaka"},
                                      {"deliveryArea", "INSIDE_DHAKA"}}}};
  return merged(std::move(order), extra);
}

// extra is applied before parsing, so a field removed with null is absent when fromJson reads the
// order.
inline api::AppOrderDetailDto order(Json extra = Json::object()) {
  return api::AppOrderDetailDto::fromJson(orderJson(std::move(extra)));
}

// orderJson() has no payments by default; a test puts these objects into an array under
// "payments".
inline Json paymentJson(const std::string& id, const std::string& provider, const std::string& status,
                        const std::string& amount, Json extra = Json::object()) {
  return merged(Json{{"id", id}, {"provider", provider}, {"status", status}, {"amount", amount}}, extra);
}

// The id is the same in each result, as an order carries one such object under "shipment".
inline Json shipmentJson(const std::string& status, Json extra = Json::object()) {
  return merged(Json{{"id", "sh-1"}, {"provider", "PATHAO"}, {"status", status}}, extra);
}

// A fraud decision held for review, with one counted rule without label, one not counted and one
// counted with a label; no feedback yet.
inline Json fraudJson(Json extra = Json::object()) {
  // The rule scores (30, 10, 5) are not tied to the decision's 72.6, so changing a rule leaves the
  // total alone.
  Json rules = Json::array(
      {Json{{"ruleId", "r1"}, {"reasonCode", "IP_BURST_1H"}, {"family", "ip"}, {"score", 30}, {"counted", true}},
       Json{{"ruleId", "r2"}, {"reasonCode", "NAME_SUSPICIOUS"}, {"family", "name"}, {"score", 10}, {"counted", false}},
       Json{{"ruleId", "r3"},
            {"reasonCode", "MERCHANT_RULE"},
            {"family", "m"},
            {"score", 5},
            {"counted", true},
            {"label", "Big first order"}}});
  return merged(Json{{"id", "f-1"},
                     {"orderId", "o-1"},
                     {"score", 72.6},
                     {"classification", "REVIEW"},
                     {"currentClassification", "REVIEW"},
                     {"reasonCodes", Json::array()},
                     {"rules", rules},
                     {"bands", {{"tenant", "a"}, {"platform", "b"}, {"courier", "c"}, {"ip", "d"}}},
                     {"decisionVersion", "3"},
                     {"createdAt", "2026-12-15T08:00:00.000Z"},
                     {"feedback", Json::array()}},
                extra);
}

// An empty list gives an access that is known and grants nothing, which is a different case from
// passing no access at all.
inline ShopAccess accessWith(const QStringList& permissions) {
  Json perms = Json::array();
  for (const QString& p : permissions) perms.push_back(p.toStdString());
  return ShopAccess(api::AppAccessDto::fromJson(
      Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", perms}}));
}

// Tests for a member with every right build on this list, so a new permission that the order
// detail checks has to be added here too.
inline const QStringList kEveryOrderPermission{QStringLiteral("orders.update"),   QStringLiteral("orders.cancel"),
                                               QStringLiteral("orders.refund"),   QStringLiteral("shipments.manage"),
                                               QStringLiteral("shipments.read"),  QStringLiteral("payments.read"),
                                               QStringLiteral("payments.refund"), QStringLiteral("customers.read")};

// What the actions asked to reload, in order.
class RecordingRefresh : public OrderRefresh {
 public:
  // Logs the status and not the id, which shows which state of the order was published: a
  // confirmed order gives "row CONFIRMED", while a detail reload of the same order gives "detail
  // o-1".
  void publishRow(const api::AppOrderDetailDto& order) override {
    steps.push_back("row " + order.status.toStdString());
  }
  void invalidateDetail(const QString& id) override { steps.push_back("detail " + id.toStdString()); }
  void invalidateShipments(const QString& id) override { steps.push_back("shipments " + id.toStdString()); }
  void invalidateCounts() override { steps.push_back("counts"); }
  void invalidateLists() override { steps.push_back("lists"); }
  void invalidateHome() override { steps.push_back("home"); }
  // Grows in call order and is not cleared here, so comparing the whole list checks both which
  // reloads were asked for and their sequence.
  std::vector<std::string> steps;
};

}  // namespace ivrelt::test
