#pragma once
// Courier parcels as the service sends them, for the shipping tests.
#include <string>
#include <utility>

#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/shipping.h"
#include "core/api/json.h"

namespace ivrelt::test {

// A delivered Steadfast delivery parcel of order 1042, booked 14 Dec 2026 09:00 UTC; the rest
// as given (a null value removes the key).
inline Json shipmentJson(Json extra = Json::object()) {
  Json s{{"id", "sh-1"},
         {"orderId", "o-1"},
         {"orderNumber", "1042"},
         {"provider", "STEADFAST"},
         {"status", "DELIVERED"},
         {"kind", "FORWARD"},
         {"currency", "BDT"},
         {"events", Json::array()},
         {"createdAt", "2026-12-14T08:00:00.000Z"},
         {"bookedAt", "2026-12-14T09:00:00.000Z"},
         {"trackingNumber", "SF-88120"},
         {"codAmount", "350.00"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null()) {
      s.erase(it.key());
    } else {
      s[it.key()] = it.value();
    }
  }
  return s;
}

inline api::ShipmentDto shipment(Json extra = Json::object()) {
  return api::ShipmentDto::fromJson(shipmentJson(std::move(extra)));
}

// Order 1042 of Rahim: 1500.00, 500.00 paid, no parcel yet; the rest as given (null removes).
inline api::AppOrderDetailDto bookingOrder(Json extra = Json::object()) {
  Json o{{"id", "o-1"},
         {"orderNumber", "1042"},
         {"status", "CONFIRMED"},
         {"paymentStatus", "UNPAID"},
         {"fulfillmentStatus", "UNFULFILLED"},
         {"currency", "BDT"},
         {"grandTotal", "1500.00"},
         {"totalPaid", "500.00"},
         {"placedAt", "2026-12-15T08:00:00.000Z"},
         {"source", "STOREFRONT"},
         {"phone", "01712-345678"},
         {"customerName", "Rahim"},
         {"subtotal", "1500.00"},
         {"discountTotal", "0.00"},
         {"shippingTotal", "0.00"},
         {"taxTotal", "0.00"},
         {"totalRefunded", "0.00"},
         {"items", Json::array()},
         {"nextStatuses", Json::array()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null()) {
      o.erase(it.key());
    } else {
      o[it.key()] = it.value();
    }
  }
  return api::AppOrderDetailDto::fromJson(o);
}

}  // namespace ivrelt::test
