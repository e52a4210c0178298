/*
 * Builds the order documents that tests hand out as service answers: a whole order and a list row,
 * each in a minimal and a full form, and a page that holds both rows. The minimal forms show what
 * a reader must accept when optional keys are missing, the full ones what it must carry through
 * when unusual values are present. Each call parses its literal again, so a test may change its
 * document without affecting another. The functions are inline, so several test sources can
 * include the header.
 */
#pragma once
// Order JSON as the service sends it and as the device stores it: keys in declared order,
// instants with milliseconds, so that a faithful write gives back the same bytes.
#include "core/api/json.h"

namespace ivrelt::api::testing {

// Only the required keys.
inline Json minimalOrderJson() {
  // The sums agree: two at 450.00 make 900.00, and 60.00 shipping brings the total to 960.00.
  // Money is text while quantities are numbers, a difference the readers rely on. Tests take this
  // document and change a single key, so it has to stay readable as it stands.
  return Json::parse(R"({
    "taxTotal": "0.00", "orderNumber": "1001", "status": "PENDING", "paymentStatus": "UNPAID",
    "fulfillmentStatus": "UNFULFILLED", "source": "PHONE", "phone": "+8801711000000", "currency": "BDT",
    "subtotal": "900.00", "shippingTotal": "60.00", "discountTotal": "0.00", "id": "o-1",
    "grandTotal": "960.00", "totalPaid": "0.00", "totalRefunded": "0.00", "nextStatuses": [],
    "items": [{"id": "li-1", "name": "Kurta", "sku": "K-1", "unitPrice": "450.00", "quantity": 2,
               "lineTotal": "900.00", "fulfilledQuantity": 0, "refundedQuantity": 0}],
    "placedAt": "2026-03-01T10:00:00.000Z"})");
}

// Every key set, values no enumeration lists ("ON_HOLD", "LOCKER", "SYSTEM") included, both
// addresses as free JSON, text kept verbatim where it is not read as an instant.
inline Json fullOrderJson() {
  // The amounts add up: 1.5 at 600.00 plus 300.00 make 1200.00, and with 120.00 shipping, 50.00
  // discount and 15.50 tax that gives 1285.50. Dates vary on purpose: "yesterday evening", an
  // empty text, an offset of +06:00 and a time without its Z stand beside regular instants. One
  // address is an object with nested values, the other a plain text. The second payment has only
  // four keys, next to a first one with many more. The slash in the id "o/2" makes it need
  // encoding in a path.
  return Json::parse(R"({
    "taxTotal": "15.50", "orderNumber": "1002", "status": "AWAITING_PICKUP", "paymentStatus": "PARTIALLY_REFUNDED",
    "fulfillmentStatus": "PARTIAL", "source": "TIKTOK", "phone": "+8801811000000", "currency": "BDT",
    "subtotal": "1200.00", "shippingTotal": "120.00", "discountTotal": "50.00", "id": "o/2",
    "grandTotal": "1285.50", "totalPaid": "1285.50", "totalRefunded": "100.00",
    "nextStatuses": ["SHIPPED", "ON_HOLD", "CANCELLED"],
    "items": [
      {"id": "li-1", "name": "Panjabi", "sku": "P-1", "unitPrice": "600.00", "quantity": 1.5, "lineTotal": "900.00",
       "fulfilledQuantity": 1, "refundedQuantity": 0.5, "productId": "p-1", "variantId": "v-1", "variantLabel": "M",
       "options": [{"name": "Size", "value": "M"}, {"name": "Colour", "value": "Blue"}],
       "preorderDispatchFrom": "after Eid", "bundleParts": [{"sku": "B-1", "name": "Cap", "quantity": 1}],
       "imageUrl": "https://cdn.example/p1.jpg"},
      {"id": "li-2", "name": "Gift box", "sku": "G-1", "unitPrice": "300.00", "quantity": 1, "lineTotal": "300.00",
       "fulfilledQuantity": 0, "refundedQuantity": 0, "options": []}],
    "placedAt": "2026-03-01T10:00:00.123Z",
    "shippingAddress": {"contactName": "Rahim", "phone": "+8801811000000", "line1": "House 7, Road 3",
                        "area": "Dhanmondi", "city": "Dhaka", "deliveryArea": "INSIDE_DHAKA",
                        "landmark": {"near": "the mosque", "floors": [3, 4.5]}, "lat": 23.74},
    "couponCode": "EID10",
    "billingAddress": "same as shipping",
    "customerNote": "Call before coming", "internalNote": "", "cancelReason": "none",
    "reviewRequired": false, "reviewReason": "check bKash ref", "fraudScore": 72.5,
    "fraudClassification": "REVIEW", "duplicateOfId": "o-1", "duplicateOfNumber": "1001",
    "customerName": "Rahim Uddin",
    "phoneHistory": {"provider": "STEADFAST", "totalParcels": 0, "totalDelivered": 0, "totalCancelled": 0},
    "refunds": [{"id": "r-1", "amount": "100.00", "currency": "BDT", "status": "DONE",
                 "createdAt": "2026-03-03T08:00:00.000Z", "reason": "late", "providerRef": "RF-9"}],
    "history": [{"field": "status", "toValue": "CONFIRMED", "createdAt": "2026-03-01T11:00:00.000Z",
                 "fromValue": "PENDING", "note": "called", "changedByUserId": "u-1", "changedBySystem": "false"}],
    "shipment": {"id": "s/1", "provider": "LOCKER", "status": "IN_TRANSIT", "trackingNumber": "T-1",
                 "trackingUrl": "https://track.example/T-1", "codAmount": "0.00", "codCollectedAt": "",
                 "bookedAt": "yesterday evening"},
    "attribution": {"source": "facebook", "medium": "cpc", "campaign": "eid", "firstSource": "google",
                    "first": {"source": "google", "medium": "organic", "at": "last week"},
                    "last": {"source": "facebook", "medium": "cpc", "at": "2026-03-01T09:58:00+06:00",
                             "campaign": "eid", "content": "reel", "term": "panjabi", "landing": "/p/panjabi",
                             "referrer": "https://m.facebook.com/"}},
    "placedOn": "landing_page", "placedPath": "/lp/eid", "traffic": "paid",
    "visitor": {},
    "email": "rahim@example.com",
    "confirmedAt": "2026-03-01T11:00:00.000Z", "shippedAt": "2026-03-02T09:00:00.000Z",
    "deliveredAt": "2026-03-03T07:00:00.000Z", "cancelledAt": "2026-03-04T07:00:00.000",
    "customerId": "c-9",
    "fraud": {"id": "fd-1", "orderId": "o/2", "score": 72, "classification": "FRAUD",
              "currentClassification": "REVIEW", "reasonCodes": ["PHONE_COURIER_RTO", "NEW_CODE"],
              "rules": [{"ruleId": "r1", "reasonCode": "PHONE_COURIER_RTO", "family": "courier", "score": 40,
                         "counted": true},
                        {"ruleId": "r2", "reasonCode": "NEW_CODE", "family": "ip", "score": 2.5, "counted": false,
                         "label": "Busy network"}],
              "bands": {"tenant": "LOW", "platform": "MID", "courier": "HIGH", "ip": "n/a"},
              "decisionVersion": "v7", "createdAt": "2026-03-01T10:00:01.000Z",
              "feedback": [{"id": "fb-1", "label": "LEGITIMATE_CONFIRMED", "source": "SYSTEM",
                            "createdAt": "2026-03-01T12:00:00.000Z", "reason": "known buyer"}]},
    "payments": [
      {"id": "pay-1", "provider": "BKASH", "status": "CAPTURED", "amount": "1285.50", "presentmentAmount": "11.20",
       "presentmentCurrency": "USD", "feeAmount": "23.14", "providerRef": "TX1", "payerRef": "017",
       "shopperReference": "sh-1", "sandbox": true, "attempt": 2, "failureMessage": "first try timed out",
       "paidAt": "2026-03-01T10:05:00.000Z", "expiresAt": "2026-03-01T10:30:00.000Z",
       "createdAt": "2026-03-01T10:01:00.000Z"},
      {"id": "pay-2", "provider": "CRYPTO", "status": "VOIDED", "amount": "0.00"}]})");
}

// The smallest row a list can hold. It describes the same order as minimalOrderJson, with the same
// id, number and total, but has an item count in place of the items themselves.
inline Json minimalRowJson() {
  return Json::parse(R"({"id": "o-1", "orderNumber": "1001", "grandTotal": "960.00", "currency": "BDT",
    "status": "PENDING", "paymentStatus": "UNPAID", "itemCount": 2, "placedAt": "2026-03-01T10:00:00.000Z",
    "source": "PHONE", "nextStatuses": []})");
}

// Plain-text fields hold values no screen knows; the enumerations one they do not list.
inline Json fullRowJson() {
  // Id, number, total and source match fullOrderJson, and duplicateOfNumber points at the minimal
  // row. The item count of 1.5 checks that counts are not forced to integers. The list of next
  // statuses mixes "CONFIRMED" with "ARCHIVED", so one odd entry must not spoil its neighbour.
  return Json::parse(R"({"id": "o/2", "orderNumber": "1002", "grandTotal": "1285.50", "currency": "BDT",
    "status": "ON_HOLD", "paymentStatus": "DISPUTED", "itemCount": 1.5, "placedAt": "2026-03-01T10:00:00.123Z",
    "source": "TIKTOK", "nextStatuses": ["CONFIRMED", "ARCHIVED"], "customerName": "Rahim",
    "fraudClassification": "MAYBE", "thumbUrl": "https://cdn.example/p1.jpg", "shipmentStatus": "LOST",
    "courier": "DHL", "placedOn": "blog_post", "traffic": "paid", "duplicateOfNumber": "1001"})");
}

// Putting both rows on one page makes a single read cover missing optional keys and unlisted
// values together.
inline Json orderPageJson() {
  Json page = Json::object();
  // Json::array makes the list explicit, whereas a bare brace list leaves the library to choose
  // between an array and an object.
  page["data"] = Json::array({minimalRowJson(), fullRowJson()});
  // The figures fit the data: two rows at a limit of 20 make one page, with none before or after
  // it.
  page["meta"] = Json::parse(R"({"page": 1, "limit": 20, "total": 2, "totalPages": 1, "hasNextPage": false,
                                  "hasPreviousPage": false, "estimated": true})");
  return page;
}

}  // namespace ivrelt::api::testing
