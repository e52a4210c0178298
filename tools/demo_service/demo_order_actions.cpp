#include "demo_order_actions.h"

#include <QDateTime>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ivrelt::demo {

namespace {

using test::FakeAnswer;
using test::FakeRequest;

std::string nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

std::string twoDecimals(double value) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", value);
  return out;
}

double amountOf(const Json& order, const char* key) {
  const auto it = order.find(key);
  return it != order.end() && it->is_string() ? std::stod(it->get<std::string>()) : 0.0;
}

Json item(const std::string& id, const std::string& name, int quantity, const std::string& price) {
  const double total = std::stod(price) * quantity;
  return {{"id", id},
          {"name", name},
          {"sku", "SKU-" + id},
          {"unitPrice", price},
          {"quantity", quantity},
          {"lineTotal", twoDecimals(total)},
          {"fulfilledQuantity", 0},
          {"refundedQuantity", 0}};
}

Json baseOrder(const std::string& id, const std::string& number, const std::string& placedAt) {
  return {{"id", id},
          {"orderNumber", number},
          {"status", "PENDING"},
          {"paymentStatus", "UNPAID"},
          {"fulfillmentStatus", "UNFULFILLED"},
          {"source", "STOREFRONT"},
          {"phone", "01712-345678"},
          {"currency", "BDT"},
          {"discountTotal", "0.00"},
          {"taxTotal", "0.00"},
          {"shippingTotal", "70.00"},
          {"totalPaid", "0.00"},
          {"totalRefunded", "0.00"},
          {"placedAt", placedAt},
          {"history", Json::array({{{"field", "STATUS"}, {"toValue", "PENDING"}, {"createdAt", placedAt}}})}};
}

void setTotals(Json& order) {
  double subtotal = 0;
  for (const Json& line : order["items"]) subtotal += std::stod(line["lineTotal"].get<std::string>());
  order["subtotal"] = twoDecimals(subtotal);
  order["grandTotal"] = twoDecimals(subtotal + amountOf(order, "shippingTotal") - amountOf(order, "discountTotal"));
}

// The statuses the service lets an order take next.
Json nextOf(const std::string& status) {
  static const std::map<std::string, std::vector<std::string>> next{
      {"PENDING", {"CONFIRMED", "CANCELLED"}},
      {"CONFIRMED", {"PROCESSING", "CANCELLED"}},
      {"PROCESSING", {"SHIPPED", "CANCELLED"}},
      {"SHIPPED", {"DELIVERED", "RETURNED"}},
      {"DELIVERED", {"RETURN_REQUESTED"}},
      {"RETURN_REQUESTED", {"RETURNED"}},
      {"RETURNED", {"REFUNDED"}},
  };
  const auto it = next.find(status);
  Json out = Json::array();
  if (it != next.end()) {
    for (const std::string& s : it->second) out.push_back(s);
  }
  return out;
}

struct OrderStore {
  std::mutex mutex;
  std::map<std::string, Json> orders;
  std::map<std::string, Json> serials;
  std::map<std::string, Json> answers;  // by idempotency key

  OrderStore() {
    Json fresh = baseOrder("demo-order-1", "1042", "2026-12-15T08:00:00.000Z");
    fresh["customerName"] = "Nasrin Akter";
    fresh["shippingAddress"] = {{"contactName", "Nasrin"}, {"phone", "01712-345678"}, {"line1", "House 12, Road 5"},
                                {"area", "Dhanmondi"},     {"city", "Dhaka"},         {"deliveryArea", "INSIDE_DHAKA"}};
    fresh["items"] = Json::array({item("i-1", "Cotton panjabi", 2, "500.00"), item("i-2", "Silk scarf", 1, "180.00")});
    fresh["phoneHistory"] = {{"provider", "PATHAO"}, {"totalParcels", 5}, {"totalDelivered", 4}, {"totalCancelled", 1}};
    fresh["customerNote"] = "Please call before coming";
    add(fresh);

    Json flagged = baseOrder("demo-order-2", "1043", "2026-12-15T09:10:00.000Z");
    flagged["customerName"] = "Rafiq Hasan";
    flagged["phone"] = "01811-000222";
    flagged["shippingAddress"] = {
        {"line1", "Flat 4B, Lake View"}, {"city", "Chattogram"}, {"deliveryArea", "OUTSIDE_DHAKA"}};
    flagged["items"] = Json::array({item("i-3", "Smart phone 128 GB", 1, "18500.00")});
    flagged["fraudClassification"] = "REVIEW";
    flagged["reviewRequired"] = true;
    flagged["reviewReason"] = "Third order from this number today";
    flagged["fraud"] = {{"id", "fd-2"},
                        {"orderId", "demo-order-2"},
                        {"score", 64},
                        {"classification", "REVIEW"},
                        {"currentClassification", "REVIEW"},
                        {"reasonCodes", Json::array({"PHONE_VELOCITY_24H"})},
                        {"rules", Json::array({{{"ruleId", "r-1"},
                                                {"reasonCode", "PHONE_VELOCITY_24H"},
                                                {"family", "phone"},
                                                {"score", 40},
                                                {"counted", true}}})},
                        {"bands", {{"tenant", "mid"}, {"platform", "mid"}, {"courier", "low"}, {"ip", "low"}}},
                        {"decisionVersion", "1"},
                        {"createdAt", "2026-12-15T09:10:00.000Z"},
                        {"feedback", Json::array()}};
    add(flagged);
    serials["demo-order-2"] = {
        {"units", Json::array()},
        {"missing", Json::array({{{"orderItemId", "i-3"}, {"name", "Smart phone 128 GB"}, {"missing", 1}}})}};

    Json paid = baseOrder("demo-order-3", "1040", "2026-12-14T11:30:00.000Z");
    paid["customerName"] = "Shirin Sultana";
    paid["phone"] = "01911-333444";
    paid["items"] = Json::array({item("i-4", "Jamdani saree", 1, "6500.00")});
    paid["status"] = "DELIVERED";
    paid["paymentStatus"] = "PAID";
    paid["totalPaid"] = "6570.00";
    paid["payments"] = Json::array({{{"id", "pay-3"},
                                     {"provider", "BKASH"},
                                     {"status", "CAPTURED"},
                                     {"amount", "6570.00"},
                                     {"providerRef", "9KX2LM"},
                                     {"paidAt", "2026-12-14T11:31:00.000Z"}}});
    paid["shipment"] = {
        {"id", "sh-3"}, {"provider", "STEADFAST"}, {"status", "DELIVERED"}, {"trackingNumber", "SF-88120"}};
    add(paid);
  }

  void add(Json order) {
    setTotals(order);
    order["nextStatuses"] = nextOf(order["status"].get<std::string>());
    const std::string id = order["id"].get<std::string>();
    orders[id] = std::move(order);
    if (!serials.contains(id)) serials[id] = {{"units", Json::array()}, {"missing", Json::array()}};
  }

  void moved(Json& order, const std::string& status, const std::optional<std::string>& note = std::nullopt) {
    order["status"] = status;
    order["nextStatuses"] = nextOf(status);
    Json entry{{"field", "STATUS"}, {"toValue", status}, {"createdAt", nowText()}};
    if (note) entry["note"] = *note;
    order["history"].push_back(entry);
  }
};

Json bodyJson(const FakeRequest& request) {
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

FakeAnswer refusedWith(int status, const char* code, const std::string& message) {
  return FakeAnswer::json({{"code", code}, {"message", message}}, status);
}

double numberOf(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string paymentStatusOf(const Json& order) {
  const double due = amountOf(order, "grandTotal") - amountOf(order, "totalPaid");
  if (amountOf(order, "totalRefunded") > 0) {
    return amountOf(order, "totalRefunded") >= amountOf(order, "totalPaid") ? "REFUNDED" : "PARTIALLY_REFUNDED";
  }
  if (amountOf(order, "totalPaid") <= 0) return "UNPAID";
  return due > 0.005 ? "PARTIALLY_PAID" : "PAID";
}

// Applies one write to the order; an error answer leaves it as it was.
using Write = std::function<std::optional<FakeAnswer>(OrderStore&, Json& order, const Json& body)>;

void onWrite(test::FakeService& service, const std::shared_ptr<OrderStore>& store, const std::string& id,
             const std::string& action, Write write) {
  service.on("POST", "/api/v1/app/orders/" + id + "/" + action, [store, id, write](const FakeRequest& r) {
    std::lock_guard lock(store->mutex);
    const std::string key = r.header("idempotency-key").value_or("");
    // A repeated key gets the first answer again and changes nothing.
    if (!key.empty()) {
      const auto seen = store->answers.find(key);
      if (seen != store->answers.end()) return FakeAnswer::json(seen->second);
    }
    Json& order = store->orders[id];
    Json copy = order;
    if (std::optional<FakeAnswer> refused = write(*store, copy, bodyJson(r))) return *refused;
    order = copy;
    if (!key.empty()) store->answers[key] = order;
    return FakeAnswer::json(order);
  });
}

}  // namespace

void scriptOrderActions(test::FakeService& service) {
  auto store = std::make_shared<OrderStore>();
  std::vector<std::string> ids;
  for (const auto& [id, order] : store->orders) ids.push_back(id);
  for (const std::string& id : ids) {
    const std::string base = "/api/v1/app/orders/" + id;
    service.on("GET", base, [store, id](const FakeRequest&) {
      std::lock_guard lock(store->mutex);
      return FakeAnswer::json(store->orders[id]);
    });
    service.on("GET", base + "/serials", [store, id](const FakeRequest&) {
      std::lock_guard lock(store->mutex);
      return FakeAnswer::json(store->serials[id]);
    });
    service.on("GET", base + "/shipments", FakeAnswer::json(Json::array()));
    onWrite(service, store, id, "status",
            [](OrderStore& s, Json& order, const Json& body) -> std::optional<FakeAnswer> {
              const std::string status = body.value("status", "");
              bool allowed = false;
              for (const Json& next : order["nextStatuses"]) allowed |= next == status;
              if (!allowed)
                return refusedWith(409, "INVALID_TRANSITION", "The order cannot move to " + status + " now.");
              s.moved(order, status);
              return std::nullopt;
            });
    onWrite(service, store, id, "cancel",
            [](OrderStore& s, Json& order, const Json& body) -> std::optional<FakeAnswer> {
              bool allowed = false;
              for (const Json& next : order["nextStatuses"]) allowed |= next == "CANCELLED";
              if (!allowed) return refusedWith(409, "INVALID_TRANSITION", "This order can no longer be cancelled.");
              std::optional<std::string> reason;
              if (body.contains("reason") && body["reason"].is_string()) reason = body["reason"].get<std::string>();
              if (reason) order["cancelReason"] = *reason;
              s.moved(order, "CANCELLED", reason);
              return std::nullopt;
            });
    onWrite(service, store, id, "payments",
            [](OrderStore&, Json& order, const Json& body) -> std::optional<FakeAnswer> {
              const double amount = numberOf(body, "amount");
              const double due = amountOf(order, "grandTotal") - amountOf(order, "totalPaid");
              if (amount <= 0 || amount > due + 0.005)
                return refusedWith(422, "AMOUNT_TOO_LARGE", "More than is owed.");
              order["totalPaid"] = twoDecimals(amountOf(order, "totalPaid") + amount);
              Json payment{{"id", "pay-" + nowText()},
                           {"provider", "MANUAL"},
                           {"status", "CAPTURED"},
                           {"amount", twoDecimals(amount)},
                           {"paidAt", nowText()}};
              if (!order.contains("payments")) order["payments"] = Json::array();
              order["payments"].push_back(payment);
              order["paymentStatus"] = paymentStatusOf(order);
              return std::nullopt;
            });
    onWrite(service, store, id, "refunds", [](OrderStore&, Json& order, const Json& body) -> std::optional<FakeAnswer> {
      const double amount = numberOf(body, "amount");
      const double rest = amountOf(order, "totalPaid") - amountOf(order, "totalRefunded");
      if (amount <= 0 || amount > rest + 0.005) return refusedWith(422, "AMOUNT_TOO_LARGE", "More than was paid.");
      order["totalRefunded"] = twoDecimals(amountOf(order, "totalRefunded") + amount);
      Json refund{{"id", "rf-" + nowText()},
                  {"amount", twoDecimals(amount)},
                  {"currency", "BDT"},
                  {"status", "COMPLETED"},
                  {"createdAt", nowText()}};
      if (body.contains("reason") && body["reason"].is_string()) refund["reason"] = body["reason"];
      if (!order.contains("refunds")) order["refunds"] = Json::array();
      order["refunds"].push_back(refund);
      order["paymentStatus"] = paymentStatusOf(order);
      return std::nullopt;
    });
    onWrite(service, store, id, "note", [](OrderStore&, Json& order, const Json& body) -> std::optional<FakeAnswer> {
      order["internalNote"] = body.value("internalNote", "");
      return std::nullopt;
    });
    service.on("POST", base + "/fraud-feedback", [store, id](const FakeRequest& r) {
      std::lock_guard lock(store->mutex);
      Json& order = store->orders[id];
      if (!order.contains("fraud")) return refusedWith(404, "NOT_FOUND", "This order has no fraud check.");
      const std::string label = bodyJson(r).value("label", "LEGITIMATE_CONFIRMED");
      order["fraud"]["feedback"].push_back(
          {{"id", "fb-" + nowText()}, {"label", label}, {"source", "MERCHANT"}, {"createdAt", nowText()}});
      order["fraud"]["currentClassification"] = label == "FRAUD_CONFIRMED" ? "FRAUD" : "REAL";
      order["fraudClassification"] = order["fraud"]["currentClassification"];
      return FakeAnswer::json(order["fraud"]);
    });
    service.on("POST", base + "/serials", [store, id](const FakeRequest& r) {
      std::lock_guard lock(store->mutex);
      Json& serials = store->serials[id];
      const Json body = bodyJson(r);
      for (const Json& line : body.value("lines", Json::array())) {
        const std::string item = line.value("orderItemId", "");
        for (Json& missing : serials["missing"]) {
          if (missing["orderItemId"] != item) continue;
          const int left = missing["missing"].get<int>();
          int taken = 0;
          for (const Json& serial : line.value("serials", Json::array())) {
            if (taken == left) break;
            serials["units"].push_back({{"serial", serial}, {"status", "SOLD"}, {"orderItemId", item}});
            ++taken;
          }
          missing["missing"] = left - taken;
        }
      }
      Json still = Json::array();
      for (const Json& missing : serials["missing"]) {
        if (missing["missing"].get<int>() > 0) still.push_back(missing);
      }
      serials["missing"] = still;
      return FakeAnswer::json(serials);
    });
  }
}

}  // namespace ivrelt::demo
