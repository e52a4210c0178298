/*
 * Builds two JSON answers for the sale tests: one delivered and paid sale, and a receipt that
 * nests this same sale beside its store, settings and invoice. Each call returns a new value, so a
 * test can change its own.
 */
#pragma once
// Answers of the counter's sale endpoints as the service sends them.
#include "core/api/json.h"

namespace ivrelt::api::test_fixtures {

// A walk-in sale: no customer, cashier, register or note.
inline Json saleDetail() {
  // The figures agree: two phones at 625.00 make the 1250.00 total. Missing optional keys must
  // stay missing, since tests compare the rewritten bytes.
  return Json::parse(R"({"id": "o1", "orderNumber": "S-1", "placedAt": "2026-12-15T12:00:00+06:00",
      "status": "DELIVERED", "paymentStatus": "PAID", "grandTotal": "1250.00", "totalPaid": "1250.00",
      "totalRefunded": "0.00", "duePaid": "0.00", "currency": "BDT", "itemCount": 2,
      "tenders": [{"tender": "CASH", "amount": "1250.00", "changeGiven": "50.00"}],
      "subtotal": "1250.00", "discountTotal": "0.00", "taxTotal": "0.00",
      "items": [{"id": "i1", "name": "Phone", "sku": "P-1", "unitPrice": "625.00", "quantity": 2,
                 "discountTotal": "0.00", "taxTotal": "0.00", "lineTotal": "1250.00", "refundedQuantity": 0,
                 "serials": [{"serial": "SN-1", "status": "SOLD"}]}],
      "refunds": [{"id": "f1", "amount": "10.00", "paidBack": "10.00", "createdAt": "2026-12-15T07:00:00Z"}]})");
}

inline Json receipt() {
  // The blocks are added in the order the receipt model writes them, because a test compares both
  // texts byte for byte.
  Json j = Json::object();
  j["store"] = Json::parse(R"({"name": "Shop"})");
  j["settings"] = Json::parse(R"({"receiptPaper": 80, "receiptLogo": true, "receiptBarcode": false,
      "cashierDiscountCap": 10, "sellBeyondStock": false, "requireSaleCustomer": false, "targetMarginPct": 20,
      "priceRoundTo": 1})");
  j["sale"] = saleDetail();
  j["invoice"] = Json::parse(R"({"layout": "PLAIN", "watermark": false, "brandLogos": [], "marginTopMm": 0,
      "marginBottomMm": 0, "marginLeftMm": 0, "marginRightMm": 0, "showAmountInWords": true,
      "showDueSummary": true, "showSignatures": false, "policyEnabled": false, "policyPlacement": "OFF",
      "applyToPos": true, "applyToOnline": false, "store": {"name": "Shop"}})");
  return j;
}

}  // namespace ivrelt::api::test_fixtures
